/*
 * Runs the FFT tab on top of TMarkerChartTab. The constructor builds the Signal panel, and Init
 * fills the window list, the sources and the axis labels before wiring the combos and markers. For
 * each DSP message the tab asks for the selected source's buffer. AddDSPData feeds each
 * single-float block to the main window's FFT processor, writes the result into the shared
 * spectrum history and sends command 3. CheckFFTCommand applies commands 0–3. Choices move into
 * and out of the visual config through collectVisuals and populateVisuals, driven by AlertForm
 * flags.
 */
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
#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_routines.h"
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
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/side_panel.h"
#include "views/tabs/fft/fft_source_list.h"
#include "ui/widget_builder.h"

namespace zk::views {


namespace {

// The marker step is in kHz with three decimals, so the smallest step of 0.001 is 1 Hz.
TMarkerChartTab::Layout fftLayout() {
  TMarkerChartTab::Layout l{
      "tbFFT",
      "FFT",
      "chFFT",
      "tlFFT1",
      "tlFFT2",
      {{"cpSignal", "Signal"}, {"cpMarkers", "Markers"}, {"cpZoom", "Zoom Control"}, {"cpPrint", "Print"}},
      {},
      "cbFFTAutoFit",
      "cbFFTZoomMode"};
  l.markers.decimals = 3;
  l.markers.step = 0.001;
  l.markers.stepMin = 0.001;
  l.markers.stepMax = 100;
  l.markers.stepDefault = 0.001;
  l.markers.stepSuffix = " kHz";
  l.markers.box1 = "cbFFTMkr1";
  l.markers.box2 = "cbFFTMkr2";
  return l;
}

}  // namespace

TtbFFT::TtbFFT(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMarkerChartTab(parent, mainForm, clock, fftLayout()) {
  chart_->bottomAxis().setTitle("kHz");
  chart_->leftAxis().setTitle("dB");
  // Both cursor tools read this series, which carries kSeriesTag so that ApplyHistory and the
  // markers can find it.
  srFFT_ = &chart_->addSeries(ui::SeriesKind::FastLine, kSeriesTag);
  for (ui::CursorTool* t : {tool1_, tool2_}) t->setSeries(srFFT_);

  QWidget* s = Panel("cpSignal")->Content();
  auto* sl = new QGridLayout(s);
  sl->setContentsMargins(2, 0, 2, 2);
  cbFFTSource_ = ui::MakeNamed<QComboBox>(s, "cbFFTSource");
  cbFFTWindow_ = ui::MakeNamed<QComboBox>(s, "cbFFTWindow");
  cbFFTAverage_ = ui::MakeNamed<QComboBox>(s, "cbFFTAverage");
  // The index of these fixed items is what goes out as cmd.Average.
  cbFFTAverage_->addItems({"Off", "5", "10", "20", "50", "Infinity"});
  sl->addWidget(ui::MakeNamed<QLabel>(s, "lbFFTSource", "Source"), 0, 0);
  sl->addWidget(cbFFTSource_, 0, 1);
  sl->addWidget(ui::MakeNamed<QLabel>(s, "lbFFTWindow", "Window"), 1, 0);
  sl->addWidget(cbFFTWindow_, 1, 1);
  sl->addWidget(ui::MakeNamed<QLabel>(s, "lbFFTAverage", "Average"), 2, 0);
  sl->addWidget(cbFFTAverage_, 2, 1);
  sl->setColumnStretch(1, 1);
}

TtbFFT::~TtbFFT() = default;

void TtbFFT::Init() {
  // Runs before the remaining setup in Init.
  InitChartTab();
  // The zoom controls fit and centre through the spectrum's model: "Auto Fit",
  // a zoom-mode change and "Center" act at once, not at the next spectrum.
  commInt_->SetSignal(sig());
  if (ui::ICustomZK2MainForm* mf = MainForm()) {
    for (const auto& w : mf->GetFFTWindows()) cbFFTWindow_->addItem(QString::fromStdString(w->Name()));
  }
  // The window combo is filled before ConnectFFTCommandBoxes, so its first addItem sends no
  // command.
  cbFFTWindow_->setCurrentIndex(0);
  fftWindow_ = 0;
  rebuildSources();
  // The writer is rebuilt on each take, so it follows the current source and tuned frequency.
  chart_->bottomAxis().setLabelTake([this] { return axisLabels(); });

  ConnectFFTCommandBoxes(*cbFFTSource_, *cbFFTWindow_, *cbFFTAverage_, fftCmd_,
                         [this](int cmdId) { sendCommand(cmdId); });
  connect(markers_.box1, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  connect(markers_.box2, &QCheckBox::toggled, this, [this] { cbMarkerClick(); });
  chart_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                     [this](ui::ChartWidget& chart) { return markersDrawing(chart); });
}

TDestBufferSet TtbFFT::FirstDSPBuffers() const {
  TDestBufferSet s;
  s.set(static_cast<size_t>(fftSource_));
  return s;
}

TsigFFT* TtbFFT::sig() const { return MainForm() ? MainForm()->GetSigFFT() : nullptr; }

// The FFT signal is rebound on every message. The buffer is requested only once the app is ready,
// and data is dispatched only once it has settled.
void TtbFFT::OnDSPMessage(const TConnAMessage* msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TFTDIConnA* conn = mf->GetFTDI();
  if (TsigFFT* s = sig()) commInt_->SetSignal(s);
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
  // The window is set on every block, so a new choice takes effect at the next block. An
  // out-of-range choice uses the first window.
  if (!windows.empty())
    fftp->SetWin(
        windows[static_cast<size_t>(IndexOrFirst(fftWindow_, static_cast<int>(windows.size())))].get());
  // IF is the only interleaved I/Q source, so it alone takes the complex transform.
  const bool iq = adb.Dest == dbANT_PCM2f;
  const std::vector<float>& feed = FFTFeedSamples(adb, iq, work_);
  if (feed.empty()) return;
  fftp->AddData(feed.data(), static_cast<int>(feed.size() * sizeof(float)));
  const int64_t now = clock_.nowMs();
  // For example, with the last update at 1000 ms, a block at 1050 gives fresh = false and one at
  // 1101 gives true. Before any spectrum, fresh is always true.
  const bool fresh = !everSpectrum_ || now - lastFFTUpdate_ > kSpectrumPeriodMs;
  const TDeviceCalibration* cal = mf->GetDevCalibration();
  // The member pointer selects the source's factor, for example kIF for IF. A missing calibration
  // or a bad factor gives a gain of 1.
  const auto k = static_cast<float>(GainFactor(cal ? cal->Cal.*def->factor : 1.0f));
  const std::vector<double> values = iq ? fftp->GetDataComplex(fresh, k) : fftp->GetData(fresh, k);
  if (values.empty()) return;
  const double rate = BlockRateKHz(adb.DataSize, adb.Channels);
  // Only IF levels are raised by the AGC attenuation plus the PGA and LNA settings.
  const double offset = iq ? double(mf->GetAgcAtt()) + mf->GetPGA() + mf->GetFMLNA() : 0.0;
  // The floor is the source's lowest level, -20 for IF and -90 for the others.
  WriteSpectrum(s->History(), values, fftp->FrameSize(), rate, iq, offset, def->bounds.MinY);
  s->SetPredefinedBounds(def->bounds);
  chart_->leftAxis().setTitle(def->titleY);
  everSpectrum_ = true;
  lastFFTUpdate_ = now;
  ++spectra_;
  sendCommand(3);
}

void TtbFFT::sendCommand(int cmdId) {
  // Stamps the ID into the one shared command, which already holds the latest source, window and
  // average from the combos' handlers.
  fftCmd_.CmdID = cmdId;
  if (ui::ICustomZK2MainForm* mf = MainForm()) mf->FFTCommand(fftCmd_);
}

void TtbFFT::collectAndShare() {
  AlertForm(TAlertFlagSet{afgCollectVisuals});
  if (ui::ICustomZK2MainForm* mf = MainForm()) mf->AlertForm({}, {}, TAlertFlagSet{afgPopulateVisualsFFT});
}

void TtbFFT::selectSource(int index) {
  // Blocked so that setting the index does not send another command 0. An out-of-range index
  // selects the first entry.
  const QSignalBlocker block(cbFFTSource_);
  cbFFTSource_->setCurrentIndex(IndexOrFirst(index, cbFFTSource_->count()));
  fftSource_ = cbFFTSource_->currentData().toInt();
}

void TtbFFT::CheckFFTCommand(const TFFTInnerCommand& cmd) {
  switch (cmd.CmdID) {
    case 0:
      // Only the low byte is taken as the buffer number. An unlisted number maps to the first
      // source.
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
    // Case 3 comes with every new spectrum and returns before collectAndShare. Only the choice
    // commands 0–2 are stored and shared.
    case 3:
      // The markers jump into the axes of the new source's spectrum, so only
      // once a spectrum has been drawn: a spectrum the tab does not draw
      // leaves the old source's axes, and the markers would read outside it.
      if (RefreshChart(false) && needMarkersIntoView_) MarkersIntoView();
      return;
    default:
      return;
  }
  collectAndShare();
}

bool TtbFFT::RefreshChart(bool force) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigFFT* s = sig();
  // Returns false with no main window, no signal or unsettled data. Unless forced, it also returns
  // false when visuals may not update now.
  if (!mf || !s || !mf->GetDataSettled()) return false;
  if (!force && !GetMayUpdateVisuals()) return false;
  s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *chart_, true, kSeriesTag,
                            0, TPointF{1, 1});
  const TMinMaxMode mode = ZoomMode();
  if (zoom_.autoFit->isChecked()) s->AutoZoom(*chart_, mode, 0, 0.1, TPointF{1, 1});
  PlaceMarkers(*s, mode);
  return true;
}

