/*
 * Builds the oscilloscope tab on the marker-chart base: two fast-line traces, a horizontal trigger
 * cursor and the Signal and Channels panels, which Init wires up before any data arrives. Each DSP
 * message re-requests the one buffer held in scopeSource_ and, unless the tab is frozen,
 * dispatches it. The resulting blocks reach DrawBlock, which turns them into traces through
 * DrawScopeBlock with the current trigger choices and then refills both series, the bounds, the
 * auto-zoom and the markers. While frozen, messages only flip a blink flag that the after-draw
 * overlay uses for the freeze mark.
 */
#include "views/tabs/scope/tab_scope.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/settings/config_data.h"
#include "data/signal/signal_store.h"
#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"
#include "ui/artwork/artwork_cells.h"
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
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/freeze_mark.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// Pictures of the freeze button while live (8) and frozen (12), and of swap.
constexpr int kSwapImage = 276;

// Creates a named push button and sets the image index property only for a non-negative image, so
// the default -1 leaves the button without a picture.
QPushButton* button(QWidget* parent, const char* name, const QString& text, int image = -1) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (image >= 0) b->setProperty(ui::kImageIndexProperty, image);
  return b;
}

// Stored sources outside the buffer numbers or not listed show the first.
int storedSourceIndex(int32_t source) {
  // Out-of-range numbers such as -1 or kDestBufferCount give index 0. A buffer with no listed
  // source, for which ScopeSourceIndex is negative, is also clamped to 0 by std::max.
  if (source < 0 || source >= kDestBufferCount) return 0;
  return std::max(0, ScopeSourceIndex(source));
}

// Keeps a stored combo index usable: index 5 with count 3, or -1, gives 0, while 2 with count 3
// stays 2.
int indexOrFirst(int32_t index, int count) { return index >= 0 && index < count ? index : 0; }

// Names the tab, chart, cursor tools, panels and zoom controls for the base tab and fills the
// marker panel spec: two decimals, ranges -5 to 5 and 0.01 to 10, a step from 0.01 to 100 ms
// defaulting to 0.1, and snap combos for both markers.
TMarkerChartTab::Layout scopeLayout() {
  TMarkerChartTab::Layout l{"tbScope",
                            "Oscilloscope",
                            "chScope",
                            "tlScope1",
                            "tlScope2",
                            {{"cpSignal", "Signal"},
                             {"cpChannels", "Channels"},
                             {"cpMarkers", "Markers"},
                             {"cpZoom", "Zoom Control"},
                             {"cpPrint", "Print"}},
                            {},
                            "cbScopeAutoFit",
                            "cbScopeZoomMode"};
  TMarkerPanelSpec& m = l.markers;
  m.decimals = 2;
  m.step = 0.1;
  m.min1 = -5;
  m.max1 = 5;
  m.min2 = 0.01;
  m.max2 = 10;
  m.stepMin = 0.01;
  m.stepMax = 100;
  m.stepDefault = 0.1;
  m.stepSuffix = " ms";
  m.box1 = "cbScopeMkr1";
  m.box2 = "cbScopeMkr2";
  m.snap = true;
  m.snap1 = "cbScopeMkr1Snap";
  m.snap2 = "cbScopeMkr2Snap";
  return l;
}

}  // namespace

