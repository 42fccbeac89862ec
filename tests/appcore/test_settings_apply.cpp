// Applying the settings and the calibration, collecting them back, and the
// main window's preset handlers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/desktop/autostart.h"
#include "shell_fakes.h"
#include "support/temp_dir.h"

namespace zk::app {
namespace {

using testing::ShellRig;

// Every test here runs with its own configuration folder, so the autostart
// entry never touches the user's.
class SettingsApply : public ::testing::Test {
 protected:
  // Keeps any existing XDG_CONFIG_HOME so TearDown can put it back, then points the variable at
  // the temporary folder, where the autostart code looks for its entry.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    ::setenv("XDG_CONFIG_HOME", dir_.str().c_str(), 1);
  }
  // Restores the saved value, or removes the variable when none was set, so later tests see the
  // environment as it was before this one.
  void TearDown() override {
    if (saved_)
      ::setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  // Where the autostart entry is expected: the temporary folder's autostart subfolder plus the
  // file name the desktop helper derives from kAutoStartName.
  std::filesystem::path entry() const {
    return dir_.path() / "autostart" / desktop::AutostartFileName(kAutoStartName);
  }
  test::TempDir dir_;
  std::optional<std::string> saved_;
};

// One row of the tuning table: the de-emphasis and IF bandwidth the engine holds now, the values
// the configuration asks for, the tuner source, and whether applying them must also raise a
// frequency-change alert.
struct TuneCase {
  const char* name;
  TDeemphasis engineDmph, cfgDmph;
  TIFBandwidth engineIf, cfgIf;
  TTunerSource source;
  bool freqChange;
};

TEST_F(SettingsApply, WhatNeedsATuneTable) {
  // Only an IF bandwidth change on the MPX source may skip the frequency-change alert. A
  // de-emphasis change needs it on either source, and an IF bandwidth change needs it on the
  // antenna.
  const TuneCase cases[] = {
      {"nothing changed", dmph50, dmph50, ifbwWide, ifbwWide, TTunerSource::tsrcAntenna, false},
      {"IF bandwidth on MPX", dmph50, dmph50, ifbwWide, ifbw100, TTunerSource::tsrcMPX, false},
      {"IF bandwidth on the antenna", dmph50, dmph50, ifbwWide, ifbw100, TTunerSource::tsrcAntenna, true},
      {"de-emphasis on MPX", dmph50, dmph75, ifbwWide, ifbwWide, TTunerSource::tsrcMPX, true},
      {"de-emphasis on the antenna", dmph50, dmphFlat, ifbwWide, ifbwWide, TTunerSource::tsrcAntenna, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellRig rig;
    rig.makeReady();
    rig.link.config.Deemphasis = c.engineDmph;
    rig.link.config.IFBandwidth = c.engineIf;
    rig.core->_AppConfig.TUNER_Deemphasis = c.cfgDmph;
    rig.core->_AppConfig.TUNER_IFBandwidth = c.cfgIf;
    rig.core->_AppConfig.TUNER_Source = c.source;
    rig.core->PopulateSettings();
    // Each alert batch shows up as 29 entries. The configuration-change batch alone gives 29, and
    // a following frequency-change batch doubles that to 58, starting at index 29.
    ASSERT_EQ(rig.views.alerts.size(), c.freqChange ? 58u : 29u);
    EXPECT_EQ(rig.views.alerts[0].second, TAlertFlagSet{afgConfChange});
    if (c.freqChange) {
      EXPECT_EQ(rig.views.alerts[29].second, TAlertFlagSet{afgFreqChange});
    }
    // Whatever alerts were raised, the engine ends up holding the configured values.
    EXPECT_EQ(rig.link.config.Deemphasis, c.cfgDmph);
    EXPECT_EQ(rig.link.config.IFBandwidth, c.cfgIf);
  }
}

TEST_F(SettingsApply, EngineBlockListenersStoreAndLog) {
  ShellRig rig;
  rig.makeReady();
  TConfigData& cfg = rig.core->_AppConfig;
  cfg.TUNER_LOUDNESS_PERIOD = 3;
  cfg.TUNER_MPX_INPUT_FEF = 4.0;
  cfg.APP_MinimizeToTray = true;
  cfg.TUNER_FREQ_MIN = 76000;
  cfg.TUNER_FREQ_MAX = 95000;
  // Nonzero gains are set first so the test can see PopulateSettings put all three back to zero.
  rig.core->SetAgcAtt(5);
  rig.core->SetPGA(6);
  rig.core->SetFMLNA(7);
  // Window handles for the stereo and MPX monitors. Each becomes one engine listener, in this
  // order.
  rig.views.handles[smStereoMon] = 0x51;
  rig.views.handles[smMPXMon] = 0x52;
  rig.core->PopulateSettings();

  // With FEF at 4 the reference factor is exactly 1. The second run below raises FEF by 6 and
  // expects 10^(-6/20) ≈ 0.501187.
  EXPECT_EQ(rig.link.config.MPX_Input_REFK, 1.0f);
  EXPECT_EQ(rig.link.config.loudnessPeriod, 3);
  // The engine is reset once for this single PopulateSettings call.
  EXPECT_EQ(rig.link.resets, 1);
  EXPECT_EQ(rig.core->GetAgcAtt(), 0.0f);
  EXPECT_EQ(rig.core->GetPGA(), 0.0f);
  EXPECT_EQ(rig.core->GetFMLNA(), 0.0f);
  EXPECT_TRUE(rig.ui.tray);
  // The configured frequency limits become the band scale bounds unchanged.
  EXPECT_EQ(rig.views.bsBounds, (std::pair<double, double>{76000, 95000}));
  ASSERT_EQ(rig.link.listeners.size(), 2u);
  EXPECT_EQ(rig.link.listeners[0].wnd, 0x51u);
  EXPECT_EQ(rig.link.listeners[1].wnd, 0x52u);
  for (const auto& l : rig.link.listeners) {
    // Every listener subscribes to custom messages only, with no packet types and channel ID 1.
    EXPECT_EQ(l.messages, MessageSet({TMessageType::mtCustom}));
    EXPECT_TRUE(l.packets.empty());
    EXPECT_EQ(l.cids, std::vector<int32_t>{1});
  }
  // The stored cell is the live record, and the log says so last.
  EXPECT_EQ(rig.db.cells.at(db::CFGROLE_CONFIGDATA), EncodeConfigData(cfg));
  // The text check below looks only at the newest change-log entry.
  ASSERT_FALSE(rig.changeTexts().empty());
  EXPECT_EQ(rig.changeTexts().back(), "Settings Populated");

  // Changing FEF alone and applying again recomputes the factor from the new value.
  cfg.TUNER_MPX_INPUT_FEF = 10.0;
  rig.core->PopulateSettings();
  EXPECT_NEAR(rig.link.config.MPX_Input_REFK, 0.501187f, 1e-6);
}

TEST_F(SettingsApply, AudioVolumeTable) {
  const struct {
    int32_t percent, hundredthsDb;
  } cases[] = {{100, 0}, {50, -602}, {1, -4000}, {10, -2000}, {0, -10000}, {-5, -10000}};
  for (const auto& c : cases) {
    ShellRig rig;
    rig.core->_AppConfig.AU_VOLUME = c.percent;
    rig.core->_AppConfig.AU_OUT_SR = 44100;
    rig.core->_AppConfig.AU_DEV_IDX = 2;
    // Sample rate and device index pass through unchanged alongside the volume.
    rig.core->PopulateDSRASettings();
    EXPECT_EQ(rig.audio.volume, c.hundredthsDb) << c.percent;
    EXPECT_EQ(rig.audio.rate, 44100);
    EXPECT_EQ(rig.audio.device, 2);
  }
}

TEST_F(SettingsApply, AutostartEntryIsWrittenValidAndRemoved) {
  ShellRig rig;
  rig.core->_AppConfig.APP_AutoStart = true;
  rig.core->PopulateSettings();
  ASSERT_TRUE(std::filesystem::exists(entry())) << entry();
  // The entry is checked with desktop-file-validate only when that tool is on the PATH. Otherwise
  // only its existence is asserted.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    // Single quotes keep a temporary path containing spaces as one shell argument.
    const std::string cmd = "desktop-file-validate '" + entry().string() + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  // Turning autostart off and applying again must delete the entry.
  rig.core->_AppConfig.APP_AutoStart = false;
  rig.core->PopulateSettings();
  EXPECT_FALSE(std::filesystem::exists(entry()));
}

TEST_F(SettingsApply, AFailedStoreIsReportedAndTheSettingsStillApply) {
  ShellRig rig;
  rig.db.failWrites = true;
  rig.core->_AppConfig.TUNER_LOUDNESS_PERIOD = 30;
  // Two applies with failing writes must produce a single DBWRITE_SETTINGS message. The loudness
  // period still reaches the engine, and nothing is stored.
  rig.core->PopulateSettings();
  rig.core->PopulateSettings();
  EXPECT_EQ(rig.link.config.loudnessPeriod, 30);
  size_t settingsReports = 0;
  for (const auto& m : rig.messages.shown) settingsReports += m.first == "DBWRITE_SETTINGS";
  EXPECT_EQ(settingsReports, 1u);
  EXPECT_TRUE(rig.db.cells.empty());
}

// Counts update and collect calls and lets the test switch whether a current layout exists.
class FakeLayouts : public IShellLayouts {
 public:
  bool HasCurrentLayout() override { return has; }
  void UpdateCurrentLayout() override { ++updates; }
  void CollectCurrentLayout() override { ++collects; }
  bool has = true;
  int updates = 0, collects = 0;
};

// PopulateSettings selects the region whose ID matches ActivePresetRegionID and updates the
// layout. CollectSettings writes the selected region's ID back and collects the layout.
TEST_F(SettingsApply, PresetRegionAndLayoutGoBothWays) {
  ShellRig rig;
  TPresetManager presets;
  presets.AddRegion(4, 0, "North");
  presets.AddRegion(9, 1, "South");
  FakeLayouts layouts;
  rig.core->SetLayouts(&layouts);
  rig.core->_AppConfig.PresetManager = &presets;
  rig.core->_AppConfig.ActivePresetRegionID = 9;
  rig.core->PopulateSettings();
  ASSERT_NE(presets.SelectedRegion(), nullptr);
  EXPECT_EQ(presets.SelectedRegion()->Name, "South");
  EXPECT_EQ(layouts.updates, 1);

  presets.SetSelectedRegion(presets.FindRegionByID(4));
  rig.core->CollectSettings();
  EXPECT_EQ(rig.core->_AppConfig.ActivePresetRegionID, 4);
  EXPECT_EQ(layouts.collects, 1);

  // Without a current layout neither layout call is made, so both counters stay at 1.
  layouts.has = false;
  rig.core->PopulateSettings();
  rig.core->CollectSettings();
  EXPECT_EQ(layouts.updates, 1);
  EXPECT_EQ(layouts.collects, 1);
}

// --- calibration ----------------------------------------------------------------------------

TDeviceCalibration Calibration(int32_t version) {
  // Gains, delays and balance factors get distinct values so each can be traced into the engine
  // config. The FIR arrays hold i and −i, so the last loaded coefficient shows how many were
  // taken.
  TDeviceCalibration c{};
  c.Version = version;
  c.Cal.LastChange = EncodeDateTime(2025, 7, 9, 14, 5);
  c.Cal.ANT_Gain = 1.5f;
  c.Cal.MPX_Gain = 2.5f;
  c.Cal.Delay15 = 11;
  c.Cal.Delay2353 = 12;
  c.Cal.ANT_GainValue = 0.75f;
  c.Cal.MPX_GainValue = 0.5f;
  c.Cal.kLEFT = 1.01f;
  c.Cal.kRIGHT = 0.99f;
  for (int i = 0; i < 256; ++i) {
    c.Cal.ANT_FirCompensate[i] = float(i);
    c.Cal.MPX_FirCompensate[i] = float(-i);
  }
  // The CRC is computed last, over the finished record. Any later edit must recompute it, as the
  // tests below do.
  c.CRC = c.ComputeCRC();
  return c;
}

TEST_F(SettingsApply, CalibrationPanelTextTable) {
  // Flipping the lowest CRC bit makes the stored CRC disagree with the contents.
  TDeviceCalibration badCrc = Calibration(2);
  badCrc.CRC ^= 1;
  // Version −1 is applied with a coloured DEFAULT label. Version 2 is applied with the LastChange
  // stamp shown as month-day-year hour:minute. A wrong version or CRC only sets the panel text and
  // leaves the engine config alone.
  const struct {
    TDeviceCalibration cal;
    const char* text;
    bool applied;
  } cases[] = {
      {Calibration(-1), "!color:0000FFCal: DEFAULT", true},
      {Calibration(2), "Cal: 07-09-2025 14:05", true},
      {Calibration(3), "Cal: Wrong Ver", false},
      {badCrc, "Cal: Wrong CRC", false},
  };
  for (const auto& c : cases) {
    ShellRig rig;
    rig.core->_DevCalibration = c.cal;
    rig.core->PopulateCalibration();
    EXPECT_EQ(rig.ui.panels[6], c.text);
    EXPECT_EQ(rig.link.setConfigCount, c.applied ? 1 : 0) << c.text;
    // The status bar is repainted once whatever the outcome.
    EXPECT_EQ(rig.ui.repaints, 1);
  }
}

TEST_F(SettingsApply, CalibrationWithoutFiltersSetsOnlyGainsDelaysAndFactors) {
  ShellRig rig;
  rig.link.config.Deemphasis = dmph75;
  rig.link.config.loudnessPeriod = 42;
  TFTDIConfig expected = rig.link.config;
  TDeviceCalibration cal = Calibration(2);
  // Zero filter lengths mean no coefficients are loaded and no change-log entry is written.
  cal.Cal.ANT_FirCompensateLen = 0;
  cal.Cal.MPX_FirCompensateLen = 0;
  cal.CRC = cal.ComputeCRC();
  rig.core->_DevCalibration = cal;
  rig.core->PopulateCalibration();

  // Calibration fields land under engine config names: ANT_Gain becomes ANT_GainIN, MPX_Gain
  // becomes MPX_GainIN, and kLEFT/kRIGHT become kLeft/kRight.
  expected.Delay15 = 11;
  expected.Delay2353 = 12;
  expected.ANT_GainValue = 0.75f;
  expected.MPX_GainValue = 0.5f;
  expected.ANT_GainIN = 1.5f;
  expected.MPX_GainIN = 2.5f;
  expected.kLeft = 1.01f;
  expected.kRight = 0.99f;
  const TFTDIConfig& got = rig.link.config;
  EXPECT_EQ(got.Delay15, expected.Delay15);
  EXPECT_EQ(got.Delay2353, expected.Delay2353);
  EXPECT_EQ(got.ANT_GainValue, expected.ANT_GainValue);
  EXPECT_EQ(got.MPX_GainValue, expected.MPX_GainValue);
  EXPECT_EQ(got.ANT_GainIN, expected.ANT_GainIN);
  EXPECT_EQ(got.MPX_GainIN, expected.MPX_GainIN);
  EXPECT_EQ(got.kLeft, expected.kLeft);
  EXPECT_EQ(got.kRight, expected.kRight);
  // Fields the calibration does not carry keep their earlier values.
  EXPECT_EQ(got.Deemphasis, dmph75);
  EXPECT_EQ(got.loudnessPeriod, 42);
  EXPECT_TRUE(rig.link.coeffs.empty());
  EXPECT_TRUE(rig.db.changes.empty());
}

TEST_F(SettingsApply, CalibrationFilterLengthsAreKeptInsideTheArrays) {
  // Lengths are clamped to 0..256 before loading: −4 loads nothing, while 300 and 1000000 load
  // 256. A clamp adds one change-log entry per calibration, even when both lengths were out of
  // range.
  const struct {
    int32_t ant, mpx;
    size_t antLoaded, mpxLoaded;
    bool clampLogged;
  } cases[] = {
      {3, 0, 3, 0, false}, {256, 5, 256, 5, false}, {300, 2, 256, 2, true}, {-4, 1000000, 0, 256, true}};
  for (const auto& c : cases) {
    ShellRig rig;
    TDeviceCalibration cal = Calibration(-1);
    cal.Cal.ANT_FirCompensateLen = c.ant;
    cal.Cal.MPX_FirCompensateLen = c.mpx;
    cal.CRC = cal.ComputeCRC();
    rig.core->_DevCalibration = cal;
    rig.core->PopulateCalibration();
    const auto ant = rig.link.coeffs.find(fpCompensate);
    const auto mpx = rig.link.coeffs.find(fpMPXCompensate);
    EXPECT_EQ(ant == rig.link.coeffs.end() ? 0u : ant->second.size(), c.antLoaded) << c.ant;
    EXPECT_EQ(mpx == rig.link.coeffs.end() ? 0u : mpx->second.size(), c.mpxLoaded) << c.mpx;
    if (c.antLoaded) {
      // The ANT array was filled with i, so the last of n loaded coefficients is n − 1, which
      // shows the first n were taken.
      EXPECT_EQ(ant->second.back(), float(c.antLoaded - 1));
    }
    if (c.mpxLoaded) {
      EXPECT_EQ(mpx->second.back(), -float(c.mpxLoaded - 1));
    }
    EXPECT_EQ(rig.changeTexts().size(), c.clampLogged ? 1u : 0u) << c.ant << " " << c.mpx;
  }
}

// --- presets -----------------------------------------------------------------------------------

TEST_F(SettingsApply, PresetSelectTunesAndSaveUsesTheConfirmedFrequency) {
  ShellRig rig;
  rig.makeReady();
  TPresetManager presets;
  TPresetRegion* region = presets.AddRegion(3, 0, "Home");
  TPreset* p = presets.AddPreset(-1, 0, "Radio", 101500, region);
  rig.core->_AppConfig.PresetManager = &presets;
  rig.core->ConnectPresetManager(presets);
  // Selecting a preset sends one tune command. Its last two bytes carry the frequency divided by
  // ten, low byte first: 0xA6 + 0x27·256 = 10150.
  presets.OnPresetSelect(*p);
  ASSERT_EQ(rig.link.commands.size(), 1u);
  EXPECT_EQ(rig.link.commands[0], (std::vector<uint8_t>{17, 0xA6, 0x27}));  // 10150

  presets.SetSelectedRegion(region);
  rig.core->_AppConfig.UsePSForPreset = false;
  // With FLastFreqIsSet still false, saving adds nothing.
  rig.core->OnPresetSaveClick(2);  // nothing confirmed yet
  EXPECT_EQ(region->PresetCount(), 1);

  // The confirmed frequency is kept divided by ten, so 9870 is saved as 98700.
  rig.core->FLastFreq = 9870;
  rig.core->FLastFreqIsSet = true;
  rig.core->OnPresetSaveClick(2);
  ASSERT_EQ(region->PresetCount(), 2);
  const TPreset* saved = region->FindPresetByFreq(98700);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->SubPos, 2);
  // The name is empty with UsePSForPreset off.
  EXPECT_EQ(saved->Name, "");
  // Saving re-lists region 3's presets from the database, which the journal records.
  EXPECT_NE(std::find(rig.journal.begin(), rig.journal.end(), "db:list 3"), rig.journal.end());

  // No region selected: nothing is saved.
  presets.SetSelectedRegion(nullptr);
  // The check runs only if clearing the selection took effect. FLastFreqIsSet is still true, so
  // only the missing region can stop the save.
  if (presets.SelectedRegion() == nullptr) {
    rig.core->FLastFreq = 8800;
    rig.core->OnPresetSaveClick(3);
    EXPECT_EQ(region->FindPresetByFreq(88000), nullptr);
  }
}

}  // namespace
}  // namespace zk::app
