#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "data/signal/history.h"
#include "support/chart_marks.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/qcolor.h"

namespace zk::ui {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

using AppFirst = test::QtAppFirst;

struct ChartFixture : ::testing::Test, AppFirst {
  ChartFixture() {
    chart.setObjectName("chart");
    chart.resize(600, 400);
    chart.bottomAxis().setMinMax(0, 100);
    chart.leftAxis().setMinMax(-10, 10);
  }
  QImage shot() {
    chart.replotNow();
    return chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Pixels in column x (chart pixels) between the plot's top and bottom that
  // match the colour closely.
  static int countInColumn(const QImage& img, int x, int top, int bottom, QColor c) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) < 30 && std::abs(p.green() - c.green()) < 30 &&
          std::abs(p.blue() - c.blue()) < 30)
        ++n;
    }
    return n;
  }
  ChartWidget chart;
};

TEST_F(ChartFixture, ValuePixelRoundTrips) {
  chart.replotNow();
  const chart::Rect pr = chart.plotRect();
  ASSERT_GT(pr.width(), 400);
  ASSERT_GT(pr.height(), 250);
  EXPECT_NEAR(chart.bottomAxis().calcPosValue(0), pr.left, 1);
  EXPECT_NEAR(chart.bottomAxis().calcPosValue(100), pr.right - 1, 1);
  EXPECT_NEAR(chart.leftAxis().calcPosValue(10), pr.top, 1);
  EXPECT_NEAR(chart.leftAxis().calcPosValue(-10), pr.bottom - 1, 1);
  const double xPerPx = 100.0 / pr.width(), yPerPx = 20.0 / pr.height();
  for (double v : {0.0, 12.5, 50.0, 99.0})
    EXPECT_NEAR(chart.bottomAxis().calcPosPoint(chart.bottomAxis().calcPosValue(v)), v, xPerPx) << v;
  for (double v : {-10.0, -3.3, 0.0, 7.7})
    EXPECT_NEAR(chart.leftAxis().calcPosPoint(chart.leftAxis().calcPosValue(v)), v, yPerPx) << v;
  // A log axis maps decades to equal distances.
  chart.leftAxis().setLogarithmic(true);
  chart.leftAxis().setMinMax(1, 1000);
  chart.replotNow();
  const int a = chart.leftAxis().calcPosValue(1), b = chart.leftAxis().calcPosValue(10),
            c = chart.leftAxis().calcPosValue(100);
  EXPECT_NEAR(a - b, b - c, 1);
  EXPECT_NEAR(chart.leftAxis().calcPosPoint(b), 10, 0.2);
}

TEST_F(ChartFixture, NaNGapAndAreaFillSeenInPixels) {
  ChartSeries& line = chart.addSeries(SeriesKind::FastLine, 1);
  line.setPen(QPen(QColor(255, 0, 0), 2));
  for (int i = 0; i <= 100; ++i) line.addXY(i, (i >= 40 && i <= 60) ? nan : 5.0);
  ChartSeries& area = chart.addSeries(SeriesKind::Area, 2);
  area.setPen(QPen(QColor(0, 0, 255), 1));
  area.setFillColor(QColor(0, 160, 0));
  for (int i = 0; i <= 100; ++i) area.addXY(i, -5.0);
  const QImage img = shot();
  const chart::Rect pr = chart.plotRect();
  const int yLine = chart.leftAxis().calcPosValue(5);
  const QColor red(255, 0, 0);
  EXPECT_GT(countInColumn(img, chart.bottomAxis().calcPosValue(20), yLine - 3, yLine + 3, red), 0);
  EXPECT_EQ(countInColumn(img, chart.bottomAxis().calcPosValue(50), pr.top, pr.bottom - 1, red), 0);
  EXPECT_GT(countInColumn(img, chart.bottomAxis().calcPosValue(80), yLine - 3, yLine + 3, red), 0);
  // Below the area's line the plot is filled in the fill colour, above it not.
  const int x = chart.bottomAxis().calcPosValue(30), yArea = chart.leftAxis().calcPosValue(-5);
  EXPECT_GT(countInColumn(img, x, yArea + 3, pr.bottom - 3, QColor(0, 160, 0)), (pr.bottom - yArea) / 2);
  EXPECT_EQ(countInColumn(img, x, pr.top + 2, yArea - 3, QColor(0, 160, 0)), 0);
  test::saveSnapshot(img, "chart", "nan_gap_area_fill");
}

