// Packet dispatch, RDS logging and the recording step, on a scripted link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "data/rds/rds_replay_slot.h"
#include "scenario_rig.h"
#include "sim/gps_drive.h"
#include "storage/db/dbm_fb.h"
#include "storage/db/log_dataset.h"
#include "storage/files/data_set_exporter.h"
#include "storage/files/log_export_handlers.h"
#include "storage/files/rds_record_source.h"
#include "storage/replay/replay_file.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace zk::app::testing {
namespace {

namespace fs = std::filesystem;
using Q = std::vector<std::string>;

// A receiver-decoded RDS record: valid bit, error levels, blocks big-endian.
std::vector<uint8_t> RdsRecord(std::array<uint16_t, 4> blocks, uint8_t errors = 0, bool valid = true) {
  std::vector<uint8_t> r(24, 0);
  r[2] = valid ? 2 : 0;
  r[7] = errors;
  for (int i = 0; i < 4; ++i) writeBE<uint16_t>(r.data() + 8 + 2 * i, blocks[i]);
  return r;
}

// Group 0A of PI 0xD3C2 with two PS letters at a segment.
std::vector<uint8_t> Group0A(int segment, const char* two, uint16_t pi = 0xD3C2) {
  const uint16_t b = static_cast<uint16_t>((0 << 12) | (1 << 10) | (10 << 5) | (1 << 3) | segment);
  return RdsRecord({pi, b, 0xE0CD, static_cast<uint16_t>((uint8_t(two[0]) << 8) | uint8_t(two[1]))});
}

// A group as the input brings it: the receiver's record on the antenna, the
// software decoder's group on the MPX input (where the receiver's own
// decoder still hears the tuned station, whose records are not taken).
void deliverGroup(ScenarioRig& rig, TTunerSource input, const std::vector<uint8_t>& record) {
  if (input != TTunerSource::tsrcMPX) {
    rig.packet(zk2pt::RDS, record);
    return;
  }
  TRDSGroup g{};
  for (int i = 0; i < 4; ++i) {
    g.Blocks[i] = readBE<uint16_t>(record.data() + 8 + 2 * i);
    g.BlocksE[i] = static_cast<uint8_t>((record[7] >> (6 - 2 * i)) & 3);
  }
  rig.softRds(g);
}

struct Ready : ScenarioRig {
  explicit Ready(TTunerSource input = TTunerSource::tsrcAntenna) {
    core->_AppConfig.BS_OnStartup = false;
    core->_AppConfig.TUNER_LastFreq = 9850;
    core->_AppConfig.TUNER_Source = input;
    startUp();
    takeQueue();
    link.commands.clear();
  }
  // A confirmation of the tuned frequency carrying the level of level().
  void confirm() {
    TZK2_RSQ r{};
    r.RSQ.RESP2 = 0x10;
    r.RSQ.FREQ = 9850;
    r.RSQ.RSSI = rssi;
    packet(zk2pt::RSQ, r.ToBytes());
  }
  // The RF level (dBuV) the store's averager shows from now on; the
  // confirmations feed it the same level, so it stays.
  void level(int8_t dBuV) {
    rssi = dBuV;
    TAvgPeak* ap = core->SignalStore().FindAP(100);
    ap->Clear();
    ap->PutValue(dBuV);
  }
  int8_t rssi = 0;
  // One sweep of 87.5 to 88.0 MHz, started as the user starts it and
  // acknowledged by the receiver.
  void startScan() {
    TBandScanInnerCommand scan{};
    scan.Start = 87500;
    scan.Stop = 88000;
    scan.Step = 100;
    scan.SweepsRemaining = 1;
    core->BandScan(scan);
    answer(zk2op::BandScan, 0);
  }
};

TEST(PacketScenario, TuningConfirmationFeedsNoViewUntilTheFrequencyArrives) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9700));
  EXPECT_TRUE(rig.views.rsq.empty());
  ASSERT_EQ(rig.link.commands.size(), 1u);
  EXPECT_EQ(rig.link.commands[0], zk2cmd::Tune(9850));
  EXPECT_FALSE(rig.core->FLastFreqIsSet);

  rig.views.alerts.clear();
  rig.confirm();
  EXPECT_TRUE(rig.core->FLastFreqIsSet);
  EXPECT_EQ(rig.core->GetLastFreq(), 9850);
  EXPECT_EQ(rig.views.rdsMiniClears, 1);
  ASSERT_EQ(rig.views.rsq.size(), kRsqFanOut.size());
  for (size_t i = 0; i < kRsqFanOut.size(); ++i) EXPECT_EQ(rig.views.rsq[i].slot, kRsqFanOut[i]);
  ASSERT_FALSE(rig.views.alerts.empty());
  EXPECT_TRUE(rig.views.alerts.front().second.contains(afgFreqChange));
  ASSERT_FALSE(rig.db.changes.empty());
  EXPECT_EQ(rig.db.changes.back().DCID, kChangeFrequency);
  EXPECT_EQ(readLE<int32_t>(rig.db.changes.back().Data.data()), 98500);

  // A replayed record brings its recorded time stamp; invalid and short ones are not shown.
  rig.views.rsq.clear();
  std::vector<uint8_t> replayed(8);
  writeLE<double>(replayed.data(), 46001.5);
  const auto body = ScenarioRig::rsq(9850);
  replayed.insert(replayed.end(), body.begin(), body.end());
  rig.packet(zk2pt::ReplayRSQ, replayed);
  ASSERT_EQ(rig.views.rsq.size(), kRsqFanOut.size());
  EXPECT_EQ(rig.views.rsq[0].ts, 46001.5);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850, false));
  rig.packet(zk2pt::RSQ, std::vector<uint8_t>(39, 0x10));
  rig.packet(zk2pt::ReplayRSQ, std::vector<uint8_t>(7, 0));
  EXPECT_EQ(rig.views.rsq.size(), kRsqFanOut.size());
  EXPECT_EQ(rig.core->DroppedPackets(), 2u);
}

TEST(PacketScenario, WatermarkAudioFollowsTheConfirmedStationAndTheMpxInputsAudio) {
  Ready rig;
  std::vector<int32_t> told;
  rig.core->OnAudioFreq = [&](int32_t kHz) {
    told.push_back(kHz);
    rig.journal.push_back("audio " + std::to_string(kHz));
  };
  // Between the start-up's tune and its confirmation nothing is known.
  EXPECT_EQ(rig.core->AudioFreqKHz(), 0);
  rig.confirm();
  EXPECT_EQ(told, (std::vector<int32_t>{98500}));

  // Each change is told before the command that makes it goes out: the
  // audio after it may already be another station's or input's.
  auto toldBeforeTheCommand = [&](const std::function<void()>& act, int32_t expected) {
    rig.journal.clear();
    act();
    const auto audio = std::find(rig.journal.begin(), rig.journal.end(), "audio " + std::to_string(expected));
    const auto cmd = std::find(rig.journal.begin(), rig.journal.end(), "link:cmd");
    ASSERT_NE(audio, rig.journal.end());
    ASSERT_NE(cmd, rig.journal.end());
    EXPECT_LT(audio - rig.journal.begin(), cmd - rig.journal.begin());
  };
  toldBeforeTheCommand([&] { rig.core->SetFreq(10060); }, 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));  // still the previous station
  EXPECT_EQ(rig.core->AudioFreqKHz(), 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  EXPECT_EQ(rig.core->AudioFreqKHz(), 100600);

  toldBeforeTheCommand([&] { rig.core->SetSourceInput(TTunerSource::tsrcMPX); }, 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));  // the tuner's report says nothing of the input
  EXPECT_EQ(rig.core->AudioFreqKHz(), 0);
  const std::vector<uint8_t> samples(64, 0);
  rig.packet(zk2pt::MPX, samples);
  rig.packet(zk2pt::MPX, samples);
  EXPECT_EQ(rig.core->AudioFreqKHz(), 1);

  // Back on the antenna the station counts once the receiver reports it again.
  toldBeforeTheCommand([&] { rig.core->SetSourceInput(TTunerSource::tsrcAntenna); }, 0);
  rig.packet(zk2pt::MPX, samples);  // late audio of the MPX input
  EXPECT_EQ(rig.core->AudioFreqKHz(), 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  EXPECT_EQ(told, (std::vector<int32_t>{98500, 0, 100600, 0, 1, 0, 100600}));
}

