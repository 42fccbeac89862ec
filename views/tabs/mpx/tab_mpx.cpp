/*
 * Shows MPX deviation and MPX power on two chart pages. Statistics messages arrive as connection
 * events; `event` hands them to `OnFTDIDSPSTAT`, which requests the next buffers, dispatches the
 * current ones to `AddDSPStatData`, and then calls the throttled `UpdateDeviationView`, which
 * copies the active representation's distribution or histogram into its series. The power page
 * reads the power meter's signal and avg-peak found through the main form in
 * `UpdateMPXPowerSignal`. Drawing hooks collect marker balloons and info lines when a drawing is
 * taken and paint them later. `Init` must run after construction, because it creates the zoom
 * controllers that the auto fit methods dereference.
 */
#include "views/tabs/mpx/tab_mpx.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtDebug>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>

#include "core/datetime.h"
#include "data/chart/chart_ops.h"
#include "data/chart/time_window.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/avg_peak.h"
#include "data/signal/debug_signals.h"
#include "link/conn_event_poster.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"
#include "link/zk2_records.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/image_list.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"
#include "ui/widget_builder.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/legend_rows.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// Sub id of the custom messages that carry DSP statistics; `event` accepts no other custom
// message.
constexpr int kStatMessages = 2;
// Meter ids looked up in the signal definitions for the positive and negative deviation markers,
// and used for the power signal, its avg-peak and its definition.
constexpr int kPosMeter = 102, kNegMeter = 103, kPowerMeter = 105;
// Log base of the "Ln" vertical scale (combo index 2); "Log" uses 10.
constexpr double kEulerBase = 2.71828182845905;

QCheckBox* makeCheck(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

// Only the stereo decoder input is requested; the same set is used for the request, the dispatch
// and `FirstDSPStatBuffers`, so they always agree.
TDestBufferSet statBuffers() {
  TDestBufferSet s;
  s.set(dbStereoDecoderIN);
  return s;
}

// A time of day ("hh:nn:ss") of a date-time.
QString timeOfDay(double dt) {
  // Date-times count days, so the fractional part is the time since midnight; multiplying by the
  // day's seconds and 1000 gives the whole milliseconds that `FormatHMS` prints.
  const double frac = dt - std::floor(dt);
  return QString::fromStdString(FormatHMS(std::llround(frac * kDaySeconds * 1000.0)));
}

using ui::Q;

// Every marker of both pages is a dashed vertical line; only its X is meaningful, and its Y only
// places the handle.
void dashed(ui::CursorTool& t) {
  QPen pen = t.pen();
  pen.setStyle(Qt::DashLine);
  t.setPen(pen);
  t.setStyle(ui::CursorTool::Vertical);
}

// Builds the auto fit box (checked by default) and the mode combo, whose indices 0 "Predefined"
// and 1 "Extremes" are what `DeviationAutoFit` and `PowerAutoFit` read. The tags let the zoom
// controller created in `Init` find them. The caller lays them out in the returned content widget.
QWidget* zoomPanel(ui::TCategoryPanel* panel, QCheckBox*& autoFit, QComboBox*& zoomMode,
                   const char* autoFitName, const char* modeName) {
  QWidget* z = panel->Content();
  autoFit = makeCheck(z, autoFitName, "Auto Fit", true);
  ui::SetTag(autoFit, ui::TCommInter::kAutoFit);
  zoomMode = new QComboBox(z);
  zoomMode->setObjectName(modeName);
  zoomMode->addItems({"Predefined", "Extremes"});
  ui::SetTag(zoomMode, ui::TCommInter::kZoomMode);
  return z;
}

// The balloon colours of the settings; without settings a marker's own.
struct TBalloonInk {
  // Each colour is empty when there are no settings, which leaves `DrawChartMarker` to use the
  // marker's own colour.
  std::optional<QColor> border, text, fill;
};
// Uses the settings' inactive balloon colours for border, text and fill.
TBalloonInk balloonInk(const TConfigData* cfg) {
  if (!cfg) return {};
  return {ui::ToQColor(cfg->BLN_InactiveBorderColor), ui::ToQColor(cfg->BLN_InactiveTextColor),
          ui::ToQColor(cfg->BLN_InactiveBGColor)};
}

// A marker's balloon at (x, y), turned towards the middle of the plot.
void drawToolMarker(const ui::CursorTool& tool, ui::ChartWidget& chart, double x, double y,
                    const QString& text, const TBalloonInk& ink) {
  // The balloon's two flags depend on which side of the axis midpoints the point lies, e.g. with
  // the bottom axis at 0..130 a marker at x=100 (>65) gets the first flag set.
  const double midX = (chart.bottomAxis().minimum() + chart.bottomAxis().maximum()) / 2;
  const double midY = (chart.leftAxis().minimum() + chart.leftAxis().maximum()) / 2;
  ui::DrawChartMarker(tool, x, y, text, x > midX, y < midY, ink.border, ink.text, ink.fill);
}

// The info rows above the plot, which starts below them.
void paintLines(ui::ChartWidget& chart, QPainter& p, const QStringList& lines) {
  // Only asks for a new top margin when the measured rows need a different one, so a repaint with
  // unchanged rows leaves the plot layout alone.
  const TLegendRowsPlan plan = DrawLegendRows(p, lines, chart.leftAxis().axisColor());
  if (plan.topMargin != chart.plotTopMargin()) chart.requestPlotTopMargin(plan.topMargin);
}

// The level of the chart's series of that tag at x; NaN without one.
double seriesYOf(ui::ChartWidget& chart, int tag, double x) {
  // Returns NaN when the tag has no series or the series is empty. Otherwise it interpolates over
  // the full index range 0..count-1 at x.
  ui::ChartSeries* s = ui::GetSeriesByTag(chart, tag, false);
  if (!s || s->count() == 0) return std::numeric_limits<double>::quiet_NaN();
  return chart::InterpolateSeries(*s, 0, static_cast<int>(s->count()) - 1, x, false);
}

// What the deviation page's hook draws over a chart, read when its drawing
// is taken: each shown marker (the chart's cursor, the series it reads by
// tag, its balloon, the value by the left axis and the label at the top
// edge), and the info rows.
struct TDevMark {
  // The chart's cursor as mapped by `same`, so a copied chart draws its own cursor.
  ui::CursorTool* tool;
  int tag;
  QString balloon, value, edge;
};
struct TDevOverlay {
  // Copied by value into the paint closure, so painting later reads no widget state.
  std::vector<TDevMark> marks;
  bool balloons = false;
  TBalloonInk ink;
  QColor labelColor;
  QStringList lines;
};

// Puts each marker's Y back at the vertical middle before reading its X. Markers that are
// inactive, or whose X gives no finite series value, are skipped. Without balloons the axis value
// label still gets called, with empty text. Info rows are painted after all markers.
void drawDevOverlay(ui::ChartWidget& chart, QPainter& p, const TDevOverlay& o) {
  const double midY = (chart.leftAxis().minimum() + chart.leftAxis().maximum()) / 2;
  for (const TDevMark& m : o.marks) {
    ui::CursorTool& t = *m.tool;
    t.setPosition(t.xValue(), midY);
    const double x = t.xValue(), y = seriesYOf(chart, m.tag, x);
    if (!t.active() || !std::isfinite(y)) continue;
    if (o.balloons) {
      drawToolMarker(t, chart, x, y, m.balloon, o.ink);
      if (!m.edge.isEmpty()) ui::DrawCursorToolLabel(chart, m.edge, t, true, true, 0);
    }
    ui::DrawAxisValueLabel(chart, o.balloons ? m.value : QString(), y, o.labelColor, false, true, false);
  }
  paintLines(chart, p, o.lines);
}

}  // namespace

