// The main-window interface's own accessors: calibration validity (against an
// outside CRC implementation), settled data on a manual clock, the firmware
// version, and the small fields behind the interface.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "core/endian.h"
#include "shell_fakes.h"
#include "support/temp_dir.h"

namespace zk::app {
namespace {

using testing::ShellRig;

// CRC-16/GENIBUS of the file's bytes from offset 8, by python3-crcmod; -1 when
// that reference is not installed.
int ReferenceCrc(const std::string& file) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys, crcmod.predefined as p; "
      "print(p.mkCrcFun('crc-16-genibus')(open(sys.argv[1], 'rb').read()[8:]))\" '" +
      file + "' 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  if (::pclose(p) != 0 || n == 0) return -1;
  return std::atoi(buf);
}

TEST(Accessors, CalibrationValidityAgainstAnOutsideCrc) {
  std::vector<uint8_t> rec(TDeviceCalibration::kSize);
  for (size_t i = 8; i < rec.size(); ++i) rec[i] = uint8_t(i * 31 + 7);
  writeLE<int32_t>(rec.data(), 2);
  test::TempDir dir;
  const std::string file = dir.str("cal.bin");
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(rec.data()), std::streamsize(rec.size()));
  const int crc = ReferenceCrc(file);
  if (crc < 0) GTEST_SKIP() << "python3-crcmod is not installed";
  writeLE<uint16_t>(rec.data() + 4, uint16_t(crc));

  auto validity = [](std::vector<uint8_t> bytes) {
    ShellRig rig;
    rig.core->_DevCalibration = *TDeviceCalibration::FromBytes(bytes);
    return rig.core->GetCalibrationValid();
  };
  EXPECT_EQ(validity(rec), 0);
  auto flipped = rec;
  flipped[100] ^= 0x01;
  EXPECT_EQ(validity(flipped), 2);
  auto v3 = rec;
  writeLE<int32_t>(v3.data(), 3);
  EXPECT_EQ(validity(v3), 1);
  auto vDefault = rec;
  writeLE<int32_t>(vDefault.data(), -1);
  EXPECT_EQ(validity(vDefault), 0);
  auto badCrc = vDefault;
  badCrc[5] ^= 0x80;
  EXPECT_EQ(validity(badCrc), 2);  // the CRC is checked before the version

  // One shell whose record changes between the questions: every answer is
  // that of the record as it is now.
  ShellRig rig;
  const std::pair<std::vector<uint8_t>, int> sequence[] = {{rec, 0}, {flipped, 2}, {rec, 0},
                                                           {v3, 1},  {badCrc, 2},  {rec, 0}};
  for (const auto& [bytes, expect] : sequence) {
    rig.core->_DevCalibration = *TDeviceCalibration::FromBytes(bytes);
    EXPECT_EQ(rig.core->GetCalibrationValid(), expect);
    EXPECT_EQ(rig.core->GetCalibrationValid(), expect);
  }
}

TEST(Accessors, DataSettleThreeSecondsAfterReadyOnTheMonotonicClock) {
  ShellRig rig;
  EXPECT_FALSE(rig.core->GetDataSettled());
  rig.makeReady();
  rig.clock.advanceMs(2999);
  EXPECT_FALSE(rig.core->GetDataSettled());
  rig.clock.advanceMs(1);
  EXPECT_FALSE(rig.core->GetDataSettled());  // more than 3000 ms are needed
  rig.clock.advanceMs(1);
  EXPECT_TRUE(rig.core->GetDataSettled());

  // A tune starts the settling again.
  rig.core->SetFreq(9000);
  rig.clock.advanceMs(2999);
  EXPECT_FALSE(rig.core->GetDataSettled());
  rig.clock.advanceMs(2);
  EXPECT_TRUE(rig.core->GetDataSettled());

  // Replay: ready and settled at once, without a device.
  ShellRig replay;
  EXPECT_FALSE(replay.core->GetAppReady());
  replay.core->SetReplayMode(true);
  EXPECT_TRUE(replay.core->GetAppReady());
  EXPECT_TRUE(replay.core->GetDataSettled());
}

