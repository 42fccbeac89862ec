// The pool on the receiver chain over the simulated receiver while the tuner
// moves between stations, its slots handled as the main window handles them:
// every detection is filed under the station whose audio it was found in.
// Runs in virtual time; the kit catches up after every step.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/core/host_chain.h"
#include "app/core/main_form_core.h"
#include "platform/wmkit/acr_detection.h"
#include "platform/wmkit/test_hooks.h"
#include "pool_rig.h"
#include "watermark/acrd_pool.h"
#include "wmbridge/wmbridge.h"

namespace zk::watermark {
namespace {

// The bridge's listeners with the kit's detection objects made directly, so
// that the test can wait until each has decoded all it was given.
struct KitRegistry {
  static inline std::mutex mu;
  static inline std::vector<wmkit::ACRDetection*> kits;
  struct Holder {
    wmkit::ACRDetection* kit = nullptr;
  };
  static void* Create() { return new Holder; }
  static const char* Init(void* d, const void* cfg, const char** result, const char** error) {
    auto* h = static_cast<Holder*>(d);
    h->kit = CreateACRDetection(*static_cast<const wmkit::ACRDetection::WatermarkDetectorConfiguration*>(cfg),
                                result);
    if (h->kit) {
      std::lock_guard lock(mu);
      kits.push_back(h->kit);
    }
    *error = ACRDetection_GetLastError();
    return *error;
  }
  static bool Push(void* d, const int16_t* samples, int32_t size) {
    auto* h = static_cast<Holder*>(d);
    return h->kit && h->kit->pushAudio(samples, size);
  }
  static void Delete(void* d) {
    auto* h = static_cast<Holder*>(d);
    if (!h) return;
    {
      std::lock_guard lock(mu);
      std::erase(kits, h->kit);
    }
    wmkit::ACRDetectionFactory::Destroy(h->kit);
    delete h;
  }
  static TWmBridgeCalls Calls() {
    return {CreateListenerA, RegisterListenerCallback, Create, Init, Push, Delete, DeleteListenerA};
  }
  static bool WaitIdle() {
    std::lock_guard lock(mu);
    for (auto* k : kits)
      if (!wmkit::test::WaitIdle(k, 60000)) return false;
    return true;
  }
};

// The watermark tab's rows.
class WatermarkRows final : public app::IShellViews {
 public:
  void AlertForm(app::TViewSlot, TAlertFlagSet, int32_t& resE, bool) override { resE = 1; }
  void CheckBSCommand(app::TViewSlot, const TBandScanInnerCommand&) override {}
  void CheckFFTCommand(app::TViewSlot, const TFFTInnerCommand&) override {}
  void OnACRD(app::TViewSlot slot, const db::TACRDLOGRecord& row) override {
    if (slot == app::tbWatermark) rows.push_back(row);
  }
  void Do_RSQ(app::TViewSlot, const TZK2_RSQ&, double) override {}
  void AddRDSData(app::TViewSlot, rds::TRDSDataCollector&) override {}
  void AddGPSData(app::TViewSlot, TGPSDataCollector&) override {}
  ListenerHandle ListenerOf(app::TViewSlot) override { return 0; }
  void ClearSigBandScan() override {}
  void SetSigBandScanHBounds(double, double) override {}
  void ClearSigFFT() override {}
  void SetSigFFTAveraging(int32_t) override {}
  void SetTunerQuality(int32_t) override {}
  int32_t GetTunerStereo() override { return 0; }
  void SetTunerStereo(int32_t) override {}
  std::vector<db::TACRDLOGRecord> rows;
};

class StationsRig {
 public:
  explicit StationsRig(uint32_t startKHz)
      : chain_(Options(startKHz, views)), pool_(poster_, 1, systemClock(), calls_) {
    pool_.SetupDetectors(&DefaultDetectorEntries());
    // As the main window wires them.
    core().OnAudioFreq = [this](int32_t kHz) { pool_.SetAudioFreq(kHz); };
    pool_.SetAudioFreq(core().AudioFreqKHz());
    chain_.Conn().SetACRDP(&pool_);
    chain_.Start();
  }
  ~StationsRig() {
    chain_.Stop();
    chain_.Conn().SetACRDP(nullptr);
    core().OnAudioFreq = nullptr;
    poster_.DiscardAll();
  }
  app::TMainFormCore& core() { return chain_.Shell().Core(); }

