// The KMZ document built from a drive test: folders, campaigns, events,
// descriptions, colours, paths and the archive's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/files.h"
#include "data/meters/gradient.h"
#include "kmz_fixture.h"
#include "logview/kmz_temp_files.h"
#include "support/scoped_tz.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

using zk::clWhite;
using zk::DateTime;
using zk::EncodeDateTime;
using zk::FindVisualValue;
using zk::TColor;
using zk::TGradient;
using zk::TVisualValueB;
using zk::kml::KMLTime;
using zk::kml::TKML;
using zk::kml::TKMLContainer;
using zk::kml::TKMLDocument;
using zk::kml::TKMLFolder;
using zk::kml::TKMLMultiGeometry;
using zk::kml::TKMLPlaceMark;
using zk::kml::TKMLPoint;
using zk::kml::TKMLStyle;
namespace drive = zk::drive;
namespace kmz = zk::kmz;
using zk::test::KmzFixture;

namespace {

// Tests the KMZ export that is built from the fixture's drive input `in` and its visual value
// definitions `misc`. Drive() prepares the input, and each test adjusts fields of `in` before
// building. KmzTree builds the tree with BuildKMLTree and picks, by position, the dated folder
// under the document and its four folders: events, PI campaigns, frequency campaigns and path.
// kmzMark and kmzIconColor reach placemarks and the icon colour of their inline style. The fixture
// pins the time zone to UTC, and other tests check BuildKMZEntries, BuildKML with outside tools,
// KmzGeneratedText, and the helpers that name and remove temporary files.
TKMLFolder* kmzSub(const TKMLContainer* c, int i) { return dynamic_cast<TKMLFolder*>(c->GetFeature(i)); }

struct KmzTree {
  std::unique_ptr<TKML> root;
  TKMLDocument* doc;
  TKMLFolder *dated, *events, *pis, *freqs, *path;
  // The folders are taken by position, so changing their order in the tree breaks every test that
  // uses this helper.
  explicit KmzTree(const kmz::TKmzInput& in) : root(kmz::BuildKMLTree(in)) {
    doc = root->GetDocument(0);
    dated = kmzSub(doc, 0);
    events = kmzSub(dated, 0);
    pis = kmzSub(dated, 1);
    freqs = kmzSub(dated, 2);
    path = kmzSub(dated, 3);
  }
  TKMLFolder* event(const char* name) const {
    // The search is linear by name and returns nullptr if no event folder has that name.
    for (int i = 0; i < events->FeatureCount(); ++i)
      if (events->GetFeature(i)->Name == name) return kmzSub(events, i);
    return nullptr;
  }
  // The signal folder of a campaign folder.
  static TKMLFolder* signal(TKMLFolder* campaigns, int i) { return kmzSub(kmzSub(campaigns, i), 0); }
  TKMLMultiGeometry* lines(int i) const {
    // The path placemarks are expected to hold a multi-geometry, and the static_cast assumes the
    // feature is a placemark.
    return dynamic_cast<TKMLMultiGeometry*>(static_cast<TKMLPlaceMark*>(path->GetFeature(i))->Geometry.get());
  }
};

TKMLPlaceMark* kmzMark(TKMLFolder* f, int i) { return static_cast<TKMLPlaceMark*>(f->GetFeature(i)); }
// This assumes the placemark has an inline TKMLStyle with an icon style set.
TColor kmzIconColor(TKMLPlaceMark* pm) { return static_cast<TKMLStyle*>(pm->Style.get())->IconStyle->Color; }

}  // namespace

class KmzExport : public ::testing::Test, public KmzFixture {
 protected:
  // With UTC, local drive times equal the written instants, so the expected texts are fixed.
  zk::test::ScopedTz tz{"UTC0"};
};

