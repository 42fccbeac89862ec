/*
 * Opens a recording, checks its main header and then gives access to its chunks. The constructor
 * validates the header's length, time stamp, identifier (recomputed from the header) and version,
 * which must be 1 or 2, and records the first failure in valid_. Process then walks the chunks
 * once, collecting events and problems and setting firstChunk_, lastChunk_ and validEnd_, which
 * GotoChunk and GetChunk depend on. Each chunk is a header whose first field is the distance to
 * the next chunk, then DataLen bytes of data, then a 4-byte end mark holding DataLen plus the
 * header size. These length fields let GotoChunk step either way; after Process, GotoChunk and
 * GetChunk, the stream sits at the header of chunk currentChunk_.
 */
#include "storage/replay/replay_file.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/endian.h"

namespace zk::replay {

namespace fs = std::filesystem;

// Indexed by the enum's value, so a value beyond the table reads as "None".
const char* eventTypeName(TRSEventType t) {
  static const char* const kNames[] = {"None",           "System",       "Freq Change",   "Source Change",
                                       "BandScan Start", "BandScan End", "Begin of Part", "End of Part"};
  const auto i = static_cast<size_t>(t);
  return i < std::size(kNames) ? kNames[i] : "None";
}

// BadTime and BadUid share a text because both mean the header fails its own checks.
std::string ValidityText(int32_t valid) {
  switch (valid) {
    case kRSValid:
      return "the file is a recording";
    case kRSNoFile:
      return "the file does not exist";
    case kRSCannotOpen:
      return "the file cannot be opened";
    case kRSTooShort:
      return "the file is cut short (it is shorter than a recording's header)";
    case kRSBadTime:
    case kRSBadUid:
      return "the file is not a recording, or its header is damaged";
    case kRSBadVersion:
      return "the file is a recording of a format this program does not know";
    default:
      return "the file is not a recording";
  }
}

TReplayStreamFile::TReplayStreamFile(std::string fileName) : fileName_(std::move(fileName)) { OpenAndValidate(); }

TReplayStreamFile::~TReplayStreamFile() = default;

T128BitDigest TReplayStreamFile::UID() const {
  T128BitDigest d{};
  // All zeros unless the file is valid.
  if (valid_ == kRSValid) std::memcpy(d.data(), rsmh_.UID, d.size());
  return d;
}

uint32_t TReplayStreamFile::MCC() const {
  // The header's mandatory chunk count, never more than ChunkCount().
  if (valid_ != kRSValid || rsmh_.MandatoryChunks <= 0) return 0;
  return std::min(static_cast<uint32_t>(rsmh_.MandatoryChunks), ChunkCount());
}

int64_t TReplayStreamFile::FileSize() const { return fs_ ? fs_->size() : 0; }

// The checks run in order and stop at the first failure, so valid_ names the earliest problem
// found.
void TReplayStreamFile::OpenAndValidate() {
  std::error_code ec;
  if (fileName_.empty() || !fs::exists(fileName_, ec)) {
    valid_ = kRSNoFile;
    return;
  }
  try {
    fs_ = std::make_unique<ReadCachedFileStream>(fileName_);
  } catch (const StreamError&) {
    valid_ = kRSCannotOpen;
    return;
  }
  uint8_t hdr[kMainHeaderSize];
  fs_->seek(0);
  if (fs_->size() < static_cast<int64_t>(kMainHeaderSize) || !fs_->readExact(hdr, sizeof(hdr))) {
    valid_ = kRSTooShort;
    return;
  }
  rsmh_ = TRSMainHeader::decode(hdr);
  if (!dateTimeInRange(rsmh_.TS)) {
    valid_ = kRSBadTime;
    return;
  }
  // The stored identifier must equal the one recomputed from the header fields; this is what tells
  // a recording apart from other files.
  const T128BitDigest uid = recordingUid(rsmh_);
  if (std::memcmp(uid.data(), rsmh_.UID, uid.size()) != 0) {
    valid_ = kRSBadUid;
    return;
  }
  if (rsmh_.Version != 1 && rsmh_.Version != 2) {
    valid_ = kRSBadVersion;
    return;
  }
  // The scramble sequence is derived only for a valid file. validEnd_ covers the whole file until
  // Process narrows it.
  cryptSeq_ = scrambleSequence(rsmh_);
  validEnd_ = fs_->size();
  valid_ = kRSValid;
}

// False for a negative position or when fewer than 4 bytes are there.
bool TReplayStreamFile::ReadU32At(int64_t pos, uint32_t& v) {
  uint8_t b[4];
  fs_->seek(pos);
  if (pos < 0 || !fs_->readExact(b, 4)) return false;
  v = readLE<uint32_t>(b);
  return true;
}

// Returns empty on success and leaves the stream at the chunk's data; otherwise returns a message,
// with truncated set when the file ends before the chunk does. The checks run in order: the header
// fits, its length fields agree, its index is nonzero, the whole chunk fits, and the end mark
// matches.
std::string TReplayStreamFile::ReadChunkHeader(int64_t pos, TRSChunkHeader& h, bool& truncated) {
  truncated = false;
  const int64_t end = fs_->size();
  const auto at = "at byte " + std::to_string(pos);
  uint8_t b[kChunkHeaderSize];
  fs_->seek(pos);
  if (end - pos < static_cast<int64_t>(kChunkHeaderSize) || !fs_->readExact(b, sizeof(b))) {
    truncated = true;
    return "the file is cut short (it ends inside a chunk header " + at + ")";
  }
  h = TRSChunkHeader::decode(b);
  if (static_cast<uint64_t>(h.OffsetToNext) != static_cast<uint64_t>(h.DataLen) + kChunkOverhead)
    return "the file is damaged " + at + " (a chunk header whose length fields disagree)";
  if (h.Index == 0) return "the file is damaged " + at + " (a chunk header numbered 0)";
  // The sum is done in 64 bits so a huge DataLen cannot wrap.
  if (static_cast<uint64_t>(h.DataLen) + kChunkOverhead > static_cast<uint64_t>(end - pos)) {
    truncated = true;
    return "the file is cut short (it ends inside chunk " + std::to_string(h.Index) + ", which starts " + at + ")";
  }
  uint32_t trailer = 0;
  if (!ReadU32At(pos + static_cast<int64_t>(kChunkHeaderSize) + h.DataLen, trailer) ||
      static_cast<uint64_t>(trailer) != static_cast<uint64_t>(h.DataLen) + kChunkHeaderSize)
    return "the file is damaged " + at + " (the end mark of chunk " + std::to_string(h.Index) +
           " does not match)";
  fs_->seek(pos + static_cast<int64_t>(kChunkHeaderSize));
  return {};
}

// Expects the stream at the data, as ReadChunkHeader leaves it, and leaves it at the next chunk's
// header. data points into buffer_ or zbuffer_, so it holds only until the next read.
void TReplayStreamFile::ReadChunkData(const TRSChunkHeader& h, const uint8_t*& data, uint32_t& size) {
  if (h.DataLen > kMaxChunkData)
    throw FormatError("it holds " + std::to_string(h.DataLen) + " bytes, more than a chunk can hold");
  // buffer_ only grows and is reused from one chunk to the next.
  if (buffer_.size() < h.DataLen) buffer_.resize(h.DataLen);
  if (h.DataLen && !fs_->readExact(buffer_.data(), h.DataLen))
    throw FormatError("its data cannot be read");
  fs_->seek(fs_->position() + static_cast<int64_t>(kChunkTrailerSize));
  if (!(h.Flags & kFlagCompressed)) {
    data = buffer_.data();
    size = h.DataLen;
    return;
  }
  // The data is descrambled in place, then inflated into zbuffer_ with a limit of kMaxChunkData
  // bytes.
  scramble(buffer_.data(), h.DataLen, cryptSeq_);
  inflateChunk(inflater_, buffer_.data(), h.DataLen, zbuffer_, kMaxChunkData);
  data = zbuffer_.data();
  size = static_cast<uint32_t>(zbuffer_.size());
}

std::string TReplayStreamFile::ChunkDamageText(uint32_t chunk, const std::string& what) const {
  return "Cannot read chunk " + std::to_string(chunk) + " of '" + fileName_ + "': " + what +
         ". The chunk is skipped.";
}

void TReplayStreamFile::AddEvent(TRSEventType type, const TRSChunkHeader& h, int64_t pos, int32_t value,
                                 int32_t step, uint8_t source) {
  auto e = std::make_unique<TRSEvent>();
  e->File = this;
  e->ChunkIdx = h.Index;
  e->FilePos = pos;
  e->TS = h.TS;
  e->Value = value;
  e->Step = step;
  e->Source = source;
  e->EventType = type;
  events_.push_back(std::move(e));
}

void TReplayStreamFile::Process(const TReplayStreamCallBack& callBack) {
  if (valid_ != kRSValid) return;
  // All results are cleared first, so Process can run again.
  events_.clear();
  problems_.clear();
  cutAfter_ = 0;
  cutNotice_.clear();
  firstChunk_ = lastChunk_ = currentChunk_ = 0;
  // validEnd_ advances past each good chunk, so when the walk breaks it marks the end of the last
  // complete chunk.
  validEnd_ = static_cast<int64_t>(kMainHeaderSize);
  const int64_t size = fs_->size();
  RSNotification progress;
  progress.Type = RSContextType::Progress;
  progress.SenderFile = this;
  // Progress positions are clamped to INT32_MAX.
  progress.Progress = {0, static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), 0};
  if (callBack) {
    callBack(progress);
    RSNotification examined;
    examined.Type = RSContextType::FileExamined;
    examined.SenderFile = this;
    examined.File = this;
    callBack(examined);
  }
  auto notify = [&] {
    if (callBack) callBack(progress);
  };

