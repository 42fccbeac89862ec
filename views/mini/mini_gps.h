#pragma once
// The mini GPS window: fix, mode, position, UTC date and time, altitude,
// accuracy, course and speed, the signal of up to 16 satellites as LED bars
// and a sky view. Live from the GPS collector's changes; during a replay
// from the fix stored with each chunk.
#include <QLabel>
#include <memory>
#include <vector>

#include "ui/controls/sky_view.h"
#include "ui/frames/mini_window.h"
#include "ui/frames/view_roles.h"

namespace zk {
class IDataChange;
struct TGPSSatellite;
namespace replay {
struct TRSGPS;
}
namespace ui {
class TLedMatrix32;
}
}  // namespace zk

namespace zk::views {

class TGPSLabels;

class TsmdimGPS : public ui::TMiniWindow, public ui::IGPSSink, public ui::IReplayGPSSink {
  Q_OBJECT
 public:
  explicit TsmdimGPS(QWidget* surface = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TsmdimGPS() override;
  void Init() override;

  // Every pending change of the collector, in order.
  void AddGPSData(const IDataCollector& gpsc) override;
  // The fix stored with a replayed chunk.
  void AddGPSData(const replay::TRSGPS& rsgps);
  void AddReplayGPS(const replay::TRSGPS& fix) override { AddGPSData(fix); }
  void ApplyGPSChange(const IDataChange& change);
  void Clear() override;

  // The sky view's click: the next decoration, shared with the GPS tab.
  void SkyViewClick();
  ui::TSkyViewA& SkyView() { return skyView_; }

 protected:
  void ClearDisplay() override { Clear(); }
  void CollectVisuals(TVisualConfigData& vis) override;
  void PopulateVisuals(const TVisualConfigData& vis) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void place();

  ui::TSkyViewA skyView_;
  QWidget* client_ = nullptr;
  QWidget* pb32Sats_ = nullptr;
  std::vector<ui::TLedMatrix32*> bars_;
  std::vector<QLabel*> barLabels_;
  std::vector<std::pair<QLabel*, QLabel*>> values_;  // caption, value
  std::unique_ptr<TGPSLabels> labels_;
};

}  // namespace zk::views
