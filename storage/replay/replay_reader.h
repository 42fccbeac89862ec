#pragma once
// The replay player: a thread that joins the part files of one recording into
// one sequence of chunks with a global index (from 1, leaving out each part's
// mandatory chunks), lets the GUI thread move through it while idle, and plays
// it in real time or throttled, handing batches to the GUI thread.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/gui_invoker.h"
#include "core/worker_wait.h"
#include "storage/replay/replay_file.h"

namespace zk::replay {

enum class TReplayStreamReaderState { rsrsIdle, rsrsRun, rsrsWillStop, rsrsStop };

// Real-time playback ends when the recorded time jumps by more than this.
inline constexpr int64_t kMaxPlaybackGapMs = 10000;
// A pass hands at most this many chunks to the GUI thread.
inline constexpr size_t kMaxBatch = 21;

class TReplayStreamReader {
 public:
  // Starts the thread ("ReplayStreamReader"). Calls meant for the GUI thread
  // go through invoker; intervals and playback time come from clock.
  explicit TReplayStreamReader(IGuiInvoker& invoker, Clock& clock = systemClock());
  ~TReplayStreamReader();  // Terminate(), then frees the part files
  TReplayStreamReader(const TReplayStreamReader&) = delete;
  TReplayStreamReader& operator=(const TReplayStreamReader&) = delete;

  // Stops the thread and waits for it; breaks a pending GUI-thread call.
  void Terminate();

  void SetOnChange(TReplayStreamCallBack cb);
  void SetOnChangeAsync(TReplayStreamCallBack cb);
  // Damaged parts and chunks that are skipped; called on the GUI thread with
  // a text for the system log and the status bar.
  void SetOnReport(std::function<void(const std::string&)> fn);

  // Back to idle without files, index or device records.
  void Clear();
  // The valid part files of the recording that fileName belongs to (same
  // identifier, same folder), fileName first; validated, not scanned.
  TReplayStreamFileList CheckFiles(const std::string& fileName, const TReplayStreamCallBack& callBack = {}) const;
  // Takes over a valid part file (rsf becomes empty), scanning it first when
  // needed; an invalid one stays with the caller. True when taken.
  bool AddFile(std::unique_ptr<TReplayStreamFile>& rsf, const TReplayStreamCallBack& callBack = {});

  // The recorded device information (148 bytes) and calibration (2192
  // bytes); zeros until found.
  std::array<uint8_t, kDeviceInfoSize> GetDeviceInfo(bool* found = nullptr);
  std::array<uint8_t, kDeviceCalibrationSize> GetDeviceCalibration(bool* found = nullptr);

  // Reads the chunk at the current index, then moves the index by advance
  // (nothing moves past the last index). The data stays valid until the next
  // read. Only for the thread that owns the navigation (see Concurrency).
  bool GetChunk(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize, int advance);
  // The events of all parts in order (owned by their part files), each with
  // its global index, repeated frequencies and sources left out.
  std::vector<TRSEvent*> GetEvents();

  // Navigation: only while idle; each calls OnChange (index moved) on this thread.
  void First();
  void Last();
  void Prev();
  void Next();
  void GotoIndex(uint32_t index);
  void GotoChunkIndex(uint32_t chunkIdx);

  void Play(bool throttle);
  void StopPlay();

  uint32_t Idx();
  uint32_t FirstIdx();
  uint32_t LastIdx();
  bool IsPlaying();
  TReplayStreamReaderState State();
  size_t FileCount();
  // Global index <-> (file position in the list, chunk number); file -1 and
  // chunk 0 when nothing maps.
  std::pair<int, uint32_t> IndexToChunk(uint32_t index);
  uint32_t ChunkToIndex(uint32_t chunkIdx);

 private:
  void Execute(std::stop_token stop);
  void RunPass(std::stop_token stop, const TReplayStreamCallBack& onChange, const TReplayStreamCallBack& onAsync);
  void Report(const std::string& text);

  // All below with cs_ held.
  std::pair<int, uint32_t> IndexToChunkLocked(uint32_t index) const;
  uint32_t ChunkToIndexLocked(uint32_t chunkIdx) const;
  uint32_t LastIdxLocked() const;
  void SetIndex(uint32_t index, bool force = false);
  void MoveToIndex(uint32_t index);
  bool GetChunkLocked(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize, int advance,
                      std::vector<std::string>& reports, uint32_t* readIndex = nullptr);
  void ReadDeviceRecords();
  TRSChunkItem* AcquireItem(uint32_t size);

  IGuiInvoker& invoker_;
  Clock& clock_;

  std::recursive_mutex cs_;  // state, files, current file, index, device records, callbacks
  TReplayStreamReaderState state_ = TReplayStreamReaderState::rsrsIdle;
  TReplayStreamFileList files_;
  int current_ = -1;
  uint32_t index_ = 0;
  bool throttle_ = false;
  bool anchored_ = false;
  bool infoRead_ = false, calRead_ = false;
  std::array<uint8_t, kDeviceInfoSize> info_{};
  std::array<uint8_t, kDeviceCalibrationSize> calibration_{};
  TReplayStreamCallBack onChange_, onChangeAsync_;
  std::function<void(const std::string&)> onReport_;

  // Player-thread only.
  int64_t anchorPresentMs_ = 0;  // monotonic time when playback was anchored
  double anchorPastMs_ = 0;      // recorded time (ms) paired with it
  double lastMs_ = 0;            // recorded time of the last chunk read
  bool lastDelivered_ = false;
  std::vector<std::unique_ptr<TRSChunkItem>> pool_;
  std::vector<std::unique_ptr<TRSChunkItem>> batchOwned_;
  std::vector<TRSChunkItem*> batch_;

  TWorkerWait wait_{clock_};
  std::stop_source stopSource_;  // breaks a pending GUI-thread call
  std::thread thread_;
};

}  // namespace zk::replay
