// The signal store without widgets: what each input feeds, when it feeds
// nothing, the stereo decision, and the order of the pushes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/clock.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_analyze.h"
#include "store_fakes.h"

namespace zk::test {
namespace {


// Fixture: a TSignalStore over a spy host and a manual clock, with one refresh spy and five push
// spies that all append to one shared log, so a test sees both what was pushed and in which order.
class SignalStoreTest : public ::testing::Test {
 protected:
  // Targets are registered in this order, and the expected logs follow it: main, mainWin,
  // campaign, powerWin, mpxTab.
  SignalStoreTest() : store(host, clock) {
    store.AddPushTarget(&graphs);
    store.AddPushTarget(&mainTab);
    store.AddPushTarget(&mainWin);
    store.AddPushTarget(&campaign);
    store.AddPushTarget(&powerWin);
    store.AddPushTarget(&mpxTab);
  }
  // Until this runs the store has averagers but no signals, so FindSig returns null.
  void configure() { store.ApplyDefinitions(host.defs); }
  double ema(int id) { return store.FindAP(id)->GetAverage(TAverageType::avgEMA); }
  // Builds a tuner record with fixed readings. snrValid chooses RESP2 0x30 or 0x10, and the SNR
  // test shows the store's SNR value depends on that choice.
  TZK2_RSQ rsq(int8_t rssi = 40, int8_t snr = 30, bool snrValid = true) {
    TZK2_RSQ r{};
    r.RSQ.RSSI = rssi;
    r.RSQ.SNR = snr;
    r.RSQ.RESP2 = snrValid ? 0x30 : 0x10;
    r.RSQ.FREQ = 9850;
    r.RSQ.FREQOFF = -5;
    r.RSQ.MULT = 12;
    // USN 70 reads back as -70 on id 115, and MULT 12 as 12 on id 113.
    r.RSQ.USN = 70;
    r.AGC.FMAGC1 = 0;
    r.AGC.PGAGAIN = 30;
    r.AGC.FMLNAG = 6;
    r.ACF.CHANBW = 110;
    return r;
  }

