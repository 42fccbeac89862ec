// The Firebird database module against real embedded databases in
// temporary data folders: creation, schema, version check, upgrade,
// settings cells, backup, restore and clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <span>

#include "storage/db/db_records.h"
#include "storage/db/db_schema.h"
#include "core/zlib_stream.h"
#include "storage/db/dbm.h"
#include "storage/db/dbm_fb.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

// Columns of a table as the engine describes them: name, then I (INTEGER),
// B (BIGINT), D (DOUBLE PRECISION), F (FLOAT), Vn (VARCHAR of n UTF8
// characters) or L (untyped blob, segment 80); "!" marks NOT NULL.
std::string describeColumns(fb::Attachment& att, const std::string& table) {
  fb::Transaction tr(att);
  fb::Statement s(tr,
                  "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$CHARACTER_LENGTH, F.RDB$CHARACTER_SET_ID, "
                  "F.RDB$FIELD_SUB_TYPE, F.RDB$SEGMENT_LENGTH, RF.RDB$NULL_FLAG "
                  "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                  "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION");
  s.set(0, table);
  s.execute();
  std::string out;
  while (s.next()) {
    if (!out.empty()) out += ",";
    out += s.getString(0) + " ";
    switch (s.getInt(1)) {
      case 8: out += "I"; break;
      case 16: out += "B"; break;
      case 27: out += "D"; break;
      case 10: out += "F"; break;
      case 37: out += "V" + std::to_string(s.getInt(2)) + (s.getInt(3) == 4 ? "" : "?charset"); break;
      case 261: out += (s.getInt(4) == 0 && s.getInt(5) == 80) ? "L" : "L?"; break;
      default: out += "?" + std::to_string(s.getInt(1));
    }
    if (s.getInt(6) == 1) out += "!";
  }
  return out;
}

std::set<std::string> names(fb::Attachment& att, const std::string& sql) {
  fb::Transaction tr(att);
  fb::Statement s(tr, sql);
  s.execute();
  std::set<std::string> out;
  while (s.next()) out.insert(s.getString(0));
  return out;
}

int64_t scalar(fb::Attachment& att, const std::string& sql) {
  fb::Transaction tr(att);
  fb::Statement s(tr, sql);
  s.execute();
  EXPECT_TRUE(s.next()) << sql;
  return s.getInt(0);
}

void exec(fb::Attachment& att, const std::string& sql) { att.executeImmediate(sql); }

struct VersionRow {
  int64_t i, i64;
  double d;
  std::string s;
  bool i64Null;
};
VersionRow versionRow(fb::Attachment& att) {
  fb::Transaction tr(att);
  fb::Statement s(tr, "SELECT DATAI, DATAI64, DATAD, DATAS FROM CONFIG WHERE CFGROLE = 1");
  s.execute();
  EXPECT_TRUE(s.next());
  return {s.getInt(0), s.getInt(1), s.getDouble(2), s.getString(3), s.isNull(1)};
}

const std::map<std::string, std::string> kExpectedTables = {
    {"CONFIG", "ID I!,CFGROLE I!,DATAI I,DATAI64 B,DATAD D,DATAS V255,DATAB L"},
    {"RDSRAWLOG", "ID I!,DTC B!,DTM B!,VERSIONID I,FREQ I,DATAB L"},
    {"PRESETREGIONS", "ID I!,SUBPOS I,REGNAME V255"},
    {"PRESETS", "ID I!,REGID I!,SUBPOS I,FREQ I,PRENAME V255"},
    {"VISUALVALUES", "ID I!,DTC B!,DTM B!,VVID I,VERSIONID I,VVNAME V255,DATAB L"},
    {"LAYOUTS",
     "ID I!,PARENTID I!,VERSIONID I,DTC B!,DTM B!,LTYPE I!,X I,Y I,WIDTH I,HEIGHT I,SUBPOS I,FLAGS I,LAYOUTNAME V255"},
    {"CHANGES", "ID I!,DTC B!,DTM B!,DCID I,DCDATA L"},
    {"RDSSUMMARYLOG",
     "ID I!,DTC B!,DTM B!,VERSIONID I,FLAGS I,FREQ I,PI I,TP I,TA I,MS I,PTY I,PS V64,DI0 I,DI1 I,DI2 I,DI3 I,"
     "RTA V64,RTB V64,CTDATE I,CTTIME I,AF L"},
    {"CAMPAIGNS", "ID I!,CSUBPOS I,CMPNAME V255,CMPTYPE I"},
    {"TASKS", "ID I!,CMPID I!,FREQ I!,TSUBPOS I,TASKNAME V255,OBSERVE I,SWITCHMODE I"},
    {"CAMPAIGNLOG",
     "ID I!,DTC B!,DTM B!,G_LAT B,G_LON B,CNAME V255,CIDENT V255,CTYPE I,TNAME V255,TFREQ I,TOBSERVE I,"
     "TSWTYPE I,TSWFROM I,CFG_LEVEL F,CFG_BUFF I,CLID I,CLDATA L"},
    {"ACRDLOG",
     "ID I!,DTC B!,DTM B!,VERSIONID I,FREQ I,MESSAGEID I,STATUS V255,CID V255,TECH V255,TS D,REFTIME B,"
     "TMOFFSET I"},
};

// Firebird 3 pages carry no checksum: a page overwritten in the file fails
// only where the engine reads it. The header page gives the page size (at
// byte 16); every page starts with its type, and a data page names its
// relation at byte 20.
constexpr uint8_t kDataPageType = 5;

// The file as the module may leave it: every page but the engine's own
// bookkeeping of an attachment, which any open updates (the header page,
// type 1, and the transaction inventory pages, type 3). Empty when the file
// is missing.
std::vector<std::vector<uint8_t>> pagesBeyondBookkeeping(const fs::path& file, size_t pageSize = 4096) {
  const std::vector<uint8_t> bytes = readFile(file);
  std::vector<std::vector<uint8_t>> out;
  for (size_t off = 0; off + pageSize <= bytes.size(); off += pageSize) {
    const uint8_t type = bytes[off];
    if (type == 1 || type == 3) out.emplace_back();
    else out.emplace_back(bytes.begin() + std::ptrdiff_t(off), bytes.begin() + std::ptrdiff_t(off + pageSize));
  }
  return out;
}

// Overwrites, with seeded random bytes, every page of a closed database file
// that holds needle and passes accept. Returns how many.
size_t damagePages(const fs::path& file, std::span<const uint8_t> needle,
                   const std::function<bool(const uint8_t* page)>& accept) {
  std::vector<uint8_t> bytes = readFile(file);
  if (bytes.size() < 18) return 0;
  const size_t pageSize = size_t(bytes[16]) | size_t(bytes[17]) << 8;
  if (pageSize < 1024) return 0;
  std::mt19937 random(46);
  size_t n = 0;
  for (size_t off = pageSize; off + pageSize <= bytes.size(); off += pageSize) {
    uint8_t* page = bytes.data() + off;
    if (std::search(page, page + pageSize, needle.begin(), needle.end()) == page + pageSize || !accept(page))
      continue;
    for (size_t i = 0; i < pageSize; ++i) page[i] = uint8_t(random());
    ++n;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                std::streamsize(bytes.size()));
  return n;
}

class DbModule : public DbFolderTest {
 protected:
  fs::path dbFile() const { return folder / "conf" / "zk2.fdb"; }

  // A fresh version-10 database at the usual place, closed again.
  void makeDatabase() {
    auto m = seededModule();
    m->OpenDB();
    ASSERT_TRUE(m->Compatible());
    TDBConfig c(CFGROLE_CONFIGDATA);
    c.VBlob = {1, 2, 3};
    c.VString = "marker";
    m->WriteConfig(&c);
    m->CloseDB();
  }

  std::vector<fs::path> backupsNamed(const std::string& prefix) const {
    std::vector<fs::path> out;
    for (const auto& f : filesIn(folder / "backup"))
      if (f.string().rfind(prefix, 0) == 0) out.push_back(folder / "backup" / f);
    return out;
  }

  std::string markerOf(const fs::path& file) {
    fb::Attachment a = fb::Attachment::open(file);
    fb::Transaction tr(a);
    fb::Statement s(tr, "SELECT DATAS FROM CONFIG WHERE CFGROLE = 2");
    s.execute();
    return s.next() ? s.getString(0) : std::string("<none>");
  }
};

TEST_F(DbModule, FirstStartBuildsTheWholeSchema) {
  auto m = module();
  EXPECT_FALSE(m->Compatible());
  m->OpenDB();
  EXPECT_TRUE(fs::is_regular_file(dbFile()));
  EXPECT_TRUE(m->Compatible());
  EXPECT_EQ(m->FoundVersion(), 10);
  EXPECT_EQ(filesIn(folder / "conf"), std::vector<fs::path>{"zk2.fdb"});  // no working file left over

  fb::Attachment& a = m->Connection();
  EXPECT_EQ(scalar(a, "SELECT MON$FORCED_WRITES FROM MON$DATABASE"), 1);  // commits reach the disk
  EXPECT_EQ(scalar(a, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 4096);
  EXPECT_EQ(scalar(a, "SELECT MON$SQL_DIALECT FROM MON$DATABASE"), 3);
  EXPECT_EQ(scalar(a, "SELECT MON$ODS_MAJOR FROM MON$DATABASE"), 12);
  EXPECT_EQ(names(a, "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE"), std::set<std::string>{"UTF8"});
  std::set<std::string> tables;
  for (const auto& [t, cols] : kExpectedTables) {
    tables.insert(t);
    EXPECT_EQ(describeColumns(a, t), cols) << t;
  }
  EXPECT_EQ(names(a, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), tables);

  std::set<std::string> keys = {"FK_TASKS", "UNQ_TASKS"}, gens, trigs;
  for (const auto& t : tables) {
    keys.insert("PK_" + t);
    gens.insert("GEN_" + t + "_ID");
    trigs.insert(t + "_BI0");
  }
  EXPECT_EQ(names(a, "SELECT RDB$CONSTRAINT_NAME FROM RDB$RELATION_CONSTRAINTS "
                     "WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE') AND RDB$RELATION_NAME IN "
                     "(SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0)"),
            keys);
  // The keys' indices and the log indexes, no others.
  std::set<std::string> logIndexes;
  for (const auto& ix : LogIndexes()) logIndexes.insert(std::string(ix.name));
  EXPECT_EQ(names(a,
                  "SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 AND RDB$INDEX_NAME "
                  "STARTING WITH 'IX_'"),
            logIndexes);
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0"),
            14 + int64_t(logIndexes.size()));
  EXPECT_EQ(names(a, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0"), gens);
  EXPECT_EQ(names(a, "SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 AND "
                     "RDB$TRIGGER_TYPE = 1 AND RDB$TRIGGER_SEQUENCE = 0 AND RDB$TRIGGER_INACTIVE = 0"),
            trigs);
  for (const auto& g : gens)
    EXPECT_EQ(scalar(a, "SELECT GEN_ID(" + g + ", 0) FROM RDB$DATABASE"),
              (g == "GEN_CONFIG_ID" || g == "GEN_PRESETREGIONS_ID") ? 1 : 0)
        << g;

  // The two rows.
  const VersionRow v = versionRow(a);
  EXPECT_EQ(v.i, 10);
  EXPECT_TRUE(v.i64Null);
  EXPECT_EQ(v.d, 10.0);
  EXPECT_EQ(v.s, "10");
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM CONFIG"), 1);
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM CONFIG WHERE ID = 1 AND DATAB IS NULL"), 1);
  EXPECT_EQ(names(a, "SELECT ID || ':' || SUBPOS || ':' || REGNAME FROM PRESETREGIONS"),
            std::set<std::string>{"1:0:General"});
}

TEST_F(DbModule, TriggersKeysAndCascadeBehave) {
  auto m = seededModule();
  m->OpenDB();
  fb::Attachment& a = m->Connection();
  exec(a, "INSERT INTO PRESETREGIONS (REGNAME) VALUES ('Second')");
  EXPECT_EQ(scalar(a, "SELECT MAX(ID) FROM PRESETREGIONS"), 2);

  exec(a, "INSERT INTO CAMPAIGNS (CMPNAME) VALUES ('A')");
  exec(a, "INSERT INTO CAMPAIGNS (CMPNAME, CSUBPOS) VALUES ('B', 77)");
  EXPECT_EQ(names(a, "SELECT ID || ':' || CSUBPOS FROM CAMPAIGNS"), (std::set<std::string>{"1:1", "2:77"}));
  exec(a, "INSERT INTO TASKS (CMPID, FREQ) VALUES (1, 87600)");
  exec(a, "INSERT INTO TASKS (CMPID, FREQ) VALUES (1, 99000)");
  exec(a, "INSERT INTO TASKS (CMPID, FREQ) VALUES (2, 87600)");  // same frequency, other campaign
  EXPECT_EQ(names(a, "SELECT ID || ':' || TSUBPOS FROM TASKS WHERE CMPID = 1"),
            (std::set<std::string>{"1:1", "2:2"}));
  EXPECT_THROW(exec(a, "INSERT INTO TASKS (CMPID, FREQ) VALUES (1, 87600)"), fb::FbError);  // UNQ_TASKS
  EXPECT_THROW(exec(a, "INSERT INTO TASKS (CMPID, FREQ) VALUES (9, 1)"), fb::FbError);      // FK_TASKS

  exec(a, "UPDATE CAMPAIGNS SET ID = 5 WHERE ID = 2");  // cascades on update
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM TASKS WHERE CMPID = 5"), 1);
  exec(a, "DELETE FROM CAMPAIGNS WHERE ID = 1");  // and on delete
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM TASKS"), 1);
}

TEST_F(DbModule, ExistingDatabaseIsOpenedNotRebuilt) {
  makeDatabase();
  auto m = module();
  m->OpenDB();
  EXPECT_TRUE(m->Compatible());
  auto c = m->CreateConfig(CFGROLE_CONFIGDATA);
  EXPECT_EQ(c->VString, "marker");
  EXPECT_EQ(c->VBlob, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(folder / "backup"));  // nothing copied for a current database
}

TEST_F(DbModule, Version9IsCopiedThenUpgraded) {
  makeDatabase();
  {
    fb::Attachment a = fb::Attachment::open(dbFile());
    exec(a, "DROP TRIGGER ACRDLOG_BI0");
    exec(a, "DROP TABLE ACRDLOG");
    exec(a, "DROP GENERATOR GEN_ACRDLOG_ID");
    exec(a, "UPDATE CONFIG SET DATAI = 9, DATAI64 = NULL, DATAD = 9, DATAS = '9' WHERE CFGROLE = 1");
  }
  auto m = module();
  m->OpenDB();
  EXPECT_EQ(m->FoundVersion(), 9);
  EXPECT_TRUE(m->Compatible());
  EXPECT_TRUE(m->IsOpen());

  fb::Attachment& a = m->Connection();
  const VersionRow v = versionRow(a);
  EXPECT_EQ(v.i, 10);
  EXPECT_EQ(v.i64, 10);
  EXPECT_EQ(v.d, 10.0);
  EXPECT_EQ(v.s, "10");
  EXPECT_EQ(describeColumns(a, "ACRDLOG"), kExpectedTables.at("ACRDLOG"));
  EXPECT_TRUE(ConstraintExists(a, "PK_ACRDLOG"));
  exec(a, "INSERT INTO ACRDLOG (DTC, DTM) VALUES (1, 1)");
  EXPECT_EQ(scalar(a, "SELECT ID FROM ACRDLOG"), 1);
  EXPECT_EQ(m->CreateConfig(CFGROLE_CONFIGDATA)->VString, "marker");  // the data came along
  m->CloseDB();

  // The pre-upgrade copy: time-stamped name, still version 9.
  const auto copies = backupsNamed("zk2.fdb.iv");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].filename(), "zk2.fdb.iv13122026_034700_123.bak");
  fb::Attachment c = fb::Attachment::open(copies[0]);
  EXPECT_EQ(versionRow(c).i, 9);
  EXPECT_FALSE(RelationExists(c, "ACRDLOG"));
  c.close();
  EXPECT_TRUE(fs::exists(dbFile()));  // a compatible database stays
}

// A file made before the log indexes existed gets them at its next open,
// keeps its rows and its version, and later opens leave it as it is.
TEST_F(DbModule, OlderDatabaseGetsTheLogIndexesOnceAndKeepsItsRows) {
  makeDatabase();
  {
    fb::Attachment a = fb::Attachment::open(dbFile());
    for (int i = 0; i < 50; ++i)
      exec(a, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ) VALUES (" + std::to_string(i) + ", " +
                  std::to_string(i % 7) + ", 1, " + std::to_string(87600 + i % 3 * 100) + ")");
    for (const auto& ix : LogIndexes()) exec(a, "DROP INDEX " + std::string(ix.name));
    ASSERT_EQ(scalar(a, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'IX_'"), 0);
  }
  const auto logIndexCount = [](fb::Attachment& a) {
    return scalar(a,
                  "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME STARTING WITH 'IX_' AND "
                  "COALESCE(RDB$INDEX_INACTIVE, 0) = 0");
  };
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    logLines.clear();
    auto m = module();
    m->OpenDB();
    ASSERT_TRUE(m->Compatible());
    EXPECT_EQ(m->FoundVersion(), 10);
    fb::Attachment& a = m->Connection();
    EXPECT_EQ(logIndexCount(a), int64_t(LogIndexes().size()));
    EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM RDSRAWLOG"), 50);
    EXPECT_EQ(scalar(a, "SELECT SUM(DTC) FROM RDSRAWLOG"), 49 * 50 / 2);
    EXPECT_EQ(m->CreateConfig(CFGROLE_CONFIGDATA)->VString, "marker");
    // Made on the first open only, and never a failure.
    const std::vector<std::string> expected =
        open == 0 ? std::vector<std::string>{"created " + std::to_string(LogIndexes().size()) +
                                             " log indexes in " + dbFile().string()}
                  : std::vector<std::string>{};
    EXPECT_EQ(logLines, expected);
    m->CloseDB();
  }
  EXPECT_FALSE(fs::exists(folder / "backup"));  // nothing moved aside
}

TEST_F(DbModule, InterruptedUpgradeCompletesOnNextStart) {
  makeDatabase();
  {
    // As if the previous run stopped after creating the table.
    fb::Attachment a = fb::Attachment::open(dbFile());
    exec(a, "INSERT INTO ACRDLOG (DTC, DTM) VALUES (5, 5)");
    exec(a, "DROP TRIGGER ACRDLOG_BI0");
    exec(a, "UPDATE CONFIG SET DATAI = 9 WHERE CFGROLE = 1");
  }
  auto m = module();
  m->OpenDB();
  ASSERT_TRUE(m->Compatible());
  fb::Attachment& a = m->Connection();
  EXPECT_TRUE(TriggerExists(a, "ACRDLOG_BI0"));
  // The existing generator was not reset, so new rows do not collide.
  exec(a, "INSERT INTO ACRDLOG (DTC, DTM) VALUES (6, 6)");
  EXPECT_EQ(scalar(a, "SELECT COUNT(DISTINCT ID) FROM ACRDLOG"), 2);
}

TEST_F(DbModule, FailedUpgradePutsTheCopyBack) {
  makeDatabase();
  {
    // An object of the new table's name that is no table: the upgrade's key
    // step fails after it has already created the generator.
    fb::Attachment a = fb::Attachment::open(dbFile());
    exec(a, "DROP TRIGGER ACRDLOG_BI0");
    exec(a, "DROP TABLE ACRDLOG");
    exec(a, "DROP GENERATOR GEN_ACRDLOG_ID");
    exec(a, "CREATE VIEW ACRDLOG (ID) AS SELECT ID FROM CONFIG");
    exec(a, "UPDATE CONFIG SET DATAI = 9 WHERE CFGROLE = 1");
  }
  auto m = module();
  m->OpenDB();
  EXPECT_FALSE(m->Compatible());
  EXPECT_TRUE(m->IsOpen());  // stays open until CloseDB
  EXPECT_FALSE(GeneratorExists(m->Connection(), "GEN_ACRDLOG_ID"));  // the file is the copy again
  EXPECT_EQ(versionRow(m->Connection()).i, 9);
  ASSERT_FALSE(logLines.empty());
  EXPECT_NE(logLines.front().find("upgrading the database from version 9 failed"), std::string::npos);
  m->CloseDB();
  // Refused: moved aside whole, beside its copy.
  EXPECT_FALSE(fs::exists(dbFile()));
  EXPECT_EQ(backupsNamed("zk2.fdb.iv").size(), 2u);
}

TEST_F(DbModule, OtherVersionsAreRefusedAndKept) {
  struct Case {
    const char* what;
    const char* sql;
    int version;
  };
  const Case cases[] = {
      {"no version row", "DELETE FROM CONFIG WHERE CFGROLE = 1", 0},
      {"version 8", "UPDATE CONFIG SET DATAI = 8 WHERE CFGROLE = 1", 8},
      {"version 11", "UPDATE CONFIG SET DATAI = 11 WHERE CFGROLE = 1", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::create_directories(folder);
    makeDatabase();
    {
      fb::Attachment a = fb::Attachment::open(dbFile());
      exec(a, c.sql);
    }
    auto m = module();
    m->OpenDB();
    EXPECT_EQ(m->FoundVersion(), c.version);
    EXPECT_FALSE(m->Compatible());
    EXPECT_TRUE(m->IsOpen());
    EXPECT_TRUE(backupsNamed("zk2.fdb.iv").empty());  // nothing copied or touched while open
    // Readable, but log rows would leave with the file at close: refused.
    EXPECT_EQ(m->ReadList(LIST_PRESETREGIONS, nullptr).size(), 1u);
    const int64_t changes = countRows(*m, "CHANGES");
    TDBList rows{std::make_shared<TChangeRecord>()};
    try {
      m->WriteList(LIST_CHANGES, rows);
      ADD_FAILURE() << "log rows were written";
    } catch (const DbNotCompatibleError& e) {
      EXPECT_NE(std::string(e.what()).find("schema version " + std::to_string(c.version) + ", not 10"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(countRows(*m, "CHANGES"), changes);
    EXPECT_EQ(rows.size(), 1u);
    m->CloseDB();

    // Moved whole into backup/, never deleted; the next start begins afresh.
    EXPECT_FALSE(fs::exists(dbFile()));
    const auto kept = backupsNamed("zk2.fdb.iv");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(markerOf(kept[0]), "marker");
    auto next = module();
    next->OpenDB();
    EXPECT_TRUE(next->Compatible());
    EXPECT_TRUE(next->CreateConfig(CFGROLE_CONFIGDATA)->VBlob.empty());
  }
}

TEST_F(DbModule, ForeignDatabaseIsRefusedAndKept) {
  fs::create_directories(folder / "conf");
  {
    fb::Attachment a = fb::Attachment::create(dbFile());
    exec(a, "CREATE TABLE OTHER (X INTEGER)");
  }
  auto m = module();
  m->OpenDB();
  EXPECT_EQ(m->FoundVersion(), 0);
  EXPECT_FALSE(m->Compatible());
  m->CloseDB();
  ASSERT_EQ(backupsNamed("zk2.fdb.iv").size(), 1u);
  fb::Attachment a = fb::Attachment::open(backupsNamed("zk2.fdb.iv")[0]);
  EXPECT_TRUE(RelationExists(a, "OTHER"));
}

// A settings page the engine cannot read is damage, not version 0: reported
// as such, closed, and left where it is, unchanged.
TEST_F(DbModule, DamagedSettingsPageIsReportedAndLeftInPlace) {
  makeDatabase();
  int64_t config = 0;
  {
    fb::Attachment a = fb::Attachment::open(dbFile());
    config = scalar(a, "SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'CONFIG'");
  }
  const std::string marker = "marker";  // the role-2 row, on the page with the version row
  ASSERT_EQ(damagePages(dbFile(), {reinterpret_cast<const uint8_t*>(marker.data()), marker.size()},
                        [&](const uint8_t* p) { return p[0] == kDataPageType && (p[20] | p[21] << 8) == config; }),
            1u);
  const auto damaged = pagesBeyondBookkeeping(dbFile());
  const auto size = fs::file_size(dbFile());

  auto m = module();
  try {
    m->OpenDB();
    ADD_FAILURE() << "a damaged database opened";
  } catch (const DbDamagedError& e) {
    EXPECT_FALSE(e.engineText().empty());
    EXPECT_EQ(e.engineText().find("SELECT"), std::string::npos) << "the engine's text, not our statement";
    EXPECT_EQ(std::string(e.what()), "the database " + dbFile().string() + " is damaged: " + e.engineText());
  }
  EXPECT_FALSE(m->IsOpen());
  EXPECT_FALSE(m->Compatible());
  TDBList rows{std::make_shared<TChangeRecord>()};
  EXPECT_THROW(m->WriteList(LIST_CHANGES, rows), DbError);
  TDBConfig cell(CFGROLE_CONFIGDATA);
  EXPECT_THROW(m->WriteConfig(&cell), DbError);
  m->CloseDB();
  m.reset();
  // Nothing moved, nothing written: only the engine's attachment bookkeeping
  // differs, which no open of any file can avoid.
  EXPECT_EQ(fs::file_size(dbFile()), size);
  EXPECT_EQ(pagesBeyondBookkeeping(dbFile()), damaged);
  EXPECT_TRUE(filesIn(folder / "backup").empty());

  // The facade tells it apart from an open error and from another version.
  {
    TDBM dbm(folder);
    EXPECT_TRUE(dbm.OpenDamaged());
    EXPECT_FALSE(dbm.OpenInUse());
    EXPECT_FALSE(dbm.Compatible());
    EXPECT_EQ(dbm.OpenError().rfind("the database " + dbFile().string() + " is damaged: ", 0), 0u);
  }
  EXPECT_EQ(pagesBeyondBookkeeping(dbFile()), damaged);
}

// A cell the engine cannot read is an error ReadConfig reports; a missing
// cell is none. Either way the cell holds its defaults.
TEST_F(DbModule, UnreadableCellIsReportedMissingCellIsNot) {
  std::vector<uint8_t> payload(20000);
  std::mt19937 random(7);
  for (auto& b : payload) b = uint8_t(random());  // no compression: the blob spans pages of its own
  {
    auto m = seededModule();
    m->OpenDB();
    TDBConfig w(CFGROLE_CONFIGDATA);
    w.VBlob = payload;
    w.VInt = 7;
    m->WriteConfig(&w);
    m->CloseDB();
  }
  const std::vector<uint8_t> stored = CompressStream(payload);
  ASSERT_GE(damagePages(dbFile(), std::span(stored).subspan(8000, 64), [](const uint8_t* p) {
              return p[0] != kDataPageType;
            }),
            1u);

  auto m = module();
  m->OpenDB();
  EXPECT_TRUE(m->Compatible());  // the version row does not touch that blob
  TDBConfig missing(40);
  missing.VInt = 5;
  EXPECT_NO_THROW(m->ReadConfig(&missing));
  EXPECT_EQ(missing.VInt, 0);
  EXPECT_TRUE(missing.VBlob.empty());

  TDBConfig cell(CFGROLE_CONFIGDATA);
  try {
    m->ReadConfig(&cell);
    ADD_FAILURE() << "an unreadable cell read";
  } catch (const DbConfigReadError& e) {
    EXPECT_FALSE(e.engineText().empty());
    EXPECT_EQ(std::string(e.what()), "the settings cell of role 2 could not be read: " + e.engineText());
  }
  EXPECT_EQ(cell.VInt, 0);
  EXPECT_TRUE(cell.VBlob.empty());
  EXPECT_TRUE(logLines.empty());

  // A caller that only wants a value gets the defaults, and the log says why.
  const auto value = m->CreateConfig(CFGROLE_CONFIGDATA);
  EXPECT_TRUE(value->VBlob.empty());
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("role 2 could not be read"), std::string::npos) << logLines[0];
}

TEST_F(DbModule, SettingsCellsRoundTripCompressed) {
  auto m = seededModule();
  m->OpenDB();
  fb::Attachment& a = m->Connection();
  std::vector<uint8_t> big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t((i * i) >> 3);
  struct Case {
    int role;
    std::vector<uint8_t> blob;
    int32_t vi;
    int64_t vi64;
    double vd;
    std::string vs;
  };
  const std::vector<Case> cases = {
      {CFGROLE_CONFIGDATA, std::vector<uint8_t>(402, 0xA5), 0, 0, 0.0, ""},
      {CFGROLE_ANTENNA, big, 0, 0, 0.0, ""},
      {CFGROLE_VISUALCONFIG, std::vector<uint8_t>(263, 7), 0, 0, 0.0, ""},
      {40, {}, -5, int64_t(1) << 50, -0.125, "t\xC3\xA9xt 'quoted'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_TRUE(m->CreateConfig(c.role)->VBlob.empty());  // no row yet: empty, the caller's defaults apply
    TDBConfig w(c.role);
    w.VBlob = c.blob;
    w.VInt = c.vi;
    w.VInt64 = c.vi64;
    w.VDouble = c.vd;
    w.VString = c.vs;
    m->WriteConfig(&w);
    m->WriteConfig(&w);  // the second write updates the same row
    EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM CONFIG WHERE CFGROLE = " + std::to_string(c.role)), 1);
    auto r = m->CreateConfig(c.role);
    EXPECT_EQ(r->ID(), c.role);
    EXPECT_EQ(r->VBlob, c.blob);
    EXPECT_EQ(r->VInt, c.vi);
    EXPECT_EQ(r->VInt64, c.vi64);
    EXPECT_EQ(r->VDouble, c.vd);
    EXPECT_EQ(r->VString, c.vs);

    // Stored as one zlib stream; an empty blob as the stream of no bytes.
    fb::Transaction tr(a);
    fb::Statement s(tr, "SELECT DATAB FROM CONFIG WHERE CFGROLE = ?");
    s.set(0, int64_t(c.role));
    s.execute();
    ASSERT_TRUE(s.next());
    const fb::Blob raw = s.getBlob(0);
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw[0], 0x78);
    EXPECT_EQ(DecompressStream(raw, 1 << 20), c.blob);
  }
  EXPECT_TRUE(logLines.empty());
}

TEST_F(DbModule, DamagedSettingsCellGivesDefaultsAndIsLogged) {
  auto m = seededModule();
  m->OpenDB();
  fb::Attachment& a = m->Connection();
  {
    fb::Transaction tr(a);
    fb::Statement s(tr, "INSERT INTO CONFIG (CFGROLE, DATAI, DATAB) VALUES (2, 42, ?)");
    s.setBlob(0, std::vector<uint8_t>{0x78, 0x9C, 1, 2, 3, 4, 5});
    s.execute();
    tr.commit();
  }
  auto c = m->CreateConfig(CFGROLE_CONFIGDATA);
  EXPECT_TRUE(c->VBlob.empty());
  EXPECT_EQ(c->VInt, 42);  // the plain columns still read
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("role 2"), std::string::npos) << logLines[0];
}

TEST_F(DbModule, TwoRowsOfOneRoleReadTheLastAndBothAreWritten) {
  auto m = seededModule();
  m->OpenDB();
  fb::Attachment& a = m->Connection();
  exec(a, "INSERT INTO CONFIG (CFGROLE, DATAS) VALUES (6, 'first')");
  exec(a, "INSERT INTO CONFIG (CFGROLE, DATAS) VALUES (6, 'second')");
  EXPECT_EQ(m->CreateConfig(CFGROLE_VISUALCONFIG)->VString, "second");
  TDBConfig w(CFGROLE_VISUALCONFIG);
  w.VString = "both";
  m->WriteConfig(&w);
  EXPECT_EQ(names(a, "SELECT DATAS FROM CONFIG WHERE CFGROLE = 6"), std::set<std::string>{"both"});
  EXPECT_EQ(scalar(a, "SELECT COUNT(*) FROM CONFIG WHERE CFGROLE = 6"), 2);
}

TEST_F(DbModule, NilCellsAndClosedDatabase) {
  auto m = module();
  m->ReadConfig(nullptr);
  m->WriteConfig(nullptr);
  TDBConfig c(CFGROLE_CONFIGDATA);
  EXPECT_THROW(m->ReadConfig(&c), DbError);
  EXPECT_THROW(m->WriteConfig(&c), DbError);
  EXPECT_FALSE(fs::exists(folder / "conf"));  // nothing opened, nothing created
}

TEST_F(DbModule, BackupThenRestoreRoundTrips) {
  auto m = seededModule();
  m->OpenDB();
  TDBConfig c(CFGROLE_CONFIGDATA);
  c.VBlob.assign(402, 1);
  m->WriteConfig(&c);

  std::vector<std::string> progress;
  const std::string bak = m->BackupDatabase([&](const std::string& l) { progress.push_back(l); });
  EXPECT_EQ(fs::path(bak), folder / "backup" / "zk2.fdb.13122026_034700_123.bak");
  EXPECT_TRUE(fs::is_regular_file(bak));
  EXPECT_FALSE(progress.empty());
  EXPECT_TRUE(m->IsOpen());

  c.VBlob.assign(402, 2);
  m->WriteConfig(&c);
  progress.clear();
  m->RestoreDatabase(bak, [&](const std::string& l) { progress.push_back(l); }, false);
  EXPECT_TRUE(m->IsOpen());
  EXPECT_TRUE(m->Compatible());
  EXPECT_EQ(m->CreateConfig(CFGROLE_CONFIGDATA)->VBlob, std::vector<uint8_t>(402, 1));

  // The replaced database is parked in backup/ until the module ends.
  EXPECT_EQ(filesIn(folder / "conf"), std::vector<fs::path>{"zk2.fdb"});
  const std::vector<fs::path> expected = {"zk2.fdb.13122026_034700_123.bak", "~ZK2TMP_13122026034700124_zk2.fdb"};
  EXPECT_EQ(filesIn(folder / "backup"), expected);
  m.reset();
  EXPECT_EQ(filesIn(folder / "backup"), std::vector<fs::path>{"zk2.fdb.13122026_034700_123.bak"});
}

TEST_F(DbModule, BackupOfAClosedDatabaseLeavesItClosed) {
  makeDatabase();
  auto m = module();
  m->OpenDB();
  m->CloseDB();
  const std::string bak = m->BackupDatabase(nullptr);
  EXPECT_TRUE(fs::is_regular_file(bak));
  EXPECT_FALSE(m->IsOpen());
  // A failed backup reports the error and leaves the database as it was.
  fs::remove(dbFile());
  EXPECT_THROW(m->BackupDatabase(nullptr), DbError);
  EXPECT_EQ(filesIn(folder / "backup").size(), 1u);  // no partial file
}

TEST_F(DbModule, EveryRestoreFailureKeepsTheLiveDatabase) {
  auto m = seededModule();
  m->OpenDB();
  TDBConfig c(CFGROLE_CONFIGDATA);
  c.VString = "live";
  m->WriteConfig(&c);
  fs::create_directories(folder / "backup");
  const fs::path junk = folder / "backup" / "junk.bak";
  {
    std::ofstream f(junk, std::ios::binary);
    for (int i = 0; i < 100000; ++i) f.put(char(i * 13));
  }

  struct Case {
    const char* what;
    std::function<std::string()> prepare;  // gives the backup file to restore
  };
  const Case cases[] = {
      {"missing backup file", [&] { return (folder / "backup" / "none.bak").string(); }},
      {"backup that is no backup", [&] { return junk.string(); }},
      {"live file cannot be parked",
       [&] {
         // Occupy the exact name the restore will park the database under.
         const auto name = "~ZK2TMP_" +
                           TDBMFB::FormatStamp(clock.base + std::chrono::milliseconds(clock.step), false) +
                           "_zk2.fdb";
         fs::create_directories(folder / "conf" / name / "inside");
         return junk.string();
       }},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    const std::string from = cs.prepare();
    EXPECT_THROW(m->RestoreDatabase(from, nullptr, false), DbError);
    EXPECT_TRUE(m->IsOpen());
    EXPECT_TRUE(m->Compatible());
    EXPECT_EQ(m->CreateConfig(CFGROLE_CONFIGDATA)->VString, "live");
    // No partial target and no parked file left behind.
    for (const auto& f : filesIn(folder / "conf")) {
      if (f == "zk2.fdb") continue;
      EXPECT_TRUE(fs::is_directory(folder / "conf" / f)) << f;
    }
    for (const auto& f : filesIn(folder / "backup")) EXPECT_EQ(f.string().find("~ZK2TMP_"), std::string::npos) << f;
  }
}

TEST_F(DbModule, CleanUpDeletesOnlyItsOwnParkedFiles) {
  makeDatabase();
  const std::string parked = "~ZK2TMP_13122026034700123_zk2.fdb";
  fs::create_directories(folder / "backup" / "sub");
  for (const auto& n : {parked, std::string("~ZK2TMP_1312_zk2.fdb"), "x" + parked, parked + ".bak"})
    std::ofstream(folder / "backup" / n) << "x";
  std::ofstream(folder / "backup" / "sub" / parked) << "x";
  std::ofstream(folder / "conf" / parked) << "x";  // not parked by this run: may be someone's only copy
  module().reset();
  EXPECT_FALSE(fs::exists(folder / "backup" / parked));
  EXPECT_TRUE(fs::exists(folder / "backup" / "~ZK2TMP_1312_zk2.fdb"));
  EXPECT_TRUE(fs::exists(folder / "backup" / ("x" + parked)));
  EXPECT_TRUE(fs::exists(folder / "backup" / (parked + ".bak")));
  EXPECT_TRUE(fs::exists(folder / "backup" / "sub" / parked));
  EXPECT_TRUE(fs::exists(folder / "conf" / parked));
}

TEST_F(DbModule, SecondProcessIsToldTheDatabaseIsInUse) {
  makeDatabase();
  DbChild holder("hold", dbFile());
  int32_t ready = 0;
  ASSERT_TRUE(holder.read(ready));
  {
    TDBMFB::Options o;
    o.now = [this] { return clock(); };
    TDBM dbm(std::make_shared<TDBMFB>(folder, o));
    EXPECT_TRUE(dbm.OpenInUse());
    EXPECT_NE(dbm.OpenError().find("database in use by another instance of the program"), std::string::npos)
        << dbm.OpenError();
    EXPECT_FALSE(dbm.Compatible());
  }  // closing the facade must not move or delete what it never opened
  EXPECT_TRUE(fs::is_regular_file(dbFile()));
  EXPECT_FALSE(fs::exists(folder / "backup"));
  holder.stop();
  auto m = module();
  m->OpenDB();
  EXPECT_TRUE(m->Compatible());
  EXPECT_EQ(m->CreateConfig(CFGROLE_CONFIGDATA)->VString, "marker");
}

TEST_F(DbModule, FacadeForwardsToTheFirebirdModule) {
  {
    TDBM dbm(folder);
    EXPECT_TRUE(dbm.OpenError().empty());
    EXPECT_TRUE(dbm.Compatible());
    TDBConfig c(CFGROLE_ANTENNA);
    c.VBlob = {9, 8, 7};
    dbm.WriteConfig(&c);
    EXPECT_EQ(dbm.CreateConfig(CFGROLE_ANTENNA)->VBlob, c.VBlob);
    std::string seen;
    dbm.SetOnDateTimeFormat([&](double, bool, bool, bool, std::string& s) { s = "fmt"; });
    dbm.GetOnDateTimeFormat()(0, true, true, false, seen);
    EXPECT_EQ(seen, "fmt");
    EXPECT_EQ(dbm.GetDataSet(7), nullptr);
  }
  // The facade closed the file: another module opens it and finds the data.
  auto m = module();
  m->OpenDB();
  EXPECT_EQ(m->CreateConfig(CFGROLE_ANTENNA)->VBlob, (std::vector<uint8_t>{9, 8, 7}));
}

TEST(DbFacade, WithoutAModuleAnswersDefaults) {
  TDBM dbm(std::shared_ptr<ICustomDataBaseModule>{});
  EXPECT_TRUE(dbm.Compatible());
  EXPECT_TRUE(dbm.OpenError().empty());
  EXPECT_TRUE(dbm.ReadList(LIST_PRESETS, nullptr).empty());
  EXPECT_TRUE(dbm.ReadListDistinct(LIST_CHANGES, "DCID", "DCID", TFieldType::ftInteger, TFieldType::ftInteger, nullptr)
                  .empty());
  EXPECT_TRUE(dbm.GetRecords(LIST_RDSRAWLOG, 10, 0, nullptr, "").empty());
  TDBList l;
  EXPECT_EQ(dbm.FindList(LIST_PRESETS, l, 1), -1);
  EXPECT_EQ(dbm.GetRecordsCount(LIST_RDSRAWLOG), 0);
  EXPECT_EQ(dbm.GetDataSet(DATASET_RDSRAWLOG), nullptr);
  EXPECT_EQ(dbm.BackupDatabase(nullptr), "");
  EXPECT_TRUE(dbm.CreateConfig(CFGROLE_CONFIGDATA)->VBlob.empty());
  EXPECT_FALSE(dbm.GetOnDateTimeFormat());
}

}  // namespace
}  // namespace zk::db
