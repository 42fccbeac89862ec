// The watermark tab and mini window: their grids, one row per record, one
// page kept, the "more" button; snapshots of both with one row of each kind.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "support/fake_main_form.h"
#include "support/paint_marks.h"
#include "support/qt_app.h"
#include "support/clipped_texts.h"
#include "support/snapshot.h"
#include "ui/controls/column_fit.h"
#include "ui/frames/form_life.h"
#include "ui/qcolor.h"
#include "watermark/gui/watermark_views.h"

namespace zk::watermark {
namespace {

db::TACRDLOGRecord Row(int32_t id, int32_t freq = 100600) {
  db::TACRDLOGRecord r;
  r.DTC = EncodeDateTime(2026, 12, 14, 12, 0, 0);
  r.FREQ = freq;
  r.MessageID = id;
  switch (id) {
    case 1:
      r.Status = "StaticID Detected";
      r.CID = "4711";
      r.Tech = "ZKMark";
      break;
    case 2:
      r.Status = "TimeStamp Detected";
      r.TimeStamp = 3000.0;
      r.RefTime = 3600;
      r.Offset = 600;
      break;
    case 3:
      r.Status = "Content not Marked";
      r.Tech = "ZKMark";
      break;
    case 4:
      r.Status = "Content Marked but not Identified";
      r.Tech = "ZKMark";
      break;
    case 5:
      r.Status = "Unknown Payload Type";
      break;
    default:
      r.Status = "Debug:sync lost";
      break;
  }
  return r;
}

std::vector<std::string> RowOf(const QTableWidget& g, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < g.columnCount(); ++c)
    out.push_back(g.item(row, c) ? g.item(row, c)->text().toStdString() : "?");
  return out;
}

class WatermarkViews : public ::testing::Test {
 protected:
  WatermarkViews() {
    host.resize(1200, 900);
    host.show();
  }
  // Shown, so that sizes apply at once.
  template <typename T>
  ui::FormPtr<T> make() {
    auto v = ui::makeFormPtr<T>(&host, &host);
    v->show();
    return v;
  }
  bool app_ = (test::qtApp(), true);
  test::FakeMainForm host;
};

TEST_F(WatermarkViews, GridsCarryTheirColumnsAndRows) {
  auto tab = make<TtbWatermark>();
  auto mini = make<TsmdimWatermark>();
  const struct {
    QWidget* view;
    std::vector<std::string> titles;
    std::string when;
  } views[] = {
      {tab.get(),
       {"Date/Time", "Frequency", "Status", "Content ID", "Technology", "TimeStamp", "Ref Time", "Offset",
        "TimeStamp UTC"},
       "14.12.2026 12:00:00"},
      {mini.get(),
       {"Time", "Frequency", "Status", "Content ID", "Technology", "TimeStamp", "Ref Time", "Offset",
        "TimeStamp UTC"},
       "12:00:00"},
  };
  for (const auto& v : views) {
    SCOPED_TRACE(v.view->objectName().toStdString());
    auto* g = v.view->findChild<QTableWidget*>("ngACRD");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->rowCount(), 0);
    std::vector<std::string> titles;
    for (int c = 0; c < g->columnCount(); ++c)
      titles.push_back(g->horizontalHeaderItem(c)->text().toStdString());
    EXPECT_EQ(titles, v.titles);
    EXPECT_EQ(g->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(g->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(g->showGrid());
    EXPECT_TRUE(g->alternatingRowColors());
    EXPECT_EQ(g->palette().color(QPalette::AlternateBase), ui::ToQColor(TColor(15728639)));
    EXPECT_EQ(g->horizontalHeader()->defaultAlignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  }
  tab->resize(1100, 400);
  mini->resize(900, 300);
  for (int id : {1, 2}) {
    tab->OnACRD(Row(id, 1));
    mini->OnACRD(Row(id, 98500));
  }
  EXPECT_EQ(RowOf(*tab->Grid(), 0),
            (std::vector<std::string>{"14.12.2026 12:00:00", "MPX Mode", "StaticID Detected", "4711",
                                      "ZKMark", "", "", "", ""}));
  EXPECT_EQ(RowOf(*mini->Grid(), 1),
            (std::vector<std::string>{"12:00:00", "98.50 MHz", "TimeStamp Detected", "", "", "3000.00 s",
                                      "3600 s", "600 s", "14.12.2026 12:00:00"}));
  // Columns fill the width, and every text fits its column.
  for (TACRDGrid* g : {tab->Grid(), mini->Grid()}) {
    int sum = 0;
    for (int c = 0; c < g->columnCount(); ++c) {
      sum += g->columnWidth(c);
      for (int r = 0; r < g->rowCount(); ++r)
        EXPECT_LT(g->fontMetrics().horizontalAdvance(g->item(r, c)->text()), g->columnWidth(c))
            << r << " " << c;
    }
    EXPECT_EQ(sum, g->viewport()->width());
  }
}

TEST_F(WatermarkViews, OnePageOfRowsIsKept) {
  auto tab = make<TtbWatermark>();
  TACRDGrid* g = tab->Grid();
  // Ten rows fit.
  tab->resize(900, 100);
  for (int h = 100; g->PageRows() != 10 && h < 1000; ++h) tab->resize(900, h);
  ASSERT_EQ(g->PageRows(), 10);
  for (int i = 0; i < 10; ++i) tab->OnACRD(Row(1, 87600 + 100 * i));
  EXPECT_EQ(g->rowCount(), 10);
  EXPECT_EQ(g->item(0, 1)->text(), "87.60 MHz");
  // The eleventh drops the oldest, and so does each after it.
  tab->OnACRD(Row(1, 99000));
  EXPECT_EQ(g->rowCount(), 10);
  EXPECT_EQ(g->item(0, 1)->text(), "87.70 MHz");
  EXPECT_EQ(g->item(9, 1)->text(), "99.00 MHz");
  tab->OnACRD(Row(1, 99100));
  EXPECT_EQ(g->item(0, 1)->text(), "87.80 MHz");
  // A smaller view keeps fewer; growing brings nothing back.
  for (int h = tab->height(); g->PageRows() > 4; --h) tab->resize(900, h);
  tab->OnACRD(Row(1, 99200));
  EXPECT_EQ(g->rowCount(), g->PageRows());
  tab->resize(900, 600);
  EXPECT_EQ(g->rowCount(), 4);
}

// The tab on a page of a tab widget that the user has not opened yet, as
// in the main window: what arrives meanwhile is there, one page of the
// newest, when the page is first shown.
TEST_F(WatermarkViews, AHiddenTabKeepsItsPageOfRows) {
  QTabWidget pages(&host);
  pages.setGeometry(0, 0, 1100, 700);
  pages.addTab(new QWidget, "Compact View");
  auto* sheet = new QWidget;
  auto* l = new QVBoxLayout(sheet);
  l->setContentsMargins(0, 0, 0, 0);
  pages.addTab(sheet, "Watermark");
  pages.show();
  auto tab = ui::makeFormPtr<TtbWatermark>(sheet, &host);
  l->addWidget(tab.get());
  QCoreApplication::processEvents();
  ASSERT_FALSE(tab->isVisible());
  constexpr int kRecords = 40;
  for (int i = 0; i < kRecords; ++i) tab->OnACRD(Row(1, 87000 + 100 * i));
  pages.setCurrentIndex(1);
  QCoreApplication::processEvents();
  TACRDGrid* g = tab->Grid();
  ASSERT_TRUE(g->isVisible());
  ASSERT_GT(g->PageRows(), 10);
  ASSERT_LT(g->PageRows(), kRecords);
  EXPECT_EQ(g->rowCount(), g->PageRows());
  const int first = kRecords - g->rowCount();
  EXPECT_EQ(g->item(0, 1)->text(), QString::asprintf("%.2f MHz", (87000 + 100 * first) / 1000.0));
  EXPECT_EQ(g->item(g->rowCount() - 1, 1)->text(), "90.90 MHz");
  // Shown again, the page keeps trimming as records come.
  tab->OnACRD(Row(1, 104600));
  EXPECT_EQ(g->rowCount(), g->PageRows());
  EXPECT_EQ(g->item(g->rowCount() - 1, 1)->text(), "104.60 MHz");
  EXPECT_FALSE(test::saveSnapshot(pages, "watermark", "tab_opened_after_hidden_records").empty());
}

TEST_F(WatermarkViews, MoreShowsTheWatermarkTab) {
  auto mini = make<TsmdimWatermark>();
  for (ui::TButtonType b : {ui::btntLock, ui::btntClose, ui::btntMin, ui::btntMore}) emit mini->OnButton(b);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"ActivateTab(smdimWatermark)"}));
  const QMargins m = mini->contentsMargins();
  EXPECT_EQ(mini->minimumSize(), QSize(m.left() + m.right() + 245, m.top() + m.bottom() + 156));
  EXPECT_EQ(mini->windowTitle(), "Watermark");
}

