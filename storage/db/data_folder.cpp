#include "storage/db/data_folder.h"

#include <unistd.h>

#include <cstdlib>

namespace zk::db {

std::filesystem::path DefaultDataFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const auto dir = exe.parent_path();
    if (!dir.empty() && access(dir.c_str(), W_OK) == 0) return dir;
  }
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "zk";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zk";
  return std::filesystem::temp_directory_path() / ("zk-" + std::to_string(getuid()));
}

}  // namespace zk::db
