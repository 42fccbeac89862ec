#pragma once
// Finds texts a window cuts off: labels, line edits, buttons, check boxes,
// combo boxes and the header sections and cells of tables and other item
// views whose text needs more width than their room; controls squeezed so
// low that their text is cut; controls that lie over each other; texts
// elided to a stub, beside room they could have had (in the view or in the
// window beside it), without their whole text as hint, or to the same text
// as another of their column. A geometry check (font metrics against
// widget and section rects, and what the widget draws), not a pixel one.
// Texts the widget elides itself and shows whole as a tool tip count as
// whole (ClippedTexts); the other finders say what else a user finds cut.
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
#include <QRegion>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QWidget>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/paint_marks.h"
#include "support/shown_widgets.h"

namespace zk::test {

namespace clipped_detail {

inline std::string Describe(const QWidget* w, const QString& text, int need, int room) {
  return Name(w) + " \"" + text.toStdString() + "\" needs " + std::to_string(need) + " has " + std::to_string(room);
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
// the style leaves it; and controls with a text squeezed lower than their
// own least height (a column of them in too little room).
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
    // Lower than its least height the style runs out of room for its frame
    // and its line of text; a user sees it where the letters lose their
    // tops or their tails (drawn with its parts, a spin box's entry too).
    const int least = text ? w->minimumSizeHint().height() : 0;
    if (!text || w->height() >= least) continue;
    TPaintRecorder rec(w->size(), w->logicalDpiX(), w->logicalDpiY());
    w->render(&rec, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRectF own(w->rect());
    bool cut = false;
    for (const TPaintMark& m : rec.marks()) {
      if (m.kind != TPaintMark::Text) continue;
      const QRectF rows(own.left(), m.clip ? std::max(own.top(), m.clip->top()) : own.top(), own.width(),
                        m.clip ? std::min(own.bottom(), m.clip->bottom()) - std::max(own.top(), m.clip->top())
                               : own.height());
      cut = cut || m.rect.top() < rows.top() - 0.5 || m.rect.bottom() > rows.bottom() + 0.5;
    }
    if (cut)
      out.push_back(Name(w) + " squeezed to " + std::to_string(w->height()) + " pixels high (needs " +
                    std::to_string(least) + "): its text is cut");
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
          out.push_back(NameAndText(kids[b]) + " lies over " + NameAndText(kids[a]) + " (" + std::to_string(i.width()) + "x" +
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

namespace clipped_detail {

// The widest run of top's width that nothing in it takes at any height of
// the view's rows: room the view could have had beside it. What takes room
// is every shown widget that holds no other, and item views and charts
// whole, each as far as what holds it shows it.
struct TFreeColumn {
  int left = 0, width = 0;  // in top's pixels
  std::string said() const {
    return std::to_string(width) + " pixels of the window that nothing takes (x " + std::to_string(left) + "…" +
           std::to_string(left + width) + ")";
  }
};

inline TFreeColumn FreeColumnBeside(QWidget& top, const QWidget* view) {
  const QRect band(view->mapTo(&top, QPoint(0, 0)), view->size());
  const auto block = [](const QWidget* w) {
    return qobject_cast<const QAbstractItemView*>(w) || QByteArray(w->metaObject()->className()) == "zk::ui::ChartWidget";
  };
  // The part of w that top shows, in top's pixels.
  const auto seen = [&](const QWidget* w) {
    QRect r(w->mapTo(&top, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != &top; p = p->parentWidget())
      r &= QRect(p->mapTo(&top, QPoint(0, 0)), p->size());
    return r & top.rect();
  };
  std::vector<std::pair<int, int>> taken;
  for (QWidget* w : top.findChildren<QWidget*>()) {
    if (w == view || view->isAncestorOf(w) || w->isWindow() || !Shown(w, &top)) continue;
    bool inBlock = false;
    for (const QWidget* p = w->parentWidget(); p && p != &top && !inBlock; p = p->parentWidget()) inBlock = block(p);
    if (inBlock) continue;
    bool holds = false;
    for (const QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) holds = holds || !c->isHidden();
    if (holds && !block(w)) continue;
    const QRect r = seen(w);
    if (r.isEmpty() || r.bottom() < band.top() || r.top() > band.bottom()) continue;
    taken.emplace_back(r.left(), r.right() + 1);
  }
  const QRect own = seen(view);
  taken.emplace_back(own.left(), own.right() + 1);
  std::sort(taken.begin(), taken.end());
  const QRect room = top.rect();
  TFreeColumn free;
  int at = room.left();
  const auto gap = [&](int from, int to) {
    if (to - from > free.width) free = {from, to - from};
  };
  for (const auto& [l, r] : taken) {
    gap(at, l);
    at = std::max(at, r);
  }
  gap(at, room.right() + 1);
  return free;
}

}  // namespace clipped_detail

// Texts elided so far that they say nothing (fewer than three characters
// of the whole are left); texts of item views, cells and header sections
// alike, elided or cut (drawn past their cell or section, at whichever end
// their alignment puts them there: a view or header that does not elide
// cuts them without an ellipsis) although there is room for them: beside
// the view's columns, in the view for every column whole, or in the window
// beside the view (a column of it that nothing takes); elided without the
// whole text as hint; cut without an ellipsis, which reads as another
// word; and different texts of one column elided to the same text, which
// a user cannot tell apart. Labels that elide themselves (the whole text
// as hint), item views (the delegate elides) and table widgets.
inline std::vector<std::string> OverElidedTexts(QWidget& top) {
  using namespace clipped_detail;
  std::vector<std::string> out;
  for (QLabel* l : top.findChildren<QLabel*>()) {
    if (!Shown(l, &top) || l->toolTip().isEmpty() || l->text() == l->toolTip()) continue;
    if (Kept(l->text()) >= l->text().trimmed().size()) continue;  // not elided
    if (Stub(l->text(), l->toolTip())) {
      out.push_back(NameAndText(l) + " elided from \"" + l->toolTip().toStdString() + "\"");
      continue;
    }
    const int need = TextWidth(l->fontMetrics(), l->toolTip()), room = l->contentsRect().width();
    if (const TFreeColumn free = FreeColumnBeside(top, l); need > room && free.width >= need - room)
      out.push_back(NameAndText(l) + " elided from \"" + l->toolTip().toStdString() + "\" beside " + free.said());
  }
  for (QAbstractItemView* v : top.findChildren<QAbstractItemView*>()) {
    if (!Shown(v, &top) || !v->model() || qobject_cast<QHeaderView*>(v)) continue;
    QAbstractItemModel* m = v->model();
    const int pad = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) * 2 + 2;
    const int columns = m->columnCount(v->rootIndex());
    // The header the columns have, where it shows.
    QHeaderView* header = nullptr;
    if (auto* t = qobject_cast<QTableView*>(v)) header = t->horizontalHeader();
    if (auto* t = qobject_cast<QTreeView*>(v)) header = t->header();
    if (header && header->isHidden()) header = nullptr;
    // Room beside the columns: what the viewport shows right of the last one.
    int used = 0;
    for (int c = 0; c < columns; ++c) {
      const QModelIndex i = m->index(0, c, v->rootIndex());
      if (i.isValid()) used = std::max(used, v->visualRect(i).right() + 1);
    }
    if (header) used = std::max(used, header->length() - header->offset());
    const int spare = m->rowCount(v->rootIndex()) > 0 || header ? v->viewport()->width() - used : 0;
    std::vector<QModelIndex> shown;
    for (int y = 0; y < v->viewport()->height(); ) {
      const QModelIndex first = v->indexAt(QPoint(1, y));
      if (!first.isValid()) break;
      const QRect row = v->visualRect(first);
      for (int c = 0; c < m->columnCount(first.parent()); ++c) shown.push_back(m->index(first.row(), c, first.parent()));
      y = std::max(y + 1, row.bottom() + 1);
    }
    // What each column needs to show its texts whole (the rows in view and
    // its caption), and each elided text with its room.
    struct TElided {
      QString text, elided, hint;
      int need, room, column;
      bool caption;
      QRect at;    // the room the cell or section gives its text, in the pixels of what draws it
      QString how = QStringLiteral("elided");  // or the ends it is cut at, from what is drawn
    };
    std::vector<TElided> elided;
    std::vector<int> needs(size_t(std::max(columns, 0)), 0);
    for (const QModelIndex& i : shown) {
      const QString text = i.data(Qt::DisplayRole).toString();
      const QRect r = v->visualRect(i);
      if (text.isEmpty() || r.width() <= 0 || i.column() >= columns) continue;
      const QVariant f = i.data(Qt::FontRole);
      const QFontMetrics fm(f.isValid() ? f.value<QFont>() : v->font());
      const int icon = i.data(Qt::DecorationRole).isValid() ? v->iconSize().width() + 4 : 0;
      const int room = r.width() - pad - icon, need = TextWidth(fm, text);
      needs[size_t(i.column())] = std::max(needs[size_t(i.column())], need + r.width() - room);
      if (need > room)
        elided.push_back({text, fm.elidedText(text, v->textElideMode(), room), i.data(Qt::ToolTipRole).toString(), need,
                          room, i.column(), false, r.adjusted(pad / 2 + icon, 0, -pad / 2, 0)});
    }
    if (header) {
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
      // A header that highlights the sections of the current row draws
      // their titles in bold.
      QFont font = header->font();
      font.setBold(font.bold() || header->highlightSections());
      const QFontMetrics fm(font);
      for (int c = 0; c < columns; ++c) {
        if (header->isSectionHidden(c) || header->sectionSize(c) <= 0) continue;
        const QString caption = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (caption.isEmpty()) continue;
        const int sort = header->isSortIndicatorShown() && header->sortIndicatorSection() == c
                             ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + margin
                             : 0;
        const int need = fm.horizontalAdvance(caption), room = header->sectionSize(c) - 2 * margin - sort;
        needs[size_t(c)] = std::max(needs[size_t(c)], need + 2 * margin + sort);
        if (need > room)
          elided.push_back({caption, fm.elidedText(caption, header->textElideMode(), std::max(room, 0)),
                            m->headerData(c, Qt::Horizontal, Qt::ToolTipRole).toString(), need, room, c, true,
                            QRect(header->sectionViewportPosition(c) + margin, 0, std::max(room, 0), header->height())});
      }
    }
    // What the view and its header draw says which of them it elided or
    // cut, and at which end (the style's margins may differ from the
    // measure by a pixel): a text without an ellipsis inside its cell is
    // whole.
    if (!elided.empty()) {
      const auto drawn = [](QWidget* w) {
        TPaintRecorder rec(w->size(), w->logicalDpiX(), w->logicalDpiY());
        w->render(&rec, QPoint(), QRegion(), QWidget::RenderFlags());
        std::vector<TPaintMark> texts;
        for (const TPaintMark& mark : rec.marks())
          if (mark.kind == TPaintMark::Text) texts.push_back(mark);
        return texts;
      };
      const std::vector<TPaintMark> cells = drawn(v->viewport());
      const std::vector<TPaintMark> captions = header ? drawn(header->viewport()) : std::vector<TPaintMark>{};
      std::erase_if(elided, [&](TElided& e) {
        const QRectF at(e.at);
        bool seen = false, ellipsis = false, left = false, right = false;
        // A text cut far off to one side has its middle beyond its cell.
        for (const TPaintMark& mark : e.caption ? captions : cells)
          if (at.contains(mark.rect.center()) || (mark.text == e.text && at.intersects(mark.rect))) {
            seen = true;
            ellipsis = ellipsis || mark.text.endsWith(QChar(0x2026)) || mark.text.endsWith(QStringLiteral("..."));
            left = left || mark.rect.left() < at.left() - 1;
            right = right || mark.rect.right() > at.right() + 1;
          }
        if (left || right)
          e.how = left && right ? QStringLiteral("cut at both ends")
                                : left ? QStringLiteral("cut at the left end") : QStringLiteral("cut at the right end");
        return seen && !ellipsis && !left && !right;
      });
    }
    if (elided.empty()) continue;
    int wanted = 0, wantedShort = 0;
    for (int c = 0; c < columns; ++c)
      if (!(header ? header->isSectionHidden(c) : false)) wanted += needs[size_t(c)];
    std::vector<int> shortOf(needs.size(), 0);
    for (const TElided& e : elided) shortOf[size_t(e.column)] = std::max(shortOf[size_t(e.column)], e.need - e.room);
    for (int s : shortOf) wantedShort += s;
    const TFreeColumn besideView = FreeColumnBeside(top, v);
    std::set<std::string> said;
    std::map<std::pair<int, QString>, std::set<QString>> readsAs;  // column and elided text: the whole texts
    // The cells of a column by why they are at fault: the widest of them
    // (the texts of live cells change from one look to the next).
    std::map<std::pair<int, std::string>, const TElided*> cells;
    for (const TElided& e : elided) {
      if (!e.caption && e.how == QStringLiteral("elided")) readsAs[{e.column, e.elided}].insert(e.text);
      std::string what;
      const std::string how = e.how.toStdString();
      const bool cut = how != "elided";
      const bool stub = !cut && Stub(e.elided, e.text);
      if (stub)
        what = "elided to \"" + e.elided.toStdString() + "\"";
      else if (spare >= e.need - e.room)
        what = how + " beside " + std::to_string(spare) + " free pixels";
      else if (wanted <= v->viewport()->width())
        what = how + " though the view holds every column whole (they need " + std::to_string(wanted) + " of " +
               std::to_string(v->viewport()->width()) + " pixels)";
      else if (besideView.width >= wantedShort)
        what = how + " beside " + besideView.said();
      // A table widget's cells and captions without their hint, or cut
      // without an ellipsis, are cut (ClippedTexts says so).
      else if (qobject_cast<QTableWidget*>(v))
        continue;
      else if (cut)
        what = how + " without an ellipsis";
      else if (e.hint != e.text)
        what = "elided without the whole text as hint";
      if (what.empty()) continue;
      if (e.caption || stub) {
        const std::string line = (e.caption ? Name(v) + " header" : Name(v)) + " \"" + e.text.toStdString() +
                                 "\" needs " + std::to_string(e.need) + " has " + std::to_string(e.room) + ": " + what;
        if (said.insert(line).second) out.push_back(line);
        continue;
      }
      const TElided*& widest = cells[{e.column, what}];
      if (!widest || e.need - e.room > widest->need - widest->room) widest = &e;
    }
    for (const auto& [key, e] : cells) {
      const QString caption = m->headerData(e->column, Qt::Horizontal, Qt::DisplayRole).toString();
      out.push_back(Name(v) + " column " +
                    (caption.isEmpty() ? std::to_string(e->column) : "\"" + caption.toStdString() + "\"") +
                    ": texts need up to " + std::to_string(e->need) + " have " + std::to_string(e->room) + ": " +
                    key.second);
    }
    for (const auto& [key, wholes] : readsAs)
      if (wholes.size() > 1) {
        QStringList w(wholes.begin(), wholes.end());
        out.push_back(Name(v) + " shows \"" + key.second.toStdString() + "\" for " + std::to_string(w.size()) +
                      " different texts: \"" + w.join("\", \"").toStdString() + "\"");
      }
  }
  return out;
}

// For a grid whose columns take the widths of their texts and scroll
// sideways to what does not fit (a log's rows): its columns that cut a text
// of their rows in view, or their title, although they end inside the
// view. Only the column the view's right edge cuts may end short of its
// texts; any other gains nothing by it, as the grid scrolls all the same.
// A text needs its width and the cell's margins, a title its width in bold
// (as the header draws the titles while a row is selected) and the header's
// margins. One line each: "column TITLE needs N has W".
inline std::vector<std::string> ColumnsCutInsideTheView(QTableView& grid) {
  std::vector<std::string> out;
  QAbstractItemModel* m = grid.model();
  QHeaderView* h = grid.horizontalHeader();
  if (!m || !h) return out;
  const int pad = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) * 2 + 2;
  const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  QFont bold = h->font();
  bold.setBold(true);
  const QFontMetrics cells(grid.font()), titles(bold);
  // The rows in view.
  const int first = std::max(0, grid.rowAt(0));
  int last = grid.rowAt(grid.viewport()->height() - 1);
  if (last < 0) last = m->rowCount() - 1;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (grid.isColumnHidden(c)) continue;
    const QString title = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    int need = titles.horizontalAdvance(title) + margin;
    for (int r = first; r <= last; ++r)
      need = std::max(need, clipped_detail::TextWidth(cells, m->index(r, c).data().toString()) + pad);
    const int width = grid.columnWidth(c);
    if (width < need && h->sectionViewportPosition(c) + width < grid.viewport()->width())
      out.push_back("column \"" + title.toStdString() + "\" needs " + std::to_string(need) + " has " +
                    std::to_string(width));
  }
  return out;
}

}  // namespace zk::test
