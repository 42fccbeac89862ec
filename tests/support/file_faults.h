#pragma once
// The ways a write of a user's file fails, made so that they work for root
// too (root ignores folder permissions: chmod 0555 stops nothing), without
// mounting anything:
// - a full disk: while a TFullDisk lives, no file of this process may grow
//   past a few bytes (RLIMIT_FSIZE), so a write beyond that fails (EFBIG)
//   just as a write onto a full file system fails (ENOSPC), partial writes
//   included. Keep it around the one command under test; the test's own
//   output to a file would fail as well. Where a database is open
//   meanwhile (its engine writes too), TUserFilesFull fails only the files
//   written through zk::AtomicFile, with ENOSPC;
// - a folder that cannot be written: a "folder" that is a regular file;
// and what a failed write must not leave: files beside the target.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/files.h"

namespace zk::test {

class TFullDisk {
 public:
  explicit TFullDisk(rlim_t bytes = 16) {
    ::getrlimit(RLIMIT_FSIZE, &was_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
    rlimit r = was_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  ~TFullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &was_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;
  // The system's reason a write then gives.
  static std::string Reason() { return std::strerror(EFBIG); }

 private:
  rlimit was_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

// A full disk for the files the program writes for the user only (through
// zk::AtomicFile): for tests that read a database meanwhile, whose engine
// writes too. After `bytes` bytes every write fails with ENOSPC.
class TUserFilesFull {
 public:
  explicit TUserFilesFull(size_t bytes = 16) {
    left() = bytes;
    previous_ = SetAtomicFileWriteForTesting(&write);
  }
  ~TUserFilesFull() { SetAtomicFileWriteForTesting(previous_); }
  TUserFilesFull(const TUserFilesFull&) = delete;
  TUserFilesFull& operator=(const TUserFilesFull&) = delete;
  static std::string Reason() { return std::strerror(ENOSPC); }

 private:
  static ssize_t write(int fd, const void* data, size_t size) {
    const size_t n = std::min(size, left().load());
    if (n == 0) {
      errno = ENOSPC;
      return -1;
    }
    const ssize_t done = ::write(fd, data, n);
    if (done > 0) left() -= size_t(done);
    return done;
  }
  static std::atomic<size_t>& left() {
    static std::atomic<size_t> n{0};
    return n;
  }
  FileWriteFn previous_ = nullptr;
};

// A path in a "folder" that is a regular file: nothing can be made in it.
inline std::string UnwritableFolderPath(const std::filesystem::path& dir, const std::string& name) {
  const std::filesystem::path folder = dir / "not_a_folder";
  if (!std::filesystem::exists(folder)) std::ofstream(folder) << "a file, not a folder";
  return (folder / name).string();
}
inline std::string UnwritableFolderReason() { return std::strerror(ENOTDIR); }

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zk::test
