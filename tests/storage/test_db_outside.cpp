// Checks from outside the module: Firebird's own tools read what we wrote,
// and a writer killed in the middle of its work loses nothing it committed.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "storage/db/dbm_fb.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

fs::path findTool(std::initializer_list<const char*> candidates) {
  for (const char* c : candidates)
    if (fs::exists(c)) return c;
  return {};
}

// Runs a command line, returning its exit status and everything it printed.
int run(const std::string& cmd, std::string& out) {
  out.clear();
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  return ::pclose(p);
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

class DbOutside : public DbFolderTest {};

TEST_F(DbOutside, FirebirdToolsReadAndRestoreOurDatabase) {
  const fs::path isql = findTool({"/usr/bin/isql-fb", "/usr/lib/firebird/3.0/bin/isql"});
  const fs::path gbak = findTool({"/usr/bin/gbak", "/usr/lib/firebird/3.0/bin/gbak"});
  ASSERT_FALSE(isql.empty()) << "isql-fb is not installed (Debian package firebird3.0-utils)";
  ASSERT_FALSE(gbak.empty()) << "gbak is not installed (Debian package firebird3.0-utils)";
  fs::path db;
  {
    auto m = module();
    m->OpenDB();
    TDBConfig c(CFGROLE_CONFIGDATA);
    c.VString = "seen from outside";
    c.VBlob.assign(402, 3);
    m->WriteConfig(&c);
    db = m->DatabasePath();
  }  // one process per file: ours must be closed before the tools open it

  const fs::path script = folder / "check.sql";
  std::ofstream(script) << "SHOW TABLES;\n"
                           "SELECT 'VERSION=' || DATAI FROM CONFIG WHERE CFGROLE = 1;\n"
                           "SELECT 'ROLE2=' || DATAS FROM CONFIG WHERE CFGROLE = 2;\n";
  std::string out;
  ASSERT_EQ(run(q(isql) + " -user SYSDBA -q -i " + q(script) + " " + q(db), out), 0) << out;
  for (const char* t : {"CONFIG", "RDSRAWLOG", "PRESETREGIONS", "PRESETS", "VISUALVALUES", "LAYOUTS", "CHANGES",
                        "RDSSUMMARYLOG", "CAMPAIGNS", "TASKS", "CAMPAIGNLOG", "ACRDLOG"})
    EXPECT_NE(out.find(t), std::string::npos) << t << " missing in:\n" << out;
  EXPECT_NE(out.find("VERSION=10"), std::string::npos) << out;
  EXPECT_NE(out.find("ROLE2=seen from outside"), std::string::npos) << out;

  const fs::path fbk = folder / "outside.fbk";
  const fs::path other = folder / "other";
  fs::create_directories(other / "conf");
  ASSERT_EQ(run(q(gbak) + " -b -user SYSDBA " + q(db) + " " + q(fbk), out), 0) << out;
  ASSERT_EQ(run(q(gbak) + " -c -user SYSDBA " + q(fbk) + " " + q(other / "conf" / "zk2.fdb"), out), 0) << out;

  // The restored copy is a complete database of ours.
  TDBMFB restored(other, {.now = {}, .log = [](const std::string&) {}, .archiveSettings = {}});
  restored.OpenDB();
  EXPECT_TRUE(restored.Compatible());
  const auto c = restored.CreateConfig(CFGROLE_CONFIGDATA);
  EXPECT_EQ(c->VString, "seen from outside");
  EXPECT_EQ(c->VBlob, std::vector<uint8_t>(402, 3));
  restored.CloseDB();
  EXPECT_TRUE(fs::exists(other / "conf" / "zk2.fdb"));
}

TEST_F(DbOutside, KilledWriterLosesNoCommittedRow) {
  fs::path db;
  {
    auto m = seededModule();
    m->OpenDB();
    db = m->DatabasePath();
  }
  int32_t acked = 0;
  {
    DbChild writer("commit-loop", db);
    int32_t v = 0;
    while (acked < 60 && writer.read(v)) {
      ASSERT_EQ(v, acked + 1);
      acked = v;
    }
    ASSERT_EQ(acked, 60) << "the writer stopped early";
    writer.kill9();  // in the middle of its loop
    while (writer.read(v)) acked = v;  // reports already in the pipe
  }
  auto m = module();
  m->OpenDB();  // opens after the crash
  ASSERT_TRUE(m->Compatible());
  fb::Attachment& a = m->Connection();
  fb::Transaction tr(a);
  fb::Statement s(tr, "SELECT COUNT(*), COUNT(DISTINCT DCID), MIN(DCID), MAX(DCID) FROM CHANGES WHERE DCID <= ?");
  s.set(0, int64_t(acked));
  s.execute();
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.getInt(0), acked);  // every reported commit, once
  EXPECT_EQ(s.getInt(1), acked);
  EXPECT_EQ(s.getInt(2), 1);
  EXPECT_EQ(s.getInt(3), acked);
  // At most the one row whose commit had not been reported yet.
  fb::Statement rest(tr, "SELECT COUNT(*) FROM CHANGES WHERE DCID > ?");
  rest.set(0, int64_t(acked));
  rest.execute();
  ASSERT_TRUE(rest.next());
  EXPECT_LE(rest.getInt(0), 1);
}

}  // namespace
}  // namespace zk::db
