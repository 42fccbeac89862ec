/*
 * Implements a child window that paints itself: a border style_.frame pixels wide, a caption with
 * a centred title, and glyph buttons. Mouse events are turned into hit codes by hitTest; the hot
 * and pressed codes feed buttonState, which paintEvent and drawButton render from an ImageList or
 * draw by hand. Moves and resizes go through setBounds, which passes the sibling forms' bounds and
 * the parent's rect to SnapAndClamp. Move and resize events then make a TLayoutSurface parent
 * recompute its extent. An application-wide event filter, installed once, activates the form under
 * any mouse press.
 */
#include "ui/smdi/smdi_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "ui/qcolor.h"
#include "ui/smdi/layout_surface.h"

namespace zk::ui {

namespace {

// These are indices into ToQColor's system role table: 2 and 3 map to Highlight and Mid, 6 to
// Shadow, 9 to HighlightedText, and 19 to inactive WindowText.
constexpr TColor clActiveCaption = clSystemColor | 2u;
constexpr TColor clInactiveCaption = clSystemColor | 3u;
constexpr TColor clWindowFrame = clSystemColor | 6u;
constexpr TColor clCaptionText = clSystemColor | 9u;
constexpr TColor clInactiveCaptionText = clSystemColor | 19u;

// Colours of the own glyphs by state: glyph, light, frame, fill.
struct GlyphColors {
  TColor glyph, light, frame, fill;
};
// Plain $00BBGGRR greys: pressed has the darkest fill, hot is lighter, and every other state gets
// a grey glyph on a flat fill whose frame matches it.
GlyphColors glyphColors(TButtonState s) {
  switch (s) {
    case bsPressed:
      return {0x404040, 0xBDBDBD, 0x888888, 0xA0A0A0};
    case bsHot:
      return {0x404040, 0xE2E2E2, 0xA3A3A3, 0xC0C0C0};
    default:
      return {0x808080, 0xE2E2E2, 0xD6D6D6, 0xD6D6D6};
  }
}

// Any mouse press inside a framed window, on a child control too, activates it.
class ActivationFilter : public QObject {
 public:
  using QObject::QObject;
  // Walks up from the pressed widget to its window and activates the nearest TSMDIForm ancestor.
  // It returns false, so the press still reaches its target.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
      for (auto* w = static_cast<QWidget*>(watched); w && !w->isWindow(); w = w->parentWidget())
        if (auto* f = qobject_cast<TSMDIForm*>(w)) {
          f->ActivateForm();
          break;
        }
    }
    return false;
  }
};

// The static QPointer installs the filter once per application; the filter is parented to qApp, so
// if the application goes away the pointer turns null. Nothing is installed before a QApplication
// exists.
void installActivationFilter() {
  static QPointer<ActivationFilter> filter;
  if (!filter && qApp) {
    filter = new ActivationFilter(qApp);
    qApp->installEventFilter(filter);
  }
}

}  // namespace

TSMDIForm::TSMDIForm(QWidget* parent) : QFrame(parent) {
  installActivationFilter();
  setFrameStyle(QFrame::NoFrame);
  setMouseTracking(true);
  // Its own background, whatever the surface shows.
  setBackgroundRole(QPalette::Window);
  setAutoFillBackground(true);
  setMinimumSize(MinimumTrackSize());
  applyMargins();
  // The hint is a separate tool-tip window, so setHot positions it in global coordinates.
  hint_ = new QLabel(this, Qt::ToolTip);
  hint_->setObjectName("SMDIHint");
  hint_->setAutoFillBackground(true);
  QPalette hp = hint_->palette();
  // clInfoBk and clInfoText resolve through the hint's palette to its ToolTipBase and ToolTipText
  // roles.
  hp.setColor(QPalette::Window, ToQColor(clInfoBk, hp));
  hp.setColor(QPalette::WindowText, ToQColor(clInfoText, hp));
  hint_->setPalette(hp);
  hint_->setAlignment(Qt::AlignCenter);
  hint_->hide();
  // A new window starts as the active one of its surface.
  if (parent) ActivateForm();
}

TSMDIForm::~TSMDIForm() { QObject::disconnect(imagesChanged_); }

QWidget* TSMDIForm::HintWindow() const { return hint_; }

