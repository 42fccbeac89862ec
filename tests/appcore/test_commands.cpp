// Device commands: every request as the bytes it queues, the gates, and the
// state, alerts and log texts around them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "link/consecutive_queue.h"
#include "shell_fakes.h"

namespace zk::app {
namespace {

using testing::ShellRig;
using Bytes = std::vector<uint8_t>;

// Writes the firmware version into the core's answer info with snprintf, bounded by the field's
// size so the text always ends in a terminator. The band scan command form depends on it, as the
// 1.0 and 1.1 cases show.
void SetFirmware(ShellRig& rig, const char* text) {
  std::snprintf(rig.core->_TANS_INFO.APP_FW1, sizeof rig.core->_TANS_INFO.APP_FW1, "%s", text);
}

// Builds a band scan request. In these tests CmdID 0 starts a scan, 1 runs a sweep, 3 stops and 7
// clears. Start, stop and step are in kHz, and SweepsRemaining defaults to one.
TBandScanInnerCommand Scan(int32_t id, int32_t start, int32_t stop, int32_t step, int32_t sweeps = 1) {
  TBandScanInnerCommand c;
  c.CmdID = id;
  c.Start = start;
  c.Stop = stop;
  c.Step = step;
  c.SweepsRemaining = sweeps;
  return c;
}

// Passes a seek request to FreqSeek. In these tests id 0 starts a seek, or aborts one already
// running, 1 aborts and 2 reports the end.
void Seek(ShellRig& rig, int32_t id, bool up = true) {
  TFreqSeekInnerCommand c;
  c.CmdID = id;
  c.SeekUp = up;
  rig.core->FreqSeek(c);
}

// An action, the exact command byte vectors it must queue in order, and the change-log texts it
// must write.
struct CommandCase {
  const char* name;
  std::function<void(ShellRig&)> act;
  std::vector<Bytes> queued;
  std::vector<std::string> logged;
};

// Tunes outside the band are clamped: 5000 queues the same two frequency bytes that open each scan
// command, and 20000 the two that follow them. The step byte is the kHz step divided by ten: 50
// gives 5, 100 gives 10.
TEST(Commands, RequestToQueuedBytesTable) {
  // Wraps a request into an action that holds its own copy, so each case runs BandScan on a
  // separate command.
  auto scan = [](TBandScanInnerCommand c) { return [c](ShellRig& r) mutable { r.core->BandScan(c); }; };
  const CommandCase cases[] = {
      {"tune below the band clamps", [](ShellRig& r) { r.core->SetFreq(5000); }, {{17, 0xFC, 0x21}}, {}},
      {"tune above the band clamps", [](ShellRig& r) { r.core->SetFreq(20000); }, {{17, 0x30, 0x2A}}, {}},
      {"tune inside the band", [](ShellRig& r) { r.core->SetFreq(9950); }, {{17, 0xDE, 0x26}}, {}},
      {"antenna input",
       [](ShellRig& r) { r.core->SetSourceInput(TTunerSource::tsrcAntenna); },
       {{25}, {20}, {28}, {26}},
       {}},
      {"MPX input",
       [](ShellRig& r) { r.core->SetSourceInput(TTunerSource::tsrcMPX); },
       {{21}, {24}, {29}, {27}},
       {}},
      {"band scan start, firmware 1.0",
       [&](ShellRig& r) {
         // Firmware 1.0 uses the shorter command 18, with no count or flag bytes. Firmware 1.1
         // uses 36, which adds frequency count, measure count and a flag byte.
         SetFirmware(r, "1.0.77");
         scan(Scan(0, 87000, 108000, 50))(r);
       },
       {{18, 0xFC, 0x21, 0x30, 0x2A, 5, 0}},
       {"Band Scan: 87.00-108.00MHz @ 50kHz"}},
      {"band scan reversed, firmware 1.1",
       [&](ShellRig& r) {
         // A stop below the start is sent with the band bytes in the same order as a forward scan,
         // while the log keeps the request's order. The flag byte has bit 0 set because a
         // one-sweep scan is its own last sweep.
         auto c = Scan(0, 108000, 87000, 100);
         c.FreqCount = 3;
         c.MeasCount = 2;
         c.Wide = true;
         c.Fast = true;
         scan(c)(r);
       },
       {{36, 0xFC, 0x21, 0x30, 0x2A, 10, 3, 2, 0x07}},
       {"Band Scan: 108.00-87.00MHz @ 100kHz"}},
      {"sweep with sweeps left",
       scan(Scan(1, 87000, 108000, 100, 10)),
       {{36, 0xFC, 0x21, 0x30, 0x2A, 10, 0, 0, 0}},
       {}},
      {"band scan on the MPX input",
       [&](ShellRig& r) {
         // On the MPX input a scan start queues nothing, and so does a start or a clear before the
         // application is ready.
         r.core->_AppConfig.TUNER_Source = TTunerSource::tsrcMPX;
         scan(Scan(0, 87000, 108000, 100))(r);
       },
       {},
       {}},
      {"band scan before ready",
       [&](ShellRig& r) {
         r.core->FAppReady = false;
         scan(Scan(0, 87000, 108000, 100))(r);
       },
       {},
       {}},
      {"clear before ready",
       [&](ShellRig& r) {
         r.core->FAppReady = false;
         scan(Scan(7, 0, 0, 0))(r);
       },
       {},
       {}},
      {"stop while scanning",
       [&](ShellRig& r) {
         // A stop queues 19 and logs only while a scan runs; the idle stop below does nothing.
         r.core->FInBandScan = true;
         scan(Scan(3, 0, 0, 0))(r);
       },
       {{19}},
       {"Band Scan Stopped"}},
      {"stop while idle", scan(Scan(3, 0, 0, 0)), {}, {}},
      {"seek start on the odd raster",
       [](ShellRig& r) {
         // A spacing of -200 is sent and logged as a 100 kHz step (10), unlike 200, which gives
         // 20.
         r.core->_AppConfig.TUNER_Space = -200;
         Seek(r, 0);
       },
       {{37, 0xFC, 0x21, 0x30, 0x2A, 10, 8, 20, 3}},
       {"Seek: SNR=8 dB,RSSI=20 dB\xC2\xB5V,Step=100 kHz"}},
      {"seek down, 50 kHz, no wrap, negative thresholds",
       [](ShellRig& r) {
         // The thresholds are sent as single bytes: an SNR of -3 becomes 0xFD, and an RSSI of 300
         // keeps its low byte 0x2C, which is logged as 44. With wrap off and a downward seek the
         // last byte is 0 rather than 3.
         r.core->_AppConfig.TUNER_Space = 50;
         r.core->_AppConfig.TUNER_SEEK_WRAP = false;
         r.core->_AppConfig.TUNER_SEEK_SNR = -3;
         r.core->_AppConfig.TUNER_SEEK_RSSI = 300;
         Seek(r, 0, false);
       },
       {{37, 0xFC, 0x21, 0x30, 0x2A, 5, 0xFD, 0x2C, 0}},
       {"Seek: SNR=-3 dB,RSSI=44 dB\xC2\xB5V,Step=50 kHz"}},
      {"seek on 200 kHz",
       [](ShellRig& r) {
         r.core->_AppConfig.TUNER_Space = 200;
         Seek(r, 0);
       },
       {{37, 0xFC, 0x21, 0x30, 0x2A, 20, 8, 20, 3}},
       {"Seek: SNR=8 dB,RSSI=20 dB\xC2\xB5V,Step=200 kHz"}},
      {"second seek start aborts",
       [](ShellRig& r) {
         // While a seek runs, a start request queues the abort 38 and logs it; an abort while idle
         // sends nothing.
         r.core->FInSeek = true;
         Seek(r, 0);
       },
       {{38}},
       {"Seek Aborted"}},
      {"seek abort while idle", [](ShellRig& r) { Seek(r, 1); }, {}, {}},
      {"seek on the MPX input",
       [](ShellRig& r) {
         r.core->_AppConfig.TUNER_Source = TTunerSource::tsrcMPX;
         Seek(r, 0);
       },
       {},
       {}},
      {"seek before ready",
       [](ShellRig& r) {
         r.core->FAppReady = false;
         Seek(r, 0);
       },
       {},
       {}},
      {"stay in the boot loader", [](ShellRig& r) { r.core->SetStayInMode(1); }, {{35}}, {}},
      {"run the application", [](ShellRig& r) { r.core->SetStayInMode(0); }, {{128}}, {}},
      {"unknown stay-in mode", [](ShellRig& r) { r.core->SetStayInMode(7); }, {{128}}, {}},
      {"reset device", [](ShellRig& r) { r.core->ResetDevice(); }, {}, {}},
  };
  // Every case starts from a fresh ready rig on firmware 1.1.0. Stay-in mode 1 queues 35, while 0
  // and an unknown 7 both queue 128, and a reset queues no command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.makeReady();
    SetFirmware(rig, "1.1.0");
    c.act(rig);
    EXPECT_EQ(rig.link.commands, c.queued);
    // Every command the link saw must be queued expecting an answer.
    for (uint32_t f : rig.link.flagsSeen) EXPECT_EQ(f, kCQExpectAnswer);
    EXPECT_EQ(rig.changeTexts(), c.logged);
  }
}

// The start queues the first of ten sweeps, and each of nine done calls queues the next. Only the
// tenth command has bit 0 of byte 8 set, and SweepsPerformed counts the done calls.
TEST(Commands, SweepsRunOneCommandEachAndOnlyTheLastIsFlagged) {
  ShellRig rig;
  rig.makeReady();
  SetFirmware(rig, "1.1.0");
  auto start = Scan(0, 87000, 108000, 100, 10);
  rig.core->BandScan(start);
  EXPECT_TRUE(rig.core->FInBandScan);
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgBandScan));
  for (int i = 0; i < 9; ++i) rig.core->BandScanSweepDone();
  ASSERT_EQ(rig.link.commands.size(), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(rig.link.commands[i][8] & 1, i == 9 ? 1 : 0) << i;
  EXPECT_EQ(rig.core->FLastScanCmd.SweepsPerformed, 9);

  rig.views.bs.clear();
  rig.views.alerts.clear();
  const int resets = rig.link.resets;
  // The tenth done call queues nothing more, clears the scan flag and its alert, and resets the
  // link once. It then sends CmdID 4 with 10 sweeps to tbBandScan, smBandScan and tbScheduler,
  // followed by 29 alert calls led by afgBandScanStop.
  rig.core->BandScanSweepDone();  // the last sweep ends the scan
  EXPECT_EQ(rig.link.commands.size(), 10u);
  EXPECT_FALSE(rig.core->FInBandScan);
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgBandScan));
  EXPECT_EQ(rig.link.resets, resets + 1);
  ASSERT_EQ(rig.views.bs.size(), 3u);
  EXPECT_EQ(rig.views.bs[0].first, tbBandScan);
  EXPECT_EQ(rig.views.bs[1].first, smBandScan);
  EXPECT_EQ(rig.views.bs[2].first, tbScheduler);
  EXPECT_EQ(rig.views.bs[0].second.CmdID, 4);
  EXPECT_EQ(rig.views.bs[0].second.SweepsPerformed, 10);
  ASSERT_EQ(rig.views.alerts.size(), 29u);
  EXPECT_TRUE(rig.views.alerts[0].second.contains(afgBandScanStop));
  EXPECT_EQ(rig.changeTexts().back(), "Band Scan Finished");
}

