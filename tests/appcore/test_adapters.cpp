// The ports over the real connection and audio player: what the shell core
// asks of them arrives in those objects.
#include <gtest/gtest.h>

#include "app/core/shell_adapters.h"
#include "dsp/audio_player.h"
#include "link/receiver_connection.h"
#include "platform/audio/audio_output.h"
#include "platform/ftdi/scripted_driver.h"
#include "shell_fakes.h"

namespace zk::app {
namespace {

// A real connection over a scripted driver, reached through the link adapter; the core is given
// only a link, views, a clock and a wall clock.
TEST(ShellAdapters, ReplayStartReachesTheConnectionsOfflineInput) {
  ManualClock clock(1000);
  ftdi::ScriptedDriver driver;
  TFTDIConnA conn(driver, true, clock);
  TShellLinkFTDI link(conn);
  testing::Journal journal;
  testing::FakeViews views(journal);
  testing::FakeReplay replay;
  TMainFormCore::Ports ports;
  ports.link = &link;
  ports.views = &views;
  ports.clock = &clock;
  ports.now = [] { return 46000.0; };
  TMainFormCore core(std::move(ports));
  core.SetReplay(&replay);
  core.SetReplayMode(true);

  // The connection is put offline first, so the answers that the replay start re-injects land on
  // its offline input.
  link.SetOffLine(true);
  EXPECT_TRUE(conn.OffLine());
  core.AlertForm({afgReplay}, {}, {afgReplayStart});
  // Two answer frames: header, the whole buffer, stop magic; no time stamp.
  EXPECT_EQ(conn.OfflineBytesWaiting(), 2 * (kReinjectBufferSize + 20));

  // The config is read through the adapter, changed and written back, and the connection's own
  // config is checked.
  TFTDIConfig cfg = link.GetConfig();
  cfg.loudnessPeriod = 7;
  cfg.Deemphasis = dmph75;
  link.SetConfig(cfg);
  EXPECT_EQ(conn.Config().loudnessPeriod, 7);
  EXPECT_EQ(conn.Config().Deemphasis, dmph75);
  conn.Shutdown();
}

// Three null outputs make device index 2 valid.
TEST(ShellAdapters, AudioSettingsReachThePlayer) {
  ManualClock clock;
  audio::AudioDevicesResult devices;
  devices.devices = std::make_unique<audio::AudioDeviceList>();
  for (int i = 0; i < 3; ++i)
    devices.devices->add(
        std::make_unique<audio::NullAudioOutput>("null " + std::to_string(i), std::to_string(i), clock));
  TDSRawAudioB player(clock, std::move(devices), false);
  TShellAudioPlayer audio(player);
  TMainFormCore::Ports ports;
  ports.audio = &audio;
  ports.clock = &clock;
  TMainFormCore core(std::move(ports));
  core._AppConfig.AU_OUT_SR = 32000;
  core._AppConfig.AU_DEV_IDX = 2;
  core._AppConfig.AU_VOLUME = 50;
  // The volume reaches the player in its own scale, not as the percentage: 50 becomes -602.
  core.PopulateDSRASettings();
  EXPECT_EQ(player.OutSampleRate(), 32000u);
  EXPECT_EQ(player.DeviceNumber(), 2);
  EXPECT_EQ(player.Volume(), -602);
}

}  // namespace
}  // namespace zk::app
