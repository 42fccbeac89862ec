/*
 * Implements the balloon popup. Every setter stores a value and calls Place, which measures the
 * title, icon and adopted controls and asks the layout functions for a window rectangle and arrow
 * side. It then moves the children, shapes the window with a mask and draws a one-pixel outline
 * into frame_. Showing installs an application-wide event filter that hides the balloon on a click
 * in another window or when the application goes inactive, and hiding removes that filter again.
 * Each placement rearms the hide timer from the duration.
 */
#include "ui/controls/balloon.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <vector>

#include "ui/qcolor.h"

namespace zk::ui {

TBalloon::TBalloon(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      title_(new QLabel(this)),
      iconLabel_(new QLabel(this)) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName(QStringLiteral("Balloon"));
  setAutoFillBackground(false);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clInfoBk));
  pal.setColor(QPalette::WindowText, ToQColor(clInfoText));
  setPalette(pal);
  // The interval stays 0 and the timer unstarted until a placement applies the duration.
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &TBalloon::TimerExpired);
  title_->setObjectName(QStringLiteral("lbTitle"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  iconLabel_->setObjectName(QStringLiteral("imgIcon"));
  // Until an icon is loaded the label keeps this 16×16 size, and ArrangeBalloon still reserves
  // that space beside the title.
  iconLabel_->resize(16, 16);
  icon_ = QImage(16, 16, QImage::Format_ARGB32_Premultiplied);
  icon_.fill(Qt::transparent);
}

TBalloon::~TBalloon() {
  if (filtering_) qApp->removeEventFilter(this);
}

void TBalloon::Adopt(QWidget* control) {
  if (!control) return;
  // Reparenting makes the balloon own the control; the next Place moves it below the title and the
  // controls adopted earlier.
  control->setParent(this);
  control->move(0, 0);
  control->show();
  adopted_.emplace_back(control);
}

void TBalloon::LoadIcon(const QImage& image) {
  if (image.isNull()) return;
  icon_ = image;
  iconLabel_->setPixmap(QPixmap::fromImage(image));
  iconLabel_->resize(image.size());
}

bool TBalloon::LoadIcon(const QString& resourceName, const QString& prefix) {
  // For example, prefix "BLN_" and name "INFO" read the resource :/zk/artwork/BLN_INFO.
  const QImage img(QStringLiteral(":/zk/artwork/") + prefix + resourceName);
  if (img.isNull()) return false;
  LoadIcon(img);
  return true;
}

void TBalloon::SetAlignControl(QWidget* w) {
  alignControl_ = w;
  Place();
}
void TBalloon::SetAlignH(TBalloonAlignH v) {
  alignH_ = v;
  Place();
}
void TBalloon::SetAlignV(TBalloonAlignV v) {
  alignV_ = v;
  Place();
}
void TBalloon::SetArrowPos(TBalloonArrowPosHV v) {
  arrowPos_ = v;
  Place();
}
void TBalloon::SetAndPlace(int& field, int v) {
  field = v;
  Place();
}
void TBalloon::SetArrowHeight(int v) { SetAndPlace(props_.arrowHeight, v); }
void TBalloon::SetArrowWidth(int v) { SetAndPlace(props_.arrowWidth, v); }
void TBalloon::SetArrowDisposition(int v) { SetAndPlace(props_.arrowDisposition, v); }
void TBalloon::SetPadding(int v) { SetAndPlace(props_.padding, v); }
void TBalloon::SetRounding(int v) { SetAndPlace(props_.rounding, v); }

void TBalloon::SetControlPosX(int v) {
  // An unchanged value returns early, so it neither lays the balloon out again nor restarts the
  // timer.
  if (controlPos_.x() == v) return;
  controlPos_.setX(v);
  Place();
}

void TBalloon::SetControlPosY(int v) {
  if (controlPos_.y() == v) return;
  controlPos_.setY(v);
  Place();
}

QRect TBalloon::ScreenRect() const {
  QScreen* s = nullptr;
  if (alignControl_) s = alignControl_->screen();
  if (!s) s = QGuiApplication::screenAt(controlPos_);
  if (!s) s = QGuiApplication::primaryScreen();
  // Tries the aligned control's screen, then the screen under the anchor, then the primary screen;
  // the fixed rectangle is used only when there is no screen at all.
  return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

void TBalloon::Place() {
  QRect control;
  if (alignControl_) {
    control = QRect(alignControl_->mapToGlobal(QPoint(0, 0)), alignControl_->size());
    // With an align control the anchor is recomputed from the control's current global rectangle
    // on every placement, overwriting any ControlPosX/Y set before.
    controlPos_ = BalloonAnchor(control, alignH_, alignV_);
  }
  title_->setText(caption_);
  title_->adjustSize();
  BalloonContent c;
  c.hasCaption = !caption_.isEmpty();
  c.title = title_->size();
  c.icon = iconLabel_->size();
  for (const auto& w : adopted_) {
    // Deleted adopted controls are skipped here and in the move loop below, so the k-th position
    // matches the k-th live control.
    if (!w) continue;
    if (auto* label = qobject_cast<QLabel*>(w.data())) label->adjustSize();
    c.controls.push_back(w->size());
  }
  std::vector<QRect> clear;
  // The align control itself and hidden widgets are never obstacles; when nothing is left to
  // avoid, the plain layout is used.
  for (const auto& w : keepClear_)
    if (w && w != alignControl_ && w->isVisible())
      clear.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
  const BalloonLayout l =
      alignControl_ && !clear.empty()
          ? LayoutBalloonClearOf(control, c, props_, {alignH_, alignV_}, ScreenRect(), clear)
          : LayoutBalloon(controlPos_, c, props_, {alignH_, alignV_}, ScreenRect());
  // The layout may flip the arrow to stay on screen; storing the flipped side makes Shape and the
  // next placement use it.
  controlPos_ = l.anchor;
  arrowPos_ = l.arrowPos;
  title_->move(l.content.title);
  iconLabel_->move(l.content.icon);
  title_->setVisible(l.content.titleShown);
  iconLabel_->setVisible(l.content.titleShown);
  size_t k = 0;
  for (const auto& w : adopted_)
    if (w) w->move(l.content.controls[k++]);
  setGeometry(l.window);
  // The mask is the rounded body united with the arrow, so the window is painted and clicked only
  // inside that outline.
  const QRegion region(Shape().toFillPolygon().toPolygon(), Qt::WindingFill);
  setMask(region);
  // The frame: every pixel of the region with a neighbour outside it.
  frame_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  frame_.fill(Qt::transparent);
  const int W = width(), H = height();
  // in is a W×H grid holding 1 for each pixel the region covers.
  std::vector<uint8_t> in(static_cast<size_t>(W) * static_cast<size_t>(std::max(H, 0)), 0);
  for (const QRect& r : region.intersected(rect()))
    for (int y = r.top(); y <= r.bottom(); ++y)
      std::fill_n(in.begin() + y * W + r.left(), r.width(), uint8_t{1});
  auto inside = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < W && y < H && in[static_cast<size_t>(y * W + x)];
  };
  // A covered pixel whose left, right, upper or lower neighbour is uncovered or off the window
  // turns opaque black; in a plain 10×5 rectangle the border pixels are set and the inner 8×3 stay
  // transparent.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (inside(x, y) && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
        frame_.setPixel(x, y, 0xFF000000u);
  timer_.setInterval(duration_);
  // A duration of 0 stops the timer, so the balloon stays until it is clicked or the focus goes
  // elsewhere.
  if (duration_ > 0)
    timer_.start();
  else
    timer_.stop();
  update();
}

void TBalloon::TimerExpired() {
  timer_.stop();
  timer_.setInterval(0);
  hide();
}

void TBalloon::showEvent(QShowEvent* e) {
  Place();  // the window flags keep it on top
  if (!filtering_) {
    // filtering_ keeps the filter from being installed twice, and the destructor removes it if the
    // balloon is destroyed while shown.
    qApp->installEventFilter(this);
    filtering_ = true;
  }
  QWidget::showEvent(e);
}

void TBalloon::hideEvent(QHideEvent* e) {
  if (filtering_) {
    qApp->removeEventFilter(this);
    filtering_ = false;
  }
  QWidget::hideEvent(e);
}

void TBalloon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Filling the whole rectangle is enough because the mask clips painting to the balloon's shape;
  // the outline goes over it.
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.drawImage(0, 0, frame_);
}

void TBalloon::mousePressEvent(QMouseEvent* e) {
  e->accept();
  hide();
}

void TBalloon::changeEvent(QEvent* e) {
  // A balloon cannot be minimised away: it comes back at once.
  if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    setWindowState(windowState() & ~Qt::WindowMinimized);
  QWidget::changeEvent(e);
}

bool TBalloon::eventFilter(QObject* watched, QEvent* e) {
  // The balloon never takes the focus, so losing it is a click elsewhere or
  // the application going to the background.
  if (hideNoFocus_ && isVisible()) {
    if (e->type() == QEvent::ApplicationStateChange &&
        QGuiApplication::applicationState() != Qt::ApplicationActive) {
      TimerExpired();
    } else if (e->type() == QEvent::MouseButtonPress) {
      auto* w = qobject_cast<QWidget*>(watched);
      // A press inside the balloon's own window, adopted controls included, is left to
      // mousePressEvent; a press in any other window hides it.
      if (w && w->window() != this) TimerExpired();
    }
  }
  // The event is never consumed, so the click still reaches the widget it was aimed at.
  return QWidget::eventFilter(watched, e);
}

}  // namespace zk::ui
