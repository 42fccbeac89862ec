// Connection messages and device start-up, played on a scripted fake link.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenario_rig.h"

namespace zk::app::testing {
namespace {

using Q = std::vector<std::string>;

// Every record delivered in any scenario was released exactly once.
class ReleaseCheck : public ::testing::Environment {
 public:
  // Runs once after every test in the binary: each record the tests hand over counts in delivered,
  // and counts again in releasedOnce only when its Pending count reached zero, so the two totals
  // differ if any record was left pending.
  void TearDown() override { EXPECT_EQ(ReleaseTally::delivered, ReleaseTally::releasedOnce); }
};
// GoogleTest takes ownership of the environment; registering it through a namespace-scope constant
// does this during static initialisation, before any test runs.
const auto* const kReleaseCheck = ::testing::AddGlobalTestEnvironment(new ReleaseCheck);

// The UBX checksum as the u-blox description gives it: two running sums over
// class, id, length and payload.
std::vector<uint8_t> Ubx(uint8_t cls, uint8_t id, std::vector<uint8_t> payload) {
  // Two sync bytes, then class and id, then the payload length as two little-endian bytes: a
  // four-byte payload gives 0x04, 0x00.
  std::vector<uint8_t> f = {
      0xB5, 0x62, cls, id, uint8_t(payload.size() & 0xFF), uint8_t(payload.size() >> 8)};
  for (uint8_t v : payload) f.push_back(v);
  uint8_t a = 0, b = 0;
  // The sums start at index 2, skipping the sync bytes, and the uint8_t casts wrap each step mod
  // 256. For Ubx(0x0A, 0x04, {}) the bytes 0A 04 00 00 give a = 0A, 0E, 0E, 0E and b = 0A, 18, 26,
  // 34, so the frame ends 0E 34.
  for (size_t i = 2; i < f.size(); ++i) {
    a = uint8_t(a + f[i]);
    b = uint8_t(b + a);
  }
  f.push_back(a);
  f.push_back(b);
  return f;
}

// Takes the frame by value and puts 0x20 in front, the opcode byte each GPS command in these tests
// starts with.
std::vector<uint8_t> WithOpcode(std::vector<uint8_t> ubx) {
  ubx.insert(ubx.begin(), 0x20);
  return ubx;
}

TEST(ConnScenario, ConnectToReadyQueuesTheStartUpInOrder) {
  ScenarioRig rig;
  // Set before connecting, because the start-up reads them: 9850 becomes the tune command and the
  // FFT average and source reach the first and last FFT records.
  TConfigData& c = rig.core->_AppConfig;
  c.TUNER_LastFreq = 9850;
  c.BS_OnStartup = true;
  c.BS_OnStartupStep = 100;
  rig.core->_AppVisConfig.FFT_Average = 7;
  rig.core->_AppVisConfig.FFT_Source = 3;

  // Connecting alone queues only the device-information request; the rest waits for its answer.
  rig.status(TConnAStatus::stConnected);
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x00"}));
  rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('A'));
  EXPECT_EQ(rig.takeQueue(), Q({"marker 8", "op 0x15", "op 0x17", "op 0x19", "op 0x1d", "op 0x1b", "op 0x01",
                                "op 0x02", "marker 4"}));
  // A mode 'A' answer turns the inactivity disconnect on; the boot-loader cases below leave it
  // off.
  EXPECT_EQ(rig.link.disconnectInactive, true);
  EXPECT_EQ(rig.ui.panels[2], "FW: 1.1.7");
  EXPECT_EQ(rig.ui.panels[3], "SN: ZK2-0042");

