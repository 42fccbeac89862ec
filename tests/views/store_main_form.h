#pragma once
// The recording fake main window with a signal store behind FindSig and
// FindAP, and settings, meter definitions and calibration of its own. The
// store reads the fake's answers as the shell core's store reads the shell.
#include "core/clock.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/signal_store.h"
#include "link/zk2_records.h"
#include "support/fake_main_form.h"

namespace zk::test {

class StoreMainForm : public FakeMainForm {
 public:
  // withHistories: the store already has a history per definition, as after
  // the shell's first configuration broadcast.
  explicit StoreMainForm(Clock& clock, bool withHistories = true)
      : storeHost(*this), store(storeHost, clock) {
    cfg.VisualValues = &defs;
    appConfig = &cfg;
    appVisConfig = &vis;
    cal.Version = 2;
    cal.Cal.kMPX = cal.Cal.kRDS = cal.Cal.kPILOT = 1.0f;
    cal.Cal.kLPR = cal.Cal.kLMR = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f;
    devCalibration = &cal;
    if (withHistories) store.ApplyDefinitions(defs);
  }
  TCustomSignal* FindSig(int32_t id) override { return store.FindSig(id); }
  TAvgPeak* FindAP(int32_t id) override { return store.FindAP(id); }

  // The fake's fields as the store's shell; no connection.
  struct Host final : IStoreHost {
    explicit Host(FakeMainForm& f) : f(f) {}
    FakeMainForm& f;
    bool DataSettled() override { return f.GetDataSettled(); }
    int32_t CalibrationValid() override { return f.GetCalibrationValid(); }
    const TDeviceCalibration* DevCalibration() override { return f.GetDevCalibration(); }
    TConfigData* AppConfig() override { return f.GetAppConfig(); }
    float GetAgcAtt() override { return f.GetAgcAtt(); }
    void SetAgcAtt(float v) override { f.SetAgcAtt(v); }
    void SetPGA(float v) override { f.SetPGA(v); }
    void SetFMLNA(float v) override { f.SetFMLNA(v); }
    void SetStereo(int32_t v) override { f.SetStereo(v); }
    void SetQuality(double v) override { f.SetQuality(v); }
    bool GetDSPConfig(TFTDIConfig&) override { return false; }
    void SetDSPConfig(const TFTDIConfig&) override {}
  };

  TConfigData cfg = kDefaultConfigData;
  TVisualConfigData vis = kDefaultVisualConfigData;
  TVisualValueList defs = CopyDefaultVisualValues();
  TDeviceCalibration cal{};
  Host storeHost;
  TSignalStore store;
};

}  // namespace zk::test
