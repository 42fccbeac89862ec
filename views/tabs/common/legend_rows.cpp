/*
 * Places short legend texts in rows and draws them, and appends a colour-and-name row to a print
 * table. PlanLegendRows needs only a width callback, not a painter. DrawLegendRows feeds it the
 * painter's font metrics and device width, then draws at the planned points.
 */
#include "views/tabs/common/legend_rows.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

#include "ui/print/print_pages.h"

namespace zk::views {

namespace {
constexpr int kLeft = 2;
constexpr int kGap = 15;
constexpr int kBelow = 10;
}  // namespace

TLegendRowsPlan PlanLegendRows(const QStringList& texts, const std::function<int(const QString&)>& textWidth,
                               int textHeight, int maxWidth) {
  TLegendRowsPlan plan;
  int x = kLeft, y = 0;
  for (const QString& t : texts) {
    QString text = t;
    // A leading "#" moves to the next row even before the first text. A text that is only "#"
    // breaks the row and is then skipped.
    if (text.startsWith('#')) {
      y += textHeight;
      x = kLeft;
      text.remove(0, 1);
    }
    if (text.isEmpty()) continue;
    const int w = textWidth(text);
    // Wraps only when the row already holds a text, so a single too-wide text stays alone on its
    // row.
    if (maxWidth > 0 && x > kLeft && x + w > maxWidth) {
      y += textHeight;
      x = kLeft;
    }
    plan.items.push_back({QPoint(x, y), text});
    x += w + kGap;
  }
  // Example: widths 40 and 60 sit on one row at x 2 and x 57, and topMargin is y 0 + 10 = 10.
  plan.topMargin = y + kBelow;
  return plan;
}

TLegendRowsPlan DrawLegendRows(QPainter& painter, const QStringList& texts, const QColor& colour) {
  const QFontMetrics fm = painter.fontMetrics();
  // Without a device the width is 0, and nothing wraps.
  const int width = painter.device() ? painter.device()->width() : 0;
  const TLegendRowsPlan plan = PlanLegendRows(
      texts, [&fm](const QString& s) { return fm.horizontalAdvance(s); }, fm.height(), width);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(colour);
  // Items hold top-left points but drawText expects a baseline, hence the added ascent.
  for (const auto& item : plan.items) painter.drawText(item.at + QPoint(0, fm.ascent()), item.text);
  painter.restore();
  return plan;
}

void AddPrintLegend(TPPCTable& table, const std::vector<TLegendEntry>& entries, int32_t fontSize) {
  TppcTableRow* row = table.AddRow();
  for (const TLegendEntry& e : entries) {
    // A null column just gets no colour; its text cell is still added.
    if (TppcTableColumn* c = table.AddColumn(row, " ", fontSize)) c->Background = e.color;
    table.AddColumn(row, e.text, fontSize);
  }
}

}  // namespace zk::views