// A value with no neighbour to join (the first of a history, one between
// gaps) shows as a dot wider than its thin line, in every way of drawing a
// line: sorted, unsorted, in points' own colours.
TEST_F(ChartFixture, ALoneValueShowsAsADotWiderThanItsLine) {
  const QColor orange(255, 128, 0);
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> points;
    bool ownColour;
  } cases[] = {
      {"the first value of a history", {{50, 2}}, false},
      {"a value between gaps", {{30, nan}, {50, 2}, {70, nan}}, false},
      {"unsorted", {{60, nan}, {50, 2}, {40, nan}}, false},
      {"in its own colour", {{50, 2}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChartSeries& line = chart.addSeries(SeriesKind::FastLine, 1);
    line.setPen(QPen(c.ownColour ? Qt::black : orange, 1));
    for (const auto& [x, y] : c.points)
      line.addXY(x, y, {}, c.ownColour ? chart::Color(0x0080FF) : chart::kSeriesColor);
    const QImage img = shot();
    const int x = chart.bottomAxis().calcPosValue(50), y = chart.leftAxis().calcPosValue(2);
    int wide = 0;
    for (int dx = -3; dx <= 3; ++dx) wide += countInColumn(img, x + dx, y - 3, y + 3, orange) > 0;
    EXPECT_GE(wide, 3) << "columns of the dot";
    EXPECT_GE(countInColumn(img, x, y - 3, y + 3, orange), 3) << "rows of the dot";
    chart.removeSeries(line);
  }
}

// A reading at the end of a range lies on the plot's edge, where the axis
// line runs: it is drawn over that line, not hidden under it (a silent
// input at the floor of its scale, a distribution's bar at 0).
TEST_F(ChartFixture, ReadingsOnThePlotsEdgeShowOverTheAxisLines) {
  chart.bottomAxis().setAxisColor(QColor(0, 0, 0));
  chart.leftAxis().setAxisColor(QColor(0, 0, 0));
  ChartSeries& floor = chart.addSeries(SeriesKind::FastLine, 1);
  floor.setPen(QPen(QColor(255, 0, 0), 1));
  floor.addXY(0, 10);  // up the left edge, then along the bottom
  floor.addXY(0, -10);
  floor.addXY(100, -10);
  const QImage img = shot();
  const chart::Rect pr = chart.plotRect();
  const QColor red(255, 0, 0);
  // Along the bottom edge and up the left one, red wherever the line runs.
  const int yFloor = chart.leftAxis().calcPosValue(-10), xZero = chart.bottomAxis().calcPosValue(0);
  int bottomRed = 0, leftRed = 0;
  for (int x = pr.left + 20; x < pr.right - 20; ++x) bottomRed += img.pixelColor(x, yFloor) == red;
  for (int y = pr.top + 20; y < pr.bottom - 20; ++y) leftRed += img.pixelColor(xZero, y) == red;
  EXPECT_EQ(bottomRed, pr.right - pr.left - 40);
  EXPECT_EQ(leftRed, pr.bottom - pr.top - 40);
  test::saveSnapshot(img, "chart", "readings_on_the_edge");
}

// With colours of their own, the segment leading to a point and the column
// below it take that point's colour (in insertion order), across NaN gaps and
// in dense series drawn by pixel column; a series without them keeps its own.
TEST_F(ChartFixture, LinesAndAreasTakeTheirPointsColours) {
  const chart::Color red = 0x0000FF, green = 0x00B000, blue = 0xFF0000, orange = 0x0080FF, teal = 0x909000;
  const QColor purple(128, 0, 128);
  // Ascending, with a gap at 80; the middle points keep the series' colour.
  ChartSeries& up = chart.addSeries(SeriesKind::FastLine);
  up.setPen(QPen(purple, 2));
  for (int x = 0; x <= 100; x += 10)
    up.addXY(x, x == 80 ? nan : 6.0, {}, x <= 40 ? red : x <= 60 ? chart::kSeriesColor : green);
  // Descending x is drawn point by point.
  ChartSeries& down = chart.addSeries(SeriesKind::FastLine);
  down.setPen(QPen(Qt::black, 2));
  for (int x = 100; x >= 0; x -= 10) down.addXY(x, 2.0, {}, x >= 60 ? blue : orange);
  // Twenty points to a pixel column.
  ChartSeries& area = chart.addSeries(SeriesKind::Area);
  for (int i = 0; i <= 10000; ++i) area.addXY(i / 100.0, -5.0, {}, i < 5000 ? teal : orange);
  ChartSeries& plain = chart.addSeries(SeriesKind::FastLine);
  plain.setPen(QPen(Qt::black, 2));
  plain.addXY(0, 8.5);
  plain.addXY(100, 8.5);
  const QImage img = shot();
  test::saveSnapshot(img, "chart", "per_point_line_area");

  const std::optional<QColor> none;
  struct Probe {
    double x, y;
    std::optional<QColor> want;
    std::vector<QColor> absent;
  };
  const Probe probes[] = {
      {25, 6, ToQColor(red), {purple}},
      {45, 6, purple, {ToQColor(red), ToQColor(green)}},  // 40 -> 50 takes the colour of 50
      {65, 6, ToQColor(green), {purple}},
      {75, 6, none, {ToQColor(green), purple}},  // the gap
      {95, 6, ToQColor(green), {}},
      {80, 2, ToQColor(blue), {ToQColor(orange)}},
      {55, 2, ToQColor(orange), {ToQColor(blue)}},  // inserted 60 then 50: the colour of 50
      {20, 2, ToQColor(orange), {}},
      {50, 8.5, QColor(Qt::black), {purple}},
  };
  for (const Probe& pr : probes) {
    const int x = chart.bottomAxis().calcPosValue(pr.x), y = chart.leftAxis().calcPosValue(pr.y);
    if (pr.want) {
      EXPECT_GT(countInColumn(img, x, y - 3, y + 3, *pr.want), 0) << pr.x << " " << pr.y;
    }
    for (const QColor& c : pr.absent)
      EXPECT_EQ(countInColumn(img, x, y - 3, y + 3, c), 0)
          << pr.x << " " << pr.y << " " << c.name().toStdString();
  }
  // The area's columns are filled in their points' colours down to the plot's bottom.
  const chart::Rect pr = chart.plotRect();
  const int yArea = chart.leftAxis().calcPosValue(-5);
  for (auto [x, fill, other] : {std::tuple{25.0, teal, orange}, std::tuple{75.0, orange, teal}}) {
    const int px = chart.bottomAxis().calcPosValue(x);
    EXPECT_GT(countInColumn(img, px, yArea + 3, pr.bottom - 3, ToQColor(fill)), (pr.bottom - yArea) / 2) << x;
    EXPECT_EQ(countInColumn(img, px, yArea - 3, pr.bottom - 3, ToQColor(other)), 0) << x;
  }
}

// A translucent area whose colour follows the level, under a line that fades
// from old to new: the pieces of the area join without a seam and without a
// doubly blended overlap.
TEST_F(ChartFixture, ColouredAreaPiecesJoinAndFadingLineShows) {
  chart.bottomAxis().setMinMax(0, 60);
  chart.bottomAxis().setGridVisible(false);
  chart.leftAxis().setGridVisible(false);
  const chart::Color high = 0x3030E0, low = 0x30B030;
  ChartSeries& area = chart.addSeries(SeriesKind::Area);
  area.setTransparency(40);
  ChartSeries& fading = chart.addSeries(SeriesKind::FastLine);
  fading.setPen(QPen(Qt::black, 2));
  for (int i = 0; i <= 600; ++i) {
    const double x = i / 10.0, y = -2 + 6 * std::sin(x / 5);
    area.addXY(x, y, {}, y > 2 ? high : low);
    const int shade = 220 - 220 * i / 600;  // oldest light, newest dark blue
    fading.addXY(x, 6 + 2 * std::sin(x / 3), {}, static_cast<chart::Color>(shade | shade << 8 | 0xFF << 16));
  }
  const QImage img = shot();
  test::saveSnapshot(img, "chart", "per_point_area_fading_line");

  auto blended = [](chart::Color c) {
    QImage px(1, 1, QImage::Format_RGB32);
    px.fill(Qt::white);
    QPainter(&px).fillRect(0, 0, 1, 1,
                           QColor(ToQColor(c).red(), ToQColor(c).green(), ToQColor(c).blue(), 153));
    return px.pixelColor(0, 0);
  };
  const QColor h = blended(high), l = blended(low);
  const chart::Rect pr = chart.plotRect();
  const int y = pr.bottom - 10;  // above the axis ticks
  int highs = 0, lows = 0;
  for (int x = chart.bottomAxis().calcPosValue(0) + 1; x < chart.bottomAxis().calcPosValue(60); ++x) {
    const QColor c = img.pixelColor(x, y);
    highs += c == h;
    lows += c == l;
    EXPECT_TRUE(c == h || c == l) << x << " " << c.name().toStdString();
  }
  EXPECT_GT(highs, 50);
  EXPECT_GT(lows, 50);
  // The line's oldest end is light, its newest dark.
  for (auto [x, shade] : {std::pair{1.0, 216}, std::pair{59.0, 4}}) {
    const int px = chart.bottomAxis().calcPosValue(x),
              py = chart.leftAxis().calcPosValue(6 + 2 * std::sin(x / 3));
    EXPECT_GT(countInColumn(img, px, py - 3, py + 3, QColor(shade, shade, 255)), 0) << x;
  }
}

TEST_F(ChartFixture, LogAxisItemsAndDateTimeLabels) {
  ChartAxis& y = chart.leftAxis();
  y.setLogarithmic(true);
  y.setMinMax(1e-4, 100);
  const char* texts[] = {"0.0001%", "0.001%", "0.01%", "0.1%", "1%", "10%", "100%"};
  double v = 1e-4;
  for (const char* t : texts) {
    y.addItem(v, QString::fromLatin1(t));
    v *= 10;
  }
  y.setTitle("Share");
  ChartAxis& x = chart.bottomAxis();
  // Day numbers labelled as stored: 45000.25 is 06:00 whatever the zone.
  x.setMinMax(45000.0, 45000.5);
  x.setIncrement(2.0 / 24);
  x.setDateTimeFormat("hh:nn");
  x.setTitle("Time");
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
  for (int i = 0; i <= 120; ++i) s.addXY(45000.0 + i / 240.0, std::pow(10.0, -4 + 6.0 * i / 120));
  const QImage img = shot();
  EXPECT_EQ(y.tickLabels(), (QStringList{"0.0001%", "0.001%", "0.01%", "0.1%", "1%", "10%", "100%"}));
  EXPECT_EQ(x.tickLabels(), (QStringList{"00:00", "02:00", "04:00", "06:00", "08:00", "10:00", "12:00"}));
  test::saveSnapshot(img, "chart", "log_and_datetime_axes");
  // Without a step of its own a time axis steps as a clock reads: a minute
  // from 04:30:32 on reads 04:30:40, 04:30:50 ..., not every 0.0001 day
  // (04:30:34, 04:30:43, 04:30:51 ...).
  x.setIncrement(0);
  x.setDateTimeFormat("hh:mm:ss");
  const double start = 45000.0 + (4 * 3600 + 30 * 60 + 32) / 86400.0;
  x.setMinMax(start, start + 60 / 86400.0);
  shot();
  const QStringList minute = x.tickLabels();
  ASSERT_GE(minute.size(), 3) << minute.join(" ").toStdString();
  for (const QString& l : minute) EXPECT_TRUE(l.endsWith('0')) << minute.join(" ").toStdString();
  EXPECT_EQ(minute.front(), "04:30:40") << minute.join(" ").toStdString();
  // Zoomed far out of the calendar the labels fall back to plain numbers.
  x.setIncrement(0);
  x.setMinMax(-1e12, 1e12);
  shot();
  EXPECT_FALSE(x.tickLabels().isEmpty());
  x.setMinMax(45000.0, 45000.5);
  x.setIncrement(2.0 / 24);
  // A callback replaces the pattern.
  x.setLabelCallback([](double d) { return QString("t%1").arg(std::lround((d - 45000) * 24)); });
  shot();
  EXPECT_EQ(x.tickLabels().value(3), "t6");
}

// An axis fitted to the extremes of a nearly flat signal spans a few
// millionths: its labels carry the digits that tell each tick from the
// next, on screen and in a picture at another size alike; an axis of whole
// numbers keeps its short labels.
TEST_F(ChartFixture, NeighbouringTickLabelsNeverReadTheSame) {
  ChartAxis& y = chart.leftAxis();
  auto distinct = [](const QStringList& labels) {
    for (int i = 1; i < labels.size(); ++i)
      if (labels[i] == labels[i - 1]) return false;
    return labels.size() > 2;
  };
  for (const auto& [lo, hi] : {std::pair{5.5681225, 5.5681415}, std::pair{5.56675, 5.568}, std::pair{-12.0, 12.0}}) {
    SCOPED_TRACE(lo);
    y.setMinMax(lo, hi);
    shot();
    EXPECT_TRUE(distinct(y.tickLabels())) << y.tickLabels().join(" | ").toStdString();
    for (const QString& l : y.tickLabels()) EXPECT_LE(l.size(), 8) << l.toStdString();
    QImage page(1800, 1200, QImage::Format_RGB32);
    QPainter p(&page);
    chart.renderTo(p, page.rect());
    p.end();
    EXPECT_TRUE(distinct(y.tickLabels())) << "printed: " << y.tickLabels().join(" | ").toStdString();
  }
  y.setMinMax(-12, 12);
  shot();
  EXPECT_TRUE(y.tickLabels().contains("-10")) << y.tickLabels().join(" | ").toStdString();
}

// A value axis whose labels would touch at the chart's size takes a coarser
// step: a level axis of -20 to 110 dB given 10 dB steps, on a chart as
// short as the campaign tab's band chart in a window of 1024 x 700, labels
// every 20 or 50 dB, on a tall one every 10 dB as given; a step the chart
// chooses itself gives fewer labels in a chart a few lines high, and a
// frequency axis labelled "95 MHz" fewer in a narrow chart. Its labels
// never touch then, neither on screen nor in a picture of the chart.
TEST_F(ChartFixture, TickLabelsThatWouldTouchTakeACoarserStep) {
  struct Case {
    const char* what;
    QSize size;
    double increment;  // of the left axis; 0 chosen by the chart
    double lo, hi;
    std::function<void(const QStringList& left, const QStringList& bottom)> labels;
  };
  const auto numbers = [](const QStringList& l) {
    std::vector<double> v;
    for (const QString& t : l) v.push_back(t.section(' ', 0, 0).toDouble());
    return v;
  };
  const Case cases[] = {
      {"a short level axis", QSize(900, 160), 10, -20, 110,
       [&](const QStringList& left, const QStringList&) {
         EXPECT_GE(left.size(), 3);
         for (double v : numbers(left)) EXPECT_EQ(std::fmod(std::fabs(v), 20.0), 0.0) << v;
       }},
      {"a tall level axis", QSize(900, 600), 10, -20, 110,
       [](const QStringList& left, const QStringList&) {
         EXPECT_EQ(left, (QStringList{"-20", "-10", "0", "10", "20", "30", "40", "50", "60", "70", "80", "90",
                                      "100", "110"}));
       }},
      {"a chart a few lines high", QSize(400, 70), 0, -100, 100,
       [](const QStringList& left, const QStringList&) { EXPECT_GE(left.size(), 2); }},
      {"a narrow frequency axis", QSize(260, 300), 0, -20, 110,
       [](const QStringList&, const QStringList& bottom) { EXPECT_GE(bottom.size(), 2); }},
  };
  chart.bottomAxis().setMinMax(87, 108);
  chart.bottomAxis().setLabelCallback([](double v) { return QString::number(v) + QStringLiteral(" MHz"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chart.resize(c.size);
    chart.leftAxis().setIncrement(c.increment);
    chart.leftAxis().setMinMax(c.lo, c.hi);
    shot();
    c.labels(chart.leftAxis().tickLabels(), chart.bottomAxis().tickLabels());
    const std::vector<std::string> touching = test::TouchingAxisLabels(chart, test::ChartMarks(chart));
    EXPECT_TRUE(touching.empty()) << ::testing::PrintToString(touching) << " "
                                  << chart.leftAxis().tickLabels().join(' ').toStdString() << " | "
                                  << chart.bottomAxis().tickLabels().join(' ').toStdString();
  }
}

TEST_F(ChartFixture, HooksRunInReplotAndRenderToAndCanvasMeasuresOutside) {
  int before = 0, after = 0;
  QObject::connect(&chart, &ChartWidget::beforeDrawSeries, [&](QPainter&, chart::ICanvas&) { ++before; });
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas& c) {
    ++after;
    const chart::Rect pr = chart.plotRect();
    const int cx = (pr.left + pr.right) / 2, cy = (pr.top + pr.bottom) / 2;
    c.fillRect({cx - 10, cy - 10, cx + 10, cy + 10}, 0xFF00FF);  // magenta
    c.drawText(cx - 20, cy + 20, "overlay", 0);
  });
  chart.addSeries(SeriesKind::FastLine).addXY(1, 1);
  const QImage img = shot();
  EXPECT_GE(before, 1);
  EXPECT_GE(after, 1);
  const chart::Rect pr = chart.plotRect();
  EXPECT_EQ(img.pixelColor((pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2), QColor(255, 0, 255));

  // Exported image: the overlay is there too.
  const int was = after;
  const std::filesystem::path file = test::snapshotDir("chart") / "export_with_overlay.png";
  ASSERT_TRUE(chart.saveImage(QString::fromStdString(file.string()), "PNG", QSize(800, 500)));
  EXPECT_GT(after, was);
  QImage back(QString::fromStdString(file.string()));
  ASSERT_EQ(back.size(), QSize(800, 500));
  int magenta = 0;
  for (int yy = 0; yy < back.height(); ++yy)
    for (int xx = 0; xx < back.width(); ++xx)
      if (back.pixelColor(xx, yy) == QColor(255, 0, 255)) ++magenta;
  EXPECT_GE(magenta, 300);
  // JPEG and BMP too; a folder that does not exist fails.
  EXPECT_TRUE(
      chart.saveImage(QString::fromStdString((test::snapshotDir("chart") / "export.jpg").string()), "JPG"));
  EXPECT_TRUE(
      chart.saveImage(QString::fromStdString((test::snapshotDir("chart") / "export.bmp").string()), "BMP"));
  EXPECT_FALSE(chart.saveImage("/nonexistent-dir/x.png", "PNG"));

  // Outside a paint pass the canvas measures with the chart's font and
  // draws nothing.
  chart::ICanvas& c = chart.canvas();
  EXPECT_GT(c.textWidth("abcdef"), c.textWidth("abc"));
  EXPECT_GT(c.textHeight("x"), 5);
  EXPECT_EQ(chart.hookPainter(), nullptr);
  c.fillRect({0, 0, 50, 50}, 0x0000FF);
  c.drawLine(0, 0, 50, 50, 0x0000FF);
  c.drawText(0, 0, "x", 0x0000FF);
}

// What a drawing puts over the plot: a balloon the model draws before the
// traces, a reading's box and two lines' labels after them, and the logo.
// Each lies above the trace and the lines crossing it, whole inside the
// plot, and none covers another: the reading turns away from the balloon,
// the label of a line on the plot's bottom edge stands inside the plot
// (not over the axis' labels), the top label moves down past the balloon.
TEST_F(ChartFixture, LabelsGoOverTracesAndLinesInsideThePlotAndApart) {
  chart.resize(600, 300);
  chart.leftAxis().setTitle("dBuV");
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine, 1);
  s.setPen(QPen(QColor(0, 0, 200), 3));
  s.addXY(0, 2);
  s.addXY(100, 2);
  CursorTool& mkr = chart.addCursor();
  mkr.setPen(QPen(QColor(200, 0, 0), 3));
  mkr.setPosition(50, 0);
  CursorTool& ref = chart.addCursor();
  ref.setStyle(CursorTool::Horizontal);
  ref.setPosition(0, -10);  // on the bottom edge
  const QColor logoColour(0, 160, 160), balloonFill(0, 255, 0);
  chart.setLogo(
      [](const ChartWidget&, const QRect& plot) { return QRect(plot.right() - 100, plot.top() + 3, 97, 31); },
      [&](const ChartWidget&, QPainter& p, const QRect& plot) {
        p.fillRect(QRect(plot.right() - 100, plot.top() + 3, 97, 31), logoColour);
      });
  QRect balloon;
  QObject::connect(&chart, &ChartWidget::beforeDrawSeries, [&](QPainter&, chart::ICanvas& c) {
    // A station's balloon the line and the trace both run through.
    const int x = chart.bottomAxis().calcPosValue(50), y = chart.leftAxis().calcPosValue(2);
    const chart::Rect box{x - 40, y - 15, x + 40, y + 15};
    c.fillRect(box, 0x00FF00);
    c.markTaken(box, "98.50 MHz");
    balloon = QRect(box.left, box.top, box.width(), box.height());
  });
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    DrawCursorToolLabel(chart, "MKR", mkr, true, true, 0);
    // A reading whose first choice (right and up) falls on the balloon.
    DrawChartMarker(mkr, 48, 0, "X:48.00, Y:0.00", false, true);
    DrawCursorToolLabel(chart, "REF:-10.00", ref, false, true, 0);
    DrawAxisTitleBox(chart, true);
  });
  const QImage img = shot();
  test::saveSnapshot(img, "chart", "labels_layer");
  const QRect plot = chart.plotQRect();
  const std::vector<DrawnLabel>& drawn = chart.drawnLabels();
  std::vector<std::string> texts;
  for (const DrawnLabel& d : drawn) texts.push_back(d.text.toStdString());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"logo", "98.50 MHz", "dBuV", "MKR", "X:48.00, Y:0.00", "REF:-10.00"}));
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(plot.contains(drawn[i].box)) << drawn[i].text.toStdString();
    for (size_t k = 0; k < i; ++k)
      EXPECT_FALSE(drawn[i].box.intersects(drawn[k].box))
          << drawn[i].text.toStdString() << " over " << drawn[k].text.toStdString();
  }
  // The balloon covers the trace and the line where they cross it.
  const int lineX = chart.bottomAxis().calcPosValue(50), traceY = chart.leftAxis().calcPosValue(2);
  EXPECT_EQ(img.pixelColor(lineX, balloon.top() + 3), balloonFill);
  EXPECT_EQ(img.pixelColor(balloon.left() + 3, traceY), balloonFill);
  // The logo is drawn under them.
  EXPECT_EQ(img.pixelColor(plot.right() - 50, plot.top() + 15), logoColour);
}