// The three deviation signals use the same ids as their series tags. `Dist` dereferences each
// history's deviation without a check, so the loop below must create it before any view reads it.
TtbMPX::TtbMPX(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbMPX");
  setWindowTitle("MPX");
  sig_ = std::make_unique<TCustomSignal>(kSigId);
  sigP_ = std::make_unique<TCustomSignal>(kSigPId);
  sigN_ = std::make_unique<TCustomSignal>(kSigNId);
  for (TCustomSignal* s : {sig_.get(), sigP_.get(), sigN_.get()}) {
    s->History().SetCalcDeviation(true);
    // One value makes the distribution; clearing it leaves it empty.
    s->History().AddValue(0.0, 0.0);
    s->Clear();
  }
  // Two pages in one tab widget; `ShowSubPage` switches between them by the page object names set
  // here.
  pcMPX_ = new QTabWidget(this);
  pcMPX_->setObjectName("pcMPX");
  tabDev_ = new QWidget;
  tabDev_->setObjectName("tabDev");
  tabPower_ = new QWidget;
  tabPower_->setObjectName("tabPower");
  pcMPX_->addTab(tabDev_, "MPX Deviation");
  pcMPX_->addTab(tabPower_, "MPX Power");
  buildDevPage(tabDev_);
  buildPowerPage(tabPower_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pcMPX_);
}

// Puts all four series on one chart; `ApplyRepresentation` keeps only the set for the chosen
// representation active. The axes start at 0..130 and 0..110 until the first fit. Each cursor move
// repaints, because balloons and info lines are built from the cursor positions in the drawing
// hook.
void TtbMPX::buildDevPage(QWidget* page) {
  chMPXDev_ = new ui::ChartWidget(page);
  chMPXDev_->setObjectName("chMPXDev");
  chMPXDev_->setChartTag(kChartTag);
  ShowChartLogo(*chMPXDev_, [this] { return MainForm(); });
  chMPXDev_->setMinimumHeight(100);
  srMPXDev_ = &chMPXDev_->addSeries(ui::SeriesKind::Area, kSigId);
  srMPXDevPos_ = &chMPXDev_->addSeries(ui::SeriesKind::Area, kSigPId);
  srMPXDevNeg_ = &chMPXDev_->addSeries(ui::SeriesKind::Area, kSigNId);
  srMPXHGram_ = &chMPXDev_->addSeries(ui::SeriesKind::FastLine, kHistTag);
  for (ui::ChartSeries* s : {srMPXDev_, srMPXDevPos_, srMPXDevNeg_, srMPXHGram_})
    s->setColor(QColor(0, 128, 0));
  chMPXDev_->bottomAxis().setMinMax(0, 130);
  chMPXDev_->leftAxis().setMinMax(0, 110);
  toolV_ = &chMPXDev_->addCursor();
  toolVP_ = &chMPXDev_->addCursor();
  toolVN_ = &chMPXDev_->addCursor();
  toolHist_ = &chMPXDev_->addCursor();
  for (ui::CursorTool* t : {toolV_, toolVP_, toolVN_, toolHist_}) {
    dashed(*t);
    connect(t, &ui::CursorTool::changed, this, [this](double, double) { chMPXDev_->invalidate(); });
  }

  btnHideOpts_ = new ui::TColorButton(page);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);
  cpg1_ = new ui::TCategoryPanelGroup(page);
  cpg1_->setObjectName("cpg1");
  cpg1_->SetPanelWidth(200);
  // The panel order matters: `Init` takes `Panels()[4]` as the zoom panel's content.
  ui::TCategoryPanel* cpRepresent = cpg1_->AddPanel("cpRepresent", "Represent");
  ui::TCategoryPanel* cpMarkers = cpg1_->AddPanel("cpMarkers", "Markers");
  ui::TCategoryPanel* cpInfo = cpg1_->AddPanel("cpInfo", "Info Line");
  ui::TCategoryPanel* cpScale = cpg1_->AddPanel("cpScale", "Vertical Scale");
  ui::TCategoryPanel* cpZoom = cpg1_->AddPanel("cpZoom", "Zoom Control");
  ui::TCategoryPanel* cpPrint = cpg1_->AddPanel("cpPrint", "Print");

  QWidget* r = cpRepresent->Content();
  auto* rl = new QVBoxLayout(r);
  rl->setContentsMargins(2, 0, 2, 2);
  auto* group = new QButtonGroup(r);
  // The order of the buttons equals the `TMPXRepresent` values 0..3, which `Represent` returns and
  // `populateVisuals` uses as an index into the same order.
  const std::pair<QRadioButton**, std::pair<const char*, const char*>> radios[] = {
      {&rbTotal_, {"rbTotalMPXDev", "Total"}},
      {&rbPosNeg_, {"rbPosNegMPXDev", "Pos / Neg"}},
      {&rbHA_, {"rbHAMPXDev", "Histogram (abs)"}},
      {&rbHP_, {"rbHPMPXDev", "Histogram (%)"}}};
  for (const auto& [field, names] : radios) {
    *field = new QRadioButton(names.second, r);
    (*field)->setObjectName(names.first);
    group->addButton(*field);
    rl->addWidget(*field);
  }
  rbTotal_->setChecked(true);

  QWidget* m = cpMarkers->Content();
  auto* ml = new QVBoxLayout(m);
  ml->setContentsMargins(2, 0, 2, 2);
  cbMarkers_ = makeCheck(m, "cbMPXDevMarkers", "Visible", true);
  cbBalloon_ = makeCheck(m, "cbMPXDevMkrBalloon", "Show Balloons", true);
  cbSnap_ = makeCheck(m, "cbMPXDevToolSnap", "Snap", false);
  ml->addWidget(cbMarkers_);
  ml->addWidget(cbBalloon_);
  ml->addWidget(cbSnap_);

  auto* il = new QVBoxLayout(cpInfo->Content());
  il->setContentsMargins(2, 0, 2, 2);
  cbThresholds_ = makeCheck(cpInfo->Content(), "cbMPXDevThresholds", "Thresholds", true);
  il->addWidget(cbThresholds_);

  auto* sl = new QVBoxLayout(cpScale->Content());
  sl->setContentsMargins(2, 0, 2, 2);
  cbLogScale_ = new QComboBox(cpScale->Content());
  cbLogScale_->setObjectName("cbMPXDevLogScale");
  // Index 0 is linear, 1 is base 10 and 2 is natural log; `ApplyVerticalScale` applies them only
  // to "Total" and "Pos / Neg".
  cbLogScale_->addItems({"Linear", "Log", "Ln"});
  sl->addWidget(cbLogScale_);

  QWidget* z = zoomPanel(cpZoom, cbAutoFit_, cbZoomMode_, "cbMPXDevAutoFit", "cbMPXDevZoomMode");
  auto* zl = new QGridLayout(z);
  zl->setContentsMargins(2, 0, 2, 2);
  zl->addWidget(cbAutoFit_, 0, 0, 1, 2);
  zl->addWidget(cbZoomMode_, 1, 0, 1, 2);
  // Tagged buttons are handled by the zoom controller; only "Center" also reaches `Center` through
  // `buttonClicked`.
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevZoomIn", "Zoom In", ui::TCommInter::kZoomIn), 2, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevZoomOut", "Zoom Out", ui::TCommInter::kZoomOut), 2, 1);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevCenter", "Center", ui::TCommInter::kCentre), 3, 0, 1, 2);
  auto* lx = new QLabel("X Span", z);
  lx->setObjectName("lbMPXDevXSpan");
  zl->addWidget(lx, 4, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevSpanXM", "-", ui::TCommInter::kSpanXMinus), 5, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevSpanXP", "+", ui::TCommInter::kSpanXPlus), 5, 1);
  auto* ly = new QLabel("Y Span", z);
  ly->setObjectName("lbMPXDevYSpan");
  zl->addWidget(ly, 6, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevSpanYM", "-", ui::TCommInter::kSpanYMinus), 7, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXDevSpanYP", "+", ui::TCommInter::kSpanYPlus), 7, 1);

  btnPrint_ = ui::MakeTaggedButton(cpPrint->Content(), "btnPrintMPX", "Print");
  auto* pl = new QVBoxLayout(cpPrint->Content());
  pl->setContentsMargins(2, 0, 2, 2);
  pl->addWidget(btnPrint_);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chMPXDev_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

