// The band info list: its column rules, rows found by exact frequency,
// tuning and deletion, sorting, export read back by Python's csv module,
// printing, and pictures in RDS and RBDS mode.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <cstdlib>
#include <fstream>

#include "data/rds/rds_collector.h"
#include "data/settings/config_data.h"
#include "data/signal/signal.h"
#include "support/fake_main_form.h"
#include "support/printed_pages.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "tab_host.h"
#include "ui/dialogs/chooser.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/band_rules.h"

namespace zk::test {
namespace {

using views::TBandInfoForm;

TPeakInfo identity(int pi, const std::string& ps, uint16_t pty = 10, uint8_t stereo = 1) {
  TPeakInfo i;
  i.PI = pi;
  i.PS = ps;
  i.PTY = pty;
  i.Stereo = stereo;
  return i;
}

// Checks each column's text for one station at 98.1 MHz: frequency in MHz with two decimals (98100
// kHz reads "98.10 MHz") and level with two decimals (54.321 reads "54.32").
TEST(BandInfoListRules, CellTexts) {
  TPeakInfo i = identity(0xD3C2, "ANTENNE");
  i.RTA = "Now playing   ";
  i.RTB = "News";
  // Two AF entries make the AF column differ from the "No AFs" text that an identity without AFs
  // gets.
  i.AF = {{rds::TAFreq{12, rds::TAFRegion::afrSame}}, {rds::TAFreq{76, rds::TAFRegion::afrSame}}};
  const TPointF v{98100.f, 54.321f};
  const std::vector<std::string> rds = views::BandInfoRowTexts(v, &i, TRDSMode::modeRDS);
  EXPECT_EQ(rds[0], "98.10 MHz");
  EXPECT_EQ(rds[1], "54.32 dBµV");
  EXPECT_EQ(rds[2], "Stereo");
  EXPECT_EQ(rds[3], "D3C2");
  EXPECT_EQ(rds[4], "Pop Music");
  EXPECT_EQ(rds[5], "ANTENNE");
  EXPECT_EQ(rds[6], "[A] Now playing [B] News");
  EXPECT_EQ(rds[7], AF2Str(i.AF, NumberLocale::c()));
  EXPECT_NE(rds[7], "No AFs");
  // Column 4 is PTY. In RBDS mode the same PTY 10 reads "Country", not "Pop Music", and with no
  // mode set the cell is empty.
  EXPECT_EQ(views::BandInfoCellText(v, &i, 4, TRDSMode::modeRBDS), "Country");
  EXPECT_EQ(views::BandInfoCellText(v, &i, 4, TRDSMode::modeUndefined), "");
  struct Case {
    uint8_t stereo;
    const char* text;
  } modes[] = {{0, "Mono"}, {1, "Stereo"}, {2, "F.Mono"}, {7, "Mono"}};
  // Stereo value 2 reads "F.Mono". Any other value besides 1 and 2, such as 7, reads "Mono".
  for (const Case& c : modes) {
    i.Stereo = c.stereo;
    EXPECT_EQ(views::BandInfoCellText(v, &i, 2, TRDSMode::modeRDS), c.text);
  }
  // With RT A empty only the B part shows, with no marker for A. In the first check the trailing
  // blanks of "Now playing   " came out as one space before "[B]".
  i.RTA.clear();
  EXPECT_EQ(views::BandInfoCellText(v, &i, 6, TRDSMode::modeRDS), "[B] News");
  // A row without an identity has empty cells from column 2 on. Columns 0 and 1 come from the
  // point itself.
  for (int c = 2; c < views::kBandInfoColumns; ++c)
    EXPECT_EQ(views::BandInfoCellText(v, nullptr, c, TRDSMode::modeRDS), "") << c;
  // Column 3's caption follows the mode: CALL in RBDS, PI in RDS.
  EXPECT_EQ(views::BandInfoCaption(3, TRDSMode::modeRBDS), "CALL");
  EXPECT_EQ(views::BandInfoCaption(3, TRDSMode::modeRDS), "PI");
}

// The lo/ra row is lower than hi/rb in frequency, stereo value, PI and PTY, and higher in level.
TEST(BandInfoListRules, ComparatorsOfEachColumn) {
  const TPeakInfo a = identity(0x1000, "alpha", 3, 1);
  const TPeakInfo b = identity(0x2000, "BETA", 5, 2);
  TPeakInfo ra = a, rb = b;
  ra.RTA = "zulu";
  rb.RTA = "Yankee";
  const TPointF lo{88000, 70}, hi{99000, 20};
  struct Case {
    int column;
    int want;  // sign of lo/ra against hi/rb
  } cases[] = {{0, -1}, {1, 1}, {2, -1}, {3, -1}, {4, -1}, {5, -1}, {6, 1}, {7, 0}};
  // Only the sign of each result is checked. PS "alpha" sorts before "BETA" although 'a' follows
  // 'B' in ASCII, so the PS order is not plain byte order. Column 7 (AF) compares these rows as
  // equal.
  for (const Case& c : cases) {
    const int got = views::CompareBandInfoRows(lo, &ra, hi, &rb, c.column);
    EXPECT_EQ((got > 0) - (got < 0), c.want) << c.column;
  }
  // Columns 2 to 6: a row without identity first, whatever the frequency.
  for (int c = 2; c <= 6; ++c) {
    EXPECT_LT(views::CompareBandInfoRows(hi, nullptr, lo, &a, c), 0) << c;
    EXPECT_GT(views::CompareBandInfoRows(lo, &a, hi, nullptr, c), 0) << c;
    EXPECT_EQ(views::CompareBandInfoRows(lo, nullptr, hi, nullptr, c), 0) << c;
  }
  // Equal identities compare as 0 even though the frequencies differ, so a tie in a column is not
  // broken by frequency.
  EXPECT_EQ(views::CompareBandInfoRows(lo, &a, hi, &a, 5), 0);
}

// A page holds 19 rows. Twenty rows give a full page {0,19} and a page {19,1} of one row, 39 rows
// give 19, 19 and 1, and no rows give no page at all.
TEST(BandInfoListRules, PagesAndBalloons) {
  using P = views::TBandInfoPage;
  EXPECT_TRUE(views::BandInfoPages(0).empty());
  EXPECT_EQ(views::BandInfoPages(19), (std::vector<P>{{0, 19}}));
  EXPECT_EQ(views::BandInfoPages(20), (std::vector<P>{{0, 19}, {19, 1}}));
  EXPECT_EQ(views::BandInfoPages(39), (std::vector<P>{{0, 19}, {19, 19}, {38, 1}}));
  // Page titles count from one, so index 1 is titled page 2.
  EXPECT_EQ(views::BandInfoPageTitle(1), "Band Info - page 2");

  TPeak p;
  p.Value = {98100, 61.25f};
  // Without an identity the balloon shows frequency and level only, the level with one decimal
  // (61.25 reads "61.2"). Lines are joined with CR LF.
  EXPECT_EQ(views::PeakBalloonText(p, {true, true, true}, TRDSMode::modeRDS), "98.10 MHz\r\n61.2 dBµV");
  TPeakInfo i = identity(0xD3C2, "  ");
  p.Info = &i;
  // The first flag adds the PI in hex. A PS made only of blanks adds no line even with the second
  // flag set.
  EXPECT_EQ(views::PeakBalloonText(p, {true, true, false}, TRDSMode::modeRDS), "98.10 MHz\r\nD3C2");
  i.PS = "ANTENNE";
  // The second flag alone adds the PS. The level line stays off with the third flag.
  EXPECT_EQ(views::PeakBalloonText(p, {false, true, false}, TRDSMode::modeRDS), "98.10 MHz\r\nANTENNE");
}

// A main window with an RDS collector and a preset manager.
class RdsMainForm : public FakeMainForm {
 public:
  // Gives the host its own config carrying the preset manager that the preset test fills.
  RdsMainForm() {
    cfg.PresetManager = &presets;
    appConfig = &cfg;
  }
  // The form reads RDS data from this collector. Tests set its PI to give the tuned station an
  // identity.
  TRDSDataCollector* GetRDSC() override { return &rdsc; }
  rds::TRDSDataCollector rdsc;
  TPresetManager presets;
  TConfigData cfg = kDefaultConfigData;
};

// Answers the save dialog with a fixed file.
class FixedChooser : public ui::IChooser {
 public:
  QString file;
  QString filter, proposed;
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return {}; }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
  // Records the filter and the proposed name, then answers with the fixed file at filter index 0,
  // so Export writes without a dialog.
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& f,
                                                     const QString& name) override {
    filter = f;
    proposed = name;
    return ui::TSaveChoice{file, 0};
  }
};

