/*
 * A label keeps its whole text in full_ and shows either that text or a copy cut at the right with
 * an ellipsis. fit chooses what is shown and sets the whole text as the hint only when cut; it
 * runs after every text change and resize. The size hints ask for the whole width and allow
 * shrinking to the first few letters and an ellipsis.
 */
#include "ui/controls/eliding_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStyle>
#include <algorithm>

namespace zk::ui {

TElidingLabel::TElidingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  SetFullText(text);
}

void TElidingLabel::SetFullText(const QString& text) {
  // An empty text is never skipped, so constructing with an empty text still runs fit.
  if (text == full_ && !text.isEmpty()) return;
  full_ = text;
  updateGeometry();
  fit();
}

int TElidingLabel::widthFor(const QString& text) const {
  const QMargins m = contentsMargins();
  return fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * margin() + std::max(0, indent());
}

QSize TElidingLabel::sizeHint() const {
  return {widthFor(full_), QLabel::sizeHint().height()};
}

QSize TElidingLabel::minimumSizeHint() const {
  // The smaller of the two widths is kept, because a short text such as "abcd" can be narrower
  // than "abc" plus an ellipsis.
  const QString least = full_.size() > kElidedCaptionKeeps ? full_.left(kElidedCaptionKeeps) + QChar(0x2026) : full_;
  return {std::min(widthFor(least), widthFor(full_)), QLabel::minimumSizeHint().height()};
}

void TElidingLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  fit();
}

void TElidingLabel::fit() {
  // contentsRect already leaves out the contents margins, so only the margin and indent are taken
  // off, as in widthFor.
  const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
  const QFontMetrics fm = fontMetrics();
  const QString shown = fm.horizontalAdvance(full_) <= room ? full_ : fm.elidedText(full_, Qt::ElideRight, room);
  if (text() != shown) setText(shown);
  const QString hint = shown == full_ ? QString() : full_;
  if (toolTip() != hint) setToolTip(hint);
}

}  // namespace zk::ui