// Both axes are set by hand here. The left axis starts at the power page's own range. The trace
// series is made through `GetSeriesByTag` with the power tag, and `powerSeries` fetches the same
// series the same way.
void TtbMPX::buildPowerPage(QWidget* page) {
  chMPXPower_ = new ui::ChartWidget(page);
  chMPXPower_->setObjectName("chMPXPower");
  chMPXPower_->setChartTag(kChartTag);
  ShowChartLogo(*chMPXPower_, [this] { return MainForm(); });
  chMPXPower_->setMinimumHeight(100);
  chMPXPower_->bottomAxis().setDateTimeFormat("hh:mm:ss");
  chMPXPower_->bottomAxis().setAutomatic(false);
  chMPXPower_->leftAxis().setAutomatic(false);
  chMPXPower_->leftAxis().setMinMax(kPowerRangeMin, kPowerRangeMax);
  ui::GetSeriesByTag(*chMPXPower_, kPowerTag, true);
  toolPwr_ = &chMPXPower_->addCursor();
  dashed(*toolPwr_);
  connect(toolPwr_, &ui::CursorTool::changed, this, [this](double, double) { chMPXPower_->invalidate(); });

  btnHideOpts1_ = new ui::TColorButton(page);
  btnHideOpts1_->setObjectName("btnHideOpts1");
  btnHideOpts1_->setFixedSize(16, 16);
  cpg2_ = new ui::TCategoryPanelGroup(page);
  cpg2_->setObjectName("cpg2");
  cpg2_->SetPanelWidth(200);
  // `Init` takes `Panels()[1]` as this page's zoom content, so the zoom panel must stay second.
  ui::TCategoryPanel* cpMarkers = cpg2_->AddPanel("cpMarkersPwr", "Markers");
  ui::TCategoryPanel* cpZoom = cpg2_->AddPanel("cpZoomPwr", "Zoom Control");
  ui::TCategoryPanel* cpPrint = cpg2_->AddPanel("cpPrintPwr", "Print");

  QWidget* m = cpMarkers->Content();
  auto* ml = new QVBoxLayout(m);
  ml->setContentsMargins(2, 0, 2, 2);
  cbPwrMarkers_ = makeCheck(m, "cbMPXPwrMarkers", "Visible", true);
  cbPwrBalloon_ = makeCheck(m, "cbMPXPwrMkrBalloon", "Show Balloons", true);
  cbPwrSnap_ = makeCheck(m, "cbMPXPwrToolSnap", "Snap", true);
  ml->addWidget(cbPwrMarkers_);
  ml->addWidget(cbPwrBalloon_);
  ml->addWidget(cbPwrSnap_);

  QWidget* z = zoomPanel(cpZoom, cbPwrAutoFit_, cbPwrZoomMode_, "cbMPXPwrAutoFit", "cbMPXPwrZoomMode");
  auto* zl = new QGridLayout(z);
  zl->setContentsMargins(2, 0, 2, 2);
  zl->addWidget(cbPwrAutoFit_, 0, 0, 1, 2);
  zl->addWidget(cbPwrZoomMode_, 1, 0, 1, 2);
  auto* lx = new QLabel("X Span", z);
  lx->setObjectName("lbMPXPowerXSpan");
  lbPowerSpan_ = new QLabel("1 min", z);
  lbPowerSpan_->setObjectName("lbMPXPowerSpan");
  // Positions 1..18 times 10 s give spans of 10 s to 3 min. The default 6 is 60 s, which is why
  // the label starts as "1 min": `powerSpanChange` rewrites it only when the value changes.
  tbPowerSpan_ = new QSlider(Qt::Horizontal, z);
  tbPowerSpan_->setObjectName("tbMPXPowerSpan");
  tbPowerSpan_->setRange(1, 18);
  tbPowerSpan_->setPageStep(1);
  tbPowerSpan_->setValue(6);
  zl->addWidget(lx, 2, 0);
  zl->addWidget(lbPowerSpan_, 2, 1, Qt::AlignRight);
  zl->addWidget(tbPowerSpan_, 3, 0, 1, 2);
  auto* ly = new QLabel("Y Span", z);
  ly->setObjectName("lbMPXPowerYSpan");
  zl->addWidget(ly, 4, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXPwrSpanYM", "-", ui::TCommInter::kSpanYMinus), 5, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnMPXPwrSpanYP", "+", ui::TCommInter::kSpanYPlus), 5, 1);

  btnPrintPwr_ = ui::MakeTaggedButton(cpPrint->Content(), "btnPrintMPXPower", "Print");
  auto* pl = new QVBoxLayout(cpPrint->Content());
  pl->setContentsMargins(2, 0, 2, 2);
  pl->addWidget(btnPrintPwr_);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts1_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chMPXPower_, 1);
  l->addLayout(side);
  l->addWidget(cpg2_);
  // Until the first statistics the window ends now, not at midnight of 1899.
  if (const auto w = chart::HistoryTimeWindow(NAN, NowLocal(), powerSpan()))
    chMPXPower_->bottomAxis().setMinMax(w->start, w->end);
}

TtbMPX::~TtbMPX() = default;

