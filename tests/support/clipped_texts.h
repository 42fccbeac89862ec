#pragma once
// Finds texts a window cuts off: labels, line edits, buttons, check boxes,
// combo boxes and the header sections and cells of tables and other item
// views whose text needs more width than their room; controls that lie over
// each other; texts elided to a stub, or beside room they could have had.
// A geometry check (font metrics against widget and section rects), not a
// pixel one. Texts the widget elides itself and shows whole as a tool tip
// count as whole (ClippedTexts); the other finders say what else a user
// finds cut.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <set>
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
    // Spaces at the end show nothing (a fixed-width field padded out).
    QString text = e->displayText();
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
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

// Buttons, check boxes and combo boxes whose text needs more width than
// the style leaves it; and controls with a text squeezed so low (a column of
// them in too little height) that not even its letters above the line fit.
inline std::vector<std::string> CutControlTexts(QWidget& top) {
  using namespace clipped_detail;
  std::vector<std::string> out;
  for (QWidget* w : top.findChildren<QWidget*>()) {
    if (!Shown(w, &top) || w->height() <= 0) continue;
    const bool text = (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->text().isEmpty() &&
                       static_cast<QLabel*>(w)->pixmap().isNull()) ||
                      (qobject_cast<QAbstractButton*>(w) && !static_cast<QAbstractButton*>(w)->text().isEmpty()) ||
                      qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                      (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) &&
                       !qobject_cast<QComboBox*>(w->parentWidget()));
    if (text && w->height() < w->fontMetrics().ascent())
      out.push_back((w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                               : w->objectName().toStdString()) +
                    " squeezed to " + std::to_string(w->height()) + " pixels high");
  }
  for (QAbstractButton* b : top.findChildren<QAbstractButton*>()) {
    if (!Shown(b, &top) || b->text().isEmpty() || b->width() <= 0) continue;
    // The style draws a mnemonic's "&" as an underline.
    QString text = b->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const int need = TextWidth(b->fontMetrics(), text);
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    int room = 0;
    if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.text = text;
      const auto element = qobject_cast<QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
      room = b->style()->subElementRect(element, &opt, b).width() - icon;
    } else if (auto* t = qobject_cast<QToolButton*>(b)) {
      if (t->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
      room = b->width() - 6 - (t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon ? icon : 0);
    } else if (qobject_cast<QPushButton*>(b)) {
      QStyleOptionButton opt;
      opt.initFrom(b);
      opt.text = text;
      // The text is centred in the contents and may reach a pixel into the
      // frame on each side before the frame cuts it.
      room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() + 2 - icon;
    } else {
      continue;  // the program's own buttons paint their captions: see PaintedTextFaults
    }
    if (need > room) out.push_back(Describe(b, text, need, room));
  }
  for (QComboBox* c : top.findChildren<QComboBox*>()) {
    if (!Shown(c, &top) || c->isEditable() || c->currentText().isEmpty()) continue;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.currentText = c->currentText();
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int icon = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
    // The style keeps a pixel each side of the text.
    const int need = c->fontMetrics().horizontalAdvance(c->currentText()), room = field.width() - 2 - icon;
    if (need > room) out.push_back(Describe(c, c->currentText(), need, room));
  }
  return out;
}

namespace clipped_detail {

// A control that shows a text or takes input.
inline bool IsControl(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         (qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()) &&
          !qobject_cast<const QComboBox*>(w->parentWidget()));
}

inline std::string Name(const QWidget* w) {
  const QString text = qobject_cast<const QLabel*>(w)            ? static_cast<const QLabel*>(w)->text()
                       : qobject_cast<const QAbstractButton*>(w) ? static_cast<const QAbstractButton*>(w)->text()
                                                                  : QString();
  return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
         (text.isEmpty() ? std::string() : " \"" + text.toStdString() + "\"");
}

}  // namespace clipped_detail

namespace clipped_detail {

// Where a control shows what it shows, in its parent: a label's text where
// its alignment puts it (labels are transparent), any other control whole.
inline QRect Shows(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w); l && l->pixmap().isNull() && l->textFormat() != Qt::RichText) {
    const QSize need(TextWidth(l->fontMetrics(), l->text()), l->fontMetrics().height() * int(l->text().count('\n') + 1));
    return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, l->contentsRect())
        .intersected(l->rect())
        .translated(l->pos());
  }
  return w->geometry();
}

}  // namespace clipped_detail

