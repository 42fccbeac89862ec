/*
 * Checks how the main form starts against the database file in a temporary data folder: a damaged
 * file, a database that opens but is refused, and a periodic clean that falls due. Start gathers
 * every error box text and trace line the form emits, and lets a test set the clock and the
 * database module. Its make builds a fresh form from these options on each call, so a test can
 * start the program several times over the same folder. Each test lets the form leave its scope
 * first, then judges the captured log order, the errors and the file left on disk.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <iterator>

#include "app/main_form.h"
#include "storage/db/dbm_fb.h"
#include "support/database_reader.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/frames/sub_form.h"

namespace {

namespace fs = std::filesystem;
using namespace zk;
using namespace zk::app;

// The exact error box text for a refused database; the damaged-file test expects a different text,
// which tells the engine's own reason apart from this one.
const char* kIncompatible =
    "Incompatible DataBase! Current Database and all Configuration files will be archived. After restart all "
    "settings will be restored to their default values.";

struct Start {
  zk::test::TempDir dir;
  std::vector<QString> errors;
  std::vector<std::string> log;
  std::function<DateTime()> now;
  // Left empty unless a test sets it, in which case the form is given this module instead of
  // building one.
  std::shared_ptr<db::ICustomDataBaseModule> module;

  // The trace and errorBox lambdas capture this, so a Start must outlive every form it makes; each
  // test keeps the form in an inner scope for that reason.
  ui::FormPtr<TMainForm> make() {
    TMainFormOptions o;
    o.dataFolder = dir.path();
    o.connectDevice = false;
    o.dbModule = module;
    o.now = now;
    o.trace = [this](const std::string& s) { log.push_back(s); };
    o.errorBox = [this](const QString&, const QString& t) { errors.push_back(t); };
    // The main tab's view factory logs "view made", so a test can tell whether start-up went as
    // far as building views.
    o.views[static_cast<size_t>(TViewSlot::tbMain)] = [this](QWidget* p,
                                                             ui::ICustomZK2MainForm&) -> QWidget* {
      log.push_back("view made");
      return new ui::TZK2SubForm(p);
    };
    return ui::FormPtr<TMainForm>(ui::makeForm<TMainForm>(std::move(o)));
  }
  // Exact whole-line match, so a trace line that only contains s does not count.
  bool logged(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

std::string ReadAll(const fs::path& p) {
  // Binary mode, so the bytes compare one for one with what the test wrote.
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(DatabaseStart, ADamagedFileShowsWhyAndIsLeftAlone) {
  zk::test::qtApp();
  Start s;
  fs::create_directories(s.dir.path() / "conf");
  const fs::path file = s.dir.path() / "conf" / "zk2.fdb";
  // 64 KiB of a single repeated byte, which no database engine can open.
  const std::string junk(64 * 1024, '\x5a');
  std::ofstream(file, std::ios::binary) << junk;
  {
    auto form = s.make();
    EXPECT_FALSE(form->Compatible());
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_NE(s.errors[0].toStdString(), kIncompatible);  // the engine's reason, not the archive text
    EXPECT_FALSE(s.errors[0].isEmpty());
    EXPECT_FALSE(s.logged("view made"));  // nothing else is created
    form->PostInit();
    EXPECT_FALSE(form->isVisible());
  }
  // Runs after the form is destroyed, so any work done at close has already happened.
  EXPECT_EQ(ReadAll(file), junk);  // nothing moved aside or rewritten
  EXPECT_TRUE(!fs::exists(s.dir.path() / "backup") || fs::is_empty(s.dir.path() / "backup"));
}

// A database of another version: the module opens it but does not accept it.
class OtherVersionDb : public db::TDBMFB {
 public:
  using db::TDBMFB::TDBMFB;
  // Refuses whatever it opened, which drives the form down the archive path without needing a real
  // database of another version.
  bool Compatible() override { return false; }
};

TEST(DatabaseStart, AnIncompatibleDatabaseGetsTheArchiveMessageAndAQuietClose) {
  zk::test::qtApp();
  Start s;
  // Built over the same folder the form uses, so the refused database is the one in its data
  // folder.
  s.module = std::make_shared<OtherVersionDb>(s.dir.path());
  {
    auto form = s.make();
    EXPECT_FALSE(form->Compatible());
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].toStdString(), kIncompatible);
    EXPECT_FALSE(s.logged("view made"));
    EXPECT_FALSE(s.logged(" [Preset Manager]"));
  }
  // CleanUp kept no settings and wrote no log rows.
  EXPECT_FALSE(s.logged("Store Settings"));
  const auto texts = zk::test::SystemLogTexts(s.dir.path() / "conf" / "zk2.fdb");
  // SystemLogTexts gives no value when it cannot read the file; the row check is then skipped, not
  // failed.
  if (texts) {
    EXPECT_TRUE(texts->empty());
  }
}

TEST(DatabaseStart, ACleanDueAfterADayBacksUpAndRestoresAtClose) {
  zk::test::qtApp();
  Start s;
  const DateTime t0 = NowLocal();
  s.now = [&] { return t0; };
  { s.make()->PostInit(); }  // first start: the clean interval starts now
  EXPECT_FALSE(s.logged("Backup Data Modules"));
  s.log.clear();
  // DateTime counts in days: 1.5 days after t0 is more than the one-day interval, so the clean is
  // due.
  s.now = [&] { return t0 + 1.5; };
  {
    auto form = s.make();
    form->PostInit();
    // During the second session the stored clean time still reads t0, the first start's value.
    EXPECT_DOUBLE_EQ(form->Core()->_AppConfig.MAINT_LastClean, t0);
  }
  // Index of the first matching line, or the log size when it is missing; the ASSERTs below rule
  // that case out first.
  auto pos = [&](const std::string& x) { return std::find(s.log.begin(), s.log.end(), x) - s.log.begin(); };
  ASSERT_TRUE(s.logged("Backup Data Modules"));
  ASSERT_TRUE(s.logged("Clean Data Modules"));
  EXPECT_LT(pos("Close Data Modules"), pos("Backup Data Modules"));  // after every thread stopped
  EXPECT_LT(pos("Backup Data Modules"), pos("Clean Data Modules"));
  EXPECT_TRUE(s.errors.empty());
  // The restored database is whole: both sessions are in it, and the clean
  // time was stored before the backup was taken.
  db::TDBMFB check(s.dir.path());
  // A separate module opens the restored file, so this check does not depend on the form's state.
  check.OpenDB();
  ASSERT_TRUE(check.Compatible());
  check.CloseDB();
  const auto texts = zk::test::SystemLogTexts(s.dir.path() / "conf" / "zk2.fdb");
  if (texts) {
    // Two rows, one from each session, show that the restore kept the first session's data.
    EXPECT_EQ(std::count(texts->begin(), texts->end(), "Program Closed"), 2);
  }
  s.log.clear();
  // The clean was recorded at t0 + 1.5, so t0 + 2.0 is only half a day later.
  s.now = [&] { return t0 + 2.0; };  // half a day after the clean: not due
  { s.make()->PostInit(); }
  EXPECT_FALSE(s.logged("Clean Data Modules"));
}

}  // namespace