TEST(PacketScenario, AudioStreamedThroughASeekOrABandScanIsHeardOnlyUnderItsOwnStation) {
  Ready rig;
  StreamingReceiver rx(*rig.core);
  rig.confirm();
  rx.block(98500);
  ASSERT_EQ(rx.heard[98500], 1);
  auto seekReport = [&](uint32_t flags, uint16_t at10k) {
    std::vector<uint8_t> p(4);
    writeLE<uint32_t>(p.data(), flags);
    const auto r = ScenarioRig::rsq(at10k);
    p.insert(p.end(), r.begin(), r.end());
    rig.packet(zk2pt::Seek, p);
    rig.answer(zk2op::SeekStop, 0);
  };
  auto seekUp = [&] {
    TFreqSeekInnerCommand seek{};
    seek.SeekUp = true;
    rig.core->FreqSeek(seek);
    rig.answer(zk2op::Seek, 0);
  };

  // A seek that finds 100.6: the channels passed on the way and the found
  // one before the receiver confirms it are nobody's.
  seekUp();
  for (int32_t f = 98600; f <= 100600; f += 100) rx.block(f);
  seekReport(kSeekFound, 10060);
  rx.block(100600);
  EXPECT_TRUE(rx.heard[100600] == 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  rx.block(100600);
  EXPECT_EQ(rx.heard[100600], 1);

  // A seek that stops at the band's end leaves the receiver there: its audio
  // is not 100.6's, and 100.6 counts again once the receiver is back on it.
  seekUp();
  for (int32_t f = 100700; f <= 108000; f += 100) rx.block(f);
  seekReport(kSeekBandLimit, 10800);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10800));
  rx.block(108000);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  rx.block(100600);
  EXPECT_EQ(rx.heard[100600], 2);

  // A band scan sweeps the band with the receiver; back on 100.6 afterwards.
  rig.startScan();
  std::vector<uint8_t> sweep(8 + 6 * 2, 0);
  writeLE<uint16_t>(sweep.data(), 8750);
  sweep[2] = 10;
  sweep[3] = 6;
  sweep[4] = 1;
  sweep[5] = 1;  // the sweep's only block
  for (int32_t f = 87500; f <= 88000; f += 100) rx.block(f);
  rig.packet(zk2pt::BandScan, sweep);
  ASSERT_FALSE(rig.core->FInBandScan);
  rx.block(88000);  // the receiver's last channel of the sweep
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  rx.block(100600);
  EXPECT_EQ(rx.heard[100600], 3);

  EXPECT_TRUE(rx.misfiled.empty()) << ::testing::PrintToString(rx.misfiled);
  // Each confirmation follows a time of no station: the detectors start
  // afresh on it.
  EXPECT_EQ(rx.toldSeq, (std::vector<int32_t>{98500, 0, 100600, 0, 100600, 0, 100600}));
}

// A power cut ends many drive tests: the station being measured is in the
// database as soon as the receiver confirms it, not only after a clean exit.
TEST(PacketScenario, AConfirmedStationIsStoredAtOnceWithNothingElseOfTheLiveSettings) {
  Ready rig;
  TConfigData atStart = kDefaultConfigData;
  atStart.TUNER_LastFreq = 8700;
  atStart.TUNER_IFBandwidth = TIFBandwidth::ifbwWide;
  rig.db.cells[db::CFGROLE_CONFIGDATA] = EncodeConfigData(atStart);
  TConfigData loaded;
  ASSERT_TRUE(rig.core->ConfigStore()->LoadConfig(loaded));
  // A campaign's task narrows the bandwidth for a while.
  rig.core->_AppConfig.TUNER_IFBandwidth = TIFBandwidth::ifbw100;
  auto stored = [&] {
    TConfigData c;
    EXPECT_TRUE(DecodeConfigData(rig.db.cells[db::CFGROLE_CONFIGDATA], c));
    return c;
  };

  rig.confirm();
  EXPECT_EQ(stored().TUNER_LastFreq, 9850);
  EXPECT_EQ(stored().TUNER_IFBandwidth, TIFBandwidth::ifbwWide);
  rig.core->SetFreq(10060);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));  // not yet there
  EXPECT_EQ(stored().TUNER_LastFreq, 9850);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  EXPECT_EQ(stored().TUNER_LastFreq, 10060);

  // A sweep's steps are no stations, and the station confirmed again after
  // it is stored already: nothing but the scan's log rows is written.
  const int writes = rig.db.writeCalls;
  const size_t rows = rig.db.changes.size();
  rig.startScan();
  for (int i = 0; i < 5; ++i) rig.packet(zk2pt::RSQ, ScenarioRig::rsq(uint16_t(8750 + 10 * i)));
  rig.answer(zk2op::BandScanStop, 0);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  EXPECT_TRUE(rig.core->FLastFreqIsSet);
  EXPECT_EQ(rig.db.writeCalls - writes, static_cast<int>(rig.db.changes.size() - rows));

  // A write that fails is reported, and the measurement goes on.
  rig.db.failWrites = true;
  rig.core->SetFreq(9850);
  rig.confirm();
  EXPECT_TRUE(rig.core->FLastFreqIsSet);
  ASSERT_FALSE(rig.messages.shown.empty());
  EXPECT_EQ(rig.messages.shown.back().first, "DBWRITE_SETTINGS");
}

TEST(PacketScenario, RdsSilenceOncePerSecondAndNoneWhenNotReady) {
  Ready rig;
  rig.confirm();
  rig.views.rds.clear();
  rig.advance(1000);
  rig.confirm();
  EXPECT_TRUE(rig.views.rds.empty());
  rig.advance(1);
  rig.confirm();
  ASSERT_EQ(rig.views.rds.size(), kRdsFanOut.size());
  for (size_t i = 0; i < kRdsFanOut.size(); ++i) EXPECT_EQ(rig.views.rds[i], kRdsFanOut[i]);
  rig.confirm();
  EXPECT_EQ(rig.views.rds.size(), kRdsFanOut.size());

  rig.status(TConnAStatus::stDisconnected);
  rig.advance(5000);
  rig.confirm();
  rig.packet(zk2pt::RDS, Group0A(0, "AB"));
  EXPECT_EQ(rig.views.rds.size(), kRdsFanOut.size());
}

TEST(PacketScenario, SoftwareGroupWithAMissingBlockKeepsTheOtherLevels) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSRAW = 1;
  rig.confirm();
  TRDSGroup g{};
  g.Blocks[0] = 0xD3C2;
  g.Blocks[1] = 0x0408;
  g.Blocks[2] = 0x1234;
  g.Blocks[3] = 0x4142;
  g.BlocksE[0] = 0;
  g.BlocksE[1] = 1;
  g.BlocksE[2] = 255;  // missing
  g.BlocksE[3] = 2;
  rig.softRds(g);
  rig.softRds(g);
  ASSERT_EQ(rig.db.raw.size(), 2u);
  const auto& row = rig.db.raw[0];
  ASSERT_EQ(row.Data.size(), 24u);
  EXPECT_EQ(row.Data[2], 2);
  EXPECT_EQ(row.Data[7], 0x1E);  // 00 01 11 10
  // The row holds the blocks as little-endian words.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(readLE<uint16_t>(row.Data.data() + 8 + 2 * i), g.Blocks[i]);
  EXPECT_EQ(row.FREQ, 98500);
  // The collector saw block C at level 3 and the others at their own.
  const auto& a = rig.rdsc.Analysis();
  EXPECT_EQ(a.BlockAE, 0);
  EXPECT_EQ(a.BlockBE, 1);
  EXPECT_EQ(a.BlockCE, 3);
  EXPECT_EQ(a.BlockDE, 2);
  EXPECT_EQ(a.GroupCount, 0u);  // a group with a missing block is not counted
}

