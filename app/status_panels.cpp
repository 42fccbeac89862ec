/*
 * Splits a panel text into its colour and its shown part, and sizes and elides the panels; widths
 * are measured on the shown part, so a prefix takes no room.
 */
#include "app/status_panels.h"

#include <algorithm>

#include "ui/qcolor.h"

namespace zk::app {

TPanelText SplitColorPrefix(const QString& text) {
  static const QString kPrefix = QStringLiteral("!color:");
  TPanelText r;
  const int at = text.indexOf(kPrefix);
  if (at < 0) {
    r.shown = text;
    return r;
  }
  r.hasColor = true;
  // Only the first prefix counts. The next six characters are read as hex only when all six are
  // hex digits, and the shown text skips them either way: "x!color:0000FFok" gives 0x0000FF and
  // "ok", while "!color:12G456ok" gives 0 and "ok".
  const QString digits = text.mid(at + kPrefix.size(), 6);
  bool ok = digits.size() == 6;
  for (QChar c : digits) ok = ok && QStringLiteral("0123456789abcdefABCDEF").contains(c);
  r.bgr = ok ? digits.toInt(nullptr, 16) : 0;
  r.shown = text.mid(at + kPrefix.size() + 6);
  return r;
}

QColor PanelTextColor(const TPanelText& t, const QColor& fallback) {
  return t.hasColor ? ui::ToQColor(static_cast<TColor>(t.bgr)) : fallback;
}

QString PanelShownText(const TPanelText& t, const QFontMetrics& fm, int panelWidth) {
  return fm.elidedText(t.shown, Qt::ElideRight, std::max(0, panelWidth - 10));
}

std::vector<int> PanelWidths(const std::vector<QString>& texts, const QFontMetrics& fm, int barWidth,
                             int verticalBorder, int gap) {
  std::vector<int> w(texts.size(), 0);
  int others = 0;
  for (size_t i = 1; i < texts.size(); ++i) {
    w[i] = fm.horizontalAdvance(SplitColorPrefix(texts[i]).shown) + 2 * verticalBorder + 2 * gap + 10;
    others += w[i];
  }
  if (!w.empty()) w[0] = std::max(0, barWidth - others);
  return w;
}

}  // namespace zk::app
