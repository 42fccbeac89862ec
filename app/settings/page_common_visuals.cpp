/*
 * Builds the Common Visuals page: colour buttons indexed like the common colour list, line and
 * cursor width spin boxes, two LED display previews and a sample chart with a vertical cursor.
 * Every edit writes straight into pages_.visuals and then calls Show, which repaints the buttons,
 * previews and sample chart from that state. GraphPop is raised for the length of Show, so the
 * spin-box signals raised by its own setValue calls, and colour clicks, are ignored while it runs.
 * The previews exist only after CreatePreviews; Show skips them until then.
 */
#include "app/settings/page_common_visuals.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

#include "data/chart/chart_ops.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/control_helpers.h"
#include "ui/dialogs/chooser.h"
#include "ui/display/multi_display.h"
#include "ui/qcolor.h"

namespace zk::app {

TPageCommonVisuals::TPageCommonVisuals(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabCommonVisuals", "Common Visuals", pages, services) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  const auto& colours = CommonColours();
  // Makes the button for colour index i and stores it at the same index in colourButtons, which is
  // how Show later matches colours[i] to its button; i is captured by value so each click opens
  // GraphEdit for its own colour.
  auto colourButton = [&](QWidget* parent, int i) {
    auto* b = ColourButton(parent, colours[static_cast<size_t>(i)].button);
    colourButtons[static_cast<size_t>(i)] = b;
    connect(b, &QToolButton::clicked, this, [this, i] { GraphEdit(i); });
    return b;
  };

  QGroupBox* graphs = Group(page, "Graphs");
  auto* gl = new QGridLayout(graphs);
  int row = 0;
  // i and row advance together, so each colour of the range gets its own label and button row; the
  // width spin boxes below advance row by hand with row++.
  for (int i = ccBackground; i <= ccCursor; ++i, ++row) {
    gl->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, graphs), row, 0);
    gl->addWidget(colourButton(graphs, i), row, 1);
  }
  gl->addWidget(new QLabel("Line Width", graphs), row, 0);
  gl->addWidget(edLineWidth = Spin(graphs, "edLineWidth", kLineWidthRange, ""), row++, 1);
  gl->addWidget(new QLabel("Cursor Width", graphs), row, 0);
  gl->addWidget(edCursorWidth = Spin(graphs, "edCursorWidth", kLineWidthRange, ""), row++, 1);
  for (int i = ccBlnInactiveBorder; i <= ccBlnActiveBG; ++i, ++row) {
    gl->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, graphs), row, 0);
    gl->addWidget(colourButton(graphs, i), row, 1);
  }
  // The note spans both columns, and the stretch on the next row keeps the grid packed at the top.
  gl->addWidget(new QLabel("* could be overridden", graphs), row++, 0, 1, 2);
  gl->setRowStretch(row, 1);

  QGroupBox* led = Group(page, "LED Display");
  auto* ll = new QGridLayout(led);
  row = 0;
  for (int i = ccDisplayBG; i <= ccDisplayAlert; ++i, ++row) {
    ll->addWidget(new QLabel(colours[static_cast<size_t>(i)].label, led), row, 0);
    ll->addWidget(colourButton(led, i), row, 1);
  }
  imgDisplay = new ui::TDisplayArea(led);
  imgDisplay->setObjectName("imgDisplay");
  imgDisplayDis = new ui::TDisplayArea(led);
  imgDisplayDis->setObjectName("imgDisplayDis");
  ll->addWidget(new QLabel("Active", led), 0, 2);
  // Each preview spans rows 1 and 2 of its column under its "Active" or "Inactive" label on row 0,
  // beside the colour buttons.
  ll->addWidget(imgDisplay, 1, 2, 2, 1);
  ll->addWidget(new QLabel("Inactive", led), 0, 3);
  ll->addWidget(imgDisplayDis, 1, 3, 2, 1);
  ll->setColumnStretch(4, 1);

  // The sample chart: two series of designed data on a fixed bottom axis,
  // and a vertical cursor on series A whose labels show the balloon colours.
  chCommonGraph = new ui::ChartWidget(page);
  chCommonGraph->setObjectName("chCommonGraph");
  // Zoom and pan are off so the fixed axis ranges set next always frame the sample data.
  chCommonGraph->setZoomEnabled(false);
  chCommonGraph->setPanMode(ui::ChartWidget::PanNone);
  chCommonGraph->bottomAxis().setMinMax(0, 24);
  chCommonGraph->bottomAxis().setIncrement(5);
  chCommonGraph->leftAxis().setMinMax(0, 100);
  chCommonGraph->leftAxis().setIncrement(20);
  srCommVisA = &chCommonGraph->addSeries(ui::SeriesKind::FastLine, 1);
  srCommVisB = &chCommonGraph->addSeries(ui::SeriesKind::FastLine, 2);
  // 25 points per series at x = 0..24, matching the bottom axis; A runs between 30 and 80 and B
  // between 20 and 50, both inside the 0..100 left axis (at x = 0, A is 55 and B is 50).
  for (int x = 0; x <= 24; ++x) {
    srCommVisA->addXY(x, 55 + 25 * std::sin(x / 3.5));
    srCommVisB->addXY(x, 35 + 15 * std::cos(x / 2.5));
  }
  tlCommVis = &chCommonGraph->addCursor();
  tlCommVis->setStyle(ui::CursorTool::Vertical);
  tlCommVis->setSeries(srCommVisA);
  tlCommVis->setPen(QPen(Qt::black, 2));
  // The cursor starts at x = 12, the middle of the bottom axis.
  tlCommVis->setPosition(12, 0);
  connect(chCommonGraph, &ui::ChartWidget::afterDraw, this, [this] { chCommonGraphAfterDraw(); });
  // Redrawing on every cursor change lets afterDraw move the labels with the cursor.
  connect(tlCommVis, &ui::CursorTool::changed, this, [this] { chCommonGraph->invalidate(); });

  grid->addWidget(graphs, 0, 0, 2, 1);
  grid->addWidget(chCommonGraph, 0, 1);
  grid->addWidget(led, 1, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(0, 1);

  connect(edLineWidth, &QSpinBox::valueChanged, this, [this](int v) {
    // Changes raised while Show or populating sets the value are skipped; only user edits reach
    // pages_.visuals.
    if (GraphPop || populating_) return;
    pages_.visuals.lineWidth = v;
    Show();
  });
  connect(edCursorWidth, &QSpinBox::valueChanged, this, [this](int v) {
    if (GraphPop || populating_) return;
    pages_.visuals.cursorWidth = v;
    Show();
  });
}