TEST(PacketScenario, RawRowsCarryTheFrequencyOfTheirInput) {
  struct Case {
    const char* name;
    TTunerSource input;
    bool confirmed;
    bool replay;
    int rows;
    int32_t freq;
    bool receiverRecord = false;  // the receiver's record whatever the input
  };
  const Case cases[] = {
      {"the MPX input", TTunerSource::tsrcMPX, false, false, 1, 1},
      // The receiver's decoder hears the tuned station, not the MPX input.
      {"the receiver's record on the MPX input", TTunerSource::tsrcMPX, false, false, 0, 0, true},
      {"a confirmed tuning", TTunerSource::tsrcAntenna, true, false, 1, 98500},
      // Tuned but not yet confirmed: the group may be the previous station's.
      {"an unconfirmed tuning", TTunerSource::tsrcAntenna, false, false, 0, 0},
      {"a replay", TTunerSource::tsrcAntenna, true, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Ready rig(k.input);
    rig.core->_AppConfig.LOG_RDSRAW = 1;
    rig.core->_AppConfig.LOG_RDSEXT = 1;
    rig.core->_AppConfig.LOG_RDSEXTTIME = 0;
    if (k.confirmed) rig.confirm();
    rig.core->_ReplayMode = k.replay;
    rig.advance(10);
    const auto rec = Group0A(0, "AB");
    if (k.receiverRecord)
      rig.packet(zk2pt::RDS, rec);
    else
      deliverGroup(rig, k.input, rec);
    ASSERT_EQ(static_cast<int>(rig.db.raw.size()), k.rows);
    ASSERT_EQ(static_cast<int>(rig.db.summary.size()), k.rows);
    if (k.rows) {
      EXPECT_EQ(rig.db.raw[0].FREQ, k.freq);
      EXPECT_EQ(rig.db.raw[0].ID, 0);
      EXPECT_EQ(rig.db.summary[0].Freq, k.freq);
    }
  }
}

// Groups reach the main window in bursts, all handed over at one moment: the
// raw log files each under when it went out (DTM), from its place in the
// sample stream, with the hand-over beside it (DTC), and the statistics time
// it alike. The receiver's records come at the end of the block their group
// ended in; the software decoder's groups carry their own place.
TEST(PacketScenario, GroupsAreTimedByWhereTheyLieInTheSignal) {
  constexpr double kGroup = 104.0 / 1187.5, kRate = 162500.0;
  for (const TTunerSource input : {TTunerSource::tsrcAntenna, TTunerSource::tsrcMPX}) {
    const bool mpx = input == TTunerSource::tsrcMPX;
    SCOPED_TRACE(mpx ? "software groups on the MPX input" : "receiver records on the antenna");
    Ready rig(input);
    rig.core->_AppConfig.LOG_RDSRAW = 1;
    if (!mpx) rig.confirm();
    rig.buffer.SetDateTimeSource([&rig] { return rig.wallNow; });
    for (int k = 0; k < 6; ++k) {
      const int64_t end = std::llround((2.0 + k * kGroup) * kRate);
      const auto rec = Group0A(k % 4, "ZK");
      if (mpx) {
        TRDSGroup g{};
        for (int i = 0; i < 4; ++i) g.Blocks[i] = readBE<uint16_t>(rec.data() + 8 + 2 * i);
        uint8_t b[TRDSGroup::kSize];
        g.ToBytes(b);
        rig.buffer.AddMessage(TMessageType::mtCustom, b, sizeof b, kCustomRDSGroup, end);
        rig.pump();
      } else {
        rig.buffer.SetStreamPosition((end / 1625 + 1) * 1625);
        rig.packet(zk2pt::RDS, rec);
      }
    }
    ASSERT_EQ(rig.db.raw.size(), 6u);
    for (size_t i = 0; i < rig.db.raw.size(); ++i) {
      EXPECT_EQ(rig.db.raw[i].DTC, rig.wallNow) << i;
      if (i > 0) {
        EXPECT_NEAR((rig.db.raw[i].DTM - rig.db.raw[i - 1].DTM) * 86400.0, kGroup, 3e-4) << i;
      }
    }
    // 87.6 ms apart, in whole milliseconds.
    EXPECT_GE(rig.rdsc.Analysis().timesMin[0], 87);
    EXPECT_LE(rig.rdsc.Analysis().timesPeak[0], 88);
  }
}

// The stream's count says nothing of the time it stood still (a tune, a
// scan, a new connection): the first group after it is timed by its
// hand-over again, and those after it by their places from there.
TEST(PacketScenario, AStreamThatBreaksOffTimesItsGroupsAnew) {
  constexpr double kGroup = 104.0 / 1187.5, kRate = 162500.0, kDay = 86400.0;
  Ready rig(TTunerSource::tsrcMPX);
  rig.core->_AppConfig.LOG_RDSRAW = 1;
  rig.buffer.SetDateTimeSource([&rig] { return rig.wallNow; });
  const double start = rig.wallNow;
  auto group = [&rig](double place) {
    uint8_t b[TRDSGroup::kSize];
    TRDSGroup{}.ToBytes(b);
    b[0] = 0x12;  // any group but the empty one
    rig.buffer.AddMessage(TMessageType::mtCustom, b, sizeof b, kCustomRDSGroup, std::llround(place * kRate));
    rig.pump();
  };
  for (int k = 0; k < 3; ++k) group(2.0 + k * kGroup);
  // Tuned to the same station again: the stream stands still for 20 s of the
  // host's clock, 0.5 s of its own.
  rig.core->SetFreq(9850);
  rig.wallNow = start + 20.0 / kDay;
  group(2.0 + 2 * kGroup + 0.5);
  group(2.0 + 3 * kGroup + 0.5);
  ASSERT_EQ(rig.db.raw.size(), 5u);
  EXPECT_NEAR((rig.db.raw[3].DTM - rig.wallNow) * kDay, 0.0, 1e-4);
  EXPECT_NEAR((rig.db.raw[4].DTM - rig.db.raw[3].DTM) * kDay, kGroup, 1e-4);
}

// One stored layout, one byte order: a group as the receiver sends it goes
// through the program's own raw log into a real database, and the log
// viewer's columns, the CSV and group file exports and the replay of stored
// groups (from the database and from the group file) all read the group the
// receiver sent.
TEST(PacketScenario, AStoredRawGroupReadsBackAsReceivedEverywhere) {
  zk::test::TempDir dir;
  db::TDBMFB module(dir.path() / "data", {.now = {}, .log = [](const std::string&) {}, .archiveSettings = {}});
  module.OpenDB();
  const std::array<uint16_t, 4> sent = {0xD3C2, 0x2549, 0x1234, 0x4142};  // group 2A of PI D3C2
  {
    Ready rig;
    rig.db.forward = &module;
    rig.core->_AppConfig.LOG_RDSRAW = 1;
    rig.confirm();
    rig.packet(zk2pt::RDS, RdsRecord(sent, 0x40));
    ASSERT_EQ(rig.db.raw.size(), 1u);
  }
  auto expectSent = [&](const rds::TRdsRecordSlot& slot) {
    rds::RDSGroupInput g;
    ASSERT_TRUE(rds::SlotGroup(slot, g));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g.Blocks[i], sent[i]) << "block " << i;
    EXPECT_EQ(int(g.Levels[0]), 1);  // error byte 0x40: block A corrected
    EXPECT_EQ(slot.FREQ, 98500);
  };

  db::TLogDataSet& ds = *module.GetDataSet(db::DATASET_RDSRAWLOG);
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 1);
  ds.First();
  const std::vector<std::pair<std::string, std::string>> shown = {
      {"cFREQS", "98.50"}, {"cGROUP", " 2A"},   {"cBLOCK0", "D3C2"}, {"cBLOCK1", "2549"},
      {"cBLOCK2", "1234"}, {"cBLOCK3", "4142"}, {"cERR", "Fixed"}};
  for (const auto& [column, text] : shown) EXPECT_EQ(ds.Text(size_t(ds.FieldIndex(column))), text) << column;

  const files::TSimpleColumns columns = files::TSimpleColumns::VisibleFieldsOf(ds);
  auto exportTo = [&](files::TOnNewRecordEvent handler, const fs::path& file) {
    files::TDataSetExporter e;
    e.DataSet = &ds;
    e.Columns = &columns;
    e.OnNewRecord = std::move(handler);
    e.ExportToFile(file.string());
  };
  const fs::path csv = dir.path() / "raw.csv", grp = dir.path() / "raw.grp";
  exportTo(files::CsvRecordHandler(","), csv);
  std::ifstream in(csv, std::ios::binary);
  std::string header, row;
  std::getline(in, header);
  std::getline(in, row);
  EXPECT_NE(row.find(R"("98.50"," 2A","D3C2","2549","1234","4142","Fixed")"), std::string::npos) << row;

  exportTo(files::GroupFileRecordHandler(), grp);
  files::TRdsRecordSource source;
  ASSERT_TRUE(source.LoadFile(grp.string()));
  const auto fromFile = source.Read(0, 0, 0);
  ASSERT_EQ(fromFile.size(), 1u);
  expectSent(fromFile[0]);

  source.SelectDatabase(&module);
  ASSERT_EQ(source.Total(), 1);
  const auto fromDb = source.Read(0, 0, 0);
  ASSERT_EQ(fromDb.size(), 1u);
  expectSent(fromDb[0]);
}

