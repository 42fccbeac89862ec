#pragma once
// Whether a chart's station balloons lie whole inside its plot: the boxes
// of the peak finder's last drawing, each with its one-pixel border, against
// the plot the chart has once its layout has settled (a drawing hook may ask
// for more room above the plot, which moves the plot after the balloons were
// placed in it).
#include <QCoreApplication>
#include <QString>
#include <string>
#include <vector>

#include "data/signal/peak_finder.h"
#include "support/paint_marks.h"
#include "ui/chart/chart_widget.h"

namespace zk::test {

// Draws the chart, once the layouts and resizes asked for have been done,
// until a drawing leaves its layout as it was.
inline void SettleChart(ui::ChartWidget& chart) {
  QCoreApplication::processEvents();
  for (int i = 0; i < 4; ++i) {
    chart.replotNow();
    QCoreApplication::processEvents();
    if (!chart.settleLayout()) return;
  }
}

// The balloons of the finder's last drawing that reach out of the chart's
// plot, one line each with the box and the plot; "" when none does.
inline std::string BalloonsOutsidePlot(const TCustomPeakFinder& pf, const ui::ChartWidget& chart) {
  const QRect p = chart.plotQRect();
  const chart::Rect plot{p.left(), p.top(), p.left() + p.width(), p.top() + p.height()};
  auto text = [](const chart::Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  };
  std::string out;
  const std::vector<chart::Rect>& boxes = pf.BalloonBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    const chart::Rect drawn = boxes[i].grown(1);
    if (drawn.left < plot.left || drawn.top < plot.top || drawn.right > plot.right || drawn.bottom > plot.bottom)
      out += "balloon " + std::to_string(i) + " " + text(drawn) + " leaves the plot " + text(plot) + "\n";
  }
  return out;
}

// The balloons of the finder's last drawing that do not stand above their
// own station (its box over the station's mark or lower, where it covers
// the flanks of the station's peak) or that cover another station's mark,
// one line each; "" when none does.
inline std::string BalloonsOverStations(const TCustomPeakFinder& pf) {
  std::string out;
  const std::vector<chart::Rect>& boxes = pf.BalloonBoxes();
  const std::vector<chart::Rect>& marks = pf.BalloonMarks();
  if (marks.size() != boxes.size()) return "the finder names no station for some of its balloons\n";
  for (size_t i = 0; i < boxes.size(); ++i) {
    const chart::Rect drawn = boxes[i].grown(1);
    if (drawn.bottom > marks[i].top)
      out += "balloon " + std::to_string(i) + " reaches down to " + std::to_string(drawn.bottom) +
             ", its station's mark starts at " + std::to_string(marks[i].top) + "\n";
    for (size_t k = 0; k < marks.size(); ++k)
      if (k != i && drawn.intersects(marks[k]))
        out += "balloon " + std::to_string(i) + " covers the mark of balloon " + std::to_string(k) + "'s station\n";
  }
  return out;
}

// The station balloon texts that a drawing (its marks in drawing order)
// leaves out, in whole or in part: a balloon draws the lines of its text
// (split at CR LF) one after another, the first naming its station by its
// frequency. One line per text left out; "" when every text is there whole.
// On paper, where no hint can show the rest, a shortened balloon loses what
// it leaves out.
inline std::string BalloonTextsLeftOut(const std::vector<TPaintMark>& marks,
                                       const std::vector<std::string>& texts) {
  std::vector<QString> drawn;
  for (const TPaintMark& m : marks)
    if (m.kind == TPaintMark::Text) drawn.push_back(m.text.trimmed());
  std::string out;
  for (const std::string& text : texts) {
    const QStringList lines = QString::fromStdString(text).split(QStringLiteral("\r\n"));
    const QString name = lines.front().trimmed();
    size_t at = 0;
    while (at < drawn.size() && drawn[at] != name) ++at;
    if (at == drawn.size()) {
      out += "the station " + name.toStdString() + " has no balloon\n";
      continue;
    }
    QStringList missing;
    for (qsizetype k = 1; k < lines.size(); ++k)
      if (at + size_t(k) >= drawn.size() || drawn[at + size_t(k)] != lines[k].trimmed())
        missing << lines[k].trimmed();
    if (!missing.isEmpty())
      out += "the balloon of " + name.toStdString() + " leaves out \"" +
             missing.join("\", \"").toStdString() + "\"\n";
  }
  return out;
}

}  // namespace zk::test
