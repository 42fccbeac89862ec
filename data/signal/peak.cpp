/*
 * Turns a station's identity (TPeakInfo) into a little-endian byte blob and back, and a peak into
 * its fixed-size file record and back. Save writes the fixed fields, then the three texts, each
 * with a length prefix and cut to its limit, then the AF pairs and REFID. Load reads the same
 * order into a temporary and copies it over the object only when every length and read succeeds.
 */
#include "data/signal/peak.h"

#include <algorithm>

#include "core/byte_reader.h"
#include "core/endian.h"
#include "data/rds/rds_text.h"

namespace zk {

void TPeakInfo::Clear() {
  PI = -1;
  PTY = 65535;
  Stereo = 0;
  PS.clear();
  RTA.clear();
  RTB.clear();
  REFID = 0;
  AF.clear();
}

// REFID is not copied, so the target keeps its own reference.
void TPeakInfo::Assign(const TPeakInfo& src) {
  PI = src.PI;
  PTY = src.PTY;
  Stereo = src.Stereo;
  PS = src.PS.substr(0, kPSMax);
  RTA = src.RTA.substr(0, kRTMax);
  RTB = src.RTB.substr(0, kRTMax);
  AF = src.AF;
}

namespace {
void putText(ByteWriter& w, const std::string& s, size_t limit) {
  const size_t n = std::min(s.size(), limit);
  w.le<int32_t>(static_cast<int32_t>(n));
  for (size_t i = 0; i < n; ++i) w.le<uint8_t>(static_cast<uint8_t>(s[i]));
}

bool getText(ByteReader& r, std::string& out, size_t limit) {
  const int32_t n = r.le<int32_t>("text length");
  // The length is checked against the limit and the bytes left before any text is read, so a PS
  // length of 9 (limit 8) fails at once.
  if (n < 0 || static_cast<size_t>(n) > limit || static_cast<size_t>(n) > r.remaining()) return false;
  auto b = r.bytes(static_cast<size_t>(n), "text");
  out.assign(b.begin(), b.end());
  return true;
}
}  // namespace

std::vector<uint8_t> TPeakInfo::Save() const {
  ByteWriter w;
  w.le<int32_t>(PI).le<uint16_t>(PTY).le<uint8_t>(Stereo);
  putText(w, PS, kPSMax);
  putText(w, RTA, kRTMax);
  putText(w, RTB, kRTMax);
  w.le<int32_t>(static_cast<int32_t>(AF.size()));
  for (const auto& a : AF) w.le<uint8_t>(a.Freq).le<uint8_t>(static_cast<uint8_t>(a.Reg));
  w.le<int32_t>(REFID);
  return w.take();
}

bool TPeakInfo::Load(const uint8_t* data, size_t size) {
  // 27 is the blob with empty texts and no AF: 4 PI + 2 PTY + 1 Stereo + 3×4 text lengths + 4 AF
  // count + 4 REFID.
  if (!data || size < kFixedSize) return false;
  TPeakInfo t;
  try {
    ByteReader r(data, size);
    t.PI = r.le<int32_t>("PI");
    t.PTY = r.le<uint16_t>("PTY");
    t.Stereo = r.u8("stereo");
    if (!getText(r, t.PS, kPSMax) || !getText(r, t.RTA, kRTMax) || !getText(r, t.RTB, kRTMax)) return false;
    const int32_t k4 = r.le<int32_t>("AF count");
    // Each entry is 2 bytes and REFID's 4 bytes must follow.
    if (k4 < 0 || r.remaining() < 4 || static_cast<size_t>(k4) > (r.remaining() - 4) / 2) return false;
    // For example, with 10 bytes left at most (10 - 4) / 2 = 3 pairs pass.
    t.AF.resize(static_cast<size_t>(k4));
    for (auto& a : t.AF) {
      a.Freq = r.u8("AF code");
      a.Reg = static_cast<rds::TAFRegion>(r.u8("AF region"));  // stored as read
    }
    t.REFID = r.le<int32_t>("REFID");
  } catch (const ByteReaderError&) {
    return false;
  }
  *this = std::move(t);
  return true;
}

std::string TPeakInfo::PSText() const { return rds::RDSCodesToStr(PS, 0); }
std::string TPeakInfo::RTAText() const { return rds::RDSCodesToStr(RTA, 0); }
std::string TPeakInfo::RTBText() const { return rds::RDSCodesToStr(RTB, 0); }

void WritePeakRecord(const TPeak& peak, uint8_t* out) {
  // The five points go at offsets 0 to 32, each as X then Y in 4-byte floats, so the flag lands at
  // byte 40.
  const TPointF pts[] = {peak.Value, peak.ValueUnAligned, peak.MinStart, peak.MinEnd, peak.Size};
  uint8_t* p = out;
  for (const TPointF& v : pts) {
    writeLE<float>(p, v.X);
    writeLE<float>(p + 4, v.Y);
    p += 8;
  }
  // Bytes 40 to 55 are zeroed first, so the reserved bytes and the Info pointer go out as 0.
  std::fill(out + 40, out + kPeakRecordSize, uint8_t{0});
  out[40] = peak.isManual ? 1 : 0;
}

bool ReadPeakRecord(const uint8_t* data, size_t size, TPeak& peak) {
  if (!data || size < kPeakRecordSize) return false;
  TPointF* pts[] = {&peak.Value, &peak.ValueUnAligned, &peak.MinStart, &peak.MinEnd, &peak.Size};
  const uint8_t* p = data;
  for (TPointF* v : pts) {
    v->X = readLE<float>(p);
    v->Y = readLE<float>(p + 4);
    p += 8;
  }
  // Any nonzero flag byte reads as 1.
  peak.isManual = data[40] != 0 ? 1 : 0;
  return true;
}

}  // namespace zk
