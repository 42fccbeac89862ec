#pragma once
// Buffered file streams for the replay files: a write-back stream with one
// cache block (16 KiB by default) that turns the many small header, data and
// trailer writes into few large file writes, and a read stream with one cache
// block for walking chunk headers.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk::replay {

class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kDefaultCacheSize = 16384;

class WriteCachedFileStream {
 public:
  // Creates the file for reading and writing. With exclusive set, an existing
  // file is an error (StreamError "Cannot create ..."); otherwise it is
  // truncated. A cacheSize below 1 means 16 KiB.
  explicit WriteCachedFileStream(const std::string& fileName, int cacheSize = 0, bool exclusive = false);
  ~WriteCachedFileStream();  // writes out the cache and closes; errors are lost here: use close()
  WriteCachedFileStream(const WriteCachedFileStream&) = delete;
  WriteCachedFileStream& operator=(const WriteCachedFileStream&) = delete;

  void write(const void* data, size_t size);  // throws StreamError "FileWrite failed for ..."
  void seek(int64_t position) { position_ = position; }
  int64_t position() const { return position_; }
  int64_t size() const { return fileSize_; }  // the highest position written so far
  void flush();
  void close();  // writes out the cache and closes the file; throws on failure
  // How far the file holds what was written (the stream written front to
  // back): after a failed write, the bytes before this reached the file.
  int64_t writtenEnd() const { return writtenEnd_; }
  // Drops the cache and cuts the file to size bytes (a failed recording
  // keeps its complete chunks only). Throws StreamError.
  void truncate(int64_t size);
  const std::string& fileName() const { return fileName_; }
  // Number of write calls that reached the file (for tests of the cache).
  int64_t fileWrites() const { return fileWrites_; }

 private:
  std::string fileName_;
  int fd_ = -1;
  std::vector<uint8_t> cache_;
  int64_t position_ = 0, cacheStart_ = 0, cacheEnd_ = 0, fileSize_ = 0;
  int64_t writtenEnd_ = 0;
  int64_t fileWrites_ = 0;
};

class ReadCachedFileStream {
 public:
  // Opens an existing file for reading; throws StreamError "Cannot open ...".
  explicit ReadCachedFileStream(const std::string& fileName, int cacheSize = 0);
  ~ReadCachedFileStream();
  ReadCachedFileStream(const ReadCachedFileStream&) = delete;
  ReadCachedFileStream& operator=(const ReadCachedFileStream&) = delete;

  int64_t size() const { return size_; }
  int64_t position() const { return position_; }
  void seek(int64_t position) { position_ = position; }
  // Reads up to size bytes at the position and advances by what was read.
  size_t read(void* data, size_t size);
  bool readExact(void* data, size_t size) { return read(data, size) == size; }
  int lastError() const { return lastError_; }  // 38 after a read at the end of the file

 private:
  std::string fileName_;
  int fd_ = -1;
  int64_t size_ = 0;
  std::vector<uint8_t> cache_;
  int64_t position_ = 0, cacheStart_ = 0, cacheEnd_ = 0;
  int lastError_ = 0;
};

}  // namespace zk::replay
