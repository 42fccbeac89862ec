// Replay control: choosing the files, switching the connection offline and
// back, stepping and playing through the chunks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "scenario_rig.h"
#include "core/gui_invoker.h"
#include "storage/replay/replay_synth.h"
#include "tests/support/temp_dir.h"

namespace zk::app::testing {
namespace {

using namespace zk::replay;

// Writes a recording of the given (type, payload) chunks after the mandatory ones.
std::vector<std::string> WriteRecording(const std::string& file,
                                        const std::vector<std::pair<int32_t, Bytes>>& chunks,
                                        uint64_t partSize = kDefaultPartSize) {
  ReplayWriterOptions o;
  o.partSize = partSize;
  o.freeSpace = [](const std::string&) { return int64_t{1} << 40; };
  TReplayStreamWriter w(file, o);
  const Bytes info = syntheticDeviceInfo(), cal = syntheticCalibration();
  w.OnNewPart = [&](TReplayStreamWriter&, TRSChunkSourceArray& c) {
    c.push_back({0, -1, uint32_t(info.size()), info.data()});
    c.push_back({1, -2, uint32_t(cal.size()), cal.data()});
  };
  double ts = 46000.5;
  for (const auto& [type, data] : chunks) {
    w.WriteChunk(type, data.data(), uint32_t(data.size()), type != 4, ts, 0);
    ts += 0.01 / 86400;
  }
  w.Close();
  return w.PartFiles();
}

struct ReplayRig : ScenarioRig {
  DirectInvoker invoker;
  zk::test::TempDir dir;
  ReplayRig() {
    core->_AppConfig.BS_OnStartup = false;
    core->_AppConfig.TUNER_LastFreq = 9850;
    startUp();
    core->MakeReplayReader = [this] { return std::make_unique<TReplayStreamReader>(invoker, clock); };
    takeQueue();
    link.disconnects.clear();
  }
  // Starts the replay of a file and lets the offline connection come up.
  void startReplay(const std::string& file) {
    ui.fileAnswer = file;
    core->ToggleReplayMode();
    if (!core->GetReplayMode()) return;
    status(TConnAStatus::stDisconnected);
    status(TConnAStatus::stConnected);
  }
};

const std::vector<std::pair<int32_t, Bytes>> kMixed = {
    {4, syntheticRsq(9850)},
    {0, Bytes(64, 1)},
    {4, syntheticRsq(10270)},
    {2, Bytes(64, 2)},
    {9, syntheticScanBlock(8750, 10, 4, false)},
    {9, syntheticScanBlock(8790, 10, 4, true)},
    {9, syntheticScanBlock(8750, 10, 4, false)},
    {9, syntheticScanBlock(8790, 10, 4, true)},
    {4, syntheticRsq(9850)},
};

TEST(ReplayScenario, StartAndStopSwitchTheConnectionAndRestoreTheTuner) {
  ReplayRig rig;
  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  ASSERT_EQ(parts.size(), 1u);
  rig.startReplay(parts[0]);
  ASSERT_TRUE(rig.core->GetReplayMode());
  EXPECT_EQ(rig.ui.openFilter, "Zentrik Replay Stream (*.zrs)|*.zrs");
  // The file check showed its progress in panel 0, which is cleared afterwards.
  EXPECT_EQ(rig.ui.panel0, (std::vector<std::string>{"Files Found: 1", ""}));
  EXPECT_TRUE(rig.link.offline);
  EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stDisconnecting});
  EXPECT_NE(rig.views.reader, nullptr);
  EXPECT_EQ(rig.core->wasAtFreq, 9850);
  // Offline: straight to marker 1, with the recording's answers re-injected.
  EXPECT_EQ(rig.takeQueue().back(), "marker 1");
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgReplay));
  ASSERT_GE(rig.link.puts.size(), 2u);
  EXPECT_EQ(rig.link.puts[0].type, zk2pt::Answer);
  EXPECT_TRUE(rig.link.config.ProcessRDS);
  EXPECT_TRUE(rig.core->GetAppReady());

  // The replay tunes and switches as the recording did.
  rig.core->GetReplayReader()->GotoIndex(4);  // the MPX chunk
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcMPX);
  rig.core->_AppConfig.TUNER_LastFreq = 10270;

  rig.core->ToggleReplayMode();
  EXPECT_FALSE(rig.core->GetReplayMode());
  EXPECT_EQ(rig.views.reader, nullptr);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcAntenna);
  rig.status(TConnAStatus::stDisconnected);
  EXPECT_FALSE(rig.link.offline);
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgReplay));
}