class BandInfoListTest : public ::testing::Test {
 protected:
  // Main form and chooser are set before any row is added. Host and list both get 1000 x 300.
  BandInfoListTest() {
    form.SetMainForm(&host);
    form.SetChooser(&chooser);
    host.resize(1000, 300);
    form.resize(1000, 300);
  }
  // A peak at x kHz with level y. A null info means a peak without identity.
  TPeak peak(float x, float y, TPeakInfo* info = nullptr) {
    TPeak p;
    p.Value = {x, y};
    p.Info = info;
    return p;
  }
  // The rows' frequencies in displayed order, used to check sorting.
  std::vector<float> order() const {
    std::vector<float> xs;
    for (int i = 0; i < form.RowCount(); ++i) xs.push_back(form.RowValue(i).X);
    return xs;
  }

  QtAppFirst app_;
  RdsMainForm host;
  FixedChooser chooser;
  TBandInfoForm form{&host};
};

// Rows stay sorted by frequency whatever the order they are added in. The last added peak, at
// 88000, lands as row 0 and is highlighted.
TEST_F(BandInfoListTest, APeakAndAnRsqOfOneFrequencyMeetOnOneRow) {
  TPeakInfo old = identity(0xD3C2, "OLD");
  const TPeak p1 = peak(98100, 60, &old), p2 = peak(88000, 40);
  form.AddPeak(&p1);
  form.AddPeak(&p2);
  EXPECT_EQ(order(), (std::vector<float>{88000, 98100}));
  EXPECT_EQ(form.HighlightedRow(), 0);
  ASSERT_NE(form.RowInfo(0), nullptr);  // an empty identity for a peak without one
  EXPECT_EQ(form.RowInfo(0)->PI, -1);

  // An RSQ for 98.1 MHz: 98100 kHz, the same row; its level stays.
  TPeakInfo fresh = identity(0xD3C3, "NEW");
  // 9810 times ten is 98100 kHz, exactly the row's frequency. So the new identity replaces the old
  // one, while the row keeps its level 60 rather than the RSQ's 12.
  const TPeak rsq = peak(9810 * 10, 12, &fresh);
  form.UpdatePeak(&rsq);
  ASSERT_EQ(form.RowCount(), 2);
  EXPECT_EQ(form.HighlightedRow(), 1);
  EXPECT_EQ(form.RowInfo(1)->PS, "NEW");
  EXPECT_EQ(form.RowValue(1).Y, 60.f);
  // Nothing approximate: 98.11 MHz is another frequency, and nothing is highlighted.
  const TPeak near = peak(98110, 50, &fresh);
  form.UpdatePeak(&near);
  EXPECT_EQ(form.HighlightedRow(), -1);
  EXPECT_EQ(form.RowCount(), 2);

  // Each copy's Info points at that same copy's info member. Its unaligned X equals the frequency,
  // and isManual and Size are zero.
  const auto copies = form.GetPeaks();
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[1]->peak.ValueUnAligned.X, 98100.f);
  EXPECT_EQ(copies[1]->peak.isManual, 0);
  EXPECT_EQ(copies[1]->peak.Size.X, 0.f);
  EXPECT_EQ(copies[1]->peak.Info, &copies[1]->info);
  EXPECT_EQ(copies[1]->info.PS, "NEW");
}

