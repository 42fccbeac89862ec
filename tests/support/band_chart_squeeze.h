#pragma once
// A band chart above its band info list, the list dragged up as a user
// drags the splitter's handle: as far as it goes, or to a height of the
// chart's pane. The pane's least height is measured after a drawing of the
// chart and applied once the drawing is over, so the drag is asked for
// again until the pane stays where it is.
#include <QCoreApplication>
#include <QList>
#include <QSplitter>
#include <cmath>
#include <string>
#include <vector>

#include "data/signal/peak_finder.h"
#include "support/balloon_bounds.h"
#include "ui/chart/chart_widget.h"

namespace zk::test {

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

// The rows of the plot above the highest point of the traces it shows
// (the plot's height where there is none).
inline int RoomAboveTraces(ui::ChartWidget& chart) {
  const QRect plot = chart.plotQRect();
  const auto top = balloon_bounds_detail::TraceTop(balloon_bounds_detail::Traces(chart), plot.left(), plot.right());
  return top ? static_cast<int>(std::floor(top->y)) - plot.top() : plot.height();
}

// Faults one a line, for a check's message.
inline std::string LinesOf(const std::vector<std::string>& faults) {
  std::string out;
  for (const std::string& f : faults) out += f + "\n";
  return out;
}

}  // namespace zk::test
