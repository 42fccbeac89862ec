/*
 * Writes a recording as a series of part files. Each part starts with the encoded main header and
 * the mandatory chunks that OnNewPart supplies, followed by data chunks that are compressed and
 * scrambled on request. WriteChunk opens the first part on demand and moves to a new part when the
 * current one would pass partSize and the drive has a whole part free; chunks that cannot be
 * written are counted and reported once per run. Chunk end positions are tracked against what the
 * cached stream has put on file, so that after a write error Salvage can cut the part back to its
 * last complete chunk or remove it.
 */
#include "storage/replay/replay_writer.h"

#include <sys/statvfs.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "core/files.h"

namespace zk::replay {

namespace fs = std::filesystem;

int64_t folderFreeSpace(const std::string& folder) {
  struct statvfs st {};
  // An empty folder means the working directory; the blocks free to unprivileged users times the
  // fragment size give the byte count.
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

TReplayStreamWriter::TReplayStreamWriter(std::string fileName, ReplayWriterOptions options)
    : fileName_(std::move(fileName)), options_(std::move(options)) {
  // Missing callbacks fall back to the real free-space check and the local clock.
  if (!options_.freeSpace) options_.freeSpace = folderFreeSpace;
  if (!options_.now) options_.now = NowLocal;
  rsmh_.Version = kWriteVersion;
  rsmh_.setFileNameBytes(headerFileName(fileName_));
  rsmh_.TS = options_.now();
  // The UID and the scramble sequence are derived from the header after version, name and time are
  // filled in.
  const T128BitDigest uid = recordingUid(rsmh_);
  std::memcpy(rsmh_.UID, uid.data(), uid.size());
  cryptSeq_ = scrambleSequence(rsmh_);
  rsmh_.Part = 0;
  rsmh_.MandatoryChunks = 0;
  RSCH = TRSChunkHeader{};
}

TReplayStreamWriter::~TReplayStreamWriter() {
  // Errors are swallowed here; only an explicit Close lets a caller see them.
  try {
    Close();
  } catch (...) {
  }
}

void TReplayStreamWriter::Close() {
  if (!wcf_) return;
  try {
    // A failed flush cuts the part back to its complete chunks before the error goes on.
    wcf_->flush();
  } catch (const StreamError&) {
    Salvage();
    throw;
  }
  // wcf_ is emptied before close, so the writer counts as closed even when close throws.
  auto stream = std::move(wcf_);
  stream->close();
}

void TReplayStreamWriter::NoteChunkEnd() {
  // Ends arrive in ascending order. Pending ends 100, 250 and 400 with 300 bytes on file set
  // keptEnd_ to 250 and keep only 400.
  pendingEnds_.push_back(wcf_->position());
  // Ends that reached the file need no keeping: only the last of them counts.
  size_t done = 0;
  while (done < pendingEnds_.size() && pendingEnds_[done] <= wcf_->writtenEnd()) keptEnd_ = pendingEnds_[done++];
  pendingEnds_.erase(pendingEnds_.begin(), pendingEnds_.begin() + static_cast<std::ptrdiff_t>(done));
}

void TReplayStreamWriter::Salvage() noexcept {
  // Set first, so every later WriteChunk throws.
  failed_ = true;
  if (!wcf_) return;
  auto stream = std::move(wcf_);
  for (int64_t end : pendingEnds_)
    if (end <= stream->writtenEnd()) keptEnd_ = end;
  pendingEnds_.clear();
  try {
    // keptEnd_ past partDataStart_ means at least one data chunk is fully on file.
    if (keptEnd_ > partDataStart_) {
      // A half-written chunk at the end would read as a cut recording.
      stream->truncate(keptEnd_);
      stream->close();
      return;
    }
    // A part holding no complete data chunk is not kept: the file is emptied, then removed below.
    stream->truncate(0);
    stream->close();
  } catch (const StreamError&) {
  }
  // Nothing of the measurement reached this part: no empty file stays.
  if (!partFiles_.empty()) {
    std::error_code ec;
    fs::remove(partFiles_.back(), ec);
    partFiles_.pop_back();
  }
}

std::string TReplayStreamWriter::PartFileName(uint32_t part) const {
  const fs::path p(fileName_);
  // Part 2 of dir/rec.bin is dir/rec(2).bin.
  return (p.parent_path() / (p.stem().string() + "(" + std::to_string(part) + ")" + p.extension().string()))
      .string();
}

void TReplayStreamWriter::Drop(RecordDropReason reason, const std::string& text) {
  // Every dropped chunk is counted, but OnDropped runs only for the first of a run; a successful
  // write clears dropping_.
  ++dropped_;
  if (dropping_) return;
  dropping_ = true;
  if (OnDropped) OnDropped(reason, text);
}

bool TReplayStreamWriter::NewPart() {
  TRSChunkSourceArray chunks;
  if (OnNewPart) OnNewPart(*this, chunks);
  // Without device records no part is started, and the caller drops the chunk.
  if (chunks.empty()) {
    failReason_ = RecordDropReason::NoMandatoryChunks;
    failText_ = "Recording: chunks dropped, the device records are not available.";
    return false;
  }
  // Set before the header is encoded, so each part's header holds its own count.
  rsmh_.MandatoryChunks = static_cast<int32_t>(chunks.size());
  Close();

  // The part's own name; when it exists, the first free "(n)" variant of it.
  // Exclusive creation keeps another writer's file from being overwritten.
  const std::string base = PartFileName(rsmh_.Part);
  std::unique_ptr<WriteCachedFileStream> stream;
  std::string name = base;
  std::string lastError;
  for (int attempt = 0; attempt < 3 && !stream; ++attempt) {
    std::error_code ec;
    try {
      if (fs::exists(name, ec)) name = UniqueFileName(base);
      stream = std::make_unique<WriteCachedFileStream>(name, kDefaultCacheSize, true);
    } catch (const std::exception& e) {
      lastError = e.what();
      // When the name exists now, another writer took it between the check and the create; the
      // next attempt picks a fresh name.
      if (!fs::exists(name, ec)) break;  // not a lost race for the name: give up
    }
  }
  if (!stream) {
    failReason_ = RecordDropReason::CannotOpenPart;
    failText_ = lastError.empty() ? "Cannot create " + base + "." : lastError;
    return false;
  }
  wcf_ = std::move(stream);
  partFiles_.push_back(name);
  pendingEnds_.clear();
  keptEnd_ = 0;

  uint8_t hdr[kMainHeaderSize];
  rsmh_.encode(hdr);
  wcf_->write(hdr, sizeof(hdr));
  // The header holds this part's own number, starting with 0; the counter then moves on for the
  // next part.
  ++rsmh_.Part;
  dataInPart_ = false;
  // Mandatory chunks take their indices from the same counter as data chunks and get the current
  // time, since their TS is 0.
  for (const TRSChunkSource& c : chunks) StoreChunk(c.DataType, c.Data, c.DataLen, (c.Flags & 1) != 0, 0, 0);
  // Salvage measures the kept data against this position, so the mandatory chunks alone never
  // count as data.
  partDataStart_ = wcf_->position();
  return true;
}

void TReplayStreamWriter::StoreChunk(int32_t dataType, const uint8_t* data, uint32_t dataSize, bool compressed,
                                     double ts, double hrts) {
  RSCH.Index = chunkIndex_++;
  RSCH.TS = ts == 0 ? options_.now() : ts;
  RSCH.HRTS = hrts;
  RSCH.Flags = 0;
  const uint8_t* stored = data;
  size_t n = dataSize;
  if (compressed) {
    RSCH.Flags |= kFlagCompressed;
    // Only compressed payloads are scrambled; uncompressed data goes to the file as given.
    deflater_.deflate({data, dataSize}, packed_);
    scramble(packed_.data(), packed_.size(), cryptSeq_);
    stored = packed_.data();
    n = packed_.size();
  }
  RSCH.DataType = dataType;
  RSCH.DataLen = static_cast<uint32_t>(n);
  RSCH.OffsetToNext = static_cast<uint32_t>(n + kChunkOverhead);

  uint8_t hdr[kChunkHeaderSize];
  RSCH.encode(hdr);
  wcf_->write(hdr, sizeof(hdr));
  if (n) wcf_->write(stored, n);
  uint8_t trailer[kChunkTrailerSize];
  // The trailer repeats the header-plus-data length after the payload.
  writeLE<uint32_t>(trailer, static_cast<uint32_t>(n + kChunkHeaderSize));
  wcf_->write(trailer, sizeof(trailer));
  NoteChunkEnd();
}

bool TReplayStreamWriter::WriteChunk(int32_t dataType, const uint8_t* data, uint32_t dataSize, bool compressed,
                                     double ts, double hrts) {
  // A reader refuses chunks beyond this; writing one would only make damage.
  if (dataSize > kMaxChunkData) throw std::length_error("replay chunk of " + std::to_string(dataSize) + " bytes");
  // After a salvage the writer refuses every further chunk with an error.
  if (failed_) throw StreamError("FileWrite failed for " + fileName_ + ". The recording has stopped.");
  try {
    return WriteChunkToPart(dataType, data, dataSize, compressed, ts, hrts);
  } catch (const StreamError&) {
    // Any file error cuts the part back, then reaches the caller.
    Salvage();
    throw;
  }
}

bool TReplayStreamWriter::WriteChunkToPart(int32_t dataType, const uint8_t* data, uint32_t dataSize,
                                           bool compressed, double ts, double hrts) {
  // The first chunk opens part 0.
  if (!wcf_ && !NewPart()) {
    Drop(failReason_, failText_);
    return false;
  }
  // A full part (that holds at least one data chunk) makes way for the next
  // one, but only when the drive has room for a whole part.
  if (dataInPart_ && static_cast<uint64_t>(wcf_->size()) + dataSize + kChunkHeaderSize > options_.partSize) {
    const std::string folder = fs::path(fileName_).parent_path().string();
    const int64_t free = options_.freeSpace(folder.empty() ? std::string(".") : folder);
    // Unknown free space counts as too little. The chunk is dropped and the current part stays
    // open, so the next chunk tries again; with partSize 100 MB and 80 MB free, every chunk that
    // would pass the limit is dropped.
    if (free < 0 || static_cast<uint64_t>(free) < options_.partSize) {
      Drop(RecordDropReason::NoFreeSpace,
           "Recording: chunks dropped, too little free space in " + (folder.empty() ? std::string(".") : folder));
      return false;
    }
    if (!NewPart()) {
      Drop(failReason_, failText_);
      return false;
    }
  }
  StoreChunk(dataType, data, dataSize, compressed, ts, hrts);
  dataInPart_ = true;
  // Ends a run of drops, so the next drop is reported again.
  dropping_ = false;
  return true;
}

}  // namespace zk::replay
