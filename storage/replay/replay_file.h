#pragma once
// One part file of a recording: opened and checked on construction, scanned
// for events by Process, then read chunk by chunk in either direction.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/replay/cached_file_stream.h"
#include "storage/replay/replay_format.h"

namespace zk::replay {

class TReplayStreamFile;
class TReplayStreamReader;

enum class TRSEventType : uint8_t {
  None = 0,
  System = 1,
  FreqChange = 2,
  SourceChange = 3,
  BandScanStart = 4,
  BandScanEnd = 5,
  BeginOfPart = 6,
  EndOfPart = 7,
};
// "None", "System", "Freq Change", ... in the order of TRSEventType.
const char* eventTypeName(TRSEventType t);

struct TRSEvent {
  TReplayStreamFile* File = nullptr;
  uint32_t Index = 0;     // global index, filled by the reader's GetEvents
  uint32_t ChunkIdx = 0;  // Index of the chunk header
  int64_t FilePos = 0;    // position of the chunk header
  double TS = 0;
  int32_t Value = -1;  // frequency in 10 kHz units (see the event type), else -1
  int32_t Step = 0;    // band-scan step in 10 kHz units
  uint8_t Source = 0;  // 0 antenna (I/Q), 1 MPX
  TRSEventType EventType = TRSEventType::None;
};

// One delivered chunk; pooled by the player and lent to the callbacks.
struct TRSChunkItem {
  TRSChunkHeader RSCH;
  std::vector<uint8_t> Block;  // its size is the item's capacity
  uint8_t* Data = nullptr;
  int32_t DataSize = 0;
  int32_t Capacity = 0;
};

enum class RSContextType : int32_t {
  Progress = 0,
  FileExamined = 1,
  CheckFinished = 2,
  IndexMoved = 3,
  Batch = 5,
  BatchAsync = 6,
  PlaybackEnded = 7,
};

struct RSProgress {
  int32_t Min = 0, Total = 0, Current = 0;
};

using TReplayStreamFileList = std::vector<std::unique_ptr<TReplayStreamFile>>;

// What a notification carries; which members are set depends on Type.
struct RSNotification {
  RSContextType Type = RSContextType::Progress;
  const TReplayStreamFile* SenderFile = nullptr;      // the file sending (progress of a scan, file examined)
  const TReplayStreamReader* SenderReader = nullptr;  // the reader sending
  RSProgress Progress;                                // Progress
  const TReplayStreamFile* File = nullptr;            // FileExamined
  const TReplayStreamFileList* Files = nullptr;       // CheckFinished
  uint32_t OldIndex = 0, NewIndex = 0;                // IndexMoved
  const std::vector<TRSChunkItem*>* Batch = nullptr;  // Batch, BatchAsync
};
using TReplayStreamCallBack = std::function<void(const RSNotification&)>;

// Result codes of the check on opening.
enum : int32_t {
  kRSValid = 1,
  kRSNoFile = -1,
  kRSTooShort = -2,
  kRSBadUid = -3,
  kRSBadVersion = -4,
  kRSBadTime = -5,
  kRSCannotOpen = -10,
};

enum class ChunkRead { Ok, End, Bad };

// Why a part file cannot be used, by its check result, in a user's words.
std::string ValidityText(int32_t valid);

class TReplayStreamFile {
 public:
  explicit TReplayStreamFile(std::string fileName);
  ~TReplayStreamFile();
  TReplayStreamFile(const TReplayStreamFile&) = delete;
  TReplayStreamFile& operator=(const TReplayStreamFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  int32_t Valid() const { return valid_; }
  bool Processed() const { return processed_; }
  const TRSMainHeader& MainHeader() const { return rsmh_; }
  T128BitDigest UID() const;
  uint32_t Part() const { return valid_ == kRSValid ? rsmh_.Part : 0; }
  // The mandatory chunk count, limited to the chunks the file holds.
  uint32_t MCC() const;
  uint32_t FirstChunkIdx() const { return firstChunk_; }
  uint32_t LastChunkIdx() const { return lastChunk_; }
  uint32_t CurrentChunkIdx() const { return currentChunk_; }
  uint32_t ChunkCount() const { return firstChunk_ ? lastChunk_ - firstChunk_ + 1 : 0; }
  // Chunks after the mandatory ones: the file's share of the global index.
  uint32_t DataChunkCount() const { return ChunkCount() - MCC(); }
  // Where the last complete chunk ends (the file size for an undamaged file).
  int64_t ValidEnd() const { return validEnd_; }
  int64_t FileSize() const;
  // What was found wrong while scanning (a truncated end, a damaged chunk),
  // each naming the file, in a user's words.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The last chunk before the place where the part was cut short or damaged
  // beyond reading (0 when the part is whole), and what to say when a replay
  // reaches it.
  uint32_t CutAfterChunk() const { return cutAfter_; }
  const std::string& CutNotice() const { return cutNotice_; }
  const std::vector<std::unique_ptr<TRSEvent>>& Events() const { return events_; }

  // Scans the file for events and finds its chunk range. Only for valid files.
  void Process(const TReplayStreamCallBack& callBack = {});
  // Adds the file's events (not copies) to the list, skipping those in it.
  void AppendEvents(std::vector<TRSEvent*>& container) const;
  // Positions the stream at the chunk's header; false (nothing moves) when the
  // chunk is outside the file or its header is not where expected.
  bool GotoChunk(uint32_t chunkIdx);
  // Reads one chunk. data points into the file's own buffers and stays valid
  // until the next read. Bad: the chunk's data is damaged (see lastError);
  // the stream has moved past it.
  ChunkRead GetChunk(uint32_t chunkIdx, TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize);
  ChunkRead GetChunk(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize);
  const std::string& LastError() const { return lastError_; }

 private:
  void OpenAndValidate();
  // Reads and checks the chunk framing at the position; the stream is left
  // just after the header. Empty on success, else what is wrong, in a
  // user's words ("the file is cut short (...)").
  std::string ReadChunkHeader(int64_t pos, TRSChunkHeader& h, bool& truncated);
  // Reads the data after a header whose framing was checked; throws FormatError.
  void ReadChunkData(const TRSChunkHeader& h, const uint8_t*& data, uint32_t& size);
  bool ReadU32At(int64_t pos, uint32_t& v);
  std::string ChunkDamageText(uint32_t chunk, const std::string& what) const;
  void AddEvent(TRSEventType type, const TRSChunkHeader& h, int64_t pos, int32_t value, int32_t step,
                uint8_t source);

  std::string fileName_;
  std::unique_ptr<ReadCachedFileStream> fs_;
  int32_t valid_ = kRSNoFile;
  TRSMainHeader rsmh_;
  T128BitDigest cryptSeq_{};
  bool processed_ = false;
  std::vector<std::unique_ptr<TRSEvent>> events_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> zbuffer_;
  ZlibInflater inflater_;
  uint32_t firstChunk_ = 0, lastChunk_ = 0, currentChunk_ = 0;
  int64_t validEnd_ = 0;
  std::vector<std::string> problems_;
  uint32_t cutAfter_ = 0;
  std::string cutNotice_;
  std::string lastError_;
};

}  // namespace zk::replay
