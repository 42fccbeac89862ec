#pragma once
// The FFT tab: the magnitude spectrum of the antenna's I/Q signal ("IF"),
// the MPX signal or the de-emphasised left or right audio, with two
// measuring markers. The main window owns the transform, its windows and the
// spectrum model; the tab feeds the transform with the sample buffers it
// requests, writes each new spectrum (at most every 100 ms) into the model
// and announces it with FFT command 3, on which it and the small FFT window
// redraw. It keeps computing while hidden, as the small window draws the
// same model.
#include <vector>

#include "data/settings/inner_commands.h"
#include "views/tabs/common/marker_chart_tab.h"
#include "views/tabs/fft/fft_rules.h"

class QComboBox;
class QPainter;

namespace zk::ui {
class ChartSeries;
}

namespace zk::views {

class TtbFFT : public TMarkerChartTab {
  Q_OBJECT
 public:
  static constexpr int kSeriesTag = 2;
  // The transform's result is taken at most this often.
  static constexpr int64_t kSpectrumPeriodMs = 100;

  explicit TtbFFT(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                  Clock& clock = systemClock());
  ~TtbFFT() override;
  void Init() override;

  TDestBufferSet FirstDSPBuffers() const override;
  void AddDSPData(const TDataBuffer& adb) override;
  void CheckFFTCommand(const TFFTInnerCommand& cmd) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  // Whether the chart was drawn (a hidden tab draws only every few seconds).
  bool RefreshChart(bool force);

  int32_t FFTSource() const { return fftSource_; }
  int32_t FFTWindow() const { return fftWindow_; }
  // Spectra written into the model so far.
  int Spectra() const { return spectra_; }

 protected:
  void OnDSPMessage(const TConnAMessage* msg) override;

 private:
  void sendCommand(int cmdId);
  void collectAndShare();
  void cbMarkerClick();
  // The markers' drawing on chart (the tab's or a printed copy of it), the
  // markers shown as their boxes say now.
  ui::ChartWidget::Drawing markersDrawing(ui::ChartWidget& chart);
  // The bottom axis's labels as the source and the tuned frequency say now.
  ui::ChartAxis::LabelWriter axisLabels() const;
  void rebuildSources();
  void selectSource(int index);
  void collectVisuals();
  void populateVisuals(bool fftOnly);
  TsigFFT* sig() const;

  ui::ChartSeries* srFFT_ = nullptr;
  QComboBox *cbFFTSource_ = nullptr, *cbFFTWindow_ = nullptr, *cbFFTAverage_ = nullptr;

  TFFTInnerCommand fftCmd_;
  int32_t fftSource_ = dbANT_PCM2f;
  int32_t fftWindow_ = 0;
  TBufferMap bufferMap_{};
  std::vector<float> work_;
  bool vizPopulate_ = false;
  bool everSpectrum_ = false;
  int64_t lastFFTUpdate_ = 0;
  int spectra_ = 0;
};

}  // namespace zk::views