// A two-sweep start reaches the three band scan views twice, first as the start (CmdID 0) and then
// as the sweep (CmdID 1). BandScan also rewrites the caller's command into the sweep.
TEST(Commands, BandScanStartForwardsStartThenSweep) {
  ShellRig rig;
  rig.makeReady();
  auto c = Scan(0, 87000, 108000, 100, 2);
  rig.core->BandScan(c);
  ASSERT_EQ(rig.views.bs.size(), 6u);
  EXPECT_EQ(rig.views.bs[0].second.CmdID, 0);
  EXPECT_EQ(rig.views.bs[3].second.CmdID, 1);
  EXPECT_EQ(c.CmdID, 1);  // the caller's command became the sweep
  // Clear works in every state and only forwards.
  rig.views.bs.clear();
  // A clear needs no ready application: it reaches the three views once and clears the model's
  // band scan data.
  rig.core->FAppReady = false;
  auto clear = Scan(7, 0, 0, 0);
  rig.core->BandScan(clear);
  EXPECT_EQ(rig.views.bs.size(), 3u);
  EXPECT_NE(std::find(rig.journal.begin(), rig.journal.end(), "model:bs clear"), rig.journal.end());
}

// A live tune stores the frequency and restarts the ready timer at the current clock. It drops the
// confirmed flag, so GetLastFreq reads 0, then resets the link, mutes audio once and raises
// afgFreqChange. In replay no command is queued and the frequency counts as confirmed at once.
TEST(Commands, TuningLiveAndInReplay) {
  ShellRig rig;
  rig.makeReady();
  rig.clock.advanceMs(5000);
  rig.core->FLastFreqIsSet = true;
  rig.core->SetFreq(10150);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_LastFreq, 10150);
  EXPECT_EQ(rig.core->FAppReadyWhen, rig.clock.nowMs());
  EXPECT_FALSE(rig.core->FLastFreqIsSet);
  EXPECT_EQ(rig.core->GetLastFreq(), 0);  // confirmed only by the receiver's report
  EXPECT_EQ(rig.link.resets, 1);
  EXPECT_EQ(rig.audio.mutes, 1);
  ASSERT_EQ(rig.views.alerts.size(), 29u);
  EXPECT_TRUE(rig.views.alerts[0].second.contains(afgFreqChange));

  ShellRig replay;
  replay.core->SetReplayMode(true);
  replay.core->SetFreq(9000);
  EXPECT_TRUE(replay.link.commands.empty());
  EXPECT_EQ(replay.core->_AppConfig.TUNER_LastFreq, 9000);
  EXPECT_EQ(replay.core->GetLastFreq(), 9000);
  EXPECT_TRUE(replay.core->FLastFreqIsSet);
  EXPECT_EQ(replay.link.resets, 1);
}

