#pragma once
// Records the raw device stream into replay part files. One writer lives for
// one recording; it is used by one thread at a time (the GUI thread) and
// takes no locks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/replay/cached_file_stream.h"
#include "storage/replay/replay_format.h"

namespace zk::replay {

// One mandatory chunk handed to the writer by its owner for each new part.
struct TRSChunkSource {
  uint32_t Flags = 0;  // bit 0: compress
  int32_t DataType = 0;
  uint32_t DataLen = 0;
  const uint8_t* Data = nullptr;  // owned by the caller
};
using TRSChunkSourceArray = std::vector<TRSChunkSource>;

class TReplayStreamWriter;
using TOnReplayStreamNewPartEvent = std::function<void(TReplayStreamWriter& sender, TRSChunkSourceArray& chunks)>;

// Why chunks are being dropped.
enum class RecordDropReason { NoMandatoryChunks, NoFreeSpace, CannotOpenPart };
// Called once at the start of each run of dropped chunks, with a text for the
// system log and the status bar.
using TOnReplayStreamDropEvent = std::function<void(RecordDropReason reason, const std::string& text)>;

// Free bytes on the file system that holds the folder, or -1 when unknown.
int64_t folderFreeSpace(const std::string& folder);

struct ReplayWriterOptions {
  uint64_t partSize = kDefaultPartSize;  // a part grows to at most this; also the free space a new part needs
  std::function<int64_t(const std::string& folder)> freeSpace = folderFreeSpace;
  std::function<double()> now = NowLocal;  // local date-time
};

class TReplayStreamWriter {
 public:
  // Prepares a recording; no file is created yet.
  explicit TReplayStreamWriter(std::string fileName, ReplayWriterOptions options = {});
  ~TReplayStreamWriter();  // closes the current part; use Close() to see write errors
  TReplayStreamWriter(const TReplayStreamWriter&) = delete;
  TReplayStreamWriter& operator=(const TReplayStreamWriter&) = delete;

  // Appends one chunk, opening the first or the next part when needed. A TS of
  // exactly 0 stands for the time of writing. Returns false when the chunk was
  // dropped (reported through OnDropped once per run of drops). File errors
  // throw StreamError; the part then keeps the complete chunks that reached
  // the file (a part left without any data chunk is removed), and the writer
  // writes nothing more.
  bool WriteChunk(int32_t dataType, const uint8_t* data, uint32_t dataSize, bool compressed, double ts,
                  double hrts);
  // Writes out the cache and closes the current part. Throws StreamError
  // when that fails, after cutting the part back as WriteChunk does.
  void Close();

  TOnReplayStreamNewPartEvent OnNewPart;
  TOnReplayStreamDropEvent OnDropped;
  // The header of the chunk being written. The owner keeps the last GPS fix
  // in RSCH.GPS; the writer copies it into every chunk.
  TRSChunkHeader RSCH;

  const TRSMainHeader& MainHeader() const { return rsmh_; }
  const T128BitDigest& CryptSeq() const { return cryptSeq_; }
  const std::vector<std::string>& PartFiles() const { return partFiles_; }
  uint32_t NextChunkIndex() const { return chunkIndex_; }
  uint64_t DroppedChunks() const { return dropped_; }

 private:
  bool NewPart();
  bool WriteChunkToPart(int32_t dataType, const uint8_t* data, uint32_t dataSize, bool compressed, double ts,
                        double hrts);
  void StoreChunk(int32_t dataType, const uint8_t* data, uint32_t dataSize, bool compressed, double ts,
                  double hrts);
  void Drop(RecordDropReason reason, const std::string& text);
  // After a failed write: the part keeps its complete chunks on file.
  void Salvage() noexcept;
  void NoteChunkEnd();
  std::string PartFileName(uint32_t part) const;

  std::string fileName_;
  ReplayWriterOptions options_;
  std::unique_ptr<WriteCachedFileStream> wcf_;
  TRSMainHeader rsmh_;
  T128BitDigest cryptSeq_{};
  uint32_t chunkIndex_ = 1;
  bool dataInPart_ = false;
  bool failed_ = false;
  int64_t partDataStart_ = 0;          // where the current part's data chunks begin
  int64_t keptEnd_ = 0;                // the end of the last chunk known to be on file
  std::vector<int64_t> pendingEnds_;   // chunk ends still in the stream's cache
  bool dropping_ = false;
  RecordDropReason failReason_ = RecordDropReason::NoMandatoryChunks;
  std::string failText_;
  uint64_t dropped_ = 0;
  std::vector<std::string> partFiles_;
  ZlibDeflater deflater_;
  std::vector<uint8_t> packed_;
};

}  // namespace zk::replay