TEST_F(BandInfoListTest, AddTunedFreqInterpolatesIntoTheScan) {
  TCustomSignalHistory& h = host.models.SigBandScan().History();
  // Raw samples of 30 at 98000 and 50 at 98200. The tuned 9810 (98100 kHz) lies halfway, where the
  // interpolated level is 40.
  h.UpdateValue(98000, 30, true, true);
  h.UpdateValue(98200, 50, true, true);
  host.lastFreq = 9810;
  host.rdsc.SetPI(0xD3C2);
  form.findChild<QPushButton*>("btnAdd")->click();
  ASSERT_EQ(form.RowCount(), 1);
  EXPECT_EQ(form.RowValue(0).X, 98100.f);
  EXPECT_FLOAT_EQ(form.RowValue(0).Y, 40.f);
  EXPECT_EQ(form.RowInfo(0)->PI, 0xD3C2);
  // The new row takes its PI from the RDS collector, while its stereo value stays 0.
  EXPECT_EQ(form.RowInfo(0)->Stereo, 0);
  // The interpolated point is in the scan itself.
  ASSERT_EQ(h.GetSamplesCount(TSignalType::stRAW), 3);
  EXPECT_EQ(h.GetSample(1, TSignalType::stRAW)->X, 98100.0);
  // Again: the row exists, nothing changes.
  form.findChild<QPushButton*>("btnAdd")->click();
  EXPECT_EQ(form.RowCount(), 1);
  EXPECT_EQ(h.GetSamplesCount(TSignalType::stRAW), 3);
}