// Switching to MPX turns on software RDS, stores the source, writes one row 257 holding 1 as four
// little-endian bytes, and raises afgInputChange. Switching to the input already in use writes
// nothing. Going back to the antenna turns software RDS off and writes no row here.
TEST(Commands, InputSwitchingStateAndChangeRows) {
  ShellRig rig;
  rig.makeReady();
  rig.core->_AppConfig.LOG_RDSCHANGE = 1;
  rig.core->_AppConfig.LOG_RDSCHANGE1 = 1;
  rig.core->SetSourceInput(TTunerSource::tsrcMPX);
  EXPECT_TRUE(rig.link.config.ProcessRDS);
  EXPECT_EQ(rig.core->_AppConfig.TUNER_Source, TTunerSource::tsrcMPX);
  ASSERT_EQ(rig.db.changes.size(), 1u);
  EXPECT_EQ(rig.db.changes[0].DCID, 257);
  EXPECT_EQ(rig.db.changes[0].Data, (Bytes{1, 0, 0, 0}));
  ASSERT_EQ(rig.views.alerts.size(), 29u);
  EXPECT_TRUE(rig.views.alerts[0].second.contains(afgInputChange));

  rig.core->SetSourceInput(TTunerSource::tsrcMPX);  // already there: no row
  EXPECT_EQ(rig.db.changes.size(), 1u);
  rig.core->SetSourceInput(TTunerSource::tsrcAntenna);
  EXPECT_FALSE(rig.link.config.ProcessRDS);
  EXPECT_EQ(rig.db.changes.size(), 1u);

  // Logging off for frequencies: no row.
  ShellRig quiet;
  quiet.core->_AppConfig.LOG_RDSCHANGE = 1;
  // 0x7FE lacks bit 0, which the input row needs, so no row is written.
  quiet.core->_AppConfig.LOG_RDSCHANGE1 = 0x7FE;
  quiet.core->SetSourceInput(TTunerSource::tsrcMPX);
  EXPECT_TRUE(quiet.db.changes.empty());

  // Replay: software RDS, no commands.
  ShellRig replay;
  // In replay, switching to the antenna sends no commands but keeps software RDS on and still
  // resets the link once.
  replay.core->SetReplayMode(true);
  replay.core->SetSourceInput(TTunerSource::tsrcAntenna);
  EXPECT_TRUE(replay.link.commands.empty());
  EXPECT_TRUE(replay.link.config.ProcessRDS);
  EXPECT_EQ(replay.link.resets, 1);
}