TtbScope::TtbScope(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMarkerChartTab(parent, mainForm, clock, scopeLayout()) {
  chart_->bottomAxis().setTitle("ms");
  chart_->leftAxis().setTitle("kHz");
  // Each label is built from the axis title at call time, so a later setTitle on the bottom axis
  // also changes every label's suffix.
  chart_->bottomAxis().setLabelCallback([this](double v) {
    return QString::fromStdString(FormatAxisNumber(v, 3)) + " " + chart_->bottomAxis().title();
  });
  s1_ = &chart_->addSeries(ui::SeriesKind::FastLine, kTrace1Tag);
  s2_ = &chart_->addSeries(ui::SeriesKind::FastLine, kTrace2Tag);
  // Trace 2 starts above trace 1; btnSwapClick exchanges these two z values.
  s1_->setZ(0);
  s2_->setZ(1);
  tlScopeTrig_ = &chart_->addCursor();
  tlScopeTrig_->setObjectName("tlScopeTrig");
  tlScopeTrig_->setStyle(ui::CursorTool::Horizontal);

  QWidget* s = Panel("cpSignal")->Content();
  auto* sl = new QGridLayout(s);
  sl->setContentsMargins(2, 0, 2, 2);
  cbScopeSource_ = new QComboBox(s);
  cbScopeSource_->setObjectName("cbScopeSource");
  cbScopeSource_->setMaxVisibleItems(9);
  // Each item's data is the source's buffer number, which sourceChange reads back with
  // currentData.
  for (const TScopeSourceDef& d : kScopeSources) cbScopeSource_->addItem(d.name, int(d.buffer));
  cbScopeTrig_ = new QComboBox(s);
  cbScopeTrig_->setObjectName("cbScopeTrig");
  // DrawBlock casts the item index straight to TScopeTrigger, so Off, Rise and Fall must stay at
  // indexes 0, 1 and 2.
  cbScopeTrig_->addItems({"Off", "Rise", "Fall"});
  cbScopeTrigSnap_ = new QComboBox(s);
  cbScopeTrigSnap_->setObjectName("cbScopeTrigSnap");
  // Index 1 makes DrawBlock trigger on channel 2, and index 0 makes it trigger on channel 1.
  cbScopeTrigSnap_->addItems({"Ch 1", "Ch 2"});
  edTrigVal_ = new QDoubleSpinBox(s);
  edTrigVal_->setObjectName("edTrigVal");
  edTrigVal_->setDecimals(2);
  edTrigVal_->setSingleStep(0.1);
  edTrigVal_->setRange(-1000, 1000);
  btnTrigSet_ = button(s, "btnTrigSet", "Set");
  auto* trig = new QLabel("Trigger", s);
  trig->setObjectName("lbTrigger");
  sl->addWidget(cbScopeSource_, 0, 0, 1, 3);
  sl->addWidget(trig, 1, 0, 1, 3);
  sl->addWidget(cbScopeTrig_, 2, 0, 1, 2);
  sl->addWidget(cbScopeTrigSnap_, 2, 2);
  sl->addWidget(edTrigVal_, 3, 0, 1, 2);
  sl->addWidget(btnTrigSet_, 3, 2);

  QWidget* c = Panel("cpChannels")->Content();
  auto* cl = new QGridLayout(c);
  cl->setContentsMargins(2, 0, 2, 2);
  cbScopeCh1_ = new QCheckBox("1", c);
  cbScopeCh1_->setObjectName("cbScopeCh1");
  cbScopeCh1_->setChecked(true);
  cbScopeCh2_ = new QCheckBox("2", c);
  cbScopeCh2_->setObjectName("cbScopeCh2");
  cbScopeCh2_->setChecked(true);
  btnFreeze_ = button(c, "btnFreeze", "Freeze", artwork::kGlyphFreeze);
  btnSwap_ = button(c, "btnSwap", "Swap", kSwapImage);
  cl->addWidget(cbScopeCh1_, 0, 0);
  cl->addWidget(cbScopeCh2_, 0, 1);
  cl->addWidget(btnFreeze_, 1, 0);
  cl->addWidget(btnSwap_, 1, 1);

  Panel("cpZoom")->SetCollapsed(true);
  Panel("cpPrint")->SetCollapsed(true);
}

// Leaves any debug registry, so it no longer holds this tab's signal history.
TtbScope::~TtbScope() { SetDebugSignals(nullptr); }

// The source index is set and scopeSource_ assigned before the currentIndexChanged connection, so
// this first choice does not run sourceChange and clear the signal.
void TtbScope::Init() {
  InitChartTab();
  commInt_->SetSignal(&Sig);
  cbScopeSource_->setCurrentIndex(0);
  scopeSource_ = dbStereoDecoderIN;
  connect(cbScopeSource_, &QComboBox::currentIndexChanged, this, [this](int) { sourceChange(); });
  cbScopeSource_->installEventFilter(this);
  // Toggling any marker or channel box recomputes which traces and markers are active.
  for (QCheckBox* b : {markers_.box1, markers_.box2, cbScopeCh1_, cbScopeCh2_})
    connect(b, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  for (QComboBox* b : {markers_.snap1, markers_.snap2})
    connect(b, &QComboBox::currentIndexChanged, this, [this] { chart_->invalidate(); });
  // Set keeps the cursor's x and moves its y to the spin box value. The new level applies from the
  // next block that DrawBlock draws.
  connect(btnTrigSet_, &QPushButton::clicked, this, [this] {
    tlScopeTrig_->setPosition(tlScopeTrig_->xValue(), edTrigVal_->value());
    chart_->invalidate();
  });
  connect(tlScopeTrig_, &ui::CursorTool::changed, this, [this] { chart_->invalidate(); });
  connect(btnFreeze_, &QPushButton::clicked, this, [this] { btnFreezeClick(); });
  connect(btnSwap_, &QPushButton::clicked, this, [this] { btnSwapClick(); });
  // The overlay is rebuilt after drawing at each paint, so marker and freeze-mark state always
  // follow the controls.
  chart_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                     [this](ui::ChartWidget& chart) { return overlayDrawing(chart); });
}

// Only the bit of the current source's buffer is set, which is the same set that OnDSPMessage
// requests.
TDestBufferSet TtbScope::FirstDSPBuffers() const {
  TDestBufferSet s;
  s.set(static_cast<size_t>(scopeSource_));
  return s;
}

// The previous registration is left first when its id is nonzero. An id of 0 means not joined,
// which is also the state after passing nullptr.
void TtbScope::SetDebugSignals(TDebugSignals* registry) {
  if (debug_ && debugId_) debug_->Leave(debugId_);
  debug_ = registry;
  debugId_ = registry ? registry->Join(TDebugGroup::Scope, "Scope", &Sig.History()) : 0;
}

bool TtbScope::Frozen() const { return ui::TagOf(btnFreeze_) == 1; }

// A scopeSource_ with no definition falls back to the first listed source.
const TScopeSourceDef& TtbScope::source() const {
  const TScopeSourceDef* d = FindScopeSource(scopeSource_);
  return d ? *d : kScopeSources[0];
}

bool TtbScope::eventFilter(QObject* o, QEvent* e) {
  // The drop-down list as wide as its widest source.
  if (o == cbScopeSource_ && e->type() == QEvent::MouseButtonPress) ui::FitComboDropDownWidth(cbScopeSource_);
  return TZK2SubForm::eventFilter(o, e);
}

// Nothing happens until the app is ready. Before the data has settled, the buffer request is set
// to empty and no block is dispatched. After that, each message re-requests the current source's
// buffer, so a source change takes effect on the next message, and the request goes out even while
// frozen or while visuals may not update.
void TtbScope::OnDSPMessage(const TConnAMessage* msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TFTDIConnA* conn = mf->GetFTDI();
  if (!mf->GetAppReady()) return;
  if (!mf->GetDataSettled()) {
    conn->ReqDSPBuffers(handle_, {});
    return;
  }
  TDestBufferSet wanted;
  wanted.set(static_cast<size_t>(scopeSource_));
  conn->ReqDSPBuffers(handle_, wanted);
  if (!GetMayUpdateVisuals()) return;
  if (!Frozen()) {
    DispatchDSPData(msg, wanted);
  } else if (clock_.nowMs() - lastFreezeBlink_ > kFreezeBlinkMs) {
    // While frozen, blocks are dropped and the flag flips once more than kFreezeBlinkMs has
    // passed. Frozen at 1000 ms, a message at 1501 ms turns 0 into -1 and shows the mark; one at
    // 2002 ms turns it back to 0.
    btnFreezeBlink_ = ~btnFreezeBlink_;
    lastFreezeBlink_ = clock_.nowMs();
    chart_->invalidate();
  }
}

// A missing main form, config or calibration is passed on as null to ScopeScale. The trigger index
// is clamped to the three TScopeTrigger values, and the level is the trigger cursor's y value.
void TtbScope::DrawBlock(const TDataBuffer& adb) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  const TDeviceCalibration* cal = mf ? mf->GetDevCalibration() : nullptr;
  const TScopeSourceDef& src = source();
  TScopeDraw draw;
  draw.scale = ScopeScale(src, cal ? &cal->Cal : nullptr, cfg);
  draw.ch1 = cbScopeCh1_->isChecked();
  draw.ch2 = cbScopeCh2_->isChecked();
  draw.trigger = static_cast<TScopeTrigger>(indexOrFirst(cbScopeTrig_->currentIndex(), 3));
  draw.triggerOnCh2 = cbScopeTrigSnap_->currentIndex() == 1;
  draw.level = tlScopeTrig_->yValue();
  // When DrawScopeBlock yields no new traces, the series, axes and markers keep the previous
  // block.
  if (!DrawScopeBlock(adb, draw, traces_, Sig.History())) return;

  // Auto-repaint is off while both series, the axis title, the bounds, the zoom and the markers
  // are replaced, so the chart repaints once with the whole block.
  chart_->setAutoRepaint(false);
  s1_->setActive(draw.ch1);
  s2_->setActive(draw.ch2);
  s1_->clear();
  s2_->clear();
  s1_->addXYs(traces_.x1.data(), traces_.y1.data(), traces_.x1.size());
  s2_->addXYs(traces_.x2.data(), traces_.y2.data(), traces_.x2.size());
  chart_->leftAxis().setTitle(ScopeTitle(draw.scale));
  Sig.SetPredefinedBounds(ScopePredefinedBounds(src, TSignalStore::Definitions(cfg)));
  const TMinMaxMode mode = ZoomMode();
  if (zoom_.autoFit->isChecked()) Sig.AutoZoom(*chart_, mode, 0, 0.1, TPointF{1, 1});
  PlaceMarkers(Sig, mode);
  chart_->setAutoRepaint(true);
  chart_->invalidate();
  // needMarkersIntoView_ is set by sourceChange, so this runs after each source change once the
  // new block is placed.
  if (needMarkersIntoView_) MarkersIntoView();
}

