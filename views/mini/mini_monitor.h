#pragma once
// The two waveform monitors: a live trace of DSP sample buffers they ask the
// connection for themselves, and a bar of each buffer's peak deviation. One
// implementation serves both; the classes only choose the buffers.
#include <QEvent>
#include <QString>
#include <optional>
#include <vector>

#include "data/signal/history.h"
#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"

class QPainter;

namespace zk {
class TConnAMessage;
struct TCalibration;
namespace ui {
class ChartWidget;
class ChartSeries;
class TLedMatrix32;
}  // namespace ui
}  // namespace zk

namespace zk::views {

// One traced buffer of a monitor.
struct TMonitorChannelDesc {
  TDestBuffer dest;
  const char* chartName;
  const char* seriesName;
  const char* barName;
  int barWidth;
  bool barScale;
  float TCalibration::*factor;  // the buffer's calibration factor
  bool seriesColorB;
};

struct TMonitorDesc {
  const char* objectName;
  const char* caption;
  std::vector<TMonitorChannelDesc> channels;  // top to bottom
  int barCells;
  double barScaleStep;
  bool percentUnits;  // the MPX deviation unit setting applies (×4/3 in percent)
};

class TMiniMonitor : public ui::TMiniWindow, public ui::IConnListener {
  Q_OBJECT
 public:
  static constexpr int kSeriesTag = 5;

  TMiniMonitor(QWidget* surface, ui::ICustomZK2MainForm* mainForm, TMonitorDesc desc, Clock& clock);
  ~TMiniMonitor() override;
  void Init() override;

  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  TDestBufferSet FirstDSPBuffers() const override { return {}; }
  ListenerHandle Handle() const { return handle_; }

  // One sample message (custom sub-id 1): renews the request, then draws
  // the requested buffers when the throttle allows.
  void OnFTDIDSP(const TConnAMessage& msg);
  void AddDSPData(const TDataBuffer& adb) override;
  void Clear() override { clearTraces(); }

  // The buffers this monitor asks for.
  TDestBufferSet Buffers() const;
  size_t ChannelCount() const { return ch_.size(); }
  ui::ChartWidget* ChartAt(size_t i) const { return ch_.at(i).chart; }
  ui::ChartSeries* SeriesAt(size_t i) const { return ch_.at(i).series; }
  ui::TLedMatrix32* BarAt(size_t i) const { return ch_.at(i).bar; }
  const TMinMaxRect& MMAt(size_t i) const { return ch_.at(i).mm; }
  // The Y factor of the MPX deviation unit (4/3 in percent, else 1).
  double K() const { return k_; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void ClearDisplay() override { clearTraces(); }
  void ConfigChanged() override;

 private:
  struct Channel {
    const TMonitorChannelDesc* desc = nullptr;
    ui::ChartWidget* chart = nullptr;
    ui::ChartSeries* series = nullptr;
    ui::TLedMatrix32* bar = nullptr;
    TMinMaxRect mm;
    std::optional<int64_t> barTime;
  };
  void clearTraces();
  void layoutParts();
  void invalidate(ui::ChartWidget* c);
  void afterDraw(ui::ChartWidget* c);

  TMonitorDesc desc_;
  std::vector<Channel> ch_;
  QWidget* panel1_ = nullptr;  // the bars
  QWidget* panel2_ = nullptr;  // the charts
  std::vector<double> x_, y_;  // reused from block to block
  ListenerHandle handle_ = 0;
  double k_ = 1.0;
};

class TsmdimStereoMon : public TMiniMonitor {
  Q_OBJECT
 public:
  explicit TsmdimStereoMon(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                           Clock& clock = systemClock());
};

class TsmdimMPXMon : public TMiniMonitor {
  Q_OBJECT
 public:
  explicit TsmdimMPXMon(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                        Clock& clock = systemClock());
};

}  // namespace zk::views