// Creates the two zoom controllers first, since the later calls (`ApplyAutoFit` through
// `UpdateDeviationView`) dereference them. The initial bound 0 is later lowered to -inf by
// `ApplyAutoFit` for "Pos / Neg", where the negative marker stands at negative X.
void TtbMPX::Init() {
  commIntMPX_ = new ui::TCommInter(chMPXDev_, cpg1_->Panels()[4]->Content(), true, true);
  connect(commIntMPX_, &ui::TCommInter::autoFitChanged, this, [this](bool) { ApplyAutoFit(); });
  connect(commIntMPX_, &ui::TCommInter::zoomModeChanged, this, [this](int) { ApplyAutoFit(); });
  connect(commIntMPX_, &ui::TCommInter::buttonClicked, this, [this](int tag) {
    if (tag == ui::TCommInter::kCentre) Center();
  });
  commIntPwr_ = new ui::TCommInter(chMPXPower_, cpg2_->Panels()[1]->Content(), false, true);
  connect(commIntPwr_, &ui::TCommInter::autoFitChanged, this, [this](bool) { ApplyPowerAutoFit(); });
  connect(commIntPwr_, &ui::TCommInter::zoomModeChanged, this, [this](int) { ApplyPowerAutoFit(); });
  // Both pages start in "Extremes" with auto fit on.
  cbZoomMode_->setCurrentIndex(1);
  cbAutoFit_->setChecked(true);
  cbPwrZoomMode_->setCurrentIndex(1);
  cbPwrAutoFit_->setChecked(true);
  commIntMPX_->SetZoomBounds(
      {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0.0f});

  // Only the newly checked button acts (`on`), and nothing runs while `populating_` is set. The
  // scale goes first because it depends on the representation; then the series and markers are
  // switched and the view is redrawn at once, past the throttle.
  for (QRadioButton* rb : {rbTotal_, rbPosNeg_, rbHA_, rbHP_})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      if (!on || populating_) return;
      ApplyVerticalScale();
      ApplyRepresentation();
      UpdateDeviationView(true);
    });
  // Marker visibility and snapping change which cursors are active and which series they follow,
  // so they rerun `ApplyRepresentation`, which also moves the markers back to their start X.
  for (QCheckBox* c : {cbMarkers_, cbSnap_})
    connect(c, &QCheckBox::toggled, this, [this](bool) { ApplyRepresentation(); });
  connect(cbBalloon_, &QCheckBox::toggled, this, [this](bool) { chMPXDev_->invalidate(); });
  connect(cbThresholds_, &QCheckBox::toggled, this, [this](bool) { chMPXDev_->invalidate(); });
  connect(cbLogScale_, &QComboBox::currentIndexChanged, this, [this](int) { ApplyVerticalScale(); });
  for (QPushButton* b : {btnPrint_, btnPrintPwr_})
    connect(b, &QPushButton::clicked, this, [this] {
      if (MainForm()) MainForm()->Print();
    });
  // The labels as the units and the representation are now: a printed copy
  // keeps those of its moment.
  chMPXDev_->bottomAxis().setLabelTake(
      [this] { return [units = Q(units_.units)](double v) { return ui::TrimmedNumber(v, 1) + units; }; });
  // Absolute histogram counts get one decimal and no percent sign; every other representation
  // shows percent with three decimals.
  chMPXDev_->leftAxis().setLabelTake([this] {
    return [abs = Represent() == mrHistAbs](double v) {
      return abs ? ui::TrimmedNumber(v, 1) : ui::TrimmedNumber(v, 3) + "%";
    };
  });
  chMPXDev_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                        [this](ui::ChartWidget& chart) { return devDrawing(chart); });

  // The span slider refits the power chart through `powerSpanChange`, and any of the three marker
  // boxes reruns the power fit, which also sets the marker's Y, snap and visibility.
  connect(tbPowerSpan_, &QSlider::valueChanged, this, [this](int) { powerSpanChange(); });
  for (QCheckBox* c : {cbPwrMarkers_, cbPwrSnap_, cbPwrBalloon_})
    connect(c, &QCheckBox::toggled, this, [this](bool) { ApplyPowerAutoFit(); });
  chMPXPower_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                          [this](ui::ChartWidget& chart) { return powerDrawing(chart); });

  // The switches must exist before `ShowControls` and `ShowPowerControls`, which dereference them.
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  sidePanel1_ = new TSidePanelSwitch(btnHideOpts1_, cpg2_, this);
  ShowControls(true);
  ShowPowerControls(true);
  pcMPX_->setCurrentWidget(tabDev_);
  // Empties the signals and series, reapplies the representation and resets the power extremes
  // before the first draw.
  ClearSignals();
  ApplyRepresentation();
  UpdateDeviationView(false);
}

// Leaves the debug registry, so the three histories are no longer joined, and drops the mini view
// that `UpdateDeviationView` feeds.
void TtbMPX::CleanUp() {
  SetDebugSignals(nullptr);
  mini_ = nullptr;
}

TDestBufferSet TtbMPX::FirstDSPStatBuffers() const { return statBuffers(); }

// Leaves every id joined in the previous registry before adopting the new one. A null registry
// only leaves. Each history is joined under its own name, and the ids are kept for the next call.
void TtbMPX::SetDebugSignals(TDebugSignals* registry) {
  if (debug_)
    for (int id : debugIds_) debug_->Leave(id);
  debugIds_.clear();
  debug_ = registry;
  if (!registry) return;
  debugIds_.push_back(registry->Join(TDebugGroup::MPX, "MPX_", &sig_->History()));
  debugIds_.push_back(registry->Join(TDebugGroup::MPX, "MPX_P", &sigP_->History()));
  debugIds_.push_back(registry->Join(TDebugGroup::MPX, "MPX_N", &sigN_->History()));
}

// A null list clears the hide buttons' states; their size is set again after `SetStates`.
void TtbMPX::SetImageLists(ui::TImageLists* lists) {
  ui::ImageList* states = lists ? &lists->ilGlyphs : nullptr;
  for (ui::TColorButton* b : {btnHideOpts_, btnHideOpts1_}) {
    b->SetStates(states);
    b->setFixedSize(16, 16);
  }
  if (states) ui::ForEachControl(this, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

void TtbMPX::ShowSubPage(const QString& pageName) {
  if (pageName == "tabDev") pcMPX_->setCurrentWidget(tabDev_);
  if (pageName == "tabPower") pcMPX_->setCurrentWidget(tabPower_);
}

// Requires the history's deviation to exist; the constructor makes sure it does.
const TDeviation& TtbMPX::Dist(const TCustomSignal& s) const { return *s.History().Deviation(); }

// When no button is checked (`populateVisuals` with an out-of-range value), this falls back to
// "Total".
int TtbMPX::Represent() const {
  if (rbPosNeg_->isChecked()) return mrPosNeg;
  if (rbHA_->isChecked()) return mrHistAbs;
  if (rbHP_->isChecked()) return mrHistPct;
  return mrTotal;
}

// --- messages ------------------------------------------------------------------------------

bool TtbMPX::event(QEvent* e) {
  // Every connection event is consumed, even when it is not a statistics message or no FTDI
  // connection is present. Exceptions from handling it are logged, not passed on.
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    // The event releases its record; nothing thrown here may leave it.
    const TConnAMessage* m = ce->Record();
    if (m && m->MsgType == TMessageType::mtCustom && m->SubID == kStatMessages && MainForm() &&
        MainForm()->GetFTDI()) {
      try {
        OnFTDIDSPSTAT(*m);
      } catch (const std::exception& ex) {
        qWarning("MPX: a statistics message failed: %s", ex.what());
      }
    }
    return true;
  }
  return TZK2SubForm::event(e);
}

// Asks for the next statistics buffers before handling this message, but only with a connection
// and a nonzero `handle_`. Then it dispatches the message and redraws through the throttle.
void TtbMPX::OnFTDIDSPSTAT(const TConnAMessage& msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !mf->GetAppReady()) return;
  if (TFTDIConnA* conn = mf->GetFTDI(); conn && handle_) conn->ReqDSPSTATBuffers(handle_, statBuffers());
  DispatchDSPStatData(&msg, statBuffers());
  UpdateDeviationView(false);
}