void TtbFFT::cbMarkerClick() {
  // Set while populateVisuals checks the boxes, so restoring them does not collect and share
  // again.
  if (vizPopulate_) return;
  tool1_->setActive(markers_.box1->isChecked());
  tool2_->setActive(markers_.box2->isChecked());
  collectAndShare();
  chart_->invalidate();
}

ui::ChartAxis::LabelWriter TtbFFT::axisLabels() const {
  ui::ICustomZK2MainForm* mf = MainForm();
  const std::string title = chart_->bottomAxis().title().toStdString();
  const bool iq = fftSource_ == dbANT_PCM2f;
  const int32_t freq = mf ? mf->GetLastFreq() : 0;
  return [title, iq, freq](double value) {
    return QString::fromStdString(FFTAxisLabel(value, title, iq, freq));
  };
}

ui::ChartWidget::Drawing TtbFFT::markersDrawing(ui::ChartWidget& chart) {
  ui::ChartSeries* series = ui::GetSeriesByTag(chart, kSeriesTag, true);
  const bool m1 = series && markers_.box1->isChecked(), m2 = series && markers_.box2->isChecked();
  ui::CursorTool& t1 = chart.same(*tool1_);
  ui::CursorTool& t2 = chart.same(*tool2_);
  t1.setActive(m1);
  t2.setActive(m2);
  return MarkersDrawing(
      chart, {&t1, series, m1}, {&t2, series, m2},
      BalloonLook(chart.bottomAxis().title().toStdString(), chart.leftAxis().title().toStdString()));
}

