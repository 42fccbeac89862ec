#pragma once
// The satellite numbers under the GPS bars as a user reads them: each
// number's glyphs centred in its label. Numbers of one line closer than a
// space run together ("12171924"); a number beyond its parent's edge is cut.
#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <algorithm>
#include <string>
#include <vector>

namespace zk::test {

inline std::vector<std::string> CrowdedSatNumbers(const std::vector<QLabel*>& labels) {
  struct Shown {
    QRect ink;
    std::string text;
    int space;
  };
  std::vector<Shown> shown;
  std::vector<std::string> out;
  for (const QLabel* l : labels) {
    if (l->text().isEmpty() || l->isHidden()) continue;
    const QFontMetrics fm(l->font());
    const int w = fm.horizontalAdvance(l->text());
    const QRect g = l->geometry();
    const QRect ink(g.x() + (g.width() - w) / 2, g.y(), w, fm.height());
    const std::string text = l->text().toStdString();
    if (ink.left() < g.left() || ink.right() > g.right() || ink.bottom() > g.bottom())
      out.push_back("\"" + text + "\" is wider or taller than its label");
    if (const QWidget* p = l->parentWidget(); p && !p->rect().contains(ink))
      out.push_back("\"" + text + "\" is cut by the edge of its parent");
    shown.push_back({ink, text, fm.horizontalAdvance(QLatin1Char(' '))});
  }
  for (size_t a = 0; a < shown.size(); ++a)
    for (size_t b = a + 1; b < shown.size(); ++b) {
      const Shown &s = shown[a], &t = shown[b];
      if (s.ink.bottom() < t.ink.top() || t.ink.bottom() < s.ink.top()) continue;  // other lines
      const int gap = std::max(t.ink.left() - s.ink.right(), s.ink.left() - t.ink.right()) - 1;
      if (gap < std::min(s.space, t.space))
        out.push_back("\"" + s.text + "\" and \"" + t.text + "\" stand " + std::to_string(gap) + " pixels apart");
    }
  return out;
}

}  // namespace zk::test
