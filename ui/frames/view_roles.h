#pragma once
// What a view can take from the main window besides the frame's own hooks.
// A view implements the roles it needs; the main window finds them with
// dynamic_cast on the views it created (a view without a role is skipped),
// so a new view changes nothing there. The roles of the first group are
// handed out once, at creation, in the creation order; the others are the
// shell's fan-outs.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <cstdint>

#include "core/alert_flags.h"
#include "core/message_poster.h"
#include "data/chart/scatter.h"
#include "dsp/dsp_types.h"

namespace zk {
struct TZK2_RSQ;
class TDeviation;
class TSignalStore;
class TDebugSignals;
class IDataCollector;
namespace db {
struct TACRDLOGRecord;
class ICustomDataBaseModule;
}  // namespace db
}  // namespace zk

namespace zk::ui {

class TImageLists;

// --- handed out at creation ------------------------------------------------------------

// A view that listens to the connection (the shell registers it for what its
// slot listens to): its handle, and the buffers it asks for from the start.
// It renews its requests itself as its messages arrive.
class IConnListener {
 public:
  virtual ~IConnListener() = default;
  // 0 when the view no longer listens (it is being freed).
  virtual void SetListenerHandle(ListenerHandle h) = 0;
  // DSP sample buffers (custom sub-id 1) and statistics headers (sub-id 2).
  virtual TDestBufferSet FirstDSPBuffers() const { return {}; }
  virtual TDestBufferSet FirstDSPStatBuffers() const { return {}; }
};

// A view that reads or writes the database. It gets null before the module
// closes and never keeps the module past that.
class IDatabaseView {
 public:
  virtual ~IDatabaseView() = default;
  virtual void SetDM(db::ICustomDataBaseModule* dm) = 0;
};

// A view that shows pictures of the program's image lists.
class IImageListView {
 public:
  virtual ~IImageListView() = default;
  virtual void SetImageLists(TImageLists* lists) = 0;
};

// A view that reads the program's signal store directly (histories and
// averagers by meter id); the store outlives every view. The others read it
// through the main-window interface's FindSig and FindAP. A view that is
// pushed new values implements the store's ISignalPushTarget as well.
class ISignalStore {
 public:
  virtual ~ISignalStore() = default;
  virtual void SetSignalStore(TSignalStore* store) = 0;
};

// A view with signal histories or counters of its own that the debug panel
// lists: it joins them to the registry it is handed and leaves it when it
// is handed null (before it goes).
class IDebugSignals {
 public:
  virtual ~IDebugSignals() = default;
  virtual void SetDebugSignals(TDebugSignals* registry) = 0;
};

// --- fan-outs --------------------------------------------------------------------------

// One signal-quality record with its time stamp.
class IRSQSink {
 public:
  virtual ~IRSQSink() = default;
  virtual void Do_RSQ(const TZK2_RSQ& rsq, double ts) = 0;
};

// The RDS collector's pending changes (the collector itself is the main
// window's GetRDSC).
class IRDSSink {
 public:
  virtual ~IRDSSink() = default;
  virtual void AddRDSData(const IDataCollector& rdsc) = 0;
};

// The GPS collector's pending changes (the collector is GetGPSC).
class IGPSSink {
 public:
  virtual ~IGPSSink() = default;
  virtual void AddGPSData(const IDataCollector& gpsc) = 0;
};

// One watermark detection.
class IWatermarkSink {
 public:
  virtual ~IWatermarkSink() = default;
  virtual void OnACRD(const db::TACRDLOGRecord& row) = 0;
};


// --- the tabs that feed mini windows -------------------------------------------------------

// The MPX deviation window: the total peak-deviation distribution after every
// statistics batch of the MPX tab (drawn or not); instant asks for a redraw now.
class IMPXDeviationView {
 public:
  virtual ~IMPXDeviationView() = default;
  virtual void UpdateSignal(const TDeviation& deviation, bool instant) = 0;
};

// What the stereo quality tab lends its mini window: the hull it keeps (the
// window computes it through the tab when the tab has not) and its reset.
class IStereoQualitySource {
 public:
  virtual ~IStereoQualitySource() = default;
  virtual void ComputeHull(const chart::TPolygon& lr) = 0;
  virtual void Clear() = 0;
};

// The stereo quality window: the tab's points of the last block with the
// hull since the last reset (hullComputed: the hull covers these points).
class IStereoQualityView {
 public:
  virtual ~IStereoQualityView() = default;
  virtual void UpdateSignal(const chart::TPolygon& points, const chart::THullPoints& hull, bool hullComputed,
                            bool instant) = 0;
  // The tab behind the window, or null when it goes.
  virtual void SetStereoQualitySource(IStereoQualitySource* tab) {}
};

// A tab handed the mini window it feeds (null: none, nothing is called).
class IMPXDeviationFeed {
 public:
  virtual ~IMPXDeviationFeed() = default;
  virtual void SetMPXDeviationView(IMPXDeviationView* view) = 0;
};
class IStereoQualityFeed {
 public:
  virtual ~IStereoQualityFeed() = default;
  virtual void SetStereoQualityView(IStereoQualityView* view) = 0;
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