TEST_F(KmzExport, BuildsTheDocumentTree) {
  Drive();
  const KmzTree t(in);
  EXPECT_EQ(t.doc->Name, "Zentrik 2 GPS Voyage");
  EXPECT_EQ(t.doc->Visibility, 1);
  EXPECT_EQ(t.doc->Open, 1);
  EXPECT_EQ(t.doc->Description,
            "Generated:12/14/2026 12:30<br><br><img src=\"db.png\"><br><br>Zentrik 2 test");
  // Six shared styles sit on the document, and the placemarks refer to them by URL.
  EXPECT_EQ(t.doc->StyleCount(), 6);
  EXPECT_EQ(t.dated->Open, 1);
  EXPECT_EQ(t.dated->Name.rfind("Zentrik 2 - ", 0), 0u);
  const char* eventNames[] = {"General", "Band Scan", "AF Analyze", "PI Analyze"};
  ASSERT_EQ(t.events->FeatureCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(t.events->GetFeature(i)->Name, eventNames[i]);
    EXPECT_EQ(t.events->GetFeature(i)->Visibility, 1);
  }
  ASSERT_EQ(t.pis->FeatureCount(), 2);
  // PI campaign folders are named PI slash call letters, with dashes where there are none.
  EXPECT_EQ(t.pis->GetFeature(0)->Name, "D3C2 / ----");
  EXPECT_EQ(t.pis->GetFeature(1)->Name, "1234 / KAVS");
  EXPECT_EQ(t.KmzTree::signal(t.pis, 0)->Name, "RF");
  ASSERT_EQ(t.freqs->FeatureCount(), 3);
  EXPECT_EQ(t.freqs->GetFeature(0)->Name, "101.30 MHz");
  EXPECT_EQ(t.freqs->GetFeature(2)->Name, "88.50 MHz");
  // PI points go to PI campaigns, frequency points to frequency campaigns.
  EXPECT_EQ(KmzTree::signal(t.pis, 0)->FeatureCount(), 3);
  EXPECT_EQ(KmzTree::signal(t.pis, 1)->FeatureCount(), 2);
  EXPECT_EQ(KmzTree::signal(t.freqs, 0)->FeatureCount(), 0);
  EXPECT_EQ(KmzTree::signal(t.freqs, 2)->FeatureCount(), 2);
  // The first PI campaign is shown, nothing else.
  EXPECT_EQ(t.pis->Visibility, 1);
  EXPECT_EQ(kmzSub(t.pis, 0)->Visibility, 1);
  EXPECT_EQ(KmzTree::signal(t.pis, 0)->Visibility, 1);
  EXPECT_EQ(kmzMark(KmzTree::signal(t.pis, 0), 2)->Visibility, 1);
  EXPECT_EQ(kmzSub(t.pis, 1)->Visibility, 0);
  EXPECT_EQ(kmzMark(KmzTree::signal(t.pis, 1), 0)->Visibility, 0);
  // The frequency campaign folder starts hidden, because the first PI campaign is the one shown.
  EXPECT_EQ(t.freqs->Visibility, 0);
  // Events by kind.
  EXPECT_EQ(t.event("Band Scan")->FeatureCount(), 1);
  EXPECT_EQ(t.event("PI Analyze")->FeatureCount(), 1);
  EXPECT_EQ(t.event("General")->FeatureCount(), 3);
  // Three paths give three lines and two gaps.
  EXPECT_EQ(t.lines(0)->GeometryCount(), 3);
  EXPECT_EQ(t.lines(1)->GeometryCount(), 2);
  EXPECT_EQ(t.path->GetFeature(0)->StyleURL, "#lsPathNormal");
  EXPECT_EQ(t.path->GetFeature(1)->StyleURL, "#lsPathGap");
}