// A reading's leader that runs past a label placed before it (a marker's
// label moved below the logo, the marker's reading beside its peak in the
// logo) goes behind that label's box, not across its text.
TEST_F(ChartFixture, ALeaderGoesBehindTheLabelsItRunsPast) {
  chart.resize(600, 300);
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine, 1);
  s.addXY(0, 2);
  s.addXY(100, 2);
  const QColor leader(220, 0, 0), fill(255, 255, 200);
  QRect label;
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    const QRect plot = chart.plotQRect();
    const QPoint a(plot.left() + 200, plot.top() + 10);
    // On the leader's way from the point to its box (30 pixels right and down).
    label = QRect(a.x() + 4, a.y() + 8, 24, 14);
    ChartLabel mkr;
    mkr.text = "M";
    mkr.border = Qt::black, mkr.fill = fill, mkr.ink = Qt::black;
    mkr.box = label;
    mkr.step = QPoint(0, 1);
    chart.addLabel(mkr);
    ChartLabel reading;
    reading.text = "X:25.000 kHz";
    reading.border = leader, reading.fill = fill, reading.ink = Qt::black;
    reading.callout = true;
    reading.anchor = a;
    reading.box = QRect(0, 0, 100, 20);
    chart.addLabel(reading);
  });
  const QImage img = shot();
  const std::vector<DrawnLabel>& drawn = chart.drawnLabels();
  ASSERT_EQ(drawn.size(), 2u);
  ASSERT_EQ(drawn[0].box, label);  // where it was asked for: the leader's way
  int crossed = 0, filled = 0;
  for (int y = label.top() + 1; y < label.bottom(); ++y)
    for (int x = label.left() + 1; x < label.right(); ++x) {
      crossed += img.pixelColor(x, y) == leader;
      filled += img.pixelColor(x, y) == fill;
    }
  EXPECT_EQ(crossed, 0);
  EXPECT_GT(filled, 0);
}

