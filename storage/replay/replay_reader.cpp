/*
 * Holds the part files of one recording, sorted by part number, and maps a 1-based global index
 * onto their data chunks, skipping each file's mandatory chunks. A background thread started by
 * the constructor runs Execute, which cycles through the states: Idle waits, Run calls RunPass,
 * WillStop sends PlaybackEnded and becomes Stop, and Stop becomes Idle. A recursive mutex guards
 * the files, the index and the state, and navigation only acts while Idle. RunPass reads a batch
 * under the lock, then delivers it without the lock: onChangeAsync on the reader thread, onChange
 * through the GUI invoker. Afterwards it returns the items to a pool for reuse.
 */
#include "storage/replay/replay_reader.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/files.h"
#include "core/thread_name.h"

namespace zk::replay {

namespace fs = std::filesystem;
using State = TReplayStreamReaderState;
using Lock = std::lock_guard<std::recursive_mutex>;

// Clear runs before the thread starts, so the loop begins with an empty list in the Idle state.
TReplayStreamReader::TReplayStreamReader(IGuiInvoker& invoker, Clock& clock) : invoker_(invoker), clock_(clock) {
  Clear();
  thread_ = std::thread([this, stop = stopSource_.get_token()] { Execute(stop); });
}

// The thread is stopped first, so Clear frees no file while a pass is still reading it.
TReplayStreamReader::~TReplayStreamReader() {
  Terminate();
  Clear();
}

// Both the stop source and the waiter are signalled before the join.
void TReplayStreamReader::Terminate() {
  stopSource_.request_stop();
  wait_.RequestStop();
  if (thread_.joinable()) thread_.join();
}

void TReplayStreamReader::SetOnChange(TReplayStreamCallBack cb) {
  Lock lk(cs_);
  onChange_ = std::move(cb);
}

void TReplayStreamReader::SetOnChangeAsync(TReplayStreamCallBack cb) {
  Lock lk(cs_);
  onChangeAsync_ = std::move(cb);
}

void TReplayStreamReader::SetOnReport(std::function<void(const std::string&)> fn) {
  Lock lk(cs_);
  onReport_ = std::move(fn);
}

// The handler is copied under the lock and called outside it, so the user's code never runs while
// the lock is held.
void TReplayStreamReader::Report(const std::string& text) {
  std::function<void(const std::string&)> fn;
  {
    Lock lk(cs_);
    fn = onReport_;
  }
  if (fn) fn(text);
}

// ---- files ------------------------------------------------------------------

void TReplayStreamReader::Clear() {
  // Taking the lock waits for a pass that is reading chunks, so no part file
  // is freed under the player's feet.
  Lock lk(cs_);
  state_ = State::rsrsIdle;
  files_.clear();
  current_ = -1;
  index_ = 0;
  infoRead_ = calRead_ = false;
  info_.fill(0);
  calibration_.fill(0);
}

// Does not touch files_ or take the lock. When the chosen file is invalid, the result is empty.
// Otherwise the chosen file comes first, followed by every other file in its folder with the same
// UID, in listing order; AddFile does the sorting.
TReplayStreamFileList TReplayStreamReader::CheckFiles(const std::string& fileName,
                                                      const TReplayStreamCallBack& callBack) const {
  TReplayStreamFileList result;
  auto chosen = std::make_unique<TReplayStreamFile>(fileName);
  if (chosen->Valid() != kRSValid) return result;
  const T128BitDigest uid = chosen->UID();
  result.push_back(std::move(chosen));

  // Normalising lets "./a.zrs" and "a.zrs" compare equal; a bare file name lists the current
  // folder.
  const fs::path path = fs::path(fileName).lexically_normal();
  const fs::path folder = path.parent_path();
  std::vector<std::string> listed;
  ListFiles(listed, folder.empty() ? std::string(".") : folder.string(), false);

  RSNotification progress;
  progress.Type = RSContextType::Progress;
  progress.SenderReader = this;
  progress.Progress = {0, static_cast<int32_t>(listed.size()), 0};
  if (callBack) callBack(progress);
  int32_t n = 0;
  for (const std::string& p : listed) {
    ++n;
    // The chosen file is already open, so it is not opened a second time. It still counts toward
    // the progress.
    if (fs::path(p).lexically_normal() == path) continue;
    auto f = std::make_unique<TReplayStreamFile>(p);
    if (callBack) {
      RSNotification examined;
      examined.Type = RSContextType::FileExamined;
      examined.SenderReader = this;
      examined.File = f.get();
      callBack(examined);
      progress.Progress.Current = n;
      callBack(progress);
    }
    // Files that are rejected are freed here, so the File pointer of a FileExamined notification
    // is only good during the callback.
    if (f->Valid() == kRSValid && f->UID() == uid) result.push_back(std::move(f));
  }
  if (callBack) {
    RSNotification done;
    done.Type = RSContextType::CheckFinished;
    done.SenderReader = this;
    done.Files = &result;
    callBack(done);
  }
  return result;
}

bool TReplayStreamReader::AddFile(std::unique_ptr<TReplayStreamFile>& rsf, const TReplayStreamCallBack& callBack) {
  if (!rsf || rsf->Valid() != kRSValid) return false;
  // Scanned before it joins the list, so the player never sees a file whose
  // stream is being moved by the scan.
  if (!rsf->Processed()) rsf->Process(callBack);
  // Copied because rsf is moved into the list below.
  const std::vector<std::string> problems = rsf->Problems();
  {
    Lock lk(cs_);
    // A file already in the list is not added twice, yet the call still returns true.
    const bool present = std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return f.get() == rsf.get(); });
    if (!present) {
      // The sort moves entries, so the current file is found again by pointer. For example, with
      // current_ 0 at part 2, adding part 1 makes current_ 1.
      const TReplayStreamFile* currentFile = current_ >= 0 ? files_[current_].get() : nullptr;
      files_.push_back(std::move(rsf));
      // Stable, so files with equal part numbers keep the order in which they were added.
      std::stable_sort(files_.begin(), files_.end(),
                       [](const auto& a, const auto& b) { return a->Part() < b->Part(); });
      current_ = -1;
      for (size_t i = 0; i < files_.size(); ++i)
        if (files_[i].get() == currentFile) current_ = static_cast<int>(i);
    }
  }
  for (const std::string& p : problems) Report(p);
  return true;
}

