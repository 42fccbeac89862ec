/*
 * Runs the band scan tab. The user sets a range, step and sweep count and starts a scan through
 * the main window. The blocks sent back are decoded, folded into the scan signal's history and
 * drawn as a raw curve; each repaint also refreshes the smoothed curve, the peak balloons and the
 * MKR and REF lines. CheckBSCommand takes the scan commands that come back, and a timer-driven
 * analysis tunes each found peak to read its identity. The constructor only builds widgets and
 * Init wires them. Settings go out through collectVisuals and come back through the populate
 * functions, with vizPopulate_ set so the controls' own signals do not save them again.
 */
#include "views/tabs/band/tab_band_scan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <memory>
#include <tuple>

#include "core/datetime.h"
#include "data/chart/balloon_place.h"
#include "data/gps/gps_message.h"
#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "data/settings/inner_commands.h"
#include "data/signal/signal.h"
#include "data/signal/signal_store.h"
#include "link/zk2_commands.h"
#include "link/zk2_records.h"
#include "storage/db/db_records.h"
#include "storage/files/band_data_file.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/flow_layout.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/image_list.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/band_rules.h"
#include "views/tabs/band/band_widgets.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/dotted_splitter.h"
#include "views/tabs/common/legend_rows.h"
#include "views/tabs/common/print_cells.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// The x scale passed to every history, zoom and balloon call. Peaks and samples hold kHz and the
// bottom axis shows MHz, so 98100 is drawn at 98.1.
constexpr TPointF kMHz{0.001f, 1.0f};
// The scroll bars' travel and page: the thumb rests in the middle.
constexpr int kBarMax = 80, kBarPage = 20;

// Builds a named spin box with its range, start value and unit suffix; the object name lets the
// control be found by name.
QSpinBox* makeSpin(QWidget* parent, const char* name, int lo, int hi, int value, const QString& suffix) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setValue(value);
  s->setSuffix(suffix);
  return s;
}

// Builds a named combo box holding the items, with the first one selected.
QComboBox* makeCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

// The level of a curve at x, on the line between its neighbours that hold a
// level.
// A finder holding copies of pf's peaks as they are now (their identities,
// the tuned one, the balloon colours), for a printed copy of the chart.
std::shared_ptr<TCustomPeakFinder> copyPeaks(TCustomPeakFinder& pf) {
  // The copy must not share pf's info objects, since the live finder keeps changing them while the
  // printed page still needs them.
  auto copy = std::make_shared<TCustomPeakFinder>();
  for (int i = 0; i < pf.PeakCount(); ++i) {
    const TPeak& p = *pf.GetPeak(i);
    // The copied peak's own info pointer is kept aside, because the whole-peak assignment below
    // would overwrite it with p's pointer; it is put back straight after.
    TPeak* c = copy->GetFreePeak(p.Value.X);
    TPeakInfo* const info = c->Info;
    *c = p;
    c->Info = info;
    // Only peaks with info get a copy of it, and REFID is set explicitly after Assign.
    if (p.Info) {
      copy->EnsureInfo(*c).Assign(*p.Info);
      c->Info->REFID = p.Info->REFID;
    }
    copy->AddPeak(c);
  }
  copy->SetCurrXRef(pf.CurrXRef());
  // The six balloon colours, with the same indexes ApplyConfig sets on the live finder.
  for (int k = 0; k < 6; ++k) copy->SetColor(k, pf.GetColor(k));
  return copy;
}

// Walks the samples, skipping non-finite levels, and keeps the last finite one in prev. When x
// lies between prev and the current sample, the level is interpolated on the line between them.
// For example, samples (100, 20) and (110, 30) with x = 104 give 20 + 10 * 4 / 10 = 24. An exact
// hit on a sample returns its level. An x before the first finite sample or after the last one
// gives no level, and so does a curve with no finite level at all.
std::optional<double> levelAt(const ui::ChartSeries& s, double x) {
  const auto& xs = s.xs();
  const auto& ys = s.ys();
  size_t prev = xs.size();
  for (size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(ys[i])) continue;
    // Two finite samples at the same x give a zero span; in that case the later level is used, so
    // there is no division by zero.
    if (prev < xs.size() && xs[prev] <= x && x <= xs[i]) {
      const double dx = xs[i] - xs[prev];
      return dx == 0 ? ys[i] : ys[prev] + (ys[i] - ys[prev]) * (x - xs[prev]) / dx;
    }
    if (xs[i] == x) return ys[i];
    prev = i;
  }
  return std::nullopt;
}

// The receiver's stereo state is decided from the pilot's level, which is
// measured only once the data of a new tuning have settled: until the pilot
// averager has a value again, the state is still the station's tuned before.
// A window without the averager has only the state to go by.
bool stereoStateKnown(ui::ICustomZK2MainForm& mf) {
  // Returns true when no pilot meter exists, so such a window always takes the stereo state as
  // read.
  const TAvgPeak* pilot = mf.FindAP(kPilotMeterId);
  return !pilot || !std::isnan(pilot->Average());
}

// The identity of the tuned station: all of it, or (during the analysis)
// only PI and PS. Without a stereo state of its own the info keeps the one
// it had.
void fillIdentity(ui::ICustomZK2MainForm& mf, TPeakInfo& info, bool full) {
  const TRDSDataCollector* rdsc = mf.GetRDSC();
  if (full) {
    if (rdsc) FillPeakIdentity(*rdsc, info);
    if (stereoStateKnown(mf)) info.Stereo = static_cast<uint8_t>(mf.GetStereo());
  } else if (rdsc) {
    info.PI = rdsc->PI();
    // PS is cut to the length the peak info can hold.
    info.PS = rdsc->PSCodes().substr(0, TPeakInfo::kPSMax);
  }
}

// The exact peak at x kHz, none when no peak lies there.
PPeak peakAt(TCustomPeakFinder& pf, double x) {
  // The nearest peak counts only if its stored float X equals x exactly. With x = 98100, a peak at
  // 98100 matches, but a nearest peak at 98110 gives none.
  PPeak p = pf.FindNearestX(x, 0);
  return p && p->Value.X == static_cast<float>(x) ? p : nullptr;
}

// The labels with their readings kept clear of the traces where the chart
// lays them now: a printed copy lays them out again at its page's size.
ui::TLaterLabels OverTheTraces(ui::TLaterLabels labels, ui::ChartWidget& onChart) {
  // Without readings there is nothing to keep clear, so the trace snapshot is skipped.
  if (labels.readings.empty()) return labels;
  // One snapshot of the trace tops is shared by every reading, taken from the chart as it is laid
  // out now.
  const auto tops = std::make_shared<const chart::TraceTops>(chart::TraceTopsOf(onChart));
  for (ui::TLaterLabels::Reading& r : labels.readings) r.traces = tops;
  return labels;
}

}  // namespace

// Builds widgets only; no handler is connected until Init, which needs the main form.
TtbBandScan::TtbBandScan(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbBandScan");
  setWindowTitle("BandScan");
  // As the user sees them: the scan controls along the top, the chart with
  // its scroll bars, the side panels beside it, the band info list below.
  buildScanControl();
  buildChart();
  buildSidePanels();
  buildBandInfo();
  layOutTab();
  // The analysis timer is created here, but its timeout is connected in Init; each tick is one
  // step of the peak analysis.
  analyzeTimer_ = new QTimer(this);
  analyzeTimer_->setInterval(kAnalysisIntervalMs);
}

// The scan control panel: the band, step and sweeps, the scan and analysis
// buttons, the observation time, the band info button, saving and printing.
void TtbBandScan::buildScanControl() {
  pnScanControl_ = new QWidget(this);
  pnScanControl_->setObjectName("pnScanControl");
  // One row where the tab is wide enough, more rows where it is not: every
  // caption keeps the room its text needs. A caption and its control wrap
  // together.
  auto* sc = new ui::TFlowLayout(pnScanControl_);
  sc->setContentsMargins(4, 4, 4, 4);
  sc->setSpacing(6);
  // Reparents each part into one row widget, so a caption and its control move to the next line
  // together when the flow layout wraps.
  auto group = [this, sc](std::initializer_list<QWidget*> parts) {
    auto* g = new QWidget(pnScanControl_);
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : parts) {
      w->setParent(g);
      l->addWidget(w);
    }
    sc->addWidget(g);
  };
  auto label = [this](const QString& text) { return new QLabel(text, pnScanControl_); };
  // Frequency edits in MHz with two decimals. The range 87 to 108 holds until ApplyConfig replaces
  // it with the tuner's limits.
  auto makeFreq = [this](const char* name, double value) {
    auto* e = new QDoubleSpinBox(pnScanControl_);
    e->setObjectName(name);
    e->setDecimals(2);
    e->setSingleStep(0.1);
    e->setRange(87, 108);
    e->setValue(value);
    // Wide enough for the widest value text, plus room for the arrows.
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance("108.00") + 40);
    return e;
  };
  edStartFreq_ = makeFreq("edStartFreq", 87);
  group({label("Start"), edStartFreq_});
  edEndFreq_ = makeFreq("edEndFreq", 108);
  btnBSMax_ = MakeBandButton(pnScanControl_, "btnBSMax", "Max");
  // Keeps the "Max" button just as wide as its text, so it stays in the End row.
  btnBSMax_->setMaximumWidth(btnBSMax_->fontMetrics().horizontalAdvance("Max") + 24);
  group({label("End"), edEndFreq_, btnBSMax_});
  cbScanStep_ = makeCombo(pnScanControl_, "cbScanStep", {"10 kHz", "20 kHz", "50 kHz"});
  group({label("Step"), cbScanStep_});
  cbSweeps_ = makeCombo(pnScanControl_, "cbSweeps", {"1", "10", "20", "Infinite"});
  // Shows the count of sweeps performed, set by CheckBSCommand and endOfScan and cleared with the
  // curves.
  lbSweeps_ = new QLabel(pnScanControl_);
  lbSweeps_->setObjectName("lbSweeps");
  lbSweeps_->setMinimumWidth(40);
  group({label("Sweeps"), cbSweeps_, lbSweeps_});
  btnScanStart_ = MakeBandButton(pnScanControl_, "btnScanStart", "Start Scan");
  sc->addWidget(btnScanStart_);
  btnBSAnalyze_ = MakeBandButton(pnScanControl_, "btnBSAnalyze", "Start Analyze");
  sc->addWidget(btnBSAnalyze_);
  edBSAnTime_ = makeSpin(pnScanControl_, "edBSAnTime", 1, 30, 3, " sec");
  group({label("Observation Time"), edBSAnTime_});
  btnBandInfo_ = MakeBandButton(pnScanControl_, "btnBandInfo", "Band Info");
  sc->addWidget(btnBandInfo_);
  // The stretch pushes Save As and Print to the far end of the row.
  sc->addStretch();
  btnSave_ = MakeBandButton(pnScanControl_, "btnSave", "Save As");
  sc->addWidget(btnSave_);
  btnPrint_ = MakeBandButton(pnScanControl_, "btnPrint", "Print");
  sc->addWidget(btnPrint_);
}