void TSMDIForm::setAllowMove(bool on) {
  if (allowMove_ == on) return;
  allowMove_ = on;
  update();
}

// Only one list is connected at a time; the old connection is dropped before switching, and the
// list's changed signal repaints the whole form.
void TSMDIForm::setImages(ImageList* list) {
  if (images_ == list) return;
  QObject::disconnect(imagesChanged_);
  images_ = list;
  if (list) imagesChanged_ = connect(list, &ImageList::changed, this, qOverload<>(&QWidget::update));
  update();
}

void TSMDIForm::setHeaderIcons(TButtonTypeSet icons) {
  headerIcons_ = icons;
  update();
}

void TSMDIForm::setWindowStyle(const TSMDIStyle& style) {
  style_ = style;
  applyMargins();
  update();
}

// Only the left and top of ClientRect, taken for a nominal 1000×1000 size, are used; the right and
// bottom margins are the frame width, so the contents sit inside the border.
void TSMDIForm::applyMargins() {
  const QRect c = ClientRect(QSize(1000, 1000), style_);
  setContentsMargins(c.left(), c.top(), style_.frame, style_.frame);
}

// Returns the visible TSMDIForm siblings other than this one, or an empty list when there is no
// parent.
std::vector<QRect> TSMDIForm::siblingBounds() const {
  std::vector<QRect> out;
  if (!parentWidget()) return out;
  for (QObject* o : parentWidget()->children()) {
    auto* f = qobject_cast<TSMDIForm*>(o);
    if (f && f != this && !f->isHidden()) out.push_back(f->geometry());
  }
  return out;
}

// Without a parent the bounds are used as given. boundsChanged fires only when the geometry really
// changes, and it carries the resulting geometry.
void TSMDIForm::setBounds(const QRect& bounds) {
  QRect target = bounds;
  if (QWidget* p = parentWidget()) target = SnapAndClamp(bounds, size(), siblingBounds(), p->rect());
  if (target == geometry()) return;
  setGeometry(target);
  emit boundsChanged(geometry());
}

void TSMDIForm::setActive(bool on) {
  if (active_ == on) return;
  active_ = on;
  // Only the caption is repainted, since active_ changes only its colours.
  update(captionRect());
}

// Raises this form, clears the active flag on every other TSMDIForm in the same parent, and then
// marks this one active.
void TSMDIForm::ActivateForm() {
  raise();
  if (QWidget* p = parentWidget())
    for (QObject* o : p->children())
      if (auto* f = qobject_cast<TSMDIForm*>(o); f && f != this) f->setActive(false);
  setActive(true);
}

// Precedence: pressed while the pointer is still over the pressed button, then the system menu
// button while its menu is shown, then hot, otherwise normal.
TButtonState TSMDIForm::buttonState(TButtonType bt) const {
  const int code = ButtonHitCode(bt);
  if (pressedHit_ == code && pressedInside_) return bsPressed;
  if (code == htSysMenu && sysMenu_ && sysMenu_->isVisible()) return bsPressed;
  if (hotHit_ == code) return bsHot;
  return bsNormal;
}