// A drawing hook that asks for room above the plot (a legend's rows) during
// the first drawing: the chart then draws again by itself, laid out as a
// chart that had that room from the start, its bottom axis (labels and
// title) where it belongs, not pushed down under what lies below the chart.
TEST_F(ChartFixture, RoomAskedForWhileDrawingIsTakenBeforeTheNextDrawing) {
  ChartWidget reference;
  for (ChartWidget* c : {&chart, &reference}) {
    c->resize(500, 300);
    c->bottomAxis().setTitle("MHz");
    c->bottomAxis().setMinMax(87.5, 108);
    c->leftAxis().setMinMax(0, 90);
    c->setChartMargins(QMargins(0, 10, 14, 14));
  }
  reference.setChartMargins(QMargins(0, 34, 14, 14));
  int wanted = 10;
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    QMargins m = chart.chartMargins();
    if (m.top() != wanted) {
      m.setTop(wanted);
      chart.setChartMargins(m);
    }
  });
  chart.show();
  reference.show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  // The legend grows a row (bands were loaded).
  wanted = 34;
  chart.invalidate();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(chart.chartMargins(), reference.chartMargins());
  const QImage a = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage b = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(a.size(), b.size());
  // The bottom axis's rows: the same pixels in both.
  int differing = 0;
  for (int y = a.height() - 60; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  EXPECT_EQ(differing, 0);
}

