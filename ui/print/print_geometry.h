#pragma once
// Geometry of printed pages that needs no painter: millimetres to printer
// pixels, fitting a rectangle into another with its aspect ratio, where an
// element of a page lands, how a page sits in the preview box, and the size
// of a table from its measured cells. The page model in ui/print draws with
// these; they are kept here so that they are tested without a display.
#include <cstdint>
#include <vector>

namespace zk {

// Pixel rectangle with exclusive right and bottom edges.
struct TPrintRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  TPrintRect Offset(int32_t dx, int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  TPrintRect Inflated(int32_t dx, int32_t dy) const { return {Left - dx, Top - dy, Right + dx, Bottom + dy}; }
  bool operator==(const TPrintRect&) const = default;
};

// Millimetres where the user sets them, printer pixels after MarginsToDevice.
struct TPrintMargins {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool operator==(const TPrintMargins&) const = default;
};

// What a printer's page looks like in its own pixels.
struct TPrinterParams {
  int32_t X_resolution = 0;  // pixels per inch across
  int32_t Y_resolution = 0;  // and down
  int32_t PrintOriginX = 0;  // the printable area's offset on the sheet
  int32_t PrintOriginY = 0;
  TPrintRect PageRect;     // the whole sheet
  TPrintRect VisibleRect;  // the printable area, in its own coordinates
  TPrintRect Margins;      // the unprintable border on each side, in pixels
};

enum TppcHAlign : uint8_t { ppchLeft, ppchCenter, ppchRight };
enum TppcVAlign : uint8_t { ppchTop, ppchMiddle, ppchBottom };

// Rounds halves to the even neighbour, as every rounding of page geometry does.
int32_t PrintRound(double v);

TPrintMargins PrintMargins(double left, double top, double right, double bottom);
// Each margin × resolution / 25.4; left and right across, top and bottom down.
TPrintMargins MarginsToDevice(const TPrintMargins& mm, int32_t xRes, int32_t yRes);
// Pixels to millimetres at a resolution (0 for a resolution of 0).
double PixelsToMm(int32_t pixels, int32_t res);

// The largest rectangle with source's aspect ratio inside dest, at dest's
// top-left corner, or centred in dest. An empty source or dest gives an empty
// rectangle at dest's corner.
TPrintRect FitRect(const TPrintRect& source, const TPrintRect& dest, bool center);

// Where an element of natural size w × h lands in the available rectangle:
// nothing (empty) when it has no size or no room is left; shrunk to the room
// with its aspect ratio kept; grown to the room's width or height when fit is
// set; then aligned within the whole available rectangle.
TPrintRect PlaceElement(int32_t w, int32_t h, const TPrintRect& avail, bool fit, TppcHAlign h_align,
                        TppcVAlign v_align);

// Flag set of DrawPage.
inline constexpr uint32_t kPageFlagPaper = 1;    // page frame and shadow
inline constexpr uint32_t kPageFlagMargins = 2;  // dashed margin outline

// How a page of printer source S sits in destination D.
struct TPageFrame {
  bool Paper = false;
  TPrintRect Shadow;        // filled black under the paper (with Paper)
  TPrintRect PaperRect;     // filled black, its inside white (with Paper)
  TPrintRect Sheet;         // the page on the canvas
  double Scale = 0;         // canvas pixels per printer pixel
  TPrintRect MarginRect;    // the content area before its 1-pixel inset
  TPrintRect Content;       // where header, footer, notes and elements go
  int32_t Gap = 0;          // between stacked parts: 3 mm
  double ElementScale = 0;  // element and font sizes are screen pixels
};

// marginsMm: the user's margins; screenDpi: the pixels per inch element sizes
// are given in.
TPageFrame ComputePageFrame(const TPrintRect& source, const TPrintRect& dest, const TPrintMargins& marginsMm,
                            const TPrinterParams& pp, uint32_t flags, double screenDpi);

// One measured table cell.
struct TCellSize {
  int32_t Width = 0;
  int32_t Height = 0;
};
struct TTableLayout {
  std::vector<int32_t> ColumnWidths;  // the widest cell of each column over all rows
  std::vector<int32_t> RowHeights;    // the highest cell of each row, at least minRow
  int32_t Width = 0;                  // the columns that the last row has
  int32_t Height = 0;
};
TTableLayout LayoutTable(const std::vector<std::vector<TCellSize>>& rows, int32_t minRow);

}  // namespace zk
