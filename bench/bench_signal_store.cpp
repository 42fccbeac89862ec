// The signal store at full rate without drawing: an hour of statistics
// messages (8 headers each, every 10 ms) and signal-quality records (every
// 100 ms), with a history for every meter definition.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "core/clock.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/signal_store.h"
#include "link/zk2_records.h"

namespace {

using namespace zk;

// Settled data, every calibration factor 1.0, the AGC value kept in agc, and a DSP configuration
// that reads back whatever was last set.
struct Host final : IStoreHost {
  TConfigData cfg = kDefaultConfigData;
  TVisualValueList defs = CopyDefaultVisualValues();
  TDeviceCalibration cal{};
  float agc = 0;
  TFTDIConfig dsp;
  Host() {
    // The config points at this object's own defs, so a copied Host would keep pointing into the
    // original.
    cfg.VisualValues = &defs;
    cal.Cal.kMPX = cal.Cal.kRDS = cal.Cal.kPILOT = 1.0f;
    cal.Cal.kLPR = cal.Cal.kLMR = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f;
  }
  bool DataSettled() override { return true; }
  int32_t CalibrationValid() override { return 0; }
  const TDeviceCalibration* DevCalibration() override { return &cal; }
  TConfigData* AppConfig() override { return &cfg; }
  float GetAgcAtt() override { return agc; }
  void SetAgcAtt(float v) override { agc = v; }
  void SetPGA(float) override {}
  void SetFMLNA(float) override {}
  void SetStereo(int32_t) override {}
  void SetQuality(double) override {}
  bool GetDSPConfig(TFTDIConfig& c) override {
    c = dsp;
    return true;
  }
  void SetDSPConfig(const TFTDIConfig& c) override { dsp = c; }
};

// Counts what the views would be told, so that the pushes cost something real.
struct Counter final : ISignalPushTarget {
  // Both kinds of push add to the same count.
  long n = 0;
  void UpdateSignals(bool) override { ++n; }
  void UpdateMPXPowerSignal(bool) override { ++n; }
};

void BM_SignalStoreHour(benchmark::State& state) {
  ManualClock clock(0);
  Host host;
  TSignalStore store(host, clock);
  store.ApplyDefinitions(host.defs);
  Counter push;
  store.AddPushTarget(&push);
  // One header per destination, eight in all, each filled again and handed to the store in every
  // iteration.
  std::array<TDataBuffer, 8> headers{};
  const TDestBuffer dests[8] = {dbStereoDecoderIN, dbFIR57, dbFIR15,   dbFIR19, dbGain,
                                dbDmphL,           dbDmphR, dbLoudness};
  for (int i = 0; i < 8; ++i) initDataBuffer(headers[i], dests[i]);
  TZK2_RSQ rsq{};
  rsq.RSQ.RESP2 = 0x30;
  rsq.RSQ.SNR = 30;
  rsq.ACF.CHANBW = 100;
  double ts = 46000.0;
  long msg = 0;
  for (auto _ : state) {
    // x grows by 0.001 per message, so the sines repeat about every 6283 messages (about 63 s).
    const double x = msg * 0.001;
    for (TDataBuffer& h : headers) {
      h.TimeStamp = ts;
      h.VMax = static_cast<float>(0.6 + 0.2 * std::sin(x));
      h.VMin = -h.VMax;
      h.VMaxAbs = h.VMax;
      h.FAvgValue = -23 + std::sin(x);
      h.FPeakMin = -25;
      h.FPeakMax = -20;
      // The MPX power is marked ready only after the first 6001 messages, that is after about 60
      // s.
      h.MPXPowerReady = msg > 6000;
      h.MPXPowerSum = kMPXPowerRef * (1.0 + 0.1 * std::sin(x));
      store.AddDSPStatData(h);
    }
    // Every tenth message, so every 100 ms: RSSI runs 40 to 46 and MULT runs 0 to 19.
    if (msg % 10 == 0) {
      rsq.RSQ.RSSI = static_cast<int8_t>(40 + msg % 7);
      rsq.RSQ.MULT = static_cast<uint8_t>(msg % 20);
      store.Do_RSQ(&rsq, ts);
    }
    // The time stamp is a day fraction; both it and the clock move on by 10 ms.
    ts += 0.01 / 86400.0;
    clock.advanceMs(10);
    ++msg;
  }
  // One item per message of eight headers.
  state.SetItemsProcessed(state.iterations());
  // Shows how many raw samples signal 104's history holds at the end of the hour.
  state.counters["samples_104"] = store.FindSig(104)->History().GetSamplesCount(TSignalType::stRAW);
  benchmark::DoNotOptimize(push.n);
}
// One hour: 360,000 statistics messages and 36,000 RSQ records.
BENCHMARK(BM_SignalStoreHour)->Iterations(360000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
