#pragma once
// A database module on a fresh file in the temporary folder, for the
// database benchmarks; the file goes when the object does.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "storage/db/dbm_fb.h"

namespace zk::bench {

struct TempDbModule {
  explicit TempDbModule(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path lock = fs::temp_directory_path() / ("zk_bench_lock_" + std::to_string(getuid()));
    fs::create_directories(lock);
    setenv("FIREBIRD_LOCK", lock.c_str(), 0);
    folder = fs::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    db::TDBMFB::Options o;
    o.log = [](const std::string&) {};
    module = std::make_unique<db::TDBMFB>(folder, o);
    module->OpenDB();
  }
  ~TempDbModule() {
    module.reset();
    std::filesystem::remove_all(folder);
  }
  TempDbModule(const TempDbModule&) = delete;
  TempDbModule& operator=(const TempDbModule&) = delete;

  std::filesystem::path folder;
  std::unique_ptr<db::TDBMFB> module;
};

}  // namespace zk::bench