// Ignored until the main form reports settled data. The factor is `kMPX * 75` only when
// `GetCalibrationValid()` returns 0, a calibration exists and the buffer is the stereo decoder
// input; otherwise raw values pass with factor 1. VMin is taken as a magnitude, and the total is
// the mean of both sides: VMin -0.9 and VMax 1.1 with k=1 give total 1.0, positive 1.1 and
// negative 0.9.
void TtbMPX::AddDSPStatData(const TDataBuffer& adb) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !mf->GetDataSettled()) return;
  double k = 1.0;
  const TDeviceCalibration* cal = mf->GetDevCalibration();
  if (mf->GetCalibrationValid() == 0 && cal && adb.Dest == dbStereoDecoderIN) k = cal->Cal.kMPX * 75.0;
  const double vmin = std::fabs(static_cast<double>(adb.VMin)), vmax = adb.VMax;
  sig_->History().AddValue(adb.TimeStamp, (vmin + vmax) / 2.0 * k);
  sigP_->History().AddValue(adb.TimeStamp, vmax * k);
  sigN_->History().AddValue(adb.TimeStamp, vmin * k);
}

// --- deviation page ------------------------------------------------------------------------

TDevInputs TtbMPX::devInputs() const {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  const TVisualValueList* defs = TSignalStore::Definitions(cfg);
  return {&Dist(*sig_),
          &Dist(*sigP_),
          &Dist(*sigN_),
          units_.valMod,
          FindVisualValue(defs, kMPXMeter),
          FindVisualValue(defs, kPosMeter),
          FindVisualValue(defs, kNegMeter)};
}

// `instant` skips the throttle. Otherwise a redraw needs `GetMayUpdateVisuals()` and either no
// earlier draw or more than `GetMinVisualTime()` ms since the last one. The fit runs before the
// series are refilled, and only the active representation's series are filled. The mini view is
// fed on every call, throttled or not.
void TtbMPX::UpdateDeviationView(bool instant) {
  const int64_t now = clock_.nowMs();
  if (instant || (GetMayUpdateVisuals() && (!devDrawn_ || now - lastDev_ > GetMinVisualTime()))) {
    ApplyAutoFit();
    lastDev_ = now;
    devDrawn_ = true;
    const double v = units_.valMod;
    switch (Represent()) {
      case mrTotal:
        Dist(*sig_).ApplyDeviation(*chMPXDev_, kSigId, false, v);
        break;
      case mrPosNeg:
        Dist(*sigP_).ApplyDeviation(*chMPXDev_, kSigPId, false, v);
        Dist(*sigN_).ApplyDeviation(*chMPXDev_, kSigNId, true, v);
        break;
      case mrHistAbs:
        sig_->History().ApplyHistogram(TDownsampleMethod::dmMaximum, 0, *chMPXDev_, kHistTag, v);
        break;
      case mrHistPct:
        sig_->History().ApplyHistogram(TDownsampleMethod::dmMaximum, 1, *chMPXDev_, kHistTag, v);
        break;
    }
    chMPXDev_->invalidate();
  }
  if (mini_) mini_->UpdateSignal(Dist(*sig_), instant);
}

// Makes only the chosen representation's series and markers active. Each call also moves the
// markers back to 75 times the display factor (the negative one to minus that), e.g. 75 with a
// factor of 1. Snap binds each cursor to its own series or releases it.
void TtbMPX::ApplyRepresentation() {
  const int r = Represent();
  const bool markers = cbMarkers_->isChecked(), snap = cbSnap_->isChecked();
  srMPXDev_->setActive(r == mrTotal);
  srMPXDevPos_->setActive(r == mrPosNeg);
  srMPXDevNeg_->setActive(r == mrPosNeg);
  srMPXHGram_->setActive(r == mrHistAbs || r == mrHistPct);
  toolV_->setActive(r == mrTotal && markers);
  toolVP_->setActive(r == mrPosNeg && markers);
  toolVN_->setActive(r == mrPosNeg && markers);
  toolHist_->setActive((r == mrHistAbs || r == mrHistPct) && markers);
  const double x = 75.0 * units_.valMod;
  for (ui::CursorTool* t : {toolV_, toolVP_, toolHist_}) t->setPosition(x, t->yValue());
  toolVN_->setPosition(-x, toolVN_->yValue());
  // The positive marker follows the positive curve it reads.
  toolV_->setSeries(snap ? srMPXDev_ : nullptr);
  toolVP_->setSeries(snap ? srMPXDevPos_ : nullptr);
  toolVN_->setSeries(snap ? srMPXDevNeg_ : nullptr);
  toolHist_->setSeries(snap ? srMPXHGram_ : nullptr);
  chMPXDev_->invalidate();
}

// Only "Total" and "Pos / Neg" can be logarithmic; the histograms always get index 0, linear. A
// log scale pins Y to 0.0001..max(top, 100), adds the fixed labels, allows only horizontal panning
// and unchecks Auto Fit, so `ApplyAutoFit` leaves the log range alone from then on.
void TtbMPX::ApplyVerticalScale() {
  ui::ChartAxis& left = chMPXDev_->leftAxis();
  const int r = Represent();
  const int scale = (r == mrTotal || r == mrPosNeg) ? cbLogScale_->currentIndex() : 0;
  left.clearItems();
  if (scale == 1 || scale == 2) {
    left.setAutomatic(false);
    left.setLogBase(scale == 1 ? 10.0 : kEulerBase);
    left.setLogarithmic(true);
    left.setMinMax(0.0001, std::max(left.maximum(), 100.0));
    left.setIncrement(0.0001);
    for (const auto& [value, text] : kLogScaleItems) left.addItem(value, text);
    left.setMinorTickCount(8);
    left.setMinorGridVisible(true);
    chMPXDev_->setPanMode(ui::ChartWidget::PanHorizontal);
    cbAutoFit_->setChecked(false);
  } else {
    // A minimum at or below 0.0001 (as left by a log scale) resets Y to 0..max(top, 1); a higher
    // minimum is kept.
    left.setLogarithmic(false);
    left.setIncrement(0);
    if (left.minimum() <= 0.0001) left.setMinMax(0, std::max(left.maximum(), 1.0));
    left.setMinorTickCount(3);
    left.setMinorGridVisible(false);
    chMPXDev_->setPanMode(ui::ChartWidget::PanBoth);
  }
  // The markers move to the new vertical middle, where their handles stay inside the plot.
  const double midY = (left.minimum() + left.maximum()) / 2;
  for (ui::CursorTool* t : {toolV_, toolVP_, toolVN_, toolHist_}) t->setPosition(t->xValue(), midY);
  chMPXDev_->invalidate();
}

// The zoom bounds follow the representation even with Auto Fit off. With it on, a representation
// without bins returns no fit and the zoom stays as it was.
void TtbMPX::ApplyAutoFit() {
  const int r = Represent();
  constexpr float inf = std::numeric_limits<float>::infinity();
  commIntMPX_->SetZoomBounds({r == mrPosNeg ? -inf : 0.0f, inf, inf, 0.0f});
  if (!cbAutoFit_->isChecked()) return;
  if (const auto z = DeviationAutoFit(r, cbZoomMode_->currentIndex(), devInputs())) {
    chart::ZoomChart(*chMPXDev_, z->MinX, z->MaxX, z->MinY, z->MaxY, 0, 0);
    chMPXDev_->invalidate();
  }
}

// Histograms and empty distributions give no range, so "Center" then does nothing.
void TtbMPX::Center() {
  if (const auto c = DeviationCenterRange(Represent(), devInputs())) {
    chart::CenterChart(*chMPXDev_, c->MinX, c->MaxX, c->MinY, c->MaxY);
    chMPXDev_->invalidate();
  }
}