// ---- index ------------------------------------------------------------------

std::pair<int, uint32_t> TReplayStreamReader::IndexToChunkLocked(uint32_t index) const {
  // The index is 1-based, and each file adds DataChunkCount consecutive indexes. For example, a
  // file with chunks 1 to 10 and MCC 2 maps indexes 1 to 8 onto chunks 3 to 10, and the next file
  // starts at 9. uint64 keeps b + n from overflowing.
  uint64_t b = 1;
  for (size_t i = 0; i < files_.size(); ++i) {
    const TReplayStreamFile& f = *files_[i];
    const uint64_t n = f.DataChunkCount();
    if (index >= b && index < b + n)
      return {static_cast<int>(i), static_cast<uint32_t>(f.FirstChunkIdx() + f.MCC() + (index - b))};
    b += n;
  }
  // Index 0, or any index past the last, names no chunk.
  return {-1, 0};
}

uint32_t TReplayStreamReader::ChunkToIndexLocked(uint32_t chunkIdx) const {
  uint64_t b = 1;
  for (const auto& fp : files_) {
    const TReplayStreamFile& f = *fp;
    if (f.ChunkCount() == 0) continue;
    // A mandatory chunk, or one numbered below a file's first chunk, maps to that file's first
    // index; a chunk past every file gives 0.
    if (chunkIdx < static_cast<uint64_t>(f.FirstChunkIdx()) + f.MCC()) return static_cast<uint32_t>(b);
    if (chunkIdx <= f.LastChunkIdx()) return static_cast<uint32_t>(b + chunkIdx - f.FirstChunkIdx() - f.MCC());
    b += f.DataChunkCount();
  }
  return 0;
}