// Back to Live, groups still arriving from the replay, and the live
// receiver's first groups before it confirms its tuning, are no receiver's
// groups at a known frequency: none is logged, and once the tuning is
// confirmed the groups are logged under it.
TEST(ReplayScenario, BackToLiveLogsGroupsOnlyUnderTheConfirmedTuning) {
  ReplayRig rig;
  rig.core->_AppConfig.LOG_RDSRAW = 1;
  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  rig.startReplay(parts[0]);
  rig.core->GetReplayReader()->GotoIndex(3);  // the recording tunes to 102.70 MHz
  ASSERT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 10270);
  const std::vector<uint8_t> group(24, 2);
  rig.core->ToggleReplayMode();
  rig.packet(zk2pt::RDS, group);  // still on its way from the replay
  rig.status(TConnAStatus::stDisconnected);
  rig.startUp();
  rig.packet(zk2pt::RDS, group);  // live, the tune to 98.50 not yet confirmed
  EXPECT_TRUE(rig.db.raw.empty());
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
  rig.packet(zk2pt::RDS, group);
  ASSERT_EQ(rig.db.raw.size(), 1u);
  EXPECT_EQ(rig.db.raw[0].FREQ, 98500);
}

// A recording of two stations, navigated by jumps: the audio after a jump is
// nobody's until the recording says whose it is, and then that station's.
TEST(ReplayScenario, AfterAJumpTheAudioIsHeardOnlyUnderTheStationItWasRecordedOn) {
  ReplayRig rig;
  const std::vector<std::pair<int32_t, Bytes>> twoStations = {
      {4, syntheticRsq(9850)},  {0, syntheticIQ(1)}, {0, syntheticIQ(2)},
      {4, syntheticRsq(10270)}, {0, syntheticIQ(3)}, {0, syntheticIQ(4)},
  };
  const int32_t stationOf[] = {0, 98500, 98500, 98500, 102700, 102700, 102700};
  const auto parts = WriteRecording(rig.dir.str("two.zrs"), twoStations);
  rig.startReplay(parts[0]);
  ASSERT_TRUE(rig.core->GetReplayMode());
  ASSERT_EQ(rig.core->AudioFreqKHz(), 98500);
  StreamingReceiver rx(*rig.core);
  TReplayStreamReader& r = *rig.core->GetReplayReader();
  // What the reader hands over goes through the receiver chain as audio.
  auto play = [&](uint32_t index) {
    r.GotoIndex(index);
    ASSERT_EQ(r.Idx(), index);
    if (rig.link.puts.back().type == zk2pt::ReplayIQ) rx.block(stationOf[index]);
  };
  play(1);
  play(2);
  EXPECT_EQ(rx.heard[98500], 1);
  play(5);  // a jump into the other station's audio
  play(6);
  // The recorded report of that station reaches the shell from the chain
  // before the reader's own follow-up.
  std::vector<uint8_t> replayed(8);
  writeLE<double>(replayed.data(), 46000.6);
  const Bytes rsq = syntheticRsq(10270);
  replayed.insert(replayed.end(), rsq.begin(), rsq.end());
  rig.packet(zk2pt::ReplayRSQ, replayed);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 10270);
  rx.block(102700);
  EXPECT_EQ(rx.heard[102700], 1);
  play(2);  // back into the first station's audio
  play(1);
  play(2);
  EXPECT_EQ(rx.heard[98500], 2);
  EXPECT_TRUE(rx.misfiled.empty()) << ::testing::PrintToString(rx.misfiled);
  // (The replay opens on the first record, 98.5's report; going to it again
  // counts as a jump.)
  EXPECT_EQ(rx.toldSeq, (std::vector<int32_t>{0, 98500, 0, 102700, 0, 98500}));
}

