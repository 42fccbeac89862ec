/*
 * Draws four image widgets whose pictures come from a linked image list. Each paintEvent asks a
 * pure index function which list index fits the widget's current state, then fetches that image
 * through the ImageListLink. Each link's set call is given a callback that repaints the widget.
 * The value set returns decides whether the setter repaints or resizes at once. The colour and
 * flat buttons track hover through enter and leave events, and those flags feed the index
 * functions. The flat button draws itself only while flat; otherwise the QPushButton paint runs.
 */
#include "ui/controls/buttons.h"

#include <QEnterEvent>
#include <QIcon>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace zk::ui {

namespace {

// The same pixmap is added for every mode and state so the style never substitutes a generated
// disabled or active look; the chosen picture already stands for the state.
QIcon SameInEveryMode(const QImage& image) {
  QIcon icon;
  const QPixmap pm = QPixmap::fromImage(image);
  for (QIcon::Mode m : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
    for (QIcon::State s : {QIcon::Off, QIcon::On}) icon.addPixmap(pm, m, s);
  return icon;
}

}  // namespace

// ---------------------------------------------------------------- state button

int StateButtonSlot(bool enabled, bool held, bool down) {
  // Disabled wins over held, and held wins over checked. For example, enabled, not held and
  // checked gives slot 3.
  if (!enabled) return 1;
  if (held) return 2;
  return down ? 3 : 0;
}

TStateButton::TStateButton(QWidget* parent) : QToolButton(parent) {
  // Being checkable is what lets the button toggle; the toggled connection below keeps the caption
  // matched to the checked state.
  setCheckable(true);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  resize(50, 25);
  connect(this, &QAbstractButton::toggled, this, [this] { FollowCaption(); });
}

void TStateButton::SetStates(ImageList* list) {
  // Repaints at once only when the link reports a change; the callback repaints whenever the link
  // invokes it.
  if (states_.set(list, this, [this] { update(); })) update();
}

void TStateButton::SetIndex(int slot, int v) {
  // slot indexes index_[4]; only the four fixed public setters call this, each with a constant
  // slot from 0 to 3.
  if (index_[slot] == v) return;
  index_[slot] = v;
  update();
}

void TStateButton::SetCaptionOn(const QString& s) {
  captionOn_ = s;
  FollowCaption();
}

void TStateButton::SetCaptionOff(const QString& s) {
  captionOff_ = s;
  FollowCaption();
}

void TStateButton::FollowCaption() {
  const QString& want = isChecked() ? captionOn_ : captionOff_;
  // The text is set only when it differs, but update always runs because paintEvent reads the
  // caption fields itself.
  if (text() != want) setText(want);
  update();
}

int TStateButton::CurrentImageIndex() const {
  // isDown is the mouse being held and isChecked is the on state, matching slot 2 (clicked) and
  // slot 3 (on).
  return index_[StateButtonSlot(isEnabled(), isDown(), isChecked())];
}

void TStateButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  // The caption is picked here from the checked state rather than taken from text(), so the
  // painting never lags behind a toggle.
  opt.text = isChecked() ? captionOn_ : captionOff_;
  // Without an image for the current index, the icon is cleared and the button draws as a plain
  // text tool button.
  if (const QImage* img = states_.image(CurrentImageIndex())) {
    opt.icon = SameInEveryMode(*img);
    opt.iconSize = img->size();
    // The button holds no icon of its own, so the option came as text only.
    opt.toolButtonStyle = opt.text.isEmpty() ? Qt::ToolButtonIconOnly : toolButtonStyle();
  } else {
    opt.icon = QIcon();
  }
  p.drawComplexControl(QStyle::CC_ToolButton, opt);
}

// ---------------------------------------------------------------- colour button

int ColorButtonImageIndex(int startIndex, bool enabled, bool pressed, bool hot) {
  // For example, with startIndex 4 and enabled, pressed and hot all true, the result is 7; while
  // disabled it is always 5.
  if (!enabled) return startIndex + 1;
  if (pressed) return startIndex + 3;
  if (hot) return startIndex + 2;
  return startIndex;
}

QImage KeyOutTopLeft(const QImage& image) {
  if (image.isNull()) return image;
  // Converting to ARGB32 makes every scan line an array of 32-bit QRgb values, which the
  // reinterpret_cast below relies on.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  // The top-left pixel's exact ARGB value is the key; every pixel equal to it becomes fully
  // transparent zero.
  const QRgb key = out.pixel(0, 0);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  return out;
}

TColorButton::TColorButton(QWidget* parent) : QAbstractButton(parent) {
  resize(30, 30);
  // WA_Hover is set so that enter and leave events arrive and keep hot_ current.
  setAttribute(Qt::WA_Hover);
}

