// The GPS View's KMZ export commands with a scripted file chooser and a fake
// opener: their messages, the files they write, the hidden temporary files
// and their removal with the log viewer; and the fixture's archive read by
// outside tools (unzip, xmllint, ogrinfo, Python).
#include <gtest/gtest.h>

#include <QImage>
#include <deque>
#include <filesystem>
#include <fstream>

#include "../kmz_fixture.h"
#include "core/files.h"
#include "fake_kmz_opener.h"
#include "logview/gui/kmz_pictures.h"
#include "logview/gui/tab_log_view.h"
#include "logview/kmz_temp_files.h"
#include "storage/db/dbm.h"
#include "support/fake_main_form.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/scoped_tz.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/dialogs/chooser.h"
#include "ui/frames/form_life.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;

// Scripted chooser: only the typed save dialog does anything. Each call bumps asked, records the
// filter and proposed name, and hands out the next queued answer in order. Once the queue is empty
// it returns nullopt, which the command treats like a cancel.
class KmzSaveChooser final : public ui::IChooser {
 public:
  // Consumed front to back, one per save prompt; a nullopt entry makes that prompt behave as
  // cancelled.
  std::deque<std::optional<ui::TSaveChoice>> answers;
  QString filter, proposed;
  // Lets tests prove that a refused export never reached the save dialog.
  int asked = 0;
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& f,
                                                     const QString& name) override {
    ++asked;
    filter = f;
    proposed = name;
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
};

// A database facade whose only answer that matters is its backup folder.
class BackupOnlyDb final : public db::TDBM {
 public:
  // Passes TDBM an empty module pointer and overrides only BackupFolder, which returns the given
  // folder.
  explicit BackupOnlyDb(fs::path folder)
      : TDBM(std::shared_ptr<db::ICustomDataBaseModule>{}), f_(std::move(folder)) {}
  fs::path BackupFolder() const override { return f_; }

 private:
  fs::path f_;
};

// Pinned clock for cmd.Now, so every file-name stamp in a test is the same and predictable.
constexpr DateTime kNow = 46370.75;  // 2026-12-14 18:00

class KmzCommand : public ::testing::Test, public test::QtAppFirst, public test::KmzFixture {
 protected:
  // Wires the command to the fake chooser, opener and pictures and to two folders under the temp
  // dir. The tests look for hidden temporaries in backup. Error texts and busy toggles are
  // captured, not shown, and the clock is pinned.
  KmzCommand() : cmd(chooser, opener, pictures, dir.path() / "backup", dir.path() / "own") {
    cmd.ShowError = [this](const QString& t) { messages.push_back(t.toStdString()); };
    cmd.Busy = [this](bool b) { busy.push_back(b); };
    cmd.Now = [] { return kNow; };
  }
  // Returns the sorted names of a folder's direct entries, or an empty list when the folder does
  // not exist, so tests can assert that nothing was created. Sorting removes any dependence on
  // directory iteration order.
  std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::is_directory(folder))
      for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Forces UTC for the test's lifetime, so stamps and the timestamp that ogrinfo prints match on
  // any machine.
  zk::test::ScopedTz utc{"UTC0"};
  test::TempDir dir;
  KmzSaveChooser chooser;
  test::FakeKmzOpener opener;
  TKmzPictures pictures;
  // Declared after dir, chooser, opener and pictures: members are built in declaration order, and
  // the constructor hands those to cmd.
  KmzExportCommand cmd;
  std::vector<std::string> messages;
  std::vector<bool> busy;
};

// Without Drive() the input has nothing valid, so each command refuses before prompting, going
// busy or opening anything, and shows the message once.
TEST_F(KmzCommand, RefusesWithoutValidData) {
  EXPECT_FALSE(cmd.SaveAs(in));
  EXPECT_FALSE(cmd.OpenInGlobe(in));
  EXPECT_EQ(messages, (std::vector<std::string>{"There is no valid data to export!",
                                                "There is no valid data to export!"}));
  EXPECT_EQ(chooser.asked, 0);
  EXPECT_TRUE(opener.opened.empty());
  EXPECT_TRUE(busy.empty());
}

