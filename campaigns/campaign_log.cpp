/*
 * Turns campaign log events into database rows with a binary data column, and reads that column
 * back. Each log code maps to a blob kind. The writer serialises the pool snapshot, the band-scan
 * points, the frequency list or the set-up record as little-endian bytes into one reused buffer.
 * The decoder reads the same layouts back with bounds checks and prefixes every error with the
 * code. The logger copies the scheduler's data pool, fills its one shared record inside the
 * scheduler's bound-campaign read, attaches the blob and writes a one-row list through the
 * database module.
 */
#include "campaigns/campaign_log.h"

#include <cstring>
#include <exception>
#include <limits>

#include "campaigns/scheduler.h"
#include "core/byte_reader.h"
#include "core/endian.h"
#include "core/utf16.h"
#include "storage/db/log_fields.h"

namespace zk::campaigns {

std::string CampaignLogCodeName(int32_t clid) { return db::CampaignLogCodeText(clid); }

// Picks the data layout of a log code. Codes not listed decode to an empty blob whatever bytes
// they hold, because decodeInto returns before its leftover check.
TCampaignBlobKind CampaignBlobKind(int32_t clid) {
  switch (clid) {
    case clInfo: return TCampaignBlobKind::Setup;
    case clBandScan: return TCampaignBlobKind::BandScan;
    case clAnalyzePeak:
    case clAnalyzeAF: return TCampaignBlobKind::FreqList;
    case clTask:
    case clGPSFixLost:
    case clFreqNotFound:
    case clSwitchFromBandScan:
    case clSwitchFromAF:
    case clPILost:
    case clRFLow:
    case clManualStop:
    case clAutoStop:
    case clUnexpectedStop:
    case clResume: return TCampaignBlobKind::Snapshot;
    default: return TCampaignBlobKind::None;
  }
}

// Answers 1 only on x86 builds whose CPU reports SSE; every other target answers 0.
int32_t CpuSupportsSSE() {
#if defined(__i386__) || defined(__x86_64__)
  return __builtin_cpu_supports("sse") ? 1 : 0;
#else
  return 0;
#endif
}

// --- writer ---

namespace {

// Little-endian stores at a moving position of a buffer that is already
// large enough.
struct Out {
  // The next byte to write. There is no bounds check, so every caller first grows the buffer by
  // the exact number of bytes it will put.
  uint8_t* p;
  template <class T>
  void put(T v) {
    writeLE<T>(p, v);
    p += sizeof(T);
  }
  void raw(const uint8_t* src, size_t n) {
    if (n) std::memcpy(p, src, n);
    p += n;
  }
  void zeros(size_t n) {
    std::memset(p, 0, n);
    p += n;
  }
};

void putFPart(Out& o, const FPart& f) {
  o.put<int32_t>(f.Freq);
  // Four zero bytes after the 4-byte frequency put the twelve doubles at offset 8.
  o.zeros(4);
  for (double v : {f.vMPX, f.vRDS, f.vPILOT, f.vLEFT, f.vRIGHT, f.vRF, f.vAGCAtt, f.vBER, f.vMultipath, f.vUSN,
                   f.vSNR, f.vIFBW})
    o.put<double>(v);
  o.put<int32_t>(f.Stereo);
  o.zeros(sizeof f.Reserved);  // reserved bytes are always written as zero
  f.UTCDateTime.store(o.p);
  o.p += TUTCDateTime::kSize;
  f.Lat.store(o.p);
  o.p += TGPSCoord::kSize;
  f.Lon.store(o.p);
  o.p += TGPSCoord::kSize;
  o.zeros(1);
  o.put<double>(f.Altitude);
  o.put<int32_t>(f.Fix);
  o.zeros(4);
  o.put<double>(f.Speed);
  o.put<double>(f.HAccuracy);
  // The ten integers close the record. readFPart reads every field back in this same order, so the
  // two functions must change together.
  for (int32_t v : {f.PI, f.PTY, f.TA, f.TP, f.MS, f.DI[0], f.DI[1], f.DI[2], f.DI[3], f.RTF}) o.put<int32_t>(v);
}

// Writes a 4-byte count, then 16 bytes (X, Y) per point; three points take 4 + 48 = 52 bytes.
void putPoints(Out& o, std::span<const TScanPoint> pts) {
  o.put<int32_t>(int32_t(pts.size()));
  for (const TScanPoint& pt : pts) {
    o.put<double>(pt.X);
    o.put<double>(pt.Y);
  }
}

}  // namespace

// Returns the start of the new tail. resize may reallocate, so a pointer from an earlier grow must
// not be used after the next one; Snapshot finishes each Out before it calls text.
uint8_t* TCampaignBlobWriter::grow(size_t n) {
  const size_t at = buf_.size();
  buf_.resize(at + n);
  return buf_.data() + at;
}

// Writes a byte length (twice the UTF-16 unit count), then the units. "ABC" gives the length 6,
// then 6 bytes. units_ is reused scratch space.
void TCampaignBlobWriter::text(const std::string& s) {
  Utf8ToUtf16(s, units_);
  Out o{grow(4 + units_.size() * 2)};
  o.put<int32_t>(int32_t(units_.size() * 2));
  for (char16_t u : units_) o.put<uint16_t>(uint16_t(u));
}

// Layout: the FPart, the PS text, RT A, RT B, then an AF count with one (frequency, region) byte
// pair per entry. The span views buf_ and stays valid only until the writer's next call.
std::span<const uint8_t> TCampaignBlobWriter::Snapshot(const TSchedulerDataPool& pool) {
  buf_.clear();
  Out o{grow(kFPartSize)};
  putFPart(o, pool.FP);
  text(pool.VP.PS);
  text(pool.VP.RTA);
  text(pool.VP.RTB);
  Out a{grow(4 + pool.VP.AFS.size() * 2)};
  a.put<int32_t>(int32_t(pool.VP.AFS.size()));
  for (const rds::TAFreq& af : pool.VP.AFS) {
    a.put<uint8_t>(af.Freq);
    a.put<uint8_t>(uint8_t(af.Reg));
  }
  return buf_;
}

std::span<const uint8_t> TCampaignBlobWriter::BandScan(std::span<const TScanPoint> scan,
                                                       std::span<const TScanPoint> smoothed, int32_t bandScanFast) {
  buf_.clear();
  // Two count prefixes, the points, and a trailing 4-byte band-scan speed.
  Out o{grow(4 + scan.size() * kScanPointSize + 4 + smoothed.size() * kScanPointSize + 4)};
  putPoints(o, scan);
  putPoints(o, smoothed);
  o.put<int32_t>(bandScanFast);
  return buf_;
}

std::span<const uint8_t> TCampaignBlobWriter::FreqList(std::span<const TFreqInfo> list) {
  buf_.clear();
  // No count prefix: the reader takes the entry count from the blob size divided by the 16-byte
  // entry size.
  Out o{grow(list.size() * kFreqInfoSize)};
  for (const TFreqInfo& f : list) {
    o.put<int32_t>(f.Freq);
    o.put<int32_t>(f.PI);
    o.put<double>(f.RF);
  }
  return buf_;
}

std::span<const uint8_t> TCampaignBlobWriter::Setup(const TCampaignSetup& s) {
  buf_.clear();
  // A fixed-size record led by the layout version, so the reader can refuse any other layout.
  Out o{grow(kSetupBlobSize)};
  o.put<int32_t>(kSetupLayoutVersion);
  o.put<uint32_t>(s.FirmwareVersion);
  o.put<uint64_t>(s.ProgramVersion);
  o.raw(s.Serial.data(), s.Serial.size());
  o.put<int32_t>(s.SSE);
  o.put<int32_t>(s.TunerSpace);
  o.put<uint8_t>(s.Deemphasis);
  o.put<uint8_t>(s.IFBandwidth);
  o.put<uint8_t>(s.ForcedMono);
  return buf_;
}

// Codes without data store zero bytes.
std::span<const uint8_t> TCampaignBlobWriter::Empty() {
  buf_.clear();
  return buf_;
}

// --- reader ---

namespace {

// Checks the length before allocating. A negative length, an odd length or one past the end
// throws, so a corrupt prefix never allocates a huge string.
std::string readText(ByteReader& r, const char* what) {
  const size_t at = r.position();
  const int32_t n = r.le<int32_t>(what);
  if (n < 0 || n % 2 != 0 || size_t(n) > r.remaining())
    throw CampaignBlobError(std::string(what) + ": byte length " + std::to_string(n) + " at offset " +
                            std::to_string(at) + " is negative, odd or past the end");
  std::u16string units(size_t(n) / 2, u'\0');
  for (char16_t& u : units) u = char16_t(r.le<uint16_t>(what));
  return Utf16ToUtf8(units);
}

// A count of items of size bytes that must fit in what remains.
size_t readCount(ByteReader& r, size_t size, const char* what) {
  const size_t at = r.position();
  const int32_t n = r.le<int32_t>(what);
  if (n < 0 || uint64_t(n) * size > r.remaining())
    throw CampaignBlobError(std::string(what) + ": count " + std::to_string(n) + " at offset " +
                            std::to_string(at) + " is negative or past the end");
  return size_t(n);
}

FPart readFPart(ByteReader& r) {
  // A short blob fails here as one snapshot error, not partway through the fields.
  r.require(kFPartSize, "snapshot");
  FPart f;
  f.Freq = r.le<int32_t>();
  r.skip(4);
  for (double* v : {&f.vMPX, &f.vRDS, &f.vPILOT, &f.vLEFT, &f.vRIGHT, &f.vRF, &f.vAGCAtt, &f.vBER, &f.vMultipath,
                    &f.vUSN, &f.vSNR, &f.vIFBW})
    *v = r.le<double>();
  f.Stereo = r.le<int32_t>();
  // The reserved bytes are read back as they were stored, although the writer stores zeros.
  r.copy(f.Reserved, sizeof f.Reserved);
  f.UTCDateTime = TUTCDateTime::load(r.bytes(TUTCDateTime::kSize).data());
  f.Lat = TGPSCoord::load(r.bytes(TGPSCoord::kSize).data());
  f.Lon = TGPSCoord::load(r.bytes(TGPSCoord::kSize).data());
  r.skip(1);
  f.Altitude = r.le<double>();
  f.Fix = r.le<int32_t>();
  r.skip(4);
  f.Speed = r.le<double>();
  f.HAccuracy = r.le<double>();
  for (int32_t* v : {&f.PI, &f.PTY, &f.TA, &f.TP, &f.MS, &f.DI[0], &f.DI[1], &f.DI[2], &f.DI[3], &f.RTF})
    *v = r.le<int32_t>();
  return f;
}

std::vector<TScanPoint> readPoints(ByteReader& r, const char* what) {
  std::vector<TScanPoint> pts(readCount(r, kScanPointSize, what));
  for (TScanPoint& p : pts) {
    p.X = r.le<double>();
    p.Y = r.le<double>();
  }
  return pts;
}

void decodeInto(TCampaignBlob& b, ByteReader& r, TBlobDecodeMode mode) {
  const bool strict = mode == TBlobDecodeMode::Strict;
  switch (b.Kind) {
    case TCampaignBlobKind::None: return;
    case TCampaignBlobKind::Snapshot: {
      b.Snapshot.FP = readFPart(r);
      b.Snapshot.VP.PS = readText(r, "PS");
      b.Snapshot.VP.RTA = readText(r, "RT A");
      b.Snapshot.VP.RTB = readText(r, "RT B");
      b.Snapshot.VP.AFS.resize(readCount(r, 2, "AF list"));
      for (rds::TAFreq& af : b.Snapshot.VP.AFS) {
        const size_t at = r.position();
        af.Freq = r.u8();
        const uint8_t reg = r.u8();
        // Regions above afrRegional throw. at + 1 is the offset of the region byte, after the
        // frequency byte.
        if (reg > uint8_t(rds::TAFRegion::afrRegional))
          throw CampaignBlobError("AF list: region " + std::to_string(reg) + " at offset " +
                                  std::to_string(at + 1) + " is unknown");
        af.Reg = rds::TAFRegion(reg);
      }
      break;
    }
    case TCampaignBlobKind::BandScan:
      b.Scan = readPoints(r, "band scan");
      b.Smoothed = readPoints(r, "smoothed band scan");
      b.BandScanFast = r.le<int32_t>("band-scan speed");
      break;
    case TCampaignBlobKind::FreqList:
      // In lenient mode a trailing partial entry is dropped silently: 35 bytes give 2 entries and
      // 3 unread bytes, and no leftover check follows.
      if (strict && r.size() % kFreqInfoSize != 0)
        throw CampaignBlobError("frequency list: size " + std::to_string(r.size()) +
                                " at offset 0 is not a multiple of 16");
      b.Freqs.resize(r.size() / kFreqInfoSize);
      for (TFreqInfo& f : b.Freqs) {
        f.Freq = r.le<int32_t>();
        f.PI = r.le<int32_t>();
        f.RF = r.le<double>();
      }
      break;
    case TCampaignBlobKind::Setup: {
      // The set-up size is checked in both modes.
      if (r.size() != kSetupBlobSize)
        throw CampaignBlobError("set-up: size " + std::to_string(r.size()) + " at offset 0 is not 42");
      const int32_t version = r.le<int32_t>();
      if (version != kSetupLayoutVersion)
        throw CampaignBlobError("set-up: layout version " + std::to_string(version) + " at offset 0 is unknown");
      TCampaignSetup& s = b.Setup;
      s.FirmwareVersion = r.le<uint32_t>();
      s.ProgramVersion = r.le<uint64_t>();
      r.copy(s.Serial.data(), s.Serial.size());
      s.SSE = r.le<int32_t>();
      s.TunerSpace = r.le<int32_t>();
      s.Deemphasis = r.u8();
      s.IFBandwidth = r.u8();
      s.ForcedMono = r.u8();
      break;
    }
  }
  // Strict mode refuses unread bytes. The None kind has already returned, so it never reaches this
  // check.
  if (strict && !r.atEnd())
    throw CampaignBlobError(std::to_string(r.remaining()) + " bytes left over at offset " +
                            std::to_string(r.position()));
}

}  // namespace

// Both error types are rethrown as CampaignBlobError with the code in front; any other exception
// passes through unchanged.
TCampaignBlob DecodeCampaignBlob(int32_t clid, std::span<const uint8_t> bytes, TBlobDecodeMode mode) {
  TCampaignBlob b;
  b.Kind = CampaignBlobKind(clid);
  ByteReader r(bytes);
  try {
    decodeInto(b, r, mode);
  } catch (const CampaignBlobError& e) {
    throw CampaignBlobError("Campaign log data of code " + std::to_string(clid) + ": " + e.what());
  } catch (const ByteReaderError& e) {
    throw CampaignBlobError("Campaign log data of code " + std::to_string(clid) + ": " + e.what());
  }
  return b;
}

// --- logger ---

bool NamesTheMeasuredStation(int32_t clid) {
  // The stop and resume codes. For these the logger picks the task by the pool's frequency, not by
  // the scheduler's current task.
  return clid == clManualStop || clid == clAutoStop || clid == clUnexpectedStop || clid == clResume;
}

namespace {

// The frequency (kHz) a task is measured on; 0 for a PI task that has none.
int32_t stationOf(const TCampaign& c, const TCampaignTask& t) {
  // Frequency campaigns measure the task's own Freq; other types use the frequency in the task's
  // Info.
  if (c.CType == TCampaignType::cmptFreq) return t.Freq;
  return t.Info() ? t.Info()->Freq : 0;
}

// Compares in 10 kHz steps: 87510 and 87519 match (both 8751), while 87500 and 87510 do not. A
// zero station never matches.
bool sameStation(int32_t aKHz, int32_t bKHz) { return aKHz != 0 && aKHz / 10 == bKHz / 10; }

// The pool's RDS part as every frequency change leaves it: nothing received.
void forgetRds(TSchedulerDataPool& pool) {
  FPart& f = pool.FP;
  // -1 marks each RDS field as not received, and NaN marks the bit error rate.
  f.PI = f.PTY = f.TA = f.TP = f.MS = f.RTF = -1;
  for (int32_t& d : f.DI) d = -1;
  f.vBER = std::numeric_limits<double>::quiet_NaN();
  pool.VP.PS.clear();
  pool.VP.RTA.clear();
  pool.VP.RTB.clear();
  pool.VP.AFS.clear();
}

}  // namespace

// Walks back cyclically from the current task to the first one on the pool's station. With 3 tasks
// and the current one at index 0, it tries index 2, then index 1. It answers current when there is
// nothing to compare, and null when no task matches.
const TCampaignTask* MeasuredTask(const TCampaign* campaign, const TCampaignTask* current, int32_t poolFreqKHz) {
  if (!campaign || !current || poolFreqKHz == 0) return current;
  if (sameStation(stationOf(*campaign, *current), poolFreqKHz)) return current;
  const int n = campaign->TaskCount();
  const int at = campaign->IndexOf(current);
  if (at < 0) return current;
  for (int back = 1; back < n; ++back) {
    const TCampaignTask* t = campaign->GetTask((at - back + n) % n);
    if (t && sameStation(stationOf(*campaign, *t), poolFreqKHz)) return t;
  }
  return nullptr;
}

TCampaignLogger::TCampaignLogger(TScheduler& scheduler, db::ICustomDataBaseModule* dm, std::function<double()> now)
    : scheduler_(scheduler), dm_(dm), now_(std::move(now)), record_(std::make_shared<db::TCampaignLogRecord>()) {}

bool TCampaignLogger::LogCampaignEvent(int32_t code, const TCampaignLogContext& ctx) {
  // A local copy, so forgetRds clears only this row's view, not the scheduler's pool.
  TSchedulerDataPool pool = scheduler_.DataPool();
  const bool measured = NamesTheMeasuredStation(code);
  // Between a tune and the receiver's report of the new station the RDS
  // fields belong to no station the row can name.
  if (measured && !ctx.StationConfirmed) forgetRds(pool);
  // One record is reused for every event; each call overwrites every field it writes.
  db::TCampaignLogRecord& r = *record_;
  r.ID = -1;
  r.DTC = now_ ? now_() : 0.0;
  r.DTM = 0.0;
  r.G_LAT = pool.FP.Lat;
  r.G_LON = pool.FP.Lon;
  r.CIDENT = ctx.Ident;
  std::span<const uint8_t> blob;
  // The frequency-list blob is built inside the callback, the only place the list is handed over.
  scheduler_.ReadBound([&](const TCampaign* c, const TCampaignTask* t, const std::vector<TFreqInfo>& freqs) {
    // Without a bound campaign the row names none.
    r.CNAME = c ? c->Name : std::string();
    r.CTYPE = c ? c->CType : TCampaignType::cmptNone;
    if (measured) t = MeasuredTask(c, t, pool.FP.Freq);
    const TTaskInfo* info = t ? t->Info() : nullptr;
    r.TNAME = t ? t->Name : std::string();
    r.TFREQ = t ? t->Freq : 0;
    r.TOBSERVE = t ? t->Observe : 0;
    r.TSWTYPE = info ? info->SwitchType : TTaskSwitchType::tswtNone;
    // -1 for a task without Info, 0 when no task is bound.
    r.TSWFROM = info ? info->SwitchFrom : (t ? -1 : 0);
    if (CampaignBlobKind(code) == TCampaignBlobKind::FreqList) blob = blob_.FreqList(freqs);
  });
  r.CFG_LEVEL = ctx.LowLevelThreshold;
  r.CFG_BUFF = ctx.BufferingTime;
  r.CLID = code;
  switch (CampaignBlobKind(code)) {
    case TCampaignBlobKind::Setup: blob = blob_.Setup(ctx.Setup); break;
    case TCampaignBlobKind::Snapshot: blob = blob_.Snapshot(pool); break;
    case TCampaignBlobKind::BandScan: blob = blob_.BandScan(ctx.Scan, ctx.Smoothed, ctx.BandScanFast); break;
    case TCampaignBlobKind::FreqList: break;  // built under the state lock above
    case TCampaignBlobKind::None: blob = blob_.Empty(); break;
  }
  // The record's buffer keeps its capacity: it grows with the largest blob
  // and never shrinks.
  r.CLDATA.assign(blob.begin(), blob.end());
  // Without a database module the row is built but not stored, and the call answers false.
  if (!dm_) return false;
  // The list holds the shared record only for the write and is emptied after either outcome.
  list_.assign(1, record_);
  try {
    dm_->WriteList(db::LIST_CAMPAIGNLOG, list_);
  } catch (const std::exception& e) {
    list_.clear();
    // Only std::exception failures are caught. They are reported through OnError with the code's
    // name, and the call answers false.
    if (OnError) OnError(std::string("Writing campaign log event \"") + CampaignLogCodeName(code) + "\": " + e.what());
    return false;
  }
  list_.clear();
  return true;
}

}  // namespace zk::campaigns
