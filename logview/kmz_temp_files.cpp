/*
 * Names, places and clears the hidden temporary files of the KMZ export. TempFolder picks where
 * they go, TempFileName names them with a time stamp, and RemoveTempFiles later deletes whatever
 * bears either marker, counting the deletions.
 */
#include "logview/kmz_temp_files.h"

#include <system_error>
#include <vector>

#include "core/files.h"
#include "core/text_format.h"

namespace zk::kmz {

namespace fs = std::filesystem;

std::string TempFileName(const char* marker, DateTime now, const char* extension) {
  return std::string(".") + marker + FileNameStamp(now) + extension;
}

fs::path TempFolder(const fs::path& backupFolder, const fs::path& fallback) {
  if (backupFolder.empty()) return fallback;
  std::error_code ec;
  fs::create_directories(backupFolder, ec);
  // Creation errors are only recorded in ec and the is_directory check decides, so a backup path
  // that cannot be made, or that names a plain file, yields fallback.
  return fs::is_directory(backupFolder, ec) ? backupFolder : fallback;
}

namespace {
int removeIn(const fs::path& folder, bool recurse) {
  if (folder.empty()) return 0;
  std::vector<std::string> files;
  ListFiles(files, folder.string(), recurse);
  int removed = 0;
  for (const auto& f : files) {
    const std::string name = fs::path(f).filename().string();
    if (name.find(kKmlTempMarker) == std::string::npos && name.find(kKmzTempMarker) == std::string::npos)
      continue;
    std::error_code ec;
    if (fs::remove(f, ec)) ++removed;
  }
  return removed;
}
}  // namespace

int RemoveTempFiles(const fs::path& folder) { return removeIn(folder, true); }

int RemoveTempFiles(const fs::path& backupFolder, const fs::path& fallback) {
  // The two counts are added, and the fallback folder is searched without recursion.
  return removeIn(backupFolder, true) + removeIn(fallback, false);
}

std::string ProgramText() { return "Zentrik 2 " + GetExeVersionText(); }

}  // namespace zk::kmz
