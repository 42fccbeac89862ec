/*
 * Adapts the main-window interface to the signal store's host interface by forwarding each call to
 * mf_. mf_ may be null and can be replaced later with SetMainForm. While it is null, the getters
 * give fixed answers: not settled, calibration 2, null pointers and zero attenuation. The setters
 * do nothing then. The store can therefore be built and used before the main window exists.
 */
#pragma once
// The signal store's view of the main window: the main-window interface,
// with the connection's DSP settings read and written through GetFTDI.
#include "ui/frames/main_form_intf.h"
#include "views/tabs/graphs/signal_store.h"

namespace zk::views {

class TMainFormStoreHost final : public IStoreHost {
 public:
  explicit TMainFormStoreHost(ui::ICustomZK2MainForm* mainForm) : mf_(mainForm) {}
  void SetMainForm(ui::ICustomZK2MainForm* mainForm) { mf_ = mainForm; }

  bool DataSettled() override { return mf_ && mf_->GetDataSettled(); }
  int32_t CalibrationValid() override { return mf_ ? mf_->GetCalibrationValid() : 2; }
  const TDeviceCalibration* DevCalibration() override { return mf_ ? mf_->GetDevCalibration() : nullptr; }
  TConfigData* AppConfig() override { return mf_ ? mf_->GetAppConfig() : nullptr; }
  float GetAgcAtt() override { return mf_ ? mf_->GetAgcAtt() : 0.0f; }
  void SetAgcAtt(float v) override {
    if (mf_) mf_->SetAgcAtt(v);
  }
  void SetPGA(float v) override {
    if (mf_) mf_->SetPGA(v);
  }
  void SetFMLNA(float v) override {
    if (mf_) mf_->SetFMLNA(v);
  }
  void SetStereo(int32_t v) override {
    if (mf_) mf_->SetStereo(v);
  }
  void SetQuality(double v) override {
    if (mf_) mf_->SetQuality(v);
  }
  bool GetDSPConfig(TFTDIConfig& cfg) override;
  void SetDSPConfig(const TFTDIConfig& cfg) override;

 private:
  ui::ICustomZK2MainForm* mf_;
};

}  // namespace zk::views
