#pragma once
// The legends the tabs share. On a chart: short texts in rows at the top of
// the chart, 2 px from the left and 15 px apart; a text that begins with "#"
// starts a new row, and the chart's top margin grows to hold the rows. On a
// printed page: one table row with a cell in each signal's colour followed
// by the signal's name.
#include <QColor>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "core/colors.h"

class QPainter;

namespace zk {
class TPPCTable;
}

namespace zk::views {

// Where each text of a chart legend goes, and the chart's top margin.
struct TLegendRowsPlan {
  struct Item {
    QPoint at;  // top-left of the text, in the chart's coordinates
    QString text;
  };
  std::vector<Item> items;
  int topMargin = 10;
};
// With maxWidth above 0 a text that would run past it starts a row of its
// own, rather than being cut off at the chart's edge.
TLegendRowsPlan PlanLegendRows(const QStringList& texts, const std::function<int(const QString&)>& textWidth,
                               int textHeight, int maxWidth = 0);
// Draws the rows with the painter's font in colour (the left axis line's),
// without a brush, within the painter's device; the plan it drew, for the
// chart's top margin.
TLegendRowsPlan DrawLegendRows(QPainter& painter, const QStringList& texts, const QColor& colour);

struct TLegendEntry {
  TColor color;
  QString text;
};
// Appends the printed legend: one row, a blank cell in the entry's colour and
// a cell with its text for every entry, in the given font size.
void AddPrintLegend(TPPCTable& table, const std::vector<TLegendEntry>& entries, int32_t fontSize = 10);

}  // namespace zk::views