  // 100 ms of the chain, the kit caught up, and (unless the window is busy)
  // every slot handed to the window.
  void Step(bool deliver = true) {
    chain_.RunFor(100);
    ASSERT_TRUE(KitRegistry::WaitIdle());
    if (deliver) Deliver();
  }
  // Steps until done() or ms of signal have passed; false on the time-out.
  bool RunUntil(const std::function<bool()>& done, int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  // Steps with the window busy until a slot waits for it.
  bool RunUntilASlotWaits(int64_t ms) {
    for (int64_t t = 0; t < ms && poster_.Queued() == 0; t += 100) Step(false);
    return poster_.Queued() > 0;
  }
  void Deliver() {
    for (auto& p : poster_.Take()) {
      const TACRDMessage& s = *p.slot;
      app::TACRDSlotRef ref;
      ref.EventKind = s.Kind;
      ref.Freq = s.Freq;
      if (s.Data) ref.Data = std::span<const uint8_t>(s.Data, size_t(std::max(0, s.DataSize)));
      core().OnACRD(s.ListenerIndex >= 0, &ref);
      p.slot->ReleasePosted();
    }
  }
  int Count(int32_t freq, int32_t messageId) const {
    int n = 0;
    for (const auto& r : views.rows) n += r.FREQ == freq && r.MessageID == messageId;
    return n;
  }

  WatermarkRows views;

 private:
  static THostChainOptions Options(uint32_t startKHz, WatermarkRows& views) {
    THostChainOptions o;
    o.Shell.FreqKHz = startKHz;
    o.Shell.Views = &views;
    o.PlayAudio = false;
    return o;
  }
  TWmBridgeCalls calls_ = KitRegistry::Calls();
  THostChain chain_;
  test::SlotPoster poster_;
  TACRDPool pool_;
};

TEST(ChainWatermarkStations, EachDetectionIsFiledUnderTheStationItsAudioCameFrom) {
  constexpr int32_t kMarked = 100600, kUnmarked = 98500, kEmpty = 101700;
  constexpr int32_t kStaticId = 1, kNotMarked = 3;
  StationsRig rig(kMarked);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(kMarked, kStaticId) >= 2; }, 10000));

  // The marked station's next detection is on its way while the window is
  // busy; the tune to the unmarked station goes out before it is handled.
  ASSERT_TRUE(rig.RunUntilASlotWaits(3000));
  const size_t before = rig.views.rows.size();
  rig.core().SetFreq(kUnmarked / 10);
  rig.Deliver();
  ASSERT_EQ(rig.views.rows.size(), before + 1);
  EXPECT_EQ(rig.views.rows.back().FREQ, kMarked);
  EXPECT_EQ(rig.views.rows.back().CID, "4711");
  // The unmarked station's own result, on its own audio.
  EXPECT_TRUE(rig.RunUntil([&] { return rig.Count(kUnmarked, kNotMarked) >= 1; }, 8000));

  // Back to the marked station, and from it straight to an empty channel: a
  // frame begun in the marked audio must not end in the channel's noise.
  rig.core().SetFreq(kMarked / 10);
  const int before2 = rig.Count(kMarked, kStaticId);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Count(kMarked, kStaticId) > before2; }, 5000));
  // Half a frame on: the next frame's sync is on the air, its end is not.
  for (int i = 0; i < 5; ++i) rig.Step();
  rig.core().SetFreq(kEmpty / 10);
  EXPECT_TRUE(rig.RunUntil([&] { return rig.Count(kEmpty, kNotMarked) >= 1; }, 8000));
  for (int i = 0; i < 10; ++i) rig.Step();

  std::string all;
  for (const auto& r : rig.views.rows) all += std::to_string(r.FREQ) + " " + r.Status + " " + r.CID + "\n";
  for (const auto& r : rig.views.rows) {
    SCOPED_TRACE(all);
    if (r.MessageID == kStaticId) {
      EXPECT_EQ(r.FREQ, kMarked);
      EXPECT_EQ(r.CID, "4711");
    }
    // Neither the unmarked station nor the empty channel has anything but
    // its own "not marked".
    if (r.FREQ != kMarked) {
      EXPECT_EQ(r.MessageID, kNotMarked);
    }
  }
}

}  // namespace
}  // namespace zk::watermark