// The buffer number comes from the selected item's data. Clearing Sig drops the old source's
// block, and firstEntry_ and needMarkersIntoView_ are raised for the blocks that follow.
void TtbScope::sourceChange() {
  scopeSource_ = cbScopeSource_->currentData().toInt();
  Sig.Clear();
  firstEntry_ = true;
  needMarkersIntoView_ = true;
}

// A buffer with no listed source changes nothing. The signal blocker silences the combo's handler,
// so sourceChange runs exactly once, even when the index stays the same.
void TtbScope::SetScopeSource(int32_t source) {
  const int i = ScopeSourceIndex(source);
  if (i < 0) return;
  {
    const QSignalBlocker block(cbScopeSource_);
    cbScopeSource_->setCurrentIndex(i);
  }
  sourceChange();
}

// Marker 1 is paired with channel 1 and marker 2 with channel 2; each tool is active only when
// both its box and its channel box are checked. overlayDrawing sets the activity again from the
// snap choices at the next paint.
void TtbScope::cbMarkerClick() {
  tool1_->setActive(markers_.box1->isChecked() && cbScopeCh1_->isChecked());
  tool2_->setActive(markers_.box2->isChecked() && cbScopeCh2_->isChecked());
  s1_->setActive(cbScopeCh1_->isChecked());
  s2_->setActive(cbScopeCh2_->isChecked());
  chart_->invalidate();
}