// The chart with its traces, the progress band, the MKR and REF lines and
// its scroll bars.
void TtbBandScan::buildChart() {
  pnVis_ = new QWidget(this);
  pnVis_->setObjectName("pnVis");
  chBand_ = new ui::ChartWidget(pnVis_);
  chBand_->setObjectName("chBand");
  chBand_->setChartTag(kChartTag);
  ShowChartLogo(*chBand_, [this] { return MainForm(); });
  // Both axes are set by hand: autoZoom, centre, the zoom controls and the scroll bars move them.
  chBand_->bottomAxis().setAutomatic(false);
  chBand_->leftAxis().setAutomatic(false);
  chBand_->bottomAxis().setTitle("MHz");
  // Labels use up to ten significant digits, so that 98.1 prints as "98.1 MHz" rather than a
  // rounded value.
  chBand_->bottomAxis().setLabelCallback([](double v) { return QString::number(v, 'g', 10) + " MHz"; });
  chBand_->leftAxis().setTitle("dBµV");
  // Level labels are rounded to one decimal, so 45.67 prints as 45.7.
  chBand_->leftAxis().setLabelCallback([](double v) { return QString::number(std::round(v * 10) / 10); });
  chBand_->bottomAxis().setMinMax(87.5, 108);
  chBand_->leftAxis().setMinMax(0, 100);
  // The raw sweep and the smoothed curve are area series, identified by their tags when the
  // history is applied to the chart.
  srRaw_ = &chBand_->addSeries(ui::SeriesKind::Area, kRawTag);
  srRaw_->setColor(Qt::blue);
  srRaw_->setFillColor(Qt::blue);
  srSmooth_ = &chBand_->addSeries(ui::SeriesKind::Area, kSmoothTag);
  srSmooth_->setColor(Qt::red);
  srSmooth_->setFillColor(Qt::red);
  // The coloured band that marks the range of the last block received. It is off until foldBlock
  // places it and endOfScan hides it.
  tlProgress_ = &chBand_->addColorBand();
  tlProgress_->setAxis(true);
  tlProgress_->setActive(false);
  // MKR is a vertical line at a frequency; REF is a horizontal line at a level.
  tlBSMkr_ = &chBand_->addCursor();
  tlBSMkr_->setStyle(ui::CursorTool::Vertical);
  tlBSMkr_->setPen(QPen(Qt::red, 1, Qt::DashLine));
  tlBSRef_ = &chBand_->addCursor();
  tlBSRef_->setStyle(ui::CursorTool::Horizontal);
  tlBSRef_->setPen(QPen(Qt::blue, 1, Qt::DashLine));
  scrlBSH_ = new QScrollBar(Qt::Horizontal, pnVis_);
  scrlBSH_->setObjectName("scrlBSH");
  scrlBSV_ = new QScrollBar(Qt::Vertical, pnVis_);
  scrlBSV_->setObjectName("scrlBSV");
  // Both bars get the same travel and page and rest with the thumb in the middle. Dragging moves
  // the axis, and the thumb then springs back.
  for (QScrollBar* b : {scrlBSH_, scrlBSV_}) {
    b->setRange(0, kBarMax);
    b->setPageStep(kBarPage);
    b->setValue(ScrollRestPosition(0, kBarMax, kBarPage));
  }
  // Both bars share one rest value, so a single read sets both last positions that barMoved
  // measures from.
  hpos_ = vpos_ = scrlBSH_->value();
}

void TtbBandScan::buildBandPanel(ui::TCategoryPanelGroup& group) {
  QGridLayout* g = AddBandPanel(group, "cpBand", "Band", cpBand_);
  QWidget* b = g->parentWidget();
  g->addWidget(new QLabel("Smooth", b), 0, 0, 1, 2);
  cbSmoothBandFill_ = MakeBandCheck(b, "cbSmoothBandFill", "Fill", false);
  edSmoothBandFill_ = makeSpin(b, "edSmoothBandFill", 10, 100, 50, " %");
  cbShowRaw_ = MakeBandCheck(b, "cbShowRaw", "Raw", true);
  cbRawBandFill_ = MakeBandCheck(b, "cbRawBandFill", "Fill", false);
  edRawBandFill_ = makeSpin(b, "edRawBandFill", 10, 100, 50, " %");
  g->addWidget(cbSmoothBandFill_, 1, 0);
  g->addWidget(edSmoothBandFill_, 1, 1);
  g->addWidget(cbShowRaw_, 2, 0, 1, 2);
  g->addWidget(cbRawBandFill_, 3, 0);
  g->addWidget(edRawBandFill_, 3, 1);
}

void TtbBandScan::buildPeakFinderPanel(ui::TCategoryPanelGroup& group) {
  QGridLayout* g = AddBandPanel(group, "cpPeakFinder", "Peak Finder", cpPeakFinder_);
  QWidget* b = g->parentWidget();
  // Index 1, "Manual Ref", maps to peak find mode 1 wherever the mode is read or stored.
  cbPeakFinderMode_ = makeCombo(b, "cbPeakFinderMode", {"Auto Ref", "Manual Ref"});
  edPeakHeight_ = makeSpin(b, "edPeakHeight", 1, 30, 10, " dB");
  g->addWidget(cbPeakFinderMode_, 0, 0, 1, 2);
  g->addWidget(new QLabel("Minimum Peak Height", b), 1, 0, 1, 2);
  g->addWidget(edPeakHeight_, 2, 0, 1, 2);
}

// The side panels beside the chart, the button that shows and hides them
// first: "Markers", "Band", "Peak Finder", "Balloons", "Zoom Control".
void TtbBandScan::buildSidePanels() {
  // The markers, balloons and zoom panels come from the shared builder under these control names;
  // the band and peak finder panels are added by the callback.
  side_ = BuildBandSidePanels(pnVis_,
                              {"cbBSMkr", "cbBSRef", {"cbBSPICALL", "cbBSPS", "cbBSLevel"}, "Zoom Control"},
                              [this](ui::TCategoryPanelGroup& group) {
                                buildBandPanel(group);
                                buildPeakFinderPanel(group);
                              });
}

// The band info list under the chart.
void TtbBandScan::buildBandInfo() {
  pnBandInfo_ = new QWidget(this);
  pnBandInfo_->setObjectName("pnBandInfo");
  bif_ = new TBandInfoForm(pnBandInfo_);
  bif_->setObjectName("BandInfoForm");
  auto* il = new QHBoxLayout(pnBandInfo_);
  il->setContentsMargins(0, 0, 0, 0);
  il->addWidget(bif_);
}

// The chart with its scroll bars and side panels above the band info list,
// a splitter between them, under the scan controls.
void TtbBandScan::layOutTab() {
  auto* chartGrid = new QGridLayout;
  chartGrid->setContentsMargins(0, 0, 0, 0);
  chartGrid->setSpacing(0);
  chartGrid->addWidget(chBand_, 0, 0);
  chartGrid->addWidget(scrlBSV_, 0, 1);
  chartGrid->addWidget(scrlBSH_, 1, 0);
  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(side_.toggle);
  side->addStretch(1);
  auto* vl = new QHBoxLayout(pnVis_);
  vl->setContentsMargins(0, 0, 0, 0);
  vl->setSpacing(4);
  vl->addLayout(chartGrid, 1);
  vl->addLayout(side);
  vl->addWidget(side_.group);
  // The chart area and the band info list share a splitter whose panes cannot be collapsed; the
  // chart keeps at least kSplitterMinimum of height.
  splitter_ = new TDottedSplitter(Qt::Vertical, this);
  splitter_->setObjectName("Splitter1");
  splitter_->setHandleWidth(6);
  splitter_->addWidget(pnVis_);
  splitter_->addWidget(pnBandInfo_);
  splitter_->setChildrenCollapsible(false);
  pnVis_->setMinimumHeight(kSplitterMinimum);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(pnScanControl_);
  l->addWidget(splitter_, 1);
}

