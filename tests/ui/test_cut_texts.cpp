// The finders of cut texts that the program sweep under X uses besides
// ClippedTexts (support/clipped_texts.h, view_faults.h), on plain Qt
// controls and a LED meter: what fits is not named, what a user finds cut,
// covered or elided to nothing is.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <algorithm>
#include <string>
#include <vector>

#include "support/clipped_texts.h"
#include "support/qt_app.h"
#include "support/view_faults.h"
#include "support/window_texts.h"
#include "ui/controls/column_fit.h"
#include "ui/controls/eliding_label.h"
#include "ui/controls/led_matrix.h"

namespace {

using namespace zk::test;

std::string All(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& l : v) s += l + "\n";
  return s;
}

TEST(CutTexts, ButtonsCombosControlsOverEachOtherAndStubs) {
  qtApp();
  QWidget top;
  top.resize(600, 400);
  auto* fits = new QPushButton("Start Scan", &top);
  fits->setGeometry(0, 0, fits->sizeHint().width(), 24);
  auto* cut = new QPushButton("Start Analyze", &top);
  cut->setObjectName("btnCut");
  cut->setGeometry(0, 30, 50, 24);
  auto* step = new QComboBox(&top);
  step->setObjectName("cbStep");
  step->addItem("50 kHz");
  step->setGeometry(0, 60, 40, 24);
  auto* wide = new QComboBox(&top);
  wide->addItem("50 kHz");
  wide->setGeometry(0, 90, wide->sizeHint().width(), 24);
  // A label under an entry beside it; a caption and its value sharing a row
  // from both ends only look so.
  auto* end = new QLabel("End", &top);
  end->setGeometry(200, 0, 40, 20);
  auto* start = new QLineEdit("87.00", &top);
  start->setObjectName("edStart");
  start->setGeometry(215, 0, 80, 20);
  auto* caption = new QLabel("Max:", &top);
  caption->setGeometry(200, 40, 120, 14);
  auto* value = new QLabel("67.3", &top);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setGeometry(200, 40, 120, 14);
  // A caption elided to a stub, one elided but readable.
  auto* stub = new QLabel(QStringLiteral("M…"), &top);
  stub->setObjectName("lbStub");
  stub->setToolTip("Max:");
  stub->setGeometry(200, 80, 40, 14);
  auto* readable = new QLabel(QStringLiteral("Observation T…"), &top);
  readable->setToolTip("Observation Time");
  readable->setGeometry(200, 100, 140, 14);
  // The rest of its row taken: it has no room to have.
  (new QLabel(&top))->setGeometry(0, 98, 200, 18);
  (new QLabel(&top))->setGeometry(340, 98, 260, 18);
  // A check box in a column given too little height.
  auto* squeezed = new QCheckBox("Auto Fit", &top);
  squeezed->setObjectName("cbSqueezed");
  squeezed->setGeometry(400, 0, 120, 3);
  // A button a little lower than it asks to be, its caption still whole.
  auto* low = new QPushButton("Reset", &top);
  low->setGeometry(400, 40, low->sizeHint().width(), low->minimumSizeHint().height() - 2);
  top.show();

  const std::string cuts = All(CutControlTexts(top));
  EXPECT_NE(cuts.find("cbSqueezed squeezed to 3 pixels high"), std::string::npos) << cuts;
  EXPECT_EQ(cuts.find("Reset"), std::string::npos) << cuts;
  EXPECT_NE(cuts.find("btnCut \"Start Analyze\""), std::string::npos) << cuts;
  EXPECT_NE(cuts.find("cbStep \"50 kHz\""), std::string::npos) << cuts;
  EXPECT_EQ(cuts.find("Start Scan"), std::string::npos) << cuts;
  EXPECT_EQ(std::count(cuts.begin(), cuts.end(), '\n'), 3) << cuts;

  const std::string over = All(OverlappingControls(top));
  EXPECT_EQ(over.rfind("edStart lies over QLabel \"End\" (", 0), 0u) << over;
  EXPECT_EQ(std::count(over.begin(), over.end(), '\n'), 1) << over;
  EXPECT_EQ(All(OverElidedTexts(top)), "lbStub \"M…\" elided from \"Max:\"\n");
}