TPageCommonVisuals::~TPageCommonVisuals() = default;

void TPageCommonVisuals::CreatePreviews() {
  // Each display loads the built-in skin; on DisplaySkinError that pair is skipped, so its area
  // gets no display and no fixed size and stays blank.
  MDISP = std::make_unique<ui::TMultiDisplay>();
  MDISPdis = std::make_unique<ui::TMultiDisplay>();
  const std::array<std::pair<ui::TMultiDisplay*, ui::TDisplayArea*>, 2> previews{
      {{MDISP.get(), imgDisplay}, {MDISPdis.get(), imgDisplayDis}}};
  for (const auto& [d, area] : previews) {
    d->SetName(area->objectName());
    try {
      d->LoadFromFile(ui::kBuiltInDisplaySkin);
    } catch (const ui::DisplaySkinError&) {
      continue;
    }
    d->AddArea(area, 0, 0);
    area->setFixedSize(d->Width(), d->Height());
  }
  // Both previews get the same frequency and RDS flag; they differ only in the stereo value and
  // the enabled state.
  MDISP->SetFreq(105930);
  MDISP->SetRDS(true);
  MDISP->SetStereo(2);
  MDISP->SetEnabled(true);
  MDISPdis->SetFreq(105930);
  MDISPdis->SetRDS(true);
  MDISPdis->SetStereo(1);
  MDISPdis->SetEnabled(false);
}

