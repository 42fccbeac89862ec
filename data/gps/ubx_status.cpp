/*
 * Checks UBX frames before reading fixed payload offsets. Each reader returns a TUBXRead holding
 * either the value or an error text that starts with the frame name "UBX cc-ii". UBXPayload is the
 * shared gate: each of the three frame readers calls it with its class, id and minimum payload
 * size, then reads only offsets inside that minimum. ReadSatArray unpacks back-to-back 9-byte
 * satellite records. The text helpers map status and datum numbers to display names, with "[n]"
 * for values outside their tables.
 */
#include "data/gps/ubx_status.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "core/endian.h"

namespace zk {

namespace {

// 7 gives "[7]".
std::string bracketed(int v) { return "[" + std::to_string(v) + "]"; }

// A zero-terminated text inside a fixed field; a field without a zero ends at
// its last byte.
std::string fieldText(std::span<const uint8_t> p, size_t offset, size_t size) {
  std::string s;
  // Stops at the first zero byte, at offset + size, or at the end of the span, whichever comes
  // first.
  for (size_t i = offset; i < offset + size && i < p.size() && p[i] != 0; ++i) s += static_cast<char>(p[i]);
  return s;
}

std::string frameName(uint8_t cls, uint8_t id) {
  char b[32];
  // Two upper-case hex digits each: class 0x0A, id 0x04 gives "UBX 0A-04".
  std::snprintf(b, sizeof b, "UBX %02X-%02X", cls, id);
  return b;
}

// The predefined datums of the receiver protocol, by number.
constexpr std::array<const char*, kDatumCount> kDatums = {
    "WGS84", "WGS72", "PZ90",  "ADI-M", "ADI-E", "ADI-F", "ADI-A", "ADI-C", "ADI-D", "ADI-B", "AFG",
    "ARF-M", "ARF-A", "ARF-H", "ARF-B", "ARF-C", "ARF-D", "ARF-E", "ARF-F", "ARF-G", "ARS",   "PHA",
    "BID",   "CAP",   "CGE",   "DAL",   "LEH",   "LIB",   "MAS",   "MER",   "MIN-A", "MIN-B", "MPO",
    "NSD",   "OEG",   "PTB",   "PTN",   "SCK",   "VOR",   "AIN-A", "AIN-B", "BAT",   "HKD",   "HTN",
    "IND-B", "IND-I", "INF-A", "ING-A", "ING-B", "INH-A", "IDN",   "KAN",   "KEA",   "NAH-A", "NAH-B",
    "NAH-C", "FAH",   "QAT",   "SOA",   "TIL",   "TOY-M", "TOY-A", "TOY-C", "TOY-B", "AUA",   "AUG",
    "EUR-M", "EUR-A", "EUR-E", "EUR-F", "EUR-G", "EUR-K", "EUR-B", "EUR-H", "EUR-I", "EUR-J", "EUR-L",
    "EUR-C", "EUR-D", "EUR-T", "EUS",   "HJO",   "IRL",   "OGB-M", "OGB-A", "OGB-B", "OGB-C", "OGB-D",
    "MOD",   "SPK",   "CCD",   "CAC",   "NAS-C", "NAS-B", "NAS-A", "NAS-D", "NAS-V", "NAS-W", "NAS-Q",
    "NAS-R", "NAS-E", "NAS-F", "NAS-G", "NAS-H", "NAS-I", "NAS-J", "NAS-O", "NAS-P", "NAS-N", "NAS-T",
    "NAS-U", "NAS-L", "NAR-A", "NAR-E", "NAR-B", "NAR-C", "NAR-H", "NAR-D", "BOO",   "CAI",   "CHU",
    "COA",   "PRP-M", "PRP-A", "PRP-B", "PRP-C", "PRP-D", "PRP-E", "PRP-F", "PRP-G", "PRP-H", "HIT",
    "SAN-M", "SAN-A", "SAN-B", "SAN-C", "SAN-D", "SAN-E", "SAN-F", "SAN-J", "SAN-G", "SAN-H", "SAN-I",
    "SAN-K", "SAN-L", "ZAN",   "AIA",   "ASC",   "SHB",   "BER",   "DID",   "FOT",   "GRA",   "ISG",
    "LCF",   "ASM",   "NAP",   "FLO",   "PLN",   "POS",   "PUR",   "QUO",   "SAO",   "SAP",   "SGM",
    "TDC",   "ANO",   "GAA",   "IST",   "KEG",   "MIK",   "RUE",   "AMA",   "ATF",   "TRF",   "ASQ",
    "IBE",   "CAO",   "CHI",   "GIZ",   "EAS",   "GEO",   "GUA",   "DOB",   "IDN",   "JOH",   "KUS",
    "LUZ-A", "LUZ-B", "MID",   "OHA-M", "OHA-A", "OHA-B", "OHA-C", "OHA-D", "PIT",   "SAE",   "MVS",
    "ENW",   "WAK",   "BUR",   "CAZ",   "EUR-S", "GSE",   "HEN",   "IND-P", "PUK",   "TAN",   "YAC",
    "KRA42", "BLG50", "RNB72", "NTF",   "NL21",  "ED87",  "CH95"};

}  // namespace

TUBXRead<std::span<const uint8_t>> UBXPayload(std::span<const uint8_t> frame, uint8_t cls, uint8_t id,
                                              size_t minPayload) {
  TUBXRead<std::span<const uint8_t>> r;
  const std::string name = frameName(cls, id);
  // The checks run in this order: header present, sync bytes with class and id, length field
  // within the received bytes, then the minimum payload. The first failure returns.
  if (frame.size() < kUBXHeaderSize) {
    r.error = name + ": frame of " + std::to_string(frame.size()) + " bytes has no header";
    return r;
  }
  if (frame[0] != 0xB5 || frame[1] != 0x62 || frame[2] != cls || frame[3] != id) {
    r.error = name + ": not a frame of this class and id";
    return r;
  }
  // The payload length is the little-endian 16-bit value in header bytes 4-5.
  const size_t len = readLE<uint16_t>(frame.data() + 4);
  // This check cannot underflow because of the header check above. Example: a 20-byte frame with
  // len 16 leaves 14 bytes, so it is refused.
  if (len > frame.size() - kUBXHeaderSize) {
    r.error = name + ": length field " + std::to_string(len) + " exceeds the " +
              std::to_string(frame.size() - kUBXHeaderSize) + " bytes received";
    return r;
  }
  if (len < minPayload) {
    r.error = name + ": payload of " + std::to_string(len) + " bytes, at least " +
              std::to_string(minPayload) + " expected";
    return r;
  }
  // A view into the caller's frame, valid only while that buffer lives. Bytes after the payload,
  // such as the two checksum bytes, are left out and not read.
  r.value = frame.subspan(kUBXHeaderSize, len);
  return r;
}

TUBXRead<TUBXMonVer> ReadMonVer(std::span<const uint8_t> frame) {
  TUBXRead<TUBXMonVer> r;
  auto p = UBXPayload(frame, 0x0A, 0x04, kMonVerMinPayload);
  if (!p.value) {
    r.error = p.error;
    return r;
  }
  // Software text is bytes 0-29 and hardware text is bytes 30-39; the 40-byte minimum covers both.
  r.value = TUBXMonVer{fieldText(*p.value, 0, 30), fieldText(*p.value, 30, 10)};
  return r;
}

TUBXRead<TUBXMonHW> ReadMonHW(std::span<const uint8_t> frame) {
  TUBXRead<TUBXMonHW> r;
  auto p = UBXPayload(frame, 0x0A, 0x09, kMonHWMinPayload);
  if (!p.value) {
    r.error = p.error;
    return r;
  }
  const auto& b = *p.value;
  TUBXMonHW hw;
  // Offsets 16-17, 20, 21 and 53 all lie below the 54-byte minimum.
  hw.noisePerMS = readLE<uint16_t>(b.data() + 16);
  hw.aStatus = b[20];
  hw.aPower = b[21];
  hw.jamInd = b[53];
  r.value = hw;
  return r;
}

TUBXRead<TUBXCfgDat> ReadCfgDat(std::span<const uint8_t> frame) {
  TUBXRead<TUBXCfgDat> r;
  auto p = UBXPayload(frame, 0x06, 0x06, kCfgDatMinPayload);
  if (!p.value) {
    r.error = p.error;
    return r;
  }
  // The datum number is the first two payload bytes, little-endian.
  r.value = TUBXCfgDat{readLE<uint16_t>(p.value->data())};
  return r;
}

std::optional<std::vector<TGPSSatellite>> ReadSatArray(std::span<const uint8_t> payload) {
  // 27 bytes give three satellites and 28 give nullopt. An empty payload gives an empty vector.
  if (payload.size() % TGPSSatellite::kSize != 0) return std::nullopt;
  std::vector<TGPSSatellite> sats;
  sats.reserve(payload.size() / TGPSSatellite::kSize);
  for (size_t off = 0; off < payload.size(); off += TGPSSatellite::kSize)
    sats.push_back(TGPSSatellite::load(payload.data() + off));
  return sats;
}

std::string AntStatusText(int aStatus) {
  static const char* const k[] = {"Init", "Don't know", "OK", "Short", "Open"};
  // Values outside 0-4 are bracketed, e.g. 9 gives "[9]".
  return aStatus >= 0 && aStatus <= 4 ? k[aStatus] : bracketed(aStatus);
}

std::string AntPowerText(int aPower) {
  static const char* const k[] = {"Off", "On", "Don't know"};
  return aPower >= 0 && aPower <= 2 ? k[aPower] : bracketed(aPower);
}

std::string JammingText(int jamInd) {
  char b[32];
  // Scales 0-255 to 0-100 and rounds: 128 gives 50.196, printed as "50%".
  std::snprintf(b, sizeof b, "%.0f%%", jamInd / 255.0 * 100.0);
  return b;
}

std::string DatumName(int datumNum) {
  // Negative numbers and numbers from 216 up are bracketed.
  return datumNum >= 0 && datumNum < kDatumCount ? kDatums[static_cast<size_t>(datumNum)]
                                                 : bracketed(datumNum);
}

}  // namespace zk