  // The GPS receiver: opcode 30 and the cold start now, the rest 250 ms later.
  rig.link.commands.clear();
  rig.system(4);
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x1e", "op 0x20"}));
  // One millisecond short of the 250 ms pause, nothing more may be queued.
  rig.advance(249);
  EXPECT_TRUE(rig.takeQueue().empty());
  rig.advance(1);
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x20", "op 0x20", "op 0x20", "op 0x20", "op 0x20", "marker 1"}));
  const std::vector<std::vector<uint8_t>> printed = {
      {0x20, 0xB5, 0x62, 0x06, 0x04, 0x04, 0x00, 0xFF, 0xFF, 0x09, 0x00, 0x15, 0x6F},
      {0x20, 0xB5, 0x62, 0x0A, 0x04, 0x00, 0x00, 0x0E, 0x34},
      {0x20, 0xB5, 0x62, 0x06, 0x06, 0x00, 0x00, 0x0C, 0x2A},
      {0x20, 0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0xF1, 0x00, 0x05, 0x00, 0x17},
      {0x20, 0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0xF0, 0x08, 0x01, 0x03, 0x20},
      {0x20, 0xB5, 0x62, 0x06, 0x01, 0x03, 0x00, 0x0A, 0x09, 0x05, 0x22, 0x74},
  };
  const std::vector<std::vector<uint8_t>> computed = {
      WithOpcode(Ubx(0x06, 0x04, {0xFF, 0xFF, 0x09, 0x00})),
      WithOpcode(Ubx(0x0A, 0x04, {})),
      WithOpcode(Ubx(0x06, 0x06, {})),
      WithOpcode(Ubx(0x06, 0x01, {0xF1, 0x00, 5})),
      WithOpcode(Ubx(0x06, 0x01, {0xF0, 0x08, 1})),
      WithOpcode(Ubx(0x06, 0x01, {0x0A, 0x09, 5})),
  };
  // Seven commands: the lone 0x1E and six UBX frames. Each frame is checked both against literal
  // bytes and against Ubx, so a fault in the helper shows as well.
  ASSERT_EQ(rig.link.commands.size(), 7u);
  EXPECT_EQ(rig.link.commands[0], std::vector<uint8_t>{0x1E});
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(rig.link.commands[i + 1], printed[i]) << i;
    EXPECT_EQ(rig.link.commands[i + 1], computed[i]) << i;
  }
  for (uint32_t f : rig.link.flagsSeen) EXPECT_EQ(f, kCQExpectAnswer);

  // Step 1 sets the mode-A alert and queues a marker, but the application is not ready before step
  // 3.
  rig.system(1);
  EXPECT_EQ(rig.takeQueue(), Q({"marker 3"}));
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgModeA));
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgGlobalDisable));
  EXPECT_FALSE(rig.core->GetAppReady());

  // Cleared so that the front record is the first one step 3 produces.
  rig.views.fft.clear();
  rig.system(3);
  EXPECT_TRUE(rig.core->GetAppReady());
  const Q q = rig.takeQueue();
  // Input (antenna), tune to 98.5 MHz, then the start-up scan.
  ASSERT_GE(q.size(), 6u);
  EXPECT_EQ(Q(q.begin(), q.begin() + 5), Q({"op 0x19", "op 0x14", "op 0x1c", "op 0x1a", "op 0x11"}));
  EXPECT_EQ(q[5], "op 0x24");
  // The last q.size() commands belong to this queue, one per entry; offset 4 is its fifth entry,
  // op 0x11. With 20 commands and 6 entries this reads commands[18].
  const auto& tune = rig.link.commands[rig.link.commands.size() - q.size() + 4];
  EXPECT_EQ(tune, zk2cmd::Tune(9850));
  ASSERT_GE(rig.views.fft.size(), 2u);
  EXPECT_EQ(rig.views.fft.front().second.CmdID, 2);
  EXPECT_EQ(rig.views.fft.front().second.Average, 7);
  EXPECT_EQ(rig.views.fft.back().second.CmdID, 0);
  EXPECT_EQ(rig.views.fft.back().second.Source, 3);
  EXPECT_TRUE(rig.core->FInBandScan);

  // changeTexts holds the logged change texts; each start-up line must appear somewhere, in any
  // order.
  const auto logs = rig.changeTexts();
  for (const char* t :
       {"Device Connected", "Device Serial: ZK2-0042", "Device BFW: 1.0.3", "Device FW: 1.1.7"})
    EXPECT_NE(std::find(logs.begin(), logs.end(), t), logs.end()) << t;
}

