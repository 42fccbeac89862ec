// A frozen copy of a chart (what a printed page keeps): it draws the chart
// as it stood when the copy was made, at any size, however the chart, its
// view and the clock go on: its series, axes, tools and look, and what the
// hooks drew then.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "support/qt_app.h"
#include "ui/chart/chart_widget.h"

namespace zk::ui {
namespace {

QImage picture(ChartWidget& chart, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  chart.renderTo(p, QRect(QPoint(0, 0), size));
  return image;
}

// The texts the last drawing put over the plot.
QStringList drawnTexts(const ChartWidget& chart) {
  QStringList out;
  for (const DrawnLabel& d : chart.drawnLabels()) out << d.text;
  return out;
}

// A chart with something of everything a view sets: series of each kind
// with their own looks, points in colours of their own, a logarithmic axis
// with fixed items, a date-time axis, titles, grids and colours, cursors on
// series, a colour band and a colour line, margins, the plot's top room, a
// font, a background and a logo.
struct Dressed {
  ChartWidget chart;
  ChartSeries* line;
  CursorTool* cursor;
  Dressed() {
    chart.resize(640, 360);
    QFont f = chart.font();
    f.setPixelSize(13);
    chart.setChartFont(f);
    chart.setBackgroundColor(QColor(250, 250, 235));
    chart.setChartMargins(QMargins(4, 12, 6, 3));
    chart.setPlotTopMargin(18);
    chart.bottomAxis().setDateTimeFormat("hh:mm:ss");
    chart.bottomAxis().setMinMax(45800.5, 45800.5 + 90.0 / 86400);
    chart.bottomAxis().setTitle("Time");
    chart.bottomAxis().setGridColor(QColor(120, 200, 120));
    chart.leftAxis().setLogarithmic(true);
    chart.leftAxis().setMinMax(0.1, 1000);
    chart.leftAxis().addItem(1, "one");
    chart.leftAxis().addItem(100, "hundred");
    chart.leftAxis().setTitle("Level");
    chart.leftAxis().setAxisColor(QColor(20, 20, 160));
    chart.leftAxis().setMinorGridVisible(true);
    line = &chart.addSeries(SeriesKind::FastLine, 1);
    line->setPen(QPen(QColor(200, 0, 0), 2));
    ChartSeries& area = chart.addSeries(SeriesKind::Area, 2);
    area.setColor(QColor(0, 120, 0));
    area.setTransparency(60);
    ChartSeries& points = chart.addSeries(SeriesKind::Points, 3);
    points.setPointSize(5);
    for (int i = 0; i <= 90; ++i) {
      const double x = 45800.5 + i / 86400.0;
      line->addXY(x, 10 + 8 * std::sin(i / 7.0));
      area.addXY(x, 2 + std::cos(i / 11.0));
      if (i % 10 == 0) points.addXY(x, 300, {}, i % 20 == 0 ? 0x0000FF : chart::kSeriesColor);
    }
    cursor = &chart.addCursor();
    cursor->setSeries(line);
    cursor->setPosition(45800.5 + 30.0 / 86400, 10);
    ColorBandTool& band = chart.addColorBand();
    band.setRange(45800.5 + 50.0 / 86400, 45800.5 + 60.0 / 86400);
    band.setColor(QColor(255, 200, 0));
    ColorLineTool& level = chart.addColorLine();
    level.setAxis(false);
    level.setValue(50);
    chart.setLogo([](const ChartWidget&,
                     const QRect& plot) { return QRect(plot.right() - 60, plot.top() + 3, 57, 20); },
                  [](const ChartWidget& c, QPainter& p, const QRect& plot) {
                    p.fillRect(QRect(plot.right() - 60, plot.top() + 3, 57, 20),
                               c.chartTag() == 7 ? QColor(0, 90, 170) : QColor(160, 160, 160));
                  });
  }
};

TEST(ChartFrozenCopy, DrawsTheChartAsItWasWhenMadeHoweverTheChartGoesOn) {
  test::qtApp();
  Dressed d;
  ChartWidget& chart = d.chart;
  const QImage before = picture(chart, {640, 360});
  const std::unique_ptr<ChartWidget> copy = chart.frozenCopy();
  ASSERT_TRUE(copy->isFrozenCopy());
  EXPECT_FALSE(chart.isFrozenCopy());
  EXPECT_EQ(copy->size(), chart.size());
  EXPECT_TRUE(picture(*copy, {640, 360}) == before) << "the copy draws another picture than its chart";
  const QStringList times = copy->bottomAxis().tickLabels();

  // The chart goes on: a minute more of the line, the window with it, the
  // cursor, the look.
  for (int i = 91; i <= 150; ++i) d.line->addXY(45800.5 + i / 86400.0, 20);
  chart.bottomAxis().setMinMax(45800.5 + 60.0 / 86400, 45800.5 + 150.0 / 86400);
  d.cursor->setPosition(45800.5 + 120.0 / 86400, 20);
  chart.setBackgroundColor(Qt::black);
  chart.leftAxis().setLogarithmic(false);
  chart.setChartMargins(QMargins());
  EXPECT_FALSE(picture(chart, {640, 360}) == before);
  EXPECT_TRUE(picture(*copy, {640, 360}) == before) << "the copy follows its chart";
  EXPECT_EQ(copy->bottomAxis().tickLabels(), times);
  // Its tag is its own (a printout gives it the vector logo's).
  copy->setChartTag(7);
  EXPECT_FALSE(picture(*copy, {640, 360}) == before);
  EXPECT_EQ(chart.chartTag(), 0);
}

TEST(ChartFrozenCopy, NeverRedrawsByItself) {
  test::qtApp();
  Dressed d;
  const std::unique_ptr<ChartWidget> copy = d.chart.frozenCopy();
  int passes = 0;
  QObject::connect(copy.get(), &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) { ++passes; });
  copy->invalidate();
  copy->leftAxis().setMinMax(1, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(passes, 0);
  picture(*copy, {300, 200});
  EXPECT_GT(passes, 0);
}

// A hook takes what it shows from its view's state: the chart takes anew at
// each drawing, a copy keeps what was taken when it was made, and at any
// size. The take finds the copy's parts with same() and brings them in line.
TEST(ChartFrozenCopy, HooksDrawWhatTheyTookWhenTheCopyWasMade) {
  test::qtApp();
  Dressed d;
  ChartWidget& chart = d.chart;
  QString duration = "Duration: 01:30";  // the view's state
  QObject owner;
  chart.addDrawing(ChartWidget::DrawStage::AfterDraw, &owner, [&](ChartWidget& on) -> ChartWidget::Drawing {
    CursorTool& cursor = on.same(*d.cursor);
    cursor.setPen(QPen(duration.endsWith("30") ? Qt::blue : Qt::red));
    return [&on, text = duration](QPainter&) {
      ChartLabel l;
      l.text = text;
      l.border = l.ink = Qt::black;
      l.fill = Qt::white;
      l.box = QRect(on.plotQRect().left() + 4, on.plotQRect().top() + 4, 120, 20);
      on.addLabel(l);
    };
  });
  picture(chart, {640, 360});
  EXPECT_TRUE(drawnTexts(chart).contains("Duration: 01:30"));
  const std::unique_ptr<ChartWidget> copy = chart.frozenCopy();
  ASSERT_GT(copy->toolCount(), 0u);
  EXPECT_EQ(copy->tool(0).pen().color(), QColor(Qt::blue));

  duration = "Duration: 02:40";
  picture(chart, {640, 360});
  EXPECT_TRUE(drawnTexts(chart).contains("Duration: 02:40"));
  EXPECT_EQ(d.cursor->pen().color(), QColor(Qt::red));
  for (const QSize size : {QSize(640, 360), QSize(360, 520), QSize(1200, 300)}) {
    picture(*copy, size);
    EXPECT_TRUE(drawnTexts(*copy).contains("Duration: 01:30")) << size.width() << " x " << size.height();
    EXPECT_FALSE(drawnTexts(*copy).contains("Duration: 02:40")) << size.width() << " x " << size.height();
  }
  EXPECT_EQ(copy->tool(0).pen().color(), QColor(Qt::blue));

  // Once its owner is gone, a hook takes nothing more.
  QObject* gone = new QObject;
  chart.addDrawing(ChartWidget::DrawStage::BeforeSeries, gone, [](ChartWidget&) -> ChartWidget::Drawing {
    ADD_FAILURE() << "a hook of a destroyed owner was taken";
    return {};
  });
  delete gone;
  picture(chart, {640, 360});
  chart.frozenCopy();
}

TEST(ChartFrozenCopy, LabelWritersOfTheirMoment) {
  test::qtApp();
  ChartWidget chart;
  chart.resize(500, 300);
  chart.bottomAxis().setMinMax(0, 100);
  chart.leftAxis().setMinMax(0, 10);
  chart.addSeries(SeriesKind::FastLine).addXY(50, 5);
  QString units = " kHz";
  chart.bottomAxis().setLabelTake([&] { return [u = units](double v) { return QString::number(v) + u; }; });
  picture(chart, {500, 300});
  ASSERT_FALSE(chart.bottomAxis().tickLabels().isEmpty());
  EXPECT_TRUE(chart.bottomAxis().tickLabels().first().endsWith(" kHz"));
  const std::unique_ptr<ChartWidget> copy = chart.frozenCopy();
  units = " %";
  picture(chart, {500, 300});
  EXPECT_TRUE(chart.bottomAxis().tickLabels().first().endsWith(" %"));
  picture(*copy, {300, 300});
  ASSERT_FALSE(copy->bottomAxis().tickLabels().isEmpty());
  for (const QString& l : copy->bottomAxis().tickLabels()) EXPECT_TRUE(l.endsWith(" kHz")) << l.toStdString();
}

TEST(ChartFrozenCopy, SameFindsOnlyTheChartsOwnPartsAndThoseOfTheCopyBeingMade) {
  test::qtApp();
  Dressed d, other;
  EXPECT_EQ(&d.chart.same(*d.line), d.line);
  EXPECT_EQ(&d.chart.same(*d.cursor), d.cursor);
  EXPECT_THROW(d.chart.same(*other.line), std::invalid_argument);
  EXPECT_THROW(d.chart.same(*other.cursor), std::invalid_argument);
  ChartSeries* found = nullptr;
  QObject owner;
  d.chart.addDrawing(ChartWidget::DrawStage::AfterDraw, &owner, [&](ChartWidget& on) -> ChartWidget::Drawing {
    if (on.isFrozenCopy()) found = &on.same(*d.line);
    return {};
  });
  const std::unique_ptr<ChartWidget> copy = d.chart.frozenCopy();
  ASSERT_NE(found, nullptr);
  EXPECT_NE(found, d.line);
  EXPECT_EQ(found, &copy->series(0));
  EXPECT_EQ(found->xs(), d.line->xs());
  // After the copy is made, its parts are its own alone.
  EXPECT_THROW(copy->same(*d.line), std::invalid_argument);
}

}  // namespace
}  // namespace zk::ui