TEST(ReplayScenario, ClosingDuringAReplayKeepsTheLiveTuning) {
  ReplayRig rig;
  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  rig.startReplay(parts[0]);
  rig.core->GetReplayReader()->GotoIndex(4);
  rig.core->PrepareClose();
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcAntenna);
}

TEST(ReplayScenario, CancelAndEmptyChoicesLeaveReplayOff) {
  ReplayRig rig;
  rig.startReplay("");
  EXPECT_FALSE(rig.core->GetReplayMode());
  std::ofstream(rig.dir.str("junk.zrs")) << "not a recording";
  rig.startReplay(rig.dir.str("junk.zrs"));
  EXPECT_FALSE(rig.core->GetReplayMode());
  EXPECT_FALSE(rig.link.offline);
  EXPECT_TRUE(rig.link.disconnects.empty());
}

// Files that are no recording or a damaged one are named in the message
// form with what is wrong; a cut recording plays, and says so again when
// the replay reaches the cut.
TEST(ReplayScenario, DamagedRecordingsAreNamedWithWhatIsWrong) {
  ReplayRig rig;
  auto said = [&] {
    std::vector<std::string> texts;
    for (const auto& [id, text] : rig.messages.shown) texts.push_back(text);
    rig.messages.shown.clear();
    return texts;
  };
  const std::string shortFile = rig.dir.str("short.zrs"), foreign = rig.dir.str("foreign.zrs");
  std::ofstream(shortFile) << "not a recording";
  std::ofstream(foreign) << std::string(400, 'x');
  rig.startReplay(shortFile);
  EXPECT_FALSE(rig.core->GetReplayMode());
  EXPECT_EQ(said(), std::vector<std::string>{"Cannot open '" + shortFile +
                                             "' as a recording: the file is cut short (it is shorter than a "
                                             "recording's header)."});
  rig.startReplay(foreign);
  EXPECT_EQ(said(), std::vector<std::string>{"Cannot open '" + foreign +
                                             "' as a recording: the file is not a recording, or its header is "
                                             "damaged."});

  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(parts[0], std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes.resize(bytes.size() - 30);  // inside the last chunk's data
  std::ofstream(parts[0], std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  rig.startReplay(parts[0]);
  ASSERT_TRUE(rig.core->GetReplayMode());
  std::vector<std::string> texts = said();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Cannot read all of '" + parts[0] + "': the file is cut short (it ends inside chunk 11",
                           0),
            0u)
      << texts[0];
  EXPECT_EQ(rig.ui.panels[0], "!color:0000FF" + texts[0]);
  TReplayStreamReader& r = *rig.core->GetReplayReader();
  EXPECT_EQ(r.LastIdx(), 8u);
  r.GotoIndex(7);
  EXPECT_TRUE(said().empty());
  r.Next();  // onto the last chunk before the cut
  EXPECT_EQ(said(), std::vector<std::string>{"The replay has reached the end of what is left of '" + parts[0] +
                                             "': the file was cut short or damaged after this point, and what "
                                             "followed is missing."});
}

// What the replay said of its recording belongs to the replay: it leaves
// the status bar when Live resumes (the system log keeps it). A failure of
// something else told during the replay stays.
TEST(ReplayScenario, TheReplaysReportsLeaveTheStatusBarWhenLiveResumes) {
  for (bool otherFailure : {false, true}) {
    ReplayRig rig;
    const auto parts = WriteRecording(rig.dir.str("half.zrs"), kMixed);
    std::vector<uint8_t> bytes;
    {
      std::ifstream in(parts[0], std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    bytes.resize(bytes.size() - 30);
    std::ofstream(parts[0], std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    rig.startReplay(parts[0]);
    ASSERT_TRUE(rig.core->GetReplayMode());
    TReplayStreamReader& r = *rig.core->GetReplayReader();
    r.GotoIndex(r.LastIdx());  // the end of what is left
    EXPECT_EQ(rig.ui.panels[0].rfind("!color:0000FFThe replay has reached the end of what is left of '" +
                                         parts[0],
                                     0),
              0u)
        << rig.ui.panels[0];
    const std::string other = "Cannot write '/ro/scan.png': Read-only file system";
    if (otherFailure) rig.core->ReportFailure("FILE_WRITE", other);

    rig.core->ToggleReplayMode();
    rig.status(TConnAStatus::stDisconnected);
    rig.status(TConnAStatus::stConnected);  // the receiver again
    EXPECT_FALSE(rig.core->FAlertFlags.contains(afgReplay));
    EXPECT_EQ(rig.ui.panels[0], otherFailure ? "!color:0000FF" + other : "");
  }
}

TEST(ReplayScenario, SeveralPartsAskWhetherToUseAll) {
  for (bool yes : {false, true}) {
    ReplayRig rig;
    std::vector<std::pair<int32_t, Bytes>> chunks;
    for (int i = 0; i < 40; ++i) chunks.push_back({0, syntheticIQ(i)});
    const auto parts = WriteRecording(rig.dir.str("rec.zrs"), chunks, 200 * 1024);
    ASSERT_GT(parts.size(), 1u);
    rig.ui.yesAnswer = yes;
    rig.startReplay(parts[0]);
    ASSERT_EQ(rig.ui.questions.size(), 1u);
    EXPECT_EQ(rig.ui.questions[0],
              "Found " + std::to_string(parts.size()) + " files from same Sequence. Use all of them?");
    EXPECT_EQ(rig.core->GetReplayReader()->FileCount(), yes ? parts.size() : 1u);
    // Each other part was shown by its name alone while it was examined.
    const std::string second = std::filesystem::path(parts[1]).filename().string();
    EXPECT_NE(std::find(rig.ui.panel0.begin(), rig.ui.panel0.end(), "Analyze: " + second),
              rig.ui.panel0.end());
    EXPECT_NE(
        std::find(rig.ui.panel0.begin(), rig.ui.panel0.end(), "Files Found: " + std::to_string(parts.size())),
        rig.ui.panel0.end());
  }
}

TEST(ReplayScenario, StepForwardKeepsTheStateAJumpResetsIt) {
  ReplayRig rig;
  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  rig.startReplay(parts[0]);
  TReplayStreamReader& r = *rig.core->GetReplayReader();
  r.GotoIndex(1);  // first: from 0, a reset
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);
  const int resets = rig.link.resets;
  rig.views.bs.clear();
  rig.link.puts.clear();
  rig.rdsc.SetPI(0x1234);
  r.Next();  // 1 -> 2: a step keeps everything
  EXPECT_EQ(rig.link.resets, resets);
  EXPECT_TRUE(rig.views.bs.empty());
  EXPECT_EQ(rig.rdsc.PI(), 0x1234);
  ASSERT_EQ(rig.link.puts.size(), 1u);
  EXPECT_EQ(rig.link.puts[0].type, zk2pt::ReplayIQ);
  EXPECT_EQ(rig.views.trackBar.back(), 2u);
  EXPECT_NE(rig.views.positionLabel.find("[2/9]"), std::string::npos) << rig.views.positionLabel;
  EXPECT_EQ(rig.views.positionLabel.rfind("Current: ", 0), 0u);

  r.GotoIndex(3);  // 2 -> 3 is a step, to a record of another frequency
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 10270);
  r.GotoIndex(1);  // back: a jump
  EXPECT_GT(rig.link.resets, resets);
  ASSERT_FALSE(rig.views.bs.empty());
  EXPECT_EQ(rig.views.bs.front().second.CmdID, 7);
  EXPECT_EQ(rig.rdsc.PI(), -1);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);  // the next record tuned again
  EXPECT_EQ(rig.link.puts.back().type, zk2pt::ReplayRSQ);

  // Stepping onto a band-scan chunk stops the audio with the strip.
  r.GotoIndex(5);
  EXPECT_EQ(rig.views.stopPlays, 1);
  EXPECT_EQ(rig.link.puts.back().type, zk2pt::BandScan);
  EXPECT_EQ(rig.link.puts.back().ts, 0);
}

TEST(ReplayScenario, PlaybackBatchClearsTheBandScanOncePerSweep) {
  ReplayRig rig;
  const auto parts = WriteRecording(rig.dir.str("rec.zrs"), kMixed);
  rig.startReplay(parts[0]);
  // The batch as the reader hands it: the items' chunks in order.
  std::vector<std::unique_ptr<TRSChunkItem>> own;
  std::vector<TRSChunkItem*> batch;
  for (const auto& [type, data] : kMixed) {
    auto it = std::make_unique<TRSChunkItem>();
    it->RSCH.DataType = type;
    it->RSCH.TS = 46000.5;
    it->Block = data;
    it->Data = it->Block.data();
    it->DataSize = int32_t(data.size());
    batch.push_back(it.get());
    own.push_back(std::move(it));
  }
  rig.link.puts.clear();
  RSNotification async;
  async.Type = RSContextType::BatchAsync;
  async.Batch = &batch;
  rig.core->OnReplayChangeAsync(async);
  std::vector<uint8_t> types;
  for (const auto& p : rig.link.puts) types.push_back(p.type);
  EXPECT_EQ(types, (std::vector<uint8_t>{104, 100, 104, 102, 9, 9, 9, 9, 104}));

  rig.views.bs.clear();
  rig.views.replayGps.clear();
  rig.core->_AppConfig.TUNER_Source = TTunerSource::tsrcAntenna;
  RSNotification n;
  n.Type = RSContextType::Batch;
  n.Batch = &batch;
  rig.core->isFirstBSPacket = true;
  rig.core->OnReplayChange(n);
  int clears = 0;
  for (const auto& [slot, cmd] : rig.views.bs) clears += cmd.CmdID == 7 && slot == kBandScanCommandFanOut[0];
  EXPECT_EQ(clears, 2);
  EXPECT_EQ(rig.views.pausePlays, 4);
  EXPECT_EQ(rig.views.replayGps.size(), 2 * kMixed.size());
  EXPECT_EQ(rig.core->FLastScanCmd.SweepsRemaining, 0);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcAntenna);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);

  // The end of playback.
  rig.views.alerts.clear();
  RSNotification end;
  end.Type = RSContextType::PlaybackEnded;
  rig.core->OnReplayChange(end);
  EXPECT_EQ(rig.views.stopReplays, 1);
  ASSERT_FALSE(rig.views.alerts.empty());
  EXPECT_TRUE(rig.views.alerts[0].second.contains(afgReplayStep));
}