uint32_t TReplayStreamReader::LastIdxLocked() const {
  uint64_t n = 0;
  for (const auto& f : files_) n += f->DataChunkCount();
  return static_cast<uint32_t>(n);
}

std::pair<int, uint32_t> TReplayStreamReader::IndexToChunk(uint32_t index) {
  Lock lk(cs_);
  return IndexToChunkLocked(index);
}

uint32_t TReplayStreamReader::ChunkToIndex(uint32_t chunkIdx) {
  Lock lk(cs_);
  return ChunkToIndexLocked(chunkIdx);
}

// The caller holds the lock. The index is recomputed from where the file actually stands, so a
// failed GotoChunk leaves index_ matching the file's current chunk; force re-seeks even when the
// index is unchanged.
void TReplayStreamReader::SetIndex(uint32_t index, bool force) {
  if (index == index_ && !force) return;
  const auto [file, chunk] = IndexToChunkLocked(index);
  if (file < 0) return;
  current_ = file;
  files_[file]->GotoChunk(chunk);
  index_ = ChunkToIndexLocked(files_[file]->CurrentChunkIdx());
}

// The notification is sent only when the move reached the requested index. A call that finds the
// index already there also notifies, with OldIndex equal to NewIndex.
void TReplayStreamReader::MoveToIndex(uint32_t index) {
  const uint32_t old = index_;
  SetIndex(index);
  if (index_ == index && onChange_) {
    RSNotification n;
    n.Type = RSContextType::IndexMoved;
    n.SenderReader = this;
    n.OldIndex = old;
    n.NewIndex = index_;
    onChange_(n);  // on the caller's thread, with the (re-entrant) lock held
  }
}

void TReplayStreamReader::First() {
  Lock lk(cs_);
  if (state_ == State::rsrsIdle && !files_.empty()) MoveToIndex(1);
}

void TReplayStreamReader::Last() {
  Lock lk(cs_);
  if (state_ == State::rsrsIdle && !files_.empty()) MoveToIndex(LastIdxLocked());
}

void TReplayStreamReader::Prev() {
  Lock lk(cs_);
  // From index 1 this asks for 0, which IndexToChunkLocked rejects, so nothing moves; Next past
  // the last index likewise stays put.
  if (state_ == State::rsrsIdle && index_ > 0) MoveToIndex(index_ - 1);
}

void TReplayStreamReader::Next() {
  Lock lk(cs_);
  if (state_ == State::rsrsIdle) MoveToIndex(index_ + 1);
}

void TReplayStreamReader::GotoIndex(uint32_t index) {
  Lock lk(cs_);
  if (state_ == State::rsrsIdle) MoveToIndex(index);
}

void TReplayStreamReader::GotoChunkIndex(uint32_t chunkIdx) {
  Lock lk(cs_);
  if (state_ != State::rsrsIdle) return;
  // Only chunks that map onto a global index (not before the first, not
  // after the last, not a mandatory chunk).
  for (const auto& f : files_) {
    if (f->ChunkCount() == 0) continue;
    // The range test keeps a mandatory chunk from being taken as the file's first data index.
    if (chunkIdx >= static_cast<uint64_t>(f->FirstChunkIdx()) + f->MCC() && chunkIdx <= f->LastChunkIdx()) {
      MoveToIndex(ChunkToIndexLocked(chunkIdx));
      return;
    }
  }
}

uint32_t TReplayStreamReader::Idx() {
  Lock lk(cs_);
  return index_;
}

uint32_t TReplayStreamReader::FirstIdx() {
  Lock lk(cs_);
  // 1 whenever files exist, even if none of them holds data chunks.
  return files_.empty() ? 0 : 1;
}

uint32_t TReplayStreamReader::LastIdx() {
  Lock lk(cs_);
  return LastIdxLocked();
}

bool TReplayStreamReader::IsPlaying() {
  Lock lk(cs_);
  return state_ == State::rsrsRun;
}

TReplayStreamReaderState TReplayStreamReader::State() {
  Lock lk(cs_);
  return state_;
}

size_t TReplayStreamReader::FileCount() {
  Lock lk(cs_);
  return files_.size();
}

// ---- reading ----------------------------------------------------------------