  bool sourceSeen = false, freqSeen = false, scanRunning = false;
  uint8_t lastSource = 0;
  int32_t lastFreq = -1;
  bool any = false;
  TRSChunkHeader h, lastHeader;
  int64_t pos = static_cast<int64_t>(kMainHeaderSize);
  while (pos < size) {
    bool truncated = false;
    const std::string err = ReadChunkHeader(pos, h, truncated);
    std::string cut = err;
    // Indices must rise by exactly 1: a chunk 7 right after chunk 5 ends the part after chunk 5.
    if (cut.empty() && any && h.Index != lastHeader.Index + 1)
      cut = "the file is damaged at byte " + std::to_string(pos) + " (chunk " + std::to_string(h.Index) +
            " is out of sequence)";
    if (!cut.empty()) {
      // The part ends at its last complete chunk; the rest stays playable.
      problems_.push_back("Cannot read all of '" + fileName_ + "': " + cut +
                          ". It plays up to the last complete chunk before that place.");
      if (any) {
        cutAfter_ = lastHeader.Index;
        cutNotice_ = "The replay has reached the end of what is left of '" + fileName_ +
                     "': the file was cut short or damaged after this point, and what followed is missing.";
      }
      // Damage to a header or to the sequence ends the walk; damaged data in one chunk (below)
      // only skips that chunk.
      break;
    }
    if (!any) {
      firstChunk_ = h.Index;
      AddEvent(TRSEventType::BeginOfPart, h, pos, -1, 0, 0);
      any = true;
    }
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    switch (h.DataType) {
      case kChunkIQ:
        // IQ chunks are source 0 and MPX chunks source 1; an event is added for the first source
        // chunk and each time the source changes.
        if (!sourceSeen || lastSource == 1) {
          AddEvent(TRSEventType::SourceChange, h, pos, -1, 0, 0);
          notify();
        }
        sourceSeen = true;
        scanRunning = false;
        lastSource = 0;
        break;
      case kChunkMPX:
        if (!sourceSeen || lastSource != 1) {
          AddEvent(TRSEventType::SourceChange, h, pos, -1, 0, 1);
          notify();
        }
        sourceSeen = true;
        scanRunning = false;
        freqSeen = false;
        lastSource = 1;
        break;
      case kChunkRSQ:
        try {
          ReadChunkData(h, data, dataSize);
          if (dataSize >= 5) {
            // The frequency is a big-endian 16-bit value at data byte 3, so at least 5 bytes are
            // needed; an event is added for the first value and each change.
            const int32_t f = readBE<uint16_t>(data + 3);
            if (!freqSeen || f != lastFreq) {
              AddEvent(TRSEventType::FreqChange, h, pos, f, 0, lastSource);
              notify();
            }
            freqSeen = true;
            scanRunning = false;
            lastFreq = f;
          }
        } catch (const FormatError& e) {
          problems_.push_back(ChunkDamageText(h.Index, e.what()));
        }
        break;
      case kChunkBandScan:
        try {
          ReadChunkData(h, data, dataSize);
          if (dataSize >= 6) {
            // The start is little-endian at byte 0, the step is byte 2, and bit 0 of byte 5 marks
            // the scan's last chunk. Only the first chunk of a run adds a start event, and
            // clearing freqSeen makes the next RSQ chunk report its frequency again.
            const int32_t start = readLE<uint16_t>(data);
            const int32_t step = data[2];
            if (!scanRunning) {
              AddEvent(TRSEventType::BandScanStart, h, pos, start, step, 0);
              notify();
            }
            scanRunning = true;
            freqSeen = false;
            lastSource = 0;
            if (data[5] & 1) {
              AddEvent(TRSEventType::BandScanEnd, h, pos, start, step, 0);
              notify();
            }
          }
        } catch (const FormatError& e) {
          problems_.push_back(ChunkDamageText(h.Index, e.what()));
        }
        break;
      default:
        break;  // mandatory and unknown chunks carry no events
    }
    lastHeader = h;
    pos += static_cast<int64_t>(kChunkOverhead) + h.DataLen;
    validEnd_ = pos;
    progress.Progress.Current = static_cast<int32_t>(std::min<int64_t>(pos, INT32_MAX));
  }
  if (any) {
    lastChunk_ = currentChunk_ = lastHeader.Index;
    AddEvent(TRSEventType::EndOfPart, lastHeader, validEnd_ - static_cast<int64_t>(kChunkHeaderSize), lastFreq, 0,
             lastSource);
    notify();
  }
  // Rewound to the first chunk so GetChunk can read from the start without a GotoChunk.
  fs_->seek(static_cast<int64_t>(kMainHeaderSize));
  currentChunk_ = firstChunk_;
  processed_ = true;
}

