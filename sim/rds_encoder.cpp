/*
 * Turns a station's parameters into RDS groups and each group into 26-bit checked blocks. next()
 * is the entry point: for the bit index where a group will start, it first moves RadioText Plus
 * items on, then gives a clock-time group if a new minute has begun, and otherwise takes the next
 * usable slot of the fixed 16-slot cycle. Each per-kind builder packs the station's fields into
 * four 16-bit words, with blockB() giving the shared group code, TP and PTY bits. The cursors for
 * PS segment, AF pair, radiotext segment, cycle slot and the 1A/3A/TMC variants persist between
 * calls, so groups must be asked for in transmission order.
 */
#include "sim/rds_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace zk::sim {

namespace {
constexpr uint32_t kPoly = 0x5B9;  // x^10+x^8+x^7+x^5+x^4+x^3+1 (bit 10 implied)

// The fixed cycle of 16 group slots (about 1.4 s). Kinds a station does not
// use fall back to radiotext, then to the programme service name.
enum class Slot { G0A, G1A, G2A, G3A, G11A, G8A };
constexpr Slot kCycle[16] = {Slot::G0A, Slot::G2A, Slot::G0A, Slot::G3A,  Slot::G0A, Slot::G2A,
                             Slot::G0A, Slot::G1A, Slot::G0A, Slot::G2A,  Slot::G0A, Slot::G11A,
                             Slot::G0A, Slot::G2A, Slot::G0A, Slot::G8A};

// Rounds toward minus infinity, where C++ division truncates toward zero: floorDiv(-1, 60) is -1,
// not 0, so times before signal time 0 or the epoch still fall in the right minute and day. b must
// not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
}  // namespace

uint16_t rdsCrc10(uint16_t info) {
  // The 16 information bits are multiplied by x^10 into bits 25-10; each set bit from the top down
  // is cleared by XOR with g(x) aligned under it, leaving the remainder in bits 9-0. Example: info
  // 1 gives 0x400, XOR 0x5B9 leaves 0x1B9.
  uint32_t reg = static_cast<uint32_t>(info) << 10;
  for (int bit = 25; bit >= 10; --bit)
    if (reg & (1u << bit)) reg ^= (kPoly | 0x400u) << (bit - 10);
  return static_cast<uint16_t>(reg & 0x3FF);
}

uint32_t rdsEncodeBlock(uint16_t info, RdsOffset offset) {
  // The offset word is XORed into the checkword only, so the information bits stay readable in
  // bits 25-10.
  return (static_cast<uint32_t>(info) << 10) | ((rdsCrc10(info) ^ rdsOffsetWord(offset)) & 0x3FF);
}

std::array<uint32_t, 4> rdsEncodeGroup(const RdsGroup& g) {
  std::array<uint32_t, 4> out{};
  for (size_t i = 0; i < 4; ++i) out[i] = rdsEncodeBlock(g.blocks[i], g.offsets[i]);
  return out;
}

int64_t rdsModifiedJulianDay(int year, int month, int day) {
  // Days from civil (Howard Hinnant's algorithm), then shift the epoch from
  // 1970-01-01 to 1858-11-17 (MJD 40587 is 1970-01-01).
  const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
  // The year is counted from March, so January and February belong to the year before; that puts
  // the leap day last in the year. Example: 1970-01-01 gives y 1969, era 4, yoe 369, mp 10, doy
  // 306, doe 135080, and 584388 + 135080 - 719468 + 40587 = 40587.
  const int64_t era = floorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t mp = (month + 9) % 12;
  const int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 40587;
}

RdsGroupEncoder::RdsGroupEncoder(StationParams station) : station_(std::move(station)) {
  // The limits follow the bit fields: PTY has 5 bits, and with at most 25 AFs the count code 224 +
  // n stays at or below 249.
  if (station_.pty > 31) throw std::invalid_argument("RDS programme type above 31");
  if (station_.afKHz.size() > 25) throw std::invalid_argument("more than 25 alternative frequencies");
  // Codes are (f - 87500) / 100, so 87600 gives 1 and 107900 gives 204, below the filler 205.
  for (uint32_t f : station_.afKHz)
    if (f < 87600 || f > 107900 || f % 100 != 0)
      throw std::invalid_argument("alternative frequency outside 87.6-107.9 MHz or off the 100 kHz raster");
  if (station_.clock.startMs < 0 || station_.clock.startMs > 999)
    throw std::invalid_argument("clock start milliseconds outside 0-999");
  // followItems divides by 2375 x itemSeconds, so zero would divide by zero.
  if (station_.rtPlus.itemSeconds < 1) throw std::invalid_argument("RadioText Plus item shorter than a second");
  // group0A reads characters 0-7, so a short name is padded with spaces and a long one cut to
  // eight.
  station_.ps.resize(8, ' ');
  if (!station_.rtPlus.items.empty()) {
    // The first item is on air from the start: its text is the radiotext.
    const RtPlusProgrammeItem& first = station_.rtPlus.items.front();
    station_.rt = first.rt;
    station_.rtPlus.tag1 = first.tag1;
    station_.rtPlus.tag2 = first.tag2;
    // Item 0 is already loaded, so followItems at bit 0 sees no change and does not toggle the
    // flags.
    itemNumber_ = 0;
  }
  loadRadioText(station_.rt);
  if (station_.clock.enabled)
    lastClockMinute_ = floorDiv(station_.clock.startUtcSeconds, 60);
}