TEST_F(KmzExport, SignalPlacemarks) {
  Drive();
  const KmzTree t(in);
  TKMLPlaceMark* pm = kmzMark(KmzTree::signal(t.pis, 0), 0);
  EXPECT_EQ(pm->StyleURL, "#dot-icon");
  // The time zone is UTC, so the local 12:00 of the first point is written as 12:00 Z.
  EXPECT_EQ(KMLTime(pm->TimeStamp), "2026-12-14T12:00:00Z");
  const auto* pt = dynamic_cast<TKMLPoint*>(pm->Geometry.get());
  ASSERT_NE(pt, nullptr);
  EXPECT_NEAR(pt->LAT, 48.2, 1e-6);
  EXPECT_NEAR(pt->LON, 16.4, 1e-6);
  EXPECT_EQ(
      pm->Description,
      "RF: 40.0 dB\xC2\xB5V<br><img src=\"RF_l.png\"><br><br>Time:12:00:00<br>\r\nChannel: ch0<br>\r\n"
      "Freq: 101.30 MHz<br>\r\nPI/CALL: D3C2 / ----<br>\r\nPTY: Pop Music / Country<br>\r\nTA: OFF<br>\r\n"
      "TP: ON<br>\r\nM/S: MUSIC<br>\r\nPS:RADIO 1<br>\r\nRT:[A] Now playing<br>\r\nDI:(?" "?) ?" "?, ?" "?, ?" "?, "
      "?" "?<br>\r\n"
      "<br>\r\nAF Count:<br>\r\n");
  // The icon takes the RF scale's colour of the value.
  TGradient g;
  g.SetSteps(64);
  const TVisualValueB* def = FindVisualValue(&misc, 1100);
  for (size_t i = 0; i < def->Marks(); ++i) g.AddPoint(def->ValMark[i], def->ColMark[i]);
  g.SetStriped(true);
  g.Invalidate();
  // The expected colour is rebuilt from definition 1100's marks: 64 steps, striped, and evaluated
  // at the point's RF of 40.
  EXPECT_EQ(kmzIconColor(pm), g.Value2Color(40));
  // Another point in the same campaign has a different value, so its icon colour differs.
  EXPECT_NE(kmzIconColor(kmzMark(KmzTree::signal(t.pis, 0), 2)), kmzIconColor(pm));

  // Without BER: the red line and no RDS lines.
  TKMLPlaceMark* noRds = kmzMark(KmzTree::signal(t.freqs, 2), 0);
  EXPECT_NE(noRds->Description.find("<span style=\"color:red;\">No RDS present</span><br>\r\n"),
            std::string::npos);
  // A point without RDS gets the red notice instead of any RDS lines.
  EXPECT_EQ(noRds->Description.find("PI/CALL"), std::string::npos);
}

TEST_F(KmzExport, MissingBerTakesTheLastColourOfTheBerScale) {
  Drive();
  in.Signal = drive::TGPSSignalType::gstBER;
  const KmzTree t(in);
  const TVisualValueB* def = FindVisualValue(&misc, 1108);
  TKMLPlaceMark* noBer = kmzMark(KmzTree::signal(t.freqs, 2), 0);
  // A point without BER takes the colour of the BER scale's last mark.
  EXPECT_EQ(kmzIconColor(noBer), def->ColMark[def->Marks() - 1]);
  EXPECT_EQ(KmzTree::signal(t.pis, 0)->Name, "BER");
  // The description starts with N/A and the BER legend, because the chosen signal is BER.
  EXPECT_EQ(noBer->Description.rfind("BER: N/A<br><img src=\"BER_l.png\">", 0), 0u);
}

TEST_F(KmzExport, EventPlacemarks) {
  Drive();
  auto& failed = Add(30, drive::gpkBandScan, -1, 0);
  // The added band scan gets a scan object with no points, so its description reports a failure.
  failed.Data = std::make_unique<drive::TGPSBandScanObject>(&failed);
  const KmzTree t(in);
  TKMLFolder* scans = t.event("Band Scan");
  ASSERT_EQ(scans->FeatureCount(), 2);
  EXPECT_EQ(kmzMark(scans, 0)->StyleURL, "#flag-icon");
  EXPECT_EQ(kmzMark(scans, 0)->Visibility, 1);
  // Event icons use the flag style and take their colour from definition 1000.
  EXPECT_EQ(kmzIconColor(kmzMark(scans, 0)), FindVisualValue(&misc, 1000)->Color);
  EXPECT_EQ(kmzMark(scans, 0)->Description,
            "Time:12:03:00<br>\r\nBand Scan<br><br>\r\nPI/CALL: D3C2 / ----<br>\r\nFreq: 101.30 MHz<br>\r\n"
            "Channel: ch3<br>\r\nFrom: 87.50 MHz<br>\r\nTo: 108.00 MHz<br>\r\n");
  EXPECT_NE(kmzMark(scans, 1)->Description.find("Freq: ??" "<br>\r\n"), std::string::npos);
  EXPECT_NE(kmzMark(scans, 1)->Description.find("Failed!<br>\r\n"), std::string::npos);

  const std::string peaks = kmzMark(t.event("PI Analyze"), 0)->Description;
  // The PI analyze description counts its frequencies and puts the entries in a div.
  EXPECT_NE(peaks.find("3 Freqs\r\nPI/CALL - Freq[MHz], Level[dB&#181V]<br><div style="), std::string::npos);
  EXPECT_NE(
      peaks.find("1234/KAVS - 99.00, 60.5<br>\r\nD3C2/---- - 101.30, 45.0<br>\r\n----/---- - 104.00, ??, "
                 "<br>\r\n</div><br>\r\n"),
      std::string::npos)
      << peaks;
  const std::string info = kmzMark(t.event("General"), 0)->Description;
  EXPECT_NE(info.find("Campaign Info<br><br>\r\n"), std::string::npos);
  // An unset serial gives an empty SN line.
  EXPECT_NE(info.find("FW:01020304<br>\r\nSW:0A0B0C0D0E0F1011<br>\r\nSN:<br>\r\nSpace:100<br>\r\n"),
            std::string::npos);
}

