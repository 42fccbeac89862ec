/*
 * Implements the record container, its compressed file form and the byte layouts of two packed
 * records. Records are kept as separately owned heap objects, so a record pointer handed out stays
 * valid until that record is deleted, cleared or replaced by a load. Saving builds the body
 * (signature, count, then ID, size and data for each record), compresses it and puts the plain
 * signature in front. Loading checks both signatures, inflates the body up to a cap and checks
 * each size before copying. TScanInfo, TCDFCampaignRecordData and the fixed UTF-16 text are read
 * and written field by field at fixed little-endian offsets.
 */
#include "storage/files/custom_data_file.h"

#include <algorithm>
#include <cstring>

#include "core/byte_reader.h"
#include "core/endian.h"
#include "core/files.h"
#include "core/utf16.h"
#include "core/zlib_stream.h"
#include "storage/db/db_blob.h"

namespace zk::files {

// ---- TCustomDataFile ----

TCustomFileRecord* TCustomDataFile::AddRecord() {
  records_.push_back(std::make_unique<TCustomFileRecord>());
  return records_.back().get();
}

TCustomFileRecord* TCustomDataFile::AddRecord(int32_t ID, std::span<const uint8_t> data) {
  TCustomFileRecord* r = AddRecord();
  r->ID = ID;
  r->Data.assign(data.begin(), data.end());
  return r;
}

void TCustomDataFile::DelRecord(const TCustomFileRecord* Rec) {
  // Records are matched by address. A pointer that belongs to no record of this file changes
  // nothing.
  auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& p) { return p.get() == Rec; });
  if (it != records_.end()) records_.erase(it);
}

void TCustomDataFile::ExchangeRecord(const TCustomFileRecord* Rec1, const TCustomFileRecord* Rec2) {
  if (Rec1 == Rec2) return;
  auto find = [&](const TCustomFileRecord* r) {
    return std::find_if(records_.begin(), records_.end(), [&](const auto& p) { return p.get() == r; });
  };
  auto a = find(Rec1);
  auto b = find(Rec2);
  if (a != records_.end() && b != records_.end()) std::iter_swap(a, b);
}

TCustomFileRecord* TCustomDataFile::GetRecord(int32_t Index) const {
  if (Index < 0 || Index >= RecCount()) return nullptr;
  return records_[size_t(Index)].get();
}

TCustomFileRecord* TCustomDataFile::FindRecordByID(int32_t ID) const {
  for (const auto& r : records_)
    if (r->ID == ID) return r.get();
  return nullptr;
}

TCustomFileRecord* TCustomDataFile::FindRecordByData(const uint8_t* Data) const {
  // Empty records are skipped as well, because an empty vector's data() does not identify a block.
  if (!Data) return nullptr;  // records without data share no block
  for (const auto& r : records_)
    if (!r->Data.empty() && r->Data.data() == Data) return r.get();
  return nullptr;
}

std::vector<TCustomFileRecord*> TCustomDataFile::FindRecordsByID(int32_t ID) const {
  std::vector<TCustomFileRecord*> out;
  for (const auto& r : records_)
    if (r->ID == ID) out.push_back(r.get());
  return out;
}

void TCustomDataFile::SaveToStream(std::vector<uint8_t>& S) {
  const size_t L = Signature.size();
  size_t total = L + 4;
  // For example, a 12-byte signature and two 16-byte records give 12 + 4 + 2 × (8 + 16) = 64
  // bytes.
  for (const auto& r : records_) total += 8 + r->Data.size();
  std::vector<uint8_t> body(total);
  uint8_t* p = body.data();
  if (L > 0) std::memcpy(p, Signature.data(), L);
  p += L;
  writeLE<uint32_t>(p, uint32_t(records_.size()));
  p += 4;
  const int32_t n = RecCount();
  for (int32_t i = 0; i < n; ++i) {
    const auto& r = *records_[size_t(i)];
    writeLE<int32_t>(p, r.ID);
    writeLE<int32_t>(p + 4, r.DataSize());
    p += 8;
    if (!r.Data.empty()) std::memcpy(p, r.Data.data(), r.Data.size());
    p += r.Data.size();
    // Called after each record with RecNum running from 0 to n - 1.
    if (OnProgress) OnProgress(*this, n, i);
  }
  // The body repeats the signature, so the file holds it twice: once in plain bytes and once
  // inside the stream. Loading checks both copies.
  const std::vector<uint8_t> packed = CompressStream(body);
  S.clear();
  S.reserve(L + packed.size());
  S.insert(S.end(), Signature.begin(), Signature.end());
  S.insert(S.end(), packed.begin(), packed.end());
}