// Freezing sets tag 1, shows the Liquify glyph and restarts the blink with the mark hidden, so the
// mark first appears after kFreezeBlinkMs. Unfreezing restores tag 0 and the Freeze glyph. The
// button pictures are set up again because the image index changed.
void TtbScope::btnFreezeClick() {
  if (!Frozen()) {
    btnFreeze_->setText("Liquify");
    btnFreeze_->setProperty(ui::kImageIndexProperty, artwork::kGlyphLiquify);
    ui::SetTag(btnFreeze_, 1);
    lastFreezeBlink_ = clock_.nowMs();
    btnFreezeBlink_ = 0;
  } else {
    btnFreeze_->setText("Freeze");
    btnFreeze_->setProperty(ui::kImageIndexProperty, artwork::kGlyphFreeze);
    ui::SetTag(btnFreeze_, 0);
  }
  if (ui::ImageList* states = ButtonPictures()) ui::SetupButtonImages(btnFreeze_, *states);
  chart_->invalidate();
}

// Exchanges the two z values, e.g. 0 and 1 become 1 and 0, which puts trace 1 over trace 2; a
// second click restores them.
void TtbScope::btnSwapClick() {
  const int z = s1_->z();
  s1_->setZ(s2_->z());
  s2_->setZ(z);
  chart_->invalidate();
}

ui::ChartWidget::Drawing TtbScope::overlayDrawing(ui::ChartWidget& chart) {
  // Each marker reads and snaps to the trace of its snap choice.
  auto marker = [this, &chart](ui::CursorTool* liveTool, QCheckBox* box, QComboBox* snap) {
    const bool ch2 = snap->currentIndex() == 1;
    // chart may be a printed copy, so the trace and tool used are the ones chart.same returns for
    // it rather than the tab's own.
    ui::ChartSeries& series = chart.same(*(ch2 ? s2_ : s1_));
    // A marker is shown only when both the channel it snaps to and its own box are checked, and
    // its pen takes that trace's colour.
    const bool shown = (ch2 ? cbScopeCh2_ : cbScopeCh1_)->isChecked() && box->isChecked();
    ui::CursorTool& tool = chart.same(*liveTool);
    tool.setActive(shown);
    tool.setSeries(&series);
    QPen pen = tool.pen();
    pen.setColor(series.color());
    tool.setPen(pen);
    return TChartMarker{&tool, &series, shown};
  };
  const TChartMarker m1 = marker(tool1_, markers_.box1, markers_.snap1);
  const TChartMarker m2 = marker(tool2_, markers_.box2, markers_.snap2);
  const ui::ChartWidget::Drawing markers = MarkersDrawing(chart, m1, m2, BalloonLook({}, {}));
  const ui::ChartWidget::Drawing freeze = FreezeMarkDrawing(chart, FreezeMarkShown(), ButtonPictures());
  // Both drawings are captured by value for the painter, and the freeze drawing is called only
  // when it is non-empty.
  return [markers, freeze](QPainter& p) {
    markers(p);
    if (freeze) freeze(p);
  };
}

