#pragma once
// The window arrangement commands of the action list, free of widgets: the
// layouts they offer, the layout that best fits a screen, tiling and
// cascading the mini windows, and the texts the menus show.
#include <string>
#include <string_view>
#include <vector>

#include "app/core/layout_manager.h"

namespace zk::app {

// A layout name as a menu caption: every "&" doubled so that it shows.
std::string LayoutMenuCaption(std::string_view name);

// "Custom Layout N" with the smallest N >= 1 that no layout is named yet.
std::string ProposeLayoutName(const TLayoutManager& mgr);

// The screen layouts a user may pick: type above 0, no parent, visible.
std::vector<TCustomLayout*> OfferedLayouts(const TLayoutManager& mgr);

// The layouts of the registered windows, in the order of the Panels menu.
std::vector<TCustomLayout*> WindowActionLayouts(const TLayoutManager& mgr);

// A window type's place in the Panels menu's order; types the menu does not
// know come after all it knows.
int WindowActionRank(int32_t type);

// Where windows that are being shown go among the windows already on the
// surface (taken), in turn: a window keeps its own place when that is clear
// of every window; else it goes to the topmost, then leftmost place at or
// below the view's top, within the view's columns, that lies clear of every
// window by the tile gap (a window wider than the view starts at its left
// edge). Below all windows there is always such a place. Each placed window
// counts as taken for the next. The sizes of `shown` are kept.
std::vector<TLayoutRect> PlaceShownWindows(std::vector<TLayoutRect> taken, const std::vector<TLayoutRect>& shown,
                                           const TLayoutRect& view);

// The offered layout that best fits a work area: a maximized one alone when
// there is one; else among those that fit, the widest, unless a taller one
// covers more area. Null when none fits.
TCustomLayout* MatchScreenLayout(const TLayoutManager& mgr, const TLayoutRect& workArea);

// Collects "Current Layout", then moves every visible, movable window of it
// diagonally, 16 pixels apart, starting in the top left corner.
void CascadeWindows(TLayoutManager& mgr);

// Collects "Current Layout", then places its visible windows in rows 3
// pixels apart within clientWidth, the last child first.
void TileWindows(TLayoutManager& mgr, int clientWidth);

// The settings dialog page that belongs to a main tab's caption.
int SettingsPageForTab(std::string_view tabCaption);

}  // namespace zk::app
