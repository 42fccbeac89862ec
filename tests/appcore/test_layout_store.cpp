// The layouts in a temporary embedded database: the first start writes the
// built-in layouts and "Current Layout", a second start finds them again,
// and outside tools count the rows.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "app/core/layout_manager.h"
#include "app/core/layout_store.h"
#include "storage/db/db_records.h"
#include "storage/test_db_util.h"

namespace zk::app {
namespace {

using db::testing::DbFolderTest;
namespace fs = std::filesystem;

// Counts the layout rows that reach the database.
class LayoutCountingModule : public db::TDBMFB {
 public:
  using TDBMFB::TDBMFB;
  int layoutRows = 0;
  void WriteList(int listId, db::TDBList& list) override {
    if (listId == db::LIST_LAYOUTS) layoutRows += static_cast<int>(list.size());
    TDBMFB::WriteList(listId, list);
  }
};

class LayoutStoreDb : public DbFolderTest {
 protected:
  // One start: load, then (as at shutdown) write every layout again.
  void start(const std::function<void(TLayoutManager&, TCustomLayout*)>& session = {}) {
    db::TDBMFB::Options o;
    o.now = [this] { return clock(); };
    zk::test::SeedDatabase(folder);
    auto m = std::make_unique<LayoutCountingModule>(folder, o);
    m->OpenDB();
    TLayoutStore store(*m, [this](const std::string& s) { storeLog.push_back(s); });
    TLayoutManager mgr;
    store.Connect(mgr);
    TCustomLayout* current = store.Load(mgr, BuiltInLayoutsXML(), 46100.5);
    if (session) session(mgr, current);
    mgr.WriteLayouts();
    dbFile = m->DatabasePath();
    rowsWritten = m->layoutRows;
  }
  db::TDBList rows() {
    auto m = module();
    m->OpenDB();
    return m->ReadList(db::LIST_LAYOUTS, nullptr);
  }
  static const db::TLayoutRecord& row(const db::TDBList& l, size_t i) {
    return *static_cast<const db::TLayoutRecord*>(l[i].get());
  }
  fs::path dbFile;
  std::vector<std::string> storeLog;
  int rowsWritten = 0;
};

TEST_F(LayoutStoreDb, FirstStartWritesEveryLayoutAndASecondStartKeepsTheCurrentOne) {
  int currentID = 0;
  start([&](TLayoutManager& mgr, TCustomLayout* current) {
    currentID = current->ID;
    EXPECT_GT(currentID, 0);
    EXPECT_EQ(mgr.LayoutCount(), 141);
    // The session: the user moved the main window, saved and removed layouts.
    current->X = 12;
    current->FindLayoutByLTYPE(13)->Flags = 6;
    TCustomLayout* saved = mgr.AddLayout(-1);
    saved->LTYPE = kLTypeUserLayout, saved->Flags = 1, saved->Name = "Mine";
    TCustomLayout* gone = mgr.AddLayout(-1);
    gone->LTYPE = kLTypeUserLayout, gone->Name = "Gone";
    saved->AssignChildren(*current);
    mgr.WriteLayouts();
    mgr.DelLayout(gone);
  });
  db::TDBList first = rows();
  EXPECT_EQ(first.size(), 141u + 18u);
  EXPECT_TRUE(storeLog.empty());

  start([&](TLayoutManager& mgr, TCustomLayout* current) {
    EXPECT_EQ(current->ID, currentID);
    EXPECT_EQ(current->X, 12);
    EXPECT_EQ(current->FindLayoutByLTYPE(13)->Flags, 6u);
    EXPECT_EQ(current->LayoutCount(), 17);
    ASSERT_NE(mgr.FindLayoutByName("mine"), nullptr);
    EXPECT_EQ(mgr.FindLayoutByName("mine")->LayoutCount(), 17);
    EXPECT_EQ(mgr.FindLayoutByName("Gone"), nullptr);
  });
  db::TDBList second = rows();
  ASSERT_EQ(second.size(), first.size());  // found again, nothing added
  // Top-level layouts first (ordered by parent and place), every child after its parent's row.
  for (size_t i = 0; i < second.size(); ++i) EXPECT_EQ(row(second, i).PID == 0, i < 10) << i;
}

TEST_F(LayoutStoreDb, OnlyNewAndChangedRowsAreWritten) {
  start();
  EXPECT_EQ(rowsWritten, 141);  // a first start stores every layout once
  // The second start numbers the top-level layouts' places as it read them
  // (the first numbered them in the order they were made).
  start();
  EXPECT_LE(rowsWritten, 10);
  // From then on a session that changes nothing writes nothing, at its
  // start or its end.
  start();
  EXPECT_EQ(rowsWritten, 0);
  // One window moved: that row and no other.
  int moved = 0;
  start([&](TLayoutManager&, TCustomLayout* current) { moved = current->FindLayoutByLTYPE(13)->X += 5; });
  EXPECT_EQ(rowsWritten, 1);
  start([&](TLayoutManager&, TCustomLayout* current) { EXPECT_EQ(current->FindLayoutByLTYPE(13)->X, moved); });
  EXPECT_EQ(rowsWritten, 0);
  EXPECT_EQ(rows().size(), 141u);
}

TEST_F(LayoutStoreDb, IsqlCountsTheRowsOfAFirstStart) {
  start();
  fs::path isql;
  for (const char* c : {"/usr/bin/isql-fb", "/usr/lib/firebird/3.0/bin/isql"})
    if (fs::exists(c)) isql = c;
  if (isql.empty()) GTEST_SKIP() << "isql-fb is not installed (firebird3.0-utils)";
  const fs::path script = folder / "count.sql";
  std::ofstream(script) << "SET LIST ON;\n"
                           "SELECT COUNT(*) AS N FROM LAYOUTS;\n"
                           "SELECT COUNT(*) AS C FROM LAYOUTS L JOIN LAYOUTS P ON L.PARENTID = P.ID "
                           "WHERE P.LTYPE = -1 AND P.LAYOUTNAME = 'Current Layout' AND P.WIDTH = 1280;\n"
                           "SELECT FLAGS AS F FROM LAYOUTS WHERE LTYPE = 2 AND PARENTID = 0;\n";
  std::string out;
  const std::string cmd =
      "'" + isql.string() + "' -user SYSDBA -q -i '" + script.string() + "' '" + dbFile.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ASSERT_EQ(::pclose(p), 0) << out;
  std::string flat;  // one space between the fields, whatever width isql pads to
  for (char c : out)
    if (!std::isspace(static_cast<unsigned char>(c)))
      flat += c;
    else if (!flat.empty() && flat.back() != ' ')
      flat += ' ';
  EXPECT_NE(flat.find("N 141 "), std::string::npos) << out;
  EXPECT_NE(flat.find("C 17 "), std::string::npos) << out;
  EXPECT_NE(flat.find("F 49 "), std::string::npos) << out;
}

}  // namespace
}  // namespace zk::app