TtbBandScan::~TtbBandScan() = default;

void TtbBandScan::Init() {
  bif_->SetMainForm(MainForm());
  // The zoom controls act on this chart and live in the zoom side panel.
  commInt_ = new ui::TCommInter(chBand_, side_.zoomPanel->Content(), false, false);
  // Auto fit is ticked before any handler is connected.
  side_.zoom.autoFit->setChecked(true);
  connect(commInt_, &ui::TCommInter::autoFitChanged, this, [this](bool on) {
    if (on) autoZoom();
  });
  connect(commInt_, &ui::TCommInter::zoomModeChanged, this, [this](int) {
    if (side_.zoom.autoFit->isChecked()) autoZoom();
  });
  // Any zoom button stops auto fit; only the centre button also re-centres the traces.
  connect(commInt_, &ui::TCommInter::buttonClicked, this, [this](int tag) {
    if (tag == ui::TCommInter::kCentre) centre();
    untickAutoFit();
    chBand_->invalidate();
  });
  // A zoom or scroll done by hand unticks auto fit, so the next block does not undo it.
  connect(commInt_, &ui::TCommInter::zoomed, this, [this] { untickAutoFit(); });
  connect(commInt_, &ui::TCommInter::scrolled, this, [this] { untickAutoFit(); });
  for (QScrollBar* b : {scrlBSH_, scrlBSV_}) {
    connect(b, &QScrollBar::valueChanged, this, [this, b](int v) { barMoved(b, v); });
    connect(b, &QScrollBar::sliderReleased, this, [this, b] { barReleased(b); });
  }

  cpPeakFinder_->SetCollapsed(true);
  side_.balloonsPanel->SetCollapsed(true);
  lbSweeps_->clear();
  // Created only here; until then ShowBandScanControl and SetImageLists do nothing with it.
  sidePanel_ = new TSidePanelSwitch(side_.toggle, side_.group, this);
  connect(sidePanel_, &TSidePanelSwitch::toggled, this, [this](bool) {
    // While settings are being written into the controls, showing or hiding the panels must not
    // save them back.
    if (!vizPopulate_) CollectBSSettings();
  });
  ShowBandScanControl(true);

  connect(btnScanStart_, &QPushButton::clicked, this, [this] { ScanStartClick(); });
  connect(btnBSAnalyze_, &QPushButton::clicked, this, [this] { AnalyzeClick(); });
  connect(btnBandInfo_, &QPushButton::clicked, this, [this] {
    // isVisibleTo(this) reads the panel's own visibility even while the tab itself is hidden.
    ShowInfo(!pnBandInfo_->isVisibleTo(this));
    CollectBSSettings();
  });
  connect(btnSave_, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  connect(btnBSMax_, &QPushButton::clicked, this, [this] {
    edStartFreq_->setValue(edStartFreq_->minimum());
    edEndFreq_->setValue(edEndFreq_->maximum());
    CollectBSSettings();
  });
  for (QAbstractSpinBox* e :
       std::initializer_list<QAbstractSpinBox*>{edStartFreq_, edEndFreq_, edBSAnTime_, edPeakHeight_})
    connect(e, &QAbstractSpinBox::editingFinished, this, [this] {
      if (!vizPopulate_) CollectBSSettings();
    });
  for (QComboBox* c : {cbScanStep_, cbSweeps_})
    connect(c, &QComboBox::activated, this, [this] { CollectBSSettings(); });
  connect(splitter_, &QSplitter::splitterMoved, this, [this] {
    // Stores the tab height divided by the info height. A 600 pixel tab with a 150 pixel list
    // gives 4, which applyInfoHeight uses to keep the proportion.
    if (pnBandInfo_->height() > 0) infoHeight_ = static_cast<double>(height()) / pnBandInfo_->height();
    CollectBSSettings();
  });
  connect(side_.markers.mkrColor, &QPushButton::clicked, this,
          [this] { ColorizeMkrButton(side_.markers.mkrColor); });
  connect(side_.markers.refColor, &QPushButton::clicked, this,
          [this] { ColorizeMkrButton(side_.markers.refColor); });
  for (QCheckBox* c :
       {cbSmoothBandFill_, cbRawBandFill_, side_.balloons.pi, side_.balloons.ps, side_.balloons.level})
    connect(c, &QCheckBox::toggled, this, [this] { optionToggled(false); });
  for (QSpinBox* e : {edSmoothBandFill_, edRawBandFill_})
    connect(e, &QSpinBox::valueChanged, this, [this] { optionToggled(false); });
  for (QCheckBox* c : {side_.markers.mkr, side_.markers.ref, cbShowRaw_})
    connect(c, &QCheckBox::toggled, this, [this] { optionToggled(true); });
  // The peak finder settings reach the signal at the next drawing, in balloonsDrawing, so a redraw
  // is all a change needs.
  connect(cbPeakFinderMode_, &QComboBox::currentIndexChanged, this, [this] { chBand_->invalidate(); });
  connect(edPeakHeight_, &QSpinBox::valueChanged, this, [this] { chBand_->invalidate(); });

  connect(tlBSMkr_, &ui::CursorTool::changed, this, [this] { chBand_->invalidate(); });
  connect(tlBSRef_, &ui::CursorTool::changed, this, [this] { chBand_->invalidate(); });
  // The balloons are placed before the series are drawn; labels, the marker reading and the legend
  // come after everything else.
  chBand_->addDrawing(ui::ChartWidget::DrawStage::BeforeSeries, this,
                      [this](ui::ChartWidget& chart) { return balloonsDrawing(chart); });
  chBand_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                      [this](ui::ChartWidget& chart) { return linesDrawing(chart); });
  connect(chBand_, &ui::ChartWidget::doubleClicked, this, [this](double x, double) {
    // During the scheduler or a replay a double click does not retune; the level coordinate is not
    // used.
    if (MainForm() && MainForm()->GetSchedulerOrReplay()) return;
    TuneNearestPeak(x);
  });
  connect(analyzeTimer_, &QTimer::timeout, this, [this] { AnalysisTick(); });
  // The peak finder is handed over lazily, and is null while no main form or scan signal exists.
  KeepBandChartRoom(*chBand_, *splitter_, [this]() -> const TCustomPeakFinder* {
    TsigBandScan* s = sig();
    return s ? &s->PeakFinder() : nullptr;
  });

  // The tab starts with the band info hidden and with MKR and REF in the middle of the axes.
  ShowInfo(false);
  applyLines();
  centreLines();
  chBand_->invalidate();
}

void TtbBandScan::SetMainForm(ui::ICustomZK2MainForm* value) {
  TZK2SubForm::SetMainForm(value);
  // The band info form keeps its own pointer to the main window, so it follows every change.
  if (bif_) bif_->SetMainForm(value);
}

void TtbBandScan::SetImageLists(ui::TImageLists* lists) {
  if (!lists) return;
  ApplyTabGlyphs(this, side_.toggle, lists);
  // Before Init there is no switch, so the panels count as shown.
  ShowBandScanControl(sidePanel_ ? sidePanel_->Shown() : true);
}

// Null without a main form; every caller checks it before use.
TsigBandScan* TtbBandScan::sig() const { return MainForm() ? MainForm()->GetSigBandScan() : nullptr; }

ui::IChooser& TtbBandScan::chooser() const { return chooser_ ? *chooser_ : ui::DefaultChooser(); }

bool TtbBandScan::AnalysisTimerActive() const { return analyzeTimer_->isActive(); }

// ------------------------------------------------------------------- scanning

void TtbBandScan::setScanState(bool scanning) {
  // The button's tag holds the scan state, 1 while scanning and 0 when idle, and ScanStartClick
  // decides from it.
  ui::SetTag(btnScanStart_, scanning ? 1 : 0);
  btnScanStart_->setText(scanning ? "Stop Scan" : "Start Scan");
}

void TtbBandScan::ScanStartClick() {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  const qint64 tag = ui::TagOf(btnScanStart_);
  // Idle: a start command with the range converted to kHz, so 98.1 becomes 98100. The button turns
  // to "Stop" before the receiver answers.
  if (tag == 0) {
    // A missing step or an empty frequency edit sends nothing.
    if (cbScanStep_->currentIndex() < 0 || edStartFreq_->text().isEmpty() || edEndFreq_->text().isEmpty())
      return;
    setScanState(true);
    TBandScanInnerCommand cmd =
        BandScanStart(static_cast<int32_t>(std::lround(edStartFreq_->value() * 1000)),
                      static_cast<int32_t>(std::lround(edEndFreq_->value() * 1000)),
                      StepOfItem(cbScanStep_->currentIndex()), SweepsToSend(cbSweeps_->currentIndex()), 6);
    mf->BandScan(cmd);
  } else if (tag == 1) {
    setScanState(false);
    TBandScanInnerCommand cmd{};
    cmd.CmdID = 3;
    mf->BandScan(cmd);
  }
}

// Clears only the drawn curves and the sweep count; the signal's history stays unless the caller
// clears it too.
void TtbBandScan::clearSeries() {
  srRaw_->clear();
  srSmooth_->clear();
  lbSweeps_->clear();
}

