/*
 * Turns the window arrangement commands into plain computations over a TLayoutManager. It picks
 * which layouts the menus list and in what order, finds free places for windows being shown, and
 * chooses the layout that fits a work area. It also cascades or tiles the windows of the current
 * layout. CascadeWindows and TileWindows first call CollectLayout, so the layout's children carry
 * the windows' present bounds, visibility and stacking order before any window moves. The
 * placement helpers work only on TLayoutRect values and return new positions without touching any
 * window.
 */
#include "app/core/layout_actions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zk::app {

std::string LayoutMenuCaption(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  // Example: "R&B" becomes "R&&B", which the menu then shows as "R&B" instead of underlining the
  // B.
  for (char c : name) {
    out.push_back(c);
    if (c == '&') out.push_back('&');
  }
  return out;
}

std::string ProposeLayoutName(const TLayoutManager& mgr) {
  // The loop ends because the manager holds finitely many layouts. Names match without regard to
  // case, so with "Custom Layout 1" and "custom layout 2" taken, the result is "Custom Layout 3".
  for (int n = 1;; ++n) {
    std::string name = "Custom Layout " + std::to_string(n);
    if (!mgr.FindLayoutByName(name)) return name;
  }
}

std::vector<TCustomLayout*> OfferedLayouts(const TLayoutManager& mgr) {
  std::vector<TCustomLayout*> out;
  // Follows the manager's list order, and children are skipped because they have a parent.
  for (int i = 0; i < mgr.LayoutCount(); ++i) {
    TCustomLayout* l = mgr.GetLayout(i);
    if (l->LTYPE > 0 && !l->Parent() && (l->Flags & kLayoutVisible)) out.push_back(l);
  }
  return out;
}

int WindowActionRank(int32_t type) {
  static constexpr std::array<int32_t, 14> kOrder = {25, 12, 17, 21, 23, 18, 22, 24, 26, 19, 20, 13, 14, 27};
  // std::find returns end() for a type not in the list, so every unknown type ranks 14 and they
  // all tie. Example: type 12 ranks 1.
  const auto it = std::find(kOrder.begin(), kOrder.end(), type);
  return static_cast<int>(it - kOrder.begin());  // unknown types after the list
}

std::vector<TCustomLayout*> WindowActionLayouts(const TLayoutManager& mgr) {
  std::vector<TCustomLayout*> out;
  // Each registered window contributes the first layout in the manager with its type, top-level or
  // child. Windows without any such layout are left out.
  for (int i = 0; i < mgr.LCCount(); ++i)
    if (TCustomLayout* l = mgr.FindLayoutByLTYPE(mgr.GetLC(i)->LTYPE)) out.push_back(l);
  // A stable sort keeps registration order among equal ranks, which includes all the unknown
  // types.
  std::stable_sort(out.begin(), out.end(), [](const TCustomLayout* a, const TCustomLayout* b) {
    return WindowActionRank(a->LTYPE) < WindowActionRank(b->LTYPE);
  });
  return out;
}

namespace {

constexpr int kTileGap = 3;

// Whether a and b share a pixel once b is grown by `gap` on every side.
bool Overlaps(const TLayoutRect& a, const TLayoutRect& b, int gap) {
  // The comparisons are strict, so with gap 0 rectangles that only touch do not overlap. Example:
  // a at x 0 with width 10 and b at x 10 share no pixel; with gap 3, b's left reaches 7 and they
  // overlap.
  return a.x < b.x + b.width + gap && b.x - gap < a.x + a.width && a.y < b.y + b.height + gap &&
         b.y - gap < a.y + a.height;
}

bool ClearOf(const TLayoutRect& r, const std::vector<TLayoutRect>& taken, int gap) {
  return std::none_of(taken.begin(), taken.end(), [&](const TLayoutRect& t) { return Overlaps(r, t, gap); });
}

}  // namespace

std::vector<TLayoutRect> PlaceShownWindows(std::vector<TLayoutRect> taken, const std::vector<TLayoutRect>& shown,
                                           const TLayoutRect& view) {
  std::vector<TLayoutRect> out;
  out.reserve(shown.size());
  for (TLayoutRect r : shown) {
    // A window keeps its own place when that place is on the surface (not negative) and overlaps
    // nothing. Touching a window is allowed here, because the gap is 0.
    if (r.x < 0 || r.y < 0 || !ClearOf(r, taken, 0)) {
      // Places start at the view's left and top edges and right of or below
      // a window; the lowest of those below a window clears them all.
      std::vector<int> xs{view.x}, ys{view.y};
      for (const TLayoutRect& t : taken) {
        xs.push_back(t.x + t.width + kTileGap);
        ys.push_back(t.y + t.height + kTileGap);
      }
      std::sort(xs.begin(), xs.end());
      std::sort(ys.begin(), ys.end());
      // The rightmost start that still keeps the window inside the view. Example: with a view at x
      // 0 of width 800 and a window of width 300, starts up to 500 are tried. A window wider than
      // the view gets lastX equal to view.x.
      const int lastX = std::max(view.x, view.x + view.width - r.width);
      bool placed = false;
      // Rows are searched in the outer loop, so the first clear place found is the topmost one,
      // and within that row the leftmost.
      for (size_t iy = 0; iy < ys.size() && !placed; ++iy) {
        if (ys[iy] < view.y) continue;
        for (size_t ix = 0; ix < xs.size() && !placed; ++ix) {
          if (xs[ix] < view.x || xs[ix] > lastX) continue;
          const TLayoutRect at{xs[ix], ys[iy], r.width, r.height};
          if (ClearOf(at, taken, kTileGap)) {
            r = at;
            placed = true;
          }
        }
      }
    }
    // Whatever place was chosen becomes taken, so later windows in `shown` avoid this one.
    taken.push_back(r);
    out.push_back(r);
  }
  return out;
}

