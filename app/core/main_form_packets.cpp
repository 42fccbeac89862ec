// Packet dispatch: signal quality, RDS (received and software-decoded), GPS,
// seek and band-scan packets; the raw, summary and change logs of RDS; and
// the recording step that writes packets into the replay stream.
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>

#include "app/core/main_form_core.h"
#include "core/delphi_format.h"
#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_group_input.h"
#include "link/zk2_commands.h"
#include "storage/replay/replay_format.h"

namespace zk::app {

namespace {

constexpr size_t kRdsRecordSize = 24;
constexpr int64_t kRdsSilenceMs = 1000;
constexpr int64_t kLevelHoldMs = 1000;
constexpr int64_t kRecordBlinkMs = 500;
constexpr int32_t kSigRFLevel = 100;

}  // namespace

// --- dispatch -------------------------------------------------------------------------------

void TMainFormCore::ProcessPacket(int32_t type, std::span<const uint8_t> frame, double ts, double hrts,
                                  int64_t streamPos) {
  if (frame.size() < 20) {  // header and stop magic at least
    dropped();
    return;
  }
  const std::span<const uint8_t> payload = PacketPayload(frame);
  switch (type) {
    case zk2pt::RDS:
      // On the MPX input the receiver's own decoder still hears the tuned
      // station; the measured signal's groups are the software decoder's.
      if (_AppConfig.TUNER_Source != TTunerSource::tsrcMPX) Do_RDS(payload, ts, true, streamPos);
      break;
    case zk2pt::RSQ:
      Do_RSQ(payload, ts);
      break;
    case zk2pt::Answer:
      onAnswer(payload);
      break;
    case zk2pt::BandScanLegacy:
      Do_BandScan(payload);
      break;
    case zk2pt::GPS:
      Do_GPS(payload);
      break;
    case zk2pt::InfoRequest:
      queue(zk2cmd::Simple(zk2op::DeviceInfo));
      break;
    case zk2pt::BandScan:
      Do_BandScan2(payload);
      break;
    case zk2pt::Seek:
      Do_Seek(payload, ts);
      break;
    case zk2pt::ReplayRSQ:
      if (const auto r = DecodeReplayPayload(payload))
        Do_RSQ(r->Payload, r->TimeStamp);
      else
        dropped();
      break;
    case zk2pt::MPX:
    case zk2pt::ReplayMPX:
      // The selected MPX input's audio is here: what follows is its audio.
      if (!FMpxAudio && _AppConfig.TUNER_Source == TTunerSource::tsrcMPX) {
        FMpxAudio = true;
        followAudioFreq();
        // The antenna's last samples came until now: the input's own
        // loudness starts here, without the antenna's in its window.
        FSignalStore->RestartLoudness();
      }
      break;
    default:
      break;
  }
  recordingStep(type, payload, ts, hrts);
  if (_AppConfig.TUNER_Source == TTunerSource::tsrcMPX) resetAlertPanel();
}

void TMainFormCore::recordingStep(int32_t type, std::span<const uint8_t> payload, double ts, double hrts) {
  if (!_RecordMode || !FRSW) return;
  if (nowMs() - FLastRMButtonTick > kRecordBlinkMs) {
    FLastRMButtonTick = nowMs();
    if (views_) views_->BlinkRecordButton();
  }
  if (type == zk2pt::GPS) {
    // No chunk: every later chunk carries the last fix in its header.
    if (_GPSC) {
      replay::TRSGPS& g = FRSW->RSCH.GPS;
      g.UTCDateTime = _GPSC->UTCDateTime();
      g.Lat = _GPSC->Lat();
      g.Lon = _GPSC->Lon();
      g.Altitude = _GPSC->Altitude();
      g.Fix = _GPSC->Fix();
      g.Speed = _GPSC->Speed();
      g.HAccuracy = _GPSC->HAccuracy();
    }
    return;
  }
  if (!GetAppReady()) return;
  bool compress = true;
  switch (type) {
    case zk2pt::IQ:
    case zk2pt::MPX:
    case zk2pt::BandScan:
      break;
    case zk2pt::RSQ:
      compress = false;
      break;
    default:
      return;
  }
  try {
    FRSW->WriteChunk(type, payload.data(), static_cast<uint32_t>(payload.size()), compress, ts, hrts);
  } catch (const std::exception& e) {
    // A file that cannot be written stays so: stop, rather than fail on every
    // packet. The recording keeps the chunks it holds.
    recordFailure_ = e.what();
  }
  if (!recordFailure_.empty()) {
    const std::string text = "Recording stopped: " + recordFailure_;
    recordFailure_.clear();
    ReportFailure("RECORD_FAILED", text);
    stopRecording();
  }
}

// --- signal quality ------------------------------------------------------------------------------

void TMainFormCore::resetAlertPanel() {
  FBadLevelTime.reset();
  FGoodLevelTime.reset();
  showAlertPanel(std::nullopt);
}

// The window hears of a change only. Its blink timer ticks every 500 ms from
// when it is enabled; enabled again with every record (about every 180 ms)
// it would never tick, and the panel would never show.
void TMainFormCore::showAlertPanel(std::optional<std::string> caption) {
  if (!ui_ || caption == FAlertShown) return;
  FAlertShown = caption;
  ui_->SetAlertPanel(caption.value_or(""), caption.has_value());
}

// A level must stay in its new range for more than a second before the panel changes.
void TMainFormCore::rfLevelAlert() {
  if (_AppConfig.TUNER_Source == TTunerSource::tsrcMPX) {
    resetAlertPanel();
    return;
  }
  const TAvgPeak* ap = FSignalStore->FindAP(kSigRFLevel);
  const double level = ap ? ap->Average() : std::numeric_limits<double>::quiet_NaN();
  if (std::isnan(level)) {
    // No level of the station now tuned (a retune, a new input, a scan or a
    // replay emptied the averager): nothing to warn of, and the last
    // channel's warning goes. The station's own level starts afresh.
    resetAlertPanel();
    return;
  }
  const int64_t now = nowMs();
  auto bad = [&](const char* caption) {
    if (!FBadLevelTime) {
      FBadLevelTime = now;
      FGoodLevelTime.reset();
    } else if (now - *FBadLevelTime > kLevelHoldMs) {
      showAlertPanel(caption);
    }
  };
  if (level < 20) {
    bad("RF Level is too LOW!");
  } else if (level <= 100) {
    if (!FGoodLevelTime) {
      FBadLevelTime.reset();
      FGoodLevelTime = now;
    } else if (now - *FGoodLevelTime > kLevelHoldMs) {
      showAlertPanel(std::nullopt);
    }
  } else {
    bad("RF Level is too HIGH!");
  }
}

void TMainFormCore::Do_RSQ(std::span<const uint8_t> data, double ts) {
  const auto rsq = DecodeRsqPacket(data);
  if (!rsq) {
    dropped();
    return;
  }
  if (!GetAppReady() || FInBandScan || FInSeek || !rsq->RSQ.Valid()) return;
  rfLevelAlert();
  if (!FLastFreqIsSet) {
    // A recording's own report is the station: after a jump nothing else
    // says which it is, and there is no receiver to tune.
    if (_ReplayMode) _AppConfig.TUNER_LastFreq = rsq->RSQ.FREQ;
    const int32_t f = _AppConfig.TUNER_LastFreq;
    if (rsq->RSQ.FREQ != f) {
      // Still the previous station: ask again, and show nobody this record.
      SetFreq(static_cast<uint16_t>(std::clamp(f, 0, 0xFFFF)));
      return;
    }
    FLastFreq = f;
    FLastFreqIsSet = true;
    FRdsChangeLog.NewStation();
    followAudioFreq();
    if (views_) views_->ClearRDSMini();
    AlertForm({}, {}, {afgFreqChange});
    FLastRecRDS = nowMs();
    if ((_AppConfig.LOG_RDSCHANGE & 1u) && (_AppConfig.LOG_RDSCHANGE1 & 1u)) {
      uint8_t khz[4];
      writeLE<int32_t>(khz, FLastFreq * 10);
      RegisterChange(kChangeFrequency, khz, 4);
    }
    storeTunedStation();
  }
  for (TViewSlot s : kRsqFanOut) {
    if (s == tbGraphs) FSignalStore->Do_RSQ(&*rsq, ts);
    if (views_) views_->Do_RSQ(s, *rsq, ts);
  }
  if (nowMs() - FLastRecRDS > kRdsSilenceMs) {
    // No RDS for a second: the views see an empty group.
    uint8_t empty[kRdsRecordSize] = {};
    empty[2] = 2;
    Do_RDS(empty, ts, false);
  }
}

// --- RDS -------------------------------------------------------------------------------------------

int32_t TMainFormCore::rdsFreqKHz() const {
  if (_AppConfig.TUNER_Source == TTunerSource::tsrcMPX) return 1;
  return FLastFreqIsSet ? FLastFreq * 10 : 0;
}

// Until the receiver has confirmed a tuning (just tuned, in a band scan or a
// seek, back from a replay) the groups may still be another station's, and
// no frequency is known to file them under: they are shown, not logged. This
// holds for the change log too, whose rows are read in order under the last
// frequency row. Nothing of the new station is lost by it: the confirmation
// clears the collector, which then reports every field of the station anew,
// after its frequency row.
bool TMainFormCore::rdsLoggable() const { return !_ReplayMode && rdsFreqKHz() != 0; }

void TMainFormCore::Do_RDS(std::span<const uint8_t> data, double ts, bool isHard, int64_t streamPos) {
  if (!GetAppReady()) return;
  const auto r = DecodeRdsPacket(data);
  if (!r) {
    dropped();
    return;
  }
  rds::RDSGroupInput g;
  for (int i = 0; i < 4; ++i) {
    g.Blocks[i] = r->Group.Blocks[i];
    g.Levels[i] = r->Group.BlocksE[i];
  }
  // The statistics and the raw log time a group by when it went out, not by
  // when it was handed over (groups come in bursts). The empty group that
  // stands for no RDS keeps its hand-over.
  const double groupTime =
      r->Valid && !g.IsZero() ? FRdsClock.GroupTime(streamPos, ts, !isHard, !_ReplayMode) : ts;
  const TConfigData& c = _AppConfig;
  if (rdsLoggable() && (c.LOG_RDSRAW & 1u)) writeRawRds(data, ts, groupTime);
  if (_RDSC) {
    if (r->Valid) {
      const auto bytes = g.Bytes();
      _RDSC->AddData(bytes.data(), static_cast<int>(bytes.size()), groupTime, rds::kRDSInputGroup);
    }
    _RDSC->SetRDSMode(c.APP_RDSMode);
    for (TViewSlot s : kRdsFanOut) {
      if (s == tbGraphs) FSignalStore->AddRDSData(*_RDSC);
      if (views_) views_->AddRDSData(s, *_RDSC);
    }
    if (rdsLoggable() && (c.LOG_RDSEXT & 1u) && nowMs() - FLastSumLog > int64_t{c.LOG_RDSEXTTIME} * 60000)
      writeRdsSummary();
    if (rdsLoggable() && (c.LOG_RDSCHANGE & 1u) && (c.LOG_RDSCHANGE1 & 1u)) logRdsChanges();
    if (ui_ && ui_->DebugPanelVisible()) {
      const int64_t n = _RDSC->GetChangeCount();
      ui_->SetDebugLine("RDSC", DelphiFormat("Change Count=%d, History Change Count=%d, Cache=%d",
                                             {n, n, int64_t{_RDSC->GetCacheChangeCount()}}));
    }
    _RDSC->ClearChanges();
  }
  FLastRecRDS = nowMs();
}

// The row gets its own copy with the blocks as little-endian words; the
// packet's bytes belong to the connection and are never written.
void TMainFormCore::writeRawRds(std::span<const uint8_t> record, double ts, double groupTime) {
  if (!db_) return;
  if (!FRawRow) FRawRow = std::make_shared<db::TRDSRawLogRecord>();
  db::TRDSRawLogRecord& row = *FRawRow;
  row.ID = 0;
  row.DTC = ts;
  row.DTM = groupTime;
  row.FREQ = rdsFreqKHz();
  const auto stored = rds::RawGroupRecordFromReceiverPacket(record);
  row.Data.assign(stored.begin(), stored.end());
  LST_RDSRAWLOG.clear();
  LST_RDSRAWLOG.push_back(FRawRow);
  writeRdsList(db::LIST_RDSRAWLOG, rawWriteFailing_);
}

void TMainFormCore::writeRdsSummary() {
  if (!db_ || !_RDSC) return;
  if (!FTRSR) FTRSR = std::make_shared<db::TRDSSummaryRecord>();
  db::TRDSSummaryRecord& s = *FTRSR;
  const rds::TRDSDataCollector& r = *_RDSC;
  s.ID = 0;
  s.DTC = now();
  s.Flags = 0;
  s.Freq = rdsFreqKHz();
  s.PI = r.PI();
  s.TP = r.TP();
  s.TA = r.TA();
  s.MS = r.MS();
  s.PTY = r.PTY();
  // The texts as the change log stores them, once received whole: a row
  // written while a text is still coming in (just after a tune, or after a
  // switch to a new text) holds it empty, never the part received.
  s.PS = r.WholePS();
  for (int i = 0; i < 4; ++i) s.DI[i] = r.DI(i);
  s.RTA = r.WholeRTA();
  s.RTB = r.WholeRTB();
  s.CTDate = static_cast<int32_t>(r.MJD());
  s.CTTime = static_cast<int32_t>(r.HMS());
  s.AF = r.AF();
  LST_RDSRAWLOG.clear();
  LST_RDSRAWLOG.push_back(FTRSR);
  writeRdsList(db::LIST_RDSSUMMARYLOG, summaryWriteFailing_);
  FLastSumLog = nowMs();
}

// One row per group: a database that went away is reported once per run of
// failures, not once per group; the next success re-arms the report.
void TMainFormCore::writeRdsList(int listId, bool& failing) {
  try {
    db_->WriteList(listId, LST_RDSRAWLOG);
    failing = false;
  } catch (const std::exception& e) {
    if (!failing) {
      const std::string text = "Database write failed: list " + std::to_string(listId) + ": " + e.what();
      if (messages_)
        messages_->ShowMessage(listId == db::LIST_RDSRAWLOG ? "DBWRITE_RDSRAW" : "DBWRITE_RDSSUM", text);
      std::cerr << text << '\n';
    }
    failing = true;
  }
  LST_RDSRAWLOG.clear();
}

void TMainFormCore::logRdsChanges() {
  const uint32_t masks = _AppConfig.LOG_RDSCHANGE1;
  for (int i = 0; i < _RDSC->GetChangeCount(); ++i) {
    const DataChangePtr ch = _RDSC->GetChange(i);
    if (ch && FRdsChangeLog.Take(ch->GetID(), ch->Bytes(), masks))
      RegisterChange(ch->GetID(), ch->GetData(), ch->GetDataSize());
  }
}

void TMainFormCore::OnSoftRDS(const TRDSGroup& group, double ts, int64_t streamPos) {
  uint8_t rec[kRdsRecordSize] = {};
  rec[2] = 2;  // valid
  uint8_t errors = 0;
  for (int i = 0; i < 4; ++i) {
    // The software decoder marks a missing block as 255.
    const uint8_t level = std::min<uint8_t>(group.BlocksE[i], 3);
    errors = static_cast<uint8_t>(errors | (level << (6 - 2 * i)));
    writeBE<uint16_t>(rec + 8 + 2 * i, group.Blocks[i]);
  }
  rec[7] = errors;
  Do_RDS(rec, ts, false, streamPos);
}

// --- GPS, seek, band scan -------------------------------------------------------------------------

void TMainFormCore::Do_GPS(std::span<const uint8_t> data) {
  if (!_GPSC) return;
  try {
    _GPSC->AddData(data.data(), static_cast<int>(data.size()), now(), 0);
  } catch (...) {
    // A damaged sentence must not stop the stream; the collector keeps its last fix.
  }
  if (ui_ && ui_->DebugPanelVisible()) {
    const int64_t n = _GPSC->GetChangeCount();
    ui_->SetDebugLine("GPSC", DelphiFormat("Change Count=%d, History Change Count=%d, Cache=%d",
                                           {n, n, int64_t{_GPSC->GetCacheChangeCount()}}));
  }
  if (views_) {
    for (TViewSlot s : kGpsFanOut) views_->AddGPSData(s, *_GPSC);
    views_->SetBandScanLatLon(_GPSC->Lat(), _GPSC->Lon());
  }
  _GPSC->ClearChanges();
}

void TMainFormCore::Do_Seek(std::span<const uint8_t> data, double ts) {
  const auto r = DecodeSeekReport(data);
  if (!r) {
    dropped();
    return;
  }
  TZK2_RSQ rsq{};
  if (const auto whole = TZK2_RSQ::FromBytes(data.subspan(4)))
    rsq = *whole;
  else
    rsq.RSQ = r->Rsq;
  if (views_) views_->Do_RSQ(tbControl, rsq, ts);
  TFreqSeekInnerCommand abort{};
  abort.CmdID = 1;
  // The first flag that applies decides; one stop is enough.
  if (r->Flags & kSeekFound) {
    FreqSeek(abort);
    SetFreq(r->Rsq.FREQ);
  } else if (r->Flags & kSeekFullCircle) {
    logText("Seek Stopped after full Circle");
    FreqSeek(abort);
  } else if (r->Flags & kSeekBandLimit) {
    logText("Seek Stopped on Band Limit");
    FreqSeek(abort);
  } else if (r->Flags & kSeekAborted) {
    logText("Seek Aborted");
    FreqSeek(abort);
  }
}

void TMainFormCore::bandScanBlock(int32_t cmdId, std::span<const uint8_t> data, bool lastBlock) {
  TBandScanInnerCommand cmd{};
  cmd.CmdID = cmdId;
  cmd.Data = data.data();
  cmd.DataSize = static_cast<int32_t>(data.size());
  cmd.SweepsRemaining = FLastScanCmd.SweepsRemaining;
  BandScanSendCommand(cmd);
  if (lastBlock) BandScanSweepDone();
}

void TMainFormCore::Do_BandScan(std::span<const uint8_t> data) {
  if (!GetAppReady()) return;
  const auto b = DecodeBandScanLegacy(data);
  if (!b) {
    dropped();
    return;
  }
  bandScanBlock(2, data, b->LastBlock);
}

void TMainFormCore::Do_BandScan2(std::span<const uint8_t> data) {
  if (!GetAppReady()) return;
  const auto b = DecodeBandScan(data);
  if (!b) {
    dropped();
    return;
  }
  bandScanBlock(6, data, b->LastBlock);
}

}  // namespace zk::app
