#pragma once
// The firmware upload as a state machine without widgets: [0x81] opens the
// boot loader's upload, then one part at a time ([0x83] + data), each sent
// only once the previous one was acknowledged. The device information tab
// feeds it the answers 129 and 131 and the command time-outs, and shows what
// each step returns.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/firmware_image.h"

namespace zk::views {

enum class TUploadState { Idle, Starting, Programming, Finished, Failed };

// Where the uploader's commands and texts go.
class IFirmwareUploadSink {
 public:
  virtual ~IFirmwareUploadSink() = default;
  // Queued with an answer expected.
  virtual void QueueCommand(const std::vector<uint8_t>& command) = 0;
  // A line of the system log.
  virtual void Log(const std::string& text) = 0;
  // A developer's note (an answer out of turn).
  virtual void Debug(const std::string& text) = 0;
};

// What the tab shows after a step.
enum class TUploadEvent {
  None,      // nothing changed on screen
  Started,   // the device opened the upload: the progress bar starts (it may end at once without parts)
  Progress,  // one more part acknowledged
  Finished,  // every part programmed
  Failed,    // refused or timed out; FailText says which step
};

// The question before an upload of an older or the same version (empty: none).
std::string UploadQuestion(int checkResult);

class TFirmwareUploader {
 public:
  explicit TFirmwareUploader(IFirmwareUploadSink& sink) : sink_(sink) {}

  // Cuts the image into its parts and asks the device to open the upload.
  void Start(const TFirmwareImage& image);
  // An answer of the device (opcode, status); only 129 and 131 matter here.
  TUploadEvent OnAnswer(uint32_t opcode, uint32_t status);
  // A command of ours got no answer in time: the upload ends as if refused.
  TUploadEvent OnCommandTimeout(uint8_t opcode);
  // Ends the upload (failure, disconnect, success): the unsent parts are
  // dropped, so a late answer never resumes sending.
  void End();

  TUploadState State() const { return state_; }
  bool Active() const { return state_ == TUploadState::Starting || state_ == TUploadState::Programming; }
  int PartsTotal() const { return total_; }
  int PartsDone() const { return done_; }
  int PartsLeft() const { return static_cast<int>(parts_.size()); }
  // "Fail Upload Start" or "Fail Program" after a failure.
  const std::string& FailText() const { return failText_; }

 private:
  TUploadEvent fail(bool atStart);
  void sendNext();

  IFirmwareUploadSink& sink_;
  TUploadState state_ = TUploadState::Idle;
  std::deque<std::vector<uint8_t>> parts_;
  int total_ = 0;
  int done_ = 0;
  int awaiting_ = -1;  // opcode of our command in flight, -1 none
  std::string failText_;
};

}  // namespace zk::views