TEST_F(KmzCommand, SaveAsWritesTheChosenFile) {
  Drive();
  const std::string stamp = FileNameStamp(kNow);
  // The first attempt is cancelled: SaveAs fails after the chooser has already received the filter
  // and the stamped proposed name, and the backup folder stays empty.
  chooser.answers.push_back(std::nullopt);  // cancelled
  EXPECT_FALSE(cmd.SaveAs(in));
  EXPECT_EQ(chooser.filter, "Google Earth (*.kmz)|*.kmz");
  EXPECT_EQ(chooser.proposed.toStdString(), "ZK2GPS_" + stamp);
  EXPECT_TRUE(files(dir.path() / "backup").empty());

  // The answer has no extension and filter index 0; the command adds .kmz, so the file lands as
  // drive.kmz.
  chooser.answers.push_back(ui::TSaveChoice{QString::fromStdString(dir.str("drive")), 0});
  ASSERT_TRUE(cmd.SaveAs(in)) << (messages.empty() ? "" : messages.back());
  EXPECT_TRUE(messages.empty());
  // Busy is switched on for the write and off afterwards, exactly once each.
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  ASSERT_TRUE(fs::exists(dir.path() / "drive.kmz"));
  // Reads at most 16 MiB (1 << 24); a zip archive starts with the letters PK.
  const auto kmz = ReadWholeFile(dir.str("drive.kmz"), 1 << 24);
  EXPECT_EQ(kmz[0], 'P');
  EXPECT_EQ(kmz[1], 'K');
  // Every export leaves its document hidden in the backup folder.
  EXPECT_EQ(files(dir.path() / "backup"), std::vector<std::string>{".~ZK2KMLTMP_" + stamp + ".kml"});
}

// The parent folder does not exist, so the write fails. The message names the path, busy is still
// reset, and the command does not create the folder.
TEST_F(KmzCommand, AWriteFailureShowsWhyAndRestoresThePage) {
  Drive();
  chooser.answers.push_back(ui::TSaveChoice{QString::fromStdString(dir.str("missing/drive.kmz")), 0});
  EXPECT_FALSE(cmd.SaveAs(in));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("missing/drive.kmz"), std::string::npos) << messages[0];
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

TEST_F(KmzCommand, OpenInGlobe) {
  Drive();
  const std::string stamp = FileNameStamp(kNow);
  // An empty executable means no viewer is registered, so the command refuses before writing or
  // opening anything.
  opener.executable.clear();
  EXPECT_FALSE(cmd.OpenInGlobe(in));
  EXPECT_EQ(messages, std::vector<std::string>{"Please install Google Earth!"});
  EXPECT_TRUE(opener.opened.empty());

  messages.clear();
  opener.executable = "/usr/bin/globe";
  // The opener fails with code 2 and the message carries that number. The archive was still
  // written to backup and handed to the opener.
  opener.error = 2;
  EXPECT_FALSE(cmd.OpenInGlobe(in));
  EXPECT_EQ(messages, std::vector<std::string>{"ASSOC ERROR = 2"});
  const fs::path archive = dir.path() / "backup" / (".~ZK2GPSTMP_" + stamp + ".kmz");
  EXPECT_EQ(opener.opened, std::vector<std::string>{archive.string()});
  EXPECT_TRUE(fs::exists(archive));  // the archive stays, hidden

  messages.clear();
  opener.error = 0;
  // Both runs use the same stamp, so the second run reuses the names. Backup ends with exactly one
  // hidden archive and one hidden kml document.
  EXPECT_TRUE(cmd.OpenInGlobe(in));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(files(dir.path() / "backup"),
            (std::vector<std::string>{".~ZK2GPSTMP_" + stamp + ".kmz", ".~ZK2KMLTMP_" + stamp + ".kml"}));
}

