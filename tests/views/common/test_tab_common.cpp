// What the tabs share: the legend rows on a chart and on paper, the
// measuring markers' balloons and the switch of the side panel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "support/qt_app.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/buttons.h"
#include "ui/print/print_pages.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/common/legend_rows.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {
namespace {

TEST(TabLegendRows, TextsGoInRowsFromTheLeftAndTheMarginHoldsTheRows) {
  // Every character 6 px wide, rows 13 px high.
  auto width = [](const QString& s) { return 6 * int(s.size()); };
  struct Case {
    const char* name;
    QStringList texts;
    std::vector<std::pair<QPoint, QString>> at;
    int topMargin;
    int maxWidth = 0;
  } cases[] = {
      {"nothing", {}, {}, 10},
      {"one row, not ended",
       {"MKR: 98.50 MHz", "REF:40.00"},
       {{{2, 0}, "MKR: 98.50 MHz"}, {{101, 0}, "REF:40.00"}},
       10},
      {"one row ended by #", {"REF:40.00", "#"}, {{{2, 0}, "REF:40.00"}}, 23},
      {"a text that starts a row",
       {"A", "#Lat: 48", "B", "#"},
       {{{2, 0}, "A"}, {{2, 13}, "Lat: 48"}, {{59, 13}, "B"}},
       36},
      {"empty texts take no room", {"", "A", ""}, {{{2, 0}, "A"}}, 10},
      {"a text that would pass the edge starts a row; a lone one stays",
       {"AAAA", "BBBB", "CCCCCCCCCCCC", "#"},
       {{{2, 0}, "AAAA"}, {{41, 0}, "BBBB"}, {{2, 13}, "CCCCCCCCCCCC"}},
       36,
       70},
  };
  for (const Case& c : cases) {
    const TLegendRowsPlan p = PlanLegendRows(c.texts, width, 13, c.maxWidth);
    ASSERT_EQ(p.items.size(), c.at.size()) << c.name;
    for (size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_EQ(p.items[i].at, c.at[i].first) << c.name << " " << i;
      EXPECT_EQ(p.items[i].text, c.at[i].second) << c.name << " " << i;
    }
    EXPECT_EQ(p.topMargin, c.topMargin) << c.name;
  }
}

TEST(TabLegendRows, DrawnRowsUseTheGivenColour) {
  test::qtApp();
  QImage img(300, 60, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  const TLegendRowsPlan plan = DrawLegendRows(p, {"MMMM", "#", "#MMMM"}, QColor(200, 0, 0));
  p.end();
  ASSERT_EQ(plan.items.size(), 2u);
  EXPECT_EQ(plan.items[1].at.y(), 2 * QFontMetrics(QFont()).height());
  int red = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).red() > 150 && img.pixelColor(x, y).green() < 80) ++red;
  EXPECT_GT(red, 20);
}

TEST(TabLegendRows, ThePrintedLegendIsOneRowOfColourAndNameCells) {
  TPPCTable t;
  AddPrintLegend(t, {{0x0000FF, "RF [dBµV]"}, {0x00FF00, "MPX [kHz]"}}, 10);
  ASSERT_EQ(t.RowCount(), 1);
  const auto& cells = t.GetRow(0)->Columns;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0].Background, 0x0000FFu);
  EXPECT_EQ(cells[0].Text, " ");
  EXPECT_EQ(cells[1].Text, "RF [dBµV]");
  EXPECT_EQ(cells[2].Background, 0x00FF00u);
  EXPECT_EQ(cells[3].Text, "MPX [kHz]");
  EXPECT_EQ(cells[3].FontSize, 10);
}

// The box around the pixels of one colour in a picture; empty when none has it.
QRect ColourBounds(const QImage& img, QColor colour) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(TabChartMarkers, BalloonsOfPointsNearThePlotsTopAndBottomStayInsideIt) {
  test::qtApp();
  ui::ChartWidget chart;
  chart.resize(600, 300);
  chart.bottomAxis().setAutomatic(false);
  chart.leftAxis().setAutomatic(false);
  chart.bottomAxis().setMinMax(0, 5);
  chart.leftAxis().setMinMax(-150, 150);
  ui::ChartSeries& trace = chart.addSeries(ui::SeriesKind::FastLine);
  // At the top of the scale on the left half, at its bottom on the right.
  for (int i = 0; i <= 50; ++i) trace.addXY(i / 10.0, i < 25 ? 148.0 : -148.0);
  ui::CursorTool& marker1 = chart.addCursor();
  ui::CursorTool& marker2 = chart.addCursor();
  marker1.setPosition(1.0, 0);
  marker2.setPosition(4.0, 0);
  // Each balloon in a fill of its own, so its box can be found.
  const QColor fill1(250, 200, 10), fill2(10, 200, 250);
  TMarkerLook look;
  look.border = Qt::black;
  look.text = Qt::black;
  bool second = false;
  QObject::connect(&chart, &ui::ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    look.fill = second ? fill2 : fill1;
    const TChartMarker shown1{&marker1, &trace, !second}, shown2{&marker2, &trace, second};
    DrawChartMarkers(chart, shown1, shown2, look);
  });
  for (bool which : {false, true}) {
    second = which;
    SCOPED_TRACE(which ? "near the bottom" : "near the top");
    QImage img(chart.size(), QImage::Format_RGB32);
    // Twice: the first drawing sets the top margin the balloons need.
    for (int pass = 0; pass < 2; ++pass) {
      img.fill(Qt::white);
      QPainter p(&img);
      chart.renderTo(p, img.rect());
    }
    const QRect box = ColourBounds(img, which ? fill2 : fill1);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(chart.plotQRect().contains(box)) << "balloon " << box.x() << "," << box.y() << " "
                                                 << box.width() << "x" << box.height();
  }
}

