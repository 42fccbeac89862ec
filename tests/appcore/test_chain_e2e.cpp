// End to end, headless: the shell core drives the simulated receiver in
// virtual time with a temporary embedded database; what it logged is read
// back with Firebird's own isql afterwards, and a recording made on the way
// is replayed through the same chain.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/core/host_chain.h"
#include "link/zk2_commands.h"
#include "storage/db/dbm_fb.h"
#include "tests/support/temp_dir.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

int RunCommand(const std::string& cmd, std::string& out) {
  out.clear();
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  return ::pclose(p);
}

THostChainOptions ChainOptions() {
  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.Input = THostInput::Antenna;
  o.PlayAudio = false;
  return o;
}

std::vector<std::string> PartsIn(const fs::path& dir) {
  std::vector<std::string> parts;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".zrs") parts.push_back(e.path().string());
  std::sort(parts.begin(), parts.end());
  return parts;
}

TEST(ChainEndToEnd, LiveRunLogsToTheDatabaseAndItsRecordingReplays) {
  zk::test::TempDir dir;
  const fs::path recording = dir.path() / "rec.zrs";
  fs::path database;
  {
    db::TDBMFB module(dir.path() / "data", {.now = {}, .log = [](const std::string&) {}, .archiveSettings = {}});
    module.OpenDB();
    database = module.DatabasePath();

    THostChainOptions o = ChainOptions();
    o.Database = &module;
    THostChain chain(o);
    chain.Shell().Core()._AppConfig.LOG_RDSRAW = 1;
    chain.Start();
    chain.RunFor(6000);
    ASSERT_TRUE(chain.Shell().Ready());
    EXPECT_EQ(chain.Shell().Core().GetLastFreq(), 9850);  // the tune was confirmed
    EXPECT_EQ(chain.Shell().RDSC().PI(), 0xD3C2);
    EXPECT_EQ(chain.Shell().RDSC().PS(), "ZK TEST ");
    EXPECT_EQ(chain.Shell().Core().DroppedPackets(), 0u);

    chain.Shell().ToggleRecording(recording.string());
    ASSERT_TRUE(chain.Shell().Core().GetRecordMode());
    chain.RunFor(20000);
    chain.Shell().ToggleRecording("");
    EXPECT_FALSE(chain.Shell().Core().GetRecordMode());
    chain.Stop();
  }  // one process per database file: ours closes before isql opens it

  const fs::path isql = fs::exists("/usr/bin/isql-fb") ? fs::path("/usr/bin/isql-fb") : fs::path();
  if (isql.empty()) {
    ADD_FAILURE() << "isql-fb is not installed (Debian package firebird3.0-utils)";
  } else {
    const fs::path script = dir.path() / "check.sql";
    std::ofstream(script) << "SELECT 'ROWS98500=' || COUNT(*) FROM RDSRAWLOG WHERE FREQ = 98500;\n"
                             "SELECT 'OTHER=' || COUNT(*) FROM RDSRAWLOG WHERE FREQ NOT IN (0, 98500);\n";
    std::string out;
    ASSERT_EQ(RunCommand("'" + isql.string() + "' -user SYSDBA -q -i '" + script.string() + "' '" + database.string() + "'",
                  out),
              0)
        << out;
    const auto at = out.find("ROWS98500=");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GT(std::atoi(out.c_str() + at + 10), 20) << out;
    EXPECT_NE(out.find("OTHER=0"), std::string::npos) << out;
  }

  // The recording, replayed through the same chain.
  const auto parts = PartsIn(dir.path());
  ASSERT_FALSE(parts.empty());
  THostChain chain(ChainOptions());
  int rsqToStrip = 0;
  chain.Shell().OnRsq = [&](const TZK2_RSQ&) { ++rsqToStrip; };
  chain.Start();
  chain.RunFor(3000);
  ASSERT_TRUE(chain.Shell().Ready());
  chain.Shell().RDSC().Clear();
  chain.Shell().ToggleReplay(parts.front());
  ASSERT_TRUE(chain.Shell().Core().GetReplayMode());
  chain.RunFor(500);
  EXPECT_TRUE(chain.Conn().OffLine());
  ASSERT_TRUE(chain.Shell().PlayReplay());
  chain.RunFor(15000);
  // Up to 15 s of the 20 s recording (the reader thread paces itself on the
  // virtual clock but may lag it): signal-quality records every 200 ms, I/Q every 10 ms.
  EXPECT_GT(chain.Shell().Packets(zk2pt::ReplayRSQ), 20u);
  EXPECT_GT(chain.Shell().Packets(zk2pt::ReplayIQ), 200u);
  EXPECT_GT(rsqToStrip, 20);
  EXPECT_EQ(chain.Shell().RDSC().PI(), 0xD3C2);
  EXPECT_EQ(chain.Shell().RDSC().PS(), "ZK TEST ");
  EXPECT_EQ(chain.Shell().Core().DroppedPackets(), 0u);
  chain.Shell().ToggleReplay("");
  chain.RunFor(3000);
  EXPECT_FALSE(chain.Conn().OffLine());
  EXPECT_TRUE(chain.Shell().Ready());  // back on the receiver
  chain.Stop();
}

}  // namespace
}  // namespace zk
