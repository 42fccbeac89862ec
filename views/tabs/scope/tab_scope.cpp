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
#include "link/receiver_connection.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/conn_event_poster.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/image_list.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// Pictures of the freeze button while live (8) and frozen (12), and of swap.
constexpr int kFreezeImage = 8, kLiquifyImage = 12, kSwapImage = 276;
constexpr TColor kCaptionCell = 0xDDDDDD;

QPushButton* button(QWidget* parent, const char* name, const QString& text, int image = -1) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (image >= 0) b->setProperty(ui::kImageIndexProperty, image);
  return b;
}

// Stored sources outside the buffer numbers or not listed show the first.
int storedSourceIndex(int32_t source) {
  if (source < 0 || source >= kDestBufferCount) return 0;
  return std::max(0, ScopeSourceIndex(source));
}

int indexOrFirst(int32_t index, int count) { return index >= 0 && index < count ? index : 0; }

}  // namespace

TtbScope::TtbScope(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbScope");
  setWindowTitle("Oscilloscope");

  chScope_ = new ui::ChartWidget(this);
  chScope_->setObjectName("chScope");
  chScope_->setChartTag(kChartTag);
  chScope_->bottomAxis().setAutomatic(false);
  chScope_->leftAxis().setAutomatic(false);
  chScope_->bottomAxis().setTitle("ms");
  chScope_->leftAxis().setTitle("kHz");
  chScope_->bottomAxis().setLabelCallback([this](double v) {
    return QString::fromStdString(FormatAxisNumber(v, 3)) + " " + chScope_->bottomAxis().title();
  });
  chScope_->leftAxis().setLabelCallback(
      [](double v) { return QString::fromStdString(FormatAxisNumber(v, 1)); });
  s1_ = &chScope_->addSeries(ui::SeriesKind::FastLine, kTrace1Tag);
  s2_ = &chScope_->addSeries(ui::SeriesKind::FastLine, kTrace2Tag);
  s1_->setZ(0);
  s2_->setZ(1);
  tlScope1_ = &chScope_->addCursor();
  tlScope1_->setObjectName("tlScope1");
  tlScope2_ = &chScope_->addCursor();
  tlScope2_->setObjectName("tlScope2");
  for (ui::CursorTool* t : {tlScope1_, tlScope2_}) {
    t->setStyle(ui::CursorTool::Vertical);
    t->setPen(QPen(Qt::black, 1, Qt::DashLine));
  }
  tlScopeTrig_ = &chScope_->addCursor();
  tlScopeTrig_->setObjectName("tlScopeTrig");
  tlScopeTrig_->setStyle(ui::CursorTool::Horizontal);

  btnHideOpts_ = new ui::TColorButton(this);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);

  cpg1_ = new ui::TCategoryPanelGroup(this);
  cpg1_->setObjectName("cpg1");
  cpg1_->setFixedWidth(210);
  cpSignal_ = cpg1_->AddPanel("cpSignal", "Signal");
  cpChannels_ = cpg1_->AddPanel("cpChannels", "Channels");
  cpMarkers_ = cpg1_->AddPanel("cpMarkers", "Markers");
  cpZoom_ = cpg1_->AddPanel("cpZoom", "Zoom Control");
  cpPrint_ = cpg1_->AddPanel("cpPrint", "Print");

  QWidget* s = cpSignal_->Content();
  auto* sl = new QGridLayout(s);
  sl->setContentsMargins(2, 0, 2, 2);
  cbScopeSource_ = new QComboBox(s);
  cbScopeSource_->setObjectName("cbScopeSource");
  cbScopeSource_->setMaxVisibleItems(9);
  for (const TScopeSourceDef& d : kScopeSources) cbScopeSource_->addItem(d.name, int(d.buffer));
  cbScopeTrig_ = new QComboBox(s);
  cbScopeTrig_->setObjectName("cbScopeTrig");
  cbScopeTrig_->addItems({"Off", "Rise", "Fall"});
  cbScopeTrigSnap_ = new QComboBox(s);
  cbScopeTrigSnap_->setObjectName("cbScopeTrigSnap");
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

  QWidget* c = cpChannels_->Content();
  auto* cl = new QGridLayout(c);
  cl->setContentsMargins(2, 0, 2, 2);
  cbScopeCh1_ = new QCheckBox("1", c);
  cbScopeCh1_->setObjectName("cbScopeCh1");
  cbScopeCh1_->setChecked(true);
  cbScopeCh2_ = new QCheckBox("2", c);
  cbScopeCh2_->setObjectName("cbScopeCh2");
  cbScopeCh2_->setChecked(true);
  btnFreeze_ = button(c, "btnFreeze", "Freeze", kFreezeImage);
  btnSwap_ = button(c, "btnSwap", "Swap", kSwapImage);
  cl->addWidget(cbScopeCh1_, 0, 0);
  cl->addWidget(cbScopeCh2_, 0, 1);
  cl->addWidget(btnFreeze_, 1, 0);
  cl->addWidget(btnSwap_, 1, 1);

  TMarkerPanelSpec spec;
  spec.decimals = 2;
  spec.step = 0.1;
  spec.min1 = -5;
  spec.max1 = 5;
  spec.min2 = 0.01;
  spec.max2 = 10;
  spec.stepMin = 0.01;
  spec.stepMax = 100;
  spec.stepDefault = 0.1;
  spec.stepSuffix = " ms";
  spec.box1 = "cbScopeMkr1";
  spec.box2 = "cbScopeMkr2";
  spec.snap = true;
  spec.snap1 = "cbScopeMkr1Snap";
  spec.snap2 = "cbScopeMkr2Snap";
  markers_ = BuildMarkerPanel(cpMarkers_->Content(), spec);
  zoom_ = BuildZoomPanel(cpZoom_->Content(), "cbScopeAutoFit", "cbScopeZoomMode");
  cpZoom_->SetCollapsed(true);

  btnPrint_ = button(cpPrint_->Content(), "btnPrint", "Print");
  auto* pl = new QVBoxLayout(cpPrint_->Content());
  pl->setContentsMargins(2, 0, 2, 2);
  pl->addWidget(btnPrint_);
  cpPrint_->SetCollapsed(true);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chScope_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

