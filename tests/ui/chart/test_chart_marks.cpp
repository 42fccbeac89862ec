// The finder of faults in a chart's drawing that the program sweep under X
// uses (support/chart_marks.h), on the real chart widget: a clean chart
// with its axis labels, a value label on a dashed line and a point callout
// gives none; each kind of fault a user sees is named.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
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
  std::function<void(ChartWidget&)> setUp = nullptr;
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
      // A band coloured by chance: pale pink on white melts into the paper;
      // the same pink on black, a mid grey on white and a pure green on light
      // grey (by its hue) read.
      {"a pale trace on white", nullptr, nullptr, "a trace in #FFC8DC hardly shows on the background #FFFFFF",
       [](ChartWidget& c) {
         c.setBackgroundColor(Qt::white);
         c.series(0).setPen(QPen(QColor(0xFF, 0xC8, 0xDC), 2));
       }},
      {"a pale trace on black", nullptr, nullptr, "",
       [](ChartWidget& c) {
         c.setBackgroundColor(Qt::black);
         c.series(0).setPen(QPen(QColor(0xFF, 0xC8, 0xDC), 2));
       }},
      {"a grey trace on white", nullptr, nullptr, "",
       [](ChartWidget& c) {
         c.setBackgroundColor(Qt::white);
         c.series(0).setPen(QPen(QColor(0x80, 0x80, 0x80), 2));
       }},
      {"a green trace on light grey", nullptr, nullptr, "",
       [](ChartWidget& c) {
         c.setBackgroundColor(QColor(0xEF, 0xEF, 0xEF));
         c.series(0).setPen(QPen(Qt::green, 2));
       }},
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
    if (tc.setUp) tc.setUp(chart);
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

// A station's balloon as the peak finder draws it: its border and box,
// the mark of its point, its text; box is its top left corner.
void StationBalloon(chart::ICanvas& c, QPoint anchor, QPoint box, const std::string& text) {
  const int w = c.textWidth(text) + 6, h = c.textHeight(text) + 4;
  c.fillRect({box.x() - 1, box.y() - 1, box.x() + w + 1, box.y() + h + 1}, 0x000000u);
  c.fillRect({box.x(), box.y(), box.x() + w, box.y() + h}, 0xDDFFFFu);
  c.fillRect({anchor.x() - 2, anchor.y() - 2, anchor.x() + 2, anchor.y() + 2}, 0x000000u);
  c.drawText(box.x() + 3, box.y() + 2, text, 0x000000u);
}

// A band with two stations, the first (98.5 MHz, 70 dB) lower than the
// second beside it (99.6 MHz, 90 dB), and the first station's balloon:
// above its point it stands clear of its peak even where it covers the
// flank of the next one; hung below its point it covers its own peak's
// flanks; laid on its point it hides the point itself.
TEST(ChartMarks, ABalloonOverItsOwnPeakOrAnchorIsNamed) {
  test::qtApp();
  struct TCase {
    const char* what;
    int boxDy;  // the box's top, from the station's point
    std::vector<std::string> faults;
  };
  const TCase cases[] = {
      {"above its point", -40, {}},
      {"hung below its point", 14, {"box \"98.50 MHz\" lies over its own peak"}},
      {"on its point",
       -8,
       {"box \"98.50 MHz\" lies over its own anchor", "box \"98.50 MHz\" lies over its own peak"}},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ChartWidget chart;
    chart.resize(500, 300);
    chart.bottomAxis().setMinMax(95, 103);
    chart.leftAxis().setMinMax(0, 100);
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    s.setPen(QPen(Qt::red, 1));
    for (int i = 0; i <= 400; ++i) {
      const double x = 95 + i * 0.02;
      s.addXY(x, 10 + 60 * std::exp(-std::pow((x - 98.5) / 0.3, 2)) + 80 * std::exp(-std::pow((x - 99.6) / 0.3, 2)));
    }
    QRect box;
    QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas& c) {
      const QPoint anchor(chart.bottomAxis().calcPosValue(98.5), chart.leftAxis().calcPosValue(70));
      StationBalloon(c, anchor, anchor + QPoint(-10, tc.boxDy), "98.50 MHz");
      box = QRect(anchor + QPoint(-10, tc.boxDy), QSize(c.textWidth("98.50 MHz") + 6, c.textHeight("98.50 MHz") + 4));
    });
    // Whichever place it has, the box covers some of the trace.
    const std::vector<test::TPaintMark> marks = test::ChartMarks(chart);
    const QRectF drawn = QRectF(box.translated(chart.plotWidget()->pos())).adjusted(1, 1, -1, -1);
    EXPECT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const test::TPaintMark& m) {
      return m.kind == test::TPaintMark::Stroke && m.rect.width() < 20 && test::chart_marks_detail::Crosses(m.line, drawn);
    }));
    EXPECT_EQ(test::ChartFaults(chart), tc.faults);
  }
}

