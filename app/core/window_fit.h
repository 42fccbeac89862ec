#pragma once
// Where the main window goes on its screen, free of widgets: a wanted client
// area, the frame the window manager draws around it and the screen's work
// area give the client area that is placed. A window the user cannot reach
// (a title bar above the screen, a status bar below it) is never the
// result: the frame is kept in the work area as far as the fit asks, and the
// window's minimum size gives way where the work area cannot hold it. On a
// desktop of several screens a stored place is kept on the screen that
// shows it; and a placement made again (once the window manager draws
// another frame than the one it counted with) never undoes a move of the
// user's.
#include <vector>

namespace zk {

struct TLayoutRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const TLayoutRect&) const = default;
};

struct TLayoutSize {
  int width = 0;
  int height = 0;
};

// What the window manager adds around a top-level window's client area
// (the title bar is the top); all 0 while the window has not been framed.
struct TFrameMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const TFrameMargins&) const = default;
};

enum class TWindowFit {
  // The whole frame, title bar and lower edge, lies in the work area; the
  // size gives way where it would not.
  kWholeFrame,
  // The size is kept; the title bar lies in the work area (across its whole
  // width where the work area is wide enough), so the window can always be
  // moved. A window larger than the work area runs off its right and bottom
  // edges.
  kTitleBar,
};

struct TMainPlacement {
  TLayoutRect client;    // wanted client area; a size below the minimum asks for the minimum
  bool centreX = false;  // the frame centred across the work area instead of client.x
  bool centreY = false;  // likewise down it instead of client.y
  TWindowFit fit = TWindowFit::kTitleBar;
};

// The window's minimum client size on a work area: the wanted minimum,
// less where the work area with the frame around it is smaller.
TLayoutSize MinimumClientOn(const TLayoutRect& work, const TFrameMargins& frame, TLayoutSize minimum);

// The client area the window gets: the wanted size (at least the minimum
// as MinimumClientOn gives it), centred or at the wanted place, kept in
// the work area as the fit says.
TLayoutRect PlaceMainWindow(const TLayoutRect& work, const TFrameMargins& frame, const TMainPlacement& wanted,
                            TLayoutSize minimum);

// The work area a placement is kept in, of the desktop's screens (side by
// side, above each other, in any order): a stored place goes on the screen
// that shows the most of the frame there, so a layout saved on another
// screen than the first comes back on it; a centred place, or one that no
// screen shows (its screen is gone), on the screen the window is on now.
TLayoutRect PlacementWorkArea(const std::vector<TLayoutRect>& screens, const TLayoutRect& current,
                              const TFrameMargins& frame, const TMainPlacement& wanted, TLayoutSize minimum);

// What becomes of a placement when the window shows itself again (shown,
// moved, resized, maximized, framed anew). The placement counted with the
// frame the window had then (none before the window manager first framed
// it; the maximized window's while a layout restores it), so it is made
// again where the frame now differs, as long as the window is where the
// placement put it. A window found elsewhere or in another size was moved
// or sized since, by the user or the window manager: the place is theirs
// and the placement is done; so it is once the window manager places the
// window itself (maximized, full screen).
enum class TPlacementNext {
  kHold,        // nothing to do yet
  kPlaceAgain,  // made again with the frame the window has now
  kDone,        // given up: the window stays as it is
};
TPlacementNext AfterPlacement(const TLayoutRect& placed, const TFrameMargins& countedWith,
                              const TLayoutRect& clientNow, const TFrameMargins& frameNow,
                              bool placedByWindowManager);

}  // namespace zk