TtbScope::~TtbScope() { SetDebugSignals(nullptr); }

void TtbScope::Init() {
  commInt_ = new ui::TCommInter(chScope_, cpZoom_->Content(), true, true);
  commInt_->SetSignal(&Sig);
  zoom_.autoFit->setChecked(true);
  cbScopeSource_->setCurrentIndex(0);
  scopeSource_ = dbStereoDecoderIN;
  chScope_->setChartMargins(QMargins(0, 10, 0, 0) + chScope_->chartMargins());

  connect(cbScopeSource_, &QComboBox::currentIndexChanged, this, [this](int) { sourceChange(); });
  cbScopeSource_->installEventFilter(this);
  for (QCheckBox* b : {markers_.box1, markers_.box2, cbScopeCh1_, cbScopeCh2_})
    connect(b, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  for (QComboBox* b : {markers_.snap1, markers_.snap2})
    connect(b, &QComboBox::currentIndexChanged, this, [this] { chScope_->invalidate(); });
  ConnectMarkerButtons(markers_, *chScope_, *tlScope1_, *tlScope2_);
  connect(btnTrigSet_, &QPushButton::clicked, this, [this] {
    tlScopeTrig_->setPosition(tlScopeTrig_->xValue(), edTrigVal_->value());
    chScope_->invalidate();
  });
  connect(markers_.intoView, &QPushButton::clicked, this, [this] { MarkersIntoView(); });
  for (ui::CursorTool* t : {tlScope1_, tlScope2_, tlScopeTrig_})
    connect(t, &ui::CursorTool::changed, this, [this] { chScope_->invalidate(); });
  connect(btnFreeze_, &QPushButton::clicked, this, [this] { btnFreezeClick(); });
  connect(btnSwap_, &QPushButton::clicked, this, [this] { btnSwapClick(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  connect(chScope_, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  ShowControls(true);
}

TDestBufferSet TtbScope::FirstDSPBuffers() const {
  TDestBufferSet s;
  s.set(static_cast<size_t>(scopeSource_));
  return s;
}

void TtbScope::SetImageLists(ui::TImageLists* lists) {
  ui::ImageList* states = lists ? &lists->ilGlyphs : nullptr;
  btnHideOpts_->SetStates(states);
  btnHideOpts_->setFixedSize(16, 16);
  if (states) ui::ForEachControl(this, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

void TtbScope::SetDebugSignals(TDebugSignals* registry) {
  if (debug_ && debugId_) debug_->Leave(debugId_);
  debug_ = registry;
  debugId_ = registry ? registry->Join(TDebugGroup::Scope, "Scope", &Sig.History()) : 0;
}

bool TtbScope::Frozen() const { return ui::TagOf(btnFreeze_) == 1; }

const TScopeSourceDef& TtbScope::source() const {
  const TScopeSourceDef* d = FindScopeSource(scopeSource_);
  return d ? *d : kScopeSources[0];
}

bool TtbScope::GetMayUpdateVisuals() {
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everDrawn_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

bool TtbScope::event(QEvent* e) {
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    const TConnAMessage* msg = ce->Record();
    ui::ICustomZK2MainForm* mf = MainForm();
    if (msg && mf && mf->GetFTDI() && msg->MsgType == TMessageType::mtCustom &&
        msg->SubID == kCustomDSPBuffers)
      onDSPMessage(msg);
    // The event releases the record when it goes.
    return true;
  }
  return TZK2SubForm::event(e);
}

bool TtbScope::eventFilter(QObject* o, QEvent* e) {
  // The drop-down list as wide as its widest source.
  if (o == cbScopeSource_ && e->type() == QEvent::MouseButtonPress) ui::FitComboDropDownWidth(cbScopeSource_);
  return TZK2SubForm::eventFilter(o, e);
}

void TtbScope::onDSPMessage(const TConnAMessage* msg) {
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
    btnFreezeBlink_ = ~btnFreezeBlink_;
    lastFreezeBlink_ = clock_.nowMs();
    chScope_->invalidate();
  }
}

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
  lastVisUpdate_ = clock_.nowMs();
  everDrawn_ = true;
  if (!DrawScopeBlock(adb, draw, traces_, Sig.History())) return;

  chScope_->setAutoRepaint(false);
  s1_->setActive(draw.ch1);
  s2_->setActive(draw.ch2);
  s1_->clear();
  s2_->clear();
  s1_->addXYs(traces_.x1.data(), traces_.y1.data(), traces_.x1.size());
  s2_->addXYs(traces_.x2.data(), traces_.y2.data(), traces_.x2.size());
  chScope_->leftAxis().setTitle(ScopeTitle(draw.scale));
  Sig.SetPredefinedBounds(ScopePredefinedBounds(src, TSignalStore::Definitions(cfg)));
  const auto mode = zoom_.mode->currentIndex() == 1 ? TMinMaxMode::mmmExtremes : TMinMaxMode::mmmPredefined;
  if (zoom_.autoFit->isChecked()) Sig.AutoZoom(*chScope_, mode, 0, 0.1, TPointF{1, 1});
  const ui::ChartAxis& y = chScope_->leftAxis();
  tlScope1_->setPosition(tlScope1_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker1Share));
  tlScope2_->setPosition(tlScope2_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker2Share));
  if (firstEntry_) {
    const double x0 = Sig.GetMinX(TMinMaxMode::mmmPredefined), x1 = Sig.GetMaxX(mode), xm = Sig.GetMinX(mode);
    tlScope1_->setPosition(x0 + kMarker1Share * (x1 - xm), tlScope1_->yValue());
    tlScope2_->setPosition(x0 + kMarker2Share * (x1 - xm), tlScope2_->yValue());
    firstEntry_ = false;
  }
  chScope_->setAutoRepaint(true);
  chScope_->invalidate();
  if (needMarkersIntoView_) MarkersIntoView();
}

void TtbScope::sourceChange() {
  scopeSource_ = cbScopeSource_->currentData().toInt();
  Sig.Clear();
  firstEntry_ = true;
  needMarkersIntoView_ = true;
}

void TtbScope::SetScopeSource(int32_t source) {
  const int i = ScopeSourceIndex(source);
  if (i < 0) return;
  {
    const QSignalBlocker block(cbScopeSource_);
    cbScopeSource_->setCurrentIndex(i);
  }
  sourceChange();
}

void TtbScope::MarkersIntoView() {
  views::MarkersIntoView(*chScope_, *tlScope1_, *tlScope2_);
  needMarkersIntoView_ = false;
}

void TtbScope::ShowControls(bool visible) { sidePanel_->Show(visible); }

void TtbScope::cbMarkerClick() {
  tlScope1_->setActive(markers_.box1->isChecked() && cbScopeCh1_->isChecked());
  tlScope2_->setActive(markers_.box2->isChecked() && cbScopeCh2_->isChecked());
  s1_->setActive(cbScopeCh1_->isChecked());
  s2_->setActive(cbScopeCh2_->isChecked());
  chScope_->invalidate();
}

void TtbScope::btnFreezeClick() {
  if (!Frozen()) {
    btnFreeze_->setText("Liquify");
    btnFreeze_->setProperty(ui::kImageIndexProperty, kLiquifyImage);
    ui::SetTag(btnFreeze_, 1);
    lastFreezeBlink_ = clock_.nowMs();
    btnFreezeBlink_ = 0;
  } else {
    btnFreeze_->setText("Freeze");
    btnFreeze_->setProperty(ui::kImageIndexProperty, kFreezeImage);
    ui::SetTag(btnFreeze_, 0);
  }
  if (ui::ImageList* states = btnHideOpts_->States()) ui::SetupButtonImages(btnFreeze_, *states);
  chScope_->invalidate();
}

void TtbScope::btnSwapClick() {
  const int z = s1_->z();
  s1_->setZ(s2_->z());
  s2_->setZ(z);
  chScope_->invalidate();
}

void TtbScope::afterDraw(QPainter& p) {
  // Each marker reads and snaps to the trace of its snap choice.
  auto marker = [this](ui::CursorTool* tool, QCheckBox* box, QComboBox* snap) {
    const bool ch2 = snap->currentIndex() == 1;
    ui::ChartSeries* series = ch2 ? s2_ : s1_;
    const bool shown = (ch2 ? cbScopeCh2_ : cbScopeCh1_)->isChecked() && box->isChecked();
    tool->setActive(shown);
    tool->setSeries(series);
    QPen pen = tool->pen();
    pen.setColor(series->color());
    tool->setPen(pen);
    return TChartMarker{tool, series, shown};
  };
  const TChartMarker m1 = marker(tlScope1_, markers_.box1, markers_.snap1);
  const TChartMarker m2 = marker(tlScope2_, markers_.box2, markers_.snap2);
  TMarkerLook look;
  if (const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr) {
    look.border = ui::ToQColor(cfg->BLN_InactiveBorderColor);
    look.text = ui::ToQColor(cfg->BLN_InactiveTextColor);
    look.fill = ui::ToQColor(cfg->BLN_InactiveBGColor);
  }
  info_ = DrawChartMarkers(*chScope_, m1, m2, look);
  const QRect plot = chScope_->plotQRect();
  if (MainForm())
    MainForm()->DrawLogo(p, plot, chScope_->chartTag(), 1, 2, QRect(3, 3, 3, 3), QRect(0, 0, 149, 31));
  if (!FreezeMarkShown()) return;
  const QPoint at(plot.left() + 10, plot.top());
  ui::ImageList* states = btnHideOpts_->States();
  if (states && states->count() > kFreezeImage) {
    p.drawImage(at, states->image(kFreezeImage));
  } else {
    p.fillRect(QRect(at + QPoint(2, 2), QSize(4, 12)), QColor(0, 0, 160));
    p.fillRect(QRect(at + QPoint(9, 2), QSize(4, 12)), QColor(0, 0, 160));
  }
}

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
    ui::StyleChart(*chScope_, cfg);
    s1_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
    s2_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorB));
    for (ui::CursorTool* t : {tlScope1_, tlScope2_}) {
      QPen pen = t->pen();
      pen.setStyle(Qt::DashLine);
      t->setPen(pen);
    }
  }
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
  CAG().UpdateControls();
}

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

void TtbScope::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  populating_ = true;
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
  populating_ = false;
}

void TtbScope::DoPrint(const QString& dt, TPPCTable* infoLine) {
  TZK2SubForm::DoPrint(dt, infoLine);
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  TPreviewPage1* page = ppf ? ppf->AddPage() : nullptr;
  if (!page) return;
  page->AddComp(std::make_unique<TPPCText>("Oscilloscope"))->HCenter = ppchCenter;
  auto* table = page->AddComp(std::make_unique<TPPCTable>());
  if (infoLine) table->Assign(*infoLine);
  TppcTableRow* row = table->RowCount() ? table->GetRow(table->RowCount() - 1) : table->AddRow();
  if (TppcTableColumn* c = table->AddColumn(row, "Scope Source:", 10, 0)) c->Background = kCaptionCell;
  table->AddColumn(row, cbScopeSource_->currentText(), 10, 0);
  auto* chart = page->AddComp(std::make_unique<TPPCChart>(chScope_, mf->GetVectoredLogoIdx()));
  chart->Fit = true;
  chart->HCenter = ppchCenter;
  chart->VCenter = ppchMiddle;
}

}  // namespace zk::views