TEST(CutTexts, ItemViewsElidedBesideFreeRoomAndLedScalesPastTheirEdge) {
  qtApp();
  QWidget top;
  top.resize(600, 300);
  QStandardItemModel model(1, 2);
  model.setItem(0, 0, new QStandardItem("161226_021500"));
  model.setItem(0, 1, new QStandardItem("Manual Stop"));
  auto* view = new QTableView(&top);
  view->setObjectName("grid");
  view->setModel(&model);
  view->setGeometry(0, 0, 500, 120);
  view->setColumnWidth(0, 50);
  view->setColumnWidth(1, 200);
  // A meter whose scale has no room for its widest label.
  auto* led = new zk::ui::TLedMatrix32(&top);
  led->setObjectName("lmCut");
  led->SetVertical(true);
  led->SetShowScale(true);
  led->SetCellWidth(18);
  led->setGeometry(520, 0, 30, 200);
  top.show();

  const std::string elided = All(OverElidedTexts(top));
  EXPECT_NE(elided.find("grid column \"1\": texts need up to"), std::string::npos) << elided;
  EXPECT_NE(elided.find("elided beside"), std::string::npos) << elided;
  EXPECT_EQ(elided.find("Manual Stop"), std::string::npos) << elided;
  const std::string painted = All(PaintedTextFaults(top));
  EXPECT_NE(painted.find("lmCut paints"), std::string::npos) << painted;
  // Given room, the scale is whole.
  led->setGeometry(520, 0, 80, 200);
  EXPECT_EQ(All(PaintedTextFaults(top)), "");
}

// Texts of one window whatever their parents: a scale's label under the
// unit label of a panel laid over it, and satellite numbers in labels a
// bar's width apart that run into one word; a caption's colon against its
// value and numbers a space apart read well.
TEST(CutTexts, TextsOfOneWindowOverEachOtherOrRunningTogether) {
  qtApp();
  QWidget top;
  top.resize(400, 200);
  auto* scale = new QWidget(&top);
  scale->setGeometry(0, 0, 200, 60);
  auto* minus4 = new QLabel("-4.0", scale);
  minus4->setObjectName("lbMinus4");
  minus4->setGeometry(120, 20, 40, 16);
  auto* units = new QWidget(&top);
  units->setGeometry(110, 10, 90, 40);
  auto* lkfs = new QLabel("0.0 LKFS", units);
  lkfs->setObjectName("lbEnd");
  lkfs->setGeometry(0, 10, 90, 16);
  QFont small = top.font();
  small.setPixelSize(8);
  small.setBold(true);
  int x = 10;
  for (const char* n : {"12", "17"}) {
    auto* l = new QLabel(n, &top);
    l->setObjectName(QString("lbSat") + n);
    l->setFont(small);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Each label exactly as wide as its number: nothing parts them.
    l->setGeometry(x, 100, QFontMetrics(small).horizontalAdvance(n), 12);
    x += l->width();
  }
  for (const char* n : {"24", "28"}) {
    auto* l = new QLabel(n, &top);
    l->setFont(small);
    l->setGeometry(x += 20, 100, 20, 12);
  }
  auto* caption = new QLabel("PS:", &top);
  caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setGeometry(10, 150, 30, 16);
  auto* ps = new QLabel("ZK TEST", &top);
  ps->setGeometry(40, 150, 80, 16);
  top.show();

  const std::vector<std::string> found = TextsOverTexts(ShownTexts(top));
  ASSERT_EQ(found.size(), 2u) << All(found);
  EXPECT_EQ(found[0], "lbEnd \"0.0 LKFS\" lies over lbMinus4 \"-4.0\"");
  EXPECT_EQ(found[1].rfind("lbSat12 \"12\" runs into lbSat17 \"17\" (", 0), 0u) << found[1];
}