TCustomLayout* MatchScreenLayout(const TLayoutManager& mgr, const TLayoutRect& workArea) {
  std::vector<TCustomLayout*> candidates;
  for (TCustomLayout* l : OfferedLayouts(mgr)) {
    // The first maximized layout in offered order wins outright and replaces any candidates
    // already gathered.
    if (l->Flags & kLayoutMaximized) {
      candidates.assign(1, l);
      break;
    }
    // A layout fits when the work area holds its size less the frame, which is its client size.
    if (workArea.width >= l->Width - kLayoutFrameWidth && workArea.height >= l->Height - kLayoutFrameHeight)
      candidates.push_back(l);
  }
  if (candidates.empty()) return nullptr;
  TCustomLayout* widest = candidates.front();
  TCustomLayout* tall = candidates.front();
  for (size_t i = 1; i < candidates.size(); ++i) {
    TCustomLayout* c = candidates[i];
    if (c->Width > widest->Width) widest = c;
    if (c->Height > widest->Height) tall = c;
  }
  // The areas are computed in 64 bits so the products cannot overflow int. On equal areas the
  // widest is returned.
  const int64_t tallArea = int64_t{tall->Width} * tall->Height;
  const int64_t widestArea = int64_t{widest->Width} * widest->Height;
  return tallArea > widestArea ? tall : widest;
}

void CascadeWindows(TLayoutManager& mgr) {
  TCustomLayout* current = mgr.FindLayoutByLTYPE(kLTypeCurrentLayout);
  if (!current) return;
  // Collecting first refreshes the children's bounds, visibility and order (by stack index) from
  // the live windows.
  mgr.CollectLayout(current);
  int x = 0;
  int y = 0;
  for (int i = 0; i < current->LayoutCount(); ++i) {
    const TCustomLayout* c = current->GetLayout(i);
    TLControl* lc = mgr.FindLCByLTYPE(c->LTYPE);
    // Types of 0 or below and windows that are not registered are skipped.
    if (!lc || !lc->Control || c->LTYPE <= 0) continue;
    ILayoutWindow& w = *lc->Control;
    // Hidden windows and mini windows that may not move stay where they are, and they take no
    // diagonal step.
    if (!w.Visible() || (w.IsMiniWindow() && !w.AllowMove())) continue;
    w.SetLeft(x);
    w.SetTop(y);
    x += 16;
    y += 16;
  }
}

void TileWindows(TLayoutManager& mgr, int clientWidth) {
  TCustomLayout* current = mgr.FindLayoutByLTYPE(kLTypeCurrentLayout);
  if (!current) return;
  mgr.CollectLayout(current);
  constexpr int kGap = 3;
  int x = 0;
  int y = 0;
  int h = 0;
  for (int i = current->LayoutCount() - 1; i >= 0; --i) {
    const TCustomLayout* c = current->GetLayout(i);
    TLControl* lc = mgr.FindLCByLTYPE(c->LTYPE);
    if (!lc || !lc->Control || c->LTYPE <= 0) continue;
    ILayoutWindow& w = *lc->Control;
    if (w.Visible()) {
      const TLayoutRect b = w.Bounds();
      // When the window would run past clientWidth, the next row starts below the tallest window
      // of the current row. Example: with clientWidth 500 and three windows 200 wide, the first
      // two go to x 0 and x 203. The third would need 406+203 > 500, so it wraps to x 0 at y =
      // height + 3.
      if (x + b.width + kGap > clientWidth) {
        x = 0;
        y += h + kGap;
        h = 0;
      }
      w.SetLeft(x);
      w.SetTop(y);
      x += b.width + kGap;
      h = std::max(h, b.height);
    }
    if (x > clientWidth) {
      x = 0;
      y += h + kGap;
      h = 0;
    }
  }
}

int SettingsPageForTab(std::string_view tab) {
  // Captions must match exactly, including case. Any other caption gives page 0.
  if (tab == "Main" || tab == "Graphs") return 2;
  if (tab == "BandScan") return 4;
  if (tab == "MPX" || tab == "FFT" || tab == "Oscilloscope" || tab == "Stereo Quality") return 1;
  if (tab == "Scheduler") return 11;
  if (tab == "Log View") return 9;
  return 0;
}

}  // namespace zk::app