bool TReplayStreamReader::GetChunkLocked(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize,
                                         int advance, std::vector<std::string>& reports, uint32_t* readIndex) {
  const uint32_t last = LastIdxLocked();
  for (;;) {
    // Always read the chunk that the index names, wherever an earlier read
    // without advancing left the file.
    const auto [file, chunk] = IndexToChunkLocked(index_);
    if (file < 0) return false;
    current_ = file;
    TReplayStreamFile& f = *files_[file];
    // The seek is skipped when the file already stands at the chunk, as it does during sequential
    // reads.
    if (f.CurrentChunkIdx() != chunk && !f.GotoChunk(chunk)) return false;
    const ChunkRead r = f.GetChunk(rsch, data, dataSize);
    if (r == ChunkRead::End) return false;
    if (r == ChunkRead::Bad) {
      // A damaged chunk is reported and skipped.
      reports.push_back(f.LastError());
      const uint32_t skipped = index_;
      // At the last index there is nothing left to skip to.
      if (skipped >= last) return false;
      SetIndex(skipped + 1, true);
      // The forced move may fail or land somewhere earlier; stopping here keeps the loop from
      // rereading the same chunk forever.
      if (index_ <= skipped) return false;  // could not move past it
      continue;
    }
    // The last chunk before a cut: the user learns why the recording seems to stop here.
    if (f.CutAfterChunk() != 0 && rsch.Index == f.CutAfterChunk()) reports.push_back(f.CutNotice());
    if (readIndex) *readIndex = index_;
    // The advance is applied only while it stays within 1 to last. At the last index the index
    // stays put, so the next read returns that chunk again; RunPass stops by means of
    // lastDelivered_.
    const int64_t next = static_cast<int64_t>(index_) + advance;
    if (advance != 0 && next >= 1 && next <= last) SetIndex(static_cast<uint32_t>(next), true);
    return true;
  }
}

// Reports gathered under the lock go out only after it is released.
bool TReplayStreamReader::GetChunk(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize, int advance) {
  std::vector<std::string> reports;
  bool ok;
  {
    Lock lk(cs_);
    ok = GetChunkLocked(rsch, data, dataSize, advance, reports);
  }
  for (const auto& r : reports) Report(r);
  return ok;
}

// The caller holds the lock. Reads the first two chunks of the lowest part, and each record is
// kept only when both type and size match. The file's stream moves, but GetChunkLocked re-seeks by
// comparing CurrentChunkIdx.
void TReplayStreamReader::ReadDeviceRecords() {
  if (files_.empty() || (infoRead_ && calRead_)) return;
  TReplayStreamFile& f = *files_[0];
  if (!f.GotoChunk(f.FirstChunkIdx())) return;
  TRSChunkHeader h;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (f.GetChunk(h, data, size) == ChunkRead::Ok && h.DataType == kChunkDeviceInfo && size >= kDeviceInfoSize) {
    std::memcpy(info_.data(), data, kDeviceInfoSize);
    infoRead_ = true;
  }
  if (f.GetChunk(h, data, size) == ChunkRead::Ok && h.DataType == kChunkDeviceCalibration &&
      size >= kDeviceCalibrationSize) {
    std::memcpy(calibration_.data(), data, kDeviceCalibrationSize);
    calRead_ = true;
  }
}

// Without such a record, the bytes stay zero and found is set to false.
std::array<uint8_t, kDeviceInfoSize> TReplayStreamReader::GetDeviceInfo(bool* found) {
  Lock lk(cs_);
  if (!infoRead_) ReadDeviceRecords();
  if (found) *found = infoRead_;
  return info_;
}

std::array<uint8_t, kDeviceCalibrationSize> TReplayStreamReader::GetDeviceCalibration(bool* found) {
  Lock lk(cs_);
  if (!calRead_) ReadDeviceRecords();
  if (found) *found = calRead_;
  return calibration_;
}