TEST(ReplayScenario, AnMpxRecordingSwitchesToMpxOnItsFirstMpxChunk) {
  ReplayRig rig;
  const auto parts =
      WriteRecording(rig.dir.str("rec.zrs"), {{4, syntheticRsq(9850)}, {2, Bytes(64, 2)}, {2, Bytes(64, 3)}});
  rig.startReplay(parts[0]);
  TReplayStreamReader& r = *rig.core->GetReplayReader();
  r.GotoIndex(1);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcAntenna);
  r.Next();
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcMPX);
  // A replay writes no rows into lists 1, 6 and 8.
  rig.core->_AppConfig.LOG_RDSRAW = 1;
  rig.core->_AppConfig.LOG_RDSEXT = 1;
  rig.core->_AppConfig.LOG_RDSEXTTIME = 0;
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  const size_t changes = rig.db.changes.size();
  rig.advance(10);
  rig.packet(zk2pt::RDS, std::vector<uint8_t>(24, 2));
  EXPECT_TRUE(rig.db.raw.empty());
  EXPECT_TRUE(rig.db.summary.empty());
  EXPECT_EQ(rig.db.changes.size(), changes);
}

// --- the live station while a recording is chosen ----------------------------------------------

// A receiver-decoded group 0A of the station, PS letters "ZK" at a segment.
std::vector<uint8_t> LiveGroup(uint16_t pi, int segment) {
  std::vector<uint8_t> r(24, 0);
  r[2] = 2;  // valid
  writeBE<uint16_t>(r.data() + 8, pi);
  writeBE<uint16_t>(r.data() + 10, static_cast<uint16_t>((1 << 10) | (10 << 5) | segment));
  writeBE<uint16_t>(r.data() + 12, 0xE0CD);
  writeBE<uint16_t>(r.data() + 14, static_cast<uint16_t>(('Z' << 8) | 'K'));
  return r;
}

