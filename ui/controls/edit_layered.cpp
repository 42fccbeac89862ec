/*
 * Paints a line edit character by character over its own band and ruler. LayoutLayeredCells turns
 * character advances into abutting cells flagged for the band and the ticks; Cells feeds it the
 * advances of the shown text from the text rectangle's left edge; paintEvent draws the style's
 * panel and then, cell by cell, the band, the ticks, the selection highlight and the character,
 * and finally a caret. The setters store into props_ and repaint only when a value changes.
 */
#include "ui/controls/edit_layered.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace zk::ui {

std::vector<LayeredCell> LayoutLayeredCells(const std::vector<int>& advances, int left,
                                            const LayeredEditProps& props) {
  std::vector<LayeredCell> cells;
  cells.reserve(advances.size());
  // With bkSelStart 2 and bkSelLength 3 the band covers characters 2, 3 and 4; a length of 0 or
  // less shows no band.
  const bool band = props.showBKSelection && props.bkSelLength > 0;
  for (size_t i = 0; i < advances.size(); ++i) {
    const int k = static_cast<int>(i);
    const int w = advances[i];
    LayeredCell c{};
    c.left = left;
    c.width = w;
    c.band = band && k >= props.bkSelStart && k <= props.bkSelStart + props.bkSelLength - 1;
    // Counting from 1, so with rulerMajor 8 the ticks stand above characters 7, 15 and so on; the
    // check for 0 or less keeps the modulo from dividing by zero.
    c.majorTick = props.showRuler && props.rulerMajor > 0 && (k + 1) % props.rulerMajor == 0;
    c.minorTick = props.showRuler;
    // Integer division puts the tick of a 7-pixel cell 3 pixels in.
    c.tickX = left + w / 2;
    cells.push_back(c);
    left += w;
  }
  return cells;
}

TEditLayered::TEditLayered(QWidget* parent) : QLineEdit(parent) {}

// Values are stored without range checks; an unchanged value causes no repaint.
void TEditLayered::Set(int& field, int v) {
  if (field == v) return;
  field = v;
  update();
}

void TEditLayered::SetShowRuler(bool on) {
  if (props_.showRuler == on) return;
  props_.showRuler = on;
  update();
}

void TEditLayered::SetRulerMajor(int v) {
  if (v <= 0) return;
  Set(props_.rulerMajor, v);
}

void TEditLayered::SetShowBKSelection(bool on) {
  if (props_.showBKSelection == on) return;
  props_.showBKSelection = on;
  update();
}

void TEditLayered::SetBKSelStart(int v) { Set(props_.bkSelStart, v); }
void TEditLayered::SetBKSelLength(int v) { Set(props_.bkSelLength, v); }

QRect TEditLayered::TextRect() const {
  const int f = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) : 0;
  return rect().adjusted(f + 1, f + 1, -f, -f);
}

QString TEditLayered::ShownText() const {
  // NoEcho gives no cells, so the caret stays at the left; every other masked mode shows one
  // password character for each character, so the cells follow the masked glyphs.
  switch (echoMode()) {
    case QLineEdit::Normal:
      return text();
    case QLineEdit::NoEcho:
      return {};
    default: {
      QStyleOptionFrame opt;
      initStyleOption(&opt);
      const QChar pass(style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &opt, this));
      return QString(text().size(), pass);
    }
  }
}

std::vector<LayeredCell> TEditLayered::Cells() const {
  const QString s = ShownText();
  const QFontMetrics fm(font());
  std::vector<int> adv;
  adv.reserve(static_cast<size_t>(s.size()));
  // Each QChar is measured on its own and later drawn on its own, so a cell is exactly that
  // character's advance.
  for (QChar c : s) adv.push_back(fm.horizontalAdvance(c));
  return LayoutLayeredCells(adv, TextRect().left(), props_);
}

void TEditLayered::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QStyleOptionFrame opt;
  initStyleOption(&opt);
  style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);

  const QRect r = TextRect();
  const int top = r.top(), bottom = r.top() + r.height();  // bottom exclusive
  const QString s = ShownText();
  const std::vector<LayeredCell> cells = Cells();
  const QPalette& pal = palette();
  // An enabled edit draws its text, ticks and caret in black whatever its palette says.
  const QColor fontColor = isEnabled() ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::Text);
  // With no selection both ends are -1, so no cell falls between them.
  const int selFrom = hasSelectedText() ? selectionStart() : -1;
  const int selTo = hasSelectedText() ? selectionEnd() : -1;
  const bool showSel = hasFocus();  // the selection is hidden without the focus
  p.setFont(font());
  // The clip takes 1 pixel off the left and right only, so the major tick one row above the text
  // rectangle is still drawn.
  p.setClipRect(rect().adjusted(1, 0, -1, 0));
  const QFontMetrics fm(font());
  for (size_t i = 0; i < cells.size(); ++i) {
    const LayeredCell& c = cells[i];
    const int k = static_cast<int>(i);
    if (c.band) p.fillRect(QRect(c.left, top, c.width, bottom - top), QColor(0xD0, 0xD0, 0xD0));
    if (c.majorTick) p.fillRect(QRect(c.tickX, top - 1, 1, 3), fontColor);
    if (c.minorTick) p.fillRect(QRect(c.tickX, bottom - 2, 1, 2), fontColor);
    QColor pen = fontColor;
    if (showSel && k >= selFrom && k < selTo) {
      // The highlight is one font height tall, not the band's full height.
      p.fillRect(QRect(c.left, top, c.width, fm.height()), pal.color(QPalette::Highlight));
      pen = pal.color(QPalette::HighlightedText);
    }
    p.setPen(pen);
    // The text rectangle is one pixel wider than the cell.
    p.drawText(QRect(c.left, top, c.width + 1, bottom - top),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString(s.at(k)));
  }
  // A plain caret where typing goes; read-only edits show none.
  if (!isReadOnly() && hasFocus()) {
    const int pos = cursorPosition();
    int x = r.left();
    // The caret stands after the widths of the cells before the cursor; the loop stops at the last
    // cell.
    for (int i = 0; i < pos && i < static_cast<int>(cells.size()); ++i)
      x += cells[static_cast<size_t>(i)].width;
    p.fillRect(QRect(x, top, 1, fm.height()), fontColor);
  }
}

}  // namespace zk::ui