void TSMDIForm::drawButton(QPainter& p, TButtonType bt, TButtonState state) const {
  QRect r = buttonRect(bt);
  if (r.isEmpty()) return;
  // The glyph rectangle is one pixel short of the button rectangle.
  r.setHeight(r.height() - 1);  // one pixel short of the caption's bottom row
  if (images_) {
    int base = 0;
    switch (bt) {
      case btntSysMenu:
        base = kGlyphSysMenu;
        break;
      case btntMax:
        base = style_.maximized ? kGlyphRestore : kGlyphMax;
        break;
      case btntMin:
        base = kGlyphMin;
        break;
      case btntClose:
        base = kGlyphClose;
        break;
      case btntLock:
        base = allowMove_ ? kGlyphUnlocked : kGlyphLocked;
        break;
      case btntMore:
        base = kGlyphMore;
        break;
    }
    // Each button's glyphs are looked up at base plus the state value, so its states sit
    // consecutively from base; an index past the list's end draws nothing.
    const int index = base + state;
    if (index < images_->count()) p.drawImage(r.topLeft(), images_->image(index));
    return;
  }
  // Without an image list the button is drawn by hand: a frame colour rectangle with the fill
  // inset one pixel, then the glyph.
  const GlyphColors c = glyphColors(state);
  const QPalette& pal = palette();
  p.fillRect(r, ToQColor(c.frame, pal));
  p.fillRect(r.adjusted(1, 1, -1, -1), ToQColor(c.fill, pal));
  const QColor glyph = ToQColor(c.glyph, pal), light = ToQColor(c.light, pal);
  const int x = r.x(), y = r.y();
  p.setRenderHint(QPainter::Antialiasing, false);
  switch (bt) {
    case btntSysMenu:  // a short bar at mid height, outlined, white inside
      p.fillRect(x + 3, y + 6, 10, 4, glyph);
      p.fillRect(x + 4, y + 7, 8, 2, Qt::white);
      break;
    case btntMax:
      if (style_.maximized) {
        p.setPen(glyph);
        p.drawRect(x + 5, y + 3, 7, 6);
        // The restore glyph draws the back square, then fills where the front square goes to hide
        // the overlapped part before outlining the front.
        p.fillRect(x + 3, y + 6, 8, 7, ToQColor(c.fill, pal));
        p.drawRect(x + 3, y + 6, 7, 6);
      } else {
        p.setPen(glyph);
        p.drawRect(x + 3, y + 3, 9, 9);
        p.drawLine(x + 3, y + 4, x + 12, y + 4);
      }
      break;
    case btntMin:
      p.fillRect(x + 4, y + 10, 8, 2, glyph);
      break;
    case btntClose:  // an X drawn twice, one pixel apart
      // The first pass draws in the light colour, and the second draws in the glyph colour shifted
      // one pixel right.
      for (int pass = 0; pass < 2; ++pass) {
        p.setPen(QPen(pass == 0 ? light : glyph, 1));
        const int d = pass;
        p.drawLine(x + 4 + d, y + 4, x + 11 + d, y + 11);
        p.drawLine(x + 11 + d, y + 4, x + 4 + d, y + 11);
      }
      break;
    case btntLock: {  // a padlock, its shackle open while the window may move
      p.setPen(glyph);
      p.fillRect(x + 4, y + 8, 8, 5, glyph);
      p.fillRect(x + 7, y + 9, 2, 2, light);
      // A movable window shifts the whole shackle 3 px right and shortens its right leg to end at
      // y+5 instead of y+7.
      const int shift = allowMove_ ? 3 : 0;
      p.drawLine(x + 5 + shift, y + 7, x + 5 + shift, y + 4);
      p.drawLine(x + 6 + shift, y + 3, x + 9 + shift, y + 3);
      p.drawLine(x + 10 + shift, y + 4, x + 10 + shift, allowMove_ ? y + 5 : y + 7);
      break;
    }
    case btntMore:  // three dots
      for (int i = 0; i < 3; ++i) p.fillRect(x + 3 + 4 * i, y + 9, 2, 2, glyph);
      break;
  }
}

void TSMDIForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // Border.
  p.setPen(ToQColor(clWindowFrame, pal));
  p.setBrush(Qt::NoBrush);
  // The border is style_.frame nested one-pixel rectangles; with a frame of 2, the outer rectangle
  // and one inset by 1 are drawn.
  for (int i = 0; i < style_.frame; ++i) p.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
  const QRect cap = captionRect();
  // A form without a caption shows only its border.
  if (cap.isEmpty()) return;
  const QColor back = ToQColor(active_ ? clActiveCaption : clInactiveCaption, pal);
  const QColor text = ToQColor(active_ ? clCaptionText : clInactiveCaptionText, pal);
  p.fillRect(cap, back);
  // The caption's bottom row is overdrawn in the frame colour, which is why the text area and the
  // glyphs stop one pixel above it.
  p.fillRect(QRect(cap.left(), cap.bottom(), cap.width(), 1), ToQColor(clWindowFrame, pal));
  if (!windowTitle().isEmpty()) {
    QFont f = font();
    f.setPixelSize(kTitleBarSize - 5);
    f.setBold(kTitleBarSize >= 20);
    f.setStyleHint(QFont::SansSerif);
    p.setFont(f);
    p.setPen(text);
    const QRect textArea = cap.adjusted(0, 0, 0, -1);
    const int width = p.fontMetrics().horizontalAdvance(windowTitle());
    // Centred, but never starting left of the caption.
    const int left = std::max(textArea.left(), textArea.left() + (textArea.width() - width) / 2);
    p.save();
    p.setClipRect(textArea);
    p.drawText(QRect(left, textArea.top(), textArea.right() - left + 1, textArea.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, windowTitle());
    p.restore();
  }
  for (TButtonType bt : {btntClose, btntSysMenu, btntMin, btntMax, btntLock, btntMore})
    drawButton(p, bt, buttonState(bt));
}