TEST_F(WatermarkViews, AlertsLeaveTheRows) {
  auto tab = make<TtbWatermark>();
  tab->resize(900, 300);
  tab->OnACRD(Row(1));
  int32_t resE = 0;
  tab->AlertForm(TAlertFlagSet{afgGlobalDisable, afgFreqChange}, resE, false);
  EXPECT_EQ(tab->Grid()->rowCount(), 1);
}

// When the texts do not fit, the mini window's columns shrink in
// proportion and elide (never below their titles); the tab's keep their
// needs and scroll; room to spare goes by the design widths.
TEST(ACRDColumns, FitElideOrScroll) {
  const struct {
    std::vector<int> need, title, weight;
    int avail;
    bool elide;
    std::vector<int> widths;
  } cases[] = {
      {{50, 100}, {40, 40}, {1, 3}, 250, true, {75, 175}},     // spare shared 1:3
      {{100, 300}, {40, 40}, {1, 1}, 200, true, {50, 150}},    // shrunk in proportion
      {{100, 300}, {60, 40}, {1, 1}, 120, true, {60, 60}},     // never below the title, within the width
      {{100, 300}, {60, 40}, {1, 1}, 80, true, {20, 60}},      // titles elide when they cannot fit
      {{100, 300}, {40, 40}, {1, 1}, 200, false, {100, 300}},  // the tab scrolls
  };
  for (const auto& c : cases)
    EXPECT_EQ(ui::FitColumnWidths(c.need, c.title, c.weight, c.avail, c.elide), c.widths) << c.avail << c.elide;
  // Columns of values and units keep their needs; the others share what is
  // left (never below their titles), and elide; where the values and the
  // others' titles pass the width, the grid scrolls and every column keeps
  // its need.
  const struct {
    int avail;
    std::vector<int> widths;
  } values[] = {
      {500, {92, 212, 82, 114}},  // all fit: as without the marks
      {300, {80, 100, 70, 50}},   // value columns whole, the texts shrink
      {230, {80, 40, 70, 40}},    // the texts at their titles, just in
      {229, {80, 200, 70, 100}},  // scrolls: all whole
  };
  for (const auto& c : values)
    EXPECT_EQ(ui::FitColumnWidths({80, 200, 70, 100}, {40, 40, 40, 40}, {1, 1, 1, 1}, c.avail, true,
                                  {true, false, true, false}),
              c.widths)
        << c.avail;
}