void TtbBandScan::CheckBSCommand(const TBandScanInnerCommand& command) {
  // The command is handled from a local copy.
  const TBandScanInnerCommand cmd = command;
  switch (cmd.CmdID) {
    // Start: the controls mirror the receiver's range and step. The range, step, time and position
    // are recorded for saving and printing. Curves and history are emptied, and the drop report
    // may fire once more in this scan.
    case 0: {
      setScanState(true);
      edStartFreq_->setValue(cmd.Start / 1000.0);
      edEndFreq_->setValue(cmd.Stop / 1000.0);
      // A step with no matching combo item leaves the selection as it was.
      if (const int item = StepItemFor(cmd.Step); item >= 0) cbScanStep_->setCurrentIndex(item);
      scanInfo_.Start = cmd.Start;
      scanInfo_.Stop = cmd.Stop;
      scanInfo_.Step = cmd.Step;
      scanInfo_.Time = NowLocal();
      scanInfo_.Lat = lat_;
      scanInfo_.Lon = lon_;
      clearSeries();
      if (TsigBandScan* s = sig()) s->Clear();
      droppedReported_ = false;
      chBand_->invalidate();
      break;
    }
    case 1:
      lbSweeps_->setText(QString::number(cmd.SweepsPerformed));
      break;
    case 2:
    // Ids 2 and 6 both carry data blocks; foldBlock picks the decoder by id.
    case 6:
      foldBlock(cmd);
      break;
    case 3:
      setScanState(false);
      break;
    case 4:
      endOfScan(cmd);
      break;
    case 5:
      ApplyConfig();
      break;
    // Id 7 clears the drawn curves but keeps the signal's history.
    case 7:
      clearSeries();
      chBand_->invalidate();
      break;
    default:
      break;
  }
}

void TtbBandScan::foldBlock(const TBandScanInnerCommand& cmd) {
  TsigBandScan* s = sig();
  if (!s) return;
  // While blocks arrive only the raw sweep is drawn; endOfScan restores both curves.
  srRaw_->setActive(true);
  srSmooth_->setActive(false);
  std::optional<TZK2BandScanBlock> block;
  std::string why = "no data";
  if (cmd.Data && cmd.DataSize > 0) {
    const std::span<const uint8_t> data(cmd.Data, static_cast<size_t>(cmd.DataSize));
    // Id 2 uses the legacy decoder and any other id the current one. Both fill why on failure.
    block = cmd.CmdID == 2 ? DecodeBandScanLegacy(data, &why) : DecodeBandScan(data, &why);
  }
  if (!block) {
    // A bad block is counted and skipped, and the curves keep what they had.
    ++droppedBlocks_;
    // One report per scan: a receiver that keeps sending bad blocks would
    // flood the debug output.
    if (!droppedReported_) qDebug().noquote() << "Band scan block dropped:" << QString::fromStdString(why);
    droppedReported_ = true;
    return;
  }
  const TFoldedBlock folded = FoldBandScanBlock(*block);
  TCustomSignalHistory& h = s->History();
  for (size_t i = 0; i < folded.points.size(); ++i) {
    // Only the block's final point passes true for both flags, so whatever they trigger happens
    // once per block.
    const bool last = i + 1 == folded.points.size();
    h.UpdateValue(folded.points[i].x, folded.points[i].y, last, last);
  }
  // The averaged history is redrawn into the raw series, in MHz.
  h.ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *chBand_, true, kRawTag, 0, kMHz);
  // The progress band covers the block just folded, for example 98000 to 99000 kHz as 98.0 to 99.0
  // MHz, tinted from the raw curve's colour.
  tlProgress_->setRange(folded.fromKHz / 1000.0, folded.toKHz / 1000.0);
  tlProgress_->setColor(ui::ToQColor(ProgressTint(ui::FromQColor(srRaw_->pen().color()))));
  tlProgress_->setTransparency(0);
  tlProgress_->setActive(true);
  // With auto fit ticked, every block refits the axes before the lines are centred on them.
  if (side_.zoom.autoFit->isChecked()) autoZoom();
  centreLines();
  chBand_->invalidate();
}

void TtbBandScan::centreLines() {
  const ui::ChartAxis& la = chBand_->leftAxis();
  const ui::ChartAxis& ba = chBand_->bottomAxis();
  // REF goes to the middle of the level axis and MKR to the middle of the frequency axis, each
  // keeping its other coordinate; on 0 to 100 dBµV, REF lands at 50.
  tlBSRef_->setPosition(tlBSRef_->xValue(), (la.minimum() + la.maximum()) / 2);
  tlBSMkr_->setPosition((ba.minimum() + ba.maximum()) / 2, tlBSMkr_->yValue());
}

void TtbBandScan::endOfScan(const TBandScanInnerCommand& cmd) {
  tlProgress_->setActive(false);
  lbSweeps_->setText(QString::number(cmd.SweepsPerformed));
  setScanState(false);
  TsigBandScan* s = sig();
  // With samples, MKR goes to the middle of the scanned range, converted to MHz. For 87500 to
  // 108000 kHz, half is 10250, so MKR lands at 97750 kHz, drawn at 97.75.
  if (s && s->History().GetSamplesCount(TSignalType::stAverage) > 0) {
    const double minX = s->GetMinX(TMinMaxMode::mmmExtremes), maxX = s->GetMaxX(TMinMaxMode::mmmExtremes);
    const double half = (maxX - minX) / 2;
    // The peaks are found before REF is placed, because REF takes the finder's reference level.
    s->CalcPeaks();
    double ref = s->PeakFinder().MALRef();
    // Without a finite reference, REF falls halfway between the lowest and highest level scanned.
    if (!std::isfinite(ref))
      ref = (s->GetMinY(TMinMaxMode::mmmExtremes) + s->GetMaxY(TMinMaxMode::mmmExtremes)) / 2.0;
    tlBSRef_->setPosition(tlBSRef_->xValue(), ref);
    tlBSMkr_->setPosition((minX + half) * 0.001, tlBSMkr_->yValue());
  } else {
    centreLines();
  }
  // After the scan the raw curve follows its switch, and the smoothed curve is shown again.
  srRaw_->setActive(cbShowRaw_->isChecked());
  srSmooth_->setActive(true);
  chBand_->invalidate();
}

// ------------------------------------------------------------------- drawing

ui::ChartWidget::Drawing TtbBandScan::balloonsDrawing(ui::ChartWidget& chart) {
  TsigBandScan* s = sig();
  if (!s) return {};
  const bool own = &chart == chBand_;
  // Only this tab's chart pushes the REF level, mode and minimum height into the signal. A printed
  // copy is drawn with the settings already there.
  if (own) {
    s->SetYRef(tlBSRef_->yValue());
    s->SetPeakMode(static_cast<TPeakFindMode>(cbPeakFinderMode_->currentIndex() == 1 ? 1 : 0));
    s->SetMinPeakHeight(edPeakHeight_->value());
  }
  // The smoothed curve of the peaks found now first: the balloons stand
  // above the traces this drawing shows, not above those of the last one.
  const bool wasAuto = chart.autoRepaint();
  // Auto repaint is off while the smoothed series is refilled, then restored as it was.
  chart.setAutoRepaint(false);
  if (TCustomSignalHistory* h = s->GetHistoryEx(1))
    h->ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmNone, chart, false, kSmoothTag, 0, kMHz);
  chart.setAutoRepaint(wasAuto);
  const TBalloonLines lines = BalloonLinesShown(side_.balloons);
  // With every balloon line switched off, no balloons are drawn.
  if (!lines.any()) return {};
  const ui::TLaterLabels labels = laterLabels(chart);
  // The lines and RDS mode are captured by value, so the text follows the settings as they were
  // when this drawing was prepared.
  const TOnPeakInfo text = [lines, mode = rdsMode_](const TPeak& p, std::string& t) {
    t = PeakBalloonText(p, lines, mode);
  };
  // Each balloon placement reserves room for the MKR and REF labels and the marker reading, kept
  // above the traces of the chart being drawn.
  const TBalloonReserve reserve = [&chart, labels](const std::vector<chart::Rect>& kept,
                                                   const std::vector<chart::Rect>& balloons) {
    return OverTheTraces(labels, chart).Reserve(chart, kept, balloons);
  };
  if (own)
    return [&chart, s, text, reserve](QPainter&) {
      s->DrawBalloons(chart, kSmoothTag, text, kMHz, TCustomPeakFinder::kBalloonGap, reserve);
    };
  // A printed copy keeps the stations of this moment, however the scan and
  // the tuning go on.
  std::shared_ptr<TCustomPeakFinder> peaks = copyPeaks(s->PeakFinder());
  return [&chart, peaks, text, reserve](QPainter&) {
    peaks->DrawBalloons(chart, kSmoothTag, text, kMHz, TCustomPeakFinder::kBalloonGap, {}, reserve);
  };
}

// REF followed by the level to two decimals; 45.678 gives "REF:45.68".
QString TtbBandScan::refLabel() const { return QString::asprintf("%s:%.2f", "REF", tlBSRef_->yValue()); }

bool TtbBandScan::mkrReadingUp(ui::ChartWidget& chart) const {
  const ui::ChartAxis& la = chart.leftAxis();
  // False only when REF lies above the middle of the level axis. With an axis of 0 to 100 and REF
  // at 60 it is false; at 50 it is still true.
  return !(tlBSRef_->yValue() > (la.minimum() + la.maximum()) / 2);
}