TEST_F(BandInfoListTest, SortingByHeaderAndTheAfColumnKeepsOrder) {
  TPeakInfo a = identity(0x3000, "C"), b = identity(0x1000, "A"), c = identity(0x2000, "B");
  const TPeak p[] = {peak(90000, 10, &a), peak(100000, 30, &b), peak(95000, 20, &c)};
  // Rows added at 90000, 100000 and 95000 come out sorted by frequency.
  for (const TPeak& x : p) form.AddPeak(&x);
  EXPECT_EQ(order(), (std::vector<float>{90000, 95000, 100000}));
  form.HeaderClick(5);  // PS ascending
  // PS A, B, C belong to 100000, 95000 and 90000, which gives this order.
  EXPECT_EQ(order(), (std::vector<float>{100000, 95000, 90000}));
  form.HeaderClick(5);  // the same column reverses
  EXPECT_EQ(order(), (std::vector<float>{90000, 95000, 100000}));
  // After the second click the order is descending. It matches the frequency order only because PS
  // C, B, A run with frequency here.
  EXPECT_EQ(form.SortOrder(), Qt::DescendingOrder);
  const std::vector<float> before = order();
  // Column 7 compares all rows as equal. Both an ascending and a descending click leave the row
  // order as it was.
  form.HeaderClick(7);
  EXPECT_EQ(order(), before);
  form.HeaderClick(7);
  EXPECT_EQ(order(), before);
  // A click on the real header does the same.
  QHeaderView* hv = form.Tree()->header();
  host.show();
  // Clicks 5 pixels inside section 1 (level). Ascending levels 10, 20 and 30 give the frequency
  // order back.
  QTest::mouseClick(hv->viewport(), Qt::LeftButton, {}, QPoint(hv->sectionViewportPosition(1) + 5, 5));
  EXPECT_EQ(form.SortColumn(), 1);
  EXPECT_EQ(order(), (std::vector<float>{90000, 95000, 100000}));
}

TEST_F(BandInfoListTest, EnterTunesAndDeleteRemovesOnlyWhenAllowed) {
  // 98105 kHz tunes as SetFreq(9810), in 10 kHz units with the last 5 kHz dropped. Tuning also
  // resets the band scan's current peak reference to -1.
  const TPeak p = peak(98105, 50);
  form.AddPeak(&p);
  host.models.SigBandScan().PeakFinder().SetCurrXRef(98105);
  form.SelectRow(0);
  QTest::keyRelease(form.Tree(), Qt::Key_Return);
  EXPECT_EQ(host.calls.back(), "SetFreq(9810)");
  EXPECT_EQ(host.models.SigBandScan().PeakFinder().CurrXRef(), -1);

  // With both permissions off, Return, Delete and ClearAll change nothing: no host call is made
  // and the row stays.
  form.SetAllowDblClick(false);
  form.SetAllowManualDeletion(false);
  const size_t calls = host.calls.size();
  QTest::keyRelease(form.Tree(), Qt::Key_Return);
  QTest::keyRelease(form.Tree(), Qt::Key_Delete);
  form.ClearAll();
  EXPECT_EQ(host.calls.size(), calls);
  EXPECT_EQ(form.RowCount(), 1);
  form.SetAllowManualDeletion(true);
  // Once deletion is allowed, Delete removes the selected row.
  QTest::keyRelease(form.Tree(), Qt::Key_Delete);
  EXPECT_EQ(form.RowCount(), 0);
}