// Pointers already in the container are skipped; events_ owns them, and they are destroyed by the
// next Process.
void TReplayStreamFile::AppendEvents(std::vector<TRSEvent*>& container) const {
  for (const auto& e : events_)
    if (std::find(container.begin(), container.end(), e.get()) == container.end()) container.push_back(e.get());
}

bool TReplayStreamFile::GotoChunk(uint32_t chunkIdx) {
  if (!fs_ || firstChunk_ == 0 || chunkIdx < firstChunk_ || chunkIdx > lastChunk_) return false;
  if (chunkIdx == currentChunk_) return true;
  const int64_t entry = fs_->position();
  const int64_t lo = static_cast<int64_t>(kMainHeaderSize);
  // Distances from the three places whose position is known. With chunks 1..100 and current 40:
  // target 45 steps 5 forward from the current chunk, target 95 steps 6 back from validEnd_, and
  // target 3 steps 2 forward from the first chunk.
  const uint64_t dFirst = chunkIdx - firstChunk_;
  const uint64_t dLast = lastChunk_ - chunkIdx;
  const uint64_t dCur = chunkIdx > currentChunk_ ? chunkIdx - currentChunk_ : currentChunk_ - chunkIdx;

  auto stepForward = [&](int64_t& pos, uint64_t n) {
    for (; n > 0; --n) {
      uint32_t next = 0;
      // A step that would leave the valid data stops short; the index check below then rejects the
      // landing place.
      if (validEnd_ - pos < 4 || !ReadU32At(pos, next) || pos + next > validEnd_) return;
      pos += next;
    }
  };
  auto stepBackward = [&](int64_t& pos, uint64_t n) {
    for (; n > 0; --n) {
      uint32_t back = 0;
      if (pos - 4 < lo || !ReadU32At(pos - 4, back) || pos - 4 - static_cast<int64_t>(back) < lo) return;
      pos -= 4 + static_cast<int64_t>(back);
    }
  };

  int64_t pos = entry;
  if (dFirst <= dLast && dFirst <= dCur) {
    pos = lo;
    stepForward(pos, dFirst);
  } else if (dLast <= dCur) {
    pos = validEnd_;
    stepBackward(pos, dLast + 1);  // the first step lands on the last chunk's header
  } else if (chunkIdx > currentChunk_) {
    stepForward(pos, dCur);
  } else {
    stepBackward(pos, dCur);
  }
  uint8_t b[kChunkHeaderSize];
  if (validEnd_ - pos >= static_cast<int64_t>(kChunkHeaderSize)) {
    fs_->seek(pos);
    // The chunk index is the u32 at header byte 4. Only a match moves currentChunk_; otherwise the
    // position on entry is restored.
    if (fs_->readExact(b, sizeof(b)) && readLE<uint32_t>(b + 4) == chunkIdx) {
      fs_->seek(pos);
      currentChunk_ = chunkIdx;
      return true;
    }
  }
  fs_->seek(entry);
  return false;
}

