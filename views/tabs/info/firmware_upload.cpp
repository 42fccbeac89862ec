/*
 * Drives a firmware upload as a state machine over queued commands. Start queues the begin
 * command, and OnAnswer advances on the started and programmed answers, sending one part per
 * programmed answer. OnCommandTimeout fails the upload when the awaited command times out.
 * awaiting_ holds the opcode whose answer or timeout is expected, or -1 when none is expected. End
 * and fail drop the remaining parts.
 */
#include "views/tabs/info/firmware_upload.h"

#include "link/zk2_commands.h"

namespace zk::views {

namespace {
constexpr uint32_t kAnswerStarted = 129;     // to 0x81
constexpr uint32_t kAnswerProgrammed = 131;  // to 0x83
}  // namespace

// 1 asks about a downgrade and 0 about the same version; any other result needs no question and
// gives an empty string.
std::string UploadQuestion(int checkResult) {
  if (checkResult == 1) return "Downgrade the Firmware?";
  if (checkResult == 0) return "Upload same Firmware?";
  return {};
}

void TFirmwareUploader::Start(const TFirmwareImage& image) {
  std::string skipped;
  auto parts = image.Parts(&skipped);
  if (!skipped.empty()) sink_.Debug(skipped);
  parts_.assign(std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
  total_ = static_cast<int>(parts_.size());
  done_ = 0;
  failText_.clear();
  state_ = TUploadState::Starting;
  sink_.Log("Start Upload Firmware :" + image.VersionText());
  awaiting_ = zk2op::UploadBegin;
  sink_.QueueCommand({zk2op::UploadBegin});
}

TUploadEvent TFirmwareUploader::OnAnswer(uint32_t opcode, uint32_t status) {
  // The end command's answer only clears the wait and is never reported as an upload event.
  if (opcode == zk2op::UploadEnd && awaiting_ == zk2op::UploadEnd) awaiting_ = -1;
  if (opcode != kAnswerStarted && opcode != kAnswerProgrammed) return TUploadEvent::None;
  const bool started = opcode == kAnswerStarted;
  // A started answer is accepted only in Starting and a programmed answer only in Programming. Any
  // other is logged and ignored.
  if ((started && state_ != TUploadState::Starting) || (!started && state_ != TUploadState::Programming)) {
    sink_.Debug("Firmware upload: answer " + std::to_string(opcode) + " out of turn dropped");
    return TUploadEvent::None;
  }
  awaiting_ = -1;
  if (status != kZK2StatusOk) return fail(started);
  if (started) {
    state_ = TUploadState::Programming;
    if (parts_.empty()) {
      // Nothing to program: the device closes the upload at once.
      awaiting_ = zk2op::UploadEnd;
      sink_.QueueCommand({zk2op::UploadEnd});
      End();
      return TUploadEvent::Started;
    }
    sendNext();
    return TUploadEvent::Started;
  }
  // Each programmed answer counts the part just sent. With no parts left, the upload finishes.
  ++done_;
  if (parts_.empty()) {
    End();
    state_ = TUploadState::Finished;
    sink_.Log("FW Upload Finished");
    return TUploadEvent::Finished;
  }
  sendNext();
  return TUploadEvent::Progress;
}

TUploadEvent TFirmwareUploader::OnCommandTimeout(uint8_t opcode) {
  // Only a timeout of the awaited opcode counts. A begin timeout is a start failure, and any other
  // is a program failure.
  if (awaiting_ < 0 || opcode != awaiting_) return TUploadEvent::None;
  awaiting_ = -1;
  return fail(opcode == zk2op::UploadBegin);
}

void TFirmwareUploader::End() {
  parts_.clear();
  // Only an active upload falls back to Idle. fail and the finish path call End first and then set
  // their final state.
  if (Active()) state_ = TUploadState::Idle;
}

TUploadEvent TFirmwareUploader::fail(bool atStart) {
  failText_ = atStart ? "Fail Upload Start" : "Fail Program";
  sink_.Log(atStart ? "Fail on FW Upload Start" : "Fail on FW Program");
  End();
  state_ = TUploadState::Failed;
  return TUploadEvent::Failed;
}

void TFirmwareUploader::sendNext() {
  // Needs a non-empty parts_; both callers check this before calling.
  std::vector<uint8_t> part = std::move(parts_.front());
  parts_.pop_front();
  awaiting_ = zk2op::UploadPart;
  sink_.QueueCommand(part);
}

}  // namespace zk::views
