#include "views/tabs/fft/tab_fft.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/fft/fft_processor.h"
#include "data/settings/config_data.h"
#include "data/signal/signal.h"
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
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

constexpr int kNoStyle = 0;
constexpr TColor kCaptionCell = 0xDDDDDD;

QComboBox* combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  return c;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TtbFFT::TtbFFT(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbFFT");
  setWindowTitle("FFT");

  chFFT_ = new ui::ChartWidget(this);
  chFFT_->setObjectName("chFFT");
  chFFT_->setChartTag(kChartTag);
  chFFT_->bottomAxis().setAutomatic(false);
  chFFT_->leftAxis().setAutomatic(false);
  chFFT_->bottomAxis().setTitle("kHz");
  chFFT_->leftAxis().setTitle("dB");
  chFFT_->leftAxis().setLabelCallback(
      [](double v) { return QString::fromStdString(FormatAxisNumber(v, 1)); });
  srFFT_ = &chFFT_->addSeries(ui::SeriesKind::FastLine, kSeriesTag);
  tlFFT1_ = &chFFT_->addCursor();
  tlFFT1_->setObjectName("tlFFT1");
  tlFFT2_ = &chFFT_->addCursor();
  tlFFT2_->setObjectName("tlFFT2");
  for (ui::CursorTool* t : {tlFFT1_, tlFFT2_}) {
    t->setStyle(ui::CursorTool::Vertical);
    t->setPen(QPen(Qt::black, 1, Qt::DashLine));
    t->setSeries(srFFT_);
  }

  btnHideOpts_ = new ui::TColorButton(this);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);

  cpg1_ = new ui::TCategoryPanelGroup(this);
  cpg1_->setObjectName("cpg1");
  cpg1_->setFixedWidth(210);
  cpSignal_ = cpg1_->AddPanel("cpSignal", "Signal");
  cpMarkers_ = cpg1_->AddPanel("cpMarkers", "Markers");
  cpZoom_ = cpg1_->AddPanel("cpZoom", "Zoom Control");
  cpPrint_ = cpg1_->AddPanel("cpPrint", "Print");

  QWidget* s = cpSignal_->Content();
  auto* sl = new QGridLayout(s);
  sl->setContentsMargins(2, 0, 2, 2);
  cbFFTSource_ = combo(s, "cbFFTSource");
  cbFFTWindow_ = combo(s, "cbFFTWindow");
  cbFFTAverage_ = combo(s, "cbFFTAverage");
  cbFFTAverage_->addItems({"Off", "5", "10", "20", "50", "Infinity"});
  sl->addWidget(caption(s, "lbFFTSource", "Source"), 0, 0);
  sl->addWidget(cbFFTSource_, 0, 1);
  sl->addWidget(caption(s, "lbFFTWindow", "Window"), 1, 0);
  sl->addWidget(cbFFTWindow_, 1, 1);
  sl->addWidget(caption(s, "lbFFTAverage", "Average"), 2, 0);
  sl->addWidget(cbFFTAverage_, 2, 1);
  sl->setColumnStretch(1, 1);

  TMarkerPanelSpec spec;
  spec.decimals = 3;
  spec.step = 0.001;
  spec.stepMin = 0.001;
  spec.stepMax = 100;
  spec.stepDefault = 0.001;
  spec.stepSuffix = " kHz";
  spec.box1 = "cbFFTMkr1";
  spec.box2 = "cbFFTMkr2";
  markers_ = BuildMarkerPanel(cpMarkers_->Content(), spec);
  zoom_ = BuildZoomPanel(cpZoom_->Content(), "cbFFTAutoFit", "cbFFTZoomMode");

  btnPrint_ = new QPushButton("Print", cpPrint_->Content());
  btnPrint_->setObjectName("btnPrint");
  auto* pl = new QVBoxLayout(cpPrint_->Content());
  pl->setContentsMargins(2, 0, 2, 2);
  pl->addWidget(btnPrint_);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chFFT_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

