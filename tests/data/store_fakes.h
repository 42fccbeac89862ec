/*
 * Test doubles that stand in for the signal store's host and its push targets. StoreHostSpy
 * answers queries from public fields that a test sets before the call, and logs setters with an
 * effect as strings in its calls vector. PushSpy and RefreshSpy append to a log vector that the
 * test owns and passes in, so several targets can share one log and their interleaving can be
 * checked. StatHeader builds a buffer header with a chosen timestamp.
 */
#pragma once
// A main window and push targets for the signal store: answers from plain
// fields, and every call that does something recorded in order.
#include <string>
#include <vector>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "data/signal/signal_store.h"

namespace zk::test {

struct StoreHostSpy final : IStoreHost {
  bool settled = true;
  int32_t calValid = 0;
  TDeviceCalibration cal{};
  TConfigData cfg = kDefaultConfigData;
  TVisualValueList defs = CopyDefaultVisualValues();
  bool connected = true;
  TFTDIConfig dsp;
  float agcAtt = 0;
  double quality = 0;
  std::vector<std::string> calls;

  StoreHostSpy() {
    // defs is a member, so a copied or moved spy's cfg still points at the original's defs; use
    // each spy in place.
    cfg.VisualValues = &defs;
    // All seven listed factors start at 1.0 rather than the zero left by value-initialising cal.
    cal.Cal.kMPX = cal.Cal.kRDS = cal.Cal.kPILOT = 1.0f;
    cal.Cal.kLPR = cal.Cal.kLMR = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f;
  }
  bool DataSettled() override { return settled; }
  int32_t CalibrationValid() override { return calValid; }
  const TDeviceCalibration* DevCalibration() override { return &cal; }
  TConfigData* AppConfig() override { return &cfg; }
  float GetAgcAtt() override { return agcAtt; }
  void SetAgcAtt(float v) override { agcAtt = v; }
  // int(v) truncates toward zero, so SetPGA(2.7f) logs "SetPGA(2)".
  void SetPGA(float v) override { calls.push_back("SetPGA(" + std::to_string(int(v)) + ")"); }
  void SetFMLNA(float v) override { calls.push_back("SetFMLNA(" + std::to_string(int(v)) + ")"); }
  void SetStereo(int32_t v) override { calls.push_back("SetStereo(" + std::to_string(v) + ")"); }
  void SetQuality(double v) override { quality = v; }
  bool GetDSPConfig(TFTDIConfig& c) override {
    // When disconnected, c is left untouched and dsp is not read.
    if (!connected) return false;
    c = dsp;
    return true;
  }
  void SetDSPConfig(const TFTDIConfig& c) override {
    dsp = c;
    // The whole config is stored, but only PlayMono reaches the log.
    calls.push_back(std::string("SetConfig(PlayMono=") + (c.PlayMono ? "1" : "0") + ")");
  }
};

// Records every push with the name of the target.
struct PushSpy final : ISignalPushTarget {
  PushSpy(std::string n, std::vector<std::string>& log) : name(std::move(n)), log(log) {}
  std::string name;
  // Held by reference: the vector must outlive the spy.
  std::vector<std::string>& log;
  void UpdateSignals(bool instant) override { log.push_back(name + ".UpdateSignals(" + b(instant) + ")"); }
  void UpdateMPXHistSignal(bool instant) override { log.push_back(name + ".MPXHist(" + b(instant) + ")"); }
  void UpdateLoudnessSignal(bool instant) override { log.push_back(name + ".Loudness(" + b(instant) + ")"); }
  void UpdateMultipathSignal(bool instant) override {
    log.push_back(name + ".Multipath(" + b(instant) + ")");
  }
  void UpdateMPXPowerSignal(bool instant) override { log.push_back(name + ".MPXPower(" + b(instant) + ")"); }
  // Only the settled flag is logged; the record and the double are dropped.
  void UpdateRSQ(const TZK2_RSQ&, double, bool settled) override {
    log.push_back(name + ".UpdateRSQ(" + b(settled) + ")");
  }
  static std::string b(bool v) { return v ? "1" : "0"; }
};

// The graphs tab's part: every refresh of the histories, as "Refresh".
struct RefreshSpy final : ISignalPushTarget {
  explicit RefreshSpy(std::vector<std::string>& log) : log(log) {}
  std::vector<std::string>& log;
  // Only SignalsRefreshed is overridden here.
  void SignalsRefreshed() override { log.push_back("Refresh"); }
};

// A statistics header of one buffer.
inline TDataBuffer StatHeader(TDestBuffer dest, double ts = 46000.5) {
  TDataBuffer b{};
  // initDataBuffer sets up the header for dest first; the timestamp is then overwritten after it.
  initDataBuffer(b, dest);
  b.TimeStamp = ts;
  return b;
}

}  // namespace zk::test
