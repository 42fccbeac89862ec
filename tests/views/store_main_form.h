#pragma once
// The recording fake main window with a signal store behind FindSig and
// FindAP, and settings, meter definitions and calibration of its own.
#include "core/clock.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "support/fake_main_form.h"
#include "views/tabs/graphs/signal_store.h"
#include "views/tabs/graphs/store_host.h"

namespace zk::test {

class StoreMainForm : public FakeMainForm {
 public:
  explicit StoreMainForm(Clock& clock) : storeHost(this), store(storeHost, clock) {
    cfg.VisualValues = &defs;
    appConfig = &cfg;
    appVisConfig = &vis;
    cal.Version = 2;
    cal.Cal.kMPX = cal.Cal.kRDS = cal.Cal.kPILOT = 1.0f;
    cal.Cal.kLPR = cal.Cal.kLMR = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f;
    devCalibration = &cal;
    store.ApplyDefinitions(defs);
  }
  TCustomSignal* FindSig(int32_t id) override { return store.FindSig(id); }
  TAvgPeak* FindAP(int32_t id) override { return store.FindAP(id); }

  TConfigData cfg = kDefaultConfigData;
  TVisualConfigData vis = kDefaultVisualConfigData;
  TVisualValueList defs = CopyDefaultVisualValues();
  TDeviceCalibration cal{};
  views::TMainFormStoreHost storeHost;
  views::TSignalStore store;
};

}  // namespace zk::test
