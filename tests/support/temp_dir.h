/*
 * Each object owns one randomly named folder from construction to destruction, and callers get
 * paths inside it through path() or str().
 */
#pragma once
// A fresh folder under the system temp folder, removed with its contents.
#include <filesystem>
#include <random>
#include <string>

namespace zk::test {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    // The name joins two random_device draws after "zk_test_", so tests running at the same time
    // get different folders.
    path_ =
        std::filesystem::temp_directory_path() / ("zk_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The error_code form of remove_all reports failure without throwing, so the destructor never
    // throws.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted so that only one object removes the folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str(const std::string& name = "") const {
    return name.empty() ? path_.string() : (path_ / name).string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zk::test