TEST_F(KmzExport, FiltersAndCheckBoxes) {
  Drive();
  {
    // One PI: one PI folder, and the other PI's points make no placemark.
    in.PIFilter = kPiB;
    const KmzTree t(in);
    ASSERT_EQ(t.pis->FeatureCount(), 1);
    EXPECT_EQ(t.pis->GetFeature(0)->Name, "1234 / KAVS");
    EXPECT_EQ(KmzTree::signal(t.pis, 0)->FeatureCount(), 2);
    EXPECT_EQ(t.pis->Visibility, 1);
    // Each block restores the fields it changed, so the later blocks build from the unfiltered
    // input.
    in.PIFilter = -1;
  }
  {
    // General unticked: campaign info (12) and unexpected stop (102) stay.
    in.EvGeneral = in.EvBandScan = false;
    const KmzTree t(in);
    TKMLFolder* general = t.event("General");
    ASSERT_EQ(general->FeatureCount(), 2);
    EXPECT_NE(kmzMark(general, 0)->Description.find("Campaign Info"), std::string::npos);
    EXPECT_NE(kmzMark(general, 1)->Description.find("Unexpected Stop"), std::string::npos);
    // With Band Scan unticked, its folder still exists but holds no placemarks.
    EXPECT_EQ(t.event("Band Scan")->FeatureCount(), 0);
    in.EvGeneral = in.EvBandScan = true;
  }
  {
    // Path unticked: the two placemarks with empty geometries.
    in.PathLayer = false;
    const KmzTree t(in);
    ASSERT_EQ(t.path->FeatureCount(), 2);
    // The path placemarks stay in place even when the path layer is off; only their geometries are
    // empty.
    EXPECT_EQ(t.lines(0)->GeometryCount(), 0);
    EXPECT_EQ(t.lines(1)->GeometryCount(), 0);
    in.PathLayer = true;
  }
}

TEST_F(KmzExport, TheRangeSelectorLimitsThePoints) {
  Drive();
  // From the 4th valid point (the band scan) to the 9th (fix lost).
  in.StartOn = in.EndOn = true;
  in.SelStart = 3.7;
  in.SelEnd = 8.2;
  const KmzTree t(in);
  // No PI-A point left: the first PI campaign with a placemark is PI B.
  EXPECT_EQ(KmzTree::signal(t.pis, 0)->FeatureCount(), 0);
  EXPECT_EQ(KmzTree::signal(t.pis, 1)->FeatureCount(), 2);
  // Visibility goes to the first PI campaign that got a placemark, not always the first one.
  EXPECT_EQ(kmzSub(t.pis, 0)->Visibility, 0);
  EXPECT_EQ(kmzSub(t.pis, 1)->Visibility, 1);
  EXPECT_EQ(KmzTree::signal(t.freqs, 2)->FeatureCount(), 0);
  EXPECT_EQ(t.event("Band Scan")->FeatureCount(), 1);
  EXPECT_EQ(t.event("General")->FeatureCount(), 2);

  // Only frequency points in range: the first frequency campaign with one.
  in.SelStart = 9.5;
  in.SelEnd = 11;
  const KmzTree f(in);
  EXPECT_EQ(f.pis->Visibility, 0);
  // When only frequency points are in range, the PI folder is hidden and the frequency folder is
  // shown.
  EXPECT_EQ(f.freqs->Visibility, 1);
  EXPECT_EQ(kmzSub(f.freqs, 0)->Visibility, 0);
  EXPECT_EQ(kmzSub(f.freqs, 2)->Visibility, 1);
  EXPECT_EQ(kmzMark(KmzTree::signal(f.freqs, 2), 1)->Visibility, 1);

  // Nothing in range: nothing shown.
  in.DrawPoints.resize(3);
  const KmzTree n(in);
  EXPECT_EQ(n.pis->Visibility, 0);
  EXPECT_EQ(n.freqs->Visibility, 0);
}

