#include "app/layout_windows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QList>

namespace zk::app {

TLayoutRect ScreenWorkArea(const QWidget* w) {
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return {0, 0, 0, 0};
  const QRect r = s->availableGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

std::vector<TLayoutRect> DesktopWorkAreas(const QWidget* w) {
  std::vector<TLayoutRect> areas;
  const QScreen* own = w ? w->screen() : QGuiApplication::primaryScreen();
  const QList<QScreen*> screens = own ? own->virtualSiblings() : QGuiApplication::screens();
  for (const QScreen* s : screens) {
    const QRect r = s->availableGeometry();
    areas.push_back({r.x(), r.y(), r.width(), r.height()});
  }
  return areas;
}

// ---- main window ----

// Passes the main window's events that may follow a new frame or a new
// screen: its own (shown, moved, resized, maximized) and its native
// window's exposure, which comes once the window manager has framed and
// mapped it.
class TMainLayoutWindow::Watcher : public QObject {
 public:
  explicit Watcher(TMainLayoutWindow& owner) : owner_(owner) {}
  void watchNativeWindow(QWidget* w) {
    QWindow* handle = w->windowHandle();
    if (!handle || handle == native_) return;
    native_ = handle;
    handle->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Show:
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        owner_.windowEvent(e->type());
        break;
      default:
        break;
    }
    return false;
  }

 private:
  TMainLayoutWindow& owner_;
  QPointer<QWindow> native_;
};

TMainLayoutWindow::TMainLayoutWindow(QWidget* window)
    : w_(window),
      minimum_{window ? window->minimumWidth() : 0, window ? window->minimumHeight() : 0},
      watcher_(std::make_unique<Watcher>(*this)) {
  if (!w_) return;
  w_->installEventFilter(watcher_.get());
  watcher_->watchNativeWindow(w_);
  fitMinimum();
}

TMainLayoutWindow::~TMainLayoutWindow() {
  if (w_) w_->removeEventFilter(watcher_.get());
}

TFrameMargins TMainLayoutWindow::frame() const {
  if (!w_) return {};
  const QRect fg = w_->frameGeometry();
  const QRect g = w_->geometry();
  return {std::max(0, g.left() - fg.left()), std::max(0, g.top() - fg.top()),
          std::max(0, fg.right() - g.right()), std::max(0, fg.bottom() - g.bottom())};
}

// The window's place is that of its client area, stored and restored
// alike: a layout is applied before the window is first shown, when the
// window manager's frame is not known yet, so a frame position stored at
// close would come back as the client's and the window would climb by the
// title bar's height at every start. The size stays the frame's.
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

void TMainLayoutWindow::SetWidth(int w) {
  if (!w_) return;
  const TFrameMargins f = frame();
  w_->resize(std::max(w - f.left - f.right, w_->minimumWidth()), w_->height());
}

void TMainLayoutWindow::SetHeight(int h) {
  if (!w_) return;
  const TFrameMargins f = frame();
  w_->resize(w_->width(), std::max(h - f.top - f.bottom, w_->minimumHeight()));
}

void TMainLayoutWindow::PlaceClient(const TMainPlacement& placement) {
  if (!w_) return;
  placement_ = placement;
  place(placement);
}

void TMainLayoutWindow::place(const TMainPlacement& placement) {
  placedWith_ = frame();
  const TLayoutRect work =
      PlacementWorkArea(DesktopWorkAreas(w_), WorkArea(), placedWith_, placement, minimum_);
  fitMinimum(work);
  // Where the window is asked to be, which later events are held against
  // (a window still maximized reports the maximized geometry until the
  // window manager has restored it there). The events the move and resize
  // send on the way are the placement's own.
  placedAt_ = PlaceMainWindow(work, placedWith_, placement, minimum_);
  placing_ = true;
  w_->setGeometry(placedAt_.x, placedAt_.y, placedAt_.width, placedAt_.height);
  placing_ = false;
}

// The window manager draws another frame around a maximized window (often
// a thinner one) than around a normal one. On one work area the minimum
// only goes down, so that it holds the window in each of its states: a
// minimum taken from the thinner frame would grow a restored window past
// the screen's edge. A placement fits it to the work area it places the
// window in, which may be another screen's.
void TMainLayoutWindow::fitMinimum() { fitMinimum(WorkArea()); }

void TMainLayoutWindow::fitMinimum(const TLayoutRect& work) {
  if (!w_) return;
  TLayoutSize m = MinimumClientOn(work, frame(), minimum_);
  if (work == minimumWork_) m = {std::min(m.width, w_->minimumWidth()), std::min(m.height, w_->minimumHeight())};
  minimumWork_ = work;
  if (w_->minimumSize() != QSize(m.width, m.height)) w_->setMinimumSize(m.width, m.height);
}

// The frame a placement counts with is the one Qt last read from the
// window manager, which need not be the frame the window gets: before the
// window first shows there is none, and a layout that restores a maximized
// window is placed before the window manager has restored it, with the
// maximized window's frame (no edges, a thinner title bar), so the title
// bar would start above the screen and the lower edge end below it. The
// placement is made again whenever another frame is read while the window
// is where it was put, which converges on the frame the window manager
// draws. It is done once the window is found moved or sized since (the
// user's place wins over the layout's, also when the frame changes later)
// or maximized (its place is then the window manager's, which restores it
// where it was), and replaced by the next placement.
void TMainLayoutWindow::windowEvent(QEvent::Type type) {
  if (!w_ || placing_) return;
  if (type == QEvent::Show) watcher_->watchNativeWindow(w_);
  fitMinimum();
  const QWindow* handle = w_->windowHandle();
  if (!placement_ || !handle || !handle->isExposed()) return;
  constexpr Qt::WindowStates kPlacedByTheWindowManager = Qt::WindowMaximized | Qt::WindowFullScreen;
  const bool byWindowManager =
      (handle->windowStates() & kPlacedByTheWindowManager) || (w_->windowState() & kPlacedByTheWindowManager);
  const QRect g = w_->geometry();
  switch (AfterPlacement(placedAt_, placedWith_, {g.x(), g.y(), g.width(), g.height()}, frame(), byWindowManager)) {
    case TPlacementNext::kHold:
      break;
    case TPlacementNext::kPlaceAgain: {
      const TMainPlacement again = *placement_;
      place(again);
      break;
    }
    case TPlacementNext::kDone:
      placement_.reset();
      break;
  }
}

int TMainLayoutWindow::MinWidth() const {
  if (!w_) return 0;
  const TFrameMargins f = frame();
  return std::max(w_->minimumWidth(), w_->minimumSizeHint().width()) + f.left + f.right;
}

int TMainLayoutWindow::MinHeight() const {
  if (!w_) return 0;
  const TFrameMargins f = frame();
  return std::max(w_->minimumHeight(), w_->minimumSizeHint().height()) + f.top + f.bottom;
}

void TMainLayoutWindow::SetMaximized(bool on) {
  if (!w_) return;
  if (on) placement_.reset();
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