ui::TLaterLabels TtbBandScan::laterLabels(ui::ChartWidget& chart) {
  ui::TLaterLabels labels;
  if (side_.markers.mkr->isChecked()) {
    const double x = tlBSMkr_->xValue();
    // same() looks up the matching cursor and series on the chart being drawn, which may be a
    // printed copy.
    labels.edges.push_back({&chart.same(*tlBSMkr_), "MKR", true, true, 0});
    // A reading is added only where the smoothed curve has a level at the MKR frequency.
    if (const std::optional<double> y = levelAt(chart.same(*srSmooth_), x))
      labels.readings.push_back(
          {x, *y, QString::fromStdString(MkrMarkerText(x, *y)), false, mkrReadingUp(chart)});
  }
  if (side_.markers.ref->isChecked())
    labels.edges.push_back({&chart.same(*tlBSRef_), refLabel(), false, true, 0});
  return labels;
}

std::string TtbBandScan::GetPeakBalloonText(const TPeak& peak) const {
  return PeakBalloonText(peak, BalloonLinesShown(side_.balloons), rdsMode_);
}

ui::ChartWidget::Drawing TtbBandScan::linesDrawing(ui::ChartWidget& chart) {
  ui::CursorTool& mkr = chart.same(*tlBSMkr_);
  ui::CursorTool& ref = chart.same(*tlBSRef_);
  // The lines follow their switches at every drawing, including printed copies.
  mkr.setActive(side_.markers.mkr->isChecked());
  ref.setActive(side_.markers.ref->isChecked());
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  struct Reading {
    double x = 0;
    std::optional<double> y;
    QString text;
    bool up = true;
  } reading;
  QStringList legend;
  if (mkr.active()) {
    reading.x = mkr.xValue();
    reading.y = levelAt(chart.same(*srSmooth_), reading.x);
    if (reading.y) reading.text = QString::fromStdString(MkrMarkerText(reading.x, *reading.y));
    reading.up = mkrReadingUp(chart);
    // The legend always has an MKR row while MKR is shown, even when there is no level to read
    // there.
    legend << QString::fromStdString(MkrLegendText("MKR", reading.x, reading.y));
  }
  const QString refText = refLabel();
  if (ref.active()) legend << QString::fromStdString(RefLegendText("REF", ref.yValue()));
  const std::string format = GPSCoordFormat(cfg ? cfg->GPS_Coordinates : TGeoCoordNotation{});
  // The position row is always present and uses the configured coordinate notation; without a
  // configuration the default notation applies.
  legend << QString::fromStdString("Lat: " + FormatGPSCoord(lat_, format) +
                                   " , Lon: " + FormatGPSCoord(lon_, format));
  legend << "#";
  // Only this tab's chart updates LegendTexts, so printing does not change it.
  if (&chart == chBand_) legend_ = legend;
  // The reading uses the inactive balloon colours, or black on white without a configuration.
  const QColor border = cfg ? ui::ToQColor(cfg->BLN_InactiveBorderColor) : QColor(Qt::black);
  const QColor text = cfg ? ui::ToQColor(cfg->BLN_InactiveTextColor) : QColor(Qt::black);
  const QColor fill = cfg ? ui::ToQColor(cfg->BLN_InactiveBGColor) : QColor(Qt::white);
  return [&chart, &mkr, &ref, reading, refText, legend, border, text, fill](QPainter& p) {
    if (mkr.active()) {
      ui::DrawCursorToolLabel(chart, "MKR", mkr, true, true, 0);
      // The reading keeps clear of the peaks, as the balloons do: of the
      // traces where this drawing lays them, at whatever size it is drawn.
      if (reading.y)
        ui::DrawChartMarker(mkr, reading.x, *reading.y, reading.text, false, reading.up, border, text, fill,
                            std::make_shared<const chart::TraceTops>(chart::TraceTopsOf(chart)));
    }
    if (ref.active()) ui::DrawCursorToolLabel(chart, refText, ref, false, true, 0);
    // The rows stand above the plot, the level axis' top label below them.
    const int top = DrawLegendRows(p, legend, chart.leftAxis().axisColor()).topMargin;
    // A new top margin is requested only when it differs, so a legend that already fits asks for
    // no further layout.
    if (chart.plotTopMargin() != top) chart.requestPlotTopMargin(top);
  };
}

// ------------------------------------------------------------------- RSQ and position

void TtbBandScan::Do_RSQ(const TZK2_RSQ& rsq, double) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigBandScan* s = sig();
  if (!mf || !s) return;
  TCustomPeakFinder& pf = s->PeakFinder();
  // The tuned frequency in kHz; FREQ 9810 becomes 98100, the unit peaks are stored in.
  const int x = static_cast<int>(rsq.RSQ.FREQ) * 10;
  // A change of tuned frequency redraws, so the tuned balloon moves.
  if (x != pf.CurrXRef()) chBand_->invalidate();
  pf.SetCurrXRef(x);
  // An exact peak at the tuned frequency takes the full identity into its info.
  if (PPeak p = peakAt(pf, x)) fillIdentity(*mf, pf.EnsureInfo(*p), true);
  TPeak temp;
  TPeakInfo info;
  // The temporary info starts from the stereo state the band info row already has, since
  // fillIdentity keeps it when the pilot is not yet measured.
  if (const int row = bif_->FindRow(static_cast<float>(x)); row >= 0 && bif_->RowInfo(row))
    info.Stereo = bif_->RowInfo(row)->Stereo;
  temp.Value = {static_cast<float>(x), static_cast<float>(rsq.RSQ.RSSI)};
  temp.ValueUnAligned = temp.Value;
  fillIdentity(*mf, info, true);
  temp.Info = &info;
  // The band info list is updated from the current reading, whether or not a peak exists at this
  // frequency.
  bif_->UpdatePeak(&temp);
  const int64_t now = clock_.nowMs();
  // A redraw happens on the first reading and then at most once every kRsqRedrawMs.
  if (!peakUpdateSeen_ || now - lastPeakUpdateMs_ > kRsqRedrawMs) {
    chBand_->invalidate();
    lastPeakUpdateMs_ = now;
    peakUpdateSeen_ = true;
  }
}

void TtbBandScan::SetLat(const TGPSCoord& lat) {
  // An unchanged coordinate causes no redraw. A new one also goes into scanInfo_, so saving and
  // printing carry the latest position.
  if (lat.Coord() == lat_.Coord()) return;
  lat_ = lat;
  scanInfo_.Lat = lat;
  chBand_->invalidate();
}

void TtbBandScan::SetLon(const TGPSCoord& lon) {
  if (lon.Coord() == lon_.Coord()) return;
  lon_ = lon;
  scanInfo_.Lon = lon;
  chBand_->invalidate();
}

// ------------------------------------------------------------------- peak analysis

void TtbBandScan::AnalyzeClick() {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigBandScan* s = sig();
  if (!mf || !s) return;
  const qint64 tag = ui::TagOf(btnBSAnalyze_);
  // Tag 1 means an analysis is running, and the button stops it and retunes.
  if (tag == 1) {
    stopAnalysis(true);
    return;
  }
  // An analysis needs found peaks and an idle button.
  if (tag != 0 || s->PeakFinder().PeakCount() == 0) return;
  ui::SetTag(btnBSAnalyze_, 1);
  btnBSAnalyze_->setText("Stop Analyze");
  mf->AlertForm({afgBandAnalyze}, {}, {afgBandAnalyzeStart});
  // The REF level is pushed before the peak list is read, so it reflects the line as it stands
  // now.
  s->SetYRef(tlBSRef_->yValue());
  std::vector<double> freqs;
  TCustomPeakFinder& pf = s->PeakFinder();
  // Each peak's frequency in kHz joins the analysis list, and the peak gets a row in the band info
  // list.
  for (int i = 0; i < pf.PeakCount(); ++i) {
    const TPeak* p = pf.GetPeak(i);
    freqs.push_back(p->Value.X);
    bif_->AddPeak(p);
  }
  // The tuned frequency is kept, so stopAnalysis can return to it.
  lastFreq_ = mf->GetLastFreq();
  analysis_.Start(std::move(freqs));
  analyzeTimer_->start();
  if (const TConfigData* cfg = mf->GetAppConfig(); cfg && cfg->BS_AutoOpenInfo) ShowInfo(true);
}