// A hint the model gives a place while the chart draws shows as the tooltip
// of that place until the next drawing, which gives its own (or none).
TEST_F(ChartFixture, HintsOfTheLastDrawingShowWhereThePointerRests) {
  chart.addSeries(SeriesKind::FastLine).addXY(50, 0);
  bool withHint = true;
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas& canvas) {
    if (withHint) canvas.addHint({100, 60, 180, 100}, "98.70 MHz\nD3C2\nZK TEST");
  });
  chart.show();
  chart.replotNow();
  // The tooltip the plot shows when the pointer rests at pos; "" when it
  // leaves the event to others.
  auto tooltipAt = [&](QPoint pos) {
    QHelpEvent e(QEvent::ToolTip, pos, chart.plotWidget()->mapToGlobal(pos));
    QApplication::sendEvent(chart.plotWidget(), &e);
    return e.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  const std::string whole = "98.70 MHz\nD3C2\nZK TEST";
  EXPECT_EQ(chart.hintAt({120, 70}).toStdString(), whole);
  EXPECT_EQ(tooltipAt({120, 70}), whole);
  for (const QPoint outside : {QPoint(99, 70), QPoint(180, 70), QPoint(120, 100), QPoint(300, 300)}) {
    EXPECT_EQ(chart.hintAt(outside).toStdString(), "") << outside.x() << "," << outside.y();
    EXPECT_EQ(tooltipAt(outside), "") << outside.x() << "," << outside.y();
  }
  withHint = false;
  chart.replotNow();
  EXPECT_EQ(chart.hintAt({120, 70}).toStdString(), "");
  EXPECT_EQ(tooltipAt({120, 70}), "");
  chart.hide();
}