// Only button hit codes become hot, and the caption repaints only on a change. A hint appears over
// the lock and more buttons; the lock's text depends on allowMove_. The hint is resized to its
// text plus padding and placed 20 px below the cursor, but only when the text changes or the hint
// is hidden, so it does not follow every small move.
void TSMDIForm::setHot(int hit, QPoint globalPos) {
  const bool isButton = ButtonOfHitCode(hit).has_value();
  const int hot = isButton ? hit : htNowhere;
  if (hot != hotHit_) {
    hotHit_ = hot;
    update(captionRect());
  }
  QString text;
  if (hit == htLock) text = QString::fromLatin1(allowMove_ ? kHintLock : kHintUnLock);
  if (hit == htMore) text = QString::fromLatin1(kHintMore);
  if (text.isEmpty()) {
    hideHint();
    return;
  }
  if (text != hintText_ || !hint_->isVisible()) {
    hintText_ = text;
    hint_->setText(text);
    const QFontMetrics fm(hint_->font());
    hint_->resize(fm.horizontalAdvance(text) + 10, fm.height() + 2);
    hint_->move(globalPos + QPoint(0, 20));
    hint_->show();
  }
}

void TSMDIForm::hideHint() {
  hintText_.clear();
  if (hint_) hint_->hide();
}

// The menu deletes itself when closed. While it is shown, sysMenu_ makes buttonState draw the
// button pressed, and aboutToHide repaints the caption so the pressed look goes away.
void TSMDIForm::showSystemMenu() {
  if (!style_.sysMenu) return;
  auto* menu = new QMenu(this);
  menu->setObjectName("SMDISystemMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Enabled as a window with this style would have them; a child window
  // cannot be minimised or maximised, so only Close acts.
  menu->addAction(tr("&Restore"))->setEnabled(style_.maximized);
  QAction* move = menu->addAction(tr("&Move"));
  if (allowMove_) move->setEnabled(!style_.maximized);
  menu->addAction(tr("&Size"))->setEnabled(false);
  menu->addAction(tr("Mi&nimize"))->setEnabled(style_.minBox);
  menu->addAction(tr("Ma&ximize"))->setEnabled(style_.maxBox);
  menu->addSeparator();
  connect(menu->addAction(tr("&Close")), &QAction::triggered, this, &QWidget::close);
  connect(menu, &QMenu::aboutToHide, this, [this] { update(captionRect()); });
  sysMenu_ = menu;
  menu->popup(mapToGlobal(QPoint(0, captionRect().bottom() + 1)));
  update(captionRect());
}

void TSMDIForm::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    QFrame::mousePressEvent(e);
    return;
  }
  const QPoint pos = e->position().toPoint();
  const int hit = hitTest(pos);
  // menuUp_ records that the previous press opened the system menu, so the next press on that
  // button only clears the flag instead of reopening the menu; a press anywhere else clears it.
  if (hit != htSysMenu) menuUp_ = false;
  switch (hit) {
    case htSysMenu:
      if (menuUp_) {
        menuUp_ = false;
      } else {
        showSystemMenu();
        menuUp_ = sysMenu_ != nullptr;
      }
      break;
    case htMinButton:
    case htMaxButton:
      pressedHit_ = hit;
      pressedInside_ = true;
      update(captionRect());
      break;
    case htClose:
      hideHint();
      close();
      emit OnButton(btntClose);
      return;
    case htLock:
      setAllowMove(!allowMove_);
      break;
    case htMore:
      hideHint();
      emit OnButton(btntMore);
      return;
    case htCaption:
      if (allowMove_ && parentWidget()) {
        track_ = Track::Move;
        // grabOffset_ is the pointer's offset from the form's top-left in parent coordinates, and
        // mouseMoveEvent keeps that offset while moving.
        grabOffset_ = mapToParent(pos) - this->pos();
      }
      break;
    case htBottomRight:
      if (allowSize_ && parentWidget()) {
        track_ = Track::Size;
        // The resize keeps the pointer position and size at the start, and mouseMoveEvent adds the
        // pointer's movement to that size.
        grabStart_ = mapToParent(pos);
        sizeStart_ = size();
      }
      break;
    default:
      QFrame::mousePressEvent(e);
      return;
  }
  // Shared by the handled cases that do not return early: drop the hint and consume the press.
  hideHint();
  e->accept();
}

