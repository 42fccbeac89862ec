#pragma once
// The views of the program by slot, as the shell sees them. It adopts each
// view a factory made (hands it the main-window interface and every role it
// implements, registers it with the connection for what its slot listens to),
// answers the shell core's fan-outs by role, adds the signal store's push
// targets in the program's order, and frees a view cleanly. The main window
// and the view test host both use it, so a view under test meets the same
// shell as in the program. GUI thread only.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "app/core/shell_ports.h"
#include "app/core/view_models.h"
#include "app/core/view_slots.h"
#include "ui/frames/view_roles.h"

namespace zk {
class TSignalStore;
class ISignalPushTarget;
class TDebugSignals;
namespace db {
class ICustomDataBaseModule;
}
namespace ui {
class ICustomZK2MainForm;
class TZK2SubFormBase;
class TImageLists;
}  // namespace ui
}  // namespace zk

namespace zk::app {

// Where a listening view is registered with the connection.
class IViewListeners {
 public:
  virtual ~IViewListeners() = default;
  // Registers view for what spec says and makes its first requests; its
  // handle, or 0 when it could not be registered.
  virtual ListenerHandle Register(QWidget* view, const TListenSpec& spec, const TDestBufferSet& buffers,
                                  const TDestBufferSet& stats) = 0;
  // Nothing more is posted or requested for the handle.
  virtual void Unregister(ListenerHandle h) = 0;
};

// What the views may be handed; a missing part is simply not handed out.
struct TViewParts {
  ui::ICustomZK2MainForm* mainForm = nullptr;
  IViewListeners* listeners = nullptr;  // none: no connection, nobody listens
  db::ICustomDataBaseModule* db = nullptr;
  ui::TImageLists* imageLists = nullptr;
  TSignalStore* store = nullptr;
  TViewModels* models = nullptr;
  TDebugSignals* debugSignals = nullptr;
};

class TViewSet final : public IShellViews {
 public:
  explicit TViewSet(TViewParts parts = {});
  ~TViewSet() override;
  TViewSet(const TViewSet&) = delete;
  TViewSet& operator=(const TViewSet&) = delete;

  TViewParts& Parts() { return parts_; }

  // Takes the view of a slot (its parent widget owns it) and hands it, in
  // this order, the main-window interface, its listener handle with its first
  // requests, the database, the image lists, the signal store and the debug
  // panel's registry; a tab that feeds a mini window and that window meet. A view
  // destroyed by its parent later leaves its slot by itself.
  void Adopt(TViewSlot slot, QWidget* view);
  // The store pushes to the views' targets in kSignalPushOrder (again after
  // every adoption that changed them).
  void AddPushTargets();
  // Every database view lets the module go (before it closes or is replaced).
  void ReleaseDatabase();
  // The view of a slot leaves it: no messages, pushes, database or store any
  // more; it is not deleted.
  void Release(TViewSlot slot);
  // Releases the view of a slot, then its CleanUp and delete. An empty slot
  // is left as it is.
  void Free(TViewSlot slot);

  QWidget* View(TViewSlot slot) const { return views_[static_cast<size_t>(slot)]; }
  ui::TZK2SubFormBase* Frame(TViewSlot slot) const;
  template <typename Role>
  Role* RoleOf(TViewSlot slot) const {
    return dynamic_cast<Role*>(View(slot));
  }
  ui::ITunerStrip* Strip() const { return RoleOf<ui::ITunerStrip>(tbControl); }

  // --- IShellViews ----------------------------------------------------------------------
  void AlertForm(TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void CheckBSCommand(TViewSlot slot, const TBandScanInnerCommand& cmd) override;
  void CheckFFTCommand(TViewSlot slot, const TFFTInnerCommand& cmd) override;
  void OnACRD(TViewSlot slot, const db::TACRDLOGRecord& row) override;
  void Do_RSQ(TViewSlot slot, const TZK2_RSQ& rsq, double ts) override;
  void AddRDSData(TViewSlot slot, rds::TRDSDataCollector& collector) override;
  void AddGPSData(TViewSlot slot, TGPSDataCollector& collector) override;
  ListenerHandle ListenerOf(TViewSlot slot) override;
  void ClearSigBandScan() override;
  void SetSigBandScanHBounds(double minKHz, double maxKHz) override;
  void ClearSigFFT() override;
  void SetSigFFTAveraging(int32_t average) override;
  void AddReplayGPS(TViewSlot slot, const replay::TRSGPS& fix) override;
  void SetBandScanLatLon(const TGPSCoord& lat, const TGPSCoord& lon) override;
  void ClearRDSMini() override;
  void BlinkRecordButton() override;
  void SetReplayReader(replay::TReplayStreamReader* reader) override;
  void SetReplayTrackBar(uint32_t index) override;
  void SetReplayPositionLabel(const std::string& text) override;
  void StopPlay() override;
  void PausePlay() override;
  void DoStopReplay() override;
  void SetTunerQuality(int32_t value) override;
  int32_t GetTunerStereo() override;
  void SetTunerStereo(int32_t value) override;

 private:
  // What a destroyed view leaves behind: its handle and its push target.
  void forget(size_t i);
  // Hands each feeding tab its mini window (or none), and the stereo window its tab.
  void linkFeeds();

  TViewParts parts_;
  std::array<QPointer<QWidget>, kViewSlotCount> views_{};
  std::array<ListenerHandle, kViewSlotCount> handles_{};
  std::array<ISignalPushTarget*, kViewSlotCount> targets_{};
  std::array<QMetaObject::Connection, kViewSlotCount> destroyed_{};
  // The context of the views' destroyed connections: they end with the set.
  std::unique_ptr<QObject> context_;
  int32_t tunerStereo_ = 0;  // what the strip would show, while there is none
};

}  // namespace zk::app