// Resets the power extremes too, so `PowerAutoFit` has nothing to fit until `UpdateMPXPowerSignal`
// records new ones.
void TtbMPX::ClearSignals() {
  sig_->Clear();
  sigP_->Clear();
  sigN_->Clear();
  for (ui::ChartSeries* s : {srMPXDev_, srMPXDevPos_, srMPXDevNeg_, srMPXHGram_}) s->clear();
  ApplyRepresentation();
  mm_ = EmptyMinMax();
}

void TtbMPX::ShowControls(bool visible) { sidePanel_->Show(visible); }
void TtbMPX::ShowPowerControls(bool visible) { sidePanel1_->Show(visible); }

double TtbMPX::seriesY(int tag, double x) const { return seriesYOf(*chMPXDev_, tag, x); }

// Builds the rows above the deviation plot, each group followed by a "#" entry. Without bins the
// duration line gets 0 for both times. "Total" prints its marker and duration only when its series
// has points, while "Pos / Neg" prints its duration only with markers on; the histograms always
// print it. Threshold rows are shown for the two deviation representations only.
QStringList TtbMPX::BuildDevInfoLines() {
  QStringList sl;
  const std::string& u = units_.units;
  const TDeviation& d = Dist(*sig_);
  const double first = d.DevCount() > 0 ? d.MinTime() : 0.0;
  const double last = d.DevCount() > 0 ? d.MaxTime() : 0.0;
  const QString duration =
      Q(DeviationDurationLine(first, last, d.DevCount() > 0, static_cast<uint32_t>(d.TotalCount())));
  const bool markers = cbMarkers_->isChecked();
  switch (Represent()) {
    case mrTotal:
      if (srMPXDev_->count() > 0) {
        if (markers) {
          const double x = toolV_->xValue(), y = seriesY(kSigId, x);
          sl << Q(Fmt("Marker: X=\xC2\xB1%.2f%s, Y=%.4f%%", x, u.c_str(), y));
        }
        sl << duration << "#";
      }
      if (cbThresholds_->isChecked()) {
        // One "±…" text per nonzero marker of the total distribution, read on the total curve at
        // each marker's X.
        QString line = "Total: ";
        for (const TThreshold& t : Thresholds(d, "\xC2\xB1", units_.valMod, u, 1.0,
                                              [this](double x) { return seriesY(kSigId, x); }))
          line += Q(t.text) + ", ";
        sl << line << "#";
      }
      break;
    case mrPosNeg:
      if (markers) {
        if (srMPXDevPos_->count() > 0) {
          const double x = toolVP_->xValue(), y = seriesY(kSigPId, x);
          sl << Q(Fmt("Marker Pos: X=%.2f%s, Y=%.4f%%", x, u.c_str(), y));
        }
        if (srMPXDevNeg_->count() > 0) {
          const double x = toolVN_->xValue(), y = seriesY(kSigNId, x);
          sl << Q(Fmt("Marker Neg: X=%.2f%s, Y=%.4f%%", x, u.c_str(), y));
        }
        sl << duration << "#";
      }
      if (cbThresholds_->isChecked()) {
        // The negative side is read with mirror -1 on its own curve and comes before the positive
        // side, all in one row.
        QString line = "Neg: ";
        for (const TThreshold& t : Thresholds(Dist(*sigN_), "-", units_.valMod, u, -1.0,
                                              [this](double x) { return seriesY(kSigNId, x); }))
          line += Q(t.text) + ", ";
        line += "Pos: ";
        for (const TThreshold& t : Thresholds(Dist(*sigP_), "+", units_.valMod, u, 1.0,
                                              [this](double x) { return seriesY(kSigPId, x); }))
          line += Q(t.text) + ", ";
        sl << line << "#";
      }
      break;
    default: {
      // The absolute histogram's Y has no unit; the percent histogram's Y has "%".
      const char* hu = Represent() == mrHistPct ? "%" : "";
      if (srMPXHGram_->count() > 0 && markers) {
        const double x = toolHist_->xValue(), y = seriesY(kHistTag, x);
        sl << Q(Fmt("Marker: X=%.2f%s, Y=%.4f %s", x, u.c_str(), y, hu));
      }
      sl << duration << "#";
      break;
    }
  }
  return sl;
}

// Collects the markers, colours and info lines when the drawing is taken, and copies them into the
// returned painter. Balloons need both boxes checked. Values are read from the on-screen chart's
// series, and only a drawing of the on-screen chart updates `devLines_`, so a copy drawn for
// printing leaves them as they are.
ui::ChartWidget::Drawing TtbMPX::devDrawing(ui::ChartWidget& chart) {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  TDevOverlay o;
  o.balloons = cbBalloon_->isChecked() && cbMarkers_->isChecked();
  o.ink = balloonInk(cfg);
  o.labelColor = cfg ? ui::ToQColor(cfg->GRAPH_ToolsColor) : QColor(Qt::black);
  const std::string& u = units_.units;
  auto mark = [&](ui::CursorTool* tool, int tag, const QString& balloon, const QString& value,
                  const QString& edge) {
    o.marks.push_back({&chart.same(*tool), tag, balloon, value, edge});
  };
  const double v = toolV_->xValue();
  switch (Represent()) {
    case mrTotal:
      mark(toolV_, kSigId, Q(Fmt("\xC2\xB1%.2f %s", v, u.c_str())), Q(Fmt("%.4f%%", seriesY(kSigId, v))), {});
      break;
    case mrPosNeg: {
      const double xp = toolVP_->xValue(), xn = toolVN_->xValue();
      mark(toolVP_, kSigPId, Q(Fmt("%.2f %s", xp, u.c_str())), Q(Fmt("Pos: %.4f%%", seriesY(kSigPId, xp))),
           "Pos");
      mark(toolVN_, kSigNId, Q(Fmt("%.2f %s", xn, u.c_str())), Q(Fmt("Neg: %.4f%%", seriesY(kSigNId, xn))),
           "Neg");
      break;
    }
    default: {
      const double xh = toolHist_->xValue();
      const char* hu = Represent() == mrHistPct ? "%" : "";
      mark(toolHist_, kHistTag, Q(Fmt("%.2f %s", xh, u.c_str())),
           Q(Fmt("%.4f %s", seriesY(kHistTag, xh), hu)), {});
      break;
    }
  }
  o.lines = BuildDevInfoLines();
  if (&chart == chMPXDev_) devLines_ = o.lines;
  return [&chart, o](QPainter& p) { drawDevOverlay(chart, p, o); };
}

// --- power page ------------------------------------------------------------------------------

double TtbMPX::powerSpan() const { return tbPowerSpan_->value() * kPowerSpanStepSeconds / kDaySeconds; }

ui::ChartSeries* TtbMPX::powerSeries() const { return ui::GetSeriesByTag(*chMPXPower_, kPowerTag, true); }