// An axis over a range too narrow for the decimals it shows reads the same
// number twice; a trace whose points all lie off the value axis leaves an
// empty plot. A range that holds them shows neither. (The labels here are
// written with two decimals whatever the range, as a chart's own label
// writer may do.)
TEST(ChartMarks, RepeatedAxisLabelsAndATraceOffItsAxisAreNamed) {
  test::qtApp();
  struct TCase {
    const char* what;
    double bottom, top;
    const char* fault;  // a part of each fault wanted; "" for none
    size_t count;
  };
  const TCase cases[] = {
      {"a range that holds the trace", 0, 100, "", 0},
      {"a flat level's extremes", 5.5601, 5.5649, "the left axis reads \"5.56\"", 1},
      {"a range the readings left", 60, 100, "shows none of its 101 points: they lie at 50…50", 1},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ChartWidget chart;
    chart.resize(500, 300);
    chart.bottomAxis().setMinMax(0, 100);
    chart.leftAxis().setMinMax(tc.bottom, tc.top);
    chart.leftAxis().setLabelCallback([](double v) { return QString::number(v, 'f', 2); });
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    // A flat level, as the MPX power of a steady station.
    for (int i = 0; i <= 100; ++i) s.addXY(i, tc.bottom > 5 && tc.top < 6 ? 5.5625 : 50);
    const std::vector<std::string> faults = test::ChartFaults(chart);
    ASSERT_EQ(faults.size(), tc.count) << ::testing::PrintToString(faults);
    for (const std::string& f : faults) EXPECT_NE(f.find(tc.fault), std::string::npos) << f;
  }
}

// Axis labels that touch are named, axis by axis: fixed labels every 10 dB
// down a short level axis (their lines overlap), and every 10 MHz along a
// narrow bottom axis (their glyphs meet); the same labels on a chart tall
// and wide enough, and the chart's own labels at any size, are none.
TEST(ChartMarks, TouchingAxisLabelsAreNamed) {
  test::qtApp();
  struct TCase {
    const char* what;
    QSize size;
    bool fixed;
    const char* fault;  // a part of each fault wanted; "" for none
  };
  const TCase cases[] = {
      {"fixed labels on a large chart", QSize(900, 600), true, ""},
      {"fixed labels down a short axis", QSize(900, 130), true, "the left axis's labels \"110\" and \"100\""},
      {"fixed labels along a narrow axis", QSize(200, 600), true, "the bottom axis's labels \"0 MHz\" and \"10 MHz\""},
      {"the chart's own labels on a short, narrow chart", QSize(200, 130), false, ""},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ChartWidget chart;
    chart.resize(tc.size);
    chart.bottomAxis().setMinMax(0, 100);
    chart.leftAxis().setMinMax(0, 110);
    chart.leftAxis().setIncrement(10);
    chart.bottomAxis().setLabelCallback([](double v) { return QString::number(v) + " MHz"; });
    if (tc.fixed) {
      for (int v = 0; v <= 110; v += 10) chart.leftAxis().addItem(v, QString::number(v));
      for (int v = 0; v <= 100; v += 10) chart.bottomAxis().addItem(v, QString::number(v) + " MHz");
    }
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    for (int i = 0; i <= 100; ++i) s.addXY(i, 50);
    const std::vector<std::string> faults = test::TouchingAxisLabels(chart, test::ChartMarks(chart));
    if (*tc.fault == 0) {
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
      continue;
    }
    const bool named = std::any_of(faults.begin(), faults.end(),
                                   [&](const std::string& f) { return f.find(tc.fault) != std::string::npos; });
    EXPECT_TRUE(named) << ::testing::PrintToString(faults);
    // Each axis's own faults only.
    const std::string axis = std::string(tc.fault).substr(0, std::string(tc.fault).find("'s"));
    for (const std::string& f : faults) EXPECT_EQ(f.rfind(axis, 0), 0u) << f;
    // Named with the chart's other faults.
    const std::vector<std::string> all = test::ChartFaults(chart);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [&](const std::string& f) { return f.find(tc.fault) != std::string::npos; }));
  }
}

