#pragma once
// The FFT tab: the magnitude spectrum of the antenna's I/Q signal ("IF"),
// the MPX signal or the de-emphasised left or right audio, with two
// measuring markers. The main window owns the transform, its windows and the
// spectrum model; the tab feeds the transform with the sample buffers it
// requests, writes each new spectrum (at most every 100 ms) into the model
// and announces it with FFT command 3, on which it and the small FFT window
// redraw. It keeps computing while hidden, as the small window draws the
// same model.
#include <QString>
#include <vector>

#include "core/clock.h"
#include "data/settings/inner_commands.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/common/chart_panels.h"
#include "views/tabs/fft/fft_rules.h"

class QCheckBox;
class QComboBox;
class QPainter;
class QPushButton;

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class TImageLists;
}  // namespace zk::ui

namespace zk::views {

class TSidePanelSwitch;

class TtbFFT : public ui::TZK2SubForm, public ui::IConnListener, public ui::IImageListView {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;
  static constexpr int kSeriesTag = 2;
  // The transform's result is taken at most this often.
  static constexpr int64_t kSpectrumPeriodMs = 100;

  // The clock times the spectra and the redraws; it must outlive the tab.
  explicit TtbFFT(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                  Clock& clock = systemClock());
  ~TtbFFT() override;
  void Init() override;

  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  TDestBufferSet FirstDSPBuffers() const override;
  void SetImageLists(ui::TImageLists* lists) override;

  bool GetMayUpdateVisuals() override;
  void AddDSPData(const TDataBuffer& adb) override;
  void CheckFFTCommand(const TFFTInnerCommand& cmd) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  void RefreshChart(bool force);
  void MarkersIntoView();
  void ShowControls(bool visible);

  int32_t FFTSource() const { return fftSource_; }
  int32_t FFTWindow() const { return fftWindow_; }
  ui::ChartWidget* Chart() const { return chFFT_; }
  ui::CursorTool* Marker(int i) const { return i == 1 ? tlFFT1_ : tlFFT2_; }
  // Spectra written into the model so far.
  int Spectra() const { return spectra_; }
  // The info texts of the last drawing.
  const QStringList& InfoTexts() const { return info_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void onDSPMessage(const TConnAMessage* msg);
  void sendCommand(int cmdId);
  void collectAndShare();
  void cbMarkerClick();
  void afterDraw(QPainter& p);
  QString axisLabel(double value) const;
  void rebuildSources();
  void selectSource(int index);
  void collectVisuals();
  void populateVisuals(bool fftOnly);
  TsigFFT* sig() const;

  Clock& clock_;
  ListenerHandle handle_ = 0;
  ui::ChartWidget* chFFT_ = nullptr;
  ui::ChartSeries* srFFT_ = nullptr;
  ui::CursorTool *tlFFT1_ = nullptr, *tlFFT2_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  ui::TCategoryPanel *cpSignal_ = nullptr, *cpMarkers_ = nullptr, *cpZoom_ = nullptr, *cpPrint_ = nullptr;
  QComboBox *cbFFTSource_ = nullptr, *cbFFTWindow_ = nullptr, *cbFFTAverage_ = nullptr;
  TMarkerPanel markers_;
  TZoomPanel zoom_;
  QPushButton* btnPrint_ = nullptr;

  TFFTInnerCommand fftCmd_;
  int32_t fftSource_ = dbANT_PCM2f;
  int32_t fftWindow_ = 0;
  TBufferMap bufferMap_{};
  std::vector<float> work_;
  bool firstEntry_ = true;
  bool needMarkersIntoView_ = false;
  bool vizPopulate_ = false;
  bool everSpectrum_ = false, everDrawn_ = false;
  int64_t lastFFTUpdate_ = 0, lastVisUpdate_ = 0;
  int spectra_ = 0;
  QStringList info_;
};

}  // namespace zk::views