void RdsGroupEncoder::setRadioText(const std::string& rt) {
  station_.rtAB = !station_.rtAB;
  loadRadioText(rt);
}

void RdsGroupEncoder::loadRadioText(const std::string& rt) {
  // Example: "Hello" is 5 characters, gets the 0x0D marker to make 6 and is padded to 8, so 2
  // segments; a 64-character text has no marker and 16 segments; an empty text stays empty and has
  // 0 segments.
  std::string text = rt.substr(0, 64);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  station_.rt = text;
  rt_ = text;
  if (!rt_.empty() && rt_.size() < 64) rt_.push_back('\r');
  rt_.resize((rt_.size() + 3) / 4 * 4, ' ');
  // A new text is sent from its first segment.
  rtSegment_ = 0;
}

int RdsGroupEncoder::radioTextSegments() const { return static_cast<int>(rt_.size() / 4); }

uint16_t RdsGroupEncoder::blockB(uint8_t groupCode, uint8_t low5) const {
  // Bits 15-11 group code, bit 10 TP, bits 9-5 PTY, bits 4-0 the group's own field.
  return static_cast<uint16_t>((groupCode & 0x1F) << 11 | (station_.tp ? 1 : 0) << 10 |
                               (station_.pty & 0x1F) << 5 | (low5 & 0x1F));
}

// The list has n + 1 codes (the count code and n frequencies), rounded up to pairs: n = 0 gives 1
// pair (224, 205), n = 2 gives 2 pairs, the last (AF2, 205).
int RdsGroupEncoder::afPairs() const { return static_cast<int>(station_.afKHz.size() + 2) / 2; }

uint8_t RdsGroupEncoder::afListCode(size_t index) const {
  const size_t n = station_.afKHz.size();
  if (index == 0) return static_cast<uint8_t>(224 + n);  // 224 alone: no AF exists
  if (index <= n) return static_cast<uint8_t>((station_.afKHz[index - 1] - 87500) / 100);
  return 205;  // filler
}

RdsGroup RdsGroupEncoder::group0A(int segment, int afPair) const {
  const int seg = segment & 3;
  // Decoder identification: segment 0 carries d3, segment 3 carries d0.
  const uint8_t di = static_cast<uint8_t>((station_.di & 0x0E) | (station_.stereo ? 1 : 0));
  // The station's DI bit 0 is replaced by the stereo flag; segment s sends DI bit 3 - s.
  const int diBit = (di >> (3 - seg)) & 1;
  RdsGroup g;
  g.blocks[0] = station_.pi;
  g.blocks[1] = blockB(rdsGroupCode(0), static_cast<uint8_t>((station_.ta ? 0x10 : 0) |
                                                              (station_.ms ? 0x08 : 0) |
                                                              (diBit << 2) | seg));
  // The modulo keeps any afPair a caller passes inside the list.
  const size_t p = static_cast<size_t>(afPair % afPairs());
  g.blocks[2] = static_cast<uint16_t>(afListCode(2 * p) << 8 | afListCode(2 * p + 1));
  g.blocks[3] = static_cast<uint16_t>(static_cast<uint8_t>(station_.ps[2 * seg]) << 8 |
                                      static_cast<uint8_t>(station_.ps[2 * seg + 1]));
  return g;
}

RdsGroup RdsGroupEncoder::group1A(int variant) const {
  RdsGroup g;
  g.blocks[0] = station_.pi;
  g.blocks[1] = blockB(rdsGroupCode(1), 0);  // no radio paging
  if (variant == 3)
    g.blocks[2] = static_cast<uint16_t>(3 << 12 | (station_.language < 0 ? 0 : station_.language & 0xFFF));
  else
    g.blocks[2] = static_cast<uint16_t>(station_.ecc < 0 ? 0 : station_.ecc & 0xFF);  // variant 0, paging 0
  // Block D is the programme item number: day in bits 15-11, hour in 10-6, minute in 5-0.
  g.blocks[3] = static_cast<uint16_t>((station_.pinDay & 0x1F) << 11 | (station_.pinHour & 0x1F) << 6 |
                                      (station_.pinMinute & 0x3F));
  return g;
}