void TCustomDataFile::SaveToFile(const std::string& FileName) {
  std::vector<uint8_t> bytes;
  SaveToStream(bytes);
  WriteFileDurably(FileName, bytes);
}

bool TCustomDataFile::LoadFromStream(std::span<const uint8_t> S, size_t maxBody) {
  if (Signature.empty()) {
    // The signature is everything before the first 0x00 or 0x78 ("x", the
    // first byte of a default zlib stream), at most 255 bytes.
    size_t i = 0;
    const size_t limit = std::min(S.size(), kMaxSignatureScan);
    while (i < limit && S[i] != 0x00 && S[i] != 0x78) ++i;
    // If 256 bytes are scanned without a stop byte, i is 256 and is cut back to 255. A stream
    // shorter than the limit keeps all of its bytes.
    if (i == kMaxSignatureScan) --i;
    Signature.assign(reinterpret_cast<const char*>(S.data()), i);
  }
  const size_t L = Signature.size();
  // A mismatch here returns false without throwing, and the records stay as they were.
  if (S.size() < L || (L > 0 && std::memcmp(S.data(), Signature.data(), L) != 0)) return false;

  const std::vector<uint8_t> body = DecompressStream(S.subspan(L), maxBody);
  if (body.size() < L || (L > 0 && std::memcmp(body.data(), Signature.data(), L) != 0)) return false;

  ByteReader rd(body);
  rd.skip(L);
  // Past the signatures a short body is damage, so this throws instead of returning false.
  if (rd.remaining() < 4) throw DataFileError("container body ends before its record count");
  const uint32_t count = rd.le<uint32_t>();
  // Every record takes at least 8 bytes: a count that cannot fit is damage,
  // found before anything is reserved for it.
  if (count > rd.remaining() / 8)
    throw DataFileError("container body claims " + std::to_string(count) + " records but holds only " +
                        std::to_string(rd.remaining()) + " bytes");
  std::vector<std::unique_ptr<TCustomFileRecord>> loaded;
  loaded.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    if (rd.remaining() < 8) throw DataFileError("container record " + std::to_string(i) + " is cut short");
    auto r = std::make_unique<TCustomFileRecord>();
    r->ID = rd.le<int32_t>();
    const int32_t size = rd.le<int32_t>();
    // The negative check comes first, so the unsigned cast cannot turn a negative size into a huge
    // one.
    if (size < 0 || uint64_t(size) > rd.remaining())
      throw DataFileError("container record " + std::to_string(i) + " has data size " + std::to_string(size) +
                          " but only " + std::to_string(rd.remaining()) + " bytes remain");
    const auto data = rd.bytes(size_t(size));
    r->Data.assign(data.begin(), data.end());
    loaded.push_back(std::move(r));
  }
  // The new records are built in a separate list, so an exception part way through leaves the old
  // records in place.
  records_ = std::move(loaded);
  // Progress is reported only after the whole parse, with one call per record made in a single
  // burst.
  if (OnProgress) {
    const int32_t n = RecCount();
    for (int32_t i = 0; i < n; ++i) OnProgress(*this, n, i);
  }
  return true;
}

bool TCustomDataFile::LoadFromFile(const std::string& FileName, size_t maxBody) {
  // A stored zlib stream is never much larger than what it holds.
  const size_t maxFile = maxBody + maxBody / 8 + kMaxSignatureScan + 4096;
  // This read is outside the try block, so its FileError passes through without the damage
  // wording.
  const std::vector<uint8_t> bytes = ReadWholeFile(FileName, maxFile);
  try {
    return LoadFromStream(bytes, maxBody);
  } catch (const ZlibError& e) {
    throw DataFileError("Cannot read '" + FileName + "': " + e.Plain() + ".");
  } catch (const DataFileError& e) {
    throw DataFileError("Cannot read '" + FileName + "': the file is damaged (" + e.what() + ").");
  }
}

// ---- TScanInfo ----

void TScanInfo::store(uint8_t* p) const {
  writeLE<int32_t>(p, Ver);
  writeLE<int32_t>(p + 4, Start);
  writeLE<int32_t>(p + 8, Stop);
  writeLE<int32_t>(p + 12, Step);
  writeLE<double>(p + 16, Time);
  // Lat fills bytes 24 to 32 and Lon fills bytes 33 to 41, so each coordinate takes 9 bytes of the
  // 42.
  Lat.store(p + 24);
  Lon.store(p + 33);
}