ChunkRead TReplayStreamFile::GetChunk(uint32_t chunkIdx, TRSChunkHeader& rsch, const uint8_t*& data,
                                      uint32_t& dataSize) {
  // Returns End when Process found no chunks, chunkIdx lies outside them, or stepping cannot reach
  // it.
  if (!GotoChunk(chunkIdx)) return ChunkRead::End;
  return GetChunk(rsch, data, dataSize);
}

ChunkRead TReplayStreamFile::GetChunk(TRSChunkHeader& rsch, const uint8_t*& data, uint32_t& dataSize) {
  if (!fs_ || firstChunk_ == 0 || currentChunk_ < firstChunk_ || currentChunk_ > lastChunk_) return ChunkRead::End;
  const int64_t pos = fs_->position();
  bool truncated = false;
  const std::string err = ReadChunkHeader(pos, rsch, truncated);
  // On a bad header both the position and currentChunk_ stay, so a further call without GotoChunk
  // reads the same place again.
  if (!err.empty() || rsch.Index != currentChunk_) {
    lastError_ = "Cannot read chunk " + std::to_string(currentChunk_) + " of '" + fileName_ + "': " +
                 (err.empty() ? std::string("it is not where the file's index puts it") : err) + ".";
    fs_->seek(pos);
    return ChunkRead::Bad;
  }
  ChunkRead result = ChunkRead::Ok;
  try {
    ReadChunkData(rsch, data, dataSize);
  } catch (const FormatError& e) {
    lastError_ = ChunkDamageText(rsch.Index, e.what());
    data = nullptr;
    dataSize = 0;
    result = ChunkRead::Bad;
  }
  // Damaged data still moves on to the next chunk, since the header's lengths were checked. After
  // the last chunk currentChunk_ exceeds lastChunk_, and the next call returns End.
  fs_->seek(pos + static_cast<int64_t>(kChunkOverhead) + rsch.DataLen);
  currentChunk_ = rsch.Index + 1;
  return result;
}

}  // namespace zk::replay