void TColorButton::SetStates(ImageList* list) {
  if (!states_.set(list, this, [this] { update(); })) return;
  // The button is sized to exactly one image, and sizeHint returns size(), so updateGeometry makes
  // layouts take the new size.
  resize(list ? QSize(list->width(), list->height()) : QSize(30, 30));
  updateGeometry();
  update();
}

void TColorButton::SetStartIndex(int v) {
  if (startIndex_ == v) return;
  startIndex_ = v;
  update();
}

void TColorButton::SetTransparent(bool on) {
  if (transparent_ == on) return;
  transparent_ = on;
  update();
}

int TColorButton::CurrentImageIndex() const {
  return ColorButtonImageIndex(startIndex_, isEnabled(), isDown(), hot_);
}

void TColorButton::paintEvent(QPaintEvent*) {
  const QImage* img = states_.image(CurrentImageIndex());
  if (!img) return;
  QPainter p(this);
  // The key is applied anew on every paint; the list's images themselves are never altered.
  p.drawImage(0, 0, transparent_ ? KeyOutTopLeft(*img) : *img);
}

void TColorButton::enterEvent(QEnterEvent* e) {
  hot_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void TColorButton::leaveEvent(QEvent* e) {
  hot_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

void TColorButton::changeEvent(QEvent* e) {
  // The enabled state picks the image, so a change in it must repaint.
  if (e->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(e);
}

// ---------------------------------------------------------------- flat button

QRect ShrinkByEdges(const QRect& r, TBevelEdges edges) {
  // Each flagged edge loses 2 pixels, the two bevel lines paintEvent draws there. For example, a
  // 40x20 rect with left and top flagged starts at (2,2) and measures 38x18.
  return r.adjusted(edges & beLeft ? 2 : 0, edges & beTop ? 2 : 0, edges & beRight ? -2 : 0,
                    edges & beBottom ? -2 : 0);
}

int FlatButtonImageIndex(int normal, int hot, int selected, int disabled, bool enabled, bool pressed,
                         bool mouseIn) {
  // Indices pass through unchecked, so an index left at its default of -1 is returned as -1.
  if (!enabled) return disabled;
  if (pressed) return selected;
  if (mouseIn) return hot;
  return normal;
}

QPoint FlatButtonImagePos(const QRect& content, QSize image, bool hasCaption) {
  const int top = content.top() + (content.height() - image.height()) / 2;
  // For example, a content rect starting at left 2 and 36 wide, with a 16-wide image and no
  // caption, gives left = 2 + (36-16)/2 = 12.
  const int left = hasCaption ? content.left() + 3 : content.left() + (content.width() - image.width()) / 2;
  return {left, top};
}

TCustomFlatButton::TCustomFlatButton(QWidget* parent) : QPushButton(parent) { setAttribute(Qt::WA_Hover); }

void TCustomFlatButton::SetFlat(bool on) {
  if (flat_ == on) return;
  flat_ = on;
  update();
}

void TCustomFlatButton::SetBevelEdges(TBevelEdges e) {
  // Bits outside the four edges are dropped, so stored values compare equal whenever they paint
  // alike.
  e &= kAllBevelEdges;
  if (edges_ == e) return;
  edges_ = e;
  update();
}

void TCustomFlatButton::SetImages(ImageList* list) {
  if (images_.set(list, this, [this] { update(); })) update();
}

// The four image-index setters share this: store the value, then repaint only when it changed.
void TCustomFlatButton::SetIndexField(int& field, int v) {
  if (field == v) return;
  field = v;
  update();
}
void TCustomFlatButton::SetImageIndex(int v) { SetIndexField(imageIndex_, v); }
void TCustomFlatButton::SetHotImageIndex(int v) { SetIndexField(hotIndex_, v); }
void TCustomFlatButton::SetSelectedImageIndex(int v) { SetIndexField(selectedIndex_, v); }
void TCustomFlatButton::SetDisabledImageIndex(int v) { SetIndexField(disabledIndex_, v); }

int TCustomFlatButton::CurrentImageIndex() const {
  return FlatButtonImageIndex(imageIndex_, hotIndex_, selectedIndex_, disabledIndex_, isEnabled(), isDown(),
                              mouseIn_);
}

void TCustomFlatButton::enterEvent(QEnterEvent* e) {
  mouseIn_ = true;
  update();
  QPushButton::enterEvent(e);
}

void TCustomFlatButton::leaveEvent(QEvent* e) {
  mouseIn_ = false;
  update();
  QPushButton::leaveEvent(e);
}

void TCustomFlatButton::paintEvent(QPaintEvent* e) {
  // While not flat the platform's push button is drawn, and the bevel edges and images are not
  // used.
  if (!flat_) {
    QPushButton::paintEvent(e);
    return;
  }
  QPainter p(this);
  const QPalette& pal = palette();
  const bool enabled = isEnabled(), pressed = isDown();
  QRect r = rect();
  p.fillRect(r, pal.color(QPalette::Button));

  // Bevel lines: a light line one pixel in (only while enabled) and a dark
  // line on the edge itself.
  const int l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
  const QColor inner = pal.color(QPalette::Light);
  // The outer line is Shadow while enabled and Dark while disabled; the inner light line is
  // skipped when disabled.
  const QColor outer = enabled ? pal.color(QPalette::Shadow) : pal.color(QPalette::Dark);
  auto vline = [&](int x, const QColor& c) { p.fillRect(QRect(x, t, 1, r.height()), c); };
  auto hline = [&](int y, const QColor& c) { p.fillRect(QRect(l, y, r.width(), 1), c); };
  if (enabled) {
    if (edges_ & beLeft) vline(l + 1, inner);
    if (edges_ & beTop) hline(t + 1, inner);
    if (edges_ & beRight) vline(rr - 1, inner);
    if (edges_ & beBottom) hline(b - 1, inner);
  }
  if (edges_ & beLeft) vline(l, outer);
  if (edges_ & beTop) hline(t, outer);
  if (edges_ & beRight) vline(rr, outer);
  if (edges_ & beBottom) hline(b, outer);

  // These lines are drawn after the raised ones on the same rows and columns, so pressing
  // overwrites them.
  if (pressed) {
    // A sunken edge on the bevelled sides: dark above and left, light below and right.
    const QColor dark = pal.color(QPalette::Dark), shadow = pal.color(QPalette::Shadow);
    const QColor light = pal.color(QPalette::Light), mid = pal.color(QPalette::Midlight);
    if (edges_ & beLeft) vline(l, dark), vline(l + 1, shadow);
    if (edges_ & beTop) hline(t, dark), hline(t + 1, shadow);
    if (edges_ & beRight) vline(rr, light), vline(rr - 1, mid);
    if (edges_ & beBottom) hline(b, light), hline(b - 1, mid);
  }

  // The focus frame, image and caption are all placed inside the bevels.
  r = ShrinkByEdges(r, edges_);
  // No focus frame is drawn while pressed, so the sunken look stays plain.
  if (hasFocus() && !pressed) {
    QStyleOptionFocusRect fo;
    fo.initFrom(this);
    fo.rect = r;
    fo.backgroundColor = pal.color(QPalette::Button);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fo, &p, this);
  }

  // The caption is capped at 255 characters.
  const QString caption = text().left(255);
  if (const QImage* img = images_.image(CurrentImageIndex()))
    p.drawImage(FlatButtonImagePos(r, img->size(), !caption.isEmpty()), *img);

  if (caption.isEmpty()) return;
  p.setFont(font());
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;  // no mnemonic processing
  if (enabled) {
    p.setPen(pal.color(QPalette::ButtonText));
    // While pressed the text moves one pixel right and down to look pushed in.
    p.drawText(pressed ? r.translated(1, 1) : r, flags, caption);
  } else {
    // Disabled text is embossed: a light copy offset by (1,1) first, then the dark text on top at
    // the true position.
    p.setPen(pal.color(QPalette::Light));
    p.drawText(r.translated(1, 1), flags, caption);
    p.setPen(pal.color(QPalette::Dark));
    p.drawText(r, flags, caption);
  }
}

// ---------------------------------------------------------------- multi-state image

TMultiStateImage::TMultiStateImage(QWidget* parent) : QWidget(parent) { resize(16, 16); }

void TMultiStateImage::SetStates(ImageList* list) {
  if (!states_.set(list, this, [this] { update(); })) return;
  // The control is sized to one image, or 16x16 without a list; sizeHint returns size().
  resize(list ? QSize(list->width(), list->height()) : QSize(16, 16));
  updateGeometry();
  update();
}

void TMultiStateImage::SetStartIndex(int v) {
  if (startIndex_ == v) return;
  startIndex_ = v;
  update();
}

void TMultiStateImage::SetImageIndex(int v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  update();
}

void TMultiStateImage::paintEvent(QPaintEvent*) {
  // The shown index is startIndex + imageIndex; for example, 8 + 2 draws image 10.
  if (const QImage* img = states_.image(ShownIndex())) {
    QPainter p(this);
    p.drawImage(0, 0, *img);
  }
}

}  // namespace zk::ui