// A text a panel laid out wider than its window cuts, and the table in
// it; the screen's work area where the window should lie whole on it. What
// a scrolling view holds beyond its edge scrolls into sight.
TEST(CutTexts, TextsAndViewsCutByTheirHolderOrTheScreen) {
  qtApp();
  QWidget top;
  top.resize(300, 200);
  auto* panel = new QWidget(&top);
  panel->setObjectName("pnAnalysis");
  panel->setGeometry(0, 0, 150, 120);
  auto* total = new QLabel("Total Groups:", panel);
  total->setObjectName("lbTotal");
  total->setGeometry(110, 10, 100, 16);
  QStandardItemModel model(2, 2);
  model.setHorizontalHeaderLabels({"A", "B"});
  auto* counts = new QTableView(panel);
  counts->setObjectName("ngCounts");
  counts->setModel(&model);
  counts->setGeometry(20, 40, 160, 70);
  auto* area = new QScrollArea(&top);
  area->setGeometry(160, 0, 120, 80);
  auto* content = new QWidget;
  content->resize(400, 60);
  (new QLabel("Stop On Frequency Change", content))->setGeometry(100, 10, 200, 16);
  area->setWidget(content);
  auto* status = new QLabel("Cal: 12-09-2025 00:00", &top);
  status->setObjectName("lbCal");
  status->setGeometry(10, 175, 200, 20);
  top.show();

  const std::vector<TShownText> texts = ShownTexts(top);
  EXPECT_EQ(All(TextsCutByEdges(texts, std::nullopt)), "lbTotal \"Total Groups:\" is cut by the edge of pnAnalysis\n");
  EXPECT_EQ(All(ViewsCutByEdges(top)), "ngCounts is cut by the edge of pnAnalysis (it reaches 30 pixels past it)\n");
  // A screen whose work area ends at the window's status line.
  const QRect work(top.mapToGlobal(QPoint(0, 0)), QSize(300, 185));
  const std::string cut = All(TextsCutByEdges(texts, work));
  EXPECT_NE(cut.find("lbCal has texts cut by the screen's work area (bottom)"), std::string::npos) << cut;
}

// Captions and cells of item views elided where there is room: beside the
// columns, beside the view in the window, to a stub; different texts
// elided to one; and a self-eliding label beside room it could have had.
TEST(CutTexts, HeadersAndCellsElidedBesideRoomOrToOneText) {
  qtApp();
  QWidget top;
  top.resize(700, 300);
  QStandardItemModel paging(1, 2);
  paging.setHorizontalHeaderLabels({"Cycle Selection", "Interval"});
  for (int c = 0; c < 2; ++c) paging.setHeaderData(c, Qt::Horizontal, paging.headerData(c, Qt::Horizontal), Qt::ToolTipRole);
  auto* grid = new QTableView(&top);
  grid->setObjectName("ng13A");
  grid->setModel(&paging);
  // Its captions elide as the program's grids do.
  zk::ui::ElideHeaderTitles(*grid->horizontalHeader());
  grid->setGeometry(0, 0, 400, 80);
  grid->setColumnWidth(0, 60);
  grid->setColumnWidth(1, 30);
  // Two bands whose file names begin alike, in a list as narrow as a
  // column beside the free room it holds.
  QStandardItemModel bands(2, 1);
  bands.setHorizontalHeaderLabels({"Band Name"});
  bands.setItem(0, 0, new QStandardItem("BandScan_16122026_130643_798.bnd"));
  bands.setItem(1, 0, new QStandardItem("BandScan_16122026_130748_929.bnd"));
  auto* list = new QTableView(&top);
  list->setObjectName("vtrBand");
  list->setModel(&bands);
  list->horizontalHeader()->setStretchLastSection(true);
  list->setGeometry(0, 100, 150, 80);
  auto* heading = new zk::ui::TElidingLabel("Mapped Frequencies", &top);
  heading->setObjectName("lbMapped");
  heading->setGeometry(0, 200, 60, 16);
  // What takes the rest of the window's width beside the list.
  auto* taken = new QLabel(&top);
  taken->setGeometry(150, 100, 550, 80);
  taken->setAutoFillBackground(true);
  top.show();

  const std::string elided = All(OverElidedTexts(top));
  const std::vector<std::string> wanted = {
      "ng13A header \"Cycle Selection\" needs",
      "elided beside ",
      "ng13A header \"Interval\" needs",
      "elided to \"",
      "vtrBand column \"Band Name\": texts need up to",
      "elided without the whole text as hint",
      "vtrBand shows \"BandScan_",
      "for 2 different texts",
      "lbMapped \"",
      "elided from \"Mapped Frequencies\" beside",
  };
  for (const std::string& w : wanted) EXPECT_NE(elided.find(w), std::string::npos) << w << " in\n" << elided;
  EXPECT_EQ(std::count(elided.begin(), elided.end(), '\n'), 5) << elided;
  // Whole texts as hints, and the window's row beside the heading taken:
  // the list is truly narrow and the heading has no room to have.
  for (int r = 0; r < 2; ++r) bands.item(r)->setToolTip(bands.item(r)->text());
  bands.setItem(1, 0, new QStandardItem("BandScan_17122026_101500_000.bnd"));
  bands.item(1)->setToolTip(bands.item(1)->text());
  auto* row = new QLabel(&top);
  row->setGeometry(60, 195, 640, 30);
  row->show();
  const std::string after = All(OverElidedTexts(top));
  EXPECT_EQ(after.find("vtrBand"), std::string::npos) << after;
  EXPECT_EQ(after.find("lbMapped"), std::string::npos) << after;
}