TEST(Accessors, FirmwareVersionFromTheDeviceInformation) {
  const struct {
    const char* text;
    uint32_t fw;
  } cases[] = {
      {"1.0.5", 0x01000005},
      {"1.1.0", 0x01010000},
      {"2.3.1 build 7", 0x02030001},
      {"1.0", 0},
      {"", 0},
      {"abc", 0},
  };
  for (const auto& c : cases) {
    ShellRig rig;
    std::snprintf(rig.core->_TANS_INFO.APP_FW1, sizeof rig.core->_TANS_INFO.APP_FW1, "%s", c.text);
    EXPECT_EQ(rig.core->GetFW(), c.fw) << c.text;
  }
  // A text that fills its field without a terminator is read within the field.
  ShellRig rig;
  std::memset(rig.core->_TANS_INFO.APP_FW1, '9', sizeof rig.core->_TANS_INFO.APP_FW1);
  EXPECT_EQ(rig.core->GetFW(), 0u);
}

TEST(Accessors, FieldsBehindTheInterface) {
  ShellRig rig;
  rig.core->SetReplay(&rig.replay);
  EXPECT_FALSE(rig.core->GetReplayPlaying());
  rig.replay.playing = true;
  EXPECT_TRUE(rig.core->GetReplayPlaying());

  EXPECT_FALSE(rig.core->GetSchedulerOrReplay());
  rig.core->FAlertFlags = {afgScheduler};
  EXPECT_TRUE(rig.core->GetSchedulerOrReplay());
  rig.core->FAlertFlags = {afgReplay, afgModeA};
  EXPECT_TRUE(rig.core->GetSchedulerOrReplay());
  rig.core->FAlertFlags = {afgReplayStart, afgRecord};
  EXPECT_FALSE(rig.core->GetSchedulerOrReplay());

  rig.core->SetQuality(87.9);
  EXPECT_DOUBLE_EQ(rig.core->GetQuality(), 87.9);
  EXPECT_EQ(rig.views.quality, 87);
  rig.core->SetStereo(2);
  EXPECT_EQ(rig.core->GetStereo(), 2);
  rig.core->SetAgcAtt(3.5f);
  rig.core->SetPGA(-1.0f);
  rig.core->SetFMLNA(12.0f);
  EXPECT_EQ(rig.core->GetAgcAtt(), 3.5f);
  EXPECT_EQ(rig.core->GetPGA(), -1.0f);
  EXPECT_EQ(rig.core->GetFMLNA(), 12.0f);
  EXPECT_EQ(rig.core->GetVectoredLogoIdx(), 6);
  EXPECT_EQ(rig.core->GetAppConfig(), &rig.core->_AppConfig);
}

TEST(Accessors, DateTimeFormatFollowsTheSettings) {
  ShellRig rig;
  const DateTime dt = EncodeDateTime(2026, 3, 4, 5, 6, 7);
  rig.core->_AppConfig.DT_USEDEF = 1;
  const std::string sys = rig.core->OnDateTimeFormat(dt, true, true, false);
  EXPECT_EQ(sys, FormatDateTimeCustom(dt, true, rig.core->_AppConfig.DT_FMT, true, true, false));
  rig.core->_AppConfig.DT_USEDEF = 0;
  EXPECT_EQ(rig.core->OnDateTimeFormat(dt, false, true, true),
            FormatDateTimeCustom(dt, false, rig.core->_AppConfig.DT_FMT, false, true, true));
  // The database module's callback gives the same text.
  std::string viaDb;
  rig.core->DateTimeFormatter()(dt, true, false, false, viaDb);
  EXPECT_EQ(viaDb, rig.core->OnDateTimeFormat(dt, true, false, false));
  EXPECT_FALSE(viaDb.empty());
}

}  // namespace
}  // namespace zk::app
