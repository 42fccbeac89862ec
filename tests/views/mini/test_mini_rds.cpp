// The mini RDS window and its rules: the group lights in virtual time and on
// the painted box, the raw group lines, the BER graph, the fields in RDS and
// RBDS mode and the clear flags, fed through the real RDS collector.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include "data/rds/rds_analyze.h"
#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "support/mini_feeds.h"
#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/artwork/artwork_cells.h"
#include "ui/artwork/image_lists.h"
#include "ui/display/graph_display.h"
#include "views/mini/mini_rds.h"
#include "views/mini/mini_rds_rules.h"

namespace zk::test {
namespace {

using views::TsmdimRDS;

constexpr uint16_t kPI = 0xD3C2;
constexpr uint16_t kKEXP = 0x1CF5;  // "KEXP" in RBDS
constexpr int kPTY = 5;             // "Education" (RDS), "Rock" (RBDS)

// Builds an analysis record that carries only the group kind, the version (0 is A, 1 is B, as
// RawGroupLine shows), the error counts and block B's error level. Every other field keeps its
// default, so the light and colour rules are tested on just these inputs.
rds::TRDSAnalyzeData group(int type, int ver, int corrected, int uncorrectable, int levelB = 0) {
  rds::TRDSAnalyzeData a;
  a.curGroupNum = static_cast<uint8_t>(type);
  a.curGroupVer = static_cast<uint8_t>(ver);
  a.curCorrectableErrors = corrected;
  a.curUnCorErrors = uncorrectable;
  a.BlockBE = static_cast<uint8_t>(levelB);
  return a;
}

TEST(MiniRDSRules, LightStatesAndDecay) {
  struct Case {
    int corrected, uncorrectable, levelB;
    uint8_t state;
  };
  // Error counts choose the light: none gives good, corrected-only gives corrected, and any
  // uncorrectable error outranks corrected ones. A block B level of 3 leaves the light off, even
  // with an error count present.
  const Case cases[] = {{0, 0, 0, views::glGood},
                        {1, 0, 0, views::glCorrected},
                        {1, 1, 0, views::glUncorrectable},
                        {0, 1, 3, views::glOff}};
  for (const Case& c : cases) {
    views::TGroupLights l;
    // Lighting at 1000 ms touches only the cell at row 0 (version A), column 2. Row 1 (version B)
    // of the same kind stays off.
    l.Light(group(2, 0, c.corrected, c.uncorrectable, c.levelB), 1000);
    EXPECT_EQ(l.State(0, 2), c.state) << c.corrected << c.uncorrectable << c.levelB;
    EXPECT_EQ(l.State(1, 2), views::glOff);
  }
  views::TGroupLights l;
  l.Light(group(15, 1, 0, 0), 1000);
  // The hold is 500 ms, counted inclusively: lit at 1000, the light survives Decay(1500), and
  // Decay reports false because nothing went out. At 1501 it goes off, and Decay returns true.
  EXPECT_FALSE(l.Decay(1500));  // exactly the hold time: still lit
  EXPECT_EQ(l.State(1, 15), views::glGood);
  EXPECT_TRUE(l.Decay(1501));
  EXPECT_EQ(l.State(1, 15), views::glOff);
  // A kind outside the table (outside bytes) lights nothing.
  l.Light(group(16, 0, 0, 0), 2000);
  // Version 2 is outside the table's two rows, just as kind 16 is outside its sixteen columns. The
  // loop then checks all 32 cells.
  l.Light(group(0, 2, 0, 0), 2000);
  for (int v = 0; v < 2; ++v)
    for (int t = 0; t < 16; ++t) EXPECT_EQ(l.State(v, t), views::glOff) << v << t;
}

TEST(MiniRDSRules, RawLinesAndColours) {
  rds::TRDSAnalyzeData a = group(0, 0, 0, 0);
  a.BlockA = 0xd3c2;
  a.BlockB = 0x0548;
  a.BlockC = 0x4101;  // 'A', a control code
  a.BlockD = 0x7aff;  // 'z', 255
  // The group number is right-aligned in two characters, followed by A or B and the four blocks in
  // upper-case hex. Then come the bytes of blocks C and D as text; the expected string shows
  // non-printing bytes as spaces.
  EXPECT_EQ(views::RawGroupLine(a), " 0A:D3C2 0548 4101 A  7AFF z ");
  a.curGroupNum = 15;
  a.curGroupVer = 1;
  EXPECT_EQ(views::RawGroupLine(a).substr(0, 4), "15B:");
  // Clean groups get no cell colour. Any corrected block gives 0xD8FFFF, and an uncorrectable one
  // or a lost block B gives 0xD8D8FF. RawGroupsNeverOutgrowTheGrid expects 0xD8FFFF to appear as
  // QColor(255, 255, 216), so these values are in blue-green-red byte order.
  const std::pair<rds::TRDSAnalyzeData, TColor> colours[] = {{group(0, 0, 0, 0), views::kNoCellColor},
                                                             {group(0, 0, 2, 0), 0xD8FFFF},
                                                             {group(0, 0, 1, 1), 0xD8D8FF},
                                                             {group(0, 0, 0, 1, 3), 0xD8D8FF}};
  for (const auto& [g, c] : colours) EXPECT_EQ(views::RawGroupColor(g), c);
  // Seven zero bytes give no clock-time text.
  EXPECT_EQ(views::ClockTimeText(std::vector<uint8_t>(7)), "");
}

// Each test builds a fresh form at its minimum size. The fake main form holds pointers to the
// fixture's own config copies, and the clock starts at 10000 ms of virtual time.
class MiniRDSTest : public ::testing::Test, public QtAppFirst {
 protected:
  void SetUp() override {
    cfg = kDefaultConfigData;
    cfg.PresetManager = nullptr;
    vis = kDefaultVisualConfigData;
    main.appConfig = &cfg;
    main.appVisConfig = &vis;
    main.resize(520, 220);
    w = ui::makeFormPtr<TsmdimRDS>(&main, &main, clock);
    w->setGeometry(0, 0, w->minimumWidth(), w->minimumHeight());
  }
  // A missing label yields "<missing>", so a renamed widget fails the comparison instead of
  // dereferencing null.
  std::string text(const char* name) {
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text().toStdString() : std::string("<missing>");
  }
  QTableWidget* raw() { return w->findChild<QTableWidget*>("ngRDSRAW"); }
  QString memo() { return w->findChild<QPlainTextEdit*>("AFList")->toPlainText(); }
  // A station: PS with three AFs (method A), RadioText, DI 9.
  void station(TRdsFeed& feed, uint16_t pi) {
    for (int i = 0; i < 2; ++i) feed.PS(pi, kPTY, "RADIO 1 ", 0b1001, {0xE36E, 0x7EA8, 0xE36E, 0x7EA8});
    feed.RadioText(pi, kPTY, "Hello from the test transmitter");
  }
  // Reads the pixel two pixels inside the light's top-left corner, so the frame is not sampled.
  // Alpha is masked off so the result compares against plain 0xRRGGBB values.
  QRgb lightPixel(int ver, int type) {
    const QImage img = w->findChild<QWidget*>("pbASrdsgroups")->grab().toImage();
    const views::TLightSquare s = views::LightSquare(ver, type);
    return img.pixel(s.x + 2, s.y + 2) & 0xFFFFFF;
  }

