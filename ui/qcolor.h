#pragma once
// Stored colours keep their integer form ($00BBGGRR, or a system colour with
// the high byte $FF and the system colour index in the low byte) and become
// QColor only at the painting edge.
#include <QColor>
#include <QPalette>

#include "core/colors.h"

namespace zk::ui {

constexpr TColor clSystemColor = 0xFF000000u;
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clDefault = 0x20000000u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clBtnShadow = clSystemColor | 16u;
constexpr TColor clBtnText = clSystemColor | 18u;
constexpr TColor clWindow = clSystemColor | 5u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor clHighlight = clSystemColor | 13u;
constexpr TColor clHighlightText = clSystemColor | 14u;
constexpr TColor clGrayText = clSystemColor | 17u;
constexpr TColor clInfoBk = clSystemColor | 24u;
constexpr TColor clInfoText = clSystemColor | 23u;

// System colours map to the palette's roles; clNone is transparent and
// clDefault the palette's window colour. Any other value is $00BBGGRR.
QColor ToQColor(TColor c, const QPalette& palette);
// The same against the application's palette.
QColor ToQColor(TColor c);

// The stored form of an opaque colour ($00BBGGRR).
inline TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
         (static_cast<TColor>(c.blue()) << 16);
}

}  // namespace zk::ui
