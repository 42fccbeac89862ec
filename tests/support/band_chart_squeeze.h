#pragma once
// A band chart as a user squeezes it and reads it: the band info list
// under it dragged up by the splitter's handle, as far as it goes or to a
// height of the chart's pane (the pane's least height is measured after a
// drawing of the chart and applied once the drawing is over, so the drag
// is asked for again until the pane stays where it is); and the MKR
// reading, which stands clear of the peaks and the balloons.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QList>
#include <QSplitter>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/chart/balloon_place.h"
#include "data/signal/peak_finder.h"
#include "support/balloon_bounds.h"
#include "support/chart_marks.h"
#include "ui/chart/chart_widget.h"

namespace zk::test {

// The band tabs as a window of 1024 x 700 and of 1600 x 1000 holds them:
// host and tab set to each size in turn, look called there.
inline void AtEachBandTabSize(QWidget& host, QWidget& tab, const std::function<void(const QSize&)>& look) {
  for (const QSize size : {QSize(1024, 520), QSize(1600, 820)}) {
    SCOPED_TRACE(size.width());
    host.resize(size);
    tab.setGeometry(QRect(QPoint(0, 0), size));
    look(size);
  }
}

// The MKR reading with the line on the floor between two of the simulated
// receiver's stations (97.50 MHz, between 98.50 and 100.60, between 100.60
// and 101.30) and on a peak (98.50): the reading stands clear of the peaks
// and the balloons (ReadingsOverPeaksOrBalloons).
inline void LookAtTheMkrReading(ui::CursorTool& mkr, ui::ChartWidget& chart);

// Faults one a line, for a check's message.
inline std::string LinesOf(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += f + "\n";
  return out;
}

// Asks the splitter for a first pane (the chart's) of paneHeight (0: as far
// up as it goes), the rest to the second, until the pane keeps its height;
// the height it keeps.
inline int DragChartPane(QSplitter& splitter, ui::ChartWidget& chart, int paneHeight = 0) {
  int kept = -1;
  for (int i = 0; i < 8; ++i) {
    const QList<int> sizes = splitter.sizes();
    splitter.setSizes({paneHeight, sizes[0] + sizes[1] - paneHeight});
    SettleChart(chart);
    QCoreApplication::processEvents();
    if (splitter.sizes()[0] == kept) break;
    kept = splitter.sizes()[0];
  }
  return kept;
}

// The stations of the finder's last drawing with a point in the plot that
// show no line at all, by their first lines; "" when every one shows at
// least its frequency. With outsideLogo a station in the logo's columns
// does not count: the logo takes the room above it.
inline std::string StationsLeftOut(const TCustomPeakFinder& pf, const ui::ChartWidget& chart,
                                   bool outsideLogo = false) {
  const QRect plot = chart.plotQRect();
  QRect logo;
  for (const ui::DrawnLabel& l : chart.drawnLabels())
    if (outsideLogo && l.text == QStringLiteral("logo")) logo = l.box;
  std::string out;
  for (const auto& d : pf.DrawnBalloons()) {
    const int x = d.wish.spot.anchorX;
    if (d.fit.lines > 0 || x < plot.left() || x > plot.right()) continue;
    if (logo.isValid() && x >= logo.left() && x <= logo.right()) continue;
    out += d.text.substr(0, d.text.find('\n')) + "; ";
  }
  return out;
}

// The stations of the finder's last drawing that show fewer lines than
// they have (or their compact first line), by their first lines.
inline std::string BalloonsShortened(const TCustomPeakFinder& pf) {
  std::string out;
  for (const auto& d : pf.DrawnBalloons())
    if (d.fit.lines > 0 && (d.fit.compact || d.fit.lines < static_cast<int>(d.wish.lineWidths.size())))
      out += d.text.substr(0, d.text.find('\n')) + "; ";
  return out;
}

// The reading boxes of the chart's last drawing (the labels whose text
// begins with prefix) that lie over a trace (under its top in one of the
// box's columns: over a peak or its flank) or over another text the chart
// drew over its plot (a balloon, a line's label, the logo); one line each,
// "" when every one stands clear.
inline std::string ReadingsOverPeaksOrBalloons(ui::ChartWidget& chart, const QString& prefix) {
  const std::vector<std::vector<QPoint>> traces = balloon_bounds_detail::Traces(chart);
  const std::vector<ui::DrawnLabel>& drawn = chart.drawnLabels();
  std::string out;
  for (const ui::DrawnLabel& r : drawn) {
    if (!r.text.startsWith(prefix)) continue;
    const std::string name = "reading \"" + r.text.toStdString() + "\"";
    const auto top = balloon_bounds_detail::TraceTop(traces, r.box.left(), r.box.right());
    if (top && r.box.bottom() >= top->y)
      out += name + " lies over the trace at x " + std::to_string(top->x) + "\n";
    for (const ui::DrawnLabel& o : drawn)
      if (&o != &r && o.box.intersects(r.box)) out += name + " lies over \"" + o.text.toStdString() + "\"\n";
  }
  return out;
}

// The rows of the plot above the highest point of the traces it shows
// (the plot's height where there is none).
inline int RoomAboveTraces(ui::ChartWidget& chart) {
  const QRect plot = chart.plotQRect();
  const auto top =
      balloon_bounds_detail::TraceTop(balloon_bounds_detail::Traces(chart), plot.left(), plot.right());
  return top ? static_cast<int>(std::floor(top->y)) - plot.top() : plot.height();
}

// The chart's pane dragged up as far as it goes, then 15 and 40 pixels
// less: the pane stays where it is dragged; the plot holds a balloon line;
// nothing lies over the axes' titles and numbers nor over another text
// (ChartFaults); no station is left out beside room for it nor a balloon
// cut by the plot's edge; and where the pane stops the traces leave a
// balloon line above them and every station shows at least its frequency
// (with outsideLogo, every one outside the logo's columns).
inline void LookAtTheChartDraggedUp(QSplitter& splitter, ui::ChartWidget& chart, const TCustomPeakFinder& pf,
                                    bool outsideLogo) {
  const int line =
      chart::BalloonLineRoom(QFontMetrics(chart.font()).height(), TCustomPeakFinder::kBalloonGap, 1);
  const int top = DragChartPane(splitter, chart);
  for (const int pane : {top, top + 15, top + 40}) {
    SCOPED_TRACE(testing::Message() << "pane " << pane);
    EXPECT_EQ(DragChartPane(splitter, chart, pane), pane);
    EXPECT_GE(chart.plotQRect().height(), line);
    EXPECT_EQ(LinesOf(ChartFaults(chart)), "");
    if (pane == top) {
      EXPECT_GE(RoomAboveTraces(chart), line);
      EXPECT_EQ(StationsLeftOut(pf, chart, outsideLogo), "");
    }
    EXPECT_EQ(StationsWithoutBalloon(pf, chart), "");
    EXPECT_EQ(BalloonsOutsidePlot(pf, chart), "");
  }
}

inline void LookAtTheMkrReading(ui::CursorTool& mkr, ui::ChartWidget& chart) {
  for (const double x : {97.5, 99.9, 101.0, 98.5}) {
    SCOPED_TRACE(testing::Message() << "MKR at " << x);
    mkr.setPosition(x, mkr.yValue());
    SettleChart(chart);
    EXPECT_EQ(ReadingsOverPeaksOrBalloons(chart, "X:"), "");
  }
}

}  // namespace zk::test