// A view of designed column widths keeps them where the texts fit; a text
// that needs more takes the room the others have beyond their own texts,
// the last (stretching) column's first.
TEST(ACRDColumns, TextsGrowIntoTheRoomOthersLeave) {
  const std::vector<int> design{100, 160, 80, 80};
  const struct {
    const char* name;
    std::vector<int> need;
    int avail;
    std::vector<int> widths;
  } cases[] = {
      {"all fit: as designed, the last takes the rest", {60, 100, 70, 50}, 450, {100, 160, 80, 110}},
      {"a long name takes from the last column", {60, 220, 70, 50}, 450, {100, 220, 80, 50}},
      {"then from the others, right to left", {60, 260, 70, 50}, 450, {70, 260, 70, 50}},
      {"more than there is: as far as it goes", {60, 400, 70, 50}, 450, {60, 270, 70, 50}},
      {"a narrow view: the designed widths", {60, 100, 70, 50}, 300, {100, 160, 80, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::GrowColumnsToTexts(design, c.need, c.avail), c.widths);
  }
}

// The mini window at its smallest, tiled on the compact view with room
// beside it (at 1024 x 700 the first row of windows leaves a quarter of the
// view free): its grid scrolls sideways to the columns it cannot show, so
// it elides nothing. No status reads "Stati…" beside that room, and
// "Content not Marked" and "Content Marked but not Identified" do not both
// read "Cont…"; every title is whole in its column.
TEST_F(WatermarkViews, TheSmallestMiniWindowTiledBesideRoomElidesNothing) {
  auto mini = make<TsmdimWatermark>();
  mini->move(0, 0);
  mini->resize(mini->minimumSize());
  int i = 0;
  for (int id : {1, 2, 3, 4, 5, -1}) mini->OnACRD(Row(id, i++ % 2 ? 1 : 104600));
  QCoreApplication::processEvents();
  std::string found;
  for (const std::string& f : test::OverElidedTexts(host)) found += f + "\n";
  for (const std::string& f : test::ClippedTexts(host, true)) found += f + "\n";
  EXPECT_EQ(found, "");
  TACRDGrid* g = mini->Grid();
  const QFontMetrics fm(g->font()), hfm(g->horizontalHeader()->font());
  const int margin = 2 * g->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, g->horizontalHeader());
  for (int c = 0; c < kACRDColumnCount; ++c) {
    SCOPED_TRACE(kACRDColumns[size_t(c)].miniTitle);
    EXPECT_GE(g->columnWidth(c), hfm.horizontalAdvance(g->horizontalHeaderItem(c)->text()) + margin);
    for (int r = 0; r < g->rowCount(); ++r)
      EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(g->item(r, c)->text())) << g->item(r, c)->text().toStdString();
  }
  // The titles of the columns in view read whole inside the view, also
  // that of the column its edge cuts ("Status", not a cut "S" or "Conten").
  QHeaderView* h = g->horizontalHeader();
  test::TPaintRecorder rec(h->viewport()->size(), h->logicalDpiX(), h->logicalDpiY());
  h->viewport()->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
  const QRectF view(h->viewport()->rect());
  int titled = 0;
  for (int c = 0; c < kACRDColumnCount; ++c) {
    const int at = h->sectionViewportPosition(c);
    if (at >= view.right()) continue;
    const QString title = g->horizontalHeaderItem(c)->text();
    bool whole = false;
    for (const test::TPaintMark& m : rec.marks())
      if (m.kind == test::TPaintMark::Text && m.text == title) whole = view.contains(m.rect);
    EXPECT_TRUE(whole) << title.toStdString();
    ++titled;
  }
  EXPECT_GE(titled, 3);
  QWidget& shown = *mini;
  EXPECT_FALSE(test::saveSnapshot(shown, "watermark", "mini_smallest_tiled").empty());
}

