#pragma once
// A ready database for cases whose subject is not the program's first start.
//
// Building the schema (some eighty DDL commits) costs about a second of the
// engine's work and more wall time on a busy machine, in every case that
// needs a database. The first case of a test build builds it once, through
// the module's own first start into a folder of its own, and keeps the file
// beside the test program; every later case copies that file into its data
// folder, where the module then opens it as it opens any existing database.
// The file is named after the test program's size and time, so a rebuilt
// program builds a new one and never meets a database of an older schema.
// Cases about the first start itself (creation, its failures, a start after
// the file was moved aside) keep creating it. ZK_TEST_NO_DB_SEED=1 makes
// every case create its database as the program does (to compare the two).
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "storage/db/dbm_fb.h"

namespace zk::test {

namespace db_seed_detail {

namespace fs = std::filesystem;

inline fs::path TemplateFile() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  struct stat st {};
  if (ec || ::stat(exe.c_str(), &st) != 0) throw std::runtime_error("database seed: the test program is not found");
  const std::string key = std::to_string(st.st_size) + "_" + std::to_string(st.st_mtim.tv_sec) + "_" +
                          std::to_string(st.st_mtim.tv_nsec);
  return exe.parent_path() / "db_seed" / exe.filename() / (key + ".fdb");
}

// Builds the template through the module's own first start. Several test
// processes may do so at once: each builds in a folder of its own and moves
// its complete file into place, so a reader only ever finds a whole file.
inline void BuildTemplate(const fs::path& file) {
  static std::atomic<int> counter{0};
  const fs::path dir = file.parent_path();
  const fs::path work = dir / ("building_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work);
  fs::path built;
  {
    db::TDBMFB m(work);
    m.OpenDB();
    if (!m.Compatible()) throw std::runtime_error("database seed: a new database is not compatible");
    m.CloseDB();
    built = m.DatabasePath();
  }
  fs::rename(built, file);
  fs::remove_all(work, ec);
  // Templates of earlier builds of this program are of no further use.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::error_code ec2;
    if (e.path().extension() == ".fdb" && e.path() != file) fs::remove(e.path(), ec2);
  }
}

}  // namespace db_seed_detail

// Puts an empty database of the current schema where a module over
// dataFolder looks for it, as the program's first start would leave it;
// a database already there is left as it is.
inline void SeedDatabase(const std::filesystem::path& dataFolder) {
  namespace fs = std::filesystem;
  if (const char* off = std::getenv("ZK_TEST_NO_DB_SEED"); off && *off && std::string(off) != "0") return;
  const fs::path target = db::TDBMFB(dataFolder).DatabasePath();
  if (fs::exists(target)) return;
  const fs::path file = db_seed_detail::TemplateFile();
  if (!fs::exists(file)) {
    fs::create_directories(file.parent_path());
    db_seed_detail::BuildTemplate(file);
  }
  fs::create_directories(target.parent_path());
  fs::copy_file(file, target, fs::copy_options::none);
}

}  // namespace zk::test
