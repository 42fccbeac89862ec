#pragma once
// Whole campaigns without a window: the controller on the headless host over
// the simulated receiver (virtual time, default station table and drive) and
// a real database in a temporary folder. The scheduler is stepped every
// 100 ms of the chain's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "campaigns/campaign_controller.h"
#include "campaigns/campaign_log.h"
#include "app/core/sim_host/campaign_sim_host.h"
#include "controller_rig.h"
#include "data/gps/gps_message.h"
#include "support/db_seed.h"
#include "sim/gps_drive.h"
#include "core/gui_invoker.h"
#include "support/temp_dir.h"

#if defined(__SANITIZE_THREAD__)
#define ZK_CAMPAIGN_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZK_CAMPAIGN_TSAN 1
#endif
#endif

namespace zk::campaigns::testing {

// The long single-stepped drives (band scans with their analysis, a minute's
// wait) take about a minute each under ThreadSanitizer and race nothing the
// threaded and the shorter scenarios do not: that build skips them.
inline bool SkipLongDriveUnderTSan() {
#ifdef ZK_CAMPAIGN_TSAN
  return true;
#else
  return false;
#endif
}

struct SimRow {
  std::shared_ptr<db::TCampaignLogRecord> rec;
  TCampaignBlob blob;
};

struct SimRig {
  test::TempDir dir;
  std::unique_ptr<TCampaignSimHost> host;
  DirectInvoker invoker;
  QueuedInvoker queued;
  std::unique_ptr<TScheduler> sch;
  RecordingView view;
  std::unique_ptr<TCampaignController> ctl;
  TCampaignManager manager;
  std::vector<int32_t> codes;
  std::vector<TSchedulerState> states;

  // threaded: the scheduler's own thread, its GUI half queued to this thread
  // (Pump runs it).
  explicit SimRig(bool threaded = false) {
    TCampaignSimHostOptions o;
    o.DbFolder = dir.path();
    zk::test::SeedDatabase(o.DbFolder);
    host = std::make_unique<TCampaignSimHost>(o);
    if (threaded)
      sch = std::make_unique<TScheduler>(host->clock(), queued, true);
    else
      sch = std::make_unique<TScheduler>(host->clock(), invoker, false);
    ctl = std::make_unique<TCampaignController>(*sch, *host, view);
    host->SetController(ctl.get());
    sch->SetOnSchedulerEvent([this](TScheduler& s, TSchedulerState& next) {
      states.push_back(s.State());
      ctl->OnEvent(s, next);
    });
    ctl->OnLogged = [this](int32_t code, bool stored) {
      codes.push_back(code);
      EXPECT_TRUE(stored) << code;
    };
    host->Settings().SCH_BufferingTime = 1;
    host->Settings().SCH_LowLevelThreshold = 20.0;
    started = host->Start();
  }
  ~SimRig() {
    sch->Terminate();
    host->Stop();
  }

  TCampaign* addCampaign(TCampaignType type, std::vector<std::pair<int32_t, int32_t>> tasks) {
    TCampaign* c = manager.AddCampaign(-1, 0, type == TCampaignType::cmptPI ? "PI run" : "Freq run", type);
    int i = 0;
    for (auto [freq, observe] : tasks) {
      c->AddTask(-1, i, "Task " + std::to_string(i + 1), freq, observe, TTaskSwitchMode::tsmNone);
      ++i;
    }
    ctl->SetSelectedCampaign(c);
    return c;
  }

  void tick() {
    host->RunFor(100);
    sch->Step();
    if (onTick) onTick();
  }
  std::function<void()> onTick;  // after every tick
  // Ticks until code is logged (at most maxMs of virtual time).
  bool runUntilCode(int32_t code, int64_t maxMs = 120000, size_t from = 0) {
    for (int64_t t = 0; t < maxMs; t += 100) {
      tick();
      if (std::find(codes.begin() + std::min(from, codes.size()), codes.end(), code) != codes.end()) return true;
    }
    return false;
  }
  bool runUntilState(TSchedulerState s, int64_t maxMs = 120000) {
    for (int64_t t = 0; t < maxMs; t += 100) {
      tick();
      if (!states.empty() && states.back() == s) return true;
    }
    return false;
  }

  std::vector<SimRow> rows() {
    std::vector<SimRow> out;
    for (auto& r : host->Database().ReadList(db::LIST_CAMPAIGNLOG, nullptr)) {
      auto rec = std::dynamic_pointer_cast<db::TCampaignLogRecord>(r);
      out.push_back({rec, DecodeCampaignBlob(rec->CLID, rec->CLDATA)});
    }
    std::sort(out.begin(), out.end(), [](const SimRow& a, const SimRow& b) { return a.rec->ID < b.rec->ID; });
    return out;
  }

  bool started = false;
};

// Ms of the simulated drive for a pool's GPS time; the drive starts on the
// first of a month at midnight UTC.
inline int64_t DriveElapsedMs(const TUTCDateTime& t) {
  return (int64_t(t.dd) - 1) * 86400000 + int64_t(t.hh) * 3600000 + int64_t(t.min) * 60000 + int64_t(t.ss) * 1000 +
         int64_t(t.sss) * 10;
}

}  // namespace zk::campaigns::testing