TEST(ConnScenario, BootLoaderAndStayInMode) {
  struct Case {
    char mode;
    int stayIn;
    Q queue;
    bool modeB;
    bool infoPage;
  };
  // Mode 'B' without stay-in queues op 0x80; with stay-in it queues marker 9, sets mode B and
  // opens the info page; mode 'A' with stay-in queues op 0x23.
  const Case cases[] = {
      {'B', 0, {"op 0x80"}, false, false},
      {'B', 1, {"marker 9"}, true, true},
      {'A', 1, {"op 0x23"}, false, false},
  };
  for (const Case& k : cases) {
    // A fresh rig for each case, so alert flags, pages and link state from one case never reach
    // the next.
    ScenarioRig rig;
    rig.status(TConnAStatus::stConnected);
    // Drops the op 0x00 that connecting queued, leaving only what the answer queues.
    rig.takeQueue();
    // Set before the answer, because the device-information answer is what reads it.
    rig.core->FStayInMode = k.stayIn;
    rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo(k.mode));
    EXPECT_EQ(rig.takeQueue(), k.queue) << k.mode << k.stayIn;
    EXPECT_EQ(rig.core->FAlertFlags.contains(afgModeB), k.modeB);
    // Global disable is set in all three cases, including mode 'A'.
    EXPECT_TRUE(rig.core->FAlertFlags.contains(afgGlobalDisable));
    EXPECT_EQ(!rig.ui.pages.empty() && rig.ui.pages.back() == "tabInfo", k.infoPage);
    EXPECT_EQ(rig.link.disconnectInactive, k.mode == 'A');
  }
}

TEST(ConnScenario, NoApplicationAndBusyScanning) {
  ScenarioRig rig;
  rig.status(TConnAStatus::stConnected);
  rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('B'));
  rig.takeQueue();
  // Status 301 is 0x012D, the code shown in the label below.
  rig.answer(zk2op::StartApplication, 301);
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgModeB));
  EXPECT_EQ(rig.core->FStayInMode, 1);
  EXPECT_EQ(rig.core->FLastUIDLo, 0x11223344u);
  EXPECT_EQ(rig.core->FLastUIDHi, 0x55667788u);
  ASSERT_EQ(rig.messages.labels.size(), 1u);
  EXPECT_EQ(rig.messages.labels[0], "- Error Code 0x012D [Unable to start]! Please check Firmware.\r\n");
  EXPECT_EQ(rig.ui.pages, Q({"tabInfo"}));
  EXPECT_EQ(rig.changeTexts().back(), "FW:No App!");
  EXPECT_GE(rig.ui.foregrounds, 1);

  // A DeviceInfo answer with status 201 queues op 0x13 and then asks for the device information
  // again.
  rig.answer(zk2op::DeviceInfo, 201);
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x13", "op 0x00"}));
  rig.answer(zk2op::Tune, 201);  // busy on any other opcode: nothing
  // Any other status on Tune queues nothing either.
  rig.answer(zk2op::Tune, 7);
  EXPECT_TRUE(rig.takeQueue().empty());
}

const std::string kAdvice =
    "(A) Unplug device, close the software and if appropriate restart the system. (B) Press \"Firmware "
    "Update\" "
    "button, unplug and plug device. (C) If this message continues to appear, please contact the technical "
    "support.";

// Seventeen bytes: a 12-byte header of start magic, counter and length, the one opcode byte the
// length 1 counts, then the stop magic.
std::vector<uint8_t> TimedOutCommand(uint32_t counter, uint8_t opcode) {
  std::vector<uint8_t> f(12 + 1 + 4);
  writeLE<uint32_t>(f.data(), kZK2StartMagic);
  writeLE<uint32_t>(f.data() + 4, counter);
  writeLE<uint32_t>(f.data() + 8, 1);
  f[12] = opcode;
  writeLE<uint32_t>(f.data() + 13, kZK2StopMagic);
  return f;
}

