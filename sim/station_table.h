#pragma once
// The stations the simulated receiver can hear. One table is shared by
// tuning, band scans, seeks, the signal-quality records and the signal
// synthesis, so that all of them agree about what is on air.
//
// Each entry is the whole recipe of a station's signal (its StationParams,
// programme, multiplex and reception). Reception figures derive from the
// station's antenna level:
//   - the level seen at a frequency falls 0.2 dB per kHz away from a
//     carrier and is summed in power with the other stations and the
//     receiver's noise floor, so a scan in 100 kHz steps peaks at carriers;
//   - the in-channel SNR is the level above the noise floor;
//   - multipath and carrier offset follow the entry's reception parameters;
//   - a station with a site changes its level along the simulated drive
//     (see DriveLevelShiftDb); asked without a place, every station has
//     its own antenna level.
// Thread-safe without a lock: readers work on a snapshot of the entries, and
// a change replaces the whole snapshot, so entries may change while the
// receiver runs.
#include <cstdint>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "sim/signal_generator.h"
#include "sim/tuner.h"

namespace zk::sim {

struct Reception {
  double levelDbuV = 0.0;     // at the receiver, NaN-free
  double snrDb = 0.0;         // in the channel
  int multipath = 0;          // 0..100
  double offsetKHz = 0.0;     // carrier minus tuned frequency
  bool hasStation = false;    // a carrier lies within the channel
  bool rds = false;           // the receiver decodes the station's RDS
  double carrierDbuV = 0.0;   // with a station: its own level at the receiver
};

// The antenna input's carrier amplitude (int16) and SNR over the sampled band.
struct RfLevels {
  double carrierAmplitude = 0.0;
  double snrDb = 0.0;
};

// Where the receiver is on the simulated drive.
struct DrivePlace {
  GeoPoint here;            // the receiver now
  GeoPoint start;           // where the drive began
  double travelledM = 0.0;  // distance driven since the start
};

// How much a sited station's level at `place` differs from its level at
// the drive's start: the path loss over the change of distance to the site
// (kPathLossDbPerDecade) plus a fading along the road, a sum of a few
// waves over the distance travelled whose phases come from the station's
// seed. 0 at the start and for a station without a site; the same for the
// same place and seed.
double DriveLevelShiftDb(const SignalParams& s, const DrivePlace& place);
inline constexpr double kPathLossDbPerDecade = 35.0;

class StationTable {
 public:
  static constexpr double kNoiseFloorDbuV = 8.0;
  static constexpr double kSlopeDbPerKHz = 0.2;
  // A carrier this close to the tuned frequency is the one received.
  static constexpr uint32_t kChannelHalfWidthKHz = 40;
  // Below this level the receiver does not decode RDS.
  static constexpr double kRdsMinimumDbuV = 20.0;

  StationTable() = default;
  StationTable(const StationTable& o) : stations_(o.stations_.load()) {}
  StationTable& operator=(const StationTable& o) {
    stations_.store(o.stations_.load());
    return *this;
  }
  explicit StationTable(std::vector<SignalParams> stations);
  // A small band of test stations with distinct levels, stereo and mono,
  // RDS texts and AF lists; 100.6 MHz carries a static-ID watermark and
  // 104.6 MHz a time-stamp watermark. All send clock time, the "ZK TEST"
  // and "ZK ONE" stations RadioText Plus items that change every 20 s, and
  // each has a site a few kilometres from the simulated drive.
  static StationTable Default();

  void Set(std::vector<SignalParams> stations);
  void Add(SignalParams station);
  std::vector<SignalParams> All() const;
  size_t Size() const;

  // The station received when tuned to freqKHz (the strongest carrier within
  // the channel), if any.
  // With a place, sited stations have their level there.
  std::optional<SignalParams> At(uint32_t freqKHz, const DrivePlace* place = nullptr) const;
  // The level at freqKHz from all carriers and the noise floor.
  double LevelAt(uint32_t freqKHz, const DrivePlace* place = nullptr) const;
  Reception ReceptionAt(uint32_t freqKHz, const DrivePlace* place = nullptr) const;

  // The sampled band (650 kHz) holds this much more noise than the 200 kHz
  // channel that the level and SNR figures refer to.
  static constexpr double kBandOverChannelNoiseDb = 5.1;

  // The signal recipe for a tuned station: its own parameters with the
  // carrier's level through the tuner's gains, the noise of the reception
  // filled in where the entry leaves it open, and the carrier offset of the
  // reception (tuning error included). Without gains, the tuner's for the
  // reception's level at full LNA and PGA gain.
  static SignalParams ForSynthesis(const SignalParams& station, const Reception& r, const TunerGains& gains);
  static SignalParams ForSynthesis(const SignalParams& station, const Reception& r) {
    return ForSynthesis(station, r, TunerGainsFor(r.levelDbuV));
  }
  // The carrier's amplitude and SNR in the samples for reception r through
  // the gains; entrySnrDb is the station entry's own SNR (infinity: the
  // reception's).
  static RfLevels RfLevelsFor(double entrySnrDb, const Reception& r, const TunerGains& gains);
  // The standard deviation per component (int16) of the receiver's own
  // noise in the samples of an empty channel at reception r.
  static double NoiseSigmaFor(const Reception& r, const TunerGains& gains);

 private:
  using List = std::vector<SignalParams>;
  std::shared_ptr<const List> Snapshot() const { return stations_.load(); }
  static double LevelIn(const List& l, uint32_t freqKHz, const DrivePlace* place);
  static const SignalParams* StationIn(const List& l, uint32_t freqKHz, const DrivePlace* place);

  std::atomic<std::shared_ptr<const List>> stations_{std::make_shared<const List>()};
};

}  // namespace zk::sim
