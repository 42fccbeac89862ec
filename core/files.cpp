/*
 * File-name and whole-file helpers over POSIX calls. UniqueFileName and CreateUniqueFile try
 * name(1).ext, name(2).ext and so on up to maxAttempts; the first only checks each name, while the
 * second claims one with O_EXCL. AtomicFile writes into a mkstemp temporary beside the target.
 * Commit flushes and closes it, then hands it to MoveIntoPlace, which renames it, or links it when
 * noReplace, and syncs the folder. WriteFileDurably runs construction, Write and Commit in that
 * order.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zk {

namespace fs = std::filesystem;

namespace {

// folder/name(n).ext for path folder/name.ext.
fs::path numberedName(const fs::path& p, int n) {
  // "/a/log.txt" with n 2 gives "/a/log(2).txt"; a name without an extension gets the number at
  // its end.
  return p.parent_path() / (p.stem().string() + "(" + std::to_string(n) + ")" + p.extension().string());
}

}  // namespace

std::string UniqueFileName(const std::string& path, int maxAttempts) {
  for (int n = 1; n <= maxAttempts; ++n) {
    const fs::path candidate = numberedName(path, n);
    std::error_code ec;
    // A dangling link still occupies the name.
    const auto st = fs::symlink_status(candidate, ec);
    // Candidates whose status cannot be read for other reasons are skipped rather than reported.
    if (ec && ec != std::errc::no_such_file_or_directory) continue;
    // Only a name with no entry at all is returned. The name is checked, not created.
    if (!fs::exists(st)) return candidate.string();
  }
  throw FileError("no free file name found for '" + path + "' after " + std::to_string(maxAttempts) +
                  " attempts");
}

std::string CreateUniqueFile(const std::string& path, int maxAttempts) {
  for (int n = 1; n <= maxAttempts; ++n) {
    const std::string candidate = numberedName(path, n).string();
    // O_EXCL fails with EEXIST when the name exists, so the returned name is one this call
    // created, as an empty file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    // Any error other than an existing name ends the search.
    if (errno != EEXIST) throw FileError("cannot create '" + candidate + "': " + std::strerror(errno));
  }
  throw FileError("no free file name found for '" + path + "' after " + std::to_string(maxAttempts) + " attempts");
}

namespace {

void listInto(std::vector<std::string>& list, const fs::path& folder, bool recurse) {
  std::error_code ec;
  // An unreadable folder adds nothing and reports no error.
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  // Entries are sorted by file name, so a subfolder's files appear where that folder sorts.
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
      // Folders themselves are never listed, only the files inside them.
      if (recurse) listInto(list, e.path(), recurse);
    } else {
      list.push_back(e.path().string());
    }
  }
}

}  // namespace

// Appends to list without clearing it.
void ListFiles(std::vector<std::string>& list, const std::string& folder, bool recurse) {
  listInto(list, fs::path(folder), recurse);
}

namespace {

[[noreturn]] void throwOs(const std::string& what, const std::string& path, int err) {
  throw FileError(what + " '" + path + "': " + std::strerror(err), err);
}

void syncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // the rename itself stands; a folder we cannot open has nothing to flush
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

namespace {
// Null means a plain write(). It is atomic so a test can swap it while writers run.
std::atomic<FileWriteFn> atomicFileWrite{nullptr};
}  // namespace

// Returns the previous hook so a test can put it back.
FileWriteFn SetAtomicFileWriteForTesting(FileWriteFn fn) { return atomicFileWrite.exchange(fn); }

std::string CannotWriteText(const std::string& path, int err) {
  return "Cannot write '" + path + "': " + std::strerror(err);
}

AtomicFile::AtomicFile(std::string path, bool noReplace) : path_(std::move(path)), noReplace_(noReplace) {
  std::string tmpl = path_ + ".tmpXXXXXX";
  // mkstemp fills in the XXXXXX in place, so tmpl then holds the real temporary name.
  fd_ = ::mkstemp(tmpl.data());
  // The user asked for path: the temporary name would only confuse.
  if (fd_ < 0) throw FileError(CannotWriteText(path_, errno), errno);
  tmp_ = std::move(tmpl);
  ::fchmod(fd_, 0644);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  // Until Commit the temporary file is removed, so an abandoned write leaves nothing behind.
  if (!committed_ && !tmp_.empty()) ::unlink(tmp_.c_str());
}

void AtomicFile::Fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
  // Clearing tmp_ keeps the destructor from unlinking the name a second time.
  tmp_.clear();
  throw FileError(CannotWriteText(path_, err), err);
}

void AtomicFile::Write(std::span<const uint8_t> bytes) {
  // After Fail or Commit the descriptor is gone, so any further call throws.
  if (fd_ < 0) throw FileError(CannotWriteText(path_, EBADF), EBADF);
  size_t done = 0;
  while (done < bytes.size()) {
    const FileWriteFn hook = atomicFileWrite.load(std::memory_order_relaxed);
    // A write may accept fewer bytes than offered; the loop carries on from done, and EINTR
    // retries.
    const ssize_t n = hook ? hook(fd_, bytes.data() + done, bytes.size() - done)
                           : ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    done += size_t(n);
  }
}

void AtomicFile::Commit() {
  if (fd_ < 0) throw FileError(CannotWriteText(path_, EBADF), EBADF);
  // A full disk may show only here, when the file system writes the data out.
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // fd_ is cleared before close so that a failing close is not closed again by Fail or the
  // destructor.
  fd_ = -1;
  if (::close(fd) != 0) Fail(errno);
  committed_ = true;  // MoveIntoPlace removes the temporary file, also on failure
  MoveIntoPlace(tmp_, path_, noReplace_);
}

void WriteFileDurably(const std::string& path, std::span<const uint8_t> bytes, bool noReplace) {
  AtomicFile f(path, noReplace);
  f.Write(bytes);
  f.Commit();
}

void MoveIntoPlace(const std::string& tmp, const std::string& path, bool noReplace) {
  if (noReplace) {
    // link() refuses an existing name, so another file is never overwritten.
    if (::link(tmp.c_str(), path.c_str()) != 0) {
      const int err = errno;
      ::unlink(tmp.c_str());
      throwOs("Cannot create", path, err);
    }
    ::unlink(tmp.c_str());
  } else if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    throwOs("Cannot replace", path, err);
  }
  // Flushes the folder so the new name itself survives a crash.
  syncFolderOf(path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwOs("Cannot open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throwOs("Cannot read", path, err);
  }
  // The size is checked up front and again while reading, since the file can grow in between.
  if (uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    throw FileError("The file '" + path + "' is larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::vector<uint8_t> out;
  out.reserve(size_t(st.st_size));
  uint8_t buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throwOs("Cannot read", path, err);
    }
    if (n == 0) break;
    if (out.size() + size_t(n) > maxBytes) {
      ::close(fd);
      throw FileError("The file '" + path + "' is larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

}  // namespace zk
