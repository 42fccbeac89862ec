#include "app/layout_windows.h"

#include <QGuiApplication>
#include <QScreen>

namespace zk::app {

TLayoutRect ScreenWorkArea(const QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return {0, 0, 0, 0};
  const QRect r = s->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

// ---- main window ----

QSize TMainLayoutWindow::frameExtra() const {
  if (!w_) return {};
  const QRect fg = w_->frameGeometry();
  return {std::max(0, fg.width() - w_->width()), std::max(0, fg.height() - w_->height())};
}

// The main window's place is that of its client area, stored and restored
// alike: a layout is applied before the window is first shown, when the
// window manager's frame is not known yet, so a frame position stored at
// close would come back as the client's and the window would climb by the
// title bar's height at every start. The size stays the frame's, for
// centring.
TLayoutRect TMainLayoutWindow::Bounds() const {
  if (!w_) return {};
  const QRect fg = w_->frameGeometry();
  return {w_->geometry().x(), w_->geometry().y(), fg.width(), fg.height()};
}

void TMainLayoutWindow::SetLeft(int x) {
  if (w_) w_->setGeometry(QRect(QPoint(x, w_->geometry().y()), w_->size()));
}

void TMainLayoutWindow::SetTop(int y) {
  if (w_) w_->setGeometry(QRect(QPoint(w_->geometry().x(), y), w_->size()));
}

void TMainLayoutWindow::SetWidth(int w) { SetClientWidth(w - frameExtra().width()); }

void TMainLayoutWindow::SetHeight(int h) { SetClientHeight(h - frameExtra().height()); }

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