void TSMDIForm::mouseMoveEvent(QMouseEvent* e) {
  const QPoint pos = e->position().toPoint();
  // While a move or resize is in progress, hit testing, hot tracking and hints are skipped.
  if (track_ != Track::None && parentWidget()) {
    const QPoint at = mapToParent(pos);
    if (track_ == Track::Move) {
      setBounds(QRect(at - grabOffset_, size()));
    } else {
      const QSize min = minimumSize();
      // Sizes never go below the minimum; starting at a width of 200, dragging 300 px left gives
      // max(min, -100), which is the minimum width.
      const QSize s(std::max(min.width(), sizeStart_.width() + at.x() - grabStart_.x()),
                    std::max(min.height(), sizeStart_.height() + at.y() - grabStart_.y()));
      setBounds(QRect(this->pos(), s));
    }
    e->accept();
    return;
  }
  const int hit = hitTest(pos);
  // A pressed button looks pressed only while the pointer is over it; moving off and back toggles
  // the look.
  if (pressedHit_ != htNowhere) {
    const auto bt = ButtonOfHitCode(pressedHit_);
    const bool inside = bt && buttonRect(*bt).contains(pos);
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      update(captionRect());
    }
  }
  setCursor(hit == htBottomRight ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  setHot(hit, e->globalPosition().toPoint());
  QFrame::mouseMoveEvent(e);
}

void TSMDIForm::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    // Any left release ends a move or resize, and a pressed minimise or maximise button only loses
    // its pressed look.
    track_ = Track::None;
    if (pressedHit_ != htNowhere) {
      // Released over minimise or maximise: a child window has neither state.
      pressedHit_ = htNowhere;
      pressedInside_ = false;
      update(captionRect());
    }
  }
  QFrame::mouseReleaseEvent(e);
}

void TSMDIForm::mouseDoubleClickEvent(QMouseEvent* e) {
  const int hit = hitTest(e->position().toPoint());
  // A double-click on the system menu button closes the form.
  if (e->button() == Qt::LeftButton && hit == htSysMenu) {
    close();
    return;
  }
  if (e->button() == Qt::LeftButton && hit == htCaption) {
    // A caption double-click cancels the move started by its first press and acts like the More
    // button.
    track_ = Track::None;
    emit OnButton(btntMore);
    return;
  }
  QFrame::mouseDoubleClickEvent(e);
}

// Leaving the form clears the hot button and the hint.
void TSMDIForm::leaveEvent(QEvent* e) {
  if (hotHit_ != htNowhere) {
    hotHit_ = htNowhere;
    update(captionRect());
  }
  hideHint();
  QFrame::leaveEvent(e);
}

void TSMDIForm::keyPressEvent(QKeyEvent* e) {
  // Alt+Space opens the system menu, but only when the style has one.
  if (e->key() == Qt::Key_Space && (e->modifiers() & Qt::AltModifier) && style_.sysMenu) {
    showSystemMenu();
    return;
  }
  QFrame::keyPressEvent(e);
}

void TSMDIForm::moveEvent(QMoveEvent* e) {
  QFrame::moveEvent(e);
  // A TLayoutSurface parent recomputes its minimum size, so its scroll bars still reach this form
  // after the move; resizeEvent does the same after a resize.
  if (auto* s = qobject_cast<TLayoutSurface*>(parentWidget())) s->UpdateExtent();
}

void TSMDIForm::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  if (auto* s = qobject_cast<TLayoutSurface*>(parentWidget())) s->UpdateExtent();
}

void TSMDIForm::hideEvent(QHideEvent* e) {
  // Hiding drops the hint and ends any move or resize that is in progress.
  hideHint();
  track_ = Track::None;
  QFrame::hideEvent(e);
}

}  // namespace zk::ui