  ManualClock clock{1000};
  StoreHostSpy host;
  TSignalStore store;
  std::vector<std::string> log;
  RefreshSpy graphs{log};
  PushSpy mainTab{"main", log}, mainWin{"mainWin", log}, campaign{"campaign", log}, powerWin{"powerWin", log},
      mpxTab{"mpxTab", log};
};

TEST_F(SignalStoreTest, FindApKnowsExactlyTheMeasuredIdsAndFindSigWaitsForTheConfiguration) {
  // Ids 90..139 cover every measured id, and FindAP answers exactly for those in kAvgIds.
  for (int id = 90; id < 140; ++id) {
    const bool measured = std::find(TSignalStore::kAvgIds.begin(), TSignalStore::kAvgIds.end(), id) !=
                          TSignalStore::kAvgIds.end();
    EXPECT_EQ(store.FindAP(id) != nullptr, measured) << id;
    if (measured) {
      EXPECT_EQ(store.FindAP(id)->ID(), id);
    }
  }
  // 22 averagers, with 104 first and 124 last, although 100 also exists: the list is not in id
  // order.
  EXPECT_EQ(store.Averagers().size(), 22u);
  EXPECT_EQ(store.Averagers().front()->ID(), 104);
  EXPECT_EQ(store.Averagers().back()->ID(), 124);
  // Before configuration no signal exists, even for an id that has an averager.
  EXPECT_EQ(store.FindSig(104), nullptr);
  EXPECT_EQ(store.FindSig(100), nullptr);
  configure();
  ASSERT_EQ(store.Signals().size(), host.defs.size());
  for (const auto& d : host.defs) EXPECT_EQ(store.FindSig(d.ID)->ID(), d.ID);
  // The lookup by definition never duplicates.
  EXPECT_EQ(store.FindSig(host.defs[0], true), store.FindSig(host.defs[0].ID));
  EXPECT_EQ(store.Signals().size(), host.defs.size());
}

TEST_F(SignalStoreTest, DefinitionsSetPeakHoldAndShownAverage) {
  // Peak hold and the shown average reach the averagers only when the definitions are applied.
  TVisualValueB* d = FindVisualValue(&host.defs, 104);
  d->Flags |= vvfPeakHold;
  d->PeakHoldTime = 2500;
  d->SigAverage = static_cast<int>(TAverageType::avgSMA);
  TVisualValueB* e = FindVisualValue(&host.defs, 100);
  e->Flags &= ~vvfPeakHold;
  e->SigAverage = 77;  // not a kind: the last value
  configure();
  EXPECT_EQ(store.FindAP(104)->PeakHoldTime(), 2500);
  EXPECT_EQ(store.FindAP(104)->ShowAverage(), TAverageType::avgSMA);
  // Without vvfPeakHold the hold time is 0.
  EXPECT_EQ(store.FindAP(100)->PeakHoldTime(), 0);
  EXPECT_EQ(store.FindAP(100)->ShowAverage(), TAverageType::avgNone);
}

// Unsettled data feed no averager and no history; a signal-quality record
// is still handed on, marked unsettled, for the campaign's tuner status to
// follow the station tuned.
TEST_F(SignalStoreTest, UnsettledDataChangesNothingAndHandsOnOnlyTheRecord) {
  configure();
  // With host.settled false the statistics buffer is dropped outright, with no refresh and no
  // push.
  host.settled = false;
  TDataBuffer b = StatHeader(dbStereoDecoderIN);
  b.VMax = 0.5f;
  store.AddDSPStatData(b);
  EXPECT_TRUE(log.empty());
  TZK2_RSQ r = rsq();
  // The record is still pushed to every target, with flag 0 where a settled record gives 1.
  store.Do_RSQ(&r, 46000.5);
  EXPECT_EQ(log, (std::vector<std::string>{"main.UpdateRSQ(0)", "mainWin.UpdateRSQ(0)", "campaign.UpdateRSQ(0)",
                                           "powerWin.UpdateRSQ(0)", "mpxTab.UpdateRSQ(0)"}));
  // No host call, such as a gain setting or the stereo state, comes from unsettled data.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(std::isnan(store.FindAP(104)->Value()));
  EXPECT_TRUE(std::isnan(store.FindAP(100)->Value()));
  EXPECT_EQ(store.FindSig(104)->History().GetSamplesCount(TSignalType::stRAW), 0);
}

TEST_F(SignalStoreTest, InvalidCalibrationRefreshesAndPushesWithoutValues) {
  configure();
  // With calValid 2 the store still refreshes and pushes signals and MPX power, but the pilot
  // meter 106 gets no value.
  host.calValid = 2;
  TDataBuffer b = StatHeader(dbFIR19);
  b.VMaxAbs = 0.1f;
  store.AddDSPStatData(b);
  EXPECT_EQ(log,
            (std::vector<std::string>{"Refresh", "main.UpdateSignals(0)", "mainWin.UpdateSignals(0)",
                                      "campaign.UpdateSignals(0)", "powerWin.UpdateSignals(0)",
                                      "mpxTab.UpdateSignals(0)", "main.MPXPower(0)", "mainWin.MPXPower(0)",
                                      "campaign.MPXPower(0)", "powerWin.MPXPower(0)", "mpxTab.MPXPower(0)"}));
  EXPECT_TRUE(std::isnan(store.FindAP(106)->Value()));
  EXPECT_TRUE(host.calls.empty());  // no stereo decision either
}

TEST_F(SignalStoreTest, EveryHeaderFansOutOnceInTheProgramsOrder) {
  configure();
  // Removed targets leave the fan-out: only main and mpxTab get calls, still in registration
  // order.
  store.RemovePushTarget(&mainWin);
  store.RemovePushTarget(&campaign);
  store.RemovePushTarget(&powerWin);
  TDataBuffer mpx = StatHeader(dbStereoDecoderIN);
  store.AddDSPStatData(mpx);
  // An MPX input header gives the histogram push, one refresh, the signal update, then the MPX
  // power push.
  EXPECT_EQ(log, (std::vector<std::string>{"main.MPXHist(0)", "mpxTab.MPXHist(0)", "Refresh",
                                           "main.UpdateSignals(0)", "mpxTab.UpdateSignals(0)",
                                           "main.MPXPower(0)", "mpxTab.MPXPower(0)"}));
  log.clear();
  store.AddDSPStatData(StatHeader(dbLoudness));
  EXPECT_EQ(log[0], "main.Loudness(0)");
  EXPECT_EQ(log[1], "mpxTab.Loudness(0)");
  // The two loudness pushes come first; the other five equal what the dbFIR38 header alone causes.
  EXPECT_EQ(log.size(), 7u);
  log.clear();
  store.AddDSPStatData(StatHeader(dbFIR38));  // a buffer the store does not read: refresh and push only
  EXPECT_EQ(log.size(), 5u);
}

TEST_F(SignalStoreTest, StatisticsFeedTheirMetersAndHistories) {
  configure();
  host.cal.Cal.kMPX = 0.5f;
  host.cal.Cal.kRDS = 2.0f;
  host.cal.Cal.kLEFT = 0.5f;
  TDataBuffer m = StatHeader(dbStereoDecoderIN, 46000.25);
  m.VMax = 0.8f;
  m.VMin = -0.4f;
  store.AddDSPStatData(m);
  // All three scale by 75 × kMPX = 37.5, as the RDS case below scales 0.25 by 75 × kRDS. Id 102
  // takes VMax, 103 the size of VMin, and 104 half of VMax − VMin: (0.8 + 0.4) / 2 = 0.6.
  EXPECT_NEAR(store.FindAP(102)->Value(), 0.8 * 37.5, 1e-5);
  EXPECT_NEAR(store.FindAP(103)->Value(), 0.4 * 37.5, 1e-5);
  EXPECT_NEAR(store.FindAP(104)->Value(), 0.6 * 37.5, 1e-5);
  const PSignalSample s = store.FindSig(104)->History().GetSample(0, TSignalType::stRAW);
  ASSERT_NE(s, nullptr);
  // The history sample takes its X from the header's time stamp.
  EXPECT_DOUBLE_EQ(s->X, 46000.25);

  TDataBuffer r = StatHeader(dbFIR57);
  r.VMaxAbs = 0.25f;
  store.AddDSPStatData(r);
  EXPECT_DOUBLE_EQ(store.FindAP(107)->Value(), 37.5);

  struct Case {
    TDestBuffer dest;
    int id;
    float vmaxabs;
    double db;
  } cases[] = {{dbDmphL, 109, 0.0f, -100.0},  // never minus infinity
               {dbDmphL, 109, 0.2f, -20.0},   // times kLEFT 0.5
               {dbDmphR, 110, 1.0f, 0.0},
               {dbFIR15, 111, 0.1f, -20.0},
               {dbGain, 112, 1e-7f, -100.0}};
  // Each case clears its averager first, so Value is this buffer's reading. The dB value is
  // 20·log10 of VMaxAbs times its factor, floored at -100: 0.2 × 0.5 = 0.1 gives -20, and 1e-7
  // gives -140, floored.
  for (const Case& c : cases) {
    store.FindAP(c.id)->Clear();
    TDataBuffer b = StatHeader(c.dest);
    b.VMaxAbs = c.vmaxabs;
    store.AddDSPStatData(b);
    EXPECT_NEAR(store.FindAP(c.id)->Value(), c.db, 1e-5) << c.id << " " << c.vmaxabs;
  }
}

TEST_F(SignalStoreTest, MpxPowerStampsEveryHeaderButFeedsOnlyAReadySum) {
  configure();
  TAvgPeak* p = store.FindAP(105);
  struct Case {
    bool ready;
    double sum;
    bool fed;
    double dbr;
  } cases[] = {{false, kMPXPowerRef, false, 0},
               {true, 0.0, true, -100.0},  // silence reads as the floor
               {true, 1e-60, true, -100.0},
               {true, -1.0, false, 0},
               {true, std::nan(""), false, 0},
               {true, INFINITY, false, 0},
               {true, kMPXPowerRef, true, 0.0},
               {true, 4.0 * kMPXPowerRef, true, 6.0206}};
  // The stamp advances 0.001 per case, so LastEntry shows which header it came from.
  double ts = 46000.0;
  for (const Case& c : cases) {
    p->Clear();
    store.FindSig(105)->Clear();
    TDataBuffer b = StatHeader(dbStereoDecoderIN, ts += 0.001);
    b.MPXPowerFirstEntry = 45999.0;
    b.MPXPowerFirstValidEntry = 45999.5;
    b.MPXPowerReady = c.ready;
    b.MPXPowerSum = c.sum;
    store.AddDSPStatData(b);
    // The entry stamps are copied from every header, whether or not a value is fed.
    EXPECT_EQ(p->FirstEntry, 45999.0);
    EXPECT_EQ(p->FirstValidEntry, 45999.5);
    EXPECT_EQ(p->LastEntry, ts);
    // Only a ready, finite, non-negative sum is fed. dBr is 10·log10(sum / kMPXPowerRef), floored
    // at -100, so four times the reference gives 6.0206.
    EXPECT_EQ(!std::isnan(p->Value()), c.fed) << c.sum;
    EXPECT_EQ(store.FindSig(105)->History().GetSamplesCount(TSignalType::stRAW), c.fed ? 1 : 0);
    if (c.fed) {
      EXPECT_NEAR(p->Value(), c.dbr, 1e-4) << c.sum;
    }
  }
  EXPECT_EQ(p->PeakHoldTime(), 0);  // peaks held until cleared
}

// A station, then the silence of an empty channel with the filters' tails
// dying away: the averages are those of the powers, so they stay within the
// lowest and highest value, and nothing below the floor reaches the history.
TEST_F(SignalStoreTest, MpxPowerAveragesPowersAndSilenceReadsAsTheFloor) {
  configure();
  TAvgPeak* p = store.FindAP(105);
  // About -27.4 dBr first, then powers far below the -100 floor, an exact zero and a tiny 1e-300.
  const double sums[] = {std::pow(10.0, -2.74) * kMPXPowerRef, 1e-66 * kMPXPowerRef, 1e-161 * kMPXPowerRef,
                         0.0, 1e-300};
  double ts = 46000.0;
  for (double sum : sums) {
    TDataBuffer b = StatHeader(dbStereoDecoderIN, ts += 0.001);
    b.MPXPowerReady = true;
    b.MPXPowerSum = sum;
    store.AddDSPStatData(b);
    // The simple average keeps its powers as Singles: a few millionths of a dB.
    for (TAverageType t : {TAverageType::avgEMA, TAverageType::avgSMA, TAverageType::avgCMA}) {
      const double a = p->GetAverage(t);
      EXPECT_GE(a, p->Min() - 1e-5) << sum;
      EXPECT_LE(a, p->Max() + 1e-5) << sum;
    }
  }
  EXPECT_NEAR(p->Max(), -27.4, 1e-9);
  EXPECT_NEAR(p->Min(), -100.0, 1e-9);
  // One part in five of the time at -27.4 dBr, the rest silent: the mean power is 7 dB lower.
  EXPECT_NEAR(p->GetAverage(TAverageType::avgCMA), -27.4 - 10.0 * std::log10(5.0), 0.01);
  const TCustomSignalHistory& h = store.FindSig(105)->History();
  ASSERT_EQ(h.GetSamplesCount(TSignalType::stRAW), 5);
  // Below-floor readings reach the history as -100, never lower.
  EXPECT_NEAR(h.MinMax().MinY, -100.0, 1e-9);
}

TEST_F(SignalStoreTest, StereoDecision) {
  // The threshold sits at 2 (kHz of pilot): just below it plays mono, 2 and NaN do not.
  EXPECT_TRUE(PlayMonoFor(1.99));
  EXPECT_FALSE(PlayMonoFor(2.0));
  EXPECT_FALSE(PlayMonoFor(std::nan("")));
  configure();
  struct Case {
    double pilotKHz;
    bool forced;
    const char* stereo;
    const char* playMono;
  } cases[] = {{1.99, false, "SetStereo(0)", "SetConfig(PlayMono=1)"},
               {2.0, false, "SetStereo(1)", "SetConfig(PlayMono=0)"},
               {7.0, false, "SetStereo(1)", "SetConfig(PlayMono=0)"},
               {7.0, true, "SetStereo(2)", "SetConfig(PlayMono=1)"}};
  // Each case clears the pilot averager and the host calls, then expects exactly SetStereo
  // followed by SetConfig. With forced mono the state is 2 and playback is mono whatever the
  // pilot.
  for (const Case& c : cases) {
    store.FindAP(106)->Clear();
    host.calls.clear();
    host.cfg.TUNER_ForcedMono = c.forced;
    host.cal.Cal.kPILOT = 1.0f;
    TDataBuffer b = StatHeader(dbFIR19);
    // The nearest single above or below the pilot level in kHz / 75.
    b.VMaxAbs = static_cast<float>(c.pilotKHz / 75.0);
    // Rounding to a single can land just under 2 kHz, on the mono side; nextafter nudges it up, so
    // the 2.0 case tests the boundary itself.
    if (double(b.VMaxAbs) * 75.0 < c.pilotKHz && c.pilotKHz == 2.0)
      b.VMaxAbs = std::nextafter(b.VMaxAbs, 1.0f);
    store.AddDSPStatData(b);
    EXPECT_EQ(host.calls, (std::vector<std::string>{c.stereo, c.playMono})) << c.pilotKHz << " " << c.forced;
  }
  // Without a connection the state is still shown.
  host.connected = false;
  host.calls.clear();
  store.AddDSPStatData(StatHeader(dbFIR19));
  // Only SetStereo is sent; SetConfig is not.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"SetStereo(2)"}));
}

TEST_F(SignalStoreTest, LoudnessTakesTheHeadersThreeValues) {
  configure();
  TDataBuffer b = StatHeader(dbLoudness, 46000.75);
  b.FAvgValue = -23.0;
  b.FPeakMin = -20.5;
  b.FPeakMax = -18.25;
  store.AddDSPStatData(b);
  // The three ids take the same average, minimum and maximum in their averagers, while their
  // histories take the average, the minimum and the maximum respectively.
  for (int id : {122, 123, 124}) {
    EXPECT_EQ(store.FindAP(id)->Value(), -23.0);
    EXPECT_EQ(store.FindAP(id)->PeakMin(), -20.5);
    EXPECT_EQ(store.FindAP(id)->PeakMax(), -18.25);
    EXPECT_EQ(store.FindAP(id)->ShowAverage(), TAverageType::avgNone);
  }
  auto last = [&](int id) { return store.FindSig(id)->History().GetSample(0, TSignalType::stRAW)->Y; };
  EXPECT_EQ(last(122), -23.0);
  EXPECT_EQ(last(123), -20.5);
  EXPECT_EQ(last(124), -18.25);

  // Silence below the gate: no values, not the last ones.
  TDataBuffer q = StatHeader(dbLoudness, 46000.85);
  q.FAvgValue = q.FPeakMin = q.FPeakMax = std::nan("");
  store.AddDSPStatData(q);
  for (int id : {122, 123, 124}) {
    EXPECT_TRUE(std::isnan(store.FindAP(id)->Value())) << id;
    EXPECT_TRUE(std::isnan(store.FindAP(id)->PeakMin())) << id;
    EXPECT_TRUE(std::isnan(store.FindAP(id)->PeakMax())) << id;
  }
}

TEST_F(SignalStoreTest, RsqFeedsTheTunerMetersAndTheQualityScore) {
  configure();
  // Attenuator 3 plus cable loss 1.5 add 4.5 to id 101, but not to id 100.
  host.cfg.ExternalAttenuator = 3.0;
  host.cfg.CableLoss = 1.5;
  TZK2_RSQ r = rsq(40, 30);
  store.Do_RSQ(&r, 46000.5);
  // The record's AGC readings lead to these two host calls.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"SetPGA(2)", "SetFMLNA(2)"}));
  // Id 100 is the RSSI plus the host's AGC attenuation.
  const double rf = 40.0 + host.agcAtt;
  EXPECT_DOUBLE_EQ(store.FindAP(100)->Value(), rf);
  EXPECT_DOUBLE_EQ(store.FindAP(101)->Value(), rf + 4.5);
  EXPECT_DOUBLE_EQ(store.FindAP(116)->Value(), -1.0);
  EXPECT_DOUBLE_EQ(store.FindAP(114)->Value(), 30.0);
  EXPECT_DOUBLE_EQ(store.FindAP(115)->Value(), -70.0);
  EXPECT_DOUBLE_EQ(store.FindAP(113)->Value(), 12.0);
  EXPECT_DOUBLE_EQ(store.FindAP(117)->Value(), 110.0);
  // The quality measure takes the record's stamp, and its score goes both to id 121 and to the
  // host.
  EXPECT_EQ(store.QM().TS, 46000.5);
  EXPECT_EQ(store.FindAP(121)->Value(), store.QM().Quality());
  EXPECT_EQ(host.quality, store.FindAP(121)->Value());
  // Multipath pushes come first, then the RSQ pushes with flag 1, then one refresh at the end.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "main.Multipath(0)", "mainWin.Multipath(0)", "campaign.Multipath(0)",
                     "powerWin.Multipath(0)", "mpxTab.Multipath(0)", "main.UpdateRSQ(1)", "mainWin.UpdateRSQ(1)",
                     "campaign.UpdateRSQ(1)", "powerWin.UpdateRSQ(1)", "mpxTab.UpdateRSQ(1)", "Refresh"}));
  store.Do_RSQ(nullptr, 46000.6);  // ignored
  EXPECT_EQ(log.size(), 11u);
}

