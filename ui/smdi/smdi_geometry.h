#pragma once
// The geometry of a framed child window, as plain functions: where its
// caption and caption buttons lie, what a point hits, and where a move or a
// resize is allowed to put it among its siblings. Coordinates are the
// window's own (hit tests) or its parent's (bounds).
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/enum_set.h"

namespace zk::ui {

// Caption buttons; the order is used as an index.
enum TButtonType : uint8_t { btntSysMenu, btntMax, btntMin, btntClose, btntLock, btntMore };
inline constexpr int kButtonTypeCount = 6;
using TButtonTypeSet = EnumSet<TButtonType, uint8_t>;
inline constexpr TButtonTypeSet kDefaultHeaderIcons{btntClose, btntLock, btntMore};

inline constexpr int kTitleBarSize = 17;
inline constexpr int kSnapBuffer = 10;    // snap distance
inline constexpr int kSnapGap = 3;        // gap left beside a sibling after a snap
inline constexpr int kResizeCorner = 10;  // the bottom-right square that resizes

// What a point of the window is (the values follow the system's hit codes).
enum THitCode : int {
  htNowhere = 0,
  htClient = 1,
  htCaption = 2,
  htSysMenu = 3,
  htMinButton = 8,
  htMaxButton = 9,
  htBottomRight = 17,
  htBorder = 18,
  htClose = 20,
  htLock = 117,
  htMore = 118,
};

// The window's style bits that decide which system buttons it has.
struct TSMDIStyle {
  bool sysMenu = false;
  bool maxBox = false;
  bool minBox = false;
  bool maximized = false;  // never set by the window itself; draws the restore glyph
  int frame = 1;           // border width in pixels
};

// The caption: the window inset by its border, titleBarSize high.
QRect CaptionRect(QSize window, const TSMDIStyle& style, int titleBarSize = kTitleBarSize);
// The client area below the caption.
QRect ClientRect(QSize window, const TSMDIStyle& style, int titleBarSize = kTitleBarSize);

// A button's slot: 0 not shown; left-hand slots count from the left edge
// (system menu, then more), right-hand ones from the right (close, lock,
// maximise, minimise). A hidden button passes its position to the next.
int ButtonSlot(TButtonType bt, const TSMDIStyle& style, TButtonTypeSet icons);
bool IsLeftButton(TButtonType bt);
// The button's square in the caption; empty when it is not shown.
QRect ButtonRect(TButtonType bt, const QRect& caption, const TSMDIStyle& style, TButtonTypeSet icons,
                 int titleBarSize = kTitleBarSize);
THitCode ButtonHitCode(TButtonType bt);
std::optional<TButtonType> ButtonOfHitCode(int hit);

// What a point (window coordinates) hits: the caption and its buttons, the
// client area, the border, and, regardless of the rest, the bottom-right
// 10 x 10 corner while the window may be resized.
THitCode HitTest(QPoint p, QSize window, const TSMDIStyle& style, TButtonTypeSet icons, bool allowSize,
                 int titleBarSize = kTitleBarSize);

// The smallest size a resize may give the window: room for all six buttons.
QSize MinimumTrackSize(int titleBarSize = kTitleBarSize);

// Where proposed bounds (parent coordinates) end up. A window pushed into a
// visible sibling from the sibling's right or lower side by less than buffer
// pixels moves out to 3 pixels beside it; the window is then kept inside
// area (the right and bottom edges win for a window larger than the area);
// a pure move whose left or top edge comes within buffer of the area's left
// or top edge lands on it.
QRect SnapAndClamp(const QRect& proposed, QSize currentSize, const std::vector<QRect>& siblings,
                   const QRect& area, int buffer = kSnapBuffer);

}  // namespace zk::ui