// Starts with the two hidden temporaries plus a folder that shares the prefix but not the leading
// ".~". It checks that only closing the view, not detaching the module, removes files.
TEST_F(KmzCommand, TheLogViewerRemovesTheTemporaryFilesWhenItCloses) {
  Drive();
  opener.error = 0;
  ASSERT_TRUE(cmd.OpenInGlobe(in));
  const fs::path backup = dir.path() / "backup";
  const fs::path keep = backup / "~ZK2GPSTMP_folder" / "drive.kmz";
  fs::create_directories(keep.parent_path());
  // Gives the folder content, so the test can show that its contents survive too.
  std::ofstream(keep) << "x";
  ASSERT_EQ(files(backup).size(), 3u);

  BackupOnlyDb db(backup);
  test::FakeMainForm main;
  TtbLogView* view = ui::makeForm<TtbLogView>(&main, &main);
  view->SetDM(&db);
  view->SetDM(nullptr);  // the module closes before the tab
  // Removal waits for shutdown. It still happens after SetDM(nullptr), so the view keeps the
  // folder it learned from the earlier SetDM.
  EXPECT_EQ(files(backup).size(), 3u);
  ui::shutdown(view);
  // Only the hidden files go; the undotted folder and its file stay.
  EXPECT_EQ(files(backup), std::vector<std::string>{"~ZK2GPSTMP_folder"});
  EXPECT_TRUE(fs::exists(keep));
}