RdsGroup RdsGroupEncoder::group2A(int segment) const {
  // At least one segment, so an empty text does not make the modulo divide by zero; it then sends
  // four spaces as segment 0.
  const int segs = std::max(1, radioTextSegments());
  const int seg = segment % segs;
  std::string chars = rt_.empty() ? std::string(4, ' ') : rt_.substr(static_cast<size_t>(seg) * 4, 4);
  RdsGroup g;
  g.blocks[0] = station_.pi;
  g.blocks[1] = blockB(rdsGroupCode(2), static_cast<uint8_t>((station_.rtAB ? 0x10 : 0) | (seg & 0x0F)));
  auto u = [&](size_t i) { return static_cast<uint16_t>(static_cast<uint8_t>(chars[i])); };
  g.blocks[2] = static_cast<uint16_t>(u(0) << 8 | u(1));
  g.blocks[3] = static_cast<uint16_t>(u(2) << 8 | u(3));
  return g;
}

RdsGroup RdsGroupEncoder::group4A(int64_t utcSeconds) const {
  // The time is rounded down to the minute's start. Example: utcSeconds 90 gives minuteStart 60,
  // day 0, MJD 40587, hour 0, minute 1.
  const int64_t minuteStart = floorDiv(utcSeconds, 60) * 60;
  const int64_t days = floorDiv(minuteStart, 86400);
  const int64_t secOfDay = minuteStart - days * 86400;
  const uint32_t mjd = static_cast<uint32_t>(days + 40587);
  const uint32_t hour = static_cast<uint32_t>(secOfDay / 3600);
  const uint32_t minute = static_cast<uint32_t>((secOfDay / 60) % 60);
  const int off = station_.clock.localOffsetHalfHours;
  // Bit 5 is the sign of the local offset and bits 4-0 its size in half hours: -2 gives 0x22.
  const uint32_t offBits = (off < 0 ? 0x20u : 0u) | (static_cast<uint32_t>(off < 0 ? -off : off) & 0x1F);
  RdsGroup g;
  g.blocks[0] = station_.pi;
  // The 17-bit MJD is split: its top two bits go into block B, its low 15 into block C bits 15-1,
  // and the hour's bit 4 into block C bit 0.
  g.blocks[1] = blockB(rdsGroupCode(4), static_cast<uint8_t>((mjd >> 15) & 0x3));
  g.blocks[2] = static_cast<uint16_t>(((mjd & 0x7FFF) << 1) | ((hour >> 4) & 1));
  g.blocks[3] = static_cast<uint16_t>(((hour & 0xF) << 12) | (minute << 6) | offBits);
  return g;
}

RdsGroup RdsGroupEncoder::group3A(uint8_t appGroupCode, uint16_t message, uint16_t aid) const {
  RdsGroup g;
  g.blocks[0] = station_.pi;
  // Block B's low five bits name the application's group (22 for 11A, 16 for 8A), block C its
  // message, block D its AID.
  g.blocks[1] = blockB(rdsGroupCode(3), appGroupCode);
  g.blocks[2] = message;
  g.blocks[3] = aid;
  return g;
}

RdsGroup RdsGroupEncoder::group11A() const {
  const RtPlusItem& it = station_.rtPlus;
  RdsGroup g;
  g.blocks[0] = station_.pi;
  g.blocks[1] = blockB(rdsGroupCode(11), static_cast<uint8_t>((it.itemToggle ? 0x10 : 0) |
                                                               (it.itemRunning ? 0x08 : 0) |
                                                               ((it.tag1.contentType >> 3) & 0x7)));
  // Each tag's 6-bit content type spans two blocks: tag 1's top three bits sit in block B, tag 2's
  // top bit in block C bit 0.
  g.blocks[2] = static_cast<uint16_t>((it.tag1.contentType & 0x7) << 13 | (it.tag1.start & 0x3F) << 7 |
                                      (it.tag1.lengthMarker & 0x3F) << 1 |
                                      ((it.tag2.contentType >> 5) & 1));
  g.blocks[3] = static_cast<uint16_t>((it.tag2.contentType & 0x1F) << 11 | (it.tag2.start & 0x3F) << 5 |
                                      (it.tag2.lengthMarker & 0x1F));
  return g;
}

uint16_t RdsGroupEncoder::tmcSystemMessage(int variant) const {
  const TmcService& t = station_.tmc;
  // Variant 1 sets bits 15-14 to 01; any other variant gives variant 0 with the location table
  // number and the service flags.
  if (variant == 1)
    return static_cast<uint16_t>(1 << 14 | (t.gap & 3) << 12 | (t.serviceId & 0x3F) << 6);
  return static_cast<uint16_t>((t.locationTableNumber & 0x3F) << 6 | (t.afIndicator ? 0x20 : 0) |
                               (t.mode ? 0x10 : 0) | (t.international ? 0x08 : 0) |
                               (t.national ? 0x04 : 0) | (t.regional ? 0x02 : 0) | (t.urban ? 0x01 : 0));
}