TEST_F(BandInfoListTest, PresetsFromTheRegionAndSavingOne) {
  // A region with presets at 89000 and 98100 kHz. The tuned 9810 matches only the second, so only
  // that row gets the collector's PI.
  TPresetRegion* region = host.presets.AddRegion(0, 0, "Home");
  host.presets.AddPreset(1, 0, "ONE", 89000, region);
  host.presets.AddPreset(2, 1, "TWO", 98100, region);
  host.presets.SetSelectedRegion(region);
  host.lastFreq = 9810;
  host.rdsc.SetPI(0x1234);
  form.AddAllFromPresetRegion();
  ASSERT_EQ(form.RowCount(), 2);
  EXPECT_EQ(form.RowInfo(0)->PI, -1);  // not the tuned frequency
  EXPECT_EQ(form.RowInfo(1)->PI, 0x1234);

  TPeakInfo id = identity(0x1111, "SAVED");
  const TPeak p = peak(104000, 20, &id);
  form.AddPeak(&p);
  // The new row is found by exact frequency and selected. The saved preset takes its PS as its
  // name.
  form.SelectRow(form.FindRow(104000));
  form.SaveSelectedAsPreset();
  const TPreset* saved = region->FindPresetByFreq(104000);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Name, "SAVED");
}

TEST_F(BandInfoListTest, ExportReadsBackWithPythonsCsv) {
  TempDir dir;
  chooser.file = QString::fromStdString(dir.str("out.csv"));
  form.Export();  // an empty list: no dialog, no file
  EXPECT_TRUE(chooser.proposed.isEmpty());

  TPeakInfo a = identity(0xD3C2, "SAY \"HI\"");
  a.RTA = "Text";
  TPeakInfo b = identity(0x1000, "PLAIN");
  const TPeak p1 = peak(98100, 55.5f, &a), p2 = peak(88000, 40, &b);
  form.AddPeak(&p1);
  form.AddPeak(&p2);
  // With a semicolon as delimiter, a field of letters only appears bare between two delimiters.
  host.cfg.CSV_Delimiter = ';';
  form.Export();
  EXPECT_EQ(chooser.filter, "CSV-Comma Delimited|*.csv|All files|*.*");
  EXPECT_TRUE(chooser.proposed.startsWith("BandInfo_"));
  EXPECT_TRUE(chooser.proposed.endsWith(".csv"));

  std::ifstream in(dir.str("out.csv"), std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), {});
  // The file opens with the UTF-8 byte order mark, which the script checks and strips before
  // decoding.
  EXPECT_EQ(raw.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(raw.find(";PLAIN;"), std::string::npos);  // no blank: bare
  // The script requires exactly three lines, each ended by CR LF with no lone LF. It parses them
  // with the delimiter given as a code number and prints each row joined by '|'.
  const char* script = R"PY(
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert raw.startswith(b'\xef\xbb\xbf')
text = raw[3:].decode('utf-8')
assert text.count('\r\n') == 3 and text.count('\n') == 3
for row in csv.reader(text.splitlines(), delimiter=chr(int(sys.argv[2]))):
    print('|'.join(row))
)PY";
  // Rows come out sorted by frequency. The quoted PS survives csv quoting, and RT reads "[A] Text
  // " with its trailing space.
  const std::string want =
      "Freq|RF Level|Mode|PI|PTY|PS|RT|AF\n"
      "88.00 MHz|40.00 dBµV|Stereo|1000|Pop Music|PLAIN||No AFs\n"
      "98.10 MHz|55.50 dBµV|Stereo|D3C2|Pop Music|SAY \"HI\"|[A] Text |No AFs\n";
  // The character the setting names, also outside ASCII (its low 16 bits).
  for (int32_t setting : {int32_t{';'}, 0xA7, 0x2016, 0x100A7}) {
    SCOPED_TRACE(setting);
    host.cfg.CSV_Delimiter = setting;
    form.Export();
    int rc = 0;
    // Only the setting's low 16 bits go to the script, so 0x100A7 must write the same character as
    // 0xA7.
    const std::string out =
        RunPython(dir.path(), script, {dir.str("out.csv"), std::to_string(setting & 0xFFFF)}, rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, want);
  }
}