// Throttled by `kPowerRedrawMs` unless `instant`. The trace covers the last span of the power
// signal's history. The window is placed from the history and the avg-peak, and the marker is
// pulled into the window and the trace by `PowerMarkerX`. When the signal is missing, the extremes
// stay infinite and the axes are not touched.
void TtbMPX::UpdateMPXPowerSignal(bool instant) {
  const int64_t now = clock_.nowMs();
  if (!instant && !(GetMayUpdateVisuals() && (!powerDrawn_ || now - lastPower_ > kPowerRedrawMs))) return;
  lastPower_ = now;
  powerDrawn_ = true;
  ++powerRedraws_;
  // The extremes start as +inf/-inf, and only finite history extremes replace them.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  TCustomSignal* s = MainForm() ? MainForm()->FindSig(kPowerMeter) : nullptr;
  if (s) {
    ui::ChartSeries* series = powerSeries();
    const double span = powerSpan();
    THistoryWindow win;
    TCustomSignalHistory& h = s->History();
    h.ApplyHistoryFast(TSignalType::stRAW, 0, *chMPXPower_, *series, span, win);
    const TMinMaxRect& mm = h.MinMax();
    if (std::isfinite(mm.MinY)) lo = mm.MinY;
    if (std::isfinite(mm.MaxY)) hi = mm.MaxY;
    // The window ends at the newest moment of the trace, also while the
    // history holds no value yet (the first minute, after a retune).
    if (const auto w = chart::HistoryTimeWindow(h, MainForm()->FindAP(kPowerMeter), span)) {
      mm_.MinX = w->start;
      mm_.MaxX = w->end;
      chMPXPower_->bottomAxis().setMinMax(mm_.MinX, mm_.MaxX);
      // NaN trace ends tell `PowerMarkerX` that there is no trace.
      const size_t k = series->count();
      toolPwr_->setPosition(PowerMarkerX(toolPwr_->xValue(), mm_.MinX, mm_.MaxX, k ? series->xValue(0) : NAN,
                                         k ? series->xValue(k - 1) : NAN),
                            toolPwr_->yValue());
    }
  }
  // The info lines (the countdown) change with every call, values or not.
  chMPXPower_->invalidate();
  // The marker moves to 55 % of the height, e.g. -12 + 0.55 × 24 = 1.2, the same place
  // `ApplyPowerAutoFit` puts it.
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    // An emptied history (a retune) leaves nothing to fit: with "Auto Fit"
    // the empty chart shows the chart's own range again, not the last
    // station's extremes.
    if (s && cbPwrAutoFit_->isChecked()) {
      ui::ChartAxis& left = chMPXPower_->leftAxis();
      if (left.minimum() != kPowerRangeMin || left.maximum() != kPowerRangeMax) {
        left.setMinMax(kPowerRangeMin, kPowerRangeMax);
        toolPwr_->setPosition(toolPwr_->xValue(), kPowerRangeMin + 0.55 * (kPowerRangeMax - kPowerRangeMin));
      }
    }
    return;
  }
  mm_.MinY = lo;
  mm_.MaxY = hi;
  // The Y axis otherwise stays where the last fit put it; with "Auto Fit" a
  // history that has left it is fitted again, so the trace is never drawn
  // off the plot (an empty channel's noise lies far above a station's power).
  const ui::ChartAxis& left = chMPXPower_->leftAxis();
  if (cbPwrAutoFit_->isChecked() && (lo < left.minimum() || hi > left.maximum())) ApplyPowerAutoFit();
}

// Fits only with Auto Fit on and known extremes. The marker's Y, snap and visibility are set every
// time, so the marker boxes route through here. The marker sits at 55 % of the left axis height:
// with -12..12 that is 1.2.
void TtbMPX::ApplyPowerAutoFit() {
  if (cbPwrAutoFit_->isChecked())
    if (const auto z = PowerAutoFit(cbPwrZoomMode_->currentIndex(), mm_))
      chart::ZoomChart(*chMPXPower_, z->MinX, z->MaxX, z->MinY, z->MaxY, 0, 0);
  ui::ChartAxis& left = chMPXPower_->leftAxis();
  toolPwr_->setPosition(toolPwr_->xValue(), left.minimum() + 0.55 * (left.maximum() - left.minimum()));
  toolPwr_->setSeries(cbPwrSnap_->isChecked() ? powerSeries() : nullptr);
  toolPwr_->setActive(cbPwrMarkers_->isChecked());
  chMPXPower_->invalidate();
}

// The label follows the slider even while `populating_` is set; only the redraw and fit wait.
void TtbMPX::powerSpanChange() {
  lbPowerSpan_->setText(Q(PowerSpanLabel(tbPowerSpan_->value())));
  if (populating_) return;
  UpdateMPXPowerSignal(true);
  ApplyPowerAutoFit();
}

// Shows a countdown until the avg-peak has a valid first entry, then the duration. The marker
// value and the values line appear only after that valid entry; nothing appears before any entry.
// The values line gets `Average()` as the instantaneous value and `AverageA()` as the average.
QStringList TtbMPX::BuildPowerInfoLines() {
  QStringList sl;
  TAvgPeak* ap = MainForm() ? MainForm()->FindAP(kPowerMeter) : nullptr;
  if (ap && ap->FirstEntry != 0) {
    sl << (ap->FirstValidEntry != 0 ? Q(PowerDurationLine(ap->FirstValidEntry, ap->LastEntry))
                                    : Q(PowerCountdownLine(ap->FirstEntry, ap->LastEntry)))
       << "#";
  }
  if (ap && ap->FirstValidEntry != 0) {
    TConfigData* cfg = MainForm()->GetAppConfig();
    const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), kPowerMeter);
    const std::string u = d ? d->UnitsText() : std::string();
    ui::ChartSeries* s = powerSeries();
    if (s->count() > 0 && cbPwrMarkers_->isChecked()) {
      const double x = toolPwr_->xValue();
      const double y = chart::InterpolateSeries(*s, 0, static_cast<int>(s->count()) - 1, x, false);
      if (std::isfinite(y))
        sl << Q(Fmt("Marker: X=%s, Y=%.2f %s", timeOfDay(x).toUtf8().constData(), y, u.c_str())) << "#";
    }
    // The lowest and highest values, not the peaks of the smoothed one: the
    // average of the whole measurement always lies between them.
    sl << Q(PowerValuesLine(u, ap->Average(), ap->Min(), ap->Max(), ap->AverageA())) << "#";
  }
  return sl;
}

// A balloon is drawn only with a valid measurement, trace points, markers and balloons checked,
// and a finite value at the marker's X. The marker, ink and lines are copied into the painter. As
// on the deviation page, only the on-screen chart updates `powerLines_`.
ui::ChartWidget::Drawing TtbMPX::powerDrawing(ui::ChartWidget& chart) {
  TAvgPeak* ap = MainForm() ? MainForm()->FindAP(kPowerMeter) : nullptr;
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  ui::ChartSeries* s = powerSeries();
  struct Marker {
    ui::CursorTool* tool = nullptr;
    double x = 0, y = 0;
    QString text;
  } marker;
  if (ap && ap->FirstValidEntry != 0 && s->count() > 0 && cbPwrMarkers_->isChecked() &&
      cbPwrBalloon_->isChecked()) {
    const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), kPowerMeter);
    const std::string u = d ? d->UnitsText() : std::string();
    const double x = toolPwr_->xValue();
    const double y = chart::InterpolateSeries(*s, 0, static_cast<int>(s->count()) - 1, x, false);
    if (std::isfinite(y))
      marker = {&chart.same(*toolPwr_), x, y,
                Q(Fmt("%.2f %s @ %s", y, u.c_str(), timeOfDay(x).toUtf8().constData()))};
  }
  const QStringList lines = BuildPowerInfoLines();
  if (&chart == chMPXPower_) powerLines_ = lines;
  return [&chart, marker, ink = balloonInk(cfg), lines](QPainter& p) {
    if (marker.tool) drawToolMarker(*marker.tool, chart, marker.x, marker.y, marker.text, ink);
    paintLines(chart, p, lines);
  };
}

// --- alerts, settings, print -------------------------------------------------------------