TEST_F(ChartFixture, ElementColoursAndSeriesByTag) {
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine, 7);
  ColorBandTool& band = chart.addColorBand();
  band.setPen(QPen(Qt::black, 3));
  CursorTool& cursor = chart.addCursor();
  ColorLineTool& line = chart.addColorLine();
  SetChartElementColor(chart, 0, 0x112233);
  EXPECT_EQ(chart.backgroundColor(), QColor(0x33, 0x22, 0x11));
  SetChartElementColor(chart, 1, 0x0000FF);
  EXPECT_EQ(chart.leftAxis().axisColor(), QColor(Qt::red));
  EXPECT_EQ(chart.bottomAxis().labelColor(), QColor(Qt::red));
  EXPECT_EQ(chart.bottomAxis().titleColor(), QColor(Qt::red));
  SetChartElementColor(chart, 2, 0x00FF00);
  EXPECT_EQ(chart.leftAxis().gridColor(), QColor(Qt::green));
  SetChartElementColor(chart, 3, 0xFF0000);
  EXPECT_EQ(band.color(), QColor(Qt::blue));
  EXPECT_EQ(cursor.pen().color(), QColor(Qt::blue));
  EXPECT_EQ(line.pen().color(), QColor(Qt::blue));
  EXPECT_EQ(band.pen().color(), QColor(Qt::black));  // the band's own colour, not its pen
  SetChartElementColor(chart, 4, 3);
  EXPECT_EQ(s.pen().width(), 3);
  SetChartElementColor(chart, 5, 2);
  EXPECT_EQ(cursor.pen().width(), 2);
  EXPECT_EQ(line.pen().width(), 2);
  EXPECT_EQ(band.pen().width(), 3);  // bands are left alone

  EXPECT_EQ(GetSeriesByTag(chart, 7, false), &s);
  EXPECT_EQ(GetSeriesByTag(chart, 8, false), nullptr);
  EXPECT_EQ(chart.seriesCount(), 1u);
  ChartSeries* made = GetSeriesByTag(chart, 8, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->tag(), 8);
  EXPECT_EQ(made->kind(), SeriesKind::FastLine);
  EXPECT_EQ(chart.seriesCount(), 2u);
  EXPECT_EQ(GetSeriesByTag(chart, 8, true), made);
  // Unordered x stays in insertion order; NaN is kept as a gap.
  made->addXY(5, 1);
  made->addXY(2, nan);
  EXPECT_FALSE(made->xNonDecreasing());
  EXPECT_EQ(made->xValue(1), 2);
  EXPECT_TRUE(std::isnan(made->yValue(1)));
}

TEST_F(ChartFixture, ChangesReplotOnlyWithAutoRepaint) {
  int replots = 0;
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) { ++replots; });
  chart.replotNow();
  QCoreApplication::processEvents();
  replots = 0;
  chart.setAutoRepaint(false);
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
  for (int i = 0; i < 50; ++i) s.addXY(i, i);
  QCoreApplication::processEvents();
  EXPECT_EQ(replots, 0);
  chart.setAutoRepaint(true);
  for (int i = 0; i < 50; ++i) s.addXY(i, i);  // many changes, one queued replot
  chart.invalidate();
  QCoreApplication::processEvents();
  EXPECT_EQ(replots, 1);
}

TEST_F(ChartFixture, SeriesRefilledInTheHookAreDrawnInTheSamePass) {
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
  s.setPen(QPen(QColor(255, 0, 0), 3));
  int passes = 0;
  QObject::connect(&chart, &ChartWidget::beforeDrawSeries, [&](QPainter&, chart::ICanvas&) {
    ++passes;
    s.clear();
    s.addXY(0, 5);
    s.addXY(100, 5);
  });
  const QImage img = shot();
  const int y = chart.leftAxis().calcPosValue(5);
  EXPECT_GT(countInColumn(img, chart.bottomAxis().calcPosValue(50), y - 3, y + 3, QColor(255, 0, 0)), 0);
  // The refill queues no further pass (once what was queued before ran).
  QCoreApplication::processEvents();
  const int after = passes;
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(passes, after);
}

// A history handed over by column draws the picture every sample draws, with
// the window's edge, lines entering and leaving the plot, gaps, an infinite
// value, spikes and scaled values; where the drawing shows every point
// (points, or ranges that follow the data), every sample goes over.
TEST(ChartByColumn, SamplesHandedByColumnDrawTheSamePicture) {
  test::qtApp();
  constexpr double kLower = 13.3712, kUpper = 187.5013, kStep = 0.005;
  TCustomSignalHistory h;
  h.SetMaxDuration(1e9);
  for (int i = 0; i < 40000; ++i) {
    double y = 6 * std::sin(i * 0.0021) + std::sin(i * 0.37) + (i % 997 == 0 ? 3.5 : 0.0);
    if (i >= 12000 && i < 12050) y = nan;
    if (i == 23456) y = std::numeric_limits<double>::infinity();
    if (i >= 30000) y -= 4;
    // Gaps of 4 units across the plot's edges, so that the lines coming in
    // and going out cross several columns; spikes on the samples before and
    // after them.
    const double x = i * kStep;
    if (std::abs(x - kLower) < 2 || std::abs(x - kUpper) < 2) y = nan;
    if (i == 2274) y = 8;
    if (i == 37901) y = -11;
    h.AddValue(x, y);
  }
  struct Case {
    SeriesKind kind;
    double span;  // 0: every sample, else the window starts inside the plot
    TPointF scale;
    double add;
    bool automaticY;
    bool reduced;
  };
  const Case cases[] = {
      {SeriesKind::FastLine, 0.0, kNoScale, 0.0, false, true},
      {SeriesKind::FastLine, 150.0, kNoScale, 0.0, false, true},
      {SeriesKind::Area, 0.0, TPointF{1.0f, 0.5f}, 1.5, false, true},
      {SeriesKind::Points, 150.0, kNoScale, 0.0, false, false},
      {SeriesKind::FastLine, 150.0, kNoScale, 0.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " span " << c.span);
    ChartWidget chart;
    chart.resize(600, 400);
    chart.bottomAxis().setMinMax(kLower, kUpper);
    chart.leftAxis().setMinMax(-12, 9);
    chart.leftAxis().setAutomatic(c.automaticY);
    ChartSeries& s = chart.addSeries(c.kind);
    auto shot = [&](bool byColumn) {
      THistoryWindow win;
      h.ApplyHistoryFast(TSignalType::stRAW, 0, chart, s, c.span, win, c.scale, c.add, byColumn);
      chart.replotNow();
      return std::pair(chart.grab().toImage().convertToFormat(QImage::Format_RGB32), s.count());
    };
    const auto [every, all] = shot(false);
    const auto [columns, kept] = shot(true);
    EXPECT_EQ(every, columns);
    if (c.span == 0.0)
      test::saveSnapshot(columns, "chart", c.kind == SeriesKind::Area ? "by_column_area" : "by_column_line");
    if (c.reduced) {
      EXPECT_LT(kept * 5, all);
      EXPECT_LE(kept, 4u * 600u);
    } else {
      EXPECT_EQ(kept, all);
    }
  }
}