TEST_F(SignalStoreTest, SnrWithoutItsBitTakesTheMetersMinimumOrMinus127) {
  configure();
  TZK2_RSQ r = rsq(40, 30, false);
  FindVisualValue(&host.defs, 114)->MinValue = -20.0;
  store.Do_RSQ(&r, 46000.5);
  EXPECT_EQ(store.FindAP(114)->Value(), -20.0);
  std::erase_if(host.defs, [](const TVisualValueB& d) { return d.ID == 114; });
  store.Do_RSQ(&r, 46000.6);
  EXPECT_EQ(store.FindAP(114)->Value(), -127.0);
}

TEST_F(SignalStoreTest, TheMpxInputIgnoresRsqAndBer) {
  configure();
  // With the MPX input selected, neither the RSQ record nor the RDS analysis change touches the
  // meters or the log.
  host.cfg.TUNER_Source = TTunerSource::tsrcMPX;
  TZK2_RSQ r = rsq();
  store.Do_RSQ(&r, 46000.5);
  TCustomDataCollector rdsc;
  rds::TRDSAnalyzeData a;
  a.Ber = 0.25;
  // The analysis is encoded as change bytes and fed through a data collector, the way the store
  // takes RDS data.
  const auto bytes = a.Encode();
  rdsc.AddChange(kRdsAnalyzeChange, bytes.data(), int(bytes.size()));
  store.AddRDSData(rdsc);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(std::isnan(store.FindAP(100)->Value()));
  EXPECT_TRUE(std::isnan(store.FindAP(108)->Value()));

  host.cfg.TUNER_Source = TTunerSource::tsrcAntenna;
  rdsc.AddChange(kRdsNoRdsChange, bytes.data(), 10);  // too short: no analysis in it
  rdsc.AddChange(4098, bytes.data(), int(bytes.size()));     // another change
  store.AddRDSData(rdsc);
  // Exactly one BER value arrives: AvgCount and the history both count one.
  EXPECT_EQ(store.FindAP(108)->Value(), 0.25);
  EXPECT_EQ(store.FindAP(108)->AvgCount(), 1);
  EXPECT_EQ(store.FindSig(108)->History().GetSamplesCount(TSignalType::stRAW), 1);
  // A BER update refreshes once and pushes nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"Refresh"}));
}