void TPageCommonVisuals::Show() {
  GraphPop = true;
  const TCommonVisualsPage& v = pages_.visuals;
  for (size_t i = 0; i < colourButtons.size(); ++i) ui::SetButtonColor(colourButtons[i], v.colours[i]);
  edLineWidth->setValue(v.lineWidth);
  edCursorWidth->setValue(v.cursorWidth);
  for (ui::TMultiDisplay* d : {MDISP.get(), MDISPdis.get()}) {
    // A null display means CreatePreviews has not run yet.
    if (!d) continue;
    d->SetBG(v.colours[ccDisplayBG]);
    d->SetFG(v.colours[ccDisplayFG]);
    d->SetColor(0, v.colours[ccDisplayAlert]);
    d->Invalidate();
  }
  ShowSampleChart();
  GraphPop = false;
}

void TPageCommonVisuals::ShowSampleChart() {
  const TCommonVisualsPage& v = pages_.visuals;
  ui::ChartWidget& chart = *chCommonGraph;
  // Elements 0 to 3 take colours; elements 4 and 5 take the two widths through the same setter.
  ui::SetChartElementColor(chart, 0, static_cast<int>(v.colours[ccBackground]));
  ui::SetChartElementColor(chart, 1, static_cast<int>(v.colours[ccAxis]));
  ui::SetChartElementColor(chart, 2, static_cast<int>(v.colours[ccGrid]));
  ui::SetChartElementColor(chart, 3, static_cast<int>(v.colours[ccCursor]));
  srCommVisA->setColor(ui::ToQColor(v.colours[ccSeriesA]));
  srCommVisB->setColor(ui::ToQColor(v.colours[ccSeriesB]));
  ui::SetChartElementColor(chart, 4, v.lineWidth);
  ui::SetChartElementColor(chart, 5, v.cursorWidth);
  chart.invalidate();
}

// Finds y on series A at the cursor's x by interpolating over all its points (last is count - 1,
// so 24 for the 25 sample points); with NaN no label is drawn. The active balloon sits on the
// curve, the inactive one at the fixed y = 40, both on the side CursorLabelsLeft picks from x
// within the axis range.
void TPageCommonVisuals::chCommonGraphAfterDraw() {
  const TCommonVisualsPage& v = pages_.visuals;
  const double x = tlCommVis->xValue();
  const int last = static_cast<int>(srCommVisA->count()) - 1;
  const double y = chart::InterpolateSeries(*srCommVisA, 0, last, x, false);
  if (std::isnan(y)) return;
  const ui::ChartAxis& axis = chCommonGraph->bottomAxis();
  const bool left = CursorLabelsLeft(x, axis.minimum(), axis.maximum());
  ui::DrawChartMarker(*tlCommVis, x, y, Q(CursorLabelText(x, y)), left, true,
                      ui::ToQColor(v.colours[ccBlnActiveBorder]), ui::ToQColor(v.colours[ccBlnActiveText]),
                      ui::ToQColor(v.colours[ccBlnActiveBG]));
  ui::DrawChartMarker(*tlCommVis, x, 40, Q(CursorLabelText(x, 40)), left, false,
                      ui::ToQColor(v.colours[ccBlnInactiveBorder]),
                      ui::ToQColor(v.colours[ccBlnInactiveText]), ui::ToQColor(v.colours[ccBlnInactiveBG]));
}

void TPageCommonVisuals::GraphEdit(int colourIndex) {
  // Clicks during Show are ignored.
  if (GraphPop) return;
  auto& colour = pages_.visuals.colours[static_cast<size_t>(colourIndex)];
  // colour refers into pages_.visuals, so a chosen colour is stored directly; a cancelled dialog
  // leaves it as it was.
  if (const auto chosen = services_.chooser->ChooseColor(this, colour)) colour = *chosen;
  // The samples follow every visit of the colour dialog, chosen or not.
  Show();
}

}  // namespace zk::app