TEST(ChartLayout, PixelsAreRightBeforeTheFirstPaint) {
  test::qtApp();
  ChartWidget fresh;
  fresh.resize(800, 500);
  fresh.bottomAxis().setMinMax(0, 100);
  const chart::Rect pr = fresh.plotRect();
  EXPECT_GT(pr.width(), 600);
  EXPECT_NEAR(fresh.bottomAxis().calcPosValue(100), pr.right - 1, 1);
}

TEST_F(ChartFixture, APictureOfAChartWithMarginsHasItsGridInsideItsAxes) {
  // Room above the plot and for scroll bars at the right and the bottom,
  // as the tabs' charts have; the grid and the axes in colours of their own.
  chart.setChartMargins(QMargins(2, 25, 17, 17));
  const QColor grid(0, 200, 0), axis(200, 0, 0);
  for (ChartAxis* a : {&chart.bottomAxis(), &chart.leftAxis()}) {
    a->setGridColor(grid);
    a->setAxisColor(axis);
  }
  chart.addSeries(SeriesKind::FastLine).addXY(50, 0);
  // Straight into an image, and recorded as vectors (as for printing) and
  // played into one.
  QImage direct(chart.size(), QImage::Format_RGB32);
  {
    QPainter p(&direct);
    chart.renderTo(p, direct.rect());
  }
  QPicture recorded;
  {
    QPainter p(&recorded);
    chart.renderTo(p, chart.rect());
  }
  QImage played(chart.size(), QImage::Format_RGB32);
  played.fill(Qt::white);
  {
    QPainter p(&played);
    p.drawPicture(0, 0, recorded);
  }
  for (const QImage* img : {&direct, &played}) {
    SCOPED_TRACE(img == &direct ? "image" : "picture");
    // The axis lines: the row and the column with the most axis pixels.
    std::vector<int> rows(size_t(img->height())), cols(size_t(img->width()));
    QRect gridBox;
    for (int y = 0; y < img->height(); ++y)
      for (int x = 0; x < img->width(); ++x) {
        const QColor c = img->pixelColor(x, y);
        if (c == axis) ++rows[size_t(y)], ++cols[size_t(x)];
        if (c == grid) gridBox |= QRect(x, y, 1, 1);
      }
    const int bottomLine = int(std::max_element(rows.begin(), rows.end()) - rows.begin());
    const int leftLine = int(std::max_element(cols.begin(), cols.end()) - cols.begin());
    ASSERT_FALSE(gridBox.isEmpty());
    EXPECT_LE(gridBox.bottom(), bottomLine);
    EXPECT_GE(gridBox.left(), leftLine);
  }
}

struct MouseFixture : ChartFixture {
  MouseFixture() {
    chart.show();
    chart.replotNow();
    plot = chart.plotWidget();
  }
  QPoint at(double x, double y) {
    return {chart.bottomAxis().calcPosValue(x), chart.leftAxis().calcPosValue(y)};
  }
  QWidget* plot;
};

TEST_F(MouseFixture, RubberBandZoomsAndUpLeftRestores) {
  int zooms = 0;
  QObject::connect(&chart, &ChartWidget::userZoomed, [&] { ++zooms; });
  QTest::mousePress(plot, Qt::LeftButton, {}, at(20, 5));
  QTest::mouseMove(plot, at(40, 0));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(60, -5));
  EXPECT_EQ(zooms, 1);
  EXPECT_NEAR(chart.bottomAxis().minimum(), 20, 0.5);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 60, 0.5);
  EXPECT_NEAR(chart.leftAxis().minimum(), -5, 0.2);
  EXPECT_NEAR(chart.leftAxis().maximum(), 5, 0.2);
  // A second zoom, then up-left: back to before the first one.
  QTest::mousePress(plot, Qt::LeftButton, {}, at(30, 2));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(40, -2));
  QTest::mousePress(plot, Qt::LeftButton, {}, at(50, 0));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(35, 3));
  EXPECT_EQ(zooms, 3);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 100);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -10);
  // Zoom off: a drag changes nothing.
  chart.setZoomEnabled(false);
  QTest::mousePress(plot, Qt::LeftButton, {}, at(20, 5));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(60, -5));
  EXPECT_EQ(zooms, 3);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 0);
}

TEST_F(MouseFixture, RightDragPansWithVetoAndClicksInAxisUnits) {
  int scrolls = 0;
  QObject::connect(&chart, &ChartWidget::userScrolled, [&] { ++scrolls; });
  chart.setPanMode(ChartWidget::PanHorizontal);
  const QPoint a = at(50, 0), b = at(40, 5);  // drag left by 10 units
  QTest::mousePress(plot, Qt::RightButton, {}, a);
  QTest::mouseMove(plot, b);
  QTest::mouseRelease(plot, Qt::RightButton, {}, b);
  EXPECT_EQ(scrolls, 1);
  EXPECT_NEAR(chart.bottomAxis().minimum(), 10, 0.5);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 110, 0.5);
  EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -10);  // horizontal only

  // The veto refuses a range that would start above 15.
  QObject::connect(&chart, &ChartWidget::allowScroll, [](ChartAxis*, double min, double, bool* allow) {
    if (min > 15) *allow = false;
  });
  QTest::mousePress(plot, Qt::RightButton, {}, at(50, 0));
  QTest::mouseMove(plot, at(40, 0));
  QTest::mouseRelease(plot, Qt::RightButton, {}, at(40, 0));
  EXPECT_EQ(scrolls, 1);
  EXPECT_NEAR(chart.bottomAxis().minimum(), 10, 0.5);

  double cx = nan, cy = nan;
  Qt::MouseButton button = Qt::NoButton;
  QObject::connect(&chart, &ChartWidget::chartClicked,
                   [&](double x, double y, Qt::MouseButton bt) { cx = x, cy = y, button = bt; });
  QTest::mouseClick(plot, Qt::LeftButton, {}, at(70, 2.5));
  EXPECT_NEAR(cx, 70, 0.5);
  EXPECT_NEAR(cy, 2.5, 0.2);
  EXPECT_EQ(button, Qt::LeftButton);
}