// Returns pointers into the files' own events, valid until Clear or destruction frees the files. A
// FreqChange repeating the previous value and a SourceChange repeating the previous source are
// dropped. A BandScanStart resets the frequency, so the first FreqChange after a scan is kept even
// when it matches. Because the source starts at 0, a first change to source 0 is dropped.
std::vector<TRSEvent*> TReplayStreamReader::GetEvents() {
  Lock lk(cs_);
  std::vector<TRSEvent*> all;
  for (const auto& f : files_) f->AppendEvents(all);
  // The index is written into the shared event objects themselves.
  for (TRSEvent* e : all) e->Index = ChunkToIndexLocked(e->ChunkIdx);
  std::vector<TRSEvent*> out;
  int32_t lastFreq = -1;
  uint8_t lastSource = 0;
  for (TRSEvent* e : all) {
    if (e->EventType == TRSEventType::FreqChange) {
      const bool same = e->Value == lastFreq;
      lastFreq = e->Value;
      if (same) continue;
    } else if (e->EventType == TRSEventType::SourceChange) {
      const bool same = e->Source == lastSource;
      lastSource = e->Source;
      if (same) continue;
    } else if (e->EventType == TRSEventType::BandScanStart) {
      lastFreq = -1;
    }
    out.push_back(e);
  }
  return out;
}

// ---- playing ----------------------------------------------------------------

void TReplayStreamReader::Play(bool throttle) {
  {
    Lock lk(cs_);
    if (state_ != State::rsrsIdle) return;
    throttle_ = throttle;
    state_ = State::rsrsRun;
    anchored_ = false;
  }
  wait_.Wake();
}

// Only marks the state; the thread then sends PlaybackEnded and goes through Stop back to Idle.
void TReplayStreamReader::StopPlay() {
  Lock lk(cs_);
  if (state_ == State::rsrsRun) state_ = State::rsrsWillStop;
}

// Takes the first pooled item that is large enough; failing that, it takes the first pooled item
// and grows it, creating a new one only when the pool is empty. Blocks never shrink, and items
// stay in batchOwned_ until the pass ends.
TRSChunkItem* TReplayStreamReader::AcquireItem(uint32_t size) {
  auto it = std::find_if(pool_.begin(), pool_.end(),
                         [&](const auto& item) { return static_cast<uint32_t>(item->Capacity) >= size; });
  if (it == pool_.end()) it = pool_.begin();
  std::unique_ptr<TRSChunkItem> item;
  if (it != pool_.end()) {
    item = std::move(*it);
    pool_.erase(it);
  } else {
    item = std::make_unique<TRSChunkItem>();
  }
  if (item->Block.size() < size) item->Block.resize(size);
  item->Capacity = static_cast<int32_t>(item->Block.size());
  item->Data = item->Block.data();
  TRSChunkItem* raw = item.get();
  batchOwned_.push_back(std::move(item));
  return raw;
}