// Captions and cells drawn cut without an ellipsis: a header that does not
// elide (Qt's default) draws a title too wide for its section cut where its
// alignment puts it, at the left, at both ends or at the right, and a view
// that does not elide likewise its cells; each is named with the ends it
// loses, beside the room the view has. Cells of a view that elides end in
// an ellipsis. Sections as wide as their titles are not named.
TEST(CutTexts, HeadersAndCellsCutAtEitherEndBesideRoom) {
  qtApp();
  const struct Case {
    Qt::Alignment align;
    Qt::TextElideMode cellElide;
    const char* ends;      // of the caption
    const char* cellEnds;  // of the cell
  } cases[] = {
      {Qt::AlignRight | Qt::AlignVCenter, Qt::ElideNone, "cut at the left end", "cut at the left end"},
      {Qt::AlignCenter, Qt::ElideNone, "cut at both ends", "cut at both ends"},
      {Qt::AlignCenter, Qt::ElideRight, "cut at both ends", "elided"},
      {Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideNone, "cut at the right end", "cut at the right end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ends);
    QWidget top;
    top.resize(700, 200);
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"Campaign Name", "Freq[MHz]/PI/CALL"});
    model.setItem(0, 0, new QStandardItem("PI D311"));
    model.setItem(0, 1, new QStandardItem("D311 [95.70] Switch From BandScan"));
    for (int col = 0; col < 2; ++col) model.item(0, col)->setTextAlignment(c.align);
    auto* grid = new QTableView(&top);
    grid->setObjectName("dbgehCAMP");
    grid->setModel(&model);
    grid->horizontalHeader()->setDefaultAlignment(c.align);
    grid->setTextElideMode(c.cellElide);
    grid->setWordWrap(false);
    grid->setGeometry(0, 0, 600, 120);
    top.show();
    const QFontMetrics fm(grid->horizontalHeader()->font());
    grid->setColumnWidth(0, fm.horizontalAdvance("Campaign Name") + 40);
    grid->setColumnWidth(1, fm.horizontalAdvance("Freq[MHz]/PI/CALL") / 2);

    const std::string found = All(OverElidedTexts(top));
    EXPECT_EQ(found.find("\"Campaign Name\""), std::string::npos) << found;
    EXPECT_EQ(found.find("\"PI D311\""), std::string::npos) << found;
    const std::string header = "dbgehCAMP header \"Freq[MHz]/PI/CALL\" needs";
    const std::string column = "dbgehCAMP column \"Freq[MHz]/PI/CALL\": texts need up to";
    for (const auto& [w, ends] : {std::pair{header, c.ends}, std::pair{column, c.cellEnds}}) {
      const size_t at = found.find(w);
      EXPECT_NE(at, std::string::npos) << w << " in\n" << found;
      if (at == std::string::npos) continue;
      const std::string line = found.substr(at, found.find('\n', at) - at);
      EXPECT_NE(line.find(std::string(ends) + " beside "), std::string::npos) << line;
    }
    EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 2) << found;
  }
}