// The markers' reading row at the top of the chart and the "MKR 1" and
// "MKR 2" labels at the plot's top edge stay apart, whatever the font: the
// plot starts below the row (both rows, where the readings wrap), measured
// with the font the row is written in.
TEST(TabChartMarkers, TheReadingRowsAndTheMarkerLabelsStayApart) {
  test::qtApp();
  // The rows are written in the painter's font (the application's), the
  // labels in the chart's.
  const QFont appFont = QApplication::font();
  const struct {
    const char* name;
    int rowPixels, labelPixels;
    int width;
  } cases[] = {{"small fonts", 11, 11, 900},
               {"large fonts", 24, 24, 900},
               {"large rows, small labels", 24, 9, 900},
               {"readings wrapped", 16, 16, 420}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFont rowFont = appFont;
    rowFont.setPixelSize(c.rowPixels);
    QApplication::setFont(rowFont);
    ui::ChartWidget chart;
    QFont font = chart.font();
    font.setPixelSize(c.labelPixels);
    chart.setChartFont(font);
    chart.resize(c.width, 400);
    chart.bottomAxis().setAutomatic(false);
    chart.leftAxis().setAutomatic(false);
    chart.bottomAxis().setMinMax(0, 10);
    chart.leftAxis().setMinMax(-100, 0);
    ui::ChartSeries& trace = chart.addSeries(ui::SeriesKind::FastLine);
    for (int i = 0; i <= 100; ++i) trace.addXY(i / 10.0, -60.0);
    ui::CursorTool& marker1 = chart.addCursor();
    ui::CursorTool& marker2 = chart.addCursor();
    marker1.setPosition(5.5, -45);
    marker2.setPosition(4.5, -55);
    TMarkerLook look;
    look.unitsX = "kHz";
    look.unitsY = "dB";
    int rowsBottom = 0;
    QObject::connect(&chart, &ui::ChartWidget::afterDraw, [&](QPainter& p, chart::ICanvas&) {
      const QStringList info =
          DrawChartMarkers(chart, {&marker1, &trace, true}, {&marker2, &trace, true}, look);
      // Where the rows end, as the row drawing lays them out (2 px down).
      const QFontMetrics fm = p.fontMetrics();
      const TLegendRowsPlan plan = PlanLegendRows(
          info, [&fm](const QString& t) { return fm.horizontalAdvance(t); }, fm.height(), p.device()->width());
      rowsBottom = plan.items.empty() ? 0 : 2 + plan.items.back().at.y() + fm.height();
    });
    QImage img(chart.size(), QImage::Format_RGB32);
    // Again while the first drawings ask for a new layout.
    for (int pass = 0; pass < 3; ++pass) {
      QPainter p(&img);
      chart.renderTo(p, img.rect());
      p.end();
      chart.settleLayout();
    }
    QApplication::setFont(appFont);
    ASSERT_GT(rowsBottom, c.rowPixels);
    int labels = 0;
    for (const ui::DrawnLabel& l : chart.drawnLabels()) {
      if (!l.text.startsWith("MKR")) continue;
      ++labels;
      EXPECT_GE(l.box.top(), rowsBottom) << l.text.toStdString() << " at " << l.box.top() << ", the rows end at "
                                          << rowsBottom;
    }
    EXPECT_EQ(labels, 2);
    EXPECT_GE(chart.plotQRect().top(), rowsBottom);
  }
}

TEST(TabSidePanel, TheButtonTogglesThePanelAndSaysWhatItWillDo) {
  test::qtApp();
  QWidget host;
  auto* button = new ui::TColorButton(&host);
  auto* panel = new QWidget(&host);
  TSidePanelSwitch sw(button, panel);
  std::vector<bool> seen;
  QObject::connect(&sw, &TSidePanelSwitch::toggled, [&](bool on) { seen.push_back(on); });
  sw.Show(true);
  EXPECT_TRUE(sw.Shown());
  EXPECT_EQ(button->StartIndex(), 32);
  EXPECT_EQ(button->toolTip(), "Hide Controls");
  button->click();
  EXPECT_FALSE(sw.Shown());
  EXPECT_TRUE(panel->isHidden());
  EXPECT_EQ(button->StartIndex(), 36);
  EXPECT_EQ(button->toolTip(), "Show Controls");
  button->click();
  EXPECT_TRUE(sw.Shown());
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace zk::views
