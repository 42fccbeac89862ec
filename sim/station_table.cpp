#include "sim/station_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "sim/gps_drive.h"
#include "sim/sim_random.h"

namespace zk::sim {

StationTable::StationTable(std::vector<SignalParams> stations)
    : stations_(std::make_shared<const List>(std::move(stations))) {}

StationTable StationTable::Default() {
  auto make = [](uint32_t kHz, double level, uint16_t pi, const char* ps, const char* rt, uint8_t pty,
                 bool stereo, std::vector<uint32_t> af) {
    SignalParams p;
    p.station.frequencyKHz = kHz;
    p.station.levelDbuV = level;
    p.station.pi = pi;
    p.station.ps = ps;
    p.station.rt = rt;
    p.station.pty = pty;
    p.station.stereo = stereo;
    p.station.afKHz = std::move(af);
    p.seed = kHz;
    return p;
  };
  std::vector<SignalParams> s;
  s.push_back(make(88800, 52.0, 0xD311, "ZK ONE  ", "First test programme", 10, true, {95700, 101300}));
  s.push_back(make(91400, 38.0, 0xD312, "ZK TWO  ", "Speech and news", 1, false, {}));
  s.push_back(make(95700, 61.0, 0xD311, "ZK ONE  ", "First test programme", 10, true, {88800, 101300}));
  s.push_back(make(98500, 66.0, 0xD3C2, "ZK TEST ", "Simulated receiver test station", 10, true, {103200}));
  s.push_back(make(101300, 45.0, 0xD311, "ZK ONE  ", "First test programme", 10, true, {88800, 95700}));
  s.push_back(make(103200, 57.0, 0xD3C2, "ZK TEST ", "Simulated receiver test station", 10, true, {98500}));
  s.push_back(make(106900, 30.0, 0xD318, "ZK LOCAL", "", 6, false, {}));
  s[1].station.tp = false;
  s[1].programme.kind = ProgrammeParams::Kind::Noise;
  // Pre-emphasis lifts the noise's treble about threefold: this level keeps
  // its peaks near full modulation and the power near the 0 dBr limit.
  s[1].programme.level = 0.15;
  s[6].mpx.rdsLevel = 0.03;
  // The first programme plays music and the local station speech, so their
  // readings move as a real station's do; the test station keeps its steady
  // tone for checks that read exact levels.
  for (const size_t i : {size_t{0}, size_t{2}, size_t{4}}) {
    s[i].programme.kind = ProgrammeParams::Kind::Music;
    s[i].programme.level = 0.8;
  }
  s[6].programme.kind = ProgrammeParams::Kind::Speech;
  s[6].programme.level = 0.8;
  // Two stations with an audio watermark 20 dB below their programme tone.
  s.push_back(make(100600, 55.0, 0xD321, "ZK MARK ", "Marked programme", 10, true, {}));
  s.back().programme.watermark.enabled = true;
  s.back().programme.watermark.code.type = wm::FrameType::StaticId;
  s.back().programme.watermark.code.contentId = 4711;
  s.push_back(make(104600, 54.0, 0xD322, "ZK TIME ", "Time-stamped programme", 10, true, {}));
  s.back().programme.watermark.enabled = true;
  s.back().programme.watermark.code.type = wm::FrameType::TimeStamp;
  s.back().programme.watermark.code.startSeconds = 662688000;  // 2027-01-01 00:00
  s.back().programme.watermark.code.offsetSeconds = 3600;
  // Every station tells the time (local time one hour ahead of UTC): the
  // device's own when received through it.
  const int64_t clockStart = GpsDriveParams{}.startUtcMs / 1000;
  // The music stations tag artist and title of the item playing, and a new
  // item starts every 20 s.
  auto song = [](const std::string& artist, const std::string& title) {
    RtPlusProgrammeItem it;
    it.rt = artist + " - " + title;
    it.tag1 = {4, 0, static_cast<uint8_t>(artist.size() - 1)};                         // item.artist
    it.tag2 = {1, static_cast<uint8_t>(artist.size() + 3), static_cast<uint8_t>(title.size() - 1)};  // item.title
    return it;
  };
  const std::vector<RtPlusProgrammeItem> playlist = {
      song("The Test Tones", "Sine of the Times"), song("Carrier Wave", "Pilot at 19 kHz"),
      song("Stereo Decoder", "Left and Right"), song("Ada and the Bits", "Checkword")};
  // Transmitter sites around the drive, a few kilometres away, so that the
  // levels change along the road.
  const std::pair<uint32_t, GeoPoint> sites[] = {
      {88800, {48.2766, 16.3317}}, {91400, {48.3000, 16.4500}}, {95700, {48.2766, 16.3317}},
      {98500, {48.2480, 16.3200}}, {101300, {48.1200, 16.2500}}, {103200, {48.1000, 16.5000}},
      {106900, {48.1850, 16.4200}}, {100600, {48.1600, 16.3800}}, {104600, {48.2400, 16.4500}}};
  for (SignalParams& p : s) {
    p.mpx.limiter = true;
    p.station.clock.enabled = true;
    p.station.clock.startUtcSeconds = clockStart;
    p.station.clock.followsDevice = true;
    p.station.clock.localOffsetHalfHours = 2;
    for (const auto& [kHz, site] : sites)
      if (kHz == p.station.frequencyKHz) p.station.site = site;
    if (p.station.ps == "ZK TEST " || p.station.ps == "ZK ONE  ") {
      p.station.rtPlus.enabled = true;
      p.station.rtPlus.items = playlist;
      p.station.rt = playlist.front().rt;
    }
  }
  return StationTable(std::move(s));
}

void StationTable::Set(std::vector<SignalParams> stations) {
  stations_.store(std::make_shared<const List>(std::move(stations)));
}

void StationTable::Add(SignalParams station) {
  // Copy-on-write; concurrent Adds are not expected (the table is set up by
  // one owner), so a simple load-modify-store is enough.
  auto next = std::make_shared<List>(*stations_.load());
  next->push_back(std::move(station));
  stations_.store(std::move(next));
}

std::vector<SignalParams> StationTable::All() const { return *Snapshot(); }

size_t StationTable::Size() const { return Snapshot()->size(); }

namespace {

double LevelOf(const SignalParams& s, const DrivePlace* place) {
  return place ? s.station.levelDbuV + DriveLevelShiftDb(s, *place) : s.station.levelDbuV;
}

}  // namespace

double DriveLevelShiftDb(const SignalParams& s, const DrivePlace& place) {
  if (!s.station.site) return 0.0;
  // Closer than this the simple path-loss law no longer holds.
  constexpr double kNearM = 100.0;
  const double dStart = std::max(kNearM, GeoDistanceM(place.start, *s.station.site));
  const double dHere = std::max(kNearM, GeoDistanceM(place.here, *s.station.site));
  const double pathLoss = kPathLossDbPerDecade * std::log10(dStart / dHere);
  // Three waves along the road (tens to hundreds of metres), about +-4 dB
  // together; the phases come from the seed so each station fades its own way.
  constexpr double kTwoPi = 6.283185307179586;
  constexpr struct { double wavelengthM, amplitudeDb; } kWaves[] = {{47.0, 1.0}, {173.0, 1.2}, {611.0, 1.8}};
  SimRandom r(s.seed ^ 0x5A17E5u);
  double fading = 0.0;
  for (const auto& w : kWaves) {
    const double phase = kTwoPi * r.uniform();
    fading += w.amplitudeDb * (std::sin(kTwoPi * place.travelledM / w.wavelengthM + phase) - std::sin(phase));
  }
  return pathLoss + fading;
}

const SignalParams* StationTable::StationIn(const List& l, uint32_t freqKHz, const DrivePlace* place) {
  const SignalParams* best = nullptr;
  for (const SignalParams& s : l) {
    const uint32_t d = s.station.frequencyKHz > freqKHz ? s.station.frequencyKHz - freqKHz
                                                        : freqKHz - s.station.frequencyKHz;
    if (d > kChannelHalfWidthKHz) continue;
    if (!best || LevelOf(s, place) > LevelOf(*best, place)) best = &s;
  }
  return best;
}

std::optional<SignalParams> StationTable::At(uint32_t freqKHz, const DrivePlace* place) const {
  const auto l = Snapshot();
  const SignalParams* s = StationIn(*l, freqKHz, place);
  if (!s) return std::nullopt;
  return *s;
}

double StationTable::LevelIn(const List& l, uint32_t freqKHz, const DrivePlace* place) {
  double power = std::pow(10.0, kNoiseFloorDbuV / 10.0);
  for (const SignalParams& s : l) {
    const double d = std::abs(static_cast<double>(s.station.frequencyKHz) - static_cast<double>(freqKHz));
    const double level = LevelOf(s, place) - kSlopeDbPerKHz * d;
    if (level > -40.0) power += std::pow(10.0, level / 10.0);
  }
  return 10.0 * std::log10(power);
}

double StationTable::LevelAt(uint32_t freqKHz, const DrivePlace* place) const {
  return LevelIn(*Snapshot(), freqKHz, place);
}

Reception StationTable::ReceptionAt(uint32_t freqKHz, const DrivePlace* place) const {
  const auto l = Snapshot();
  Reception r;
  r.levelDbuV = LevelIn(*l, freqKHz, place);
  r.snrDb = std::max(0.0, r.levelDbuV - kNoiseFloorDbuV);
  if (const SignalParams* s = StationIn(*l, freqKHz, place)) {
    r.hasStation = true;
    r.offsetKHz = (static_cast<double>(s->station.frequencyKHz) - static_cast<double>(freqKHz)) +
                  s->rf.carrierOffsetHz / 1000.0;
    if (s->rf.echo)
      r.multipath =
          std::clamp(static_cast<int>(std::lround(100.0 * std::pow(10.0, s->rf.echoGainDb / 20.0))), 0, 100);
    r.rds = s->mpx.rdsLevel > 0.0 && r.levelDbuV >= kRdsMinimumDbuV;
    r.carrierDbuV = LevelOf(*s, place);
  }
  return r;
}

RfLevels StationTable::RfLevelsFor(double entrySnrDb, const Reception& r, const TunerGains& gains) {
  RfLevels l;
  // The antenna input carries what is on air: the carrier at its own level
  // (the channel's level measures it through the channel filter).
  l.carrierAmplitude = gains.Amplitude(r.carrierDbuV);
  l.snrDb = std::isinf(entrySnrDb) ? r.snrDb - kBandOverChannelNoiseDb : entrySnrDb;
  return l;
}

double StationTable::NoiseSigmaFor(const Reception& r, const TunerGains& gains) {
  // The channel holds the noise at the channel's level, the sampled band
  // proportionally more; a carrier's power (amplitude squared) is shared
  // by the two components.
  return gains.Amplitude(r.levelDbuV + kBandOverChannelNoiseDb) / std::sqrt(2.0);
}

SignalParams StationTable::ForSynthesis(const SignalParams& station, const Reception& r, const TunerGains& gains) {
  SignalParams p = station;
  const RfLevels l = RfLevelsFor(station.rf.snrDb, r, gains);
  p.rf.carrierAmplitude = l.carrierAmplitude;
  p.rf.snrDb = l.snrDb;
  // Tuned beside the carrier, the receiver sees it off centre.
  p.rf.carrierOffsetHz = r.offsetKHz * 1000.0;
  return p;
}

}  // namespace zk::sim
