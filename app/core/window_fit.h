#pragma once
// Where the main window goes on its screen, free of widgets: a wanted client
// area, the frame the window manager draws around it and the screen's work
// area give the client area that is placed. A window the user cannot reach
// (a title bar above the screen, a status bar below it) is never the
// result: the frame is kept in the work area as far as the fit asks, and the
// window's minimum size gives way where the work area cannot hold it.

namespace zk {

struct TLayoutRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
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

}  // namespace zk
