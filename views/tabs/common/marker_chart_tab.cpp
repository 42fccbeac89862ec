/*
 * Builds the common frame of a chart tab with two dashed vertical markers and a switchable side
 * panel. The constructor creates the chart, cursors and panels from a Layout, and InitChartTab
 * must follow to wire buttons, zoom interaction and the side-panel switch. Connection events pass
 * through event() to the subclass's OnDSPMessage. The subclass calls PlaceMarkers after each
 * drawing, and that call's time stamp is what GetMayUpdateVisuals throttles redraws on.
 * AddPrintPage puts a title, an information table and the same chart on a preview page.
 */
#include "views/tabs/common/marker_chart_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/settings/config_data.h"
#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/print_cells.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

TMarkerChartTab::TMarkerChartTab(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock,
                                 const Layout& layout)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName(layout.name);
  setWindowTitle(layout.caption);

  chart_ = new ui::ChartWidget(this);
  chart_->setObjectName(layout.chart);
  chart_->setChartTag(kChartTag);
  ShowChartLogo(*chart_, [this] { return MainForm(); });
  // Both axes are set by the tab rather than fitted to the data.
  chart_->bottomAxis().setAutomatic(false);
  chart_->leftAxis().setAutomatic(false);
  chart_->leftAxis().setLabelCallback(
      [](double v) { return QString::fromStdString(FormatAxisNumber(v, 1)); });
  tool1_ = &chart_->addCursor();
  tool1_->setObjectName(layout.tool1);
  tool2_ = &chart_->addCursor();
  tool2_->setObjectName(layout.tool2);
  for (ui::CursorTool* t : {tool1_, tool2_}) {
    t->setStyle(ui::CursorTool::Vertical);
    t->setPen(QPen(Qt::black, 1, Qt::DashLine));
  }

  btnHideOpts_ = new ui::TColorButton(this);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);

  cpg1_ = new ui::TCategoryPanelGroup(this);
  cpg1_->setObjectName("cpg1");
  cpg1_->SetPanelWidth(210);
  // Sections are added in Layout order; marker, zoom and print contents are built only for the
  // sections the layout names.
  for (const auto& [name, caption] : layout.panels) panels_.push_back(cpg1_->AddPanel(name, caption));
  if (ui::TCategoryPanel* m = Panel("cpMarkers")) markers_ = BuildMarkerPanel(m->Content(), layout.markers);
  if (ui::TCategoryPanel* z = Panel("cpZoom"))
    zoom_ = BuildZoomPanel(z->Content(), layout.autoFit, layout.zoomMode);
  if (ui::TCategoryPanel* p = Panel("cpPrint")) {
    btnPrint_ = new QPushButton("Print", p->Content());
    btnPrint_->setObjectName("btnPrint");
    auto* pl = new QVBoxLayout(p->Content());
    pl->setContentsMargins(2, 0, 2, 2);
    pl->addWidget(btnPrint_);
  }

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chart_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

TMarkerChartTab::~TMarkerChartTab() = default;

ui::TCategoryPanel* TMarkerChartTab::Panel(const char* name) const {
  for (ui::TCategoryPanel* p : panels_)
    if (p->objectName() == name) return p;
  return nullptr;
}

