// Recording the device stream into replay files, and playing them back
// through the same receive path as live data.
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/core/main_form_core.h"
#include "app/core/shell_adapters.h"
#include "core/delphi_format.h"
#include "core/endian.h"
#include "data/rds/rds_collector.h"
#include "link/zk2_commands.h"

namespace zk::app {

namespace {

constexpr const char* kReplayFilter = "Zentrik Replay Stream (*.zrs)|*.zrs";

// Chunk data types of a recording.
constexpr int32_t kChunkIQ = 0, kChunkMPX = 2, kChunkRSQ = 4, kChunkBandScan = 9;

}  // namespace

// --- recording ------------------------------------------------------------------------------

void TMainFormCore::ToggleRecordMode() {
  if (_RecordMode) {
    stopRecording();
    return;
  }
  const std::string proposed = "ZKReplay_" + FileNameStamp(now()) + ".zrs";
  const std::string file = ui_ ? ui_->AskSaveFile(kReplayFilter, proposed) : std::string();
  if (file.empty()) return;
  _RecordMode = true;
  AlertForm({afgRecord}, {}, {afgRecordStart});
  FLastRMButtonTick = nowMs();
  FRSW = MakeRecordWriter ? MakeRecordWriter(file) : std::make_unique<replay::TReplayStreamWriter>(file);
  // Every part starts with the device's information and calibration; before
  // the device is ready there are none, and the writer opens no part.
  FRSW->OnNewPart = [this](replay::TReplayStreamWriter&, replay::TRSChunkSourceArray& chunks) {
    if (!GetAppReady()) return;
    newPartInfo_ = _TANS_INFO.ToBytes();
    newPartCal_ = _DevCalibration.ToBytes();
    chunks.push_back({0, -1, static_cast<uint32_t>(newPartInfo_.size()), newPartInfo_.data()});
    chunks.push_back({1, -2, static_cast<uint32_t>(newPartCal_.size()), newPartCal_.data()});
  };
  recordFailure_.clear();
  FRSW->OnDropped = [this](replay::RecordDropReason reason, const std::string& text) {
    switch (reason) {
      case replay::RecordDropReason::CannotOpenPart:
        // A file that cannot be made will not be made on the next packet
        // either: the recording stops rather than run on empty.
        recordFailure_ = text;
        break;
      case replay::RecordDropReason::NoFreeSpace:
        // The recording goes on as soon as there is room for a new part.
        ReportFailure("RECORD_FAILED", text);
        break;
      case replay::RecordDropReason::NoMandatoryChunks:
        break;  // the device is not ready yet: the first part follows
    }
  };
}

void TMainFormCore::stopRecording() {
  _RecordMode = false;
  std::unique_ptr<replay::TReplayStreamWriter> w = std::move(FRSW);  // FRSW is empty before the file closes
  try {
    if (w) w->Close();
  } catch (const std::exception& e) {
    ReportFailure("RECORD_FAILED", std::string("Recording stopped: ") + e.what());
  }
  w.reset();
  AlertForm({}, {afgRecord}, {afgRecordStop});
}

// --- replay ---------------------------------------------------------------------------------

void TMainFormCore::ToggleReplayMode() {
  // While a recording is being chosen the window processes its messages
  // (the file check keeps it responsive): a press meanwhile is no new choice
  // and no stop of one not yet made.
  if (replayChoosing_) return;
  if (_ReplayMode) {
    if (views_) views_->SetReplayReader(nullptr);
    if (FRSR) FRSR->Clear();
    _ReplayMode = false;
    _AppConfig.TUNER_LastFreq = wasAtFreq;
    _AppConfig.TUNER_Source = wasAtSource;
    // The recording's tuning says nothing about the receiver's: groups still
    // on their way from the replay must not be logged as live ones.
    FMpxAudio = false;
    unconfirmStation();
    if (link_) link_->Disconnect(TConnAStatus::stDisconnecting);
    return;
  }
  // The station stays live, with its logs, its recording and its alerts,
  // for as long as the user takes to choose: replay mode begins only once a
  // recording is open, and a choice that opens none changes nothing.
  struct Choosing {
    bool& flag;
    ~Choosing() { flag = false; }
  } choosing{replayChoosing_};
  replayChoosing_ = true;
  if (!openReplayFiles()) return;
  _ReplayMode = true;
  wasAtFreq = _AppConfig.TUNER_LastFreq;
  wasAtSource = _AppConfig.TUNER_Source;
  if (link_) {
    link_->SetOffLine(true);
    link_->Disconnect(TConnAStatus::stDisconnecting);
  }
  if (views_) views_->SetReplayReader(FRSR.get());
}

bool TMainFormCore::openReplayFiles() {
  const std::string file = ui_ ? ui_->AskOpenFile("", kReplayFilter) : std::string();
  if (file.empty()) return false;
  if (!FRSR) {
    FRSR = MakeReplayReader ? MakeReplayReader() : nullptr;
    if (!FRSR) return false;
    FRSR->SetOnChange([this](const replay::RSNotification& n) { OnReplayChange(n); });
    FRSR->SetOnChangeAsync([this](const replay::RSNotification& n) { OnReplayChangeAsync(n); });
    // Damaged parts and chunks, and the place where a cut recording ends:
    // each report is a line of its own.
    FRSR->SetOnReport([this](const std::string& text) {
      ReportFailure(text, text);
      replayStatus_ = true;
    });
    if (!replay_) {
      readerPort_ = std::make_unique<TShellReplayReader>(*FRSR);
      replay_ = readerPort_.get();
    }
  }
  FRSR->Clear();
  auto check = [this](const replay::RSNotification& n) {
    if (!ui_) return;
    if (n.Type == replay::RSContextType::FileExamined && n.File)
      ui_->SetStatusPanelText(0, "Analyze: " + std::filesystem::path(n.File->FileName()).filename().string());
    else if (n.Type == replay::RSContextType::CheckFinished && n.Files)
      ui_->SetStatusPanelText(0, DelphiFormat("Files Found: %d", {int64_t(n.Files->size())}));
    ui_->ProcessMessages();
  };
  replay::TReplayStreamFileList files = FRSR->CheckFiles(file, check);
  // The check's progress goes; what is wrong with the files stays shown.
  if (ui_) ui_->SetStatusPanelText(0, "");
  if (files.empty())
    ReportFailure("REPLAY_OPEN", "Cannot open '" + file + "' as a recording: " +
                                     replay::ValidityText(replay::TReplayStreamFile(file).Valid()) + ".");
  size_t use = files.size();
  if (files.size() > 1 &&
      !(ui_ && ui_->AskYesNo("Confirm", "Found " + std::to_string(files.size()) +
                                            " files from same Sequence. Use all of them?")))
    use = 1;  // the others are freed with the list
  size_t added = 0;
  for (size_t i = 0; i < use; ++i)
    if (FRSR->AddFile(files[i])) ++added;
  return added > 0;
}

void TMainFormCore::PrepareClose() {
  if (!_ReplayMode) return;
  _AppConfig.TUNER_LastFreq = wasAtFreq;
  _AppConfig.TUNER_Source = wasAtSource;
}

// Reader thread: only feeds the connection.
void TMainFormCore::OnReplayChangeAsync(const replay::RSNotification& ctx) {
  if (ctx.Type != replay::RSContextType::BatchAsync || !ctx.Batch) return;
  for (const replay::TRSChunkItem* item : *ctx.Batch)
    if (item) reinject(item->RSCH.DataType, item->Data, item->DataSize, item->RSCH.TS);
}

void TMainFormCore::reinject(int32_t dataType, const uint8_t* data, int32_t size, double ts) {
  if (!link_ || !data || size < 0) return;
  switch (dataType) {
    case kChunkIQ:
      link_->PutData(static_cast<uint8_t>(zk2pt::ReplayIQ), data, size, ts);
      break;
    case kChunkMPX:
      link_->PutData(static_cast<uint8_t>(zk2pt::ReplayMPX), data, size, ts);
      break;
    case kChunkRSQ:
      link_->PutData(static_cast<uint8_t>(zk2pt::ReplayRSQ), data, size, ts);
      break;
    case kChunkBandScan:
      link_->PutData(static_cast<uint8_t>(zk2pt::BandScan), data, size, 0);
      break;
    default:
      break;
  }
}

void TMainFormCore::tunerFollowUp(const replay::TRSChunkHeader& h, const uint8_t* data, int32_t size,
                                  bool stepping) {
  if (views_) {
    views_->AddReplayGPS(tbGPS, h.GPS);
    views_->AddReplayGPS(smGPS, h.GPS);
  }
  TConfigData& c = _AppConfig;
  switch (h.DataType) {
    case kChunkIQ:
      if (c.TUNER_Source != TTunerSource::tsrcAntenna) SetSourceInput(TTunerSource::tsrcAntenna);
      break;
    case kChunkMPX:
      if (c.TUNER_Source != TTunerSource::tsrcMPX) SetSourceInput(TTunerSource::tsrcMPX);
      break;
    case kChunkRSQ:
      if (c.TUNER_Source != TTunerSource::tsrcAntenna) SetSourceInput(TTunerSource::tsrcAntenna);
      if (data && size >= 5) {
        const int32_t f = readBE<uint16_t>(data + 3);
        if (f != c.TUNER_LastFreq) SetFreq(static_cast<uint16_t>(f));
      }
      break;
    case kChunkBandScan:
      if (views_) {
        if (stepping)
          views_->StopPlay();
        else
          views_->PausePlay();
      }
      if (isFirstBSPacket) {
        TBandScanInnerCommand clear{};
        clear.CmdID = 7;
        BandScan(clear);
        isFirstBSPacket = false;
        SetSourceInput(TTunerSource::tsrcAntenna);
      }
      FLastScanCmd.SweepsRemaining = 0;  // the recorded sweep's end finishes the scan
      if (data && size > 5 && (data[5] & 0x01)) isFirstBSPacket = true;
      break;
    default:
      break;
  }
}

void TMainFormCore::OnReplayChange(const replay::RSNotification& ctx) {
  if (!FRSR) return;
  auto label = [&](const std::string& when, uint32_t index) {
    if (views_)
      views_->SetReplayPositionLabel(
          DelphiFormat("Current: %s [%d/%d]", {when, int64_t{index}, int64_t{FRSR->LastIdx()}}));
  };
  switch (ctx.Type) {
    case replay::RSContextType::IndexMoved: {
      if (views_) views_->SetReplayTrackBar(ctx.NewIndex);
      if (ctx.OldIndex == 0 || ctx.NewIndex != ctx.OldIndex + 1) {
        // A jump: nothing of the tuner or the decoders may carry over, and
        // the audio from here on is no station's until the recording tells.
        _AppConfig.TUNER_LastFreq = -1;
        unconfirmStation();
        resetDSPE();
        TBandScanInnerCommand clear{};
        clear.CmdID = 7;
        BandScan(clear);
        AlertForm({}, {}, {afgFreqChange});
      }
      std::string when;
      if (ctx.NewIndex != 0) {
        replay::TRSChunkHeader h;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        if (FRSR->GetChunk(h, data, size, 0)) {
          when = OnDateTimeFormat(h.TS, true, true, false);
          tunerFollowUp(h, data, static_cast<int32_t>(size), true);
          reinject(h.DataType, data, static_cast<int32_t>(size), h.TS);
        }
      }
      if (!FRSR->IsPlaying()) AlertForm({}, {}, {afgReplayStep});
      label(when, ctx.NewIndex);
      break;
    }
    case replay::RSContextType::Batch: {
      std::string when;
      if (ctx.Batch) {
        for (const replay::TRSChunkItem* item : *ctx.Batch)
          if (item) tunerFollowUp(item->RSCH, item->Data, item->DataSize, false);
        if (!ctx.Batch->empty() && ctx.Batch->back())
          when = OnDateTimeFormat(ctx.Batch->back()->RSCH.TS, true, true, false);
      }
      const uint32_t idx = FRSR->Idx();
      if (views_) views_->SetReplayTrackBar(idx);
      label(when, idx);
      if (ui_) ui_->ProcessMessages();
      break;
    }
    case replay::RSContextType::PlaybackEnded:
      if (views_) views_->DoStopReplay();
      AlertForm({}, {}, {afgReplayStep});
      break;
    default:
      break;
  }
}

}  // namespace zk::app