void TtbBandScan::AnalysisTick() {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigBandScan* s = sig();
  // A lost main form or signal, or an analysis that has ended, also stops the timer.
  if (!mf || !s || !analysis_.Running()) {
    analyzeTimer_->stop();
    return;
  }
  TCustomPeakFinder& pf = s->PeakFinder();
  // The dwell per station is the observation time plus one second: 3 s gives 4000 ms. An empty
  // edit counts as 3 s.
  const int64_t dwell = (edBSAnTime_->text().isEmpty() ? 3 : edBSAnTime_->value()) * 1000 + 1000;
  const TPeakAnalysis::TStep step =
      analysis_.Tick(clock_.nowMs(), dwell, [&pf](double x) { return peakAt(pf, x) != nullptr; });
  // Receiver frequencies are in 10 kHz units: 98100 kHz gives 9810.
  const auto freq10k = static_cast<uint16_t>(std::trunc(step.freqKHz / 10));
  switch (step.action) {
    case TPeakAnalysis::TAction::Tune:
      mf->SetFreq(freq10k);
      break;
    case TPeakAnalysis::TAction::Read:
      // PI and PS are read only once the receiver reports the frequency being analysed, so data
      // from the previous station are not kept.
      if (mf->GetLastFreq() == freq10k)
        if (PPeak p = peakAt(pf, step.freqKHz)) fillIdentity(*mf, pf.EnsureInfo(*p), false);
      break;
    case TPeakAnalysis::TAction::Blank:
      // A station read without result loses its PI and PS, and its balloon is redrawn.
      if (PPeak p = peakAt(pf, step.freqKHz); p && p->Info) {
        p->Info->PI = -1;
        p->Info->PS.clear();
        chBand_->invalidate();
      }
      break;
    case TPeakAnalysis::TAction::Done:
      stopAnalysis(true);
      break;
    case TPeakAnalysis::TAction::None:
      break;
  }
}

void TtbBandScan::stopAnalysis(bool announce) {
  // The tag returns to 0 whether or not a main form exists; only an announced stop retunes and
  // sends the alert.
  analysis_.Stop();
  analyzeTimer_->stop();
  ui::SetTag(btnBSAnalyze_, 0);
  btnBSAnalyze_->setText("Start Analyze");
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !announce) return;
  mf->SetFreq(static_cast<uint16_t>(lastFreq_));
  mf->AlertForm({}, {afgBandAnalyze}, {afgBandAnalyzeStop});
}

// ------------------------------------------------------------------- navigation

void TtbBandScan::TuneNearestPeak(double xMHz) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigBandScan* s = sig();
  if (!mf || !s) return;
  TCustomPeakFinder& pf = s->PeakFinder();
  // The double-click position is in MHz and peaks are in kHz, so 98.1 searches near 98100.
  if (PPeak p = pf.FindNearestX(xMHz * 1000)) {
    mf->SetFreq(static_cast<uint16_t>(std::trunc(p->Value.X / 10)));
    // The tuned reference is cleared until the next RSQ reports the new frequency.
    pf.SetCurrXRef(-1);
  }
}

void TtbBandScan::autoZoom() {
  if (TsigBandScan* s = sig())
    s->AutoZoom(*chBand_, static_cast<TMinMaxMode>(side_.zoom.mode->currentIndex() == 1 ? 1 : 0), 0, 0, kMHz);
  chBand_->invalidate();
}

void TtbBandScan::centre() {
  if (TsigBandScan* s = sig())
    s->AutoCenter(*chBand_, static_cast<TMinMaxMode>(side_.zoom.mode->currentIndex() == 1 ? 1 : 0), kMHz);
}

void TtbBandScan::untickAutoFit() {
  // The signal is blocked, so unticking does not run the auto fit handler.
  const QSignalBlocker block(side_.zoom.autoFit);
  side_.zoom.autoFit->setChecked(false);
}

void TtbBandScan::barMoved(QScrollBar* bar, int value) {
  // Set while barReleased returns the thumb to rest, so that movement does not shift the axis.
  if (barResting_) return;
  int& last = bar == scrlBSH_ ? hpos_ : vpos_;
  const bool horizontal = bar == scrlBSH_;
  ui::ChartAxis& a = horizontal ? chBand_->bottomAxis() : chBand_->leftAxis();
  // The shift is computed from the axis span and the thumb's move since the last event. Each event
  // moves the axis by its own increment only.
  const double shift =
      ScrollAxisShift(a.maximum() - a.minimum(), last, value, bar->minimum(), bar->maximum(), horizontal);
  last = value;
  a.setMinMax(a.minimum() + shift, a.maximum() + shift);
  untickAutoFit();
  chBand_->invalidate();
  // A click or page step snaps back at once; a drag snaps back when the slider is released.
  if (!bar->isSliderDown()) barReleased(bar);
}

void TtbBandScan::barReleased(QScrollBar* bar) {
  barResting_ = true;
  bar->setValue(ScrollRestPosition(bar->minimum(), bar->maximum(), bar->pageStep()));
  barResting_ = false;
  (bar == scrlBSH_ ? hpos_ : vpos_) = bar->value();
}

// ------------------------------------------------------------------- settings

void TtbBandScan::applyLines() { ApplyBandLines(side_.markers, *tlBSMkr_, *tlBSRef_); }

void TtbBandScan::applySeriesLook() {
  // An area curve always fills below its line: without "Fill" the fill is
  // fully transparent.
  srRaw_->setTransparency(cbRawBandFill_->isChecked() ? 100 - edRawBandFill_->value() : 100);
  srSmooth_->setTransparency(cbSmoothBandFill_->isChecked() ? 100 - edSmoothBandFill_->value() : 100);
}

void TtbBandScan::applySmoothing() {
  // Refills the smoothed series from the signal's second history, in MHz.
  if (TsigBandScan* s = sig())
    if (TCustomSignalHistory* h = s->GetHistoryEx(1))
      h->ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmNone, *chBand_, true, kSmoothTag, 0, kMHz);
}

void TtbBandScan::optionToggled(bool switchesLines) {
  if (vizPopulate_) return;
  applySeriesLook();
  if (switchesLines) {
    applyLines();
    // While data arrive only the raw sweep is drawn.
    if (ui::TagOf(btnScanStart_) == 0) srRaw_->setActive(cbShowRaw_->isChecked());
  }
  CollectBSSettings();
  chBand_->invalidate();
}

void TtbBandScan::ApplyConfig() {
  ui::ICustomZK2MainForm* mf = MainForm();
  const TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  const TVisualConfigData* vis = mf ? mf->GetAppVisConfig() : nullptr;
  if (cfg) {
    // The tuner limits are in kHz. They replace the edits' range only when they form a valid
    // range, and QDoubleSpinBox clamps the values into it.
    const double lo = cfg->TUNER_FREQ_MIN / 1000.0, hi = cfg->TUNER_FREQ_MAX / 1000.0;
    if (lo < hi)
      for (QDoubleSpinBox* e : {edStartFreq_, edEndFreq_}) e->setRange(lo, hi);
  }
  if (side_.zoom.autoFit->isChecked()) autoZoom();
  if (cfg) {
    // The series take the configured colours A and B. RDS mode goes to both the balloon text and
    // the band info list.
    ui::StyleChart(*chBand_, *cfg);
    srRaw_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srRaw_->setFillColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srSmooth_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
    srSmooth_->setFillColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
    rdsMode_ = cfg->APP_RDSMode;
    bif_->SetRDSMode(cfg->APP_RDSMode);
    if (TsigBandScan* s = sig()) {
      // The six balloon colours, in the index order copyPeaks copies them.
      const TColor bln[6] = {cfg->BLN_ActiveBGColor,     cfg->BLN_InactiveBGColor,
                             cfg->BLN_ActiveBorderColor, cfg->BLN_InactiveBorderColor,
                             cfg->BLN_ActiveTextColor,   cfg->BLN_InactiveTextColor};
      for (int i = 0; i < 6; ++i) s->PeakFinder().SetColor(i, bln[i]);
      // The odd 200 kHz raster is stored as -200; the step itself is 200.
      s->SetTunerStep(std::abs(cfg->TUNER_Space));
    }
  }
  if (vis) {
    // The line colours come from the visual settings, and each line keeps its width.
    tlBSMkr_->setPen(QPen(ui::ToQColor(vis->BS_MKR_Color), tlBSMkr_->pen().widthF(), Qt::DashLine));
    tlBSRef_->setPen(QPen(ui::ToQColor(vis->BS_REF_Color), tlBSRef_->pen().widthF(), Qt::DashLine));
    // The fills from the settings override what the controls last set, with the same rule as
    // applySeriesLook.
    srRaw_->setTransparency(
        vis->BS_RAW_BAND_ISFILL ? static_cast<int>(std::lround(100 - vis->BS_RAW_BAND_FILL)) : 100);
    srSmooth_->setTransparency(
        vis->BS_SMOOTH_BAND_ISFILL ? static_cast<int>(std::lround(100 - vis->BS_SMOOTH_BAND_FILL)) : 100);
  }
  // Smoothing is applied last, so the smoothed curve is redrawn with the settings just applied.
  applySmoothing();
  chBand_->invalidate();
}

void TtbBandScan::CollectBSSettings() {
  // No save while settings are being written into the controls; otherwise each control set would
  // save again.
  if (vizPopulate_) return;
  int32_t resE = 0;
  // Writes the controls into the visual settings, then asks the main window to broadcast the band
  // scan subset back out.
  AlertForm(TAlertFlagSet{afgCollectVisuals}, resE, false);
  if (MainForm()) MainForm()->AlertForm({}, {}, {afgPopulateVisualsBS});
}

// Binds the side panels' controls to the band scan fields, in the order the shared collect and
// show helpers expect.
TBandSideFields TtbBandScan::sideFields(TVisualConfigData& v) {
  return {v.BS_BLN_PI,      v.BS_BLN_PS,    v.BS_BLN_LEVEL,    v.BS_MKR_Visible, v.BS_MKR_Color,
          v.BS_REF_Visible, v.BS_REF_Color, v.BS_ZOOM_AutoFit, v.BS_ZOOM_Mode};
}

