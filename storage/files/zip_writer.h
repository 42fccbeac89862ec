#pragma once
// Zip archives of named entries: deflated, in the order given. A file is
// built under a temporary name, flushed and then moved into place, so a
// failed write never leaves a partial archive behind.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zk::files {

struct TZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Called once for every entry as it is packed.
using TZipProgress = std::function<void()>;

// The whole archive in memory. Throws zk::FileError.
std::vector<uint8_t> PackZip(const std::vector<TZipEntry>& entries, const TZipProgress& progress = {});

// Writes the archive to path durably. With noReplace an existing file is an
// error; otherwise it is replaced. Throws zk::FileError.
void WriteZipFile(const std::string& path, const std::vector<TZipEntry>& entries, bool noReplace,
                  const TZipProgress& progress = {});

// Reopens the archive at path and checks that it holds exactly the entries,
// byte for byte (reading each to its end also checks its CRC). Throws
// zk::FileError.
void VerifyZipFile(const std::string& path, const std::vector<TZipEntry>& entries);

}  // namespace zk::files
