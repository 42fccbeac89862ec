#include "core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zk {

namespace fs = std::filesystem;

std::string UniqueFileName(const std::string& path, int maxAttempts) {
  const fs::path p(path);
  const fs::path folder = p.parent_path();
  const std::string stem = p.stem().string();
  const std::string ext = p.extension().string();
  for (int n = 1; n <= maxAttempts; ++n) {
    const fs::path candidate = folder / (stem + "(" + std::to_string(n) + ")" + ext);
    std::error_code ec;
    // A dangling link still occupies the name.
    const auto st = fs::symlink_status(candidate, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) continue;
    if (!fs::exists(st)) return candidate.string();
  }
  throw FileError("no free file name found for '" + path + "' after " + std::to_string(maxAttempts) +
                  " attempts");
}

std::string CreateUniqueFile(const std::string& path, int maxAttempts) {
  const fs::path p(path);
  const fs::path folder = p.parent_path();
  const std::string stem = p.stem().string();
  const std::string ext = p.extension().string();
  for (int n = 1; n <= maxAttempts; ++n) {
    const std::string candidate = (folder / (stem + "(" + std::to_string(n) + ")" + ext)).string();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) throw FileError("cannot create '" + candidate + "': " + std::strerror(errno));
  }
  throw FileError("no free file name found for '" + path + "' after " + std::to_string(maxAttempts) + " attempts");
}

namespace {

void listInto(std::vector<std::string>& list, const fs::path& folder, bool recurse) {
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& e : entries) {
    std::error_code sec;
    const auto st = e.symlink_status(sec);
    if (sec) continue;
    if (fs::is_symlink(st)) {
      // A link to a folder is not followed; a link to a file is a file.
      const auto target = e.status(sec);
      if (sec || fs::is_directory(target)) continue;
      list.push_back(e.path().string());
    } else if (fs::is_directory(st)) {
      if (recurse) listInto(list, e.path(), recurse);
    } else {
      list.push_back(e.path().string());
    }
  }
}

}  // namespace

void ListFiles(std::vector<std::string>& list, const std::string& folder, bool recurse) {
  listInto(list, fs::path(folder), recurse);
}

}  // namespace zk