TScanInfo TScanInfo::load(const uint8_t* p) {
  TScanInfo s;
  // Nothing here checks the length; the caller must supply kSize bytes, as Peaks does by checking
  // the record size.
  s.Ver = readLE<int32_t>(p);
  s.Start = readLE<int32_t>(p + 4);
  s.Stop = readLE<int32_t>(p + 8);
  s.Step = readLE<int32_t>(p + 12);
  s.Time = readLE<double>(p + 16);
  s.Lat = TGPSCoord::load(p + 24);
  s.Lon = TGPSCoord::load(p + 33);
  return s;
}

// ---- TCDFCampaignRecordData ----

template <size_t Units>
void TFixedUtf16<Units>::Set(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  // Keeping at most Units - 1 units leaves at least one zero unit as the terminator. For example,
  // with 256 units a 300-unit text keeps 255, or 254 when unit 254 is a high surrogate.
  size_t n = std::min(u.size(), Units - 1);
  // Never keep the first half of a surrogate pair without its second.
  if (n < u.size() && n > 0 && u[n - 1] >= 0xD800 && u[n - 1] <= 0xDBFF) --n;
  // Zeroing the whole buffer first makes every unit after the text a zero.
  std::fill(std::begin(bytes), std::end(bytes), uint8_t(0));
  for (size_t i = 0; i < n; ++i) writeLE<uint16_t>(bytes + 2 * i, uint16_t(u[i]));
}

template <size_t Units>
std::string TFixedUtf16<Units>::Get() const {
  std::u16string u;
  for (size_t i = 0; i < Units && Unit(i) != 0; ++i) u.push_back(Unit(i));
  return Utf16ToUtf8(u);
}

// The template's bodies live in this file, so the 256-unit size used by the campaign record is
// instantiated here.
template struct TFixedUtf16<TCDFCampaignRecordData::kTextUnits>;


// Each text takes 2 × 256 = 512 bytes, so CNAME ends at 538, CIDENT at 1050 and TNAME at 1563.
void TCDFCampaignRecordData::store(uint8_t* p) const {
  writeLE<int64_t>(p, DTM);
  G_LAT.store(p + 8);
  G_LON.store(p + 17);
  std::memcpy(p + 26, CNAME.bytes, sizeof CNAME.bytes);
  std::memcpy(p + 538, CIDENT.bytes, sizeof CIDENT.bytes);
  p[1050] = uint8_t(CTYPE);
  std::memcpy(p + 1051, TNAME.bytes, sizeof TNAME.bytes);
  writeLE<int32_t>(p + 1563, TFREQ);
  writeLE<int32_t>(p + 1567, TOBSERVE);
  p[1571] = uint8_t(TSWTYPE);
  writeLE<int32_t>(p + 1572, TSWFROM);
  writeLE<double>(p + 1576, CFG_LEVEL);
  writeLE<int32_t>(p + 1584, CFG_BUFF);
  writeLE<int32_t>(p + 1588, CLID);
  writeLE<int32_t>(p + 1592, _clDataSize);
  // These four bytes complete kStoredSize (1596 + 4 = 1600).
  writeLE<uint32_t>(p + 1596, 0);  // the pointer slot carries nothing in a file
}

TCDFCampaignRecordData TCDFCampaignRecordData::load(const uint8_t* p) {
  TCDFCampaignRecordData r;
  r.DTM = readLE<int64_t>(p);
  r.G_LAT = TGPSCoord::load(p + 8);
  r.G_LON = TGPSCoord::load(p + 17);
  std::memcpy(r.CNAME.bytes, p + 26, sizeof r.CNAME.bytes);
  std::memcpy(r.CIDENT.bytes, p + 538, sizeof r.CIDENT.bytes);
  r.CTYPE = TCampaignType(p[1050]);
  std::memcpy(r.TNAME.bytes, p + 1051, sizeof r.TNAME.bytes);
  r.TFREQ = readLE<int32_t>(p + 1563);
  r.TOBSERVE = readLE<int32_t>(p + 1567);
  r.TSWTYPE = TTaskSwitchType(p[1571]);
  r.TSWFROM = readLE<int32_t>(p + 1572);
  r.CFG_LEVEL = readLE<double>(p + 1576);
  r.CFG_BUFF = readLE<int32_t>(p + 1584);
  r.CLID = readLE<int32_t>(p + 1588);
  r._clDataSize = readLE<int32_t>(p + 1592);
  // The event's blob follows the fixed part in the file; setting CLDATA to point at it is left to
  // the caller.
  r.CLDATA = nullptr;
  return r;
}

}  // namespace zk::files
