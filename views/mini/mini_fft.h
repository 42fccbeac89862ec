#pragma once
// The compact spectrum: the maximum and minimum traces of the FFT model the
// FFT tab computes, with the source, window and averaging shared with that
// tab, and two markers with read-outs. It computes nothing itself: it draws
// on the redraw command the tab has broadcast after each spectrum.
#include <QStringList>

#include "data/settings/inner_commands.h"
#include "ui/frames/mini_window.h"
#include "views/tabs/fft/fft_rules.h"

class QComboBox;
class QPainter;
class QPushButton;

namespace zk {
class TsigFFT;
}

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
}  // namespace zk::ui

namespace zk::views {

class TsmdimFFT : public ui::TMiniWindow {
  Q_OBJECT
 public:
  static constexpr int kMinTag = 2;
  static constexpr int kMaxTag = 3;

  explicit TsmdimFFT(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                     Clock& clock = systemClock());
  void Init() override;

  void CheckFFTCommand(const TFFTInnerCommand& cmd) override;
  // Draws the model's traces once data have settled, within the throttle
  // unless forced; false when nothing was drawn.
  bool DrawSpectrum(bool force);
  // Marker 1 to 55 %, marker 2 to 45 % of the current view.
  void PlaceMarkers();

  ui::ChartWidget* Chart() const { return chFFT_; }
  ui::ChartSeries* MinSeries() const { return srFFTMin_; }
  ui::ChartSeries* MaxSeries() const { return srFFTMax_; }
  ui::CursorTool* Marker1() const { return tlFFT1_; }
  ui::CursorTool* Marker2() const { return tlFFT2_; }
  // The buffer of the selected source.
  int32_t SelectedSource() const;
  // The read-outs drawn by the last paint.
  const QStringList& Readouts() const { return readouts_; }
  bool NeedMarkersIntoView() const { return needMarkersIntoView_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void ClearDisplay() override;
  void InputChanged() override { rebuildSources(); }
  void ConfigChanged() override;
  void ReplayStep() override { DrawSpectrum(true); }
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;

 private:
  void sendCommand(int cmdId);
  void selectSource(int index);
  void rebuildSources();
  // The level axis' title in the units of the selected source.
  void showSourceUnits();
  void markerButtonClick();
  void afterDraw(QPainter& p);
  TsigFFT* sig() const;

  ui::ChartWidget* chFFT_ = nullptr;
  ui::ChartSeries *srFFTMin_ = nullptr, *srFFTMax_ = nullptr;
  ui::CursorTool *tlFFT1_ = nullptr, *tlFFT2_ = nullptr;
  QComboBox *cbFFTSource_ = nullptr, *cbFFTWindow_ = nullptr, *cbFFTAverage_ = nullptr;
  QPushButton *btnMKR1_ = nullptr, *btnMKR2_ = nullptr;
  TFFTInnerCommand fftCmd_;
  TBufferMap bufferMap_{};
  bool firstEntry_ = true;
  bool needMarkersIntoView_ = false;
  QStringList readouts_;
};

}  // namespace zk::views