// Group 2A of PI 0xD3C2 with four RadioText characters at a segment.
std::vector<uint8_t> Group2A(int segment, const std::string& four, int ab = 0) {
  const uint16_t b = static_cast<uint16_t>((2 << 12) | (1 << 10) | (10 << 5) | (ab << 4) | segment);
  return RdsRecord({0xD3C2, b, static_cast<uint16_t>((uint8_t(four[0]) << 8) | uint8_t(four[1])),
                    static_cast<uint16_t>((uint8_t(four[2]) << 8) | uint8_t(four[3]))});
}

// The station's texts as the user reads them back from the database, in the
// log viewer's columns and in its CSV export: a RadioText the station ends
// with the end mark is logged as a change on its first pass and fills the
// summary; the other RadioText, never sent, is empty (not 64 blanks); the
// station's "no AFs" list is a row that says so.
TEST(PacketScenario, TheStationsTextsReadBackAsSentEverywhere) {
  zk::test::TempDir dir;
  db::TDBMFB module(dir.path() / "data", {.now = {}, .log = [](const std::string&) {}, .archiveSettings = {}});
  module.OpenDB();
  {
    Ready rig;
    rig.db.forward = &module;
    rig.core->_AppConfig.LOG_RDSEXT = 1;
    rig.core->_AppConfig.LOG_RDSEXTTIME = 0;
    rig.core->_AppConfig.LOG_RDSCHANGE = 1;
    rig.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
    rig.confirm();
    const char* name[] = {"ZK", " T", "ES", "T "};
    // The text, its end mark and blanks to the segment's end: one pass.
    const std::string rt = std::string("Marked programme") + "\r   ";
    for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, name[s]));
    for (int s = 0; s < 5; ++s) rig.packet(zk2pt::RDS, Group2A(s, rt.substr(4 * size_t(s), 4)));
    rig.advance(1);
    rig.packet(zk2pt::RDS, Group0A(0, name[0]));  // the summary row after the pass
    ASSERT_FALSE(rig.db.summary.empty());
    EXPECT_EQ(rig.db.summary.back().RTA, "Marked programme");
    EXPECT_EQ(rig.db.summary.back().RTB, "");
  }

  // The change log: the RadioText A row and the AF row.
  db::TLogDataSet& changes = *module.GetDataSet(db::DATASET_CHANGES);
  changes.Open();
  std::map<std::string, std::string> changedTo;  // "What" -> "Changed to"
  for (changes.First(); !changes.Eof(); changes.Next())
    changedTo[changes.Text(size_t(changes.FieldIndex("cEVENT")))] =
        changes.Text(size_t(changes.FieldIndex("cCHANGE")));
  EXPECT_EQ(changedTo["RTA"], "Marked programme");
  EXPECT_EQ(changedTo["AF"], "No AFs");
  EXPECT_EQ(changedTo["PS"], "ZK TEST ");

  // The summary: stored, shown and exported without the text never sent.
  db::TLogDataSet& summary = *module.GetDataSet(db::DATASET_RDSSUMMARYLOG);
  summary.Open();
  ASSERT_GE(summary.RecordCount(), 1);
  summary.First();
  for (int64_t i = 1; i < summary.RecordCount(); ++i) summary.Next();
  EXPECT_EQ(summary.Text(size_t(summary.FieldIndex("RTA"))), "Marked programme");
  EXPECT_EQ(summary.Text(size_t(summary.FieldIndex("RTB"))), "");
  const files::TSimpleColumns columns = files::TSimpleColumns::VisibleFieldsOf(summary);
  files::TDataSetExporter e;
  e.DataSet = &summary;
  e.Columns = &columns;
  e.OnNewRecord = files::CsvRecordHandler(",");
  const fs::path csv = dir.path() / "summary.csv";
  e.ExportToFile(csv.string());
  std::ifstream in(csv, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"Marked programme\""), std::string::npos) << text;
  EXPECT_EQ(text.find(std::string(32, ' ')), std::string::npos) << text;
}

TEST(PacketScenario, AFailingRawLogIsReportedOncePerRunOfFailures) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSRAW = 1;
  rig.confirm();
  rig.db.failWrites = true;
  for (int i = 0; i < 3; ++i) rig.packet(zk2pt::RDS, Group0A(i, "AB"));
  auto reports = [&] {
    return std::count_if(rig.messages.shown.begin(), rig.messages.shown.end(),
                         [](const auto& m) { return m.first == "DBWRITE_RDSRAW"; });
  };
  EXPECT_EQ(reports(), 1);
  ASSERT_FALSE(rig.messages.shown.empty());
  EXPECT_NE(rig.messages.shown.back().second.find("list 1: disk full"), std::string::npos);
  rig.db.failWrites = false;
  rig.packet(zk2pt::RDS, Group0A(3, "CD"));
  rig.db.failWrites = true;
  rig.packet(zk2pt::RDS, Group0A(0, "AB"));
  EXPECT_EQ(reports(), 2);
  EXPECT_EQ(rig.views.rds.size(), 5 * kRdsFanOut.size());  // the views were fed all the same
}

TEST(PacketScenario, SummaryRowAfterItsPeriod) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSEXT = 1;
  rig.core->_AppConfig.LOG_RDSEXTTIME = 1;
  rig.confirm();
  rig.core->FLastSumLog = rig.clock.nowMs();
  rig.advance(60000);
  rig.packet(zk2pt::RDS, Group0A(0, "RA"));
  EXPECT_TRUE(rig.db.summary.empty());
  rig.advance(1);
  rig.packet(zk2pt::RDS, Group0A(1, "DI"));
  ASSERT_EQ(rig.db.summary.size(), 1u);
  EXPECT_EQ(rig.db.summary[0].Freq, 98500);
  EXPECT_EQ(rig.db.summary[0].PI, 0xD3C2);
  EXPECT_EQ(rig.db.summary[0].TP, 1);
  EXPECT_EQ(rig.db.summary[0].PTY, 10);
  rig.packet(zk2pt::RDS, Group0A(2, "O "));
  EXPECT_EQ(rig.db.summary.size(), 1u);

  Ready replay;
  replay.core->_AppConfig.LOG_RDSEXT = 1;
  replay.core->_AppConfig.LOG_RDSEXTTIME = 0;
  replay.core->_ReplayMode = true;
  replay.advance(10);
  replay.packet(zk2pt::RDS, Group0A(0, "RA"));
  EXPECT_TRUE(replay.db.summary.empty());
}