void TtbMPX::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubForm::AlertForm(flags, resE, true);
  if (flags.intersects(kMeasurementResetFlags)) {
    ClearSignals();
    // The store has just emptied the power's history: the last station's
    // trace and figures go now, not with the first statistics after the
    // settle (or never, for a recording not yet played).
    UpdateMPXPowerSignal(true);
  }
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  if (flags.contains(afgConfChange) && cfg) {
    ui::StyleChart(*chMPXDev_, *cfg);
    ui::StyleChart(*chMPXPower_, *cfg);
    units_ = MPXUnits(cfg->APP_MPXUnits, FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter), units_);
    const std::pair<TCustomSignal*, int> marks[] = {
        {sig_.get(), kMPXMeter}, {sigP_.get(), kPosMeter}, {sigN_.get(), kNegMeter}};
    for (const auto& [s, id] : marks) {
      const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), id);
      if (!d) continue;
      std::vector<double> values(d->ValMark.begin(),
                                 d->ValMark.begin() + static_cast<std::ptrdiff_t>(d->Marks()));
      std::vector<chart::Color> colors(d->ColMark.begin(),
                                       d->ColMark.begin() + static_cast<std::ptrdiff_t>(d->Marks()));
      if (TDeviation* dev = s->History().Deviation()) dev->AddMarkers(values, colors);
    }
    if (const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), kPowerMeter)) {
      ui::ChartSeries* s = powerSeries();
      s->setPen(QPen(ui::ToQColor(d->Color), std::max(1, d->LineWidth)));
    }
    ApplyRepresentation();
    UpdateDeviationView(true);
  }
  if (flags.contains(afgReplayStep)) {
    UpdateDeviationView(true);
    UpdateMPXPowerSignal(true);
  }
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
  CAG().UpdateControls();
}

// Stores both pages' panel sections with their visibility, the zoom, span and marker settings, and
// the representation index 0..3.
void TtbMPX::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  v->MPXP_Sections = cpg2_->Sections(!cpg2_->isHidden());
  v->MPXP_ZOOM_AutoFit = cbPwrAutoFit_->isChecked();
  v->MPXP_ZOOM_Mode = cbPwrZoomMode_->currentIndex();
  v->MPXP_X_SPAN = tbPowerSpan_->value();
  v->MPXP_MKR_Visible = cbPwrMarkers_->isChecked();
  v->MPXP_MKR_Balloons = cbPwrBalloon_->isChecked();
  v->MPXP_MKR_Snap = cbPwrSnap_->isChecked();
  v->MPX_Sections = cpg1_->Sections(!cpg1_->isHidden());
  v->MPX_Represent = Represent();
  v->MPX_INFO_Thresholds = cbThresholds_->isChecked();
  v->MPX_SCALE_VERT = cbLogScale_->currentIndex();
  v->MPX_ZOOM_AutoFit = cbAutoFit_->isChecked();
  v->MPX_ZOOM_Mode = cbZoomMode_->currentIndex();
  v->MPX_MKR_Visible = cbMarkers_->isChecked();
  v->MPX_MKR_Balloons = cbBalloon_->isChecked();
  v->MPX_MKR_Snap = cbSnap_->isChecked();
}

// Range checks leave a combo as it was when the stored index is out of range. `ApplyVerticalScale`
// is called directly, because a combo signals only when its index changes. Auto Fit is restored
// after it, so the stored value wins over the box being unchecked by a log scale.
void TtbMPX::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  // The power page first; a changed box runs its own handler, as if clicked.
  ShowPowerControls(cpg2_->ApplySections(v->MPXP_Sections));
  cbPwrAutoFit_->setChecked(v->MPXP_ZOOM_AutoFit);
  if (v->MPXP_ZOOM_Mode >= 0 && v->MPXP_ZOOM_Mode < cbPwrZoomMode_->count())
    cbPwrZoomMode_->setCurrentIndex(v->MPXP_ZOOM_Mode);
  tbPowerSpan_->setValue(v->MPXP_X_SPAN);
  cbPwrMarkers_->setChecked(v->MPXP_MKR_Visible);
  cbPwrBalloon_->setChecked(v->MPXP_MKR_Balloons);
  cbPwrSnap_->setChecked(v->MPXP_MKR_Snap);

  ShowControls(cpg1_->ApplySections(v->MPX_Sections));
  QRadioButton* rb[] = {rbTotal_, rbPosNeg_, rbHA_, rbHP_};
  if (v->MPX_Represent >= 0 && v->MPX_Represent < 4) {
    // An exclusive group allows no unchecking, so exclusivity is lifted around each
    // `setChecked(false)`.
    rb[v->MPX_Represent]->setChecked(true);
  } else {
    // Any other value checks none.
    for (QRadioButton* b : rb)
      b->group()->setExclusive(false), b->setChecked(false), b->group()->setExclusive(true);
  }
  cbThresholds_->setChecked(v->MPX_INFO_Thresholds);
  if (v->MPX_SCALE_VERT >= 0 && v->MPX_SCALE_VERT < cbLogScale_->count())
    cbLogScale_->setCurrentIndex(v->MPX_SCALE_VERT);
  ApplyVerticalScale();
  cbAutoFit_->setChecked(v->MPX_ZOOM_AutoFit);
  if (v->MPX_ZOOM_Mode >= 0 && v->MPX_ZOOM_Mode < cbZoomMode_->count())
    cbZoomMode_->setCurrentIndex(v->MPX_ZOOM_Mode);
  cbMarkers_->setChecked(v->MPX_MKR_Visible);
  cbBalloon_->setChecked(v->MPX_MKR_Balloons);
  cbSnap_->setChecked(v->MPX_MKR_Snap);
}

// Brings both charts up to date before printing. After the base print, and only with a preview
// form, it adds a deviation page (title, info line, threshold row, fitted chart) and a power page
// (title, info line, fitted chart).
void TtbMPX::DoPrint(const QString& dt, TPPCTable* infoLine) {
  UpdateDeviationView(true);
  UpdateMPXPowerSignal(true);
  TZK2SubForm::DoPrint(dt, infoLine);
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  if (!ppf) return;
  if (TPreviewPage1* page = ppf->AddPage()) {
    page->AddComp(std::make_unique<TPPCText>("MPX Deviation"))->HCenter = ppchCenter;
    if (infoLine) page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
    auto* row = page->AddComp(std::make_unique<TPPCTable>());
    row->HCenter = ppchCenter;
    std::vector<TLegendEntry> cells;
    // Threshold cells come from the on-screen chart's series at each marker's X; the histograms
    // give none, leaving the row empty.
    for (const TThreshold& t :
         PrintThresholdRow(Represent(), Dist(*sig_), Dist(*sigP_), Dist(*sigN_), units_.valMod, units_.units,
                           [this](int tag, double x) { return seriesY(tag, x); }))
      cells.push_back({t.color, Q(t.text)});
    AddPrintLegend(*row, cells);
    auto* chart = page->AddComp(std::make_unique<TPPCChart>(chMPXDev_, mf->GetVectoredLogoIdx()));
    chart->Fit = true;
    chart->HCenter = ppchCenter;
    chart->VCenter = ppchMiddle;
  }
  if (TPreviewPage1* page = ppf->AddPage()) {
    page->AddComp(std::make_unique<TPPCText>("MPX Power"))->HCenter = ppchCenter;
    if (infoLine) page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
    auto* chart = page->AddComp(std::make_unique<TPPCChart>(chMPXPower_, mf->GetVectoredLogoIdx()));
    chart->Fit = true;
    chart->HCenter = ppchCenter;
    chart->VCenter = ppchMiddle;
  }
}

}  // namespace zk::views
