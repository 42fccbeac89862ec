#pragma once
// File-system helpers. Paths are UTF-8 strings.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace zk {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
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

// Writes bytes to path through a temporary file in the same folder that is
// flushed to disk and then renamed into place. With noReplace an existing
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
