#include "app/layout_windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <utility>

namespace zk::app {

TLayoutRect ScreenWorkArea(const QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return {0, 0, 0, 0};
  const QRect r = s->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

// ---- main window ----

namespace {
// How often and how long to look for the window manager's frame after a
// place was set before it was known.
constexpr int kSettlePollMs = 50;
constexpr int kSettleTicks = 200;
}  // namespace

TMainLayoutWindow::TMainLayoutWindow(QWidget* window) : w_(window) {
  askedTimer_.setSingleShot(true);
  askedTimer_.setInterval(1000);
  QObject::connect(&askedTimer_, &QTimer::timeout, [this] { asked_.reset(); });
  settleTimer_.setInterval(kSettlePollMs);
  QObject::connect(&settleTimer_, &QTimer::timeout, [this] {
    if (frameKnown() || ++settleTicks_ >= kSettleTicks) settle();
  });
}

bool TMainLayoutWindow::frameKnown() const {
  QWindow* h = shownHandle();
  return h && !h->frameMargins().isNull();
}

void TMainLayoutWindow::remember(std::optional<int>& slot, int value) {
  if (frameKnown() || !w_) return;
  slot = value;
  settleTicks_ = 0;
  settleTimer_.start();
}

void TMainLayoutWindow::settle() {
  settleTimer_.stop();
  asked_.reset();
  const auto left = std::exchange(wantLeft_, std::nullopt), top = std::exchange(wantTop_, std::nullopt),
             width = std::exchange(wantWidth_, std::nullopt),
             height = std::exchange(wantHeight_, std::nullopt);
  // Without a frame after all (no window manager, or one that draws none)
  // the window already is where it was put.
  if (!frameKnown() || w_->isMaximized()) return;
  if (width) SetWidth(*width);
  if (height) SetHeight(*height);
  if (left) SetLeft(*left);
  if (top) SetTop(*top);
}

QWindow* TMainLayoutWindow::shownHandle() const {
  return w_ && w_->isVisible() ? w_->windowHandle() : nullptr;
}

// The window's outer rectangle as the window system has it now: the
// widget's own copy of the frame can lag behind the window manager.
QRect TMainLayoutWindow::outer() const {
  if (QWindow* h = shownHandle()) return h->frameGeometry();
  return w_ ? w_->frameGeometry() : QRect();
}

QSize TMainLayoutWindow::frameExtra() const {
  if (!w_) return {};
  const QRect fg = outer();
  return {std::max(0, fg.width() - w_->width()), std::max(0, fg.height() - w_->height())};
}

TLayoutRect TMainLayoutWindow::Bounds() const {
  if (!w_) return {};
  const QRect fg = outer();
  return {fg.x(), fg.y(), fg.width(), fg.height()};
}

void TMainLayoutWindow::moveOuter(int x, int y) {
  // A shown window is placed by its frame; before it shows, Qt takes the
  // position as the frame's too.
  if (QWindow* h = shownHandle())
    h->setFramePosition(QPoint(x, y));
  else
    w_->move(x, y);
}

QPoint TMainLayoutWindow::placeAsked() const {
  // The window system answers a move a little later: a second coordinate
  // set right after the first builds on what was asked, not on the old place.
  return asked_ ? *asked_ : outer().topLeft();
}

void TMainLayoutWindow::ask(QPoint p) {
  moveOuter(p.x(), p.y());
  asked_ = p;
  askedTimer_.start();
}

void TMainLayoutWindow::SetLeft(int x) {
  if (!w_) return;
  remember(wantLeft_, x);
  ask(QPoint(x, placeAsked().y()));
}

void TMainLayoutWindow::SetTop(int y) {
  if (!w_) return;
  remember(wantTop_, y);
  ask(QPoint(placeAsked().x(), y));
}

void TMainLayoutWindow::SetWidth(int w) {
  remember(wantWidth_, w);
  SetClientWidth(w - frameExtra().width());
}

void TMainLayoutWindow::SetHeight(int h) {
  remember(wantHeight_, h);
  SetClientHeight(h - frameExtra().height());
}

void TMainLayoutWindow::SetClientWidth(int w) {
  if (w_) w_->resize(std::max(w, w_->minimumWidth()), w_->height());
}

void TMainLayoutWindow::SetClientHeight(int h) {
  if (w_) w_->resize(w_->width(), std::max(h, w_->minimumHeight()));
}

int TMainLayoutWindow::MinWidth() const {
  return w_ ? std::max(w_->minimumWidth(), w_->minimumSizeHint().width()) + frameExtra().width() : 0;
}

int TMainLayoutWindow::MinHeight() const {
  return w_ ? std::max(w_->minimumHeight(), w_->minimumSizeHint().height()) + frameExtra().height() : 0;
}

void TMainLayoutWindow::SetMaximized(bool on) {
  if (!w_) return;
  Qt::WindowStates st = w_->windowState();
  st.setFlag(Qt::WindowMaximized, on);
  w_->setWindowState(st);
}

void TMainLayoutWindow::SetVisible(bool on) {
  if (w_) w_->setVisible(on);
}

void TMainLayoutWindow::SetCaption(const std::string& c) {
  if (w_) w_->setWindowTitle(QString::fromStdString(c));
}

void TMainLayoutWindow::Activate() {
  if (!w_) return;
  w_->raise();
  w_->activateWindow();
}

TLayoutRect TMainLayoutWindow::WorkArea() const { return ScreenWorkArea(w_); }

// ---- mini window ----

TLayoutRect TMiniLayoutWindow::Bounds() const {
  if (!f_) return {};
  const QRect g = f_->geometry();
  return {g.x(), g.y(), g.width(), g.height()};
}

void TMiniLayoutWindow::SetLeft(int x) {
  if (f_) f_->move(x, f_->y());
}

void TMiniLayoutWindow::SetTop(int y) {
  if (f_) f_->move(f_->x(), y);
}

void TMiniLayoutWindow::SetWidth(int w) {
  if (f_) f_->resize(std::max(w, f_->minimumWidth()), f_->height());
}

void TMiniLayoutWindow::SetHeight(int h) {
  if (f_) f_->resize(f_->width(), std::max(h, f_->minimumHeight()));
}

void TMiniLayoutWindow::SetVisible(bool on) {
  if (f_) f_->setVisible(on);
}

void TMiniLayoutWindow::SetCaption(const std::string& c) {
  if (f_) f_->setWindowTitle(QString::fromStdString(c));
}

void TMiniLayoutWindow::SetAllowMove(bool on) {
  if (f_) f_->setAllowMove(on);
}

void TMiniLayoutWindow::SetAllowSize(bool on) {
  if (f_) f_->setAllowSize(on);
}

int TMiniLayoutWindow::StackIndex() const {
  if (!f_ || !f_->parentWidget()) return 0;
  // Qt keeps a parent's children in stacking order, bottom first; raise and
  // stackUnder reorder them.
  int i = 0;
  for (const QObject* o : f_->parentWidget()->children()) {
    if (o == f_) return i;
    if (o->isWidgetType()) ++i;
  }
  return i;
}

void TMiniLayoutWindow::Activate() {
  if (f_) f_->ActivateForm();
}

TLayoutRect TMiniLayoutWindow::WorkArea() const { return ScreenWorkArea(f_); }

}  // namespace zk::app
