#pragma once
// What a view can take from the main window besides the frame's own hooks.
// A view implements the roles it needs; the main window finds them with
// dynamic_cast on the views it created, so a new view changes nothing there.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <cstdint>

#include "core/alert_flags.h"

namespace zk {
struct TZK2_RSQ;
class TGPSDataCollector;
namespace rds {
class TRDSDataCollector;
}
namespace db {
struct TACRDLOGRecord;
}
}  // namespace zk

namespace zk::ui {

// One signal-quality record with its time stamp.
class IRSQSink {
 public:
  virtual ~IRSQSink() = default;
  virtual void DoRSQ(const TZK2_RSQ& rsq, double ts) = 0;
};

// The RDS collector's pending changes.
class IRDSSink {
 public:
  virtual ~IRDSSink() = default;
  virtual void AddRDSData(rds::TRDSDataCollector& collector) = 0;
};

// The GPS collector's new fix.
class IGPSSink {
 public:
  virtual ~IGPSSink() = default;
  virtual void AddGPSData(TGPSDataCollector& collector) = 0;
};

// One watermark detection.
class IWatermarkSink {
 public:
  virtual ~IWatermarkSink() = default;
  virtual void OnACRD(const db::TACRDLOGRecord& row) = 0;
};

}  // namespace zk::ui

namespace zk::ui {

// A view with pages of its own that the main window can show (the MPX view's
// "tabDev" and "tabPower").
class ISubPageHost {
 public:
  virtual ~ISubPageHost() = default;
  virtual void ShowSubPage(const QString& pageName) = 0;
};

// The oscilloscope's signal source.
class IScopeSource {
 public:
  virtual ~IScopeSource() = default;
  virtual void SetScopeSource(int32_t source) = 0;
};

// Takes the main window's mouse wheel wherever the pointer is (the log view
// scrolls its grids). Returns whether it used the turn.
class IWheelTarget {
 public:
  virtual ~IWheelTarget() = default;
  virtual bool MainWheel(int angleDelta, Qt::KeyboardModifiers modifiers, QPoint globalPos) = 0;
};

}  // namespace zk::ui

namespace zk {
class TCustomSignal;
class TAvgPeak;
}  // namespace zk

namespace zk::ui {

// The owner of every signal history and averager (the graphs view).
class ISignalStore {
 public:
  virtual ~ISignalStore() = default;
  // The history of a meter id without creating one, or null.
  virtual TCustomSignal* FindSig(int32_t vvbId) = 0;
  virtual TAvgPeak* FindAP(int32_t vvbId) = 0;
};

}  // namespace zk::ui

namespace zk {
struct TGPSCoord;
namespace replay {
struct TRSGPS;
class TReplayStreamReader;
}  // namespace replay
}  // namespace zk

namespace zk::ui {

// The tuner control strip's part of the program: read-outs, the sound
// devices, the play and replay controls.
class ITunerStrip {
 public:
  virtual ~ITunerStrip() = default;
  virtual void SetQuality(int32_t value) = 0;
  virtual int32_t GetStereo() = 0;
  virtual void SetStereo(int32_t value) = 0;
  // The audio output devices, by name in the player's order; entry 0 selected.
  virtual void SetSoundDevices(const QStringList& names) = 0;
  virtual void BlinkRecordButton() = 0;
  virtual void SetReplayReader(replay::TReplayStreamReader* reader) = 0;
  virtual void SetReplayTrackBar(uint32_t index) = 0;
  virtual void SetReplayPositionLabel(const QString& text) = 0;
  virtual void StopPlay() = 0;
  virtual void PausePlay() = 0;
  virtual void DoStopReplay() = 0;
};

// A replayed chunk's GPS fix (the GPS tab and mini window).
class IReplayGPSSink {
 public:
  virtual ~IReplayGPSSink() = default;
  virtual void AddReplayGPS(const replay::TRSGPS& fix) = 0;
};

// The band-scan tab's position for its saved scans.
class IPositionSink {
 public:
  virtual ~IPositionSink() = default;
  virtual void SetLat(const TGPSCoord& lat) = 0;
  virtual void SetLon(const TGPSCoord& lon) = 0;
};

}  // namespace zk::ui