void TtbBandScan::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  // An empty edit keeps the stored value. Otherwise MHz becomes kHz, truncated: 98.10 gives 98100.
  if (!edStartFreq_->text().isEmpty())
    v->BS_START = static_cast<int32_t>(std::trunc(edStartFreq_->value() * 1000));
  if (!edEndFreq_->text().isEmpty()) v->BS_END = static_cast<int32_t>(std::trunc(edEndFreq_->value() * 1000));
  v->BS_STEP = StepOfItem(cbScanStep_->currentIndex());
  v->BS_SWEEPS = SweepsToStore(cbSweeps_->currentIndex());
  v->BS_Observation = edBSAnTime_->value();
  CollectBandSide(side_, sideFields(*v));
  v->BS_PeakMode = static_cast<TPeakFindMode>(cbPeakFinderMode_->currentIndex() == 1 ? 1 : 0);
  v->BS_MinPeakHeight = edPeakHeight_->value();
  v->BS_ShowRaw = cbShowRaw_->isChecked();
  const bool infoShown = pnBandInfo_->isVisibleTo(this);
  // One bit per section: 0 panels shown, 1 markers, 2 peak finder, 3 balloons, 4 zoom, 5 band
  // info, 6 band. Shown panels and band info give 1 + 32 = 33.
  uint32_t sections = 0;
  auto bit = [&sections](int n, bool on) {
    if (on) sections |= 1u << n;
  };
  bit(0, sidePanel_ && sidePanel_->Shown());
  bit(1, !side_.markersPanel->Collapsed());
  bit(2, !cpPeakFinder_->Collapsed());
  bit(3, !side_.balloonsPanel->Collapsed());
  bit(4, !side_.zoomPanel->Collapsed());
  bit(5, infoShown);
  bit(6, !cpBand_->Collapsed());
  v->BS_Sections = sections;
  // The height ratio is stored only while the list is shown and has height, so a hidden list keeps
  // its last proportion.
  if (infoShown && pnBandInfo_->height() > 0)
    v->BS_InfoHeight = static_cast<double>(height()) / pnBandInfo_->height();
  v->BS_RAW_BAND_ISFILL = cbRawBandFill_->isChecked();
  v->BS_SMOOTH_BAND_ISFILL = cbSmoothBandFill_->isChecked();
  v->BS_RAW_BAND_FILL = edRawBandFill_->value();
  v->BS_SMOOTH_BAND_FILL = edSmoothBandFill_->value();
}

void TtbBandScan::setFreqEdits(double startMHz, double endMHz) {
  // QDoubleSpinBox clamps into its range.
  edStartFreq_->setValue(startMHz);
  edEndFreq_->setValue(endMHz);
}

void TtbBandScan::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  // Set for the whole pass, so the controls' handlers neither save nor redraw. The look is applied
  // once at the end.
  vizPopulate_ = true;
  const uint32_t s = v->BS_Sections;
  // The bits are read as collectVisuals writes them.
  ShowBandScanControl(s & 1u);
  side_.markersPanel->SetCollapsed(!(s & (1u << 1)));
  cpPeakFinder_->SetCollapsed(!(s & (1u << 2)));
  side_.balloonsPanel->SetCollapsed(!(s & (1u << 3)));
  side_.zoomPanel->SetCollapsed(!(s & (1u << 4)));
  cpBand_->SetCollapsed(!(s & (1u << 6)));
  // The ratio is set before ShowInfo, which sizes the splitter from it.
  infoHeight_ = v->BS_InfoHeight;
  ShowInfo(s & (1u << 5));
  setFreqEdits(v->BS_START / 1000.0, v->BS_END / 1000.0);
  if (const int item = StepItemFor(v->BS_STEP); item >= 0) cbScanStep_->setCurrentIndex(item);
  cbSweeps_->setCurrentIndex(SweepsItemFor(v->BS_SWEEPS));
  edBSAnTime_->setValue(v->BS_Observation);
  cbPeakFinderMode_->setCurrentIndex(v->BS_PeakMode == TPeakFindMode::pfmCustomRef ? 1 : 0);
  cbShowRaw_->setChecked(v->BS_ShowRaw);
  // Non-finite stored numbers leave the controls as they are.
  if (std::isfinite(v->BS_MinPeakHeight))
    edPeakHeight_->setValue(static_cast<int>(std::lround(v->BS_MinPeakHeight)));
  ShowBandSide(side_, sideFields(*v));
  cbRawBandFill_->setChecked(v->BS_RAW_BAND_ISFILL);
  cbSmoothBandFill_->setChecked(v->BS_SMOOTH_BAND_ISFILL);
  if (std::isfinite(v->BS_RAW_BAND_FILL))
    edRawBandFill_->setValue(static_cast<int>(std::lround(v->BS_RAW_BAND_FILL)));
  if (std::isfinite(v->BS_SMOOTH_BAND_FILL))
    edSmoothBandFill_->setValue(static_cast<int>(std::lround(v->BS_SMOOTH_BAND_FILL)));
  vizPopulate_ = false;
  applyLines();
  applySeriesLook();
  // While a scan runs the raw curve stays on regardless of its switch.
  if (ui::TagOf(btnScanStart_) == 0) srRaw_->setActive(cbShowRaw_->isChecked());
  chBand_->invalidate();
}

// Applies the band scan subset that CollectBSSettings asks to be broadcast: range, step, MKR
// switch and colour, series colours and fills.
void TtbBandScan::populateVisualsBS() {
  ui::ICustomZK2MainForm* mf = MainForm();
  const TVisualConfigData* v = mf ? mf->GetAppVisConfig() : nullptr;
  if (!v) return;
  vizPopulate_ = true;
  setFreqEdits(v->BS_START / 1000.0, v->BS_END / 1000.0);
  if (const int item = StepItemFor(v->BS_STEP); item >= 0) cbScanStep_->setCurrentIndex(item);
  side_.markers.mkr->setChecked(v->BS_MKR_Visible);
  PaintSwatch(side_.markers.mkrColor, v->BS_MKR_Color);
  if (const TConfigData* cfg = mf->GetAppConfig()) {
    srRaw_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srRaw_->setFillColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srSmooth_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
    srSmooth_->setFillColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
  }
  srRaw_->setTransparency(v->BS_RAW_BAND_ISFILL ? static_cast<int>(std::lround(100 - v->BS_RAW_BAND_FILL))
                                                : 100);
  srSmooth_->setTransparency(
      v->BS_SMOOTH_BAND_ISFILL ? static_cast<int>(std::lround(100 - v->BS_SMOOTH_BAND_FILL)) : 100);
  vizPopulate_ = false;
  applyLines();
  chBand_->invalidate();
}

void TtbBandScan::AlertForm(TAlertFlagSet flags, int32_t& resE, bool) {
  // The base form always runs passively here, whatever the caller passes.
  TZK2SubFormBase::AlertForm(flags, resE, true);
  ui::TControlAggregator& cag = CAG();
  ui::ICustomZK2MainForm* mf = MainForm();
  // A control stays usable only inside enabled containers: the splitter
  // holds the chart area and the band info panel.
  if (flags.contains(afgBandScan)) {
    cag.Enable(splitter_);
    cag.Enable(pnScanControl_);
    cag.Enable(btnScanStart_);
    cag.ProcessControl(pnVis_, true, true);
  }
  if (flags.contains(afgBandAnalyze)) {
    cag.Enable(pnScanControl_);
    cag.Enable(btnBSAnalyze_);
    cag.ProcessControl(pnVis_, true, true);
    cag.ProcessControl(pnBandInfo_, true, true);
    cag.Enable(splitter_);
  }
  if (flags.contains(afgInputChange)) {
    const TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
    // Without a configuration the source counts as the antenna, so the tab stays usable.
    const bool antenna = !cfg || cfg->TUNER_Source == TTunerSource::tsrcAntenna;
    cag.ProcessControl(this, antenna, false);
  }
  if (flags.contains(afgConfChange)) {
    if (mf) {
      // A configuration change stops any scan with the same stop command the button sends.
      TBandScanInnerCommand stop{};
      stop.CmdID = 3;
      mf->BandScan(stop);
    }
    if (analysis_.Running()) {
      // The analysis ends as by its button, once the broadcast has returned:
      // its own broadcasts must not run inside this one.
      analyzeTimer_->stop();
      QTimer::singleShot(0, this, [this] {
        if (analysis_.Running()) stopAnalysis(true);
      });
    }
    ApplyConfig();
  }
  // During the scheduler or a replay the scan controls and the band info list are disabled. A
  // replay re-enables Save As and Print.
  if (mf && mf->GetSchedulerOrReplay()) {
    cag.ProcessControl(pnScanControl_, false, false);
    cag.ProcessControl(pnBandInfo_, false, false);
    if (flags.contains(afgReplay)) {
      cag.Enable(btnSave_);
      cag.Enable(btnPrint_);
    }
  }
  // The visual flags come after enabling, and UpdateControls applies every enable and disable
  // gathered above.
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
  if (flags.contains(afgPopulateVisualsBS)) populateVisualsBS();
  cag.UpdateControls();
}