TtbFFT::~TtbFFT() = default;

void TtbFFT::Init() {
  commInt_ = new ui::TCommInter(chFFT_, cpZoom_->Content(), true, true);
  zoom_.autoFit->setChecked(true);
  if (ui::ICustomZK2MainForm* mf = MainForm()) {
    for (const auto& w : mf->GetFFTWindows()) cbFFTWindow_->addItem(QString::fromStdString(w->Name()));
  }
  cbFFTWindow_->setCurrentIndex(0);
  fftWindow_ = 0;
  rebuildSources();
  chFFT_->bottomAxis().setLabelCallback([this](double v) { return axisLabel(v); });
  chFFT_->setChartMargins(QMargins(0, 10, 0, 0) + chFFT_->chartMargins());

  connect(cbFFTSource_, &QComboBox::currentIndexChanged, this, [this](int) {
    fftCmd_.Source = cbFFTSource_->currentData().toInt();
    sendCommand(0);
  });
  connect(cbFFTWindow_, &QComboBox::currentIndexChanged, this, [this](int i) {
    fftCmd_.Window = i;
    sendCommand(1);
  });
  connect(cbFFTAverage_, &QComboBox::currentIndexChanged, this, [this](int i) {
    fftCmd_.Average = i;
    sendCommand(2);
  });
  connect(markers_.box1, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  connect(markers_.box2, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  ConnectMarkerButtons(markers_, *chFFT_, *tlFFT1_, *tlFFT2_);
  connect(markers_.intoView, &QPushButton::clicked, this, [this] { MarkersIntoView(); });
  for (ui::CursorTool* t : {tlFFT1_, tlFFT2_})
    connect(t, &ui::CursorTool::changed, this, [this] { chFFT_->invalidate(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  connect(chFFT_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  ShowControls(true);
}

TDestBufferSet TtbFFT::FirstDSPBuffers() const {
  TDestBufferSet s;
  s.set(static_cast<size_t>(fftSource_));
  return s;
}

void TtbFFT::SetImageLists(ui::TImageLists* lists) {
  ui::ImageList* states = lists ? &lists->ilGlyphs : nullptr;
  btnHideOpts_->SetStates(states);
  btnHideOpts_->setFixedSize(16, 16);
  if (states) ui::ForEachControl(this, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

TsigFFT* TtbFFT::sig() const { return MainForm() ? MainForm()->GetSigFFT() : nullptr; }

bool TtbFFT::GetMayUpdateVisuals() {
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everDrawn_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

bool TtbFFT::event(QEvent* e) {
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    const TConnAMessage* msg = ce->Record();
    ui::ICustomZK2MainForm* mf = MainForm();
    if (msg && mf && mf->GetFTDI() && msg->MsgType == TMessageType::mtCustom &&
        msg->SubID == kCustomDSPBuffers) {
      onDSPMessage(msg);
      if (TsigFFT* s = mf->GetSigFFT()) commInt_->SetSignal(s);
    }
    // The event releases the record when it goes.
    return true;
  }
  return TZK2SubForm::event(e);
}

void TtbFFT::onDSPMessage(const TConnAMessage* msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TFTDIConnA* conn = mf->GetFTDI();
  if (!mf->GetAppReady()) return;
  TDestBufferSet wanted;
  wanted.set(static_cast<size_t>(fftSource_));
  conn->ReqDSPBuffers(handle_, wanted);
  if (mf->GetDataSettled()) DispatchDSPData(msg, wanted);
}

void TtbFFT::AddDSPData(const TDataBuffer& adb) {
  if (adb.SamplesType != ndtSingle) return;
  ui::ICustomZK2MainForm* mf = MainForm();
  TFFTProcessor* fftp = mf ? mf->GetFFTP() : nullptr;
  TsigFFT* s = sig();
  const TFFTSourceDef* def = FindFFTSource(adb.Dest);
  if (!fftp || !s || !def) return;
  const auto& windows = mf->GetFFTWindows();
  if (!windows.empty())
    fftp->SetWin(
        windows[static_cast<size_t>(IndexOrFirst(fftWindow_, static_cast<int>(windows.size())))].get());
  const bool iq = adb.Dest == dbANT_PCM2f;
  const std::vector<float>& feed = FFTFeedSamples(adb, iq, work_);
  if (feed.empty()) return;
  fftp->AddData(feed.data(), static_cast<int>(feed.size() * sizeof(float)));
  const int64_t now = clock_.nowMs();
  const bool fresh = !everSpectrum_ || now - lastFFTUpdate_ > kSpectrumPeriodMs;
  const TDeviceCalibration* cal = mf->GetDevCalibration();
  const auto k = static_cast<float>(GainFactor(cal ? cal->Cal.*def->factor : 1.0f));
  const std::vector<double> values = iq ? fftp->GetDataComplex(fresh, k) : fftp->GetData(fresh, k);
  if (values.empty()) return;
  const double rate = BlockRateKHz(adb.DataSize, adb.Channels);
  const double offset = iq ? double(mf->GetAgcAtt()) + mf->GetPGA() + mf->GetFMLNA() : 0.0;
  WriteSpectrum(s->History(), values, fftp->FrameSize(), rate, iq, offset);
  s->SetPredefinedBounds(def->bounds);
  chFFT_->leftAxis().setTitle(def->titleY);
  everSpectrum_ = true;
  lastFFTUpdate_ = now;
  ++spectra_;
  sendCommand(3);
}

void TtbFFT::sendCommand(int cmdId) {
  fftCmd_.CmdID = cmdId;
  if (ui::ICustomZK2MainForm* mf = MainForm()) mf->FFTCommand(fftCmd_);
}

void TtbFFT::collectAndShare() {
  AlertForm(TAlertFlagSet{afgCollectVisuals});
  if (ui::ICustomZK2MainForm* mf = MainForm()) mf->AlertForm({}, {}, TAlertFlagSet{afgPopulateVisualsFFT});
}

void TtbFFT::selectSource(int index) {
  const QSignalBlocker block(cbFFTSource_);
  cbFFTSource_->setCurrentIndex(IndexOrFirst(index, cbFFTSource_->count()));
  fftSource_ = cbFFTSource_->currentData().toInt();
}

void TtbFFT::CheckFFTCommand(const TFFTInnerCommand& cmd) {
  switch (cmd.CmdID) {
    case 0:
      selectSource(BufferIndex(bufferMap_, cmd.Source & 0xFF));
      needMarkersIntoView_ = true;
      break;
    case 1: {
      const QSignalBlocker block(cbFFTWindow_);
      cbFFTWindow_->setCurrentIndex(IndexOrFirst(cmd.Window, cbFFTWindow_->count()));
      fftWindow_ = cbFFTWindow_->currentIndex();
      break;
    }
    case 2: {
      const QSignalBlocker block(cbFFTAverage_);
      cbFFTAverage_->setCurrentIndex(IndexOrFirst(cmd.Average, cbFFTAverage_->count()));
      break;
    }
    case 3:
      RefreshChart(false);
      if (needMarkersIntoView_) MarkersIntoView();
      return;
    default:
      return;
  }
  collectAndShare();
}

void TtbFFT::RefreshChart(bool force) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigFFT* s = sig();
  if (!mf || !s || !mf->GetDataSettled()) return;
  if (!force && !GetMayUpdateVisuals()) return;
  s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *chFFT_, true, kSeriesTag,
                            0, TPointF{1, 1});
  const auto mode = zoom_.mode->currentIndex() == 1 ? TMinMaxMode::mmmExtremes : TMinMaxMode::mmmPredefined;
  if (zoom_.autoFit->isChecked()) s->AutoZoom(*chFFT_, mode, 0, 0.1, TPointF{1, 1});
  const ui::ChartAxis& y = chFFT_->leftAxis();
  tlFFT1_->setPosition(tlFFT1_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker1Share));
  tlFFT2_->setPosition(tlFFT2_->xValue(), MarkerAt(y.minimum(), y.maximum(), kMarker2Share));
  if (firstEntry_) {
    const double x0 = s->GetMinX(TMinMaxMode::mmmPredefined), x1 = s->GetMaxX(mode), xm = s->GetMinX(mode);
    tlFFT1_->setPosition(x0 + kMarker1Share * (x1 - xm), tlFFT1_->yValue());
    tlFFT2_->setPosition(x0 + kMarker2Share * (x1 - xm), tlFFT2_->yValue());
    firstEntry_ = false;
  }
  everDrawn_ = true;
  lastVisUpdate_ = clock_.nowMs();
}

void TtbFFT::MarkersIntoView() {
  views::MarkersIntoView(*chFFT_, *tlFFT1_, *tlFFT2_);
  needMarkersIntoView_ = false;
}

void TtbFFT::ShowControls(bool visible) { sidePanel_->Show(visible); }

void TtbFFT::cbMarkerClick() {
  if (vizPopulate_) return;
  tlFFT1_->setActive(markers_.box1->isChecked());
  tlFFT2_->setActive(markers_.box2->isChecked());
  collectAndShare();
  chFFT_->invalidate();
}

QString TtbFFT::axisLabel(double value) const {
  ui::ICustomZK2MainForm* mf = MainForm();
  return QString::fromStdString(FFTAxisLabel(value, chFFT_->bottomAxis().title().toStdString(),
                                             fftSource_ == dbANT_PCM2f, mf ? mf->GetLastFreq() : 0));
}

void TtbFFT::afterDraw(QPainter& p) {
  ui::ChartSeries* series = ui::GetSeriesByTag(*chFFT_, kSeriesTag, true);
  const bool m1 = series && markers_.box1->isChecked(), m2 = series && markers_.box2->isChecked();
  tlFFT1_->setActive(m1);
  tlFFT2_->setActive(m2);
  TMarkerLook look;
  look.unitsX = chFFT_->bottomAxis().title().toStdString();
  look.unitsY = chFFT_->leftAxis().title().toStdString();
  if (const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr) {
    look.border = ui::ToQColor(cfg->BLN_InactiveBorderColor);
    look.text = ui::ToQColor(cfg->BLN_InactiveTextColor);
    look.fill = ui::ToQColor(cfg->BLN_InactiveBGColor);
  }
  info_ = DrawChartMarkers(*chFFT_, {tlFFT1_, series, m1}, {tlFFT2_, series, m2}, look);
  if (MainForm())
    MainForm()->DrawLogo(p, chFFT_->plotQRect(), chFFT_->chartTag(), 1, 2, QRect(3, 3, 3, 3),
                         QRect(0, 0, 149, 31));
}

void TtbFFT::rebuildSources() {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  const int32_t remembered = cbFFTSource_->count() ? cbFFTSource_->currentData().toInt() : fftSource_;
  const auto listed = FFTSourceList(cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX);
  {
    const QSignalBlocker block(cbFFTSource_);
    cbFFTSource_->clear();
    for (const TFFTSourceDef* d : listed) cbFFTSource_->addItem(d->name, int(d->buffer));
  }
  bufferMap_ = MakeBufferMap(listed);
  const bool stillListed = cbFFTSource_->findData(remembered) >= 0;
  selectSource(stillListed ? BufferIndex(bufferMap_, remembered) : 0);
}

void TtbFFT::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubForm::AlertForm(flags, resE, true);
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigFFT* s = sig();
  if ((flags & kMeasurementResetFlags).bits() != 0 && s) {
    s->Clear();
    if (TFFTProcessor* p = mf->GetFFTP()) p->Clear();
    s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *chFFT_, true, kSeriesTag,
                              0, TPointF{1, 1});
  }
  if (flags.contains(afgInputChange)) rebuildSources();
  if (flags.contains(afgConfChange) && mf && mf->GetAppConfig()) {
    const TConfigData& cfg = *mf->GetAppConfig();
    ui::StyleChart(*chFFT_, cfg);
    srFFT_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
    for (ui::CursorTool* t : {tlFFT1_, tlFFT2_}) {
      QPen pen = t->pen();
      pen.setStyle(Qt::DashLine);
      t->setPen(pen);
    }
  }
  if (flags.contains(afgReplayStep)) RefreshChart(true);
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals(false);
  if (flags.contains(afgPopulateVisualsFFT)) populateVisuals(true);
  CAG().UpdateControls();
}

void TtbFFT::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  v->FFT_Sections = cpg1_->Sections(sidePanel_->Shown());
  v->FFT_Source = cbFFTSource_->currentData().toInt();
  v->FFT_Window = cbFFTWindow_->currentIndex();
  v->FFT_Average = cbFFTAverage_->currentIndex();
  v->FFT_MKR1_Visible = markers_.box1->isChecked();
  v->FFT_MKR2_Visible = markers_.box2->isChecked();
  v->FFT_MKR_ManualStep = markers_.step->value();
  v->FFT_ZOOM_AutoFit = zoom_.autoFit->isChecked();
  v->FFT_ZOOM_Mode = zoom_.mode->currentIndex();
}

void TtbFFT::populateVisuals(bool fftOnly) {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  vizPopulate_ = true;
  if (!fftOnly) ShowControls(cpg1_->ApplySections(v->FFT_Sections));
  selectSource(BufferIndex(bufferMap_, v->FFT_Source));
  {
    const QSignalBlocker b1(cbFFTWindow_), b2(cbFFTAverage_);
    cbFFTWindow_->setCurrentIndex(IndexOrFirst(v->FFT_Window, cbFFTWindow_->count()));
    fftWindow_ = std::max(0, cbFFTWindow_->currentIndex());
    cbFFTAverage_->setCurrentIndex(IndexOrFirst(v->FFT_Average, cbFFTAverage_->count()));
  }
  markers_.box1->setChecked(v->FFT_MKR1_Visible);
  markers_.box2->setChecked(v->FFT_MKR2_Visible);
  if (!fftOnly) {
    markers_.step->setValue(v->FFT_MKR_ManualStep);
    zoom_.autoFit->setChecked(v->FFT_ZOOM_AutoFit);
    zoom_.mode->setCurrentIndex(IndexOrFirst(v->FFT_ZOOM_Mode, zoom_.mode->count()));
  }
  vizPopulate_ = false;
  chFFT_->invalidate();
}

void TtbFFT::DoPrint(const QString& dt, TPPCTable* infoLine) {
  RefreshChart(true);
  TZK2SubForm::DoPrint(dt, infoLine);
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  TPreviewPage1* page = ppf ? ppf->AddPage() : nullptr;
  if (!page) return;
  page->AddComp(std::make_unique<TPPCText>("FFT"))->HCenter = ppchCenter;
  auto* table = page->AddComp(std::make_unique<TPPCTable>());
  if (infoLine) table->Assign(*infoLine);
  TppcTableRow* row = table->RowCount() ? table->GetRow(table->RowCount() - 1) : table->AddRow();
  const std::pair<const char*, QString> cells[] = {{"FFT Source:", cbFFTSource_->currentText()},
                                                   {"Window:", cbFFTWindow_->currentText()},
                                                   {"Average:", cbFFTAverage_->currentText()}};
  for (const auto& [name, value] : cells) {
    if (TppcTableColumn* c = table->AddColumn(row, name, 10, kNoStyle)) c->Background = kCaptionCell;
    table->AddColumn(row, value, 10, kNoStyle);
  }
  auto* chart = page->AddComp(std::make_unique<TPPCChart>(chFFT_, mf->GetVectoredLogoIdx()));
  chart->Fit = true;
  chart->HCenter = ppchCenter;
  chart->VCenter = ppchMiddle;
}

}  // namespace zk::views
