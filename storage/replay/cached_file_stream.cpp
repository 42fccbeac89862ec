/*
 * Both streams keep their own logical position and move data with pread and pwrite at explicit
 * offsets, so the descriptor's offset plays no part and seek only changes a number. The write
 * stream gathers bytes into one contiguous cached run, cacheStart_ to cacheEnd_, which flush
 * writes out at cacheStart_. The read stream refills its cache from the position whenever the
 * position leaves the cached range.
 */
#include "storage/replay/cached_file_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zk::replay {

namespace {

std::string sysError(int err) { return std::strerror(err); }

int cacheSizeOf(int requested) { return requested < 1 ? kDefaultCacheSize : requested; }

}  // namespace

// ---- write stream -----------------------------------------------------------

WriteCachedFileStream::WriteCachedFileStream(const std::string& fileName, int cacheSize, bool exclusive)
    : fileName_(fileName), cache_(static_cast<size_t>(cacheSizeOf(cacheSize))) {
  const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
  fd_ = ::open(fileName.c_str(), flags, 0644);
  if (fd_ < 0) throw StreamError("Cannot create " + fileName + ". " + sysError(errno));
}

WriteCachedFileStream::~WriteCachedFileStream() {
  try {
    close();
  } catch (...) {
  }
}

void WriteCachedFileStream::flush() {
  // With nothing to write, the empty run is moved to the position so the next write starts a fresh
  // run there.
  if (fd_ < 0 || cacheEnd_ <= cacheStart_) {
    cacheStart_ = cacheEnd_ = position_;
    return;
  }
  const uint8_t* p = cache_.data();
  size_t left = static_cast<size_t>(cacheEnd_ - cacheStart_);
  off_t at = cacheStart_;
  while (left > 0) {
    const ssize_t n = ::pwrite(fd_, p, left, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes makes no progress, so it is reported as a full disk rather than retried
      // forever.
      const int err = n < 0 ? errno : ENOSPC;
      // The unwritten rest of the run is dropped, not kept for another attempt.
      cacheStart_ = cacheEnd_ = position_;
      throw StreamError("FileWrite failed for " + fileName_ + ". " + sysError(err));
    }
    ++fileWrites_;
    // writtenEnd_ grows only by runs that start at or before it, so it stays the end of a gapless
    // prefix. With writtenEnd_ at 100, a 50-byte run at 100 moves it to 150, while a run at 200
    // leaves it at 100.
    if (at <= writtenEnd_) writtenEnd_ = std::max<int64_t>(writtenEnd_, at + n);
    p += n;
    at += n;
    left -= static_cast<size_t>(n);
  }
  cacheStart_ = cacheEnd_ = position_;
}

void WriteCachedFileStream::truncate(int64_t size) {
  if (fd_ < 0) throw StreamError("SetEndOfFile for " + fileName_ + ". The file is closed.");
  // Cached bytes not yet written are discarded, not written.
  cacheStart_ = cacheEnd_ = position_ = size;
  if (::ftruncate(fd_, size) != 0) throw StreamError("SetEndOfFile for " + fileName_ + ". " + sysError(errno));
  fileSize_ = size;
  writtenEnd_ = std::min(writtenEnd_, size);
}

void WriteCachedFileStream::write(const void* data, size_t size) {
  if (fd_ < 0) throw StreamError("FileWrite failed for " + fileName_ + ". The file is closed.");
  const auto* src = static_cast<const uint8_t*>(data);
  const int64_t cacheSize = static_cast<int64_t>(cache_.size());
  while (size > 0) {
    // The cache holds one contiguous run; a write outside it, or a full
    // cache, writes the run out first.
    if (position_ < cacheStart_ || position_ > cacheEnd_ || position_ == cacheStart_ + cacheSize) flush();
    const size_t room = static_cast<size_t>(cacheStart_ + cacheSize - position_);
    const size_t n = std::min(room, size);
    std::memcpy(cache_.data() + (position_ - cacheStart_), src, n);
    position_ += static_cast<int64_t>(n);
    src += n;
    size -= n;
    // An overwrite inside the run leaves cacheEnd_ where it was.
    cacheEnd_ = std::max(cacheEnd_, position_);
    fileSize_ = std::max(fileSize_, position_);
  }
}

void WriteCachedFileStream::close() {
  if (fd_ < 0) return;
  std::string failure;
  // A failed flush still closes the descriptor, and its message is thrown afterwards; with fd_ at
  // -1, later calls return at once.
  try {
    flush();
  } catch (const StreamError& e) {
    failure = e.what();
  }
  ::close(fd_);
  fd_ = -1;
  if (!failure.empty()) throw StreamError(failure);
}

// ---- read stream ------------------------------------------------------------

ReadCachedFileStream::ReadCachedFileStream(const std::string& fileName, int cacheSize)
    : fileName_(fileName), cache_(static_cast<size_t>(cacheSizeOf(cacheSize))) {
  fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw StreamError("Cannot open " + fileName + ". " + sysError(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    throw StreamError("Cannot open " + fileName + ". " + (S_ISREG(st.st_mode) ? sysError(err) : "Not a file."));
  }
  size_ = st.st_size;
}

ReadCachedFileStream::~ReadCachedFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

size_t ReadCachedFileStream::read(void* data, size_t size) {
  auto* dst = static_cast<uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    if (position_ < cacheStart_ || position_ >= cacheEnd_) {
      // A negative position reads nothing.
      if (position_ < 0) break;
      cacheStart_ = cacheEnd_ = position_;
      ssize_t n;
      do {
        n = ::pread(fd_, cache_.data(), cache_.size(), position_);
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        lastError_ = errno;
        // Returns the short count, with lastError_ holding the errno.
        break;
      }
      if (n == 0) {
        lastError_ = 38;  // end of file
        break;
      }
      // Near the end of the file the cache holds only the bytes that exist.
      cacheEnd_ = cacheStart_ + n;
    }
    const size_t n = std::min(size - done, static_cast<size_t>(cacheEnd_ - position_));
    std::memcpy(dst + done, cache_.data() + (position_ - cacheStart_), n);
    done += n;
    position_ += static_cast<int64_t>(n);
  }
  return done;
}

}  // namespace zk::replay
