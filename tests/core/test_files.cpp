/*
 * Tests file helpers on real temporary folders. UniqueFileName and CreateUniqueFile pick the first
 * free "name(N).ext" up to a limit on N. ListFiles appends regular files sorted by path,
 * optionally descending into subfolders without following folder links and skipping folders it
 * cannot read. WriteFileDurably replaces or refuses a target and leaves no temporary file.
 * ReadWholeFile refuses files above a size cap.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Writes one byte, so the file exists and is not empty.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

TEST(UniqueFileName, NumbersBeforeTheExtension) {
  zk::test::TempDir dir;
  // The plain name is never returned, also when it does not exist.
  EXPECT_EQ(zk::UniqueFileName(dir.str("scan.bnd")), dir.str("scan(1).bnd"));
  touch(dir.path() / "scan(1).bnd");
  touch(dir.path() / "scan(2).bnd");
  // Numbering takes the first free N, here 3 after (1) and (2).
  EXPECT_EQ(zk::UniqueFileName(dir.str("scan.bnd")), dir.str("scan(3).bnd"));
  // Only the last extension is split off.
  EXPECT_EQ(zk::UniqueFileName(dir.str("archive.tar.gz")), dir.str("archive.tar(1).gz"));
  EXPECT_EQ(zk::UniqueFileName(dir.str("noext")), dir.str("noext(1)"));
  // A dangling link and a folder also take the name.
  fs::create_symlink(dir.path() / "missing", dir.path() / "log(1).csv");
  fs::create_directory(dir.path() / "log(2).csv");
  EXPECT_EQ(zk::UniqueFileName(dir.str("log.csv")), dir.str("log(3).csv"));
}

TEST(UniqueFileName, GivesUpAfterTheLimit) {
  zk::test::TempDir dir;
  for (int n = 1; n <= 3; ++n) touch(dir.path() / ("a(" + std::to_string(n) + ").txt"));
  // The limit is the highest N tried and is inclusive: with (1) to (3) taken, a limit of 3 throws
  // and 4 succeeds.
  EXPECT_THROW(zk::UniqueFileName(dir.str("a.txt"), 3), zk::FileError);
  EXPECT_EQ(zk::UniqueFileName(dir.str("a.txt"), 4), dir.str("a(4).txt"));
}

TEST(CreateUniqueFile, TakesTheNameExclusively) {
  zk::test::TempDir dir;
  touch(dir.path() / "rec(1).zrs");
  // The first call creates rec(2) empty, so the second sees it taken and returns rec(3).
  const std::string a = zk::CreateUniqueFile(dir.str("rec.zrs"));
  const std::string b = zk::CreateUniqueFile(dir.str("rec.zrs"));
  EXPECT_EQ(a, dir.str("rec(2).zrs"));
  EXPECT_EQ(b, dir.str("rec(3).zrs"));
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_EQ(fs::file_size(a), 0u);
  EXPECT_THROW(zk::CreateUniqueFile(dir.str("rec.zrs"), 2), zk::FileError);
  // A missing parent folder throws instead of being created.
  EXPECT_THROW(zk::CreateUniqueFile(dir.str("missing/rec.zrs")), zk::FileError);
}

TEST(ListFiles, HiddenFilesRecursionAndLinks) {
  zk::test::TempDir dir;
  const auto& root = dir.path();
  touch(root / "b.txt");
  touch(root / ".hidden");
  fs::create_directories(root / "sub" / "deeper");
  touch(root / "sub" / "c.bin");
  touch(root / "sub" / "deeper" / "d");
  fs::create_symlink(root, root / "sub" / "loop");             // would recurse forever if followed
  fs::create_symlink(root / "b.txt", root / "sub" / "e.lnk");  // a link to a file is a file

  std::vector<std::string> flat;
  // Without recursion the folder "sub" is not listed. Dot files are included.
  zk::ListFiles(flat, root.string(), false);
  EXPECT_EQ(flat, (std::vector<std::string>{(root / ".hidden").string(), (root / "b.txt").string()}));

  // Results are appended, so the existing entry stays first.
  std::vector<std::string> all = {"kept"};
  zk::ListFiles(all, root.string(), true);
  EXPECT_EQ(all, (std::vector<std::string>{"kept", (root / ".hidden").string(), (root / "b.txt").string(),
                                           (root / "sub" / "c.bin").string(),
                                           (root / "sub" / "deeper" / "d").string(),
                                           (root / "sub" / "e.lnk").string()}));

  std::vector<std::string> none;
  // A missing root yields nothing and does not throw.
  zk::ListFiles(none, (root / "absent").string(), true);
  EXPECT_TRUE(none.empty());
}

TEST(ListFiles, SkipsFoldersItCannotRead) {
  // Root bypasses permission bits, so the unreadable folder could not be tested.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  zk::test::TempDir dir;
  fs::create_directory(dir.path() / "closed");
  touch(dir.path() / "closed" / "secret");
  touch(dir.path() / "open");
  fs::permissions(dir.path() / "closed", fs::perms::none);
  std::vector<std::string> list;
  zk::ListFiles(list, dir.str(), true);
  // Permissions are restored before the check, so TempDir can remove the folder even if the
  // expectation fails.
  fs::permissions(dir.path() / "closed", fs::perms::owner_all);
  EXPECT_EQ(list, std::vector<std::string>{dir.str("open")});
}

TEST(WriteFileDurably, ReplacesOrRefusesAndLeavesNoTemporaryFile) {
  zk::test::TempDir dir;
  const std::string path = dir.str("export.cdf");
  const std::vector<uint8_t> first{1, 2, 3}, second{9, 8};
  zk::WriteFileDurably(path, first);
  zk::WriteFileDurably(path, second);
  EXPECT_EQ(zk::ReadWholeFile(path, 16), second);
  // noReplace keeps the existing file as it was.
  EXPECT_THROW(zk::WriteFileDurably(path, first, /*noReplace=*/true), zk::FileError);
  EXPECT_EQ(zk::ReadWholeFile(path, 16), second);
  zk::WriteFileDurably(dir.str("new.cdf"), first, /*noReplace=*/true);
  EXPECT_EQ(zk::ReadWholeFile(dir.str("new.cdf"), 3), first);
  std::vector<std::string> list;
  // Only the two targets are listed, so no temporary file remains beside them.
  zk::ListFiles(list, dir.str(), false);
  EXPECT_EQ(list, (std::vector<std::string>{path, dir.str("new.cdf")}));
  // A missing folder throws FileError.
  EXPECT_THROW(zk::WriteFileDurably(dir.str("missing/x.cdf"), first), zk::FileError);
}

TEST(ReadWholeFile, RefusesFilesOverTheCapAndMissingFiles) {
  zk::test::TempDir dir;
  zk::WriteFileDurably(dir.str("f"), std::vector<uint8_t>(10, 7));
  // The cap is inclusive: a 10-byte file passes a cap of 10 and fails a cap of 9.
  EXPECT_EQ(zk::ReadWholeFile(dir.str("f"), 10).size(), 10u);
  EXPECT_THROW(zk::ReadWholeFile(dir.str("f"), 9), zk::FileError);
  EXPECT_THROW(zk::ReadWholeFile(dir.str("absent"), 10), zk::FileError);
}

}  // namespace