  ManualClock clock{10000};
  TConfigData cfg;
  TVisualConfigData vis;
  FakeMainForm main;
  ui::FormPtr<TsmdimRDS> w;
};

// Everything goes through TRdsFeed and Deliver, so the labels come from the real collector's
// decoding rather than from values set directly.
TEST_F(MiniRDSTest, FieldsInRDSMode) {
  TRdsFeed feed(clock);
  station(feed, kPI);
  feed.Deliver(*w);
  EXPECT_EQ(text("lbPIc"), "PI:");
  EXPECT_EQ(text("lbPI"), "D3C2");
  EXPECT_EQ(text("lbPS"), "RADIO 1 ");
  EXPECT_EQ(text("lbPTY"), "Education");
  EXPECT_EQ(text("lbTP"), "ON");
  EXPECT_EQ(text("lbTA"), "OFF");
  EXPECT_EQ(text("lbMS"), "Music");
  EXPECT_EQ(text("lbDIall"), "(9) Stereo, No AH, Not Compr., Dynamic");
  EXPECT_EQ(text("lbRTAB"), "RTA:");
  EXPECT_EQ(QString::fromStdString(text("lbRT")).trimmed(), "Hello from the test transmitter");
  EXPECT_EQ(text("lbNumAF"), "3A");
  EXPECT_EQ(memo(), "98.5\n100.1\n104.3");
  // The B flag.
  feed.RadioText(kPI, kPTY, "Second text", true);
  feed.Deliver(*w);
  EXPECT_EQ(text("lbRTAB"), "RTB:");
}

// The same PTY code 5 reads "Rock" here but "Education" in RDS mode. The PI code is shown as call
// letters, under the caption "CALL:".
TEST_F(MiniRDSTest, RBDSModeShowsCallLettersAndItsNames) {
  TRdsFeed feed(clock, TRDSMode::modeRBDS);
  station(feed, kKEXP);
  feed.Deliver(*w);
  EXPECT_EQ(text("lbPIc"), "CALL:");
  EXPECT_EQ(text("lbPI"), "KEXP");
  EXPECT_EQ(text("lbPTY"), "Rock");
}

TEST_F(MiniRDSTest, AFSuffixesAndEmptyList) {
  const std::pair<std::vector<uint8_t>, std::string> cases[] = {
      {{}, "0??"},
  };
  for (const auto& [payload, t] : cases) EXPECT_EQ(views::AFCountText(payload), t);
  // An empty AF list still fills the memo, with a single "No AFs" line.
  EXPECT_EQ(views::AFMemoLines({}, NumberLocale::c()), std::vector<std::string>{"No AFs"});
}

// A new feed per flag refills every field, including the date and, through the B text, the "RTB:"
// caption. This way each clear is seen to empty values and to reset the captions to "RTA:" and
// "PI:".
TEST_F(MiniRDSTest, EveryClearFlagEmptiesEveryField) {
  for (TAlertFlag f : {afgFreqChange, afgInputChange, afgBandScan, afgBandAnalyze, afgReplayStart}) {
    TRdsFeed feed(clock);
    station(feed, kPI);
    // The last argument is the local offset; ClockTimeOfTheStandardsExample shows that it counts
    // half hours.
    feed.ClockTime(kPI, kPTY, 45218, 12, 0, 2);
    feed.Deliver(*w);
    feed.RadioText(kPI, kPTY, "B text", true);
    feed.Deliver(*w);
    ASSERT_FALSE(text("lbDate").empty());
    ASSERT_GT(raw()->rowCount(), 0);
    w->AlertForm(TAlertFlagSet{f});
    for (const char* n :
         {"lbPS", "lbPTYN", "lbPI", "lbPTY", "lbMS", "lbTP", "lbTA", "lbRT", "lbDIall", "lbDate", "lbNumAF"})
      EXPECT_EQ(text(n), "") << n << " flag " << static_cast<int>(f);
    EXPECT_EQ(text("lbRTAB"), "RTA:");
    EXPECT_EQ(text("lbPIc"), "PI:");
    EXPECT_EQ(raw()->rowCount(), 0);
    EXPECT_TRUE(memo().isEmpty());
    for (int t = 0; t < 16; ++t) EXPECT_EQ(w->Lights().State(0, t), views::glOff);
  }
}

TEST_F(MiniRDSTest, LightsInVirtualTimeAndOnThePaintBox) {
  main.show();
  w->show();
  TRdsFeed feed(clock);
  feed.Group(kPI, TRdsFeed::BlockB(0, false, true, kPTY, 0), 0xCDCD, 0x2020);                // 0A clean
  // The four-element list gives per-block error levels for A, B, C and D. Here block C is
  // corrected, in 5A block D is lost, and in 3A block B is lost, which hides the kind.
  feed.Group(kPI, TRdsFeed::BlockB(2, false, true, kPTY, 0), 0x2020, 0x2020, {0, 0, 1, 0});  // 2A corrected
  feed.Group(kPI, TRdsFeed::BlockB(5, false, true, kPTY, 0), 0, 0, {0, 0, 0, 3});  // 5A uncorrectable
  feed.Group(kPI, TRdsFeed::BlockB(3, false, true, kPTY, 0), 0, 0, {0, 3, 0, 0});  // 3A, block B lost
  feed.Deliver(*w);
  struct Expect {
    int type;
    uint8_t state;
    QRgb pixel;
  };
  // Kind 7 is never sent, so its square stays the unlit white, like 3A's.
  const Expect expected[] = {{0, views::glGood, 0x00FF00},
                             {2, views::glCorrected, 0xFFFF00},
                             {5, views::glUncorrectable, 0xFF0000},
                             {3, views::glOff, 0xFFFFFF},
                             {7, views::glOff, 0xFFFFFF}};
  for (const Expect& e : expected) {
    EXPECT_EQ(w->Lights().State(0, e.type), e.state) << e.type;
    EXPECT_EQ(lightPixel(0, e.type), e.pixel) << e.type;
  }
  // Lit 500 ms after the group, off by the tick after.
  clock.advanceMs(500);
  // A 500 ms advance equals the hold, so the light stays. The next 100 ms tick passes it, and the
  // square is repainted white, not just marked off.
  w->GroupLighterTimer();
  EXPECT_EQ(w->Lights().State(0, 0), views::glGood);
  clock.advanceMs(100);
  w->GroupLighterTimer();
  EXPECT_EQ(w->Lights().State(0, 0), views::glOff);
  EXPECT_EQ(lightPixel(0, 0), 0xFFFFFFu);

  // Disabled, the box shows the background picture alone.
  feed.Group(kPI, TRdsFeed::BlockB(0, false, true, kPTY, 0), 0xCDCD, 0x2020);
  feed.Deliver(*w);
  EXPECT_EQ(lightPixel(0, 0), 0x00FF00u);
  // In mode B the light is first confirmed lit. The whole box must then equal the background crop
  // from the built-in image sheet. Both images are converted to RGB32 so that a format difference
  // cannot fail the equality.
  w->AlertForm(TAlertFlagSet{afgModeB});
  const QImage sheet(ui::kBuiltInImageSheet);
  const artwork::Rect r = artwork::kGroupLightBackground;
  const QImage background = sheet.copy(r.x, r.y, r.w, r.h).convertToFormat(QImage::Format_RGB32);
  const QImage shown =
      w->findChild<QWidget*>("pbASrdsgroups")->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, background);
}

// Thirty single-group deliveries outnumber what the grid can show. Whatever happens to older rows,
// the newest must stay inside the viewport, and its text must start with the group number padded
// to two characters.
TEST_F(MiniRDSTest, RawGroupsNeverOutgrowTheGrid) {
  main.show();
  w->show();
  TRdsFeed feed(clock);
  for (int i = 0; i < 30; ++i) {
    feed.Group(kPI, TRdsFeed::BlockB(i % 16, false, true, kPTY, 0), 0x4142, static_cast<uint16_t>(i),
               {0, 0, static_cast<uint8_t>(i % 2), 0});
    feed.Deliver(*w);
    QTableWidget* g = raw();
    ASSERT_GT(g->rowCount(), 0);
    const QRect last = g->visualItemRect(g->item(g->rowCount() - 1, 0));
    EXPECT_LE(last.bottom(), g->viewport()->height()) << i;
    EXPECT_TRUE(g->item(g->rowCount() - 1, 0)->text().startsWith(QString("%1A:").arg(i % 16, 2))) << i;
  }
  QTableWidget* g = raw();
  EXPECT_GE(g->rowCount(), 3);
  // Odd groups had a corrected block C.
  EXPECT_EQ(g->item(g->rowCount() - 1, 0)->background().color(), QColor(255, 255, 216));
  EXPECT_EQ(g->item(g->rowCount() - 2, 0)->background().style(), Qt::NoBrush);
}

// The first group has one corrected error in block A, and the BER ring slot at Pos records 2 bit
// errors.
TEST_F(MiniRDSTest, NoRDSGivesFullScaleAndTheRate) {
  TRdsFeed feed(clock);
  feed.Group(kPI, TRdsFeed::BlockB(0, false, true, kPTY, 0), 0xCDCD, 0x2020, {1, 0, 0, 0});
  feed.Deliver(*w);
  EXPECT_EQ(w->BER().Blocks()[static_cast<size_t>(w->BER().Pos())],
            2);  // two bit errors of a corrected block
  // A group with all blocks zero means no RDS. The slot gets the full-scale value 52, and the
  // displayed rate reads 1.00000.
  feed.Group(0, 0, 0, 0);
  feed.Deliver(*w);
  EXPECT_EQ(w->BER().Blocks()[static_cast<size_t>(w->BER().Pos())], 52);
  EXPECT_EQ(w->BER().SValue(), "BER: 1.00000");
  // Only the first group adds a line to the raw grid.
  EXPECT_EQ(raw()->rowCount(), 1);  // the empty group adds no line
}

// The worked example of the RDS standard's clock-time annex: day number
// 45218, whose calendar date Python's datetime names independently.
TEST_F(MiniRDSTest, ClockTimeOfTheStandardsExample) {
  TempDir dir;
  int rc = -1;
  // Python computes the calendar date from the Modified Julian Day epoch and prints it in the
  // label's format, including the ISO week number padded to two digits.
  const std::string expected =
      RunPython(dir.path(),
                "import datetime\n"
                "d = datetime.date(1858, 11, 17) + datetime.timedelta(days=45218)\n"
                "print(d.strftime('%d %b %Y, %a, week ') + '%02d' % d.isocalendar()[1], "
                "end='')\n",
                {}, rc);
  ASSERT_EQ(rc, 0);
  // Pins Python's answer, so a broken interpreter fails here rather than at the label.
  ASSERT_EQ(expected, "06 Sep 1982, Mon, week 36");
  TRdsFeed feed(clock);
  // An offset of -3 half hours reads "-01:30", appended after the time 14:05.
  feed.ClockTime(kPI, kPTY, 45218, 14, 5, -3);
  feed.Deliver(*w);
  EXPECT_EQ(text("lbDate"), expected + ", 14:05 -01:30");
}

// The group numbers above the lights, as the window shows them at its
// smallest and at larger sizes: in two lines, the even numbers above the
// odd ones, each whole over its own column; digits at least 7 pixels tall
// (as the window's texts read), and the numbers of a line at least 6
// columns apart, so that "10" and "11" (or "12") never read as one. The
// lights of both rows are below all of them.
TEST_F(MiniRDSTest, TheGroupNumbersReadAtTheirSizeAndStandApartAtEverySize) {
  // The main form is made large enough that the largest client size fits.
  main.resize(1400, 700);
  main.show();
  w->show();
  const QMargins m = w->contentsMargins();
  for (const QSize client : {QSize(495, 156), QSize(760, 240), QSize(1280, 600)}) {
    SCOPED_TRACE(::testing::Message() << client.width() << "x" << client.height());
    // Margins are added so that the client area, not the outer frame, takes the listed size.
    // processEvents then lets the layout apply it before grabbing.
    w->resize(client + QSize(m.left() + m.right(), m.top() + m.bottom()));
    QCoreApplication::processEvents();
    const QImage shown = w->grab().toImage();
    const QWidget* box = w->findChild<QWidget*>("pbASrdsgroups");
    ASSERT_NE(box, nullptr);
    const QPoint at = box->mapTo(w.get(), QPoint(0, 0));
    // A pixel counts as ink when its grey value is below 96, in window coordinates offset by the
    // box's position.
    const auto ink = [&](int x, int y) { return qGray(shown.pixel(at.x() + x, at.y() + y)) < 96; };
    // The lines of numbers: bands of rows with ink above the first row of
    // lights' frames (right of the row letters).
    const int headerRows = views::LightSquare(0, 0).y - 1, left = views::LightSquare(0, 0).x - 3;
    std::vector<std::pair<int, int>> bands;
    bool inBand = false;
    for (int y = 0; y < headerRows; ++y) {
      bool any = false;
      for (int x = left; x < box->width() && !any; ++x) any = ink(x, y);
      if (any && !inBand) bands.push_back({y, y});
      if (any) bands.back().second = y;
      inBand = any;
    }
    ASSERT_EQ(bands.size(), 2u) << "two lines of numbers";
    for (int line = 0; line < 2; ++line) {
      SCOPED_TRACE(line);
      const auto [top, bottom] = bands[size_t(line)];
      EXPECT_GE(bottom - top + 1, 7) << "digits as tall as the window's texts read";
      // The numbers of the line: runs of ink columns split by two or more
      // blank columns.
      std::vector<std::pair<int, int>> runs;
      // Starts at 2 so that the first ink column opens a run. A single blank column inside a
      // number does not split it.
      int blank = 2;
      for (int x = left; x < box->width(); ++x) {
        bool any = false;
        for (int y = top; y <= bottom && !any; ++y) any = ink(x, y);
        if (any && blank >= 2) runs.push_back({x, x});
        if (any) runs.back().second = x;
        blank = any ? 0 : blank + 1;
      }
      ASSERT_EQ(runs.size(), 8u);
      for (int k = 0; k < 8; ++k) {
        const int t = 2 * k + line;
        const double mid = (runs[size_t(k)].first + runs[size_t(k)].second) / 2.0;
        // Each number's centre must lie within one pixel of its square's centre, that is x +
        // (kLightSquareSize − 1) / 2.
        EXPECT_NEAR(mid, views::LightSquare(0, t).x + (views::kLightSquareSize - 1) / 2.0, 1.0) << "number " << t;
        if (t >= 10) {
          // Two-digit numbers must span at least seven columns, which keeps "10" from passing as a
          // single digit.
          EXPECT_GT(runs[size_t(k)].second - runs[size_t(k)].first, 5) << "number " << t << " has two digits";
        }
        if (k > 0) {
          // At least six blank columns between neighbouring numbers on a line.
          EXPECT_GE(runs[size_t(k)].first - runs[size_t(k - 1)].second - 1, 6)
              << "numbers " << t - 2 << " and " << t;
        }
      }
    }
    // At least one blank row must separate the even line from the odd line.
    EXPECT_GE(bands[1].first - bands[0].second - 1, 1) << "the lines apart";
  }
  const QImage lights = w->findChild<QWidget*>("pbASrdsgroups")->grab().toImage();
  // The snapshot is scaled fourfold so single pixels can be inspected.
  saveSnapshot(lights.scaled(lights.size() * 4), "mini", "rds_group_lights");
}

TEST_F(MiniRDSTest, Snapshots) {
  main.show();
  w->show();
  TRdsFeed feed(clock);
  station(feed, kPI);
  feed.ClockTime(kPI, kPTY, 60000, 9, 41, 2);
  feed.Group(kPI, TRdsFeed::BlockB(6, false, true, kPTY, 1), 0x2020, 0x2020, {0, 0, 1, 0});
  feed.Group(kPI, TRdsFeed::BlockB(5, false, true, kPTY, 0), 0, 0, {0, 0, 0, 3});
  feed.Group(kPI, TRdsFeed::BlockB(8, true, true, kPTY, 0), kPI, 0x1234);
  feed.Deliver(*w);
  // saveSnapshot returns the saved path, and an empty result fails the test.
  ASSERT_FALSE(saveSnapshot(*w, "mini", "rds_rds_mode").empty());
  w->AlertForm(TAlertFlagSet{afgFreqChange});
  ASSERT_FALSE(saveSnapshot(*w, "mini", "rds_cleared").empty());
  TRdsFeed rbds(clock, TRDSMode::modeRBDS);
  station(rbds, kKEXP);
  rbds.Deliver(*w);
  ASSERT_FALSE(saveSnapshot(*w, "mini", "rds_rbds_mode").empty());
}

}  // namespace
}  // namespace zk::test