// The first pass after Play only reads the current chunk without advancing, to tie its recorded
// time to the clock. After that, a throttled pass takes one chunk, while a real-time pass takes
// chunks until the recorded time passes the clock's target or kMaxBatch is reached.
void TReplayStreamReader::RunPass(std::stop_token stop, const TReplayStreamCallBack& onChange,
                                  const TReplayStreamCallBack& onAsync) {
  std::vector<std::string> reports;
  bool realTime = false;
  {
    // The lock is held while chunks are read, so Clear and the navigation
    // wait for the reading to end; it is released before any delivery.
    Lock lk(cs_);
    if (state_ != State::rsrsRun) return;
    realTime = !throttle_;
    TRSChunkHeader h;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    auto take = [&]() -> bool {
      uint32_t readIndex = 0;
      if (!GetChunkLocked(h, data, size, 1, reports, &readIndex)) return false;
      // readIndex is the index actually read; reaching the last one ends playback, because the
      // index itself stays there.
      if (readIndex >= LastIdxLocked()) lastDelivered_ = true;
      TRSChunkItem* item = AcquireItem(size);
      item->RSCH = h;
      // Copied because data points into the file's buffers, which the next read replaces.
      if (size) std::memcpy(item->Data, data, size);
      item->DataSize = static_cast<int32_t>(size);
      batch_.push_back(item);
      return true;
    };
    if (!anchored_) {
      if (GetChunkLocked(h, data, size, 0, reports)) {
        anchorPresentMs_ = clock_.nowMs();
        anchorPastMs_ = dateTimeToMs(h.TS);
        lastMs_ = anchorPastMs_;
        lastDelivered_ = false;
        anchored_ = true;
      } else {
        state_ = State::rsrsWillStop;
      }
    } else if (throttle_) {
      if (!take()) state_ = State::rsrsWillStop;
    } else {
      // The recorded time that corresponds to now; the offset is signed, so
      // a recording stamped later than the clock plays too.
      const double target = anchorPastMs_ + static_cast<double>(clock_.nowMs() - anchorPresentMs_);
      // A difference beyond the limit in either direction marks playback to stop, though this pass
      // still delivers.
      if (std::fabs(target - lastMs_) > kMaxPlaybackGapMs) state_ = State::rsrsWillStop;
      // For example, 250 ms after anchoring at T, the target is T + 250. Chunks are taken while
      // the last delivered chunk's time is below the target, so the final chunk of a pass may lie
      // past it.
      while (target > lastMs_ && !lastDelivered_) {
        if (!take()) {
          state_ = State::rsrsWillStop;
          break;
        }
        lastMs_ = dateTimeToMs(h.TS);
        if (batch_.size() >= kMaxBatch) break;
      }
    }
    if (lastDelivered_ && state_ == State::rsrsRun) state_ = State::rsrsWillStop;
  }
  if (!reports.empty() && !stop.stop_requested())
    invoker_.invoke([&] {
      for (const auto& r : reports) Report(r);
    }, stop);
  // An empty batch waits briefly in real time; a throttled pass returns at once.
  if (batch_.empty()) {
    if (realTime) wait_.Wait(1);  // wait for the next chunk's time
    return;
  }
  RSNotification n;
  n.SenderReader = this;
  n.Batch = &batch_;
  // onAsync runs on this thread; onChange goes through the invoker.
  if (onAsync) {
    n.Type = RSContextType::BatchAsync;
    onAsync(n);
  }
  if (onChange) {
    n.Type = RSContextType::Batch;
    invoker_.invoke([&] { onChange(n); }, stop);
  }
  // Items go back to the pool only after both callbacks return, so callbacks must not keep the
  // item pointers.
  for (auto& item : batchOwned_) pool_.push_back(std::move(item));
  batchOwned_.clear();
  batch_.clear();
  // A throttled run has no pause and runs as fast as the deliveries return.
  if (realTime) wait_.Wait(10);
}

void TReplayStreamReader::Execute(std::stop_token stop) {
  SetCurrentThreadName("ReplayStreamReader");  // shows as "ReplayStreamRea": the kernel keeps 15 characters
  while (!stop.stop_requested()) {
    TReplayStreamReaderState s;
    TReplayStreamCallBack onChange, onAsync;
    {
      Lock lk(cs_);
      s = state_;
      // A WillStop read here is handled as WillStop, sending PlaybackEnded once, and then becomes
      // Stop; the next round turns Stop into Idle. Play is refused until then.
      if (state_ == State::rsrsWillStop)
        state_ = State::rsrsStop;
      else if (state_ == State::rsrsStop)
        state_ = State::rsrsIdle;
      // The callbacks are copied under the lock, so the setters may change them while a pass runs.
      onChange = onChange_;
      onAsync = onChangeAsync_;
    }
    switch (s) {
      case State::rsrsIdle:
        wait_.Wait(100);
        break;
      case State::rsrsStop:
        break;
      case State::rsrsWillStop:
        if (onChange) {
          RSNotification n;
          n.Type = RSContextType::PlaybackEnded;
          n.SenderReader = this;
          invoker_.invoke([&] { onChange(n); }, stop);
        }
        break;
      case State::rsrsRun:
        RunPass(stop, onChange, onAsync);
        break;
    }
  }
  // The pooled items are freed only when the thread ends.
  pool_.clear();
  batch_.clear();
  batchOwned_.clear();
}

}  // namespace zk::replay