// A drawing hook that asks for room while the chart draws (a legend that
// grows a row): a plot moved at once shows its frame laid out for the old
// plot, its bottom axis's title pushed below the chart's edge, and the
// watch names it; room taken after the drawing is no fault.
TEST(ChartMarks, APlotMovedWhileItsChartDrawsIsNamed) {
  test::qtApp();
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce ? "moved at once" : "room asked for");
    ChartWidget chart;
    chart.setObjectName("chBand");
    chart.resize(500, 300);
    chart.bottomAxis().setTitle("MHz");
    chart.bottomAxis().setMinMax(87.5, 108);
    chart.leftAxis().setMinMax(0, 90);
    chart.setChartMargins(QMargins(0, 10, 14, 14));
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    for (int i = 0; i <= 20; ++i) s.addXY(87.5 + i, 40);
    int top = 10;
    QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
      if (atOnce) {
        chart.plotWidget()->setGeometry(chart.rect().adjusted(0, top, -14, -14));
      } else if (chart.chartMargins().top() != top) {
        QMargins m = chart.chartMargins();
        m.setTop(top);
        chart.setChartMargins(m);
      }
    });
    test::TDrawnWhileMoved watch;
    watch.Watch(chart);
    chart.show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(watch.taken().empty()) << "the first drawing asked for nothing";
    top = 34;
    chart.invalidate();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    std::vector<std::string> said;
    for (const auto& f : watch.taken()) {
      EXPECT_EQ(f.chart, &chart);
      said.push_back(f.what);
    }
    if (atOnce) {
      const std::string wanted =
          "chBand: the plot went from 486x276 to 486x252 while the chart drew: its frame shows the bottom axis's "
          "title \"MHz\" 24 pixels low, cut by the chart's edge";
      EXPECT_TRUE(std::find(said.begin(), said.end(), wanted) != said.end()) << ::testing::PrintToString(said);
    } else {
      EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
    }
  }
}

// A text beside an axis label on its line reads with it as one ("110
// 87.00"): a tuned frequency's label at the axis, a chart's own text in the
// margin up against a label. A text clear of the labels, a boxed marker
// label (its frame parts it) and the axis's own title are no fault.
TEST(ChartMarks, ATextThatRunsIntoAnAxisLabelIsNamed) {
  test::qtApp();
  // Where the axes drew a label, in the chart's pixels.
  const auto labelAt = [](ChartWidget& c, const QString& text, bool bottom) {
    const std::vector<test::TPaintMark> marks = test::ChartMarks(c);
    const QRectF plot(c.plotQRect().translated(c.plotWidget()->pos()));
    for (const test::TPaintMark& m : marks)
      if (m.kind == test::TPaintMark::Text && m.text == text &&
          (bottom ? m.rect.top() >= plot.bottom() : m.rect.right() <= plot.left()))
        return m.rect;
    return QRectF();
  };
  struct TCase {
    const char* what;
    std::function<void(ChartWidget&, QPainter&)> draw;  // in the drawing hook
    std::string fault;                                  // a part of the one fault wanted; "" for none
  };
  QRectF top, sixty;  // the left axis's "100", the bottom axis's "60"
  // A text with its ink's left edge at x and its rows those of the label r.
  const auto beside = [](QPainter& p, ChartWidget& c, double x, const QRectF& r, const QString& text) {
    const QRectF ink = QFontMetricsF(p.font()).tightBoundingRect(text);
    const QPointF origin = QPointF(x - ink.left(), r.center().y() - ink.center().y()) - c.plotWidget()->pos();
    p.drawText(origin, text);
  };
  const TCase cases[] = {
      {"a label in the plot clear of the axis",
       [&](ChartWidget& c, QPainter& p) { beside(p, c, c.plotQRect().center().x(), top, "87.00"); }, ""},
      {"a tuned frequency's label at the axis",
       [&](ChartWidget& c, QPainter& p) {
         beside(p, c, c.plotQRect().left() + c.plotWidget()->x() + 3, top, "87.00");
       },
       "\"87.00\" runs into the left axis's label \"100\""},
      {"a chart's own text up against a label",
       [&](ChartWidget& c, QPainter& p) { beside(p, c, sixty.right() + 1, sixty, "dBr"); },
       "\"dBr\" runs into the bottom axis's label \"60\""},
      {"a text touching a label",
       [&](ChartWidget& c, QPainter& p) {
         beside(p, c, top.left() - QFontMetricsF(p.font()).tightBoundingRect("M1").width(), top, "M1");
       },
       "\"M1\" runs into the left axis's label \"100\""},
      {"a boxed marker label at the axis",
       [&](ChartWidget& c, QPainter&) {
         DrawAxisValueLabel(c, "REF", 100, Qt::red, false, true, true);
       },
       ""},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    ChartWidget chart;
    chart.resize(500, 300);
    chart.bottomAxis().setMinMax(0, 100);
    chart.leftAxis().setMinMax(0, 100);
    chart.leftAxis().setTitle("dBµV");
    ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
    for (int i = 0; i <= 100; ++i) s.addXY(i, 50);
    top = labelAt(chart, "100", false);
    sixty = labelAt(chart, "60", true);
    ASSERT_FALSE(top.isEmpty());
    ASSERT_FALSE(sixty.isEmpty());
    QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter& p, chart::ICanvas&) { tc.draw(chart, p); });
    const std::vector<std::string> faults = test::ChartFaults(chart);
    if (tc.fault.empty()) {
      EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    } else {
      ASSERT_EQ(faults.size(), 1u) << ::testing::PrintToString(faults);
      EXPECT_NE(faults[0].find(tc.fault), std::string::npos) << faults[0];
    }
  }
}

}  // namespace
}  // namespace zk::ui