// A summary row holds a text once the station has sent it whole, by the
// rule the change log stores texts by: a row written while the PS or a
// RadioText is still coming in (just after a tune, or after the station
// switched to a new text) holds it empty, not the part received so far,
// and once whole it holds the text the change log stored.
TEST(PacketScenario, SummaryRowsHoldOnlyWholeTexts) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSEXT = 1;
  rig.core->_AppConfig.LOG_RDSEXTTIME = 0;  // a row at every group
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  rig.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
  rig.confirm();
  const std::string ps = "ZK TEST ", sine = "The Test Tones - Sine of the Times", marked = "Marked programme";
  auto segmentsOf = [](std::string t) {
    t += '\r';
    t.resize((t.size() + 3) / 4 * 4, ' ');
    return t;
  };
  // The change log's last row of a change id, as text; "" for none.
  auto logged = [&](int32_t id) {
    std::string t;
    for (const auto& c : rig.db.changes)
      if (c.DCID == id) t = rds::Text2Str(std::span<const uint8_t>(c.Data));
    return t;
  };
  struct Row {
    std::string ps, rta, rtb;
  };
  std::vector<Row> rows;
  auto group = [&](const std::vector<uint8_t>& record) {
    rig.advance(1);
    const size_t before = rig.db.summary.size();
    rig.packet(zk2pt::RDS, record);
    ASSERT_EQ(rig.db.summary.size(), before + 1);
    const db::TRDSSummaryRecord& r = rig.db.summary.back();
    rows.push_back({r.PS, r.RTA, r.RTB});
  };
  // The station as it goes on air: PS and RadioText A groups in turn, the
  // PS whole after its fourth group, the RadioText after its ninth.
  const std::string rtA = segmentsOf(sine);
  ASSERT_EQ(rtA.size(), 36u);
  for (int s = 0; s < 9; ++s) {
    SCOPED_TRACE("RadioText segment " + std::to_string(s));
    group(Group0A(s % 4, ps.substr(size_t(2 * (s % 4)), 2).c_str()));
    EXPECT_EQ(rows.back().ps, s >= 3 ? ps : "");
    EXPECT_EQ(rows.back().rta, "");
    group(Group2A(s, rtA.substr(size_t(4 * s), 4)));
    EXPECT_EQ(rows.back().rta, s == 8 ? sine : "");
    EXPECT_EQ(rows.back().rtb, "");
  }
  EXPECT_EQ(rows.back().ps, logged(4109));
  EXPECT_EQ(rows.back().rta, logged(4117));

  // A new text on flag B: empty until whole; flag A keeps its whole text.
  const std::string rtB = segmentsOf(marked);
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE("RadioText B segment " + std::to_string(s));
    group(Group2A(s, rtB.substr(size_t(4 * s), 4), 1));
    EXPECT_EQ(rows.back().rtb, s == 4 ? marked : "");
    EXPECT_EQ(rows.back().rta, sine);
    EXPECT_EQ(rows.back().ps, ps);
  }
  EXPECT_EQ(rows.back().rtb, logged(4118));

  // Another station: nothing of it is whole at its first groups.
  rig.core->SetFreq(10060);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  group(Group2A(0, rtA.substr(0, 4)));
  group(Group0A(0, "ZK", 0xD321));
  for (const Row& r : {rows[rows.size() - 2], rows.back()}) {
    EXPECT_EQ(r.ps, "");
    EXPECT_EQ(r.rta, "");
    EXPECT_EQ(r.rtb, "");
  }
}

TEST(PacketScenario, FieldChangesNeedBothSwitchesAndTheirOwnBox) {
  struct Case {
    uint32_t on, masks;
    bool replay;
    bool logged;
  };
  const Case cases[] = {
      {1, 0x7FF, false, true},  {1, 0x011, false, true},  {1, 0x7FE, false, false},
      {0, 0x7FF, false, false}, {1, 0x001, false, false}, {1, 0x7FF, true, false},
  };
  for (const Case& k : cases) {
    Ready rig;
    rig.core->_AppConfig.LOG_RDSCHANGE = k.on;
    rig.core->_AppConfig.LOG_RDSCHANGE1 = k.masks;
    rig.confirm();
    rig.core->_ReplayMode = k.replay;
    rig.db.changes.clear();
    for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, "ZK"));
    bool pi = false;
    for (const auto& c : rig.db.changes) pi |= c.DCID == 4098;
    EXPECT_EQ(pi, k.logged) << k.on << " " << k.masks << " " << k.replay;
    // Each logged field change has its own box ticked.
    const std::map<int32_t, uint32_t> box = {{4098, 16}, {4099, 2}, {4100, 32},
                                             {4101, 4},  {4102, 8}, {4109, 512}};
    for (const auto& c : rig.db.changes) {
      if (auto it = box.find(c.DCID); it != box.end()) {
        EXPECT_TRUE(k.logged && (k.masks & it->second)) << c.DCID;
      }
    }
  }
}

// Read in order, the change log files every field under the frequency row
// before it. Groups of the new station that come before the receiver has
// confirmed the tuning (and the old station's last ones) are not logged;
// the confirmation starts the collector afresh, so the new station's fields
// follow its frequency row, each once.
TEST(PacketScenario, ChangesOfATuneFollowItsFrequencyRowOnce) {
  Ready rig;
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  rig.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
  rig.confirm();
  for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, "ZK"));
  rig.db.changes.clear();

  rig.core->SetFreq(10060);
  const char* mark[] = {"ZK", " M", "AR", "K "};
  rig.packet(zk2pt::RDS, Group0A(0, "ZK"));  // the old station's last group
  for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, mark[s], 0xD321));
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
  for (int round = 0; round < 2; ++round)
    for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, mark[s], 0xD321));

  ASSERT_FALSE(rig.db.changes.empty());
  EXPECT_EQ(rig.db.changes.front().DCID, kChangeFrequency);
  EXPECT_EQ(readLE<int32_t>(rig.db.changes.front().Data.data()), 100600);
  std::map<int32_t, int> rows;  // change id -> rows
  for (const auto& c : rig.db.changes) {
    ++rows[c.DCID];
    if (c.DCID == 4098) {
      EXPECT_EQ(readLE<int32_t>(c.Data.data()), 0xD321);
    }
  }
  EXPECT_EQ(rows[kChangeFrequency], 1);
  for (int32_t id : {4098, 4099, 4100, 4109}) EXPECT_EQ(rows[id], 1) << id;
}

// Back from the MPX input the change log's last frequency row says "MPX";
// the antenna station's fields follow a row of its own frequency, once.
TEST(PacketScenario, BackOnTheAntennaTheStationsChangesFollowItsFrequencyRow) {
  Ready rig(TTunerSource::tsrcMPX);
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  rig.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
  rig.confirm();
  for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, "MX", 0xC0DE));
  rig.db.changes.clear();

  rig.core->SetSourceInput(TTunerSource::tsrcAntenna);
  const char* mark[] = {"ZK", " M", "AR", "K "};
  for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, mark[s], 0xD321));
  rig.confirm();
  for (int round = 0; round < 2; ++round)
    for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, mark[s], 0xD321));

  ASSERT_FALSE(rig.db.changes.empty());
  EXPECT_EQ(rig.db.changes.front().DCID, kChangeFrequency);
  EXPECT_EQ(readLE<int32_t>(rig.db.changes.front().Data.data()), 98500);
  int piRows = 0;
  for (const auto& c : rig.db.changes)
    if (c.DCID == 4098) {
      ++piRows;
      EXPECT_EQ(readLE<int32_t>(c.Data.data()), 0xD321);
    }
  EXPECT_EQ(piRows, 1);
}