// Controls of one parent that lie over each other (a row of controls
// squeezed below their least sizes), by two pixels or more each way. An
// empty label holds no text to hide.
inline std::vector<std::string> OverlappingControls(QWidget& top) {
  using namespace clipped_detail;
  std::vector<std::string> out;
  QList<QWidget*> all = top.findChildren<QWidget*>();
  all.prepend(&top);
  for (QWidget* parent : all) {
    if (!Shown(parent, &top)) continue;
    std::vector<QWidget*> kids;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w->isHidden() || w->isWindow() || !IsControl(w)) continue;
      if (auto* l = qobject_cast<QLabel*>(w); l && l->text().isEmpty() && l->pixmap().isNull()) continue;
      kids.push_back(w);
    }
    for (size_t a = 0; a < kids.size(); ++a)
      for (size_t b = a + 1; b < kids.size(); ++b) {
        const QRect i = Shows(kids[a]).intersected(Shows(kids[b]));
        if (i.width() >= 2 && i.height() >= 2)
          out.push_back(Name(kids[b]) + " lies over " + Name(kids[a]) + " (" + std::to_string(i.width()) + "x" +
                        std::to_string(i.height()) + ")");
      }
  }
  return out;
}

namespace clipped_detail {

// The characters of the whole text an elided one still shows.
inline int Kept(const QString& shown) {
  QString s = shown;
  if (s.endsWith(QChar(0x2026)))
    s.chop(1);
  else if (s.endsWith(QStringLiteral("...")))
    s.chop(3);
  return static_cast<int>(s.trimmed().size());
}

// Fewer than three characters of a longer text say nothing.
inline bool Stub(const QString& shown, const QString& whole) {
  return whole.trimmed().size() > Kept(shown) && Kept(shown) < 3;
}

}  // namespace clipped_detail

// Texts elided so far that they say nothing (fewer than three characters
// of the whole are left), and texts of item views elided although the view
// has room to spare beside its columns. Labels that elide themselves (the
// whole text as hint), item views (the delegate elides) and table widgets.
inline std::vector<std::string> OverElidedTexts(QWidget& top) {
  using namespace clipped_detail;
  std::vector<std::string> out;
  for (QLabel* l : top.findChildren<QLabel*>()) {
    if (!Shown(l, &top) || l->toolTip().isEmpty() || l->text() == l->toolTip()) continue;
    if (Kept(l->text()) < l->text().trimmed().size() && Stub(l->text(), l->toolTip()))
      out.push_back(Name(l) + " elided from \"" + l->toolTip().toStdString() + "\"");
  }
  for (QAbstractItemView* v : top.findChildren<QAbstractItemView*>()) {
    if (!Shown(v, &top) || !v->model() || v->textElideMode() == Qt::ElideNone) continue;
    QAbstractItemModel* m = v->model();
    const int pad = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) * 2 + 2;
    // Room beside the columns: what the viewport shows right of the last one.
    int used = 0;
    for (int c = 0; c < m->columnCount(v->rootIndex()); ++c) {
      const QModelIndex i = m->index(0, c, v->rootIndex());
      if (i.isValid()) used = std::max(used, v->visualRect(i).right() + 1);
    }
    const int spare = m->rowCount(v->rootIndex()) > 0 ? v->viewport()->width() - used : 0;
    std::vector<QModelIndex> shown;
    for (int y = 0; y < v->viewport()->height(); ) {
      const QModelIndex first = v->indexAt(QPoint(1, y));
      if (!first.isValid()) break;
      const QRect row = v->visualRect(first);
      for (int c = 0; c < m->columnCount(first.parent()); ++c) shown.push_back(m->index(first.row(), c, first.parent()));
      y = std::max(y + 1, row.bottom() + 1);
    }
    std::set<std::string> said;
    for (const QModelIndex& i : shown) {
      const QString text = i.data(Qt::DisplayRole).toString();
      const QRect r = v->visualRect(i);
      if (text.isEmpty() || r.width() <= 0) continue;
      const QVariant f = i.data(Qt::FontRole);
      const QFontMetrics fm(f.isValid() ? f.value<QFont>() : v->font());
      const int icon = i.data(Qt::DecorationRole).isValid() ? v->iconSize().width() + 4 : 0;
      const int room = r.width() - pad - icon, need = TextWidth(fm, text);
      if (need <= room) continue;
      const QString elided = fm.elidedText(text, v->textElideMode(), room);
      std::string what;
      if (Stub(elided, text))
        what = "elided to \"" + elided.toStdString() + "\"";
      else if (spare >= need - room)
        what = "elided beside " + std::to_string(spare) + " free pixels";
      else if (i.data(Qt::ToolTipRole).toString() != text && !qobject_cast<QTableWidget*>(v))
        what = "elided without the whole text as hint";
      if (what.empty()) continue;
      const std::string line = Describe(v, text, need, room) + ": " + what;
      if (said.insert(line).second) out.push_back(line);
    }
  }
  return out;
}

}  // namespace zk::test
