#include "app/core/layout_actions.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zk::app {

std::string LayoutMenuCaption(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    out.push_back(c);
    if (c == '&') out.push_back('&');
  }
  return out;
}

std::string ProposeLayoutName(const TLayoutManager& mgr) {
  for (int n = 1;; ++n) {
    std::string name = "Custom Layout " + std::to_string(n);
    if (!mgr.FindLayoutByName(name)) return name;
  }
}

std::vector<TCustomLayout*> OfferedLayouts(const TLayoutManager& mgr) {
  std::vector<TCustomLayout*> out;
  for (int i = 0; i < mgr.LayoutCount(); ++i) {
    TCustomLayout* l = mgr.GetLayout(i);
    if (l->LTYPE > 0 && !l->Parent() && (l->Flags & kLayoutVisible)) out.push_back(l);
  }
  return out;
}

std::vector<TCustomLayout*> WindowActionLayouts(const TLayoutManager& mgr) {
  static constexpr std::array<int32_t, 14> kOrder = {25, 12, 17, 21, 23, 18, 22, 24, 26, 19, 20, 13, 14, 27};
  auto rank = [](int32_t type) {
    const auto it = std::find(kOrder.begin(), kOrder.end(), type);
    return static_cast<int>(it - kOrder.begin());  // unknown types after the list
  };
  std::vector<TCustomLayout*> out;
  for (int i = 0; i < mgr.LCCount(); ++i)
    if (TCustomLayout* l = mgr.FindLayoutByLTYPE(mgr.GetLC(i)->LTYPE)) out.push_back(l);
  std::stable_sort(out.begin(), out.end(),
                   [&](const TCustomLayout* a, const TCustomLayout* b) { return rank(a->LTYPE) < rank(b->LTYPE); });
  return out;
}

TCustomLayout* MatchScreenLayout(const TLayoutManager& mgr, const TLayoutRect& workArea) {
  std::vector<TCustomLayout*> candidates;
  for (TCustomLayout* l : OfferedLayouts(mgr)) {
    if (l->Flags & kLayoutMaximized) {
      candidates.assign(1, l);
      break;
    }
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
  const int64_t tallArea = int64_t{tall->Width} * tall->Height;
  const int64_t widestArea = int64_t{widest->Width} * widest->Height;
  return tallArea > widestArea ? tall : widest;
}

void CascadeWindows(TLayoutManager& mgr) {
  TCustomLayout* current = mgr.FindLayoutByLTYPE(kLTypeCurrentLayout);
  if (!current) return;
  mgr.CollectLayout(current);
  int x = 0;
  int y = 0;
  for (int i = 0; i < current->LayoutCount(); ++i) {
    const TCustomLayout* c = current->GetLayout(i);
    TLControl* lc = mgr.FindLCByLTYPE(c->LTYPE);
    if (!lc || !lc->Control || c->LTYPE <= 0) continue;
    ILayoutWindow& w = *lc->Control;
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
  if (tab == "Main" || tab == "Graphs") return 2;
  if (tab == "BandScan") return 4;
  if (tab == "MPX" || tab == "FFT" || tab == "Oscilloscope" || tab == "Stereo Quality") return 1;
  if (tab == "Scheduler") return 11;
  if (tab == "Log View") return 9;
  return 0;
}

}  // namespace zk::app