TEST_F(SignalStoreTest, ClearSignalsEmptiesEverything) {
  configure();
  TZK2_RSQ r = rsq();
  store.Do_RSQ(&r, 46000.5);
  // PlayMono is set on the host's engine settings to check that ClearSignals leaves it alone.
  host.dsp.PlayMono = true;
  host.dsp.resetLoudness = false;
  store.ClearSignals();
  // Every averager is reset, every signal history emptied, and the quality stamp zeroed.
  for (int id : TSignalStore::kAvgIds) EXPECT_TRUE(std::isnan(store.FindAP(id)->Value())) << id;
  for (const auto& s : store.Signals()) EXPECT_EQ(s->History().GetSamplesCount(TSignalType::stRAW), 0);
  EXPECT_EQ(store.QM().TS, 0.0);
  // The engine's loudness starts afresh with the store: its long-term window
  // (up to two minutes) would otherwise bring the last station's loudness
  // back into the new measurement. The rest of the engine's settings stay.
  EXPECT_TRUE(host.dsp.resetLoudness);
  EXPECT_TRUE(host.dsp.PlayMono);
  host.dsp.resetLoudness = false;
  // While disconnected, no loudness reset is requested.
  host.connected = false;
  store.ClearSignals();
  EXPECT_FALSE(host.dsp.resetLoudness);
}

TEST(SignalStoreUnits, PercentAndLoudnessOverrides) {
  TConfigData cfg = kDefaultConfigData;
  cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  cfg.APP_PILOTUnits = TMPXUnit::mpxuKHZ;
  cfg.APP_RDSUnits = TMPXUnit::mpxuPERC;
  cfg.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLUFS;
  struct Case {
    int id;
    double f;
    const char* units;
  } cases[] = {{102, 4.0 / 3, "%"}, {104, 4.0 / 3, "%"}, {106, 1, ""}, {107, 4.0 / 3, "%"},
               {122, 1, "LUFS"},    {124, 1, "LUFS"},    {105, 1, ""}, {100, 1, ""}};
  // Percent scales 102, 104 and 107 by 4/3. The pilot in kHz keeps factor 1 and no label, LUFS
  // relabels 122 and 124 without scaling, and 105 and 100 stay unchanged.
  for (const Case& c : cases) {
    const auto u = TSignalStore::UnitsFor(c.id, &cfg);
    EXPECT_DOUBLE_EQ(u.factor, c.f) << c.id;
    EXPECT_EQ(u.units, c.units) << c.id;
  }
}

}  // namespace
}  // namespace zk::test