TEST_F(MouseFixture, LeftDoubleClickInThePlotGivesAxisValues) {
  std::vector<std::pair<double, double>> got;
  QObject::connect(&chart, &ChartWidget::doubleClicked, [&](double x, double y) { got.emplace_back(x, y); });
  // As a real double click arrives: press, release, double click, release.
  auto doubleClick = [&](Qt::MouseButton b, QPoint pos) {
    QTest::mouseClick(plot, b, {}, pos);
    QTest::mouseDClick(plot, b, {}, pos);
    QTest::mouseRelease(plot, b, {}, pos);
  };
  const chart::Rect pr = chart.plotRect();
  const QPoint in(pr.left + pr.width() * 3 / 4, pr.top + pr.height() / 4);
  doubleClick(Qt::LeftButton, in);
  ASSERT_EQ(got.size(), 1u);
  // The value of the pixel from the axes' ranges (0..100 across, 10..-10 down).
  const double xPerPx = 100.0 / (pr.width() - 1), yPerPx = 20.0 / (pr.height() - 1);
  EXPECT_NEAR(got[0].first, (in.x() - pr.left) * xPerPx, xPerPx);
  EXPECT_NEAR(got[0].second, 10 - (in.y() - pr.top) * yPerPx, yPerPx);

  // Nothing on the left axis, below the plot or for the right button.
  doubleClick(Qt::LeftButton, QPoint(pr.left - 15, pr.top + pr.height() / 2));
  doubleClick(Qt::LeftButton, QPoint(pr.left + pr.width() / 2, pr.bottom + 10));
  doubleClick(Qt::RightButton, in);
  EXPECT_EQ(got.size(), 1u);

  // The double clicks moved no axis, and a rubber band still zooms.
  EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 100);
  EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 10);
  QTest::mousePress(plot, Qt::LeftButton, {}, at(20, 5));
  QTest::mouseMove(plot, at(40, 0));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(60, -5));
  EXPECT_NEAR(chart.bottomAxis().minimum(), 20, 0.5);
  EXPECT_NEAR(chart.bottomAxis().maximum(), 60, 0.5);
}

TEST_F(MouseFixture, DraggedCursorSnapsToItsSeriesAndFiresOnce) {
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
  for (int i = 0; i <= 10; ++i) s.addXY(i * 10, i - 5);
  CursorTool& c = chart.addCursor();
  c.setSeries(&s);
  int fired = 0;
  double fx = nan, fy = nan;
  QObject::connect(&c, &CursorTool::changed, [&](double x, double y) { ++fired, fx = x, fy = y; });
  c.setPosition(30, -2);  // from code: no signal
  chart.replotNow();
  EXPECT_EQ(fired, 0);
  const double zoomBefore = chart.bottomAxis().maximum();
  QTest::mousePress(plot, Qt::LeftButton, {}, at(30, 4));
  QTest::mouseMove(plot, at(68, 4));
  QTest::mouseRelease(plot, Qt::LeftButton, {}, at(68, 4));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(fx, 70);
  EXPECT_EQ(fy, 2);
  EXPECT_EQ(c.xValue(), 70);
  EXPECT_EQ(chart.bottomAxis().maximum(), zoomBefore);  // a cursor drag is no zoom
}

TEST_F(ChartFixture, ToolsLabelsAndMonochromeSnapshots) {
  chart.resize(700, 420);
  chart.setChartMargins(QMargins(4, 4, 4, 4));
  chart.bottomAxis().setTitle("Frequency [kHz]");
  chart.leftAxis().setTitle("Level [dBuV]");
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine, 1);
  s.setPen(QPen(QColor(0, 0, 200), 2));
  for (int i = 0; i <= 200; ++i) s.addXY(i / 2.0, 6 * std::sin(i / 12.0));
  ChartSeries& pts = chart.addSeries(SeriesKind::Points, 2);
  pts.setPointSize(6);
  pts.addXY(10, -8, {}, 0x0000FF);
  pts.addXY(20, -8, {}, 0x00C000);
  pts.addXY(30, -8, {}, chart::kSeriesColor);
  ChartSeries& curve = chart.addSeries(SeriesKind::Curve, 3);
  curve.setPen(QPen(QColor(120, 0, 120), 1));
  for (int i = 0; i < 24; ++i) curve.addXY(80 + 8 * std::cos(i * M_PI / 12), 5 + 3 * std::sin(i * M_PI / 12));
  ColorBandTool& band = chart.addColorBand();
  band.setRange(40, 55);
  band.setColor(QColor(255, 200, 0));
  band.setTransparency(40);
  CursorTool& c1 = chart.addCursor();
  c1.setPosition(25, 0);
  CursorTool& c2 = chart.addCursor();
  c2.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
  c2.setPosition(70, 0);
  ColorLineTool& cl = chart.addColorLine();
  cl.setAxis(false);
  cl.setValue(-6);
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    DrawCursorToolLabel(chart, "25.0", c1, true, true, 0);
    DrawCursorToolLabel(chart, "70.0", c2, true, false, 0);
    DrawChartPointLabel(chart, s, 60, 6 * std::sin(10.0), "peak 60", false, true);
    DrawChartMarker(c2, 70, 6 * std::sin(140 / 12.0), "marker", true, false);
    DrawAxisTitleBox(chart, true);
    DrawAxisTitleBox(chart, false);
    DrawAxisValueLabel(chart, "limit 4", 4, QColor(0, 140, 0), false, true, true);
    DrawChartToolLabel(chart, cl, "-6 dB", false, true, 40);
  });
  const QImage img = shot();
  // The band lies behind the curve: inside it the band colour shows.
  const chart::Rect pr = chart.plotRect();
  const int bx = chart.bottomAxis().calcPosValue(47);
  EXPECT_GT(countInColumn(img, bx, pr.top + 30, pr.bottom - 30, QColor(255, 222, 102)), 50);
  EXPECT_FALSE(test::saveSnapshot(img, "chart", "tools_and_labels").empty());
  chart.setMonochrome(true);
  const QImage mono = shot();
  EXPECT_EQ(countInColumn(mono, bx, pr.top + 30, pr.bottom - 30, QColor(255, 222, 102)), 0);
  test::saveSnapshot(mono, "chart", "monochrome");
}

}  // namespace
}  // namespace zk::ui