TEST(ConnScenario, ReadTimeoutResetsAfterTheFormClosed) {
  ScenarioRig rig;
  rig.startUp();
  rig.link.disconnects.clear();
  rig.messages.answer = kModalOK;
  // Runs while the modal window is up: the device must not be reset before the user closes it.
  rig.messages.whileShown = [&] { EXPECT_TRUE(rig.link.disconnects.empty()); };
  rig.status(TConnAStatus::stReadTimeout);
  EXPECT_EQ(rig.messages.modalLoops, 1);
  // 0x000D is the read time-out's code; the advice text follows it in each time-out line.
  EXPECT_EQ(rig.messages.labels[0], "- Error Code 0x000D [Read Timeout]. " + kAdvice + "\r\n");
  EXPECT_EQ(rig.messages.form.Caption(), "Error");
  // Exactly one reset, with stError, after the window closed; stay-in is set to 1 and the
  // inactivity disconnect turned off.
  EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stError});
  EXPECT_EQ(rig.core->FStayInMode, 1);
  EXPECT_EQ(rig.link.disconnectInactive, false);
  EXPECT_EQ(rig.changeTexts().back(), "Read Timeout");

  // In the boot loader a read time-out is not an error.
  ScenarioRig boot;
  boot.status(TConnAStatus::stConnected);
  boot.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('B'));
  boot.status(TConnAStatus::stReadTimeout);
  EXPECT_EQ(boot.messages.modalLoops, 0);
  EXPECT_TRUE(boot.link.disconnects.empty());
}

TEST(ConnScenario, CommandTimeoutWithFirmwareUpdateKeepsTheBootLoader) {
  ScenarioRig rig;
  rig.startUp();
  rig.link.disconnects.clear();
  rig.messages.answer = kModalYes;
  // The code in the texts below comes from the frame: counter 0x1234 as 00001234, length 1 as
  // 00000001, then opcode 19.
  rig.system(kSysCommandTimeout, TimedOutCommand(0x1234, 0x19));
  EXPECT_EQ(rig.changeTexts().back(), "Timeout with code 0x000012340000000119 occured");
  EXPECT_EQ(rig.messages.labels[0], "- Error Code 0x000012340000000119 [Timeout]. " + kAdvice + "\r\n");
  EXPECT_TRUE(rig.core->FFWUpdateButtonPressed);
  EXPECT_EQ(rig.core->FStayInMode, 1);
  EXPECT_EQ(rig.link.disconnects.size(), 1u);  // the update's reset only
  EXPECT_EQ(rig.ui.pages, Q({"tabInfo"}));

  // Once the update was chosen, further time-outs show nothing and reset nothing.
  rig.system(kSysCommandTimeout, TimedOutCommand(0x1235, 0x17));
  EXPECT_EQ(rig.messages.modalLoops, 1);
  EXPECT_EQ(rig.link.disconnects.size(), 1u);
  // The device comes back in its boot loader and stays there.
  rig.status(TConnAStatus::stConnected);
  rig.takeQueue();
  rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('B'));
  EXPECT_EQ(rig.takeQueue(), Q({"marker 9"}));
}

TEST(ConnScenario, ASecondTimeoutWhileShownMergesItsLine) {
  ScenarioRig rig;
  rig.startUp();
  rig.link.disconnects.clear();
  // Raises a read time-out and a second command time-out while the first window is still modal.
  rig.messages.whileShown = [&] {
    rig.status(TConnAStatus::stReadTimeout);
    rig.system(kSysCommandTimeout, TimedOutCommand(7, 0x02));  // same id as the first: replaces it
    EXPECT_TRUE(rig.link.disconnects.empty());
  };
  // Counter 6 and opcode 0x01: the shown line is first built from this frame, then replaced by
  // counter 7's.
  rig.system(kSysCommandTimeout, TimedOutCommand(6, 0x01));
  EXPECT_EQ(rig.messages.modalLoops, 1);
  ASSERT_EQ(rig.messages.labels.size(), 2u);
  // The second label holds the merged text: the command time-out line rebuilt from counter 7, then
  // the read time-out line appended.
  EXPECT_EQ(rig.messages.labels[1], "- Error Code 0x000000070000000102 [Timeout]. " + kAdvice +
                                        "\r\n- Error Code 0x000D [Read Timeout]. " + kAdvice + "\r\n");
  EXPECT_EQ(rig.link.disconnects.size(), 1u);  // once, after the window closed
}