void TMarkerChartTab::InitChartTab() {
  // This dereferences the cpZoom section, the zoom and marker panels, and btnPrint_, so the layout
  // must name cpMarkers, cpZoom and cpPrint.
  commInt_ = new ui::TCommInter(chart_, Panel("cpZoom")->Content(), true, true);
  zoom_.autoFit->setChecked(true);
  // Adds 10 px to whatever top margin the chart already has and keeps the other margins.
  chart_->setChartMargins(QMargins(0, 10, 0, 0) + chart_->chartMargins());
  ConnectMarkerButtons(markers_, *chart_, *tool1_, *tool2_);
  connect(markers_.intoView, &QPushButton::clicked, this, [this] { MarkersIntoView(); });
  for (ui::CursorTool* t : {tool1_, tool2_})
    connect(t, &ui::CursorTool::changed, this, [this] { chart_->invalidate(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  // ShowControls dereferences sidePanel_, so it works only after this line.
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  ShowControls(true);
}

void TMarkerChartTab::SetImageLists(ui::TImageLists* lists) { ApplyTabGlyphs(this, btnHideOpts_, lists); }

ui::ImageList* TMarkerChartTab::ButtonPictures() const { return btnHideOpts_->States(); }

bool TMarkerChartTab::GetMayUpdateVisuals() {
  // The period must be strictly exceeded: with a 100 ms period and the last redraw at 1000 ms,
  // 1100 ms still refuses and 1101 ms allows. Before the first PlaceMarkers, time is not checked
  // at all.
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everDrawn_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

TMinMaxMode TMarkerChartTab::ZoomMode() const {
  // Index 1 chooses extremes; any other index, including no selection, chooses the predefined
  // bounds.
  return zoom_.mode->currentIndex() == 1 ? TMinMaxMode::mmmExtremes : TMinMaxMode::mmmPredefined;
}

void TMarkerChartTab::PlaceMarkers(const TCustomSignal& sig, TMinMaxMode mode) {
  const ui::ChartAxis& y = chart_->leftAxis();
  // Only Y moves here: each marker keeps its X and goes to its share of the left axis's current
  // span.
  tool1_->setPosition(tool1_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker1Share));
  tool2_->setPosition(tool2_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker2Share));
  if (firstEntry_) {
    // Starts from the predefined minimum but takes the span by the given mode. With a signal from
    // 0 to 1000, a share of 0.55 puts a marker at 550. This runs once, so later X moves by the
    // user are kept.
    const double x0 = sig.GetMinX(TMinMaxMode::mmmPredefined), span = sig.GetMaxX(mode) - sig.GetMinX(mode);
    tool1_->setPosition(x0 + kMarker1Share * span, tool1_->yValue());
    tool2_->setPosition(x0 + kMarker2Share * span, tool2_->yValue());
    firstEntry_ = false;
  }
  everDrawn_ = true;
  // GetMayUpdateVisuals measures from this stamp.
  lastVisUpdate_ = clock_.nowMs();
}

bool TMarkerChartTab::event(QEvent* e) {
  // Every connection event is consumed here, whether forwarded or not. Only custom-type messages
  // with the DSP-buffer sub-id reach OnDSPMessage, and only while the main form's GetFTDI is
  // non-null.
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    const TConnAMessage* msg = ce->Record();
    ui::ICustomZK2MainForm* mf = MainForm();
    if (msg && mf && mf->GetFTDI() && msg->MsgType == TMessageType::mtCustom &&
        msg->SubID == kCustomDSPBuffers)
      OnDSPMessage(msg);
    // The event releases the record when it goes.
    return true;
  }
  return TZK2SubForm::event(e);
}

void TMarkerChartTab::MarkersIntoView() {
  views::MarkersIntoView(*chart_, *tool1_, *tool2_);
  // Clears the request so the next drawing does not move the markers again.
  needMarkersIntoView_ = false;
}

void TMarkerChartTab::ShowControls(bool visible) { sidePanel_->Show(visible); }

void TMarkerChartTab::StyleFromSettings(const TConfigData& cfg) {
  ui::StyleChart(*chart_, cfg);
  for (ui::CursorTool* t : {tool1_, tool2_}) {
    // Colour and width stay as the style left them; only the line style goes back to dashed.
    QPen pen = t->pen();
    pen.setStyle(Qt::DashLine);
    t->setPen(pen);
  }
}

TMarkerLook TMarkerChartTab::BalloonLook(const std::string& unitsX, const std::string& unitsY) const {
  TMarkerLook look;
  look.unitsX = unitsX;
  look.unitsY = unitsY;
  // Without a main form or a configuration, the look keeps TMarkerLook's own colours.
  if (const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr) {
    look.border = ui::ToQColor(cfg->BLN_InactiveBorderColor);
    look.text = ui::ToQColor(cfg->BLN_InactiveTextColor);
    look.fill = ui::ToQColor(cfg->BLN_InactiveBGColor);
  }
  return look;
}

ui::ChartWidget::Drawing TMarkerChartTab::MarkersDrawing(ui::ChartWidget& chart, const TChartMarker& m1,
                                                         const TChartMarker& m2, const TMarkerLook& look) {
  // Only the tab's own chart writes info_, so drawing a printed copy leaves InfoTexts alone.
  QStringList* info = &chart == chart_ ? &info_ : nullptr;
  // The chart and info_ are captured by address, so the drawing must not outlive either; the
  // markers and the look are copies.
  return [&chart, m1, m2, look, info](QPainter&) {
    const QStringList drawn = DrawChartMarkers(chart, m1, m2, look);
    if (info) *info = drawn;
  };
}

void TMarkerChartTab::AddPrintPage(const QString& title, TPPCTable* infoLine,
                                   std::initializer_list<std::pair<QString, QString>> cells) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  TPreviewPage1* page = ppf ? ppf->AddPage() : nullptr;
  // Without a main form, a preview form or a new page, nothing is added.
  if (!page) return;
  page->AddComp(std::make_unique<TPPCText>(title))->HCenter = ppchCenter;
  auto* table = page->AddComp(std::make_unique<TPPCTable>());
  if (infoLine) table->Assign(*infoLine);
  // The cells join the last row of the copied information line, or a fresh row when the table is
  // empty.
  TppcTableRow* row = table->RowCount() ? table->GetRow(table->RowCount() - 1) : table->AddRow();
  AddPrintCells(*table, row, cells);
  auto* chart = page->AddComp(std::make_unique<TPPCChart>(chart_, mf->GetVectoredLogoIdx()));
  chart->Fit = true;
  chart->HCenter = ppchCenter;
  chart->VCenter = ppchMiddle;
}

}  // namespace zk::views