RdsGroup RdsGroupEncoder::group8A() const {
  const TmcService& t = station_.tmc;
  RdsGroup g;
  g.blocks[0] = station_.pi;
  // T = 0 (user message), F = 1 (single-group message).
  g.blocks[1] = blockB(rdsGroupCode(8), static_cast<uint8_t>(0x08 | (t.durationPersistence & 7)));
  g.blocks[2] = static_cast<uint16_t>((t.diversion ? 0x8000 : 0) | (t.direction ? 0x4000 : 0) |
                                      (t.extent & 7) << 11 | (t.event & 0x7FF));
  g.blocks[3] = t.location;
  return g;
}

void RdsGroupEncoder::followItems(int64_t startBit) {
  RtPlusItem& it = station_.rtPlus;
  if (!it.enabled || it.items.empty()) return;
  // startBit / 1187.5 s = startBit * 2 / 2375 s, kept exact.
  const int64_t n = floorDiv(startBit * 2, int64_t{2375} * it.itemSeconds);
  if (n == itemNumber_) return;
  itemNumber_ = n;
  const int64_t count = static_cast<int64_t>(it.items.size());
  // Items repeat cyclically, and the double modulo keeps the index in range for negative n. A jump
  // over several items loads only the item it lands on.
  const RtPlusProgrammeItem& item = it.items[static_cast<size_t>(((n % count) + count) % count)];
  it.itemToggle = !it.itemToggle;
  it.tag1 = item.tag1;
  it.tag2 = item.tag2;
  // setRadioText also flips the radiotext A/B flag and restarts its segments.
  setRadioText(item.rt);
}

RdsGroup RdsGroupEncoder::next(int64_t startBit) {
  followItems(startBit);
  if (station_.clock.enabled) {
    // startBit / 1187.5 seconds, kept exact: startBit * 2 / 2375, here in
    // units of 1 / 2375000 s to add the start's milliseconds.
    const int64_t units = startBit * 2000 + int64_t{station_.clock.startMs} * 2375;
    const int64_t nowSec = station_.clock.startUtcSeconds + floorDiv(units, 2375000);
    const int64_t minute = floorDiv(nowSec, 60);
    if (minute > lastClockMinute_) {
      lastClockMinute_ = minute;
      // A clock group takes the place of a cycle group without moving slot_; after skipped minutes
      // only the latest one is sent.
      return group4A(minute * 60);
    }
  }
  const bool hasRt = radioTextSegments() > 0;
  const bool has1A = station_.ecc >= 0 || station_.language >= 0 || station_.pinDay != 0;
  for (;;) {
    // The slot moves on before the check, so a kind the station lacks passes its turn to the next
    // slot; every even slot is 0A, which always returns, so the loop ends within two steps.
    const Slot s = kCycle[slot_];
    slot_ = (slot_ + 1) % 16;
    switch (s) {
      case Slot::G0A: {
        RdsGroup g = group0A(psSegment_, afPair_);
        psSegment_ = (psSegment_ + 1) & 3;
        afPair_ = (afPair_ + 1) % afPairs();
        return g;
      }
      case Slot::G2A:
        if (!hasRt) continue;
        {
          RdsGroup g = group2A(rtSegment_);
          // hasRt is true here, so the modulo divides by at least 1.
          rtSegment_ = (rtSegment_ + 1) % radioTextSegments();
          return g;
        }
      case Slot::G1A:
        if (!has1A) continue;
        {
          int variant = variant1A_;
          // Variants alternate 0 and 3 but are forced to whichever the station can fill; with only
          // a PIN set, variant 0 goes out with ECC 0. variant1A_ toggles in every case.
          if (station_.ecc < 0) variant = 3;
          if (station_.language < 0) variant = 0;
          variant1A_ = variant1A_ == 0 ? 3 : 0;
          return group1A(variant);
        }
      case Slot::G3A: {
        const bool rtp = station_.rtPlus.enabled, tmc = station_.tmc.enabled;
        if (!rtp && !tmc) continue;
        // With both applications on, their announcements alternate; with one, it is sent each
        // time.
        const bool sendRtp = rtp && (!tmc || variant3A_ == 0);
        variant3A_ ^= 1;
        if (sendRtp) return group3A(rdsGroupCode(11), 0, kAidRtPlus);
        RdsGroup g = group3A(rdsGroupCode(8), tmcSystemMessage(tmcVariant_), kAidTmc);
        tmcVariant_ ^= 1;
        return g;
      }
      case Slot::G11A:
        if (!station_.rtPlus.enabled) continue;
        return group11A();
      case Slot::G8A:
        if (!station_.tmc.enabled) continue;
        return group8A();
    }
  }
}

}  // namespace zk::sim