TEST_F(KmzExport, TimeStampsAreTheTrueInstants) {
  // This time zone replaces the fixture's UTC for this test.
  zk::test::ScopedTz cet("CET-1CEST,M3.5.0,M10.5.0/3");
  Drive();
  const KmzTree t(in);
  // 12:00 local in December is 11:00 UTC.
  EXPECT_EQ(KMLTime(kmzMark(KmzTree::signal(t.pis, 0), 0)->TimeStamp), "2026-12-14T11:00:00Z");
}

TEST_F(KmzExport, ArchiveEntriesInOrder) {
  Drive();
  zk::test::FakeKmzPictures pictures;
  std::vector<int> begins;
  int steps = 0;
  // The first callback gets the total number of steps once. The second callback is called once for
  // each step.
  kmz::TKmzProgress progress{[&](int total) { begins.push_back(total); }, [&] { ++steps; }};
  std::string kml;
  const auto entries = kmz::BuildKMZEntries(in, pictures, progress, &kml);
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // doc.kml comes first, then the logo, the two icons, and one legend per signal.
  EXPECT_EQ(names,
            (std::vector<std::string>{"doc.kml", "db.png", "dot.png", "flag.png", "RF_l.png", "RFSTR_l.png",
                                      "MPTH_l.png", "MPX_l.png", "PILOT_l.png", "RDS_l.png", "LEFT_l.png",
                                      "RIGHT_l.png", "BER_l.png", "SQ_l.png"}));
  EXPECT_EQ(std::string(entries[0].bytes.begin(), entries[0].bytes.end()), kml);
  // The fake picture source returns marker texts rather than images, so each entry can be checked
  // by its bytes.
  EXPECT_EQ(std::string(entries[1].bytes.begin(), entries[1].bytes.end()), "PNG_LOGO0");
  EXPECT_EQ(std::string(entries[4].bytes.begin(), entries[4].bytes.end()), "legend RF");
  ASSERT_EQ(begins.size(), 1u);
  // The step calls add up to exactly the total announced at the start.
  EXPECT_EQ(begins[0], steps);

  // A missing map definition leaves its legend out and colours at the default.
  misc.erase(std::remove_if(misc.begin(), misc.end(),
                            [](const TVisualValueB& v) { return v.ID == 1100 || v.ID == 1003; }),
             misc.end());
  const auto fewer = kmz::BuildKMZEntries(in, pictures);
  // Removing the two definitions drops exactly one entry, and RFSTR_l.png moves up to the place
  // the RF legend had.
  EXPECT_EQ(fewer.size(), entries.size() - 1);
  EXPECT_EQ(fewer[4].name, "RFSTR_l.png");
  const KmzTree t(in);
  // Without the RF definition, icons keep the default white.
  EXPECT_EQ(kmzIconColor(kmzMark(KmzTree::signal(t.pis, 0), 0)), clWhite);
}

