/*
 * Chooses the folder for the database and backups: the executable's own folder when writable, else
 * an absolute XDG data folder, else one under HOME, else a per-user temporary folder.
 */
#include "storage/db/data_folder.h"

#include <unistd.h>

#include <cstdlib>

namespace zk::db {

std::filesystem::path DataFolderFor(const std::filesystem::path& exeDir, bool exeDirWritable) {
  if (!exeDir.empty() && exeDirWritable) return exeDir;
  // XDG says a relative value is to be ignored.
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return std::filesystem::path(x) / "zk";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "zk";
  // The numeric user id in the name keeps users from sharing one folder.
  return std::filesystem::temp_directory_path() / ("zk-" + std::to_string(getuid()));
}

std::filesystem::path DefaultDataFolder() {
  std::error_code ec;
  // On failure dir stays empty, which forces the per-user choice.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const auto dir = ec ? std::filesystem::path() : exe.parent_path();
  return DataFolderFor(dir, !dir.empty() && access(dir.c_str(), W_OK) == 0);
}

}  // namespace zk::db