TEST_F(KmzCommand, LegendPictures) {
  const TVisualValueB* rf = FindVisualValue(&misc, 1100);
  const QImage img = KmzLegendImage(*rf);
  // Each legend is an opaque 245 x 50 picture with white corners.
  EXPECT_EQ(img.size(), QSize(245, 50));
  EXPECT_FALSE(img.hasAlphaChannel());
  EXPECT_EQ(img.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(img.pixel(244, 49), qRgb(255, 255, 255));
  // The bar carries the scale's first colour at its left end.
  EXPECT_NE(img.pixel(10, 16), qRgb(255, 255, 255));
  // Snapshots are scaled up only for viewing; the assertions use the unscaled image.
  test::saveSnapshot(img.scaled(img.size() * 2), "logview", "kmz_legend_rf");
  test::saveSnapshot(KmzLegendImage(*FindVisualValue(&misc, 1108)).scaled(490, 100), "logview",
                     "kmz_legend_ber");
  // The three built-in pictures must decode as PNG; an unknown name yields empty data.
  for (const char* name : {"PNG_LOGO0", "KMZ_DOT", "KMZ_FLAG"}) {
    const auto png = pictures.Picture(name);
    QImage pic;
    EXPECT_TRUE(pic.loadFromData(png.data(), int(png.size()), "PNG")) << name;
  }
  EXPECT_TRUE(pictures.Picture("NO_SUCH").empty());
}

// The fixture's archive, with RDS texts that need escaping, read by tools
// that share nothing with our writer.
TEST_F(KmzCommand, OutsideReadersAcceptTheArchive) {
  // The RDS texts include <, &, quotes and ]]>, which would end a CDATA section early, so the
  // writer's escaping is exercised.
  Drive();
  for (auto& p : store)
    if (auto* d = dynamic_cast<drive::TGPSDataObject*>(p->Data.get())) {
      d->PS = "<&]]>\"";
      d->RTA = "R&B <live> ]]> \"now\"";
    }
  chooser.answers.push_back(ui::TSaveChoice{QString::fromStdString(dir.str("drive.kmz")), 0});
  ASSERT_TRUE(cmd.SaveAs(in));
  const std::string kmz = dir.str("drive.kmz");
  // The save is checked before any skip, so a missing unzip only drops the outside reads.
  if (!test::haveTool("unzip")) GTEST_SKIP() << "unzip is not installed";
  // unzip -t checks every entry's CRC; -q keeps only the exit code relevant.
  EXPECT_EQ(std::system(("unzip -tq '" + kmz + "' >/dev/null").c_str()), 0);
  // zipinfo -1 prints entry names in stored order: doc.kml first, then the three pictures, then
  // ten legends.
  EXPECT_EQ(test::run("zipinfo -1 '" + kmz + "'"),
            "doc.kml\ndb.png\ndot.png\nflag.png\nRF_l.png\nRFSTR_l.png\nMPTH_l.png\nMPX_l.png\nPILOT_l.png\n"
            "RDS_l.png\nLEFT_l.png\nRIGHT_l.png\nBER_l.png\nSQ_l.png\n");
  const fs::path out = dir.path() / "x";
  ASSERT_EQ(std::system(("unzip -q '" + kmz + "' -d '" + out.string() + "'").c_str()), 0);
  const std::string doc = (out / "doc.kml").string();

  // Each legend is a 245 x 50 RGB picture of 8 bits.
  int rc = -1;
  // Reads 33 bytes: the 8-byte signature, a 4-byte length, "IHDR", then big-endian width and
  // height, bit depth and colour type. Type 2 is RGB without alpha, as the PNG standard defines
  // it.
  const std::string png = test::RunPython(dir.path(), R"(
import sys, struct, glob
for f in sorted(glob.glob(sys.argv[1] + '/*_l.png')):
    b = open(f, 'rb').read(33)
    assert b[:8] == b'\x89PNG\r\n\x1a\n' and b[12:16] == b'IHDR', f
    w, h, depth, ctype = struct.unpack('>IIBB', b[16:26])
    print(w, h, depth, ctype)
)",
                                          {out.string()}, rc);
  ASSERT_EQ(rc, 0) << png;
  std::string tenTimes;
  for (int i = 0; i < 10; ++i) tenTimes += "245 50 8 2\n";
  EXPECT_EQ(png, tenTimes);

  // A missing xmllint counts as a failure, not a skip.
  if (test::haveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout '" + doc + "'").c_str()), 0);
    const std::string rng = std::string(ZK_SOURCE_DIR) + "/tests/logview/data/kmz_structure.rng";
    // xmllint reports success on stderr, hence the 2>&1.
    EXPECT_EQ(test::run("xmllint --noout --relaxng '" + rng + "' '" + doc + "' 2>&1"), doc + " validates\n");
  } else {
    ADD_FAILURE() << "xmllint is missing";
  }
  // The escaped texts read back as they were.
  const std::string texts = test::RunPython(dir.path(), R"(
import sys, xml.etree.ElementTree as ET
ns = {'k': 'http://www.opengis.net/kml/2.2'}
d = [e.text for e in ET.parse(sys.argv[1]).getroot().iter('{http://www.opengis.net/kml/2.2}description')]
print(sum('PS:<&]]>"<br>' in t for t in d), sum('RT:[A] R&B <live> ]]> "now"<br>' in t for t in d))
)",
                                            {doc}, rc);
  EXPECT_EQ(texts, "6 6\n");  // the six measurements with RDS

  if (!test::haveTool("ogrinfo")) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // Skipping the driver named KML makes another GDAL driver read the archive; -ro opens it
  // read-only and -al lists all layers.
  const std::string ogr = test::run("ogrinfo --config OGR_SKIP KML -ro -al -q '" + kmz + "' 2>&1");
  // Counts non-overlapping occurrences of s in ogrinfo's output.
  auto count = [&](const std::string& s) {
    int n = 0;
    for (size_t at = 0; (at = ogr.find(s, at)) != std::string::npos; at += s.size()) ++n;
    return n;
  };
  // One layer per folder, with the fixture's counts.
  const struct {
    const char* layer;
    int features;
  } layers[] = {{"General", 3}, {"Band Scan", 1}, {"PI Analyze", 1}, {"AF Analyze", 0}, {"Path", 2}};
  for (const auto& l : layers) {
    EXPECT_EQ(count(std::string("Layer name: ") + l.layer + "\n"), 1) << l.layer << "\n" << ogr;
    EXPECT_EQ(count(std::string("OGRFeature(") + l.layer + "):"), l.features) << l.layer;
  }
  EXPECT_EQ(count("POINT ("), 12) << ogr;  // 7 measurements, 5 events
  EXPECT_EQ(count("MULTILINESTRING (("), 2) << ogr;
  EXPECT_EQ(count("Name (String) = Normal"), 1) << ogr;
  EXPECT_EQ(count("Name (String) = Gaps"), 1) << ogr;
  // This coordinate and this timestamp each appear on exactly one feature.
  EXPECT_EQ(count("POINT (16.4 48.2)"), 1) << ogr;
  EXPECT_EQ(count("2026/12/14 12:00:00+00"), 1) << ogr;
}

}  // namespace
}  // namespace zk::logview