// A notice of the shell's own (here a failed database write) is on screen
// when the time-out comes: the time-out waits on that window, and once it
// closes the device is reset, or kept for the update when "Firmware Update"
// was pressed.
TEST(ConnScenario, ATimeoutWhileANoticeShowsStillResetsTheDevice) {
  struct Case {
    const char* name;
    bool readTimeout;
    int32_t answer;
  };
  // Both kinds of time-out, each closed with OK and with "Firmware Update".
  const Case cases[] = {{"read time-out, OK", true, kModalOK},
                        {"command time-out, OK", false, kModalOK},
                        {"read time-out, Firmware Update", true, kModalYes},
                        {"command time-out, Firmware Update", false, kModalYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioRig rig;
    rig.startUp();
    rig.link.disconnects.clear();
    // Failing database writes make the change below open a non-modal notice before any time-out
    // arrives.
    rig.db.failWrites = true;
    rig.core->RegisterChange(kChangeText, "Settings Populated");
    ASSERT_TRUE(rig.messages.form.Visible());
    ASSERT_FALSE(rig.messages.form.Modal());
    rig.messages.answer = c.answer;
    rig.messages.whileShown = [&] { EXPECT_TRUE(rig.link.disconnects.empty()); };
    if (c.readTimeout)
      rig.status(TConnAStatus::stReadTimeout);
    else
      rig.system(kSysCommandTimeout, TimedOutCommand(9, 0x11));
    EXPECT_EQ(rig.messages.modalLoops, 1);
    ASSERT_FALSE(rig.messages.labels.empty());
    // The notice's text and the time-out line end up in the same first label.
    EXPECT_NE(rig.messages.labels[0].find("Database write failed"), std::string::npos);
    EXPECT_NE(rig.messages.labels[0].find("Timeout]. " + kAdvice), std::string::npos);
    EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stError});
    EXPECT_EQ(rig.core->FFWUpdateButtonPressed, c.answer == kModalYes);
    EXPECT_EQ(rig.core->FStayInMode, 1);
    // The info page is opened once when "Firmware Update" was chosen, and not at all after OK.
    EXPECT_EQ(std::count(rig.ui.pages.begin(), rig.ui.pages.end(), "tabInfo"), c.answer == kModalYes ? 1 : 0);
  }
}

TEST(ConnScenario, DisconnectDuringACampaignResumesItWithoutTheStartUpScan) {
  ScenarioRig rig;
  rig.startUp();
  // Starts a scheduler campaign, the flag the disconnect below must move to the resume flags.
  rig.core->AlertForm({afgScheduler}, {}, {});
  // A non-zero session start, so the reset to 0.0 on disconnect can be seen.
  rig.core->SignalStore().FindAP(kSessionSignalId)->FirstEntry = 46000.25;
  // A low level for more than a second: the RF-level panel blinks. (The
  // start-up scan, which holds the records back, is set aside meanwhile.)
  const bool scanning = rig.core->FInBandScan;
  rig.core->FInBandScan = false;
  const uint16_t tuned = static_cast<uint16_t>(rig.core->_AppConfig.TUNER_LastFreq);
  // Eight packets 180 ms apart, 1440 ms in all, each with RF level 8, keep the level low for more
  // than a second.
  for (int i = 0; i < 8; ++i) {
    // The level is cleared and set anew before each packet, so every packet reads exactly 8.
    TAvgPeak* rf = rig.core->SignalStore().FindAP(100);
    rf->Clear();
    rf->PutValue(8);
    rig.packet(zk2pt::RSQ, ScenarioRig::rsq(tuned));
    rig.advance(180);
  }
  ASSERT_TRUE(rig.ui.alertTimer);
  rig.core->FInBandScan = scanning;
  // Fix 3 and stay-in 1 are set only so the disconnect's resets to -1 and 0 can be checked.
  rig.gpsc.SetFix(3);
  rig.core->FStayInMode = 1;
  rig.takeQueue();
  rig.status(TConnAStatus::stDisconnected);
  EXPECT_FALSE(rig.core->GetAppReady());
  EXPECT_TRUE(rig.core->FResumeFlags.contains(afgSchedulerResume));
  EXPECT_FALSE(rig.core->FAlertFlags.contains(afgScheduler));
  EXPECT_TRUE(rig.core->FAlertFlags.contains(afgGlobalDisable));
  EXPECT_EQ(rig.core->FStayInMode, 0);
  EXPECT_FALSE(rig.core->FInBandScan);
  EXPECT_EQ(rig.ui.alertCaption, "");
  EXPECT_FALSE(rig.ui.alertTimer);
  EXPECT_EQ(rig.gpsc.Fix(), -1);
  EXPECT_EQ(rig.ui.panels[1], "00:00:00");
  EXPECT_EQ(rig.core->SignalStore().FindAP(kSessionSignalId)->FirstEntry, 0.0);
  EXPECT_FALSE(rig.link.offline);

  rig.views.alerts.clear();
  // Starting up again with a resume flag pending skips the start-up scan (op 0x24), sends the
  // resume flag to the alert views and empties FResumeFlags.
  rig.startUp();
  for (const auto& op : rig.takeQueue()) EXPECT_NE(op, "op 0x24");
  bool resumed = false;
  for (const auto& [slot, flags] : rig.views.alerts) resumed |= flags.contains(afgSchedulerResume);
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(rig.core->FResumeFlags.empty());
}