// The tuned live station, a second at a time: its signal report, 11 RDS
// groups and a watermark detection, posted as the detectors file it (under
// the frequency they were told).
struct LiveStation {
  ReplayRig& rig;
  uint16_t pi = 0xD3C2;
  int seconds = 0;
  static constexpr size_t kGroupsASecond = 11;

  void second() {
    rig.advance(1000);
    rig.wallNow += 1.0 / 86400;
    rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
    for (size_t i = 0; i < kGroupsASecond; ++i) rig.packet(zk2pt::RDS, LiveGroup(pi, int(i % 4)));
    std::vector<uint8_t> result(kACRDResultSize, 0);
    writeLE<int32_t>(result.data(), 1);  // a static id
    std::memcpy(result.data() + 4, "ID-4711", 7);
    std::atomic<int32_t> busy{1};
    const TACRDSlotRef slot{kACRDEventResult, result, &busy, rig.core->AudioFreqKHz()};
    rig.core->OnACRD(true, &slot);
    EXPECT_EQ(busy.load(), 0);
    ++seconds;
  }
  void run(int n) {
    for (int i = 0; i < n; ++i) second();
  }
};

// The rows of the live logs so far.
struct LiveRows {
  size_t raw = 0, summaries = 0, watermarks = 0, piChanges = 0;
  static LiveRows Of(const ReplayRig& rig) {
    LiveRows r{rig.db.raw.size(), rig.db.summary.size(), rig.db.watermarks.size(), 0};
    for (const auto& c : rig.db.changes) r.piChanges += c.DCID == 4098;
    return r;
  }
};

