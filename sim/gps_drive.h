#pragma once
// The simulated receiver's GPS: a vehicle driving a closed path of waypoints
// at constant speed, reported once a second as NMEA sentences (RMC, GGA,
// GSA, GSV and, when enabled, ZDA), and a u-blox style answer to the UBX
// messages the host sends through the receiver (MON-VER and CFG-DAT polls,
// ACK-ACK for configuration messages).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/geo.h"

namespace zk::sim {

struct GpsFix {
  int64_t utcMs = 0;  // ms since 1970-01-01 UTC
  double latDeg = 0.0, lonDeg = 0.0;
  double altitudeM = 0.0;
  double speedMps = 0.0;
  double courseDeg = 0.0;  // 0 = north, clockwise
};

struct GpsSatellite {
  int prn = 0;
  int elevationDeg = 0;
  int azimuthDeg = 0;
  int snrDb = 0;
};

struct GpsDriveParams {
  std::vector<GeoPoint> path{{48.2082, 16.3738}, {48.2150, 16.3900}, {48.2050, 16.4050}, {48.1980, 16.3800}};
  double speedMps = 13.9;  // 50 km/h
  double altitudeM = 180.0;
  int64_t startUtcMs = 1798761600000;  // 2027-01-01 00:00:00 UTC
  std::vector<GpsSatellite> satellites{{3, 62, 48, 44},  {6, 35, 120, 40}, {9, 18, 200, 33}, {12, 71, 300, 46},
                                       {17, 25, 250, 36}, {19, 44, 15, 42}, {24, 12, 160, 30}, {28, 53, 85, 45}};
};

// Position along the path; the drive loops back to the first waypoint.
class GpsDrive {
 public:
  explicit GpsDrive(GpsDriveParams p = {});
  const GpsDriveParams& params() const { return p_; }
  GpsFix FixAt(int64_t elapsedMs) const;
  double PathLengthM() const { return total_; }

 private:
  GpsDriveParams p_;
  std::vector<double> cumulative_;  // distance at the start of each leg
  double total_ = 0.0;
};

// "$...*hh\r\n" with the checksum over the text between $ and *.
std::string NmeaSentence(const std::string& body);

// The once-a-second NMEA output for a fix.
std::string NmeaRmc(const GpsFix& f);
std::string NmeaGga(const GpsFix& f, int satellitesUsed);
std::string NmeaGsa(const std::vector<GpsSatellite>& sats);
std::vector<std::string> NmeaGsv(const std::vector<GpsSatellite>& sats);
std::string NmeaZda(const GpsFix& f);
// The receiver's own position sentence ($PUBX,00): navigation status 3D and
// the horizontal and vertical accuracy estimates in metres.
std::string NmeaPubx00(const GpsFix& f, int satellitesUsed);
inline constexpr double kHAccuracyM = 2.4, kVAccuracyM = 3.8;

// The GPS receiver inside the simulated device: takes UBX bytes from the
// host, produces its answers and the periodic output.
class GpsReceiverModel {
 public:
  explicit GpsReceiverModel(GpsDriveParams p = {});
  void Reset();
  // One whole UBX message from the host; answers are appended to `out`.
  // Malformed messages (bad sync, length or checksum) are ignored.
  void HostMessage(std::span<const uint8_t> msg, std::vector<uint8_t>& out);
  // The output of the second that starts at elapsedMs.
  std::vector<uint8_t> SecondOutput(int64_t elapsedMs) const;
  const GpsDrive& drive() const { return drive_; }
  bool zdaEnabled() const { return zdaRate_ > 0; }
  // Seconds between MON-HW frames (0: none), as CFG-MSG for class $0A id $09 set it.
  int monHwRate() const { return monHwRate_; }
  // Seconds between $PUBX,00 sentences (0: none), as CFG-MSG for class $F1 id $00 set it.
  int pubxRate() const { return pubxRate_; }
  // The receiver's hardware status: antenna OK and powered, a steady noise
  // level and a low jamming indicator (68-byte payload, jamInd at 53).
  static std::vector<uint8_t> MonHwFrame();
  static constexpr uint16_t kNoisePerMS = 82;
  static constexpr uint8_t kJamInd = 12;
  // A fix outage (a tunnel): the receiver reports no fix and no position
  // until it ends.
  void SetOutage(bool on) { outage_ = on; }
  bool outage() const { return outage_; }

 private:
  GpsDrive drive_;
  int zdaRate_ = 0;
  int monHwRate_ = 0;
  int pubxRate_ = 0;
  bool outage_ = false;
};

}  // namespace zk::sim