void TtbFFT::rebuildSources() {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  // On the first call from Init the combo is still empty, so the current fftSource_ is kept.
  const int32_t remembered = cbFFTSource_->count() ? cbFFTSource_->currentData().toInt() : fftSource_;
  bufferMap_ = FillFFTSources(*cbFFTSource_, cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX, remembered);
  const int32_t was = fftSource_;
  fftSource_ = cbFFTSource_->currentData().toInt();
  // A source the input took away gives way to another, with another span
  // (the IF's -250..250 kHz, the MPX's 0..70): the markers jump into it at
  // its first spectrum, as after a choice of the user's.
  if (fftSource_ != was) needMarkersIntoView_ = true;
}

void TtbFFT::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // The base handler is always called passive, whatever passive says.
  TZK2SubForm::AlertForm(flags, resE, true);
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigFFT* s = sig();
  // A measurement reset empties the signal and the processor, then draws the empty history so no
  // old spectrum stays on screen.
  if ((flags & kMeasurementResetFlags).bits() != 0 && s) {
    s->Clear();
    if (TFFTProcessor* p = mf->GetFFTP()) p->Clear();
    s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmNone, *chart_, true, kSeriesTag,
                              0, TPointF{1, 1});
  }
  if (flags.contains(afgInputChange)) rebuildSources();
  if (flags.contains(afgConfChange) && mf && mf->GetAppConfig()) {
    const TConfigData& cfg = *mf->GetAppConfig();
    StyleFromSettings(cfg);
    srFFT_->setColor(ui::ToQColor(cfg.GRAPH_SeriesColorA));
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
  // The source is stored as its buffer number, not its combo index. populateVisuals maps it back
  // through bufferMap_.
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
  // fftOnly restores only the source, window, average and marker boxes. It leaves the sections,
  // marker step and zoom as they are.
  if (!fftOnly) ShowControls(cpg1_->ApplySections(v->FFT_Sections));
  selectSource(BufferIndex(bufferMap_, v->FFT_Source));
  {
    const QSignalBlocker b1(cbFFTWindow_), b2(cbFFTAverage_);
    cbFFTWindow_->setCurrentIndex(IndexOrFirst(v->FFT_Window, cbFFTWindow_->count()));
    // The max keeps fftWindow_ at 0 when the window combo is empty and its current index is -1.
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
  chart_->invalidate();
}

void TtbFFT::DoPrint(const QString& dt, TPPCTable* infoLine) {
  // Forced, so a print shows the current spectrum even when the tab is hidden.
  RefreshChart(true);
  TZK2SubForm::DoPrint(dt, infoLine);
  AddPrintPage("FFT", infoLine,
               {{"FFT Source:", cbFFTSource_->currentText()},
                {"Window:", cbFFTWindow_->currentText()},
                {"Average:", cbFFTAverage_->currentText()}});
}

}  // namespace zk::views
