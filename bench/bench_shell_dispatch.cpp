// The shell core's packet dispatch: one signal-quality or RDS packet through
// ProcessPacket with its view fan-out (views that do nothing) and the RDS
// collector, and the recording of one I/Q packet (26 KB, compressed) into a
// replay stream in the temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/core/main_form_core.h"
#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "storage/replay/replay_synth.h"

namespace {

using namespace zk;

// Every view call does nothing, except that RSQ and RDS pass one value to DoNotOptimize so that
// the data they are given is still read.
class NullViews final : public app::IShellViews {
 public:
  void AlertForm(app::TViewSlot, TAlertFlagSet, int32_t&, bool) override {}
  void CheckBSCommand(app::TViewSlot, const TBandScanInnerCommand&) override {}
  void CheckFFTCommand(app::TViewSlot, const TFFTInnerCommand&) override {}
  void OnACRD(app::TViewSlot, const db::TACRDLOGRecord&) override {}
  void Do_RSQ(app::TViewSlot, const TZK2_RSQ& r, double) override { benchmark::DoNotOptimize(r.RSQ.FREQ); }
  void AddRDSData(app::TViewSlot, rds::TRDSDataCollector& c) override {
    benchmark::DoNotOptimize(c.GetChangeCount());
  }
  void AddGPSData(app::TViewSlot, TGPSDataCollector&) override {}
  ListenerHandle ListenerOf(app::TViewSlot) override { return 0; }
  void ClearSigBandScan() override {}
  void SetSigBandScanHBounds(double, double) override {}
  void ClearSigFFT() override {}
  void SetSigFFTAveraging(int32_t) override {}
  void SetTunerQuality(int32_t) override {}
  int32_t GetTunerStereo() override { return 0; }
  void SetTunerStereo(int32_t) override {}
};

// Layout: start magic at 0, payload length at 8, packet type at 12, payload at
// kZK2PacketHeaderSize, stop magic right after it; the other header bytes stay zero. Both length
// and type are cut to 16 bits, so the payload must stay under 65536 bytes (a 26 KB I/Q packet
// fits).
std::vector<uint8_t> Frame(int type, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f(payload.size() + kZK2PacketOverhead);
  writeLE<uint32_t>(f.data(), kZK2StartMagic);
  writeLE<uint16_t>(f.data() + 8, static_cast<uint16_t>(payload.size()));
  writeLE<uint16_t>(f.data() + 12, static_cast<uint16_t>(type));
  std::memcpy(f.data() + kZK2PacketHeaderSize, payload.data(), payload.size());
  writeLE<uint32_t>(f.data() + kZK2PacketHeaderSize + payload.size(), kZK2StopMagic);
  return f;
}

// No window to ask: a recording starts on the file chosen beforehand.
struct BenchUi final : app::IShellUi {
  std::string file;
  void SetStatusPanelText(int, const std::string&) override {}
  void RepaintStatusBar() override {}
  void SetMinimizeToTray(bool) override {}
  void SetAlertPanel(const std::string&, bool) override {}
  void ShowPage(const std::string&) override {}
  int32_t ActivePage() override { return 0; }
  // Open dialogs answer empty and questions answer no.
  std::string AskOpenFile(const std::string&, const std::string&) override { return {}; }
  bool AskYesNo(const std::string&, const std::string&) override { return false; }
  std::string AskSaveFile(const std::string&, const std::string&) override { return file; }
};

// The members are declared before core, so they are built before it and destroyed after it; core
// keeps pointers to views, ui, clock and both collectors. Both collectors see the fixed time
// 46000.0.
struct Shell {
  ManualClock clock{100000};
  NullViews views;
  BenchUi ui;
  rds::TRDSDataCollector rdsc{clock, [] { return 46000.0; }};
  TGPSDataCollector gpsc{clock, [] { return 46000.0; }};
  std::unique_ptr<app::TMainFormCore> core;
  Shell() {
    app::TMainFormCore::Ports p;
    p.views = &views;
    p.ui = &ui;
    p.clock = &clock;
    p.now = [] { return 46000.0; };
    core = std::make_unique<app::TMainFormCore>(std::move(p));
    core->SetRDSC(&rdsc);
    core->SetGPSC(&gpsc);
    // The tuned frequency and the ready flags are set directly, with no device start-up.
    core->_AppConfig.TUNER_LastFreq = 9850;
    core->FAppReady = true;
    core->FLastFreqIsSet = true;
    core->FLastFreq = 9850;
  }
};

void BM_DispatchRsq(benchmark::State& state) {
  Shell s;
  const auto f = Frame(zk2pt::RSQ, replay::syntheticRsq(9850));
  for (auto _ : state) {
    s.clock.advanceMs(10);  // the RDS silence and the level alert see time pass
    s.core->ProcessPacket(zk2pt::RSQ, f, 46000.0, 1.0);
  }
}
BENCHMARK(BM_DispatchRsq);

void BM_DispatchRds(benchmark::State& state) {
  Shell s;
  std::vector<std::vector<uint8_t>> frames;
  // Four 0A groups, one per segment: the TP bit, PTY 10 and the music bit sit in block B beside
  // the segment address (0 to 3), and block D holds two characters of the 8-character name, "ZK",
  // " T", "ES", "T ".
  const char* ps = "ZK TEST ";
  for (int seg = 0; seg < 4; ++seg) {
    std::vector<uint8_t> r(24, 0);
    r[2] = 2;
    const uint16_t blocks[4] = {
        0xD3C2, static_cast<uint16_t>((1 << 10) | (10 << 5) | (1 << 3) | seg), 0xE0CD,
        static_cast<uint16_t>((uint8_t(ps[2 * seg]) << 8) | uint8_t(ps[2 * seg + 1]))};
    for (int i = 0; i < 4; ++i) writeBE<uint16_t>(r.data() + 8 + 2 * i, blocks[i]);
    frames.push_back(Frame(zk2pt::RDS, r));
  }
  size_t i = 0;
  for (auto _ : state) {
    // i++ & 3 cycles through the four segments, so the collector keeps seeing the whole name
    // repeated.
    s.core->ProcessPacket(zk2pt::RDS, frames[i++ & 3], 46000.0, 1.0);
  }
}
BENCHMARK(BM_DispatchRds);

void BM_RecordIQPacket(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zk_bench_shell_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    Shell s;
    s.ui.file = (dir / "bench.zrs").string();
    // Any path is reported to have 2^40 bytes free, so the temporary disk's real free space plays
    // no part.
    s.core->MakeRecordWriter = [](const std::string& name) {
      replay::ReplayWriterOptions o;
      o.freeSpace = [](const std::string&) { return int64_t{1} << 40; };
      return std::make_unique<replay::TReplayStreamWriter>(name, o);
    };
    // Recording asks AskSaveFile for its file and so gets s.ui.file; the second toggle after the
    // loop ends the recording.
    s.core->ToggleRecordMode();
    std::vector<std::vector<uint8_t>> frames;
    // Eight distinct packets, cycled with i & 7; i is raised first, so the first packet sent is
    // frames[1].
    for (uint32_t i = 0; i < 8; ++i) frames.push_back(Frame(zk2pt::IQ, replay::syntheticIQ(i)));
    size_t i = 0;
    for (auto _ : state) {
      ++i;
      // Each packet is 1e-7 day (about 8.6 ms) later by time stamp and 0.01 s later by offset.
      s.core->ProcessPacket(zk2pt::IQ, frames[i & 7], 46000.0 + double(i) * 1e-7, double(i) * 0.01);
    }
    // Only the payload counts, the frame less its overhead.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frames[0].size() - kZK2PacketOverhead));
    s.core->ToggleRecordMode();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_RecordIQPacket)->Unit(benchmark::kMicrosecond);

}  // namespace
