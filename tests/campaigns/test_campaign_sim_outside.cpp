// The database written by tools/campaign_sim, read by outside tools: the
// Firebird command-line client lists the rows, and the Python reader of the
// campaign log decodes every blob to the simulated stations and drive.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/gps/gps_message.h"
#include "sim/gps_drive.h"
#include "sim_rig.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk::campaigns {
namespace {

std::string RunCommand(const std::string& cmd, int& rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    rc = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(CampaignSimOutside, IsqlListsTheRowsAndPythonDecodesEveryBlob) {
  const std::filesystem::path tool = std::filesystem::path(ZK_BINARY_DIR) / "tools" / "campaign_sim";
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "tools/campaign_sim is not built";
#if defined(__SANITIZE_THREAD__)
  // The tool runs the embedded database engine, which is not instrumented:
  // under the thread sanitizer it reports the engine's own locking. The test
  // binaries carry suppressions for it; a tool has none, and what this test
  // checks is the stored bytes, which the other builds cover.
  GTEST_SKIP() << "the database engine inside the tool is not instrumented for the thread sanitizer";
#endif
  if (std::system("command -v isql-fb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "isql-fb is not installed (Debian package firebird3.0-utils)";
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  test::TempDir work;
  const auto dbFolder = work.path() / "db";
  int rc = -1;
  // The embedded engine keeps what it allocates until the process ends, as in
  // the storage tests: no leak report for the tool in sanitizer builds.
  const std::string trace = RunCommand(
      "ASAN_OPTIONS=detect_leaks=0 " + tool.string() + " --scenario pi_basic --db '" + dbFolder.string() + "'", rc);
  ASSERT_EQ(rc, 0) << trace;
  EXPECT_NE(trace.find("log 7 (Switch From BandScan)"), std::string::npos) << trace;
  const auto db = dbFolder / "conf" / "zk2.fdb";
  ASSERT_TRUE(std::filesystem::exists(db));

  // isql: the rows in order with their blob sizes and switch fields.
  const auto sql = work.path() / "rows.sql";
  std::ofstream(sql) << "SET LIST ON;\nSELECT CLID, OCTET_LENGTH(CLDATA) AS BYTES, TSWTYPE, TSWFROM "
                        "FROM CAMPAIGNLOG ORDER BY ID;\n";
  const std::string listed = RunCommand("isql-fb -user SYSDBA -q -i '" + sql.string() + "' '" + db.string() + "' 2>&1", rc);
  ASSERT_EQ(rc, 0) << listed;
  std::vector<std::vector<long>> rows;  // CLID, BYTES, TSWTYPE, TSWFROM
  std::istringstream in(listed);
  std::string key;
  long value = 0;
  while (in >> key >> value) {
    if (key == "CLID") rows.push_back({value});
    else if (!rows.empty()) rows.back().push_back(value);
  }
  ASSERT_EQ(rows.size(), 6u) << listed;
  const std::vector<long> codes = {-1, 2, 3, 7, 1, 100};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), 4u) << listed;
    EXPECT_EQ(rows[i][0], codes[i]);
  }
  EXPECT_EQ(rows[0][1], 42);                 // the set-up blob
  EXPECT_EQ(rows[2][1] % 16, 0);             // the analysis list
  EXPECT_EQ(rows[3][2], 1);                  // switched from the band scan
  EXPECT_EQ(rows[3][3], 0);
  EXPECT_EQ(rows[4][2], 1);
  EXPECT_GT(rows[1][1], 200 * 16);           // the whole band

  // The Python reader decodes every blob: the task's row holds 95.7 MHz, the
  // analysis list the stations of the table with their PIs.
  std::ifstream script(std::string(ZK_SOURCE_DIR) + "/tools/campaign_blob.py");
  const std::string source((std::istreambuf_iterator<char>(script)), {});
  const std::string decoded = test::RunPython(work.path(), source, {db.string()}, rc);
  ASSERT_EQ(rc, 0) << decoded;
  std::vector<std::string> lines;
  std::istringstream dl(decoded);
  for (std::string l; std::getline(dl, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 6u) << decoded;
  EXPECT_EQ(lines[0].rfind("-1 setup ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("2 bandscan ", 0), 0u);
  EXPECT_NE(lines[2].find("95700:54033:"), std::string::npos) << lines[2];   // D311
  EXPECT_NE(lines[2].find("98500:54210:"), std::string::npos) << lines[2];   // D3C2
  EXPECT_EQ(lines[4].rfind("1 snapshot freq=95700 ", 0), 0u) << lines[4];
  EXPECT_NE(lines[4].find(" fix=3 "), std::string::npos);
  EXPECT_NE(lines[4].find(" rds=54033,"), std::string::npos);
  // Its GPS time and position, as the reader prints the stored bytes, lie on
  // the simulated drive.
  auto bytesOf = [&](const std::string& key) {
    std::vector<uint8_t> b;
    const size_t at = lines[4].find(" " + key + "=");
    if (at == std::string::npos) return b;
    const std::string hex = lines[4].substr(at + key.size() + 2, 18);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
  };
  const auto utc = bytesOf("utc"), lat = bytesOf("lat"), lon = bytesOf("lon");
  ASSERT_EQ(utc.size(), 9u);
  ASSERT_EQ(lat.size(), 9u);
  ASSERT_EQ(lon.size(), 9u);
  const sim::GpsFix fix = sim::GpsDrive().FixAt(testing::DriveElapsedMs(TUTCDateTime::load(utc.data())));
  EXPECT_NEAR(GPSCoordToDeg(TGPSCoord::load(lat.data())), fix.latDeg, 1e-4);
  EXPECT_NEAR(GPSCoordToDeg(TGPSCoord::load(lon.data())), fix.lonDeg, 1e-4);
}

}  // namespace
}  // namespace zk::campaigns