// A loudness bar's scale (-10 to 0, marks set one by one every 2, its end
// with units): too short for "-2.0" beside the wide "0.0 LKFS", it leaves
// it out and jumps from "-4.0" to the end; long enough, it steps evenly.
TEST(CutTexts, AScaleThatLeavesOutTheLabelBesideItsEnd) {
  qtApp();
  const std::pair<int, const char*> cases[] = {
      {250, "lmLoud (-10 to 0)'s scale leaves out a label between \"-4.0\" and \"0.0 LKFS\" (its labels step by 2)\n"},
      {400, ""},
  };
  for (const auto& [width, fault] : cases) {
    SCOPED_TRACE(width);
    QWidget top;
    top.resize(width + 20, 60);
    auto* led = new zk::ui::TLedMatrix32(&top);
    led->setObjectName("lmLoud");
    led->SetVertical(false);
    led->SetValueFormat("%.1f");
    led->SetShowScale(true);
    led->SetScaleLineSize(1);
    QFont f("Tahoma");
    f.setPixelSize(9);
    led->setFont(f);
    led->SetMin(-10);
    led->SetMax(0);
    led->SetUnits("LKFS");
    for (double v : {-8.0, -6.0, -4.0, -2.0}) led->SetScalesAt(v);
    led->setGeometry(10, 10, width, 30);
    top.show();
    EXPECT_EQ(All(LedScaleGaps(top)), fault);
  }
}