// The base always gets passive as true. Measurement resets clear the signal, both series and the
// last traces together. A configuration change restyles the chart and recolours traces 1 and 2
// from series colours A and B. Controls are updated last, after any populate.
void TtbScope::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubForm::AlertForm(flags, resE, true);
  ui::ICustomZK2MainForm* mf = MainForm();
  if ((flags & kMeasurementResetFlags).bits() != 0) {
    Sig.Clear();
    s1_->clear();
    s2_->clear();
    traces_.clear();
  }
  if (flags.contains(afgConfChange) && mf && mf->GetAppConfig()) {
    const TConfigData& cfg = *mf->GetAppConfig();
    StyleFromSettings(cfg);
    s1_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
    s2_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorB));
  }
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
  CAG().UpdateControls();
}

// Does nothing without a visual config. Channels are stored as a mask, bit 1 for channel 1 and bit
// 2 for channel 2: both checked gives 3, only channel 2 gives 2.
void TtbScope::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  v->OSC_Sections = cpg1_->Sections(sidePanel_->Shown());
  v->OSC_Source = cbScopeSource_->currentData().toInt();
  v->OSC_TRIG_State = cbScopeTrig_->currentIndex();
  v->OSC_TRIG_Chan = cbScopeTrigSnap_->currentIndex();
  v->OSC_Channels = (cbScopeCh1_->isChecked() ? 1u : 0u) | (cbScopeCh2_->isChecked() ? 2u : 0u);
  v->OSC_MKR1_Visible = markers_.box1->isChecked();
  v->OSC_MKR1_Chan_Snap = markers_.snap1->currentIndex();
  v->OSC_MKR2_Visible = markers_.box2->isChecked();
  v->OSC_MKR2_Chan_Snap = markers_.snap2->currentIndex();
  v->OSC_MKR_ManStep = markers_.step->value();
  v->OSC_ZOOM_AutoFit = zoom_.autoFit->isChecked();
  v->OSC_ZOOM_Mode = zoom_.mode->currentIndex();
}

// Every stored index passes through indexOrFirst or storedSourceIndex, so a stale value selects
// the first item. The source is set under a blocker and sourceChange is then called directly, so
// the signal is cleared once even when the stored source equals the current one. Boxes whose state
// changes fire their toggled handlers.
void TtbScope::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  ShowControls(cpg1_->ApplySections(v->OSC_Sections));
  {
    const QSignalBlocker block(cbScopeSource_);
    cbScopeSource_->setCurrentIndex(storedSourceIndex(v->OSC_Source));
  }
  sourceChange();
  cbScopeTrig_->setCurrentIndex(indexOrFirst(v->OSC_TRIG_State, cbScopeTrig_->count()));
  cbScopeTrigSnap_->setCurrentIndex(indexOrFirst(v->OSC_TRIG_Chan, cbScopeTrigSnap_->count()));
  cbScopeCh1_->setChecked(v->OSC_Channels & 1u);
  cbScopeCh2_->setChecked(v->OSC_Channels & 2u);
  markers_.box1->setChecked(v->OSC_MKR1_Visible);
  markers_.snap1->setCurrentIndex(indexOrFirst(v->OSC_MKR1_Chan_Snap, markers_.snap1->count()));
  markers_.box2->setChecked(v->OSC_MKR2_Visible);
  markers_.snap2->setCurrentIndex(indexOrFirst(v->OSC_MKR2_Chan_Snap, markers_.snap2->count()));
  markers_.step->setValue(v->OSC_MKR_ManStep);
  zoom_.autoFit->setChecked(v->OSC_ZOOM_AutoFit);
  zoom_.mode->setCurrentIndex(indexOrFirst(v->OSC_ZOOM_Mode, zoom_.mode->count()));
}

// The base print content comes first, then an oscilloscope page naming the selected source.
void TtbScope::DoPrint(const QString& dt, TPPCTable* infoLine) {
  TZK2SubForm::DoPrint(dt, infoLine);
  AddPrintPage("Oscilloscope", infoLine, {{"Scope Source:", cbScopeSource_->currentText()}});
}

}  // namespace zk::views