TEST(ConnScenario, GpsSetUpIsDroppedWhenTheConnectionDropsInThePause) {
  ScenarioRig rig;
  rig.status(TConnAStatus::stConnected);
  rig.answer(zk2op::DeviceInfo, 0, ScenarioRig::deviceInfo('A'));
  // Queues the immediate GPS part and schedules the rest 250 ms later.
  rig.system(4);
  rig.status(TConnAStatus::stDisconnected);
  rig.takeQueue();
  // 300 ms passes the 250 ms pause; the disconnect must already have dropped the scheduled part
  // and its timer.
  rig.advance(300);
  EXPECT_TRUE(rig.takeQueue().empty());
  EXPECT_FALSE(rig.core->TimerPending());
}

TEST(ConnScenario, InvalidCalibrationIsReplacedByTheDefault) {
  ScenarioRig rig;
  auto bad = DefaultDeviceCalibration();
  // A wrong version and one flipped CRC bit, so the stored block is rejected.
  bad.Version = 2;
  bad.CRC ^= 1;
  rig.answer(zk2op::ReadCalibration, 0, bad.ToBytes());
  const TDeviceCalibration& cal = rig.core->_DevCalibration;
  // Version -1 marks the default calibration; its CRC is consistent, and it is reported as not
  // valid.
  EXPECT_EQ(cal.Version, -1);
  EXPECT_EQ(cal.CRC, cal.ComputeCRC());
  EXPECT_EQ(rig.core->GetCalibrationValid(), 0);
  EXPECT_EQ(rig.ui.panels[6], "!color:0000FFCal: DEFAULT");
  // The default sends coefficients 1, 0, 0 for both compensation kinds.
  EXPECT_EQ(rig.link.coeffs[fpCompensate], (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(rig.link.coeffs[fpMPXCompensate], (std::vector<float>{1, 0, 0}));

  // A short answer is not taken: the defaults again.
  ScenarioRig shortRig;
  // A 100-byte answer is too short for a calibration block.
  shortRig.answer(zk2op::ReadCalibration, 0, std::vector<uint8_t>(100, 0xAA));
  EXPECT_EQ(shortRig.core->_DevCalibration.Version, -1);
  // A short device information is dropped and counted, and changes nothing.
  shortRig.answer(zk2op::DeviceInfo, 0, std::vector<uint8_t>(147, 'A'));
  EXPECT_EQ(shortRig.core->_TANS_INFO.Mode, 0);
  EXPECT_EQ(shortRig.core->DroppedPackets(), 1u);
}

TEST(ConnScenario, AnswersOfScanSeekAndInput) {
  ScenarioRig rig;
  rig.startUp();
  // The start-up scan is turned off first, so FInBandScan below is set only by the BandScan
  // answer.
  rig.core->_AppConfig.BS_OnStartup = false;
  rig.core->FInBandScan = false;
  rig.views.alerts.clear();
  // True when any alert record delivered so far carries flag f.
  auto oneShot = [&](TAlertFlag f) {
    for (const auto& [slot, flags] : rig.views.alerts)
      if (flags.contains(f)) return true;
    return false;
  };
  rig.answer(zk2op::BandScan, 0);
  EXPECT_TRUE(rig.core->FInBandScan);
  EXPECT_TRUE(oneShot(afgBandScanStart));
  // Cleared so that the front band-scan record is the one the stop answer produces, with CmdID 4.
  rig.views.bs.clear();
  rig.answer(zk2op::BandScanStop, 0);
  EXPECT_FALSE(rig.core->FInBandScan);
  EXPECT_TRUE(oneShot(afgBandScanStop));
  ASSERT_FALSE(rig.views.bs.empty());
  EXPECT_EQ(rig.views.bs.front().second.CmdID, 4);
  rig.answer(zk2op::Seek, 0);
  EXPECT_TRUE(rig.core->FInSeek);
  rig.answer(zk2op::SeekStop, 0);
  EXPECT_FALSE(rig.core->FInSeek);
  EXPECT_TRUE(oneShot(afgFreqSeekStop));
  rig.views.alerts.clear();
  rig.answer(24, 0);
  EXPECT_TRUE(oneShot(afgInputChange));
}

TEST(ConnScenario, SystemEventsAreLogged) {
  ScenarioRig rig;
  // Memory excess resets the device with stError.
  rig.system(kSysMemoryExceeded);
  EXPECT_EQ(rig.link.disconnects, std::vector<TConnAStatus>{TConnAStatus::stError});
  rig.status(TConnAStatus::stDisconnectedFromDevice);
  rig.status(TConnAStatus::stError);
  rig.status(TConnAStatus::stIdle);  // nothing
  // Three texts in this order; stIdle adds none.
  EXPECT_EQ(rig.changeTexts(), Q({"Memory Usage Excess!", "Device Caused Disconnect", "Device Reset"}));
  // An information request with an empty payload queues op 0x00, the same request connecting
  // queues.
  rig.packet(zk2pt::InfoRequest, std::vector<uint8_t>{});
  EXPECT_EQ(rig.takeQueue(), Q({"op 0x00"}));
}

TEST(ConnScenario, FailingHandlerIsReportedAndItsRecordReleased) {
  ScenarioRig rig;
  rig.core->_AppConfig.BS_OnStartup = false;
  rig.startUp();
  rig.core->FLastFreqIsSet = true;
  // The view throws on RSQ records; the failure is shown as HANDLER_FAILED with the exception's
  // text, and the global check still counts the record as released.
  rig.views.throwOnRsq = true;
  rig.packet(zk2pt::RSQ, ScenarioRig::rsq(9850));
  ASSERT_FALSE(rig.messages.shown.empty());
  EXPECT_EQ(rig.messages.shown.back().first, "HANDLER_FAILED");
  EXPECT_NE(rig.messages.shown.back().second.find("view failed"), std::string::npos);
}

TEST(ConnScenario, MessagesWithoutAConnectionAreIgnoredButReleased) {
  ScenarioRig rig;
  TMainFormCore::Ports p;  // no link: the connection is being destroyed
  p.ui = &rig.ui;
  // A core with a UI port but no link; messages reach it through the rig's buffer and poster.
  TMainFormCore orphan(std::move(p));
  uint8_t b[4];
  writeLE<int32_t>(b, static_cast<int32_t>(TConnAStatus::stConnected));
  rig.buffer.AddMessage(TMessageType::mtStatus, b, 4, 0);
  for (TConnAMessage* m : rig.poster.Take(ScenarioRig::kWindow)) {
    // Counted as delivered before the call, and as released once only if Pending is zero
    // afterwards, feeding ReleaseCheck.
    ++ReleaseTally::delivered;
    orphan.DeliverAndRelease(m);
    EXPECT_EQ(m->Pending.load(), 0);
    if (m->Pending.load() == 0) ++ReleaseTally::releasedOnce;
  }
  // The ignored status caused no repaint of the shared UI.
  EXPECT_EQ(rig.ui.repaints, 0);
}

}  // namespace
}  // namespace zk::app::testing
