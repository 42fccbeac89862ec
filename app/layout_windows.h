#pragma once
// The windows the layouts arrange, seen through ILayoutWindow: the main
// window (a top-level form whose outer size includes the frame the window
// manager draws) and a framed mini window on the layout surface, whose place
// in the stacking order is its index among the surface's child widgets.
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/layout_manager.h"
#include "ui/smdi/smdi_form.h"

namespace zk::app {

// The main window keeps itself reachable on its screen: its minimum size
// (the one it has when registered) gives way to a work area that cannot
// hold it; a stored place is kept on the screen of the desktop that shows
// it; and a placement is made again whenever the window manager draws
// another frame than the one it counted with (none before the window first
// shows; the maximized window's while a layout restores it), until the
// window is moved, sized or maximized since, or placed anew.
class TMainLayoutWindow : public ILayoutWindow {
 public:
  explicit TMainLayoutWindow(QWidget* window);
  ~TMainLayoutWindow() override;
  bool IsForm() const override { return true; }
  bool IsMiniWindow() const override { return false; }
  TLayoutRect Bounds() const override;
  void SetLeft(int x) override;
  void SetTop(int y) override;
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  int ClientWidth() const override { return w_ ? w_->width() : 0; }
  int ClientHeight() const override { return w_ ? w_->height() : 0; }
  void PlaceClient(const TMainPlacement& placement) override;
  int MinWidth() const override;
  int MinHeight() const override;
  bool Maximized() const override { return w_ && w_->isMaximized(); }
  void SetMaximized(bool on) override;
  bool Visible() const override { return w_ && !w_->isHidden(); }
  void SetVisible(bool on) override;
  std::string Caption() const override { return w_ ? w_->windowTitle().toStdString() : std::string(); }
  void SetCaption(const std::string& c) override;
  bool AllowMove() const override { return true; }
  void SetAllowMove(bool) override {}
  bool AllowSize() const override { return true; }
  void SetAllowSize(bool) override {}
  int StackIndex() const override { return 0; }
  void Activate() override;
  TLayoutRect WorkArea() const override;

 private:
  class Watcher;
  TFrameMargins frame() const;
  void fitMinimum();
  void fitMinimum(const TLayoutRect& work);
  void place(const TMainPlacement& placement);
  void windowEvent(QEvent::Type type);

  QPointer<QWidget> w_;
  TLayoutSize minimum_;                      // the window's own, where the screen holds it
  TLayoutRect minimumWork_;                  // the work area the minimum was fitted to
  std::optional<TMainPlacement> placement_;  // the last, while it holds
  TFrameMargins placedWith_;                 // the frame it counted with
  TLayoutRect placedAt_;                     // the client area it gave the window
  bool placing_ = false;                     // setting the window's geometry
  std::unique_ptr<Watcher> watcher_;
};

class TMiniLayoutWindow : public ILayoutWindow {
 public:
  explicit TMiniLayoutWindow(ui::TSMDIForm* form) : f_(form) {}
  ui::TSMDIForm* Form() const { return f_; }
  bool IsForm() const override { return false; }
  bool IsMiniWindow() const override { return true; }
  TLayoutRect Bounds() const override;
  void SetLeft(int x) override;
  void SetTop(int y) override;
  void SetWidth(int w) override;
  void SetHeight(int h) override;
  int ClientWidth() const override { return f_ ? f_->width() : 0; }
  int ClientHeight() const override { return f_ ? f_->height() : 0; }
  void PlaceClient(const TMainPlacement&) override {}
  int MinWidth() const override { return f_ ? f_->minimumWidth() : 0; }
  int MinHeight() const override { return f_ ? f_->minimumHeight() : 0; }
  bool Maximized() const override { return false; }
  void SetMaximized(bool) override {}
  bool Visible() const override { return f_ && !f_->isHidden(); }
  void SetVisible(bool on) override;
  std::string Caption() const override { return f_ ? f_->windowTitle().toStdString() : std::string(); }
  void SetCaption(const std::string& c) override;
  bool AllowMove() const override { return f_ && f_->AllowMove(); }
  void SetAllowMove(bool on) override;
  bool AllowSize() const override { return f_ && f_->AllowSize(); }
  void SetAllowSize(bool on) override;
  int StackIndex() const override;
  void Activate() override;
  TLayoutRect WorkArea() const override;

 private:
  QPointer<ui::TSMDIForm> f_;
};

// The available geometry of the screen that holds the widget (the primary
// screen when it has none yet).
TLayoutRect ScreenWorkArea(const QWidget* w);

// The available geometry of each screen of the desktop the widget is on
// (the screens side by side or above each other that make one desktop).
std::vector<TLayoutRect> DesktopWorkAreas(const QWidget* w);

}  // namespace zk::app
