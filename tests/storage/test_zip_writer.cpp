// The zip writer: entries in order and deflated, read back by libzip and by
// the outside unzip; a failed write leaves no archive behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files.h"
#include "storage/files/zip_writer.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

using zk::files::TZipEntry;

namespace {

std::vector<TZipEntry> zipSample() {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i % 7) + " of a repetitive text\n";
  return {{"doc.kml", std::vector<uint8_t>(text.begin(), text.end())},
          {"b/empty.png", {}},
          {"a.png", {0x89, 'P', 'N', 'G', 0, 1, 2, 0xFF}}};
}

}  // namespace

TEST(ZipWriter, EntriesInOrderDeflatedAndComplete) {
  zk::test::TempDir dir;
  const auto entries = zipSample();
  int steps = 0;
  const std::string path = dir.str("out.kmz");
  zk::files::WriteZipFile(path, entries, false, [&] { ++steps; });
  EXPECT_EQ(steps, 3);
  EXPECT_NO_THROW(zk::files::VerifyZipFile(path, entries));
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(z, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
  EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
  EXPECT_LT(st.comp_size, st.size / 4);
  // Every entry is an ordinary Unix file readable by all.
  for (zip_uint64_t i = 0; i < entries.size(); ++i) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    ASSERT_EQ(zip_file_get_external_attributes(z, i, 0, &opsys, &attributes), 0);
    EXPECT_EQ(opsys, ZIP_OPSYS_UNIX) << i;
    EXPECT_EQ(attributes >> 16, zip_uint32_t(S_IFREG | 0644)) << i;
  }
  zip_discard(z);
  // The same bytes in memory as on disk. Entries carry the time they were
  // packed at (two-second steps), so a pair made across a step differs there
  // alone: a pair made again right away cannot straddle a step as well.
  bool same = false;
  for (int attempt = 0; attempt < 3 && !same; ++attempt) {
    if (attempt > 0) zk::files::WriteZipFile(path, entries, false);
    same = zk::files::PackZip(entries) == zk::ReadWholeFile(path, 1 << 20);
  }
  EXPECT_TRUE(same);
  if (zk::test::haveTool("unzip")) {
    EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
    EXPECT_EQ(zk::test::run("zipinfo -1 '" + path + "'"), "doc.kml\nb/empty.png\na.png\n");
  }
  // Another order reorders the entries; an existing file is replaced unless refused.
  zk::files::WriteZipFile(path, {entries[2], entries[0]}, false);
  EXPECT_NO_THROW(zk::files::VerifyZipFile(path, {entries[2], entries[0]}));
  EXPECT_THROW(zk::files::WriteZipFile(path, entries, true), zk::FileError);
  EXPECT_NO_THROW(zk::files::VerifyZipFile(path, {entries[2], entries[0]}));
}

TEST(ZipWriter, AFailedWriteLeavesNothing) {
  zk::test::TempDir dir;
  const auto entries = zipSample();
  // A missing folder: the error names the file.
  try {
    zk::files::WriteZipFile(dir.str("missing/a.kmz"), entries, false);
    ADD_FAILURE() << "no error";
  } catch (const zk::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("missing/a.kmz"), std::string::npos) << e.what();
  }
  // A repeated name is refused, naming the entry.
  try {
    zk::files::WriteZipFile(dir.str("twice.kmz"), {entries[0], entries[0]}, false);
    ADD_FAILURE() << "no error";
  } catch (const zk::FileError& e) {
    EXPECT_NE(std::string(e.what()).find("'doc.kml'"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "twice.kmz"));
  // A folder that cannot be written into.
  const auto locked = dir.path() / "locked";
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0500);
  if (::access(locked.c_str(), W_OK) == 0)
    GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_THROW(zk::files::WriteZipFile((locked / "a.kmz").string(), entries, false), zk::FileError);
  ::chmod(locked.c_str(), 0700);
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}