// A seek start sets FInSeek and afgFreqSeek, and an abort keeps them set. The end report clears
// both, raises afgFreqSeekStop and logs. ResetDevice then disconnects with stError and sets
// stay-in mode 1.
TEST(Commands, SeekFinishAndReset) {
  ShellRig rig;
  rig.makeReady();
  Seek(rig, 0);
  EXPECT_TRUE(rig.core->FInSeek);
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgFreqSeek));
  Seek(rig, 1);
  EXPECT_TRUE(rig.core->FInSeek);  // until the device answers
  rig.views.alerts.clear();
  Seek(rig, 2);
  EXPECT_FALSE(rig.core->FInSeek);
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgFreqSeek));
  ASSERT_EQ(rig.views.alerts.size(), 29u);
  EXPECT_TRUE(rig.views.alerts[0].second.contains(afgFreqSeekStop));
  EXPECT_EQ(rig.changeTexts().back(), "Seek Finished");

  rig.core->ResetDevice();
  ASSERT_EQ(rig.link.disconnects.size(), 1u);
  EXPECT_EQ(rig.link.disconnects[0], TConnAStatus::stError);
  EXPECT_EQ(rig.core->GetStayInMode(), 1);
  EXPECT_EQ(rig.link.commands.size(), 2u);  // seek start and abort; the reset sends nothing
}

// Command 2 sets the model's average to 8 and reaches tbFFT then smFFT. Command 3 reaches both
// views again but leaves the model untouched.
TEST(Commands, FFTCommandsClearAndReachBothFFTViews) {
  ShellRig rig;
  TFFTInnerCommand c;
  c.CmdID = 2;
  c.Average = 8;
  rig.core->FFTCommand(c);
  EXPECT_NE(std::find(rig.journal.begin(), rig.journal.end(), "model:fft avg 8"), rig.journal.end());
  ASSERT_EQ(rig.views.fft.size(), 2u);
  EXPECT_EQ(rig.views.fft[0].first, tbFFT);
  EXPECT_EQ(rig.views.fft[1].first, smFFT);
  EXPECT_EQ(rig.views.fft[1].second.Average, 8);

  rig.journal.clear();
  c.CmdID = 3;  // a new spectrum: nothing is cleared
  rig.core->FFTCommand(c);
  EXPECT_TRUE(rig.journal.empty());
  EXPECT_EQ(rig.views.fft.size(), 4u);
}

}  // namespace
}  // namespace zk::app