// The receiver answers each input command with a new broadcast of the input
// change, which clears the collector once more; when that answer comes after
// the confirmation (a campaign's end restores the input it found, the MPX
// input's software decoder is quick), the collector reports the same
// station's fields again. They are no change: each is logged once per tune,
// and a later tune logs them again under its own frequency row.
TEST(PacketScenario, AnInputAnswerAfterTheStationsFirstGroupsLogsNothingAgain) {
  struct Case {
    const char* name;
    TTunerSource input;      // where the run starts and what is restored
    TTunerSource restored;
    uint32_t answeredOpcode;  // the input command whose answer re-broadcasts
    int32_t frequencyRow;     // kHz; 1 for the MPX input
  };
  const Case cases[] = {
      {"campaign end: tune and the antenna restored", TTunerSource::tsrcAntenna, TTunerSource::tsrcAntenna, 20,
       100600},
      {"to the MPX input", TTunerSource::tsrcAntenna, TTunerSource::tsrcMPX, 24, 1},
  };
  const char* mark[] = {"ZK", " M", "AR", "K "};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Ready rig(k.input);
    rig.core->_AppConfig.LOG_RDSCHANGE = 1;
    rig.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
    rig.confirm();
    for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, "ZK"));
    rig.db.changes.clear();

    if (k.restored == TTunerSource::tsrcAntenna) rig.core->SetFreq(10060);
    rig.core->SetSourceInput(k.restored);
    if (k.restored == TTunerSource::tsrcAntenna) rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
    for (int s = 0; s < 4; ++s) deliverGroup(rig, k.restored, Group0A(s, mark[s], 0xD321));
    auto rowsById = [&] {
      std::map<int32_t, int> rows;  // change id -> rows
      for (const auto& c : rig.db.changes) ++rows[c.DCID];
      return rows;
    };
    // The station as its first pass logged it: the frequency row, then each
    // field once (the decoder information once per bit as the bits arrive;
    // block C says the station has no AFs).
    const std::map<int32_t, int> firstPass = rowsById();
    ASSERT_FALSE(rig.db.changes.empty());
    EXPECT_EQ(rig.db.changes.front().DCID, kChangeFrequency);
    EXPECT_EQ(readLE<int32_t>(rig.db.changes.front().Data.data()), k.frequencyRow);
    EXPECT_EQ(firstPass, (std::map<int32_t, int>{
                             {kChangeFrequency, 1}, {4098, 1}, {4099, 1}, {4100, 1}, {4101, 1}, {4102, 1},
                             {4103, 4}, {4109, 1}, {4112, 1}}));

    rig.answer(k.answeredOpcode, kZK2StatusOk);
    for (int round = 0; round < 2; ++round)
      for (int s = 0; s < 4; ++s) deliverGroup(rig, k.restored, Group0A(s, mark[s], 0xD321));
    EXPECT_EQ(rowsById(), firstPass);

    // A tune of its own, even to the same station, is a new frequency row
    // with the station's fields under it.
    if (k.restored == TTunerSource::tsrcAntenna) {
      rig.db.changes.clear();
      rig.core->SetFreq(10060);
      rig.packet(zk2pt::RSQ, ScenarioRig::rsq(10060));
      for (int s = 0; s < 4; ++s) rig.packet(zk2pt::RDS, Group0A(s, mark[s], 0xD321));
      ASSERT_FALSE(rig.db.changes.empty());
      EXPECT_EQ(rig.db.changes.front().DCID, kChangeFrequency);
      int pi = 0;
      for (const auto& c : rig.db.changes) pi += c.DCID == 4098;
      EXPECT_EQ(pi, 1);
    }
  }
}

TEST(PacketScenario, MpxInputNeverShowsTheLevelAlert) {
  Ready rig(TTunerSource::tsrcMPX);
  ASSERT_FALSE(rig.views.fft.empty());
  EXPECT_EQ(rig.views.fft.back().second.Source, 22);
  rig.level(5);
  for (int i = 0; i < 30; ++i) {
    rig.confirm();
    rig.advance(100);
  }
  EXPECT_TRUE(rig.ui.captionsShown.empty());
  EXPECT_EQ(rig.ui.timerStarts, 0);
}

TEST(PacketScenario, LevelAlertNeedsMoreThanASecondInItsRange) {
  Ready rig;
  rig.confirm();
  // Crossing 20 dBuV every half second never changes the panel.
  for (int i = 0; i < 12; ++i) {
    rig.level(i % 2 ? 30 : 10);
    rig.confirm();
    rig.advance(500);
  }
  EXPECT_TRUE(rig.ui.captionsShown.empty());
  EXPECT_EQ(rig.ui.timerStarts, 0);

  rig.level(10);
  rig.confirm();
  rig.advance(1000);
  rig.confirm();
  EXPECT_TRUE(rig.ui.captionsShown.empty());
  rig.advance(1);
  rig.confirm();
  EXPECT_EQ(rig.ui.alertCaption, "RF Level is too LOW!");
  EXPECT_TRUE(rig.ui.alertTimer);
  rig.level(120);  // still out of range: the caption follows at once
  rig.confirm();
  EXPECT_EQ(rig.ui.alertCaption, "RF Level is too HIGH!");
  rig.level(50);
  rig.confirm();
  rig.advance(1001);
  rig.confirm();
  EXPECT_EQ(rig.ui.alertCaption, "");
  EXPECT_FALSE(rig.ui.alertTimer);
}

// The receiver sends a signal-quality record about every 180 ms. The
// window's blink timer ticks every 500 ms from when it is enabled: told to
// enable it again with every record, it would start over each time and never
// tick, so the panel would never show. The window hears of a change only.
TEST(PacketScenario, LevelAlertAtTheReceiversRecordRate) {
  using Call = std::pair<std::string, bool>;
  constexpr int64_t kRecordMs = 180;
  Ready rig;
  rig.confirm();
  rig.level(8);
  // The records of 17 s on an empty channel.
  int64_t shownAt = -1;
  for (int64_t t = 0; t <= 17000; t += kRecordMs) {
    rig.confirm();
    if (shownAt < 0 && rig.ui.alertTimer) shownAt = t;
    rig.advance(kRecordMs);
  }
  EXPECT_EQ(rig.ui.alertCalls, (std::vector<Call>{{"RF Level is too LOW!", true}}));
  // The first record after more than a second below 20 dBuV.
  EXPECT_EQ(shownAt, 6 * kRecordMs);

  // A good level again: hidden once, after more than a second of it.
  rig.ui.alertCalls.clear();
  rig.level(40);
  int64_t goneAt = -1;
  for (int64_t t = 0; t <= 5000; t += kRecordMs) {
    rig.confirm();
    if (goneAt < 0 && !rig.ui.alertTimer) goneAt = t;
    rig.advance(kRecordMs);
  }
  EXPECT_EQ(rig.ui.alertCalls, (std::vector<Call>{{"", false}}));
  EXPECT_EQ(goneAt, 6 * kRecordMs);
}

// A retune (or a new input, a scan, a replay) empties the averagers: until
// the new station's own level arrives there is no level to warn of, and the
// last channel's warning goes with the record that finds none.
TEST(PacketScenario, LevelAlertGoesWithTheLevelItWarnedOf) {
  Ready rig;
  rig.confirm();
  rig.level(8);
  for (int i = 0; i < 8; ++i) {
    rig.confirm();
    rig.advance(180);
  }
  ASSERT_TRUE(rig.ui.alertTimer);
  rig.core->SignalStore().ClearSignals();
  rig.confirm();
  EXPECT_FALSE(rig.ui.alertTimer);
  EXPECT_EQ(rig.ui.alertCaption, "");
  // The new channel's own low level warns again after its second.
  rig.level(8);
  for (int i = 0; i < 5; ++i) {
    rig.confirm();
    rig.advance(180);
  }
  EXPECT_FALSE(rig.ui.alertTimer);
  rig.advance(200);
  rig.confirm();
  EXPECT_TRUE(rig.ui.alertTimer);
}

