/*
 * Geometry of printed pages as pure arithmetic: none of these functions keeps state or touches a
 * device. FitRect does the aspect-ratio fitting that PlaceElement and ComputePageFrame build on.
 * ComputePageFrame turns a printer page into canvas rectangles and scales, and callers then stack
 * elements inside its Content with PlaceElement. LayoutTable only combines cell sizes measured
 * elsewhere.
 */
#include "ui/print/print_geometry.h"

#include <algorithm>
#include <cmath>

namespace zk {

int32_t PrintRound(double v) {
  // NaN or infinity gives 0; clamping to ±2e9 keeps the result inside int32_t, whose limit is
  // about 2.147e9.
  if (!std::isfinite(v)) return 0;
  // nearbyint rounds halves to even in the default rounding mode.
  return int32_t(std::nearbyint(std::clamp(v, -2.0e9, 2.0e9)));
}

TPrintMargins PrintMargins(double left, double top, double right, double bottom) {
  return {left, top, right, bottom};
}

TPrintMargins MarginsToDevice(const TPrintMargins& mm, int32_t xRes, int32_t yRes) {
  // 25.4 mm to the inch, so 10 mm at 600 dpi gives 236.22 pixels; the values stay double so that
  // rounding happens only after any later scaling.
  return {mm.Left * xRes / 25.4, mm.Top * yRes / 25.4, mm.Right * xRes / 25.4, mm.Bottom * yRes / 25.4};
}

// For example, 300 pixels at 600 dpi give 12.7 mm.
double PixelsToMm(int32_t pixels, int32_t res) { return res > 0 ? double(pixels) / res * 25.4 : 0.0; }

TPrintRect FitRect(const TPrintRect& source, const TPrintRect& dest, bool center) {
  const int32_t dw = dest.Width();
  const int32_t dh = dest.Height();
  if (source.IsEmpty() || dw <= 0 || dh <= 0) return {dest.Left, dest.Top, dest.Left, dest.Top};
  const double r = double(source.Width()) / source.Height();
  // Full height is tried first and the width follows the ratio. A 200×100 source in a 300×100 dest
  // gives r = 2 and w = 200, which fits. In a 150×100 dest, w = 200 is too wide, so w = 150 and h
  // = 75.
  int32_t w = PrintRound(dh * r);
  int32_t h = dh;
  if (w > dw) {
    w = dw;
    h = PrintRound(dw / r);
  }
  TPrintRect res{dest.Left, dest.Top, dest.Left + w, dest.Top + h};
  // Integer halving: 101 spare pixels give an offset of 50.
  if (center) res = res.Offset((dw - w) / 2, (dh - h) / 2);
  return res;
}

TPrintRect PlaceElement(int32_t w, int32_t h, const TPrintRect& avail, bool fit, TppcHAlign hAlign,
                        TppcVAlign vAlign) {
  if (w <= 0 || h <= 0) return {};
  const TPrintRect natural{avail.Left, avail.Top, avail.Left + w, avail.Top + h};
  // natural starts at avail's corner, so this intersection only trims its right and bottom edges;
  // the room is the part of w × h that avail still holds.
  const TPrintRect room{std::max(natural.Left, avail.Left), std::max(natural.Top, avail.Top),
                        std::min(natural.Right, avail.Right), std::min(natural.Bottom, avail.Bottom)};
  // No room left below the elements above: the element is dropped.
  if (room.IsEmpty()) return {};
  TPrintRect res = natural;
  // Too big: shrunk to the room with its ratio kept. Fits and fit set: grown to the whole avail.
  // Otherwise the natural size is kept.
  if (room.Width() < w || room.Height() < h)
    res = FitRect(natural, room, false);
  else if (fit)
    res = FitRect(natural, avail, false);
  if (res.IsEmpty()) return {};
  int32_t dx = 0, dy = 0;
  // Offsets are measured against all of avail: a 200-wide element centred in 500 moves by 150.
  if (hAlign == ppchCenter) dx = (avail.Width() - res.Width()) / 2;
  if (hAlign == ppchRight) dx = avail.Width() - res.Width();
  if (vAlign == ppchMiddle) dy = (avail.Height() - res.Height()) / 2;
  if (vAlign == ppchBottom) dy = avail.Height() - res.Height();
  return res.Offset(dx, dy);
}

TPageFrame ComputePageFrame(const TPrintRect& source, const TPrintRect& dest, const TPrintMargins& marginsMm,
                            const TPrinterParams& pp, uint32_t flags, double screenDpi) {
  TPageFrame f;
  TPrintRect p = FitRect(source, dest, true);
  if (flags & kPageFlagPaper) {
    f.Paper = true;
    // Five pixels are taken off the right and bottom so the shadow, offset by 5, stays inside
    // dest.
    p.Right -= 5;
    p.Bottom -= 5;
    f.Shadow = p.Offset(5, 5);
    f.PaperRect = p;
    // The sheet sits one pixel inside the black PaperRect, which leaves a one-pixel frame.
    p = p.Inflated(-1, -1);
  }
  f.Sheet = p;
  // Canvas pixels per printer pixel: a 4960-pixel page shown 496 wide gives 0.1.
  f.Scale = source.Width() > 0 ? double(p.Width()) / source.Width() : 0.0;
  const TPrintMargins m = MarginsToDevice(marginsMm, pp.X_resolution, pp.Y_resolution);
  const double b = f.Scale;
  // Margins go from mm to printer pixels and then to the canvas: 10 mm at 600 dpi is 236.2 × 0.1,
  // which rounds to 24.
  f.MarginRect = {p.Left + PrintRound(m.Left * b), p.Top + PrintRound(m.Top * b),
                  p.Right - PrintRound(m.Right * b), p.Bottom - PrintRound(m.Bottom * b)};
  f.Content = f.MarginRect.Inflated(-1, -1);
  // 3 mm in printer pixels, scaled: 70.87 × 0.1 gives 7.
  f.Gap = PrintRound(3.0 * pp.Y_resolution / 25.4 * b);
  // Screen pixels to canvas pixels: 0.1 × 600 / 96 = 0.625; 0 when screenDpi is 0.
  f.ElementScale = screenDpi > 0 ? b * pp.X_resolution / screenDpi : 0.0;
  return f;
}

TTableLayout LayoutTable(const std::vector<std::vector<TCellSize>>& rows, int32_t minRow) {
  TTableLayout t;
  for (const auto& row : rows) {
    // Each row is at least minRow high, even a row without cells.
    int32_t h = minRow;
    for (size_t c = 0; c < row.size(); ++c) {
      // The columns grow as longer rows appear, so a column's width covers every row that reaches
      // it.
      if (t.ColumnWidths.size() <= c) t.ColumnWidths.push_back(0);
      t.ColumnWidths[c] = std::max(t.ColumnWidths[c], row[c].Width);
      h = std::max(h, row[c].Height);
    }
    t.RowHeights.push_back(h);
    t.Height += h;
  }
  if (!rows.empty())
    for (size_t c = 0; c < rows.back().size(); ++c) t.Width += t.ColumnWidths[c];
  return t;
}

}  // namespace zk
