// The finder of faults in a chart's drawing that the program sweep under X
// uses (support/chart_marks.h), on the real chart widget: a clean chart
// with its axis labels, a value label on a dashed line and a point callout
// gives none; each kind of fault a user sees is named.
#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/chart_marks.h"
#include "support/qt_app.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"

namespace zk::ui {
namespace {

// A balloon as the peak finder draws it through the canvas: a border, the
// box, the text inside.
void Balloon(chart::ICanvas& c, int x, int y, const std::string& text) {
  const int w = c.textWidth(text) + 6, h = c.textHeight(text) + 4;
  c.fillRect({x - 1, y - 1, x + w + 1, y + h + 1}, 0x000000u);
  c.fillRect({x, y, x + w, y + h}, 0xDDFFFFu);
  c.drawText(x + 3, y + 2, text, 0x000000u);
}

// The same box painted by a drawing hook itself (the chart's canvas puts
// what it draws over the traces, a hook's own painter does not).
void PaintedBalloon(QPainter& p, int x, int y, const QString& text) {
  const QFontMetrics fm(p.font());
  const int w = fm.horizontalAdvance(text) + 6, h = fm.height() + 4;
  p.fillRect(QRect(x - 1, y - 1, w + 2, h + 2), Qt::black);
  p.fillRect(QRect(x, y, w, h), QColor(0xFF, 0xFF, 0xDD));
  p.setPen(Qt::black);
  p.drawText(x + 3, y + 2 + fm.ascent(), text);
}

struct TChartCase {
  const char* what;
  std::function<void(ChartWidget&, QPainter&, chart::ICanvas&)> before, after;
  std::string fault;  // a part of the one fault wanted; "" for none
};

TEST(ChartMarks, ACleanChartHasNoFaultAndEachKindOfFaultIsNamed) {
  test::qtApp();
  // The series runs level through the middle of the plot (y = 50).
  const auto middle = [](ChartWidget& c) { return c.leftAxis().calcPosValue(50); };
  const TChartCase cases[] = {
      {"clean", nullptr,
       [](ChartWidget& c, QPainter&, chart::ICanvas&) {
         DrawAxisValueLabel(c, "75.0", 75, Qt::red, true, true, true);
         DrawChartPointLabel(c, c.series(0), 20, 50, "X:20.00", false, true);
       },
       ""},
      {"a balloon under the trace",
       [&](ChartWidget& c, QPainter& p, chart::ICanvas&) { PaintedBalloon(p, 200, middle(c) - 8, "98.50 MHz"); },
       nullptr, "a line is drawn over box \"98.50 MHz\""},
      {"two balloons over each other", nullptr,
       [](ChartWidget&, QPainter&, chart::ICanvas& cv) {
         Balloon(cv, 100, 40, "103.20 MHz");
         Balloon(cv, 130, 48, "104.60 MHz");
       },
       "box \"104.60 MHz\" lies over box \"103.20 MHz\""},
      {"a reading box over an axis label", nullptr,
       [](ChartWidget& c, QPainter&, chart::ICanvas& cv) {
         const QRect plot = c.plotQRect().translated(c.plotWidget()->pos());
         Balloon(cv, c.bottomAxis().calcPosValue(60) + c.plotWidget()->x() - 10, plot.bottom() + 4, "REF:0.00");
       },
       "box \"REF:0.00\" lies over \"60\""},
      {"a text past the chart's edge", nullptr,
       [](ChartWidget& c, QPainter& p, chart::ICanvas&) { p.drawText(c.width() - 20, 30, "1 min 15 sec"); },
       "\"1 min 15 sec\" is cut by the chart's edge"},
  };
  for (const TChartCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ChartWidget chart;
    chart.resize(500, 300);
    chart.bottomAxis().setMinMax(0, 100);
    chart.leftAxis().setMinMax(0, 100);
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    s.setPen(QPen(Qt::red, 2));
    for (int i = 0; i <= 100; ++i) s.addXY(i, 50);
    if (tc.before)
      QObject::connect(&chart, &ChartWidget::beforeDrawSeries,
                       [&](QPainter& p, chart::ICanvas& c) { tc.before(chart, p, c); });
    if (tc.after)
      QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter& p, chart::ICanvas& c) { tc.after(chart, p, c); });
    const std::vector<std::string> faults = test::ChartFaults(chart);
    if (std::string(tc.fault).empty()) {
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find(tc.fault), std::string::npos) << faults[0];
    }
  }
}

}  // namespace
}  // namespace zk::ui
