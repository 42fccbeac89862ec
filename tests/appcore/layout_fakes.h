/*
 * Gives the layout code a window whose state is plain public fields, so a test can set geometry,
 * flags and work area directly and read back what the layout code changed. Windows given a
 * FakeLayoutStack append themselves to its order when built; StackIndex reports their position and
 * Activate moves them to the end. Without a stack, StackIndex is 0 and Activate only counts calls.
 */
#pragma once
// A window as the layouts see it, without widgets: geometry, state and a
// place in a shared stacking order that Activate moves to the top.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/core/layout_manager.h"

namespace zk::app {

// Owned by the test; windows keep only a pointer and dereference it in StackIndex and Activate, so
// the stack must outlive them.
struct FakeLayoutStack {
  std::vector<const void*> order;  // bottom to top
};

class FakeLayoutWindow : public ILayoutWindow {
 public:
  FakeLayoutWindow(bool form, bool mini, FakeLayoutStack* stack = nullptr) : form_(form), mini_(mini), stack_(stack) {
    if (stack_) stack_->order.push_back(this);
  }
  bool IsForm() const override { return form_; }
  bool IsMiniWindow() const override { return mini_; }
  TLayoutRect Bounds() const override { return bounds; }
  void SetLeft(int x) override { bounds.x = x; }
  void SetTop(int y) override { bounds.y = y; }
  void SetWidth(int w) override { bounds.width = w; }
  void SetHeight(int h) override { bounds.height = h; }
  // Client size is the outer size less the frame margins on both sides.
  int ClientWidth() const override { return bounds.width - frame.left - frame.right; }
  int ClientHeight() const override { return bounds.height - frame.top - frame.bottom; }
  // As the main window: its place is its client area's, its size the frame's.
  void PlaceClient(const TMainPlacement& p) override {
    placed = p;
    const TLayoutRect r = PlaceMainWindow(workArea, frame, p, {minW, minH});
    // PlaceMainWindow yields the client rectangle; its x and y are kept, and the margins are added
    // back so the stored bounds hold the outer size.
    bounds = {r.x, r.y, r.width + frame.left + frame.right, r.height + frame.top + frame.bottom};
  }
  int MinWidth() const override { return minW; }
  int MinHeight() const override { return minH; }
  bool Maximized() const override { return maximized; }
  void SetMaximized(bool on) override { maximized = on; }
  bool Visible() const override { return visible; }
  void SetVisible(bool on) override { visible = on; }
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  bool AllowMove() const override { return allowMove; }
  void SetAllowMove(bool on) override { allowMove = on; }
  bool AllowSize() const override { return allowSize; }
  void SetAllowSize(bool on) override { allowSize = on; }
  // Counted from the bottom, so the last activated window has the highest index.
  int StackIndex() const override {
    if (!stack_) return 0;
    const auto it = std::find(stack_->order.begin(), stack_->order.end(), this);
    return static_cast<int>(it - stack_->order.begin());
  }
  void Activate() override {
    ++activations;
    if (!stack_) return;
    auto& o = stack_->order;
    // Erasing before the push keeps each window in the order once; activating the top window
    // leaves the order unchanged.
    o.erase(std::remove(o.begin(), o.end(), this), o.end());
    o.push_back(this);
  }
  TLayoutRect WorkArea() const override { return workArea; }

  TLayoutRect bounds{5, 6, 300, 200};
  TLayoutRect workArea{0, 0, 1280, 1024};
  TFrameMargins frame{2, 26, 2, 4};  // what this fake's window manager draws
  TMainPlacement placed;
  int minW = 200;
  int minH = 150;
  bool maximized = false;
  bool visible = true;
  std::string caption;
  bool allowMove = true;
  bool allowSize = true;
  // Raised by every Activate call, with or without a stack.
  int activations = 0;

 private:
  bool form_;
  bool mini_;
  FakeLayoutStack* stack_;
};

}  // namespace zk::app
