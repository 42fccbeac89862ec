#pragma once
// Finds texts a window cuts off: labels, line edits, buttons and the header
// sections and cells of tables whose text needs more width than their room.
// A geometry check (font metrics against widget and section rects), not a
// pixel one. Texts the widget elides itself and shows whole as a tool tip
// count as whole.
#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace zk::test {

namespace clipped_detail {

inline std::string Describe(const QWidget* w, const QString& text, int need, int room) {
  return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
         " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " has " + std::to_string(room);
}

// Shown whenever the checked widget is: nothing between them is hidden.
inline bool Shown(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (p->isHidden()) return false;
  return true;
}

// The widest line of a possibly multi-line text.
inline int TextWidth(const QFontMetrics& fm, const QString& text) {
  int w = 0;
  for (const QString& line : text.split('\n')) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

}  // namespace clipped_detail

// sideways: a table whose columns run past its edge counts as whole when
// it scrolls sideways to them (its scroll bar is not switched off).
inline std::vector<std::string> ClippedTexts(QWidget& top, bool sideways = false) {
  using namespace clipped_detail;
  std::vector<std::string> out;
  for (QLabel* l : top.findChildren<QLabel*>()) {
    if (!Shown(l, &top) || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) continue;
    if (l->width() <= 0 && l->height() <= 0) continue;
    const QString text = l->text();
    const int need = TextWidth(l->fontMetrics(), text);
    const int room = l->contentsRect().width() - 2 * l->margin() - (l->indent() > 0 ? l->indent() : 0);
    if (need > room) out.push_back(Describe(l, text, need, room));
  }
  for (QLineEdit* e : top.findChildren<QLineEdit*>()) {
    if (!Shown(e, &top) || e->text().isEmpty()) continue;
    const QString text = e->displayText();
    const int need = e->fontMetrics().horizontalAdvance(text);
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->contentsRect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins m = e->textMargins();
    // The line edit keeps two pixels beside its text.
    const int room = r.width() - m.left() - m.right() - 4;
    if (need > room) out.push_back(Describe(e, text, need, room));
  }
  for (QTableWidget* t : top.findChildren<QTableWidget*>()) {
    if (!Shown(t, &top)) continue;
    const QHeaderView* h = t->horizontalHeader();
    const int pad = t->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) * 2;
    for (int c = 0; c < t->columnCount(); ++c) {
      if (t->isColumnHidden(c)) continue;
      const int room = t->columnWidth(c);
      // A column the grid's edge cuts (a sideways scroll) shows its texts cut
      // without an ellipsis: no hint makes that whole.
      const bool scrolls = sideways && t->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      const int inView =
          scrolls ? room : std::min(room, t->viewport()->width() - t->columnViewportPosition(c));
      if (!h->isHidden())
        if (const QTableWidgetItem* it = t->horizontalHeaderItem(c)) {
          const int need = h->fontMetrics().horizontalAdvance(it->text()) + pad;
          // A header that does not elide cuts its title off at both ends.
          const bool elided = need > room && room <= inView && it->toolTip() == it->text() &&
                              h->textElideMode() != Qt::ElideNone;
          if (need > inView && !elided) out.push_back(Describe(t, it->text(), need, inView));
        }
      for (int r = 0; r < t->rowCount(); ++r)
        if (const QTableWidgetItem* it = t->item(r, c); it && !it->text().isEmpty()) {
          // A cell without a font of its own is drawn in the grid's.
          const QFontMetrics fm(it->data(Qt::FontRole).isValid() ? it->font() : t->font());
          const int need = TextWidth(fm, it->text()) + pad;
          const bool elided = need > room && room <= inView && it->toolTip() == it->text() &&
                              t->textElideMode() != Qt::ElideNone;
          if (need > inView && !elided) out.push_back(Describe(t, it->text(), need, inView));
        }
    }
  }
  return out;
}

}  // namespace zk::test
