/*
 * Builds deflated zip archives from in-memory entries with libzip, either as a byte vector or as a
 * file, and reopens a written file to compare it with those entries. PackZip opens an archive over
 * a growable memory source, addAndClose adds the entries and closes it, and the finished bytes are
 * then copied out of the source. WriteZipFile packs first and only then writes to disk, while
 * VerifyZipFile works on the written file alone. Each failure releases the libzip objects before
 * it throws FileError.
 */
#include "storage/files/zip_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>

#include "core/files.h"

namespace zk::files {

namespace {

// Falls back to a fixed text when there is no archive or libzip has no message.
std::string zipError(zip_t* z) {
  const char* s = z ? zip_strerror(z) : nullptr;
  return s ? s : "unknown zip error";
}

// For failures where no archive exists to ask, such as a failed zip_open.
std::string codeText(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string msg = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return msg;
}

// Unix mode bits live in the upper 16 bits of an entry's external attributes, so the regular-file
// type and 0644 are shifted there.
constexpr zip_uint32_t kEntryAttributes = zip_uint32_t(S_IFREG | 0644) << 16;

// Adds the entries to an open archive and closes it; discards it on failure.
void addAndClose(zip_t* z, const std::vector<TZipEntry>& entries, const TZipProgress& progress,
                 const std::string& what) {
  for (const auto& e : entries) {
    // With freep 0 the source neither copies nor frees the bytes, so each entry's buffer must stay
    // alive until zip_close, which is when libzip reads and compresses it.
    zip_source_t* src = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t idx = src ? zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    // Unix attributes of an ordinary file readable by all (0644); without
    // them unpackers create the files with no permissions at all.
    if (idx < 0 || zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, kEntryAttributes) != 0) {
      const std::string msg = zipError(z);
      // Only a source that zip_file_add refused still belongs to this code; once an entry is
      // added, the archive owns its source and zip_discard frees it.
      if (src && idx < 0) zip_source_free(src);
      zip_discard(z);
      throw FileError("Cannot add '" + e.name + "' to " + what + ": " + msg);
    }
    // Counts entries as they are queued; the compression itself happens later, in zip_close.
    if (progress) progress();
  }
  // A failed close leaves the archive open, so it still has to be discarded.
  if (zip_close(z) != 0) {
    const std::string msg = zipError(z);
    zip_discard(z);
    throw FileError("Cannot write " + what + ": " + msg);
  }
}

}  // namespace

std::vector<uint8_t> PackZip(const std::vector<TZipEntry>& entries, const TZipProgress& progress) {
  const std::string what = "the zip archive";
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buf = zip_source_buffer_create(nullptr, 0, 0, &ze);
  if (!buf) {
    const std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw FileError("Cannot create " + what + ": " + msg);
  }
  // The source outlives the archive: its bytes are read after the close.
  zip_source_keep(buf);
  zip_t* z = zip_open_from_source(buf, ZIP_CREATE | ZIP_TRUNCATE, &ze);
  if (!z) {
    const std::string msg = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    zip_source_free(buf);
    throw FileError("Cannot create " + what + ": " + msg);
  }
  zip_error_fini(&ze);
  try {
    addAndClose(z, entries, progress, what);
  } catch (...) {
    // addAndClose has already discarded the archive; this drops the extra reference taken by
    // zip_source_keep.
    zip_source_free(buf);
    throw;
  }
  std::vector<uint8_t> out;
  zip_stat_t st;
  zip_stat_init(&st);
  // The source now holds the finished archive: its stat size is the archive's length, and it must
  // be opened before it can be read.
  if (zip_source_stat(buf, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(buf) != 0) {
    zip_source_free(buf);
    throw FileError("Cannot read back " + what);
  }
  out.resize(size_t(st.size));
  size_t got = 0;
  // A read of 0 bytes or an error ends the loop early, and the size check below turns that into a
  // failure.
  while (got < out.size()) {
    const zip_int64_t n = zip_source_read(buf, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  zip_source_close(buf);
  zip_source_free(buf);
  if (got != out.size()) throw FileError("Cannot read back " + what);
  return out;
}

void WriteZipFile(const std::string& path, const std::vector<TZipEntry>& entries, bool noReplace,
                  const TZipProgress& progress) {
  const std::string what = "the zip archive '" + path + "'";
  // Packing in memory first keeps a failed pack from touching the disk; the
  // durable write then goes through a temporary name.
  std::vector<uint8_t> bytes;
  try {
    bytes = PackZip(entries, progress);
  } catch (const FileError& e) {
    // Name the file the archive was meant for.
    std::string msg = e.what();
    const std::string generic = "the zip archive";
    // Only the first match is replaced, so "Cannot add 'a.txt' to the zip archive: ..." becomes
    // "Cannot add 'a.txt' to the zip archive 'out.zip': ...".
    if (const auto at = msg.find(generic); at != std::string::npos) msg.replace(at, generic.size(), what);
    throw FileError(msg);
  }
  WriteFileDurably(path, bytes, noReplace);
}

void VerifyZipFile(const std::string& path, const std::vector<TZipEntry>& entries) {
  int err = 0;
  // ZIP_CHECKCONS has libzip check the archive's directories for consistency while opening it.
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z)
    throw FileError("The zip archive '" + path + "' cannot be reopened (libzip error " + std::to_string(err) +
                    ": " + codeText(err) + ")");
  auto fail = [&](const std::string& why) {
    zip_discard(z);
    throw FileError("The zip archive '" + path + "' does not read back: " + why);
  };
  if (zip_get_num_entries(z, 0) != zip_int64_t(entries.size()))
    fail("it holds " + std::to_string(zip_get_num_entries(z, 0)) + " entries instead of " +
         std::to_string(entries.size()));
  std::vector<uint8_t> buf;
  // Entries are compared by index, so the archive must hold them in the order given.
  for (size_t i = 0; i < entries.size(); ++i) {
    zip_stat_t st;
    if (zip_stat_index(z, i, 0, &st) != 0) fail(zipError(z));
    if (!(st.valid & ZIP_STAT_NAME) || entries[i].name != st.name)
      fail("entry " + std::to_string(i) + " has another name");
    if (!(st.valid & ZIP_STAT_SIZE) || st.size != entries[i].bytes.size())
      fail(entries[i].name + " has another size");
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (!f) fail(zipError(z));
    // The buffer has one spare byte, so a longer entry fills it and fails the size check instead
    // of being cut to the expected length.
    buf.assign(entries[i].bytes.size() + 1, 0);
    size_t got = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(f, buf.data() + got, buf.size() - got);
      if (n < 0) {
        zip_fclose(f);
        fail(entries[i].name + " cannot be read");
      }
      if (n == 0) break;
      got += size_t(n);
      if (got == buf.size()) break;
    }
    zip_fclose(f);
    if (got != entries[i].bytes.size() ||
        !std::equal(entries[i].bytes.begin(), entries[i].bytes.end(), buf.begin()))
      fail(entries[i].name + " differs from what was written");
  }
  zip_discard(z);
}

}  // namespace zk::files