TEST(PacketScenario, SeekReportsStopTheSeek) {
  struct Case {
    uint32_t flags;
    const char* log;
    bool tunes;
  };
  const Case cases[] = {
      {kSeekFound, nullptr, true},
      {kSeekFullCircle, "Seek Stopped after full Circle", false},
      {kSeekBandLimit, "Seek Stopped on Band Limit", false},
      {kSeekAborted, "Seek Aborted", false},
  };
  for (const Case& k : cases) {
    Ready rig;
    rig.core->FInSeek = true;
    std::vector<uint8_t> p(4);
    writeLE<uint32_t>(p.data(), k.flags);
    const auto r = ScenarioRig::rsq(10110);
    p.insert(p.end(), r.begin(), r.end());
    rig.packet(zk2pt::Seek, p);
    ASSERT_EQ(rig.views.rsq.size(), 1u);
    EXPECT_EQ(rig.views.rsq[0].slot, tbControl);
    const Q q = rig.takeQueue();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q[0], "op 0x26");
    EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq == 10110, k.tunes);
    if (k.log) {
      EXPECT_EQ(rig.changeTexts().back(), k.log);
    }
  }
}

TEST(PacketScenario, BandScanBlocksDriveTheSweeps) {
  Ready rig;
  rig.core->FLastScanCmd.SweepsRemaining = 2;
  rig.core->FLastScanCmd.Start = 87500;
  rig.core->FLastScanCmd.Stop = 88000;
  rig.core->FLastScanCmd.Step = 100;
  rig.views.bs.clear();
  std::vector<uint8_t> block(8 + 2 * 2, 0);
  writeLE<uint16_t>(block.data(), 8750);
  block[2] = 10;
  block[3] = 2;  // frequencies
  block[4] = 1;  // measurements each
  rig.packet(zk2pt::BandScan, block);
  ASSERT_FALSE(rig.views.bs.empty());
  EXPECT_EQ(rig.views.bs.front().second.CmdID, 6);
  EXPECT_EQ(rig.views.bs.front().second.DataSize, static_cast<int32_t>(block.size()));
  EXPECT_TRUE(rig.takeQueue().empty());
  block[5] = 1;  // last block of the sweep
  rig.packet(zk2pt::BandScan, block);
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x24"}));
  rig.views.bs.clear();
  rig.packet(zk2pt::BandScan, block);
  ASSERT_FALSE(rig.views.bs.empty());
  EXPECT_EQ(rig.views.bs.back().second.CmdID, 4);
  EXPECT_EQ(rig.views.bs.back().second.SweepsPerformed, 2);

  block.resize(10);  // shorter than its pairs
  rig.views.bs.clear();
  rig.packet(zk2pt::BandScan, block);
  rig.packet(zk2pt::BandScanLegacy, std::vector<uint8_t>(5, 0));
  EXPECT_TRUE(rig.views.bs.empty());
  EXPECT_EQ(rig.core->DroppedPackets(), 2u);
}

std::vector<uint8_t> Nmea(const std::string& body) {
  uint8_t x = 0;
  for (char ch : body) x ^= static_cast<uint8_t>(ch);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
  const std::string s = "$" + body + tail;
  return {s.begin(), s.end()};
}

TEST(PacketScenario, GpsBytesFeedTheCollectorAndItsViews) {
  Ready rig;
  rig.status(TConnAStatus::stDisconnected);  // GPS is handled also before ready
  rig.packet(zk2pt::GPS, Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  ASSERT_EQ(rig.views.gps.size(), kGpsFanOut.size());
  for (size_t i = 0; i < kGpsFanOut.size(); ++i) EXPECT_EQ(rig.views.gps[i], kGpsFanOut[i]);
  EXPECT_DOUBLE_EQ(rig.gpsc.Altitude(), 545.4);
  EXPECT_EQ(rig.gpsc.GetChangeCount(), 0);
}

// Thirty minutes of the simulated receiver's GPS, set up by the shell's own
// start-up frames. At 17 minutes the receiver goes through its boot loader
// and back to its application without a disconnect: the GPS views empty
// themselves, and the steady fix, mode, altitude and DOPs must come back with
// the next sentences, as the changing position does.
TEST(PacketScenario, AThirtyMinuteDriveKeepsTheSteadyFixThroughABootLoaderVisit) {
  ScenarioRig rig;
  sim::GpsReceiverModel gps;
  std::vector<uint8_t> answers;
  auto setUpGps = [&] {
    for (const auto& c : rig.link.commands)
      if (c.size() > 1 && c[0] == zk2op::GpsPassThrough) gps.HostMessage({c.data() + 1, c.size() - 1}, answers);
    rig.link.commands.clear();
  };
  rig.startUp();
  setUpGps();
  std::map<int, double> shown;  // what a GPS view shows, by change id
  rig.views.onAlert = [&](TViewSlot s, TAlertFlagSet f) {
    if (s == tbGPS && f.contains(afgGlobalDisable)) shown.clear();
  };
  rig.views.onGps = [&](TViewSlot s, TGPSDataCollector& c) {
    if (s != tbGPS) return;
    for (int i = 0; i < c.GetChangeCount(); ++i) {
      const DataChangePtr ch = c.GetChange(i);
      const auto b = ch->Bytes();
      shown[ch->GetID()] = b.size() == 8 ? readLE<double>(b.data()) : b.size() == 1 ? b[0] : ch->AsInteger();
    }
  };
  // What the receiver reports every second: its drive's altitude, speed (in
  // knots) and accuracy, a 3D fix in automatic mode and its fixed DOPs.
  const sim::GpsDriveParams& drive = gps.drive().params();
  const std::pair<int, double> steady[] = {{gpsFix, 3},
                                           {gpsMode, 'A'},
                                           {gpsAltitude, drive.altitudeM},
                                           {gpsPDOP, 1.65},
                                           {gpsHDOP, 0.92},
                                           {gpsVDOP, 1.37},
                                           {gpsHAccuracy, sim::kHAccuracyM},
                                           {gpsSpeed, drive.speedMps / 0.514444}};
  int64_t lostAt = -1;
  for (int64_t second = 0; second < 30 * 60 && lostAt < 0; ++second) {
    if (second == 17 * 60) {
      rig.takeQueue();
      rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('B'));
      ASSERT_EQ(rig.takeQueue(), std::vector<std::string>{"op 0x80"});  // the shell starts the application
      rig.packet(zk2pt::InfoRequest, {});            // which comes up and asks to be identified
      rig.applicationStart();
      setUpGps();
    }
    rig.packet(zk2pt::GPS, gps.SecondOutput(second * 1000));
    rig.advance(1000);
    if (second < 5) continue;  // the first position message comes after five seconds
    for (auto [id, v] : steady)
      if (!shown.count(id) || std::abs(shown[id] - v) > 0.01) lostAt = second;
  }
  EXPECT_EQ(lostAt, -1) << "the steady fix was lost at " << lostAt << " s";
  EXPECT_EQ(rig.gpsc.Fix(), 3);
}

// Chunks of a finished recording: type and stored flags.
std::vector<std::pair<int32_t, uint32_t>> ChunksOf(const std::string& file,
                                                   std::vector<replay::TRSChunkHeader>* headers = nullptr) {
  replay::TReplayStreamFile f(file);
  EXPECT_EQ(f.Valid(), replay::kRSValid);
  f.Process();
  std::vector<std::pair<int32_t, uint32_t>> out;
  for (uint32_t i = f.FirstChunkIdx(); i && i <= f.LastChunkIdx(); ++i) {
    replay::TRSChunkHeader h;
    const uint8_t* d = nullptr;
    uint32_t n = 0;
    if (f.GetChunk(i, h, d, n) != replay::ChunkRead::Ok) break;
    const int32_t type = h.DataType;  // the header is packed: copy before binding
    const uint32_t flags = h.Flags;
    out.push_back({type, flags});
    if (headers) headers->push_back(h);
  }
  return out;
}

