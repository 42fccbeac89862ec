/*
 * Tests the desktop helpers: the autostart entry's file name, Exec quoting and writing, opening a
 * document through a given opener, and resolving an extension to a MIME type, description and
 * handler. recorder builds a shell script that saves the arguments it received, so each test
 * compares exactly what an external program got. The opener runs detached, so waitForFile polls
 * for that output. The Association fixture writes a small XDG tree into a temporary directory and
 * points XdgPaths at it, so no installed database is read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/desktop/association.h"
#include "platform/desktop/autostart.h"
#include "platform/desktop/open_document.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace zk::desktop;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Creating the parent folders first lets callers write straight into fresh nested paths; the
// temporary ofstream is closed, and so flushed, at the end of the statement.
void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

// A script that records its arguments, one per line, in out (written whole by rename).
fs::path recorder(const fs::path& at, const fs::path& out) {
  // The last line is $0, the path the script was started as, so a test also checks which program
  // actually ran.
  writeFile(at, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.string() +
                    ".part'\nprintf '%s\\n' \"$0\" >> '" + out.string() + ".part'\nmv '" + out.string() +
                    ".part' '" + out.string() + "'\n");
  // Execute permission lets the script be started directly as a program.
  fs::permissions(at, fs::perms::owner_all);
  return at;
}

// Waits for a file written by a detached process (bounded; not a timing assertion).
std::string waitForFile(const fs::path& p) {
  // At most 1000 tries of 10 ms, about ten seconds; if the file never appears, the test fails on
  // its comparison instead of hanging.
  for (int i = 0; i < 1000 && !fs::exists(p); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return readFile(p);
}

TEST(Autostart, FileNameIsSanitised) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Zentrik 2", "Zentrik-2.desktop"},
      {"../../etc/passwd", "-..-etc-passwd.desktop"},
      {"..", ""},
      {"a/b\\c;d", "a-b-c-d.desktop"},
      {"\xC3\xBC"
       "ber",
       "--ber.desktop"},
      {"///", ""},
  };
  // The table shows each separator, backslash and semicolon, and each byte of a two-byte
  // character, becoming '-'; a name with nothing usable left, such as ".." or "///", gives an
  // empty file name.
  for (const auto& c : cases) EXPECT_EQ(AutostartFileName(c.name), c.file) << c.name;
}

TEST(Autostart, ExecQuotingFollowsTheDesktopEntryRules) {
  EXPECT_EQ(DesktopExecQuote({"/usr/bin/zk2"}), "/usr/bin/zk2");
  EXPECT_EQ(DesktopExecQuote({"/opt/my app/zk2", "--x"}), "\"/opt/my app/zk2\" --x");
  // An argument holding $, backtick, double quote or backslash is wrapped in double quotes and
  // each of those characters gets a backslash, even with no space present.
  EXPECT_EQ(DesktopExecQuote({"/a/$HOME/`x`/\"q\"/b\\c"}), "\"/a/\\$HOME/\\`x\\`/\\\"q\\\"/b\\\\c\"");
  // A percent sign is doubled to %% and does not by itself force quotes.
  EXPECT_EQ(DesktopExecQuote({"/a/100%/b"}), "/a/100%%/b");
  EXPECT_EQ(DesktopEscapeValue("a\\b\nc"), "a\\\\b\\nc");
  const std::vector<std::string> nasty = {"/opt/z k/$HOME;rm -rf ~/\"q\"/back\\slash/100%/`id`", "", "plain"};
  // The round trip has to return the same list, including an empty argument and one that needs no
  // quotes.
  EXPECT_EQ(SplitDesktopExec(DesktopExecQuote(nasty)), nasty);
}

TEST(Autostart, EntryStartsTheProgramAndIsRemoved) {
  zk::test::TempDir dir;
  const fs::path folder = dir.path() / "autostart";
  // No '%' here: GLib looks the program up before it turns "%%" back into "%".
  const fs::path exe = dir.path() / "odd dir $HOME;`x` \"q\" \\ 'a'" / "zk2";
  fs::create_directories(exe.parent_path());
  const fs::path out = dir.path() / "args.txt";
  recorder(exe, out);

  ASSERT_TRUE(SetAutoStart("Zentrik 2", true, exe.string(), folder));
  const fs::path entry = folder / "Zentrik-2.desktop";
  const std::string text = readFile(entry);
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=Zentrik 2\n"), std::string::npos) << text;
  // Six newlines in total, so an unescaped newline in a value would raise the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;  // no value spilled onto its own line

  // GLib parses the entry independently and runs the program: it must get exactly our path.
  if (std::system("command -v gio >/dev/null 2>&1") == 0) {
    ASSERT_EQ(std::system(("gio launch '" + entry.string() + "' >/dev/null 2>&1").c_str()), 0) << text;
    // Only the $0 line is expected: the program got no arguments and was started by exactly this
    // path.
    EXPECT_EQ(waitForFile(out), exe.string() + "\n");
  }

  // An empty name and a relative program path are both refused.
  EXPECT_FALSE(SetAutoStart("", true, exe.string(), folder));
  EXPECT_FALSE(SetAutoStart("Zentrik 2", true, "relative/zk2", folder));
  ASSERT_TRUE(SetAutoStart("Zentrik 2", false, exe.string(), folder));
  EXPECT_FALSE(fs::exists(entry));
  // Turning off an entry that no longer exists still reports success.
  EXPECT_TRUE(SetAutoStart("Zentrik 2", false, exe.string(), folder));  // already off
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
            0);  // no temp files left
}

TEST(OpenDocument, PassesTheTargetAsOneArgumentWithoutAShell) {
  zk::test::TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  const fs::path opener = recorder(dir.path() / "opener", out);
  // If this target went through a shell, the touch command would create the pwned file.
  const std::string target = "/tmp/a b;touch " + (dir.path() / "pwned").string() + " $(id) 'q'";
  ASSERT_TRUE(OpenDocument(target, opener.string()));
  EXPECT_EQ(waitForFile(out), target + "\n" + opener.string() + "\n");
  EXPECT_FALSE(fs::exists(dir.path() / "pwned"));

  fs::remove(out);
  // A target starting with '-' gets a "./" prefix, so the opener cannot read it as an option.
  ASSERT_TRUE(OpenDocument("-n.txt", opener.string()));
  EXPECT_EQ(waitForFile(out), "./-n.txt\n" + opener.string() + "\n");
  fs::remove(out);
  // A URL is passed on unchanged, without the prefix.
  ASSERT_TRUE(OpenDocument("https://example.org/?a=1&b=2", opener.string()));
  EXPECT_EQ(waitForFile(out), "https://example.org/?a=1&b=2\n" + opener.string() + "\n");

  EXPECT_FALSE(OpenDocument("x", (dir.path() / "no-such-opener").string()));
  EXPECT_FALSE(OpenDocument("", opener.string()));
}

TEST(OpenDocument, ReportsTheErrorNumberOfAFailedStart) {
  zk::test::TempDir dir;
  const fs::path out = dir.path() / "args.txt";
  const fs::path opener = recorder(dir.path() / "opener", out);
  const fs::path notExecutable = dir.path() / "plain.txt";
  writeFile(notExecutable, "no program\n");
  // err starts at -1, so each case also proves the error number was written: ENOENT for a missing
  // opener, EACCES for a file without execute permission, EINVAL for an empty target, and 0 on
  // success.
  const struct {
    std::string target, opener;
    bool ok;
    int err;
  } cases[] = {
      {"x", (dir.path() / "no-such-opener").string(), false, ENOENT},
      {"x", notExecutable.string(), false, EACCES},
      {"", opener.string(), false, EINVAL},
      {"x", opener.string(), true, 0},
  };
  for (const auto& c : cases) {
    int err = -1;
    EXPECT_EQ(OpenDocument(c.target, c.opener, &err), c.ok) << c.opener;
    EXPECT_EQ(err, c.err) << c.opener;
  }
  // Waits for the detached opener from the successful case before the temporary directory is
  // removed.
  waitForFile(out);
}

class Association : public ::testing::Test {
 protected:
  void SetUp() override {
    // home comes before sys. Each globs2 line is weight:type:pattern, and the cs flag on *.C makes
    // that pattern case-sensitive.
    paths_.dataDirs = {dir_.path() / "home", dir_.path() / "sys"};
    paths_.configDirs = {dir_.path() / "config"};
    writeFile(dir_.path() / "sys/mime/globs2",
              "# comment\n50:text/csv:*.csv\n50:application/zip:*.zip\n60:application/x-zk-replay:*.zrs\n"
              "50:text/x-Case:*.C:cs\n40:text/plain:*.txt\n");
    // Same weight as the system's *.csv, so only the directory order decides.
    writeFile(dir_.path() / "home/mime/globs2", "50:text/x-user-csv:*.csv\n");
    // The German comment is skipped for the untranslated one, whose &amp; must be decoded.
    writeFile(
        dir_.path() / "sys/mime/text/csv.xml",
        "<?xml version=\"1.0\"?>\n<mime-type type=\"text/csv\">\n"
        "  <comment xml:lang=\"de\">CSV-Dokument</comment>\n  <comment>CSV document &amp; more</comment>\n"
        "</mime-type>\n");
    writeFile(dir_.path() / "sys/mime/text/x-user-csv.xml",
              "<mime-type><comment>User CSV</comment></mime-type>");
    writeFile(dir_.path() / "sys/applications/calc.desktop",
              "[Desktop Entry]\nName=Spreadsheet\nName[de]=Tabelle\nExec=\"/opt/my calc/calc\" --view %U\n"
              "[Desktop Action new]\nExec=/bin/false\n");
    writeFile(dir_.path() / "sys/applications/viewer.desktop",
              "[Desktop Entry]\nName=Viewer\nExec=viewer %f\n");
    // The first listed handler is not installed, so resolution has to move on to calc.desktop.
    writeFile(dir_.path() / "config/mimeapps.list",
              "[Default Applications]\ntext/x-user-csv=missing.desktop;calc.desktop;\n");
    // text/plain has no default and falls back to this cache; the zip entry's id climbs out of the
    // applications folder.
    writeFile(dir_.path() / "sys/applications/mimeinfo.cache",
              "[MIME Cache]\ntext/plain=viewer.desktop;\napplication/zip=../../etc/evil.desktop;\n");
  }
  zk::test::TempDir dir_;
  XdgPaths paths_;
};

TEST_F(Association, ResolvesTypeNameAndHandler) {
  // The user's database wins a tie in weight over the system's.
  EXPECT_EQ(MimeTypeForExtension(".CSV", paths_), "text/x-user-csv");
  EXPECT_EQ(MimeTypeForExtension("zrs", paths_), "application/x-zk-replay");
  EXPECT_EQ(MimeTypeForExtension("c", paths_), "");  // case-sensitive glob
  EXPECT_EQ(MimeTypeForExtension("C", paths_), "text/x-Case");
  EXPECT_EQ(MimeTypeForExtension("", paths_), "");

  const auto csv = GetAssociation(".csv", paths_);
  EXPECT_EQ(csv.FriendlyDoc, "User CSV");
  EXPECT_EQ(csv.FriendlyApp, "Spreadsheet");
  // Cmd is the raw Exec value; Exec is its first word with the quotes removed.
  EXPECT_EQ(csv.Cmd, "\"/opt/my calc/calc\" --view %U");
  EXPECT_EQ(csv.Exec, "/opt/my calc/calc");

  const auto txt = GetAssociation("txt", paths_);
  EXPECT_EQ(txt.FriendlyApp, "Viewer");
  EXPECT_EQ(txt.Exec, "viewer");
  EXPECT_EQ(txt.FriendlyDoc, "");  // no description installed

  // Without the user's database, .csv resolves to the system's text/csv.
  paths_.dataDirs = {dir_.path() / "sys"};
  EXPECT_EQ(GetAssociation("csv", paths_).FriendlyDoc, "CSV document & more");  // untranslated comment

  const auto zip = GetAssociation("zip", paths_);  // a handler id that climbs out is refused
  EXPECT_EQ(zip.Cmd, "");
  const auto none = GetAssociation("nothing", paths_);
  EXPECT_TRUE(none.Cmd.empty() && none.Exec.empty() && none.FriendlyDoc.empty() && none.FriendlyApp.empty());
}

}  // namespace
