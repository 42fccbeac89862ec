/*
 * Simulates the receiver's GPS and its host protocol. GpsDrive precomputes the distance at the
 * start of each leg of a closed waypoint loop, and FixAt turns elapsed time into a distance along
 * that loop, interpolates a position within the leg and takes the leg's bearing as the course. The
 * Nmea* functions format a fix and the satellite list into checksummed sentences, with time fields
 * from a Unix-ms to calendar conversion. GpsReceiverModel answers host UBX messages; CFG-MSG
 * payloads set the ZDA, MON-HW and PUBX rates that SecondOutput checks each second, and an outage
 * replaces all position sentences with a no-fix GSA.
 */
#include "sim/gps_drive.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/datetime.h"
#include "core/endian.h"
#include "core/ubx_frame.h"

namespace zk::sim {

namespace {

constexpr double kEarthRadiusM = 6371000.0;
constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }

// The UTC date and time of a Unix-epoch moment, on the 1899-12-30 time line
// of the date helpers.
DateTimeParts UtcPartsFromUnixMs(int64_t ms) {
  constexpr int64_t kUnixEpochLinearMs = 25569 * kMsPerDay;  // 1970-01-01
  return DecodeDateTime(LinearMsToDateTime(ms + kUnixEpochLinearMs));
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // vsnprintf returns the untruncated length, so it is clamped to the buffer minus its terminator.
  // A negative result, which signals an encoding error, gives an empty string.
  return std::string(buf, n < 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

std::string TimeField(const DateTimeParts& c) {
  // Hundredths of a second: 123 ms becomes "12".
  return Format("%02d%02d%02d.%02d", c.hour, c.minute, c.second, c.millisecond / 10);
}

std::string LatField(double lat) {
  const double a = std::fabs(lat);
  const int deg = static_cast<int>(a);
  // ddmm.mmmmm with the sign moved into the hemisphere letter. For example, 48.2082 gives 48
  // degrees and 0.2082*60 = 12.492 minutes, which prints as "4812.49200,N".
  return Format("%02d%08.5f,%c", deg, (a - deg) * 60.0, lat >= 0 ? 'N' : 'S');
}

std::string LonField(double lon) {
  const double a = std::fabs(lon);
  const int deg = static_cast<int>(a);
  // Three-digit degrees. For example, 16.3738 prints as "01622.42800,E".
  return Format("%03d%08.5f,%c", deg, (a - deg) * 60.0, lon >= 0 ? 'E' : 'W');
}

}  // namespace

double GeoDistanceM(const GeoPoint& a, const GeoPoint& b) {
  const double dLat = rad(b.latDeg - a.latDeg), dLon = rad(b.lonDeg - a.lonDeg);
  const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                   std::cos(rad(a.latDeg)) * std::cos(rad(b.latDeg)) * std::sin(dLon / 2) * std::sin(dLon / 2);
  // This is the haversine formula. Rounding can push sqrt(h) slightly above 1, where asin would
  // return NaN, so it is clamped to 1.
  return 2.0 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

GpsDrive::GpsDrive(GpsDriveParams p) : p_(std::move(p)) {
  // An empty path becomes one point at 0,0, so FixAt can always read path[0].
  if (p_.path.empty()) p_.path.push_back({0.0, 0.0});
  const size_t n = p_.path.size();
  for (size_t i = 0; i < n; ++i) {
    cumulative_.push_back(total_);
    // Leg i runs from waypoint i to waypoint i+1, and the last leg closes back to waypoint 0, so
    // total_ includes the return. With one point, total_ stays 0.
    if (n > 1) total_ += GeoDistanceM(p_.path[i], p_.path[(i + 1) % n]);
  }
}

GpsFix GpsDrive::FixAt(int64_t elapsedMs) const {
  GpsFix f;
  f.utcMs = p_.startUtcMs + elapsedMs;
  f.altitudeM = p_.altitudeM;
  const size_t n = p_.path.size();
  // A single point, a zero-length loop, or a zero, negative or NaN speed reports the first
  // waypoint with speed and course left at 0.
  if (n < 2 || total_ <= 0.0 || !(p_.speedMps > 0.0)) {
    f.latDeg = p_.path[0].latDeg;
    f.lonDeg = p_.path[0].lonDeg;
    return f;
  }
  f.speedMps = p_.speedMps;
  // Distance travelled, wrapped onto the loop. For example, 13.9 m/s after 10000 ms gives 139 m.
  // fmod keeps the sign, so negative elapsed times are moved into [0, total_).
  double d = std::fmod(p_.speedMps * static_cast<double>(elapsedMs) / 1000.0, total_);
  if (d < 0) d += total_;
  // Defaults to the closing leg, which has no cumulative_ entry after it.
  size_t leg = n - 1;
  for (size_t i = 0; i + 1 < n; ++i)
    if (d < cumulative_[i + 1]) {
      leg = i;
      break;
    }
  const GeoPoint& a = p_.path[leg];
  const GeoPoint& b = p_.path[(leg + 1) % n];
  const double legLen = (leg + 1 < n ? cumulative_[leg + 1] : total_) - cumulative_[leg];
  // A zero-length leg between duplicate waypoints gives t = 0 instead of a division by zero.
  const double t = legLen > 0 ? (d - cumulative_[leg]) / legLen : 0.0;
  // Interpolation is linear in degrees, not along the great circle.
  f.latDeg = a.latDeg + (b.latDeg - a.latDeg) * t;
  f.lonDeg = a.lonDeg + (b.lonDeg - a.lonDeg) * t;
  // The initial great-circle bearing from a to b, held constant over the whole leg.
  const double y = std::sin(rad(b.lonDeg - a.lonDeg)) * std::cos(rad(b.latDeg));
  const double x = std::cos(rad(a.latDeg)) * std::sin(rad(b.latDeg)) -
                   std::sin(rad(a.latDeg)) * std::cos(rad(b.latDeg)) * std::cos(rad(b.lonDeg - a.lonDeg));
  // atan2 yields -180..180 degrees; adding 360 and taking fmod maps this to [0, 360), so -90
  // becomes 270.
  f.courseDeg = std::fmod(std::atan2(y, x) * 180.0 / kPi + 360.0, 360.0);
  return f;
}

std::string NmeaSentence(const std::string& body) {
  uint8_t sum = 0;
  // XOR of every body byte; the '$' and '*' are outside the sum.
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  return "$" + body + Format("*%02X\r\n", sum);
}

std::string NmeaRmc(const GpsFix& f) {
  const DateTimeParts c = UtcPartsFromUnixMs(f.utcMs);
  // Speed is converted from m/s to knots, and the date is written as ddmmyy.
  return NmeaSentence("GPRMC," + TimeField(c) + ",A," + LatField(f.latDeg) + "," + LonField(f.lonDeg) +
                      Format(",%.3f,%.2f,%02d%02d%02d,,,A", f.speedMps / 0.514444, f.courseDeg, c.day, c.month,
                             c.year % 100));
}

std::string NmeaGga(const GpsFix& f, int satellitesUsed) {
  const DateTimeParts c = UtcPartsFromUnixMs(f.utcMs);
  return NmeaSentence("GPGGA," + TimeField(c) + "," + LatField(f.latDeg) + "," + LonField(f.lonDeg) +
                      Format(",1,%02d,0.92,%.1f,M,45.3,M,,", satellitesUsed, f.altitudeM));
}

std::string NmeaGsa(const std::vector<GpsSatellite>& sats) {
  std::string body = "GPGSA,A,3";
  // There are always 12 PRN fields. Satellites past the twelfth are dropped, and unused slots stay
  // empty.
  for (size_t i = 0; i < 12; ++i) body += i < sats.size() ? Format(",%02d", sats[i].prn) : std::string(",");
  return NmeaSentence(body + ",1.65,0.92,1.37");
}

std::vector<std::string> NmeaGsv(const std::vector<GpsSatellite>& sats) {
  std::vector<std::string> out;
  // Four satellites per sentence, rounded up, so 8 satellites need 2 sentences. There is at least
  // one sentence, so an empty list still yields "1,1,00".
  const size_t total = std::max<size_t>(1, (sats.size() + 3) / 4);
  for (size_t m = 0; m < total; ++m) {
    std::string body = Format("GPGSV,%zu,%zu,%02zu", total, m + 1, sats.size());
    for (size_t i = m * 4; i < std::min(sats.size(), m * 4 + 4); ++i)
      body += Format(",%02d,%02d,%03d,%02d", sats[i].prn, sats[i].elevationDeg, sats[i].azimuthDeg, sats[i].snrDb);
    out.push_back(NmeaSentence(body));
  }
  return out;
}

std::string NmeaZda(const GpsFix& f) {
  const DateTimeParts c = UtcPartsFromUnixMs(f.utcMs);
  return NmeaSentence("GPZDA," + TimeField(c) + Format(",%02d,%02d,%04d,00,00", c.day, c.month, c.year));
}

std::string NmeaPubx00(const GpsFix& f, int satellitesUsed) {
  const DateTimeParts c = UtcPartsFromUnixMs(f.utcMs);
  return NmeaSentence("PUBX,00," + TimeField(c) + "," + LatField(f.latDeg) + "," + LonField(f.lonDeg) +
                      Format(",%.3f,G3,%.1f,%.1f,%.3f,%.2f,0.000,,0.92,1.37,0.98,%d,0,0", f.altitudeM,
                             kHAccuracyM, kVAccuracyM, f.speedMps * 3.6, f.courseDeg, satellitesUsed));
}

GpsReceiverModel::GpsReceiverModel(GpsDriveParams p) : drive_(std::move(p)) {}

void GpsReceiverModel::Reset() {
  // Only the output rates are cleared; an outage set by SetOutage survives a reset.
  zdaRate_ = 0;
  monHwRate_ = 0;
  pubxRate_ = 0;
}

std::vector<uint8_t> GpsReceiverModel::MonHwFrame() {
  std::vector<uint8_t> p(68, 0);
  writeLE<uint16_t>(p.data() + 16, kNoisePerMS);  // noisePerMS
  writeLE<uint16_t>(p.data() + 18, 5000);         // agcCnt
  p[20] = 2;                                      // aStatus: OK
  p[21] = 1;                                      // aPower: on
  p[22] = 0x01;                                   // flags: RTC calibrated
  p[53] = kJamInd;                                // jamInd
  return UbxFrame(0x0A, 0x09, p);
}

void GpsReceiverModel::HostMessage(std::span<const uint8_t> msg, std::vector<uint8_t>& out) {
  if (!UbxFrameValid(msg)) return;
  // UbxFrameValid has already checked the frame, so the length field read here is taken to fit msg
  // and the subspan stays inside it.
  const size_t len = readLE<uint16_t>(msg.data() + 4);
  const uint8_t cls = msg[2], id = msg[3];
  const std::span<const uint8_t> payload = msg.subspan(6, len);
  auto append = [&](const std::vector<uint8_t>& m) { out.insert(out.end(), m.begin(), m.end()); };

  if (cls == 0x0A && id == 0x04 && len == 0) {  // MON-VER poll
    // A 30-byte software field, a 10-byte hardware field and one 30-byte extension. The zero fill
    // terminates each string.
    std::vector<uint8_t> p(40 + 30, 0);
    const std::string sw = "ROM CORE 3.01 (107888)", hw = "00080000", ext = "PROTVER=18.00";
    std::copy(sw.begin(), sw.end(), p.begin());
    std::copy(hw.begin(), hw.end(), p.begin() + 30);
    std::copy(ext.begin(), ext.end(), p.begin() + 40);
    append(UbxFrame(0x0A, 0x04, p));
    return;
  }
  if (cls != 0x06) return;           // only configuration messages are answered
  if (id == 0x06 && len == 0) {      // CFG-DAT poll: WGS84
    // Datum number 0 and its name, then the semi-major axis and inverse flattening at offsets 8
    // and 16.
    std::vector<uint8_t> p(52, 0);
    writeLE<uint16_t>(p.data(), 0);
    const char name[] = "WGS84";
    std::copy(name, name + 5, p.begin() + 2);
    writeLE<double>(p.data() + 8, 6378137.0);
    writeLE<double>(p.data() + 16, 298.257223563);
    append(UbxFrame(0x06, 0x06, p));
    return;
  }
  if (id == 0x04) {  // CFG-RST: the receiver restarts and does not acknowledge
    Reset();
    return;
  }
  // The CFG-MSG payload is class, id and rate; the rate byte is kept as seconds between outputs.
  if (id == 0x01 && len >= 3 && payload[0] == 0xF0 && payload[1] == 0x08)  // CFG-MSG for NMEA ZDA
    zdaRate_ = payload[2];
  if (id == 0x01 && len >= 3 && payload[0] == 0x0A && payload[1] == 0x09)  // CFG-MSG for MON-HW
    monHwRate_ = payload[2];
  if (id == 0x01 && len >= 3 && payload[0] == 0xF1 && payload[1] == 0x00)  // CFG-MSG for PUBX,00
    pubxRate_ = payload[2];
  // Every other class-6 message, recognised or not, gets an ACK-ACK echoing its class and id.
  const uint8_t ack[2] = {cls, id};
  append(UbxFrame(0x05, 0x01, ack));
}

namespace {
std::vector<uint8_t> ToBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

std::vector<uint8_t> GpsReceiverModel::SecondOutput(int64_t elapsedMs) const {
  const GpsFix f = drive_.FixAt(elapsedMs);
  const auto& sats = drive_.params().satellites;
  // The module's status goes out whether or not there is a fix.
  std::vector<uint8_t> hw;
  // Rate n fires on seconds divisible by n, counting from elapsed 0; rate 3 fires at 0, 3 and 6 s.
  // The MON-HW bytes go after the NMEA text.
  if (monHwRate_ > 0 && (elapsedMs / 1000) % monHwRate_ == 0) hw = MonHwFrame();
  if (outage_) {
    // Mode 1 means no fix, with no PRNs and all DOPs at 99.99.
    std::vector<uint8_t> out = ToBytes(NmeaSentence("GPGSA,A,1,,,,,,,,,,,,,99.99,99.99,99.99"));
    out.insert(out.end(), hw.begin(), hw.end());
    return out;
  }
  // Every configured satellite is reported as used.
  std::string s = NmeaRmc(f) + NmeaGga(f, static_cast<int>(sats.size())) + NmeaGsa(sats);
  for (const std::string& g : NmeaGsv(sats)) s += g;
  if (zdaRate_ > 0 && (elapsedMs / 1000) % zdaRate_ == 0) s += NmeaZda(f);
  if (pubxRate_ > 0 && (elapsedMs / 1000) % pubxRate_ == 0) s += NmeaPubx00(f, static_cast<int>(sats.size()));
  std::vector<uint8_t> out(s.begin(), s.end());
  out.insert(out.end(), hw.begin(), hw.end());
  return out;
}

}  // namespace zk::sim