// Prints through the host's print command, from the band scan tab's slot.
class PrintingView : public ui::TZK2SubForm {
 public:
  // The list is a child of this view and uses the same main form.
  PrintingView(QWidget* parent, ui::ICustomZK2MainForm* mf) : TZK2SubForm(parent, mf), form(this) {
    setObjectName("tbBandScan");
    form.SetMainForm(mf);
  }
  // A print started from the host's slot reaches the list's own print routine.
  void DoPrint(const QString& dt, TPPCTable* infoLine) override { form.DoPrint(dt, infoLine); }
  // The list anew with `rows` stations 100 kHz apart from 87.60 MHz, all of
  // one identity.
  void ShowStations(int rows) {
    // Clearing first makes each call show exactly `rows` rows, all pointing at the one identity
    // member.
    form.Clear();
    for (int i = 0; i < rows; ++i) {
      TPeak p;
      p.Value = {87600.f + 100.f * i, 30};
      p.Info = &id;
      form.AddPeak(&p);
    }
  }
  TBandInfoForm form;
  TPeakInfo id = identity(0xD3C2, "STATION");
};

// The list in the band scan tab of a wide window: a RadioText longer than
// its designed column shows whole, the column growing into the room the AF
// column leaves; the other columns keep their designed widths, and a cell
// cut all the same has its text whole as its hint. A column the user has
// sized stays as sized.
TEST_F(BandInfoListTest, ALongRadioTextTakesTheRoomTheListHas) {
  TPeakInfo i = identity(0xD3C2, "ZK TEST");
  i.RTA = "The Test Tones - Sine of the Times, a programme of measured silence";
  const TPeak p = peak(98500, 61, &i);
  form.AddPeak(&p);
  QTreeView* tree = form.Tree();
  QHeaderView* h = tree->header();
  const QString rt = tree->model()->index(0, 6).data().toString();
  host.show();
  // A width of 1594 leaves room for the whole RT. Columns 0 and 5 keep their designed widths of 89
  // and 80.
  form.resize(1594, 300);
  QCoreApplication::processEvents();
  EXPECT_GT(h->sectionSize(6), tree->fontMetrics().horizontalAdvance(rt));
  EXPECT_EQ(h->sectionSize(0), 89);
  EXPECT_EQ(h->sectionSize(5), 80);
  // The RT cell's tooltip holds the whole text.
  EXPECT_EQ(tree->model()->index(0, 6).data(Qt::ToolTipRole).toString(), rt);
  // A width set by hand survives a later resize of the form.
  h->resizeSection(6, 150);
  form.resize(1500, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(h->sectionSize(6), 150) << "the user's width";
  host.hide();
}

TEST(BandInfoListPrint, NineteenRowsFillOnePageTwentyMakeTwo) {
  qtApp();
  // The test is skipped where pdftotext is missing, since the page text is read from the PDF
  // through it.
  if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext missing";
  TempDir dir;
  TabHost host;
  PrintingView view(&host, &host);
  host.Host(app::TViewSlot::tbBandScan, &view);
  // Fills the list, prints to a PDF and returns the text that pdftotext extracts with its layout
  // kept.
  auto pages = [&](int rows, const std::string& name) {
    view.ShowStations(rows);
    host.pdfFile = QString::fromStdString(dir.str(name));
    host.Print();
    EXPECT_TRUE(host.printed);
    EXPECT_TRUE(host.printErrors.isEmpty());
    int rc = 0;
    return RunPython(dir.path(),
                     "import subprocess, sys\n"
                     "print(subprocess.run(['pdftotext', '-layout', sys.argv[1], '-'], capture_output=True,"
                     " text=True).stdout)\n",
                     {dir.str(name)}, rc);
  };
  // 19 rows reach 87600 + 18 x 100 = 89400 kHz, all on page one. A 20th row at 89500 starts page
  // two.
  const std::string one = pages(19, "one.pdf");
  EXPECT_NE(one.find("Band Info - page 1"), std::string::npos) << one;
  EXPECT_EQ(one.find("Band Info - page 2"), std::string::npos);
  EXPECT_NE(one.find("STATION"), std::string::npos);
  EXPECT_NE(one.find("89.40 MHz"), std::string::npos);
  const std::string two = pages(20, "two.pdf");
  EXPECT_NE(two.find("Band Info - page 1"), std::string::npos);
  EXPECT_NE(two.find("Band Info - page 2"), std::string::npos) << two;
  EXPECT_NE(two.find("89.50 MHz"), std::string::npos);
}

// The list's table starts at the top of its page's room, right below the
// information line, whether the page holds one station or a full page of
// them: a short list in the middle of the sheet left its top half white.
TEST(BandInfoListPrint, TheTableStartsRightBelowTheInformationLine) {
  qtApp();
  TabHost host;
  PrintingView view(&host, &host);
  host.Host(app::TViewSlot::tbBandScan, &view);
  // Checks the three placed parts of the page at one row, a few rows and a full page of 19.
  for (const int rows : {1, 5, 19}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    view.ShowStations(rows);
    host.Print();
    TPrintPreviewForm1& ppf = *host.GetPPF();
    ASSERT_EQ(ppf.PageCount(), 1);
    const TPageFrame f = DrawPrintedPage(ppf, 0);
    const std::vector<TPrintRect>& placed = ppf.GetPage(0)->Placed();
    ASSERT_EQ(placed.size(), 3u);  // title, information line, the list
    // The title sits at the top of the content area, and the list one gap below the information
    // line.
    EXPECT_EQ(placed[0].Top, f.Content.Top);
    EXPECT_EQ(placed[2].Top, placed[1].Bottom + f.Gap);
    EXPECT_EQ(ElementsBelowTheirPlace(*ppf.GetPage(0), f, "Band Info - page 1"), "");
  }
}

TEST_F(BandInfoListTest, Snapshots) {
  // Three identities differ in PTY and stereo value, and a fourth peak has no identity, so each
  // cell kind shows.
  TPeakInfo ids[] = {identity(0xD3C2, "ANTENNE", 10, 1), identity(0x54A8, "KQED", 3, 2),
                     identity(0x1000, "NEWS 24", 1, 0)};
  ids[0].RTA = "Now playing: Song by Artist";
  ids[0].AF = {{rds::TAFreq{12, rds::TAFRegion::afrSame}}, {rds::TAFreq{76, rds::TAFRegion::afrSame}}};
  ids[1].RTB = "Traffic report";
  const TPeak ps[] = {peak(98100, 62.5f, &ids[0]), peak(88500, 41.2f, &ids[1]), peak(104300, 55, &ids[2]),
                      peak(91700, 28.4f)};
  for (const TPeak& p : ps) form.AddPeak(&p);
  // A row is selected and the list sorted by level before the picture is taken.
  form.SelectRow(2);
  form.HeaderClick(1);
  EXPECT_FALSE(saveSnapshot(form, "views", "bandinfo_rds").empty());
  form.SetRDSMode(TRDSMode::modeRBDS);
  EXPECT_EQ(form.Tree()->model()->headerData(3, Qt::Horizontal).toString(), "CALL");
  EXPECT_FALSE(saveSnapshot(form, "views", "bandinfo_rbds").empty());
  form.SetRDSMode(TRDSMode::modeUndefined);  // keeps the caption
  EXPECT_EQ(form.Tree()->model()->headerData(3, Qt::Horizontal).toString(), "CALL");
}

}  // namespace
}  // namespace zk::test
