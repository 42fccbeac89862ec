#pragma once
// Shared pieces of the database tests: a temporary data folder per test, a
// stepping wall clock for generated file names, and child processes that
// work on a database of their own (each attaches by itself).
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/db/dbm_fb.h"
#include "support/db_seed.h"

namespace zk::db::testing {

namespace fs = std::filesystem;

inline fs::path makeTempFolder(const std::string& tag) {
  static std::atomic<int> counter{0};
  const auto dir = fs::temp_directory_path() /
                   ("zk_db_" + tag + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::vector<uint8_t> readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Rows of table in the module's database, with an optional condition.
inline int64_t countRows(TDBMFB& module, const std::string& table, const std::string& where = "") {
  fb::Transaction tr(module.Connection());
  int64_t n = -1;
  {
    fb::Statement s(tr, "SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where));
    s.execute();
    if (s.next()) n = s.getInt(0);
  }
  tr.commit();
  return n;
}

// 13 Dec 2026 03:47:00.123 local plus one millisecond per call, so every
// generated name is known and distinct.
struct SteppingClock {
  std::chrono::system_clock::time_point base;
  int64_t step = 0;
  SteppingClock() {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = 3;
    tm.tm_min = 47;
    tm.tm_isdst = -1;
    base = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(123);
  }
  std::chrono::system_clock::time_point operator()() { return base + std::chrono::milliseconds(step++); }
};

class DbFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { folder = makeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // A module over the test's folder with a stepping clock and captured log.
  std::unique_ptr<TDBMFB> module() {
    TDBMFB::Options o;
    o.now = [this] { return clock(); };
    o.log = [this](const std::string& m) { logLines.push_back(m); };
    return std::make_unique<TDBMFB>(folder, o);
  }
  // The same over a folder that already holds an empty database of the
  // current schema (see support/db_seed.h): for cases whose subject is not
  // the first start.
  std::unique_ptr<TDBMFB> seededModule() {
    zk::test::SeedDatabase(folder);
    return module();
  }
  std::vector<fs::path> filesIn(const fs::path& dir) const {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path folder;
  SteppingClock clock;
  std::vector<std::string> logLines;
};

// A child process running one of the modes in test_db_child.cpp on a
// database file. The child reports over a pipe; stop() closes its input
// (it then detaches and exits) and waits.
class DbChild {
 public:
  DbChild(const std::string& mode, const fs::path& database);
  ~DbChild();
  // Reads one 32-bit report; false at end of stream.
  bool read(int32_t& v);
  void kill9();
  void stop();

 private:
  pid_t pid_ = -1;
  int fromChild_ = -1;
  int toChild_ = -1;
};

}  // namespace zk::db::testing