void TtbBandScan::ColorizeMkrButton(QAbstractButton* button) {
  if (!button) return;
  // A cancelled dialog changes nothing.
  const auto c = chooser().ChooseColor(this, SwatchColor(button));
  if (!c) return;
  PaintSwatch(button, *c);
  // The new colour is saved first, so the pens are read back from the settings that now hold it.
  // Without settings the lines take the colours from the swatches.
  CollectBSSettings();
  if (const TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr) {
    tlBSMkr_->setPen(QPen(ui::ToQColor(v->BS_MKR_Color), tlBSMkr_->pen().widthF(), Qt::DashLine));
    tlBSRef_->setPen(QPen(ui::ToQColor(v->BS_REF_Color), tlBSRef_->pen().widthF(), Qt::DashLine));
  } else {
    applyLines();
  }
  chBand_->invalidate();
}

// ------------------------------------------------------------------- panels

void TtbBandScan::ShowBandScanControl(bool show) {
  if (sidePanel_) {
    // The flag is restored to its previous value rather than cleared, so a call made while
    // populating keeps populating.
    const bool was = vizPopulate_;
    vizPopulate_ = true;
    sidePanel_->Show(show);
    vizPopulate_ = was;
  }
}

double TtbBandScan::infoRatio() const {
  // A missing, non-finite or non-positive ratio falls back to kDefaultInfoHeightRatio.
  return std::isfinite(infoHeight_) && infoHeight_ > 0 ? infoHeight_ : kDefaultInfoHeightRatio;
}

void TtbBandScan::applyInfoHeight() {
  // A hidden list keeps the splitter as it is.
  if (!pnBandInfo_->isVisibleTo(this)) return;
  const int h = BandInfoPanelHeight(height(), infoRatio(), pnScanControl_->sizeHint().height(),
                                    pnVis_->minimumHeight());
  // Before the splitter has a height, it takes the tab height minus the scan controls.
  const int total =
      splitter_->height() > 0 ? splitter_->height() : height() - pnScanControl_->sizeHint().height();
  // The chart gets what the list leaves, never below zero.
  splitter_->setSizes({std::max(total - h, 0), h});
}

void TtbBandScan::ShowInfo(bool show) {
  pnBandInfo_->setVisible(show);
  if (show) applyInfoHeight();
}

void TtbBandScan::resizeEvent(QResizeEvent* e) {
  TZK2SubForm::resizeEvent(e);
  // Every resize keeps the band info list at its stored proportion.
  applyInfoHeight();
}

void TtbBandScan::showEvent(QShowEvent* e) {
  TZK2SubForm::showEvent(e);
  chBand_->invalidate();
}

// ------------------------------------------------------------------- saving

QString TtbBandScan::SaveFilter() {
  // The order of the types gives SaveAs its filter indexes 0 to 5.
  return "Bitmap Image (*.bmp)|*.bmp|JPEG Image (*.jpg)|*.jpg|PNG Image (*.png)|*.png|"
         "SVG Image (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf|Band Data (*.bnd)|*.bnd";
}

bool TtbBandScan::SaveClick() {
  // The default name carries a time stamp and the BMP type, which matches the first filter.
  const QString proposed = QString::fromStdString("BandScan_" + FileNameStamp(NowLocal()) + ".bmp");
  const auto choice = chooser().ChooseSaveFileTyped(this, "Save As", SaveFilter(), proposed);
  if (!choice || choice->fileName.isEmpty()) return false;
  QString error;
  // A dialog that reports no filter index saves as BMP. A failure is reported through the main
  // window's file failure handling.
  if (SaveAs(choice->fileName, choice->filterIndex < 0 ? 0 : choice->filterIndex, &error)) return true;
  ui::ReportFileFailure(MainForm(), this, error);
  return false;
}

bool TtbBandScan::SaveAs(const QString& fileName, int filterIndex, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  // Every picture type uses the chart's size on screen.
  const QSize size = chBand_->size();
  // Indexes 0 to 2 are raster formats, written through a temporary file, so a failed encoding
  // leaves no partial file.
  if (filterIndex >= 0 && filterIndex <= 2) {
    static constexpr const char* kFormats[] = {"BMP", "JPG", "PNG"};
    const QString failure = ui::WriteFileAtomically(fileName, [&](QIODevice& d) {
      return chBand_->saveImage(d, kFormats[filterIndex], size)
                 ? QString()
                 : QStringLiteral("the picture could not be encoded");
    });
    return failure.isEmpty() ? true : fail(failure);
  }
  if (filterIndex == 3 || filterIndex == 4) {
    const QString failure = ui::WriteFileAtomically(fileName, [&](QIODevice& d) {
      if (filterIndex == 3) {
        QSvgGenerator svg;
        svg.setOutputDevice(&d);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle("BandScan");
        QPainter p(&svg);
        chBand_->renderTo(p, QRect(QPoint(0, 0), size));
      } else {
        QPdfWriter pdf(&d);
        pdf.setTitle("BandScan");
        // At 96 dpi with the page sized in points to the chart's pixel size, the chart is scaled
        // into the page's viewport, keeping its aspect ratio.
        pdf.setResolution(96);
        pdf.setPageSize(QPageSize(QSizeF(size.width(), size.height()), QPageSize::Point));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        const QRect page = p.viewport();
        chBand_->renderTo(p, QRect(QPoint(0, 0), size.scaled(page.size(), Qt::KeepAspectRatio)));
      }
      return QString();
    });
    return failure.isEmpty() ? true : fail(failure);
  }
  // Band data: the averaged scan, the smoothed curve, the found peaks and the band info rows,
  // together with the scan's range, time and position.
  if (filterIndex == 5) {
    TsigBandScan* s = sig();
    if (!s) return fail("no scan");
    std::vector<files::TBandPoint> scan, smooth;
    const TCustomSignalHistory& h = s->History();
    for (int i = 0; i < h.GetSamplesCount(TSignalType::stAverage); ++i) {
      const PSignalSample p = h.GetSample(i, TSignalType::stAverage);
      scan.push_back({p->X, p->Y});
    }
    if (const TCustomSignalHistory* sm = s->GetHistoryEx(1))
      for (int i = 0; i < sm->GetSamplesCount(TSignalType::stRAW); ++i) {
        const PSignalSample p = sm->GetSample(i, TSignalType::stRAW);
        smooth.push_back({p->X, p->Y});
      }
    std::vector<const TPeak*> peaks;
    for (int i = 0; i < s->PeakFinder().PeakCount(); ++i) peaks.push_back(s->PeakFinder().GetPeak(i));
    const auto copies = bif_->GetPeaks();
    std::vector<const TPeak*> rows;
    for (const auto& c : copies) {
      // A row the finder has no peak for was added by hand: it has no
      // balloon here, nor in the comparison that reads the file.
      c->peak.isManual = s->PeakFinder().FindX(c->peak.Value.X) ? 0 : 1;
      rows.push_back(&c->peak);
    }
    // The file object is created once and reused for later saves.
    if (!bdf_) bdf_ = std::make_unique<files::TBandDataFile>();
    try {
      // Errors from filling or writing arrive as exceptions, and their text becomes the error
      // message.
      bdf_->Fill(scan, smooth, peaks, rows, scanInfo_);
      bdf_->SaveToFile(fileName.toStdString());
    } catch (const std::exception& e) {
      return fail(QString::fromUtf8(e.what()));
    }
    return true;
  }
  return fail("unknown file type");
}

// ------------------------------------------------------------------- printing

void TtbBandScan::DoPrint(const QString& dt, TPPCTable* infoLine) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  TsigBandScan* s = sig();
  TPrintPreviewForm1* ppf = mf->GetPPF();
  // The chart page is added only when the scan has raw samples; the band info list prints either
  // way.
  if (s && ppf && s->History().GetSamplesCount(TSignalType::stRAW) > 0) {
    if (TPreviewPage1* page = ppf->AddPage()) {
      page->AddComp(std::make_unique<TPPCText>("BandScan"))->HCenter = ppchCenter;
      auto* table = page->AddComp(std::make_unique<TPPCTable>());
      // The table starts from the caller's info line when one is given, then gets the scan's own
      // row.
      if (infoLine) table->Assign(*infoLine);
      TppcTableRow* row = table->AddRow();
      const TConfigData* cfg = mf->GetAppConfig();
      const std::string format = GPSCoordFormat(cfg ? cfg->GPS_Coordinates : TGeoCoordNotation{});
      QString when;
      mf->OnDateTimeFormat(scanInfo_.Time, true, true, false, when);
      const std::pair<QString, QString> cells[] = {
          {"Scan at:", when},
          {"Range:",
           QString::asprintf("%.2f MHz - %.2f MHz", scanInfo_.Start / 1000.0, scanInfo_.Stop / 1000.0)},
          {"Step:", QString::number(scanInfo_.Step) + " kHz"},
          {"Lat:", QString::fromStdString(FormatGPSCoord(scanInfo_.Lat, format))},
          {"Lon:", QString::fromStdString(FormatGPSCoord(scanInfo_.Lon, format))},
      };
      AddPrintCells(*table, row, cells);
      // The printed chart is a copy of this one, for which balloonsDrawing takes a snapshot of the
      // peaks.
      auto* chart = page->AddComp(std::make_unique<TPPCChart>(chBand_, mf->GetVectoredLogoIdx()));
      chart->Fit = true;
      chart->HCenter = ppchCenter;
      chart->VCenter = ppchMiddle;
    }
  }
  // The band info form prints its own pages with the same stamp and info line.
  bif_->DoPrint(dt, infoLine);
}

}  // namespace zk::views
