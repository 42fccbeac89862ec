// The reception quality score over the whole chain against the simulated
// receiver, in virtual time: the signal-quality records and RDS groups go
// through the link into the shell core's signal store, whose meters feed the
// score. A strong station scores high and a weak one low, and along the
// simulated drive the score follows the reception.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/core/host_chain.h"
#include "data/signal/avg_peak.h"
#include "data/signal/quality.h"
#include "data/signal/signal_store.h"

namespace zk {
namespace {

struct QualityRig {
  QualityRig() {
    THostChainOptions o;
    o.PlayAudio = false;
    // The score comes from the signal-quality records and the RDS groups;
    // without sample packets long drives run quickly.
    o.Device.sampleStreams = false;
    chain = std::make_unique<THostChain>(o);
    chain->Start();
    for (int64_t t = 0; t < 5000 && !chain->Shell().Ready(); t += 50) chain->RunFor(50);
  }
  ~QualityRig() { chain->Stop(); }
  TSignalStore& Store() { return chain->Shell().Core().SignalStore(); }
  // The score the quality meter shows now.
  int Quality() { return static_cast<int>(Store().FindAP(121)->Value()); }
  double Rf() { return Store().FindAP(100)->Value(); }
  // Each reading's score, for the failure message.
  std::string Scores() {
    std::string s;
    for (const TQMeasure::Entry& e : Store().QM().Entries()) {
      char b[64];
      std::snprintf(b, sizeof b, " %d:%.1f->%.2f", e.id, e.value, e.score);
      s += b;
    }
    return s;
  }
  // Tunes, lets the data settle and the meters' averages follow.
  int QualityAt(uint32_t kHz) {
    chain->Shell().Tune(kHz);
    chain->RunFor(3000 + 6000);
    std::printf("%.2f MHz: RF %.1f dBuV, quality %d,%s\n", kHz / 1000.0, Rf(), Quality(), Scores().c_str());
    return Quality();
  }
  std::unique_ptr<THostChain> chain;
};

TEST(QualityLive, StrongAndWeakStationsScoreApartAndTheDriveMovesTheScore) {
  QualityRig rig;
  ASSERT_TRUE(rig.chain->Shell().Ready());

  // 98.5 MHz comes in at about 65 dBuV, 106.9 MHz at about 28 dBuV: both
  // without multipath and with clean RDS.
  const int strong = rig.QualityAt(98500);
  const int weak = rig.QualityAt(106900);
  EXPECT_GE(strong, 8) << rig.Scores();
  EXPECT_GE(strong - weak, 3) << rig.Scores();
  // Every reading takes part: RF, BER, multipath, SNR, ultrasonic noise and
  // IF bandwidth.
  EXPECT_EQ(rig.Store().QM().Entries().size(), 6u) << rig.Scores();

  // Along the drive a station of medium level fades in and out by several
  // dB: the score goes with it, higher where the level is higher, and so do
  // the scores of the readings that follow the reception (RF, SNR,
  // ultrasonic noise) and the IF bandwidth.
  rig.QualityAt(91400);
  struct Reading {
    double rf;
    int quality;
    std::map<int, TQMeasure::Entry> entries;
  };
  std::vector<Reading> drive;
  for (int s = 0; s < 120; ++s) {
    rig.chain->RunFor(1000);
    Reading r{rig.Rf(), rig.Quality(), {}};
    for (const TQMeasure::Entry& e : rig.Store().QM().Entries()) r.entries[e.id] = e;
    drive.push_back(r);
  }
  auto byRf = [](const Reading& a, const Reading& b) { return a.rf < b.rf; };
  const Reading lo = *std::min_element(drive.begin(), drive.end(), byRf);
  const Reading hi = *std::max_element(drive.begin(), drive.end(), byRf);
  auto byQuality = [](const Reading& a, const Reading& b) { return a.quality < b.quality; };
  const int qLo = std::min_element(drive.begin(), drive.end(), byQuality)->quality;
  const int qHi = std::max_element(drive.begin(), drive.end(), byQuality)->quality;
  std::printf("drive on 91.40 MHz: RF %.1f..%.1f dBuV, quality %d..%d (%d at the lowest RF, %d at the highest)\n",
              lo.rf, hi.rf, qLo, qHi, lo.quality, hi.quality);
  ASSERT_GE(hi.rf - lo.rf, 4.0);
  EXPECT_GT(qHi, qLo);
  EXPECT_GT(hi.quality, lo.quality);
  for (const int id : {100, 114, 115}) {
    ASSERT_TRUE(lo.entries.count(id) && hi.entries.count(id)) << id;
    EXPECT_GT(hi.entries.at(id).score, lo.entries.at(id).score)
        << id << ": " << lo.entries.at(id).value << " at the lowest RF, " << hi.entries.at(id).value
        << " at the highest";
  }
  ASSERT_TRUE(lo.entries.count(117) && hi.entries.count(117));
  EXPECT_GT(hi.entries.at(117).value, lo.entries.at(117).value);
}

}  // namespace
}  // namespace zk
