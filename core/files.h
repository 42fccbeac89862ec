#pragma once
// File-system helpers. Paths are UTF-8 strings.
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& what, int err = 0) : std::runtime_error(what), err_(err) {}
  // The operating system's error number of the failure; 0 when none stands behind it.
  int Errno() const { return err_; }

 private:
  int err_ = 0;
};

// The first of folder/name(1).ext, folder/name(2).ext, ... that does not
// exist; the plain name is never returned. Throws FileError after
// maxAttempts candidates. A caller that creates the file must still create it
// exclusively, since another process may take the name in between.
std::string UniqueFileName(const std::string& path, int maxAttempts = 10000);

// Like UniqueFileName, but creates the file (empty, exclusively) so no other
// process can take the name first. Returns its path; throws FileError.
std::string CreateUniqueFile(const std::string& path, int maxAttempts = 10000);

// Appends the full path of every file in folder (hidden ones included) to
// list; with recurse, also of every sub-folder. Symbolic links to folders are
// not followed and entries that cannot be read are skipped. Entries of a folder
// come in name order.
void ListFiles(std::vector<std::string>& list, const std::string& folder, bool recurse);

// A file written whole or not at all: the bytes go to a temporary file beside
// path (same folder, so the last step is a rename), which Commit flushes to
// disk and moves into place. Until then a file of that name stays as it was;
// without Commit (an error, an exception, a cancelled write) the temporary
// file is removed, so a full disk or a folder that cannot be written leaves no
// empty or partial file behind. Every failure throws FileError whose text
// names the file and gives the system's reason. Every file the program writes
// for the user goes through here.
class AtomicFile {
 public:
  // Creates the temporary file. With noReplace, Commit refuses an existing
  // file of that name instead of replacing it.
  explicit AtomicFile(std::string path, bool noReplace = false);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::span<const uint8_t> bytes);
  void Commit();
  const std::string& Path() const { return path_; }
  bool Committed() const { return committed_; }

 private:
  [[noreturn]] void Fail(int err);

  std::string path_;
  std::string tmp_;
  bool noReplace_ = false;
  int fd_ = -1;
  bool committed_ = false;
};

// Tests replace the write(2) behind every AtomicFile to make writes fail as
// on a full disk where the process limit on file sizes would hit other files
// too (a database open meanwhile). Returns the previous function; null puts
// the system's write back.
using FileWriteFn = ssize_t (*)(int fd, const void* data, size_t size);
FileWriteFn SetAtomicFileWriteForTesting(FileWriteFn fn);

// The text of a failed write: "Cannot write '<path>': <the system's reason>".
std::string CannotWriteText(const std::string& path, int err);

// Writes bytes to path through an AtomicFile. With noReplace an existing
// file of that name is an error instead of being replaced. Throws
// zk::FileError with the operating system's text.
void WriteFileDurably(const std::string& path, std::span<const uint8_t> bytes, bool noReplace = false);
// The last step of a durable write: moves tmp, a file already flushed to
// disk in the same folder, to path (with noReplace, refusing an existing
// file) and flushes the folder. tmp is gone afterwards, also on failure.
// Throws zk::FileError with the operating system's text.
void MoveIntoPlace(const std::string& tmp, const std::string& path, bool noReplace);
// Reads a whole file; throws zk::FileError. Files larger than maxBytes are refused.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes);

}  // namespace zk