TEST_F(WatermarkViews, Snapshots) {
  auto tab = make<TtbWatermark>();
  auto mini = make<TsmdimWatermark>();
  tab->resize(1000, 260);
  mini->resize(760, 230);
  int i = 0;
  for (int id : {1, 2, 3, 4, 5, -1}) {
    tab->OnACRD(Row(id, i % 2 ? 1 : 100600));
    mini->OnACRD(Row(id, i++ % 2 ? 1 : 104600));
  }
  EXPECT_EQ(tab->Grid()->rowCount(), 6);
  EXPECT_EQ(mini->Grid()->rowCount(), 6);
  EXPECT_FALSE(test::saveSnapshot(*tab, "watermark", "tab_one_row_of_each_kind").empty());
  EXPECT_FALSE(test::saveSnapshot(*mini, "watermark", "mini_one_row_of_each_kind").empty());
  // The mini window's titles and texts ("Content not Marked", "TimeStamp
  // Detected") whole, or elided with their hints; the tab scrolls sideways.
  EXPECT_TRUE(test::ClippedTexts(*mini, true).empty())
      << ::testing::PrintToString(test::ClippedTexts(*mini, true));
  // The mini window at its smallest, with the newest rows, shown as the
  // program shows it.
  mini->show();
  mini->resize(mini->minimumSize());
  mini->OnACRD(Row(1));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveSnapshot(*mini, "watermark", "mini_smallest").empty());
  EXPECT_TRUE(test::ClippedTexts(*mini, true).empty())
      << ::testing::PrintToString(test::ClippedTexts(*mini, true));
  // At its smallest too, the times, frequencies and seconds show whole (the
  // grid scrolls sideways to them), and no title is cut to an ellipsis
  // alone.
  TACRDGrid* g = mini->Grid();
  const QFontMetrics fm(g->font()), hfm(g->horizontalHeader()->font());
  for (int c = 0; c < kACRDColumnCount; ++c) {
    SCOPED_TRACE(kACRDColumns[size_t(c)].miniTitle);
    EXPECT_GE(g->columnWidth(c), hfm.horizontalAdvance(g->horizontalHeaderItem(c)->text()));
    if (!kACRDColumns[size_t(c)].values) continue;
    for (int r = 0; r < g->rowCount(); ++r)
      EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(g->item(r, c)->text()))
          << g->item(r, c)->text().toStdString();
  }
}

}  // namespace
}  // namespace zk::watermark