TEST(PacketScenario, RecordingWritesChunksByPacketType) {
  zk::test::TempDir dir;
  ScenarioRig rig;
  rig.core->_AppConfig.BS_OnStartup = false;
  rig.core->_AppConfig.TUNER_LastFreq = 9850;
  rig.ui.saveAnswer = dir.str("rec.zrs");
  rig.core->MakeRecordWriter = [](const std::string& name) {
    replay::ReplayWriterOptions o;
    o.freeSpace = [](const std::string&) { return int64_t{1} << 40; };
    return std::make_unique<replay::TReplayStreamWriter>(name, o);
  };
  rig.core->ToggleRecordMode();
  EXPECT_EQ(rig.ui.proposedName.substr(0, 9), "ZKReplay_");
  EXPECT_EQ(rig.ui.proposedName.substr(rig.ui.proposedName.size() - 4), ".zrs");
  ASSERT_TRUE(rig.core->GetRecordMode());
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgRecord));

  // Before ready nothing is written, and no part is opened.
  rig.status(TConnAStatus::stConnected);
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
  rig.packet(zk2pt::IQ, std::vector<uint8_t>(64, 1));
  ASSERT_NE(rig.core->GetRecordWriter(), nullptr);
  EXPECT_TRUE(rig.core->GetRecordWriter()->PartFiles().empty());

  rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('A'));
  rig.system(4);
  rig.advance(250);
  rig.system(1);
  rig.system(3);
  rig.packet(zk2pt::GPS, Nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  rig.advance(501);
  rig.packet(zk2pt::IQ, std::vector<uint8_t>(26000, 3));
  rig.packet(zk2pt::MPX, std::vector<uint8_t>(512, 4));
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
  rig.packet(zk2pt::RDS, Group0A(0, "AB"));
  std::vector<uint8_t> block(8, 0);
  rig.packet(zk2pt::BandScan, block);
  rig.packet(zk2pt::BandScanLegacy, block);
  rig.packet(zk2pt::Seek, std::vector<uint8_t>(44, 0));
  rig.packet(zk2pt::InfoRequest, std::vector<uint8_t>{});
  EXPECT_GT(rig.views.blinks, 0);
  const auto parts = rig.core->GetRecordWriter()->PartFiles();
  rig.core->ToggleRecordMode();
  EXPECT_FALSE(rig.core->GetRecordMode());
  EXPECT_EQ(rig.core->GetRecordWriter(), nullptr);
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgRecord));
  ASSERT_EQ(parts.size(), 1u);

  std::vector<replay::TRSChunkHeader> headers;
  const auto chunks = ChunksOf(parts[0], &headers);
  const std::vector<std::pair<int32_t, uint32_t>> expect = {{-1, 0}, {-2, 1}, {0, 1}, {2, 1}, {4, 0}, {9, 1}};
  ASSERT_EQ(chunks.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_EQ(chunks[i].first, expect[i].first) << i;
    EXPECT_EQ(chunks[i].second & 1u, expect[i].second) << i;
  }
  // Every chunk after the fix carries it.
  const double first = headers[2].GPS.Altitude, last = headers.back().GPS.Altitude;
  EXPECT_DOUBLE_EQ(first, 545.4);
  EXPECT_DOUBLE_EQ(last, 545.4);

  // A disconnect stops a running recording.
  rig.ui.saveAnswer = dir.str("rec2.zrs");
  rig.core->ToggleRecordMode();
  rig.status(TConnAStatus::stDisconnected);
  EXPECT_FALSE(rig.core->GetRecordMode());
  // A cancelled dialog starts nothing.
  rig.ui.saveAnswer.clear();
  rig.core->ToggleRecordMode();
  EXPECT_FALSE(rig.core->GetRecordMode());
}

// A recording that cannot be written on: on a full disk it stops with a
// message naming its file and the reason, and the part keeps the complete
// chunks that reached it (a part that holds none is removed); into a folder
// that cannot be written, the first part cannot be made and the recording
// stops at once with the same kind of message.
TEST(PacketScenario, ARecordingThatCannotBeWrittenStopsAndKeepsWhatItHolds) {
  zk::test::TempDir dir;
  struct Case {
    const char* when;
    std::string file;
    size_t fileLimit;    // the full disk: how far the part may grow; 0: not full
    bool keepsChunks;    // the part stays, with whole chunks only
    std::string reason;  // what the system says
  };
  const Case cases[] = {
      {"full disk after some chunks", dir.str("a.zrs"), 40000, true, zk::test::TFullDisk::Reason()},
      {"full disk before the first chunk", dir.str("b.zrs"), 100, false, zk::test::TFullDisk::Reason()},
      {"folder that cannot be written", zk::test::UnwritableFolderPath(dir.path(), "c.zrs"), 0, false,
       zk::test::UnwritableFolderReason()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    ScenarioRig rig;
    rig.core->_AppConfig.BS_OnStartup = false;
    rig.core->_AppConfig.TUNER_LastFreq = 9850;
    rig.ui.saveAnswer = c.file;
    rig.core->MakeRecordWriter = [](const std::string& name) {
      replay::ReplayWriterOptions o;
      o.freeSpace = [](const std::string&) { return int64_t{1} << 40; };
      return std::make_unique<replay::TReplayStreamWriter>(name, o);
    };
    rig.status(TConnAStatus::stConnected);
    rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('A'));
    rig.system(4);
    rig.advance(250);
    rig.system(1);
    rig.system(3);
    rig.advance(501);
    rig.core->ToggleRecordMode();
    ASSERT_TRUE(rig.core->GetRecordMode());
    const std::vector<std::string> before = zk::test::FolderEntries(dir.path());
    const std::string part = (fs::path(c.file).parent_path() / (fs::path(c.file).stem().string() + "(0).zrs")).string();
    {
      std::optional<zk::test::TFullDisk> full;
      if (c.fileLimit) full.emplace(c.fileLimit);
      // Signal-quality chunks until the cache meets the disk (or the part
      // cannot be made): then the recording stops.
      for (int i = 0; i < 2000 && rig.core->GetRecordMode(); ++i)
        rig.packet(zk2pt::RSQ, ScenarioRig::rsq(uint16_t(9850 + i % 3)));
    }
    EXPECT_FALSE(rig.core->GetRecordMode());
    EXPECT_EQ(rig.core->GetRecordWriter(), nullptr);
    // The message form, the status bar and the system log say which file and why.
    ASSERT_EQ(rig.messages.shown.size(), 1u);
    const std::string text = rig.messages.shown[0].second;
    EXPECT_EQ(text.rfind("Recording stopped: ", 0), 0u) << text;
    EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(rig.ui.panels[0].find(text), std::string::npos) << rig.ui.panels[0];
    const auto logged = rig.changeTexts();
    EXPECT_NE(std::find(logged.begin(), logged.end(), text), logged.end());
    if (!c.keepsChunks) {
      EXPECT_EQ(zk::test::FolderEntries(dir.path()), before);  // no empty file
      continue;
    }
    // What reached the file is a whole recording: no cut, every chunk reads.
    ASSERT_TRUE(fs::exists(part));
    EXPECT_LE(fs::file_size(part), c.fileLimit);
    replay::TReplayStreamFile f(part);
    ASSERT_EQ(f.Valid(), replay::kRSValid);
    f.Process();
    EXPECT_TRUE(f.Problems().empty()) << f.Problems().front();
    EXPECT_GT(f.DataChunkCount(), 100u);
    EXPECT_EQ(ChunksOf(part).size(), f.ChunkCount());
  }
}

}  // namespace
}  // namespace zk::app::testing
