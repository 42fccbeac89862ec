/*
 * Forwards the campaign code's queries and commands to the main form mf_. Each method returns a
 * neutral value when there is no main form or the part it needs is missing: 0, false, null, an
 * average signal, a tuner step of 100, or a member config. SetupInfo assembles device, program and
 * tuner facts into one TCampaignSetup, and SystemLog lets a handler take over the main form's
 * change log.
 */
#include "campaigns/gui/main_form_host.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/datetime.h"
#include "core/text_format.h"
#include "data/meters/visual_value.h"
#include "data/signal/signal.h"
#include "data/signal/signal_store.h"
#include "link/receiver_connection.h"
#include "link/zk2_records.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {

namespace {
// The change code of a system-log text.
}  // namespace

TConfigData& TMainFormCampaignHost::Settings() {
  TConfigData* cfg = mf_ ? mf_->GetAppConfig() : nullptr;
  // Without a main form or its config, a member config is returned, so callers always get a
  // reference.
  return cfg ? *cfg : fallback_;
}

int TMainFormCampaignHost::GetLastFreq() { return mf_ ? mf_->GetLastFreq() : 0; }

void TMainFormCampaignHost::SetFreq(int freq10k) {
  // Clamped before the 16-bit cast: 70000 becomes 65535 rather than wrapping to 4464, and
  // negatives become 0.
  if (mf_) mf_->SetFreq(uint16_t(std::clamp(freq10k, 0, 0xFFFF)));
}

void TMainFormCampaignHost::SetSourceInput(TTunerSource source) {
  if (mf_) mf_->SetSourceInput(source);
}

bool TMainFormCampaignHost::GetDSPConfig(TFTDIConfig& config) {
  TFTDIConnA* conn = mf_ ? mf_->GetFTDI() : nullptr;
  // Returns false without a connection, and config is then left as it was.
  if (!conn) return false;
  config = conn->Config();
  return true;
}

void TMainFormCampaignHost::SetDSPConfig(const TFTDIConfig& config) {
  if (TFTDIConnA* conn = mf_ ? mf_->GetFTDI() : nullptr) conn->SetConfig(config);
}

void TMainFormCampaignHost::BandScan(TBandScanInnerCommand& cmd) {
  if (mf_) mf_->BandScan(cmd);
}

void TMainFormCampaignHost::AlertForm(TAlertFlagSet raiseHeld, TAlertFlagSet clearHeld,
                                      TAlertFlagSet oneShot) {
  if (mf_) mf_->AlertForm(raiseHeld, clearHeld, oneShot);
}

bool TMainFormCampaignHost::SchedulerOrReplay() { return mf_ && mf_->GetSchedulerOrReplay(); }

const TCustomSignalHistory* TMainFormCampaignHost::BandScanHistory() {
  TsigBandScan* sig = mf_ ? mf_->GetSigBandScan() : nullptr;
  return sig ? &sig->History() : nullptr;
}

const TCustomSignalHistory* TMainFormCampaignHost::BandScanSmoothHistory() {
  TsigBandScan* sig = mf_ ? mf_->GetSigBandScan() : nullptr;
  return sig ? sig->GetHistoryEx(1) : nullptr;
}

TSignalType TMainFormCampaignHost::BandScanOnSignal() {
  TsigBandScan* sig = mf_ ? mf_->GetSigBandScan() : nullptr;
  // Without a band-scan signal the defaults are the average signal type and a tuner step of 100.
  return sig ? sig->OnSignal() : TSignalType::stAverage;
}

double TMainFormCampaignHost::BandScanTunerStep() {
  TsigBandScan* sig = mf_ ? mf_->GetSigBandScan() : nullptr;
  return sig ? sig->TunerStep() : 100.0;
}

const TAvgPeak* TMainFormCampaignHost::FindAP(int meterId) { return mf_ ? mf_->FindAP(meterId) : nullptr; }

std::string TMainFormCampaignHost::MeterUnits(int meterId) {
  const TVisualValueB* d =
      FindVisualValue(TSignalStore::Definitions(mf_ ? mf_->GetAppConfig() : nullptr), meterId);
  // Empty text when the meter has no definition.
  return d ? d->UnitsText() : std::string();
}

const rds::TRDSDataCollector* TMainFormCampaignHost::RDSCollector() { return mf_ ? mf_->GetRDSC() : nullptr; }

// Any nonzero stereo indicator counts as stereo.
bool TMainFormCampaignHost::Stereo() { return mf_ && mf_->GetStereo() != 0; }

TCampaignSetup TMainFormCampaignHost::SetupInfo() {
  TCampaignSetup s;
  // The device information is all zeros until the receiver's answer came.
  if (const TZK2_ANS_INFO* info = mf_ ? mf_->GetDeviceInfo() : nullptr; info && info->Serial[0] != 0) {
    std::copy(std::begin(info->Serial), std::end(info->Serial), s.Serial.begin());
    // strnlen bounds the read to the field, since the firmware text need not end in a zero byte
    // inside it.
    s.FirmwareVersion =
        VersionTextToInt(std::string(info->APP_FW1, strnlen(info->APP_FW1, sizeof info->APP_FW1)));
  }
  // Tuner values come from Settings(), so without a main form they are the fallback's; serial and
  // firmware keep their defaults until the device has answered.
  const TConfigData& cfg = Settings();
  s.ProgramVersion = GetExeVersion();
  s.SSE = CpuSupportsSSE();
  s.TunerSpace = cfg.TUNER_Space;
  s.Deemphasis = uint8_t(cfg.TUNER_Deemphasis);
  s.IFBandwidth = uint8_t(cfg.TUNER_IFBandwidth);
  // The flag is stored as 1 or 0.
  s.ForcedMono = cfg.TUNER_ForcedMono ? 1 : 0;
  return s;
}

void TMainFormCampaignHost::SystemLog(const std::string& text) {
  // A set OnSystemLog replaces the main form's change log; with neither, the text is dropped.
  if (OnSystemLog)
    OnSystemLog(text);
  else if (mf_)
    mf_->RegisterChange(db::kChangeText, QString::fromStdString(text));
}

double TMainFormCampaignHost::Now() { return NowLocal(); }

}  // namespace zk::campaigns