// What a meter's scale reads, from its labels alone: numbers count up
// evenly from the minimum (the first label above it says the step; the
// maximum may come less than a step after the last), and neighbouring
// labels keep clear of each other and of the meter's right edge, and a bar
// with room shows a number between its ends. Its steps make the marks;
// labels are 6 wide a character on a meter 117 wide and long; vertical
// ones stand from 20 across in lines 10 high at the given tops, their
// digits from 2 to 9 in the line; a blank is 6.
TEST(CutTexts, AScaleWhoseNumbersSkipOrWhoseLabelsTouch) {
  struct Case {
    const char* what;
    bool vertical;
    std::vector<std::pair<const char*, double>> labels;  // text, top (vertical) or left
    std::string faults;
  };
  const Case cases[] = {
      {"even", true, {{"40.0", 0}, {"30.0", 20}, {"20.0", 40}, {"10.0", 60}, {"0.0 kHz", 80}}, ""},
      {"a number missing in the middle",
       true,
       {{"50.0", 0}, {"40.0", 20}, {"20.0", 40}, {"10.0", 60}, {"0.0", 80}},
       "m's scale leaves out a label between \"20.0\" and \"40.0\" (its labels step by 10)\n"},
      {"counted from the other end",
       true,
       {{"0.0 LKFS", 0}, {"-10.0", 20}, {"-20.0", 40}, {"-25.0", 60}},
       "m's scale leaves out a label between \"-20.0\" and \"-10.0\" (its labels step by 5)\n"
       "m's scale leaves out a label between \"-10.0\" and \"0.0 LKFS\" (its labels step by 5)\n"},
      {"the last step short, its lines apart",
       true,
       {{"125.0", 0}, {"120.0", 10}, {"105.0", 30}, {"90.0", 50}, {"75.0", 70}},
       ""},
      // Their digits stay a pixel apart.
      {"the last step short, its lines overlapping",
       true,
       {{"125.0", 0}, {"120.0", 8}, {"105.0", 30}, {"90.0", 50}, {"75.0", 70}},
       "m's scale labels \"125.0\" and \"120.0\" touch\n"},
      {"labels over each other",
       true,
       {{"130.0", 0}, {"120.0", 4}, {"100.0", 30}, {"80.0", 50}, {"60.0", 70}},
       "m's scale labels \"130.0\" and \"120.0\" lie over each other\n"},
      {"closer than the step, then a number missing",
       true,
       {{"40.0", 0}, {"25.0", 20}, {"20.0", 40}, {"10.0", 60}, {"0.0", 80}},
       "m's scale steps unevenly between \"20.0\" and \"25.0\" (its labels step by 10)\n"
       "m's scale leaves out a label between \"25.0\" and \"40.0\" (its labels step by 10)\n"},

      // 16 characters end a pixel short of the edge, 17 past it.
      {"a pixel short of the right edge", true, {{"120.0 kHz 999.99", 0}, {"60.0", 40}, {"0.0", 80}}, ""},
      {"past the right edge",
       true,
       {{"120.0 kHz 9999.99", 0}, {"60.0", 40}, {"0.0", 80}},
       "m's scale label \"120.0 kHz 9999.99\" is cut by its right edge\n"},
      {"horizontal, a blank apart", false, {{"-10.0", 0}, {"-5.0", 36}, {"0.0 LKFS", 66}}, ""},
      {"horizontal, run together",
       false,
       {{"-10.0", 0}, {"-5.0", 32}, {"0.0 LKFS", 56}},
       "m's scale labels \"-10.0\" and \"-5.0\" touch\n"
       "m's scale labels \"-5.0\" and \"0.0 LKFS\" touch\n"},
      // The bar is 117 long: four lines of 10 (vertical), four of "0.0 LKFS"
      // (48 wide) would be 192.
      {"a step's ends alone on a bar with room", true, {{"100.0", 0}, {"0.0", 80}}, "m's scale shows no number between its ends\n"},
      {"a step's ends alone on a short bar", false, {{"-70.0", 0}, {"0.0 LKFS", 60}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TScaleLabel> labels;
    for (const auto& [text, at] : c.labels) {
      const double w = 6.0 * static_cast<double>(std::string(text).size());
      const QRectF line = c.vertical ? QRectF(20, at, w, 10) : QRectF(at, 12, w, 10);
      labels.push_back({line.adjusted(0, 2, 0, -1), line, text});
    }
    EXPECT_EQ(All(LedScaleFaults({"m", c.vertical, 117, 117, true, 6}, labels)), c.faults);
  }
}

// A scale made by a step, read against the step the user set. Vertical:
// 0 to 125 on a meter 250 high, 2 px a unit (a value's cell centred at
// 248 - 2v), lines 10 high at 20 across, "0 dB" at the bottom, "125 dB" at
// the top. Horizontal: -70 to 0 on 491 px, 7 px a unit (centred at
// 4.5 + 7 (v + 70)), "-70" at the left, "0 LKFS" ending at 490. Labels are
// 6 wide a character, a blank is 6; the cells are as long as a unit.
TEST(CutTexts, AStepsScaleThatLabelsACoarserStepThanItsRoomNeeds) {
  struct Case {
    const char* what;
    bool vertical;
    double step;
    std::vector<double> between;  // the numbers between the ends
    std::string faults;
  };
  const auto from = [](double a, double b, double by) {
    std::vector<double> v;
    for (double x = a; x <= b + 1e-9; x += by) v.push_back(x);
    return v;
  };
  std::vector<double> skip30 = from(15, 30, 15), rest = from(60, 105, 15);
  skip30.insert(skip30.end(), rest.begin(), rest.end());
  const Case cases[] = {
      {"every 15, 120 left out beside the top end", true, 15, from(15, 105, 15), ""},
      {"every 45 where every 15 has room",
       true,
       15,
       {45, 90},
       "m's scale labels every 45 where its step of 15 has room (30 px a step)\n"},
      {"105 left out though it would stand clear of the end",
       true,
       15,
       from(15, 90, 15),
       "m's scale leaves out a label between \"90\" and \"125 dB\" (its labels step by 15)\n"},
      {"a number missing in the middle", true, 15, skip30,
       "m's scale leaves out a label between \"30\" and \"60\" (its labels step by 15)\n"},
      {"labels off the step from the minimum",
       true,
       15,
       from(25, 100, 15),
       "m's scale steps unevenly between \"0 dB\" and \"25\" (its labels step by 15)\n"
       "m's scale leaves out a label between \"0 dB\" and \"25\" (its labels step by 15)\n"
       // 115 would stand 3 px below "125 dB".
       "m's scale leaves out a label between \"100\" and \"125 dB\" (its labels step by 15)\n"},
      {"only the ends where every 15 has room",
       true,
       15,
       {},
       "m's scale shows no number between its ends\n"
       "m's scale shows 0 of the 7 numbers between its ends where its step of 15 has room (30 px a step)\n"},
      // Every 5 is 10 px: a line and no gutter; every 10 stands.
      {"every 10 where every 5 has no room", true, 5, from(10, 110, 10), ""},
      {"every 25 where every 10 has room",
       true,
       5,
       from(25, 100, 25),
       "m's scale labels every 25 where every 10 has room (20 px a step; its step is 5)\n"},
      // -5 would stand over "0 LKFS".
      {"horizontal every 5, -5 left out beside the end", false, 5, from(-65, -10, 5), ""},
      // -65 would stand 12 px from "-70": two blanks, not touching it.
      {"horizontal every 5, -65 left out though it would stand clear of the end",
       false,
       5,
       from(-60, -10, 5),
       "m's scale leaves out a label between \"-70\" and \"-60\" (its labels step by 5)\n"},
      {"horizontal every 10 where every 5 has room",
       false,
       5,
       from(-60, -10, 10),
       "m's scale labels every 10 where its step of 5 has room (35 px a step)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TScaleLabel> labels;
    const auto add = [&](const std::string& text, double at) {
      const double w = 6.0 * static_cast<double>(text.size());
      const QRectF line = c.vertical ? QRectF(20, at, w, 10) : QRectF(at, 12, w, 10);
      labels.push_back({line.adjusted(0, 2, 0, -1), line, QString::fromStdString(text)});
    };
    const auto text = [](double v) { return QString::number(v).toStdString(); };
    TScaleMeter m{"m", c.vertical, c.vertical ? 60.0 : 491.0, c.vertical ? 250.0 : 491.0, true, 6};
    m.step = c.step;
    m.widthOf = [&](double v) { return 6.0 * static_cast<double>(text(v).size()); };
    if (c.vertical) {
      m.min = 0, m.max = 125;
      m.centreOf = [](double v) { return 248 - 2 * v; };
      add("0 dB", 240);
      add("125 dB", 0);
      for (double v : c.between) add(text(v), 243 - 2 * v);
    } else {
      m.min = -70, m.max = 0;
      m.centreOf = [](double v) { return 4.5 + 7 * (v + 70); };
      add("-70", 0);
      add("0 LKFS", 454);
      for (double v : c.between) add(text(v), 4.5 + 7 * (v + 70) - 3.0 * static_cast<double>(text(v).size()));
    }
    EXPECT_EQ(All(LedScaleFaults(m, labels)), c.faults);
  }
  // A scale with no step and no marks shows its ends alone.
  TScaleMeter bare{"m", true, 60, 250, false, 6};
  const std::vector<TScaleLabel> ends{{QRectF(20, 242, 24, 7), QRectF(20, 240, 24, 10), "0 dB"},
                                      {QRectF(20, 2, 36, 7), QRectF(20, 0, 36, 10), "125 dB"}};
  EXPECT_EQ(All(LedScaleFaults(bare, ends)), "");
  bare.unmarked = true;
  EXPECT_EQ(All(LedScaleFaults(bare, ends)), "m's scale shows no number between its ends (it has no step)\n");
}

}  // namespace