// A live station, tuned and confirmed, with every live log switched on.
struct LiveReplayRig : ReplayRig {
  LiveStation station{*this};
  LiveReplayRig() {
    core->_AppConfig.LOG_RDSRAW = 3;  // raw groups and watermark detections
    core->_AppConfig.LOG_RDSEXT = 1;  // a summary as often as it can: once a second here
    core->_AppConfig.LOG_RDSEXTTIME = 0;
    core->_AppConfig.LOG_RDSCHANGE = 1;
    core->_AppConfig.LOG_RDSCHANGE1 = 0x7FF;
    packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
    EXPECT_EQ(core->AudioFreqKHz(), 98500);
    station.run(2);
  }
  bool replayBroadcast() const {
    for (const auto& [slot, flags] : views.alerts)
      if (flags.intersects({afgReplay, afgReplayStart})) return true;
    return false;
  }
};

// Choosing a recording takes the user as long as it takes: the dialog, the
// check of the files and the question about the other parts. Until a
// recording is open the station is live, and every live log keeps its rows;
// a choice that opens nothing changes nothing.
TEST(ReplayScenario, LiveIsLoggedUntilARecordingIsOpened) {
  enum class Choice { Cancel, Unreadable, OneFile, Sequence };
  const struct {
    const char* name;
    Choice choice;
  } cases[] = {
      {"cancel", Choice::Cancel},
      {"a file that is no recording", Choice::Unreadable},
      {"a recording of one part", Choice::OneFile},
      {"a recording of several parts, all used", Choice::Sequence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LiveReplayRig rig;
    std::string file;
    switch (c.choice) {
      case Choice::Cancel:
        break;
      case Choice::Unreadable:
        file = rig.dir.str("junk.zrs");
        std::ofstream(file) << "not a recording";
        break;
      case Choice::OneFile:
        file = WriteRecording(rig.dir.str("rec.zrs"), kMixed).front();
        break;
      case Choice::Sequence: {
        std::vector<std::pair<int32_t, Bytes>> chunks;
        for (int i = 0; i < 40; ++i) chunks.push_back({0, syntheticIQ(i)});
        const auto parts = WriteRecording(rig.dir.str("seq.zrs"), chunks, 200 * 1024);
        ASSERT_GT(parts.size(), 1u);
        file = parts[0];
        rig.ui.yesAnswer = true;
        break;
      }
    }
    rig.views.alerts.clear();
    const LiveRows before = LiveRows::Of(rig);
    const int secondsBefore = rig.station.seconds;
    // The dialog stays up for 15 s; the station changes its PI meanwhile.
    rig.ui.whileOpenDialog = [&] {
      rig.station.run(5);
      rig.station.pi = 0xD3C3;
      rig.station.run(10);
    };
    rig.ui.whileProcessing = [&] { rig.station.second(); };
    rig.ui.whileAsking = [&] { rig.station.run(3); };
    rig.ui.fileAnswer = file;
    rig.core->ToggleReplayMode();
    rig.ui.whileProcessing = nullptr;

    const size_t during = size_t(rig.station.seconds - secondsBefore);
    ASSERT_GE(during, 15u);
    const LiveRows after = LiveRows::Of(rig);
    EXPECT_EQ(after.raw - before.raw, during * LiveStation::kGroupsASecond);
    EXPECT_EQ(after.summaries - before.summaries, during);
    EXPECT_EQ(after.watermarks - before.watermarks, during);
    EXPECT_EQ(after.piChanges - before.piChanges, 1u);
    for (size_t i = before.raw; i < after.raw; ++i) EXPECT_EQ(rig.db.raw[i].FREQ, 98500) << i;

    const bool opened = c.choice == Choice::OneFile || c.choice == Choice::Sequence;
    ASSERT_EQ(rig.core->GetReplayMode(), opened);
    if (!opened) {
      EXPECT_FALSE(rig.link.offline);
      EXPECT_TRUE(rig.link.disconnects.empty());
      EXPECT_FALSE(rig.replayBroadcast());
      EXPECT_EQ(rig.views.reader, nullptr);
      EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 9850);
      // And the station goes on being logged.
      rig.station.second();
      EXPECT_EQ(LiveRows::Of(rig).raw - after.raw, LiveStation::kGroupsASecond);
      EXPECT_EQ(LiveRows::Of(rig).watermarks - after.watermarks, 1u);
      continue;
    }
    EXPECT_TRUE(rig.link.offline);
    EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stDisconnecting});
    EXPECT_NE(rig.views.reader, nullptr);
    EXPECT_EQ(rig.core->wasAtFreq, 9850);
    EXPECT_EQ(rig.core->wasAtSource, TTunerSource::tsrcAntenna);
    // Once the recording is open, what the receiver still sends on its way
    // out is not logged.
    rig.station.second();
    const LiveRows opening = LiveRows::Of(rig);
    EXPECT_EQ(opening.raw, after.raw);
    EXPECT_EQ(opening.summaries, after.summaries);
    EXPECT_EQ(opening.watermarks, after.watermarks);
    rig.status(TConnAStatus::stDisconnected);
    rig.status(TConnAStatus::stConnected);
    EXPECT_TRUE(rig.core->FAlertFlags.contains(afgReplay));
  }
}

// The window stays responsive while the files are checked: a second press
// of Replay then neither opens a second dialog nor stops what is being
// opened.
TEST(ReplayScenario, APressWhileTheFilesAreCheckedChangesNothing) {
  LiveReplayRig rig;
  const std::string file = WriteRecording(rig.dir.str("rec.zrs"), kMixed).front();
  bool pressed = false;
  rig.ui.whileProcessing = [&] {
    if (pressed) return;
    pressed = true;
    rig.core->ToggleReplayMode();
  };
  rig.ui.fileAnswer = file;
  rig.core->ToggleReplayMode();
  rig.ui.whileProcessing = nullptr;
  ASSERT_TRUE(pressed);
  EXPECT_EQ(rig.ui.openDialogs, 1);
  EXPECT_TRUE(rig.core->GetReplayMode());
  EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stDisconnecting});
  EXPECT_EQ(rig.core->wasAtFreq, 9850);
  ASSERT_NE(rig.core->GetReplayReader(), nullptr);
  EXPECT_EQ(rig.core->GetReplayReader()->FileCount(), 1u);
  rig.status(TConnAStatus::stDisconnected);
  rig.status(TConnAStatus::stConnected);
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgReplay));
}

}  // namespace
}  // namespace zk::app::testing