// The archive as outside tools read it: the shared styles come before the
// first folder, and every entry is an ordinary readable file (mode 0644).
TEST_F(KmzExport, OutsideToolsReadStylesFirstAndPlainFileModes) {
  if (!zk::test::haveTool("unzip") || !zk::test::haveTool("zipinfo") || !zk::test::haveTool("xmllint"))
    GTEST_SKIP() << "unzip, zipinfo or xmllint missing";
  Drive();
  zk::test::FakeKmzPictures pictures;
  std::vector<uint8_t> archive;
  kmz::BuildKML(in, pictures, archive);
  zk::test::TempDir dir;
  const std::string file = dir.str("drive.kmz");
  zk::WriteFileDurably(file, archive);
  // The Document's first Style or Folder child, then the number of Folders
  // anywhere before the first Style.
  const std::string kml = "unzip -p '" + file + "' doc.kml | xmllint --xpath ";
  auto line = [](std::string out) {
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  const std::string first = kml +
                            "\"name(//*[local-name()='Document']/*[local-name()='Style' or "
                            "local-name()='Folder'][1])\" - 2>&1";
  const std::string before = kml +
                             "\"count((//*[local-name()='Style'])[1]/preceding::*[local-name()='Folder'])\" "
                             "- 2>&1";
  EXPECT_EQ(line(zk::test::run(first)), "Style");
  EXPECT_EQ(line(zk::test::run(before)), "0");
  // zipinfo's long listing: one line per entry, each starting with its mode.
  const std::string listing = zk::test::run("zipinfo -l '" + file + "' 2>&1");
  int entries = 0;
  std::istringstream lines(listing);
  for (std::string row; std::getline(lines, row);) {
    // Header and summary lines are skipped: only rows that start with a mode character and name a
    // .png or .kml entry are counted.
    if (row.size() < 10 || (row[0] != '-' && row[0] != 'd' && row[0] != '?')) continue;
    if (row.find(".png") == std::string::npos && row.find(".kml") == std::string::npos) continue;
    ++entries;
    EXPECT_EQ(row.substr(0, 10), "-rw-r--r--") << row;
  }
  // Every entry built is listed once, so no entry escapes the mode check.
  EXPECT_EQ(entries, int(kmz::BuildKMZEntries(in, pictures).size())) << listing;
}

// "Generated:" shows now as the program shows dates and times: the
// settings' own format (day-month-year with dashes by default), the same as
// the dated folder's name, never the locale's short US form.
TEST_F(KmzExport, GeneratedUsesTheProgramsDateFormat) {
  Drive();
  const DateTime now = EncodeDateTime(2026, 12, 15, 9, 7, 5, 0);
  // MinTime is set to the same moment, so the dated folder's name shows that day as well.
  in.MinTime = now;
  const std::string generated = kmz::KmzGeneratedText(in, now);
  EXPECT_NE(generated.find("15-12-2026"), std::string::npos) << generated;
  EXPECT_NE(generated.find("09:07:05"), std::string::npos) << generated;
  EXPECT_EQ(generated.find('/'), std::string::npos) << generated;
  const KmzTree t(in);
  EXPECT_EQ(t.dated->Name, "Zentrik 2 - 15-12-2026");
}

TEST(KmzTempFiles, NamesAndCleanUp) {
  zk::test::TempDir dir;
  const DateTime now = EncodeDateTime(2026, 12, 14, 9, 8, 7, 6);
  // The name is a dot, "~", the marker, then day-month-year, time and milliseconds with
  // underscores between them, then the extension.
  EXPECT_EQ(kmz::TempFileName(kmz::kKmlTempMarker, now, ".kml"), ".~ZK2KMLTMP_14122026_090807_006.kml");
  EXPECT_EQ(kmz::TempFileName(kmz::kKmzTempMarker, now, ".kmz"), ".~ZK2GPSTMP_14122026_090807_006.kmz");
  const auto backup = dir.path() / "backup";
  EXPECT_EQ(kmz::TempFolder(backup, dir.path()), backup);
  // The backup folder is created when missing and then returned.
  EXPECT_TRUE(std::filesystem::is_directory(backup));
  std::ofstream(dir.path() / "file") << "x";
  // A backup path under a regular file cannot be created, so the fallback folder is returned.
  EXPECT_EQ(kmz::TempFolder(dir.path() / "file" / "backup", dir.path() / "own"), dir.path() / "own");

  const std::filesystem::path kept[] = {backup / "keep.kmz", backup / "~ZK2GPSTMP_folder" / "inside.kml"};
  const std::filesystem::path gone[] = {backup / ".~ZK2KMLTMP_1.kml", backup / ".~ZK2GPSTMP_2.kmz",
                                        backup / "sub" / "x~ZK2GPSTMP_3"};
  auto make = [](const std::filesystem::path& p) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  };
  for (const auto& p : kept) make(p);
  for (const auto& p : gone) make(p);
  // Removal matches the marker anywhere in a file name, searches subfolders, and leaves
  // directories and their contents alone: three files go.
  EXPECT_EQ(kmz::RemoveTempFiles(backup), 3);
  for (const auto& p : kept) EXPECT_TRUE(std::filesystem::exists(p)) << p;
  for (const auto& p : gone) EXPECT_FALSE(std::filesystem::exists(p)) << p;
  // An empty folder path removes nothing and returns zero.
  EXPECT_EQ(kmz::RemoveTempFiles({}), 0);

  // Both folders: the fallback folder's own temporary files go, the folders
  // below it are not searched.
  const auto own = dir.path() / "own";
  make(backup / ".~ZK2KMLTMP_4.kml");
  make(own / ".~ZK2GPSTMP_5.kmz");
  make(own / "lib" / ".~ZK2GPSTMP_6.kmz");
  // The backup folder's file and the fallback folder's top-level file go, while the file in the
  // fallback's subfolder stays.
  EXPECT_EQ(kmz::RemoveTempFiles(backup, own), 2);
  EXPECT_TRUE(std::filesystem::exists(own / "lib" / ".~ZK2GPSTMP_6.kmz"));
  EXPECT_EQ(kmz::RemoveTempFiles({}, own), 0);
}
