// Page geometry of printouts: fitting, element placement, the page in the
// preview box, margins in printer pixels, table sizes, the page controls'
// plan and the information table.
#include <gtest/gtest.h>

#include "ui/print/print_geometry.h"
#include "ui/print/print_plans.h"

namespace zk {
namespace {

// Rectangles here are given by their four edges, not by size, so R(73, 0, 427, 500) is 354 wide
// and 500 high.
TPrintRect R(int l, int t, int r, int b) { return {l, t, r, b}; }

// A4 into 500 × 500: the scale is min(500/2100, 500/2970) ≈ 0.168, so the width is 2100 × 0.168 ≈
// 353.5, giving 354. Centring splits the spare 146 pixels into 73 on each side. The wide case
// scales by 0.5 to 200 × 50, and (200 − 50)/2 puts it at top 95.
TEST(PrintGeometry, FitRectTable) {
  struct Case {
    TPrintRect src, dst;
    // Chooses whether the fitted rectangle is centred in the spare dimension or left at the
    // destination's top-left.
    bool center;
    TPrintRect want;
  } cases[] = {
      // A4 portrait sheet into a square box: height-bound, centred across.
      {R(0, 0, 2100, 2970), R(0, 0, 500, 500), true, R(73, 0, 427, 500)},
      {R(0, 0, 2100, 2970), R(0, 0, 500, 500), false, R(0, 0, 354, 500)},
      // Wide source: width-bound, centred down.
      {R(0, 0, 400, 100), R(10, 20, 210, 220), true, R(10, 95, 210, 145)},
      // Smaller source grows.
      {R(0, 0, 10, 5), R(0, 0, 100, 100), false, R(0, 0, 100, 50)},
      // Round halves to even: 3 × 0.5 = 1.5 -> 2, 5 × 0.5 = 2.5 -> 2.
      {R(0, 0, 1, 2), R(0, 0, 10, 3), false, R(0, 0, 2, 3)},
      {R(0, 0, 1, 2), R(0, 0, 10, 5), false, R(0, 0, 2, 5)},
      // Nothing to fit, or nowhere to fit it.
      {R(0, 0, 0, 10), R(5, 5, 50, 50), true, R(5, 5, 5, 5)},
      {R(0, 0, 10, 10), R(5, 5, 5, 50), true, R(5, 5, 5, 5)},
  };
  for (const auto& c : cases) {
    const TPrintRect got = FitRect(c.src, c.dst, c.center);
    // The edges are streamed so that a failure shows the rectangle found, not only that it
    // differs.
    EXPECT_EQ(got, c.want) << got.Left << "," << got.Top << "," << got.Right << "," << got.Bottom;
  }
}

TEST(PrintGeometry, PlacementRule) {
  const TPrintRect a = R(100, 200, 1100, 1200);  // 1000 × 1000 left below the elements above
  // ha and va choose where the element sits in the area. fit grows it to the full width, keeping
  // its aspect.
  struct Case {
    const char* what;
    int w, h;
    bool fit;
    TppcHAlign ha;
    TppcVAlign va;
    TPrintRect want;
  } cases[] = {
      {"no size occupies nothing", 0, 50, false, ppchLeft, ppchTop, TPrintRect{}},
      {"natural size at the corner", 300, 100, false, ppchLeft, ppchTop, R(100, 200, 400, 300)},
      {"too large shrinks keeping aspect", 2000, 500, false, ppchLeft, ppchTop, R(100, 200, 1100, 450)},
      {"too high shrinks keeping aspect", 500, 4000, false, ppchLeft, ppchTop, R(100, 200, 225, 1200)},
      {"fit grows to the width", 200, 100, true, ppchLeft, ppchTop, R(100, 200, 1100, 700)},
      {"centred across the whole room", 300, 100, false, ppchCenter, ppchTop, R(450, 200, 750, 300)},
      {"right", 300, 100, false, ppchRight, ppchTop, R(800, 200, 1100, 300)},
      {"middle of the space left", 300, 100, false, ppchLeft, ppchMiddle, R(100, 650, 400, 750)},
      {"bottom", 300, 100, false, ppchLeft, ppchBottom, R(100, 1100, 400, 1200)},
      {"fit and centred", 400, 100, true, ppchCenter, ppchMiddle, R(100, 575, 1100, 825)},
  };
  // Worked cases: 2000 × 500 shrinks by 0.5 to 1000 × 250. 500 × 4000 shrinks by 0.25 to 125 ×
  // 1000. Fitting 400 × 100 gives 1000 × 250, and middling it gives top 200 + (1000 − 250)/2 =
  // 575.
  for (const auto& c : cases) EXPECT_EQ(PlaceElement(c.w, c.h, a, c.fit, c.ha, c.va), c.want) << c.what;
  // No room left at all: dropped, not drawn over the footer.
  EXPECT_TRUE(PlaceElement(300, 100, R(100, 500, 1100, 480), false, ppchLeft, ppchTop).IsEmpty());
}

// Millimetres become pixels as mm / 25.4 × dpi. Left and right use the first dpi (600) and top and
// bottom the second (300): 25.4 mm gives 600, and both 10 mm at 300 and 5 mm at 600 give 118.11.
TEST(PrintGeometry, MarginsInPrinterPixels) {
  const TPrintMargins px = MarginsToDevice(PrintMargins(25.4, 10, 5, 0), 600, 300);
  EXPECT_DOUBLE_EQ(px.Left, 600);
  EXPECT_NEAR(px.Top, 118.110236, 1e-6);
  EXPECT_NEAR(px.Right, 118.110236, 1e-6);
  EXPECT_DOUBLE_EQ(px.Bottom, 0);
  EXPECT_NEAR(PixelsToMm(100, 600), 4.2333333, 1e-6);
  // A zero dpi yields 0 mm rather than a division by zero.
  EXPECT_EQ(PixelsToMm(100, 0), 0);
}

// A4 at 600 dpi: a 4960 × 7016 pixel page whose printable area starts 100 pixels in from each
// side, leaving 4760 × 6816.
TPrinterParams A4Portrait600() {
  TPrinterParams pp;
  pp.X_resolution = pp.Y_resolution = 600;
  pp.PageRect = R(0, 0, 4960, 7016);
  pp.PrintOriginX = pp.PrintOriginY = 100;
  pp.VisibleRect = R(0, 0, 4760, 6816);
  pp.Margins = R(100, 100, 100, 100);
  return pp;
}

TEST(PrintGeometry, PageInThePreviewBox) {
  TPrinterParams pp = A4Portrait600();
  pp.PageRect = R(0, 0, 2100, 2970);
  const TPageFrame f = ComputePageFrame(pp.PageRect, R(0, 0, 500, 500), PrintMargins(10, 10, 10, 10), pp,
                                        kPageFlagPaper | kPageFlagMargins, 96);
  // 354 × 500 at x 73, less the 5-pixel shadow, less the 1-pixel frame.
  EXPECT_EQ(f.PaperRect, R(73, 0, 422, 495));
  EXPECT_EQ(f.Shadow, R(78, 5, 427, 500));
  EXPECT_EQ(f.Sheet, R(74, 1, 421, 494));
  // The scale is the sheet's width inside the frame (421 − 74 = 347) over the paper's 2100.
  EXPECT_DOUBLE_EQ(f.Scale, 347.0 / 2100);
  // 10 mm at 600 dpi = 236.22 px × b = 39.03 -> 39.
  EXPECT_EQ(f.MarginRect, R(74 + 39, 1 + 39, 421 - 39, 494 - 39));
  // The content area lies one pixel inside the margin rectangle on each side.
  EXPECT_EQ(f.Content, f.MarginRect.Inflated(-1, -1));
  // The gap is 3 mm in printer pixels (about 70.87) times the preview scale (about 0.165), which
  // is about 11.7 before rounding.
  EXPECT_EQ(f.Gap, PrintRound(3 * 600 / 25.4 * f.Scale));
  // Elements are measured in screen pixels, so their scale also carries the printer-to-screen dpi
  // ratio.
  EXPECT_DOUBLE_EQ(f.ElementScale, f.Scale * 600 / 96);

  // On the printer the printable area is both source and destination: no
  // scaling, elements at printer dpi over screen dpi.
  const TPageFrame p = ComputePageFrame(pp.VisibleRect, pp.VisibleRect, PrintMargins(0, 0, 0, 0), pp, 0, 96);
  EXPECT_FALSE(p.Paper);
  EXPECT_DOUBLE_EQ(p.Scale, 1.0);
  // Only the one-pixel inset is taken from the 4760 × 6816 visible area.
  EXPECT_EQ(p.Content, R(1, 1, 4759, 6815));
  EXPECT_EQ(p.Gap, 71);  // 3 mm at 600 dpi
  // 600 / 96 = 6.25.
  EXPECT_DOUBLE_EQ(p.ElementScale, 6.25);
}

TEST(PrintGeometry, TableWidthFollowsTheLastRow) {
  // The widest cell of each column over all rows; the table as wide as the
  // columns its last row has.
  const TTableLayout t = LayoutTable({{{50, 10}, {30, 12}, {70, 9}}, {{20, 20}, {60, 8}}}, 8);
  // Each column takes its widest cell: column 1 is max(30, 60) = 60. Column 3 only exists in the
  // first row.
  EXPECT_EQ(t.ColumnWidths, (std::vector<int32_t>{50, 60, 70}));
  // Each row takes its tallest cell: max(10, 12, 9) = 12 and max(20, 8) = 20.
  EXPECT_EQ(t.RowHeights, (std::vector<int32_t>{12, 20}));
  // The last row has two cells, so the width is 50 + 60 = 110, leaving out column 3's 70.
  EXPECT_EQ(t.Width, 110);
  EXPECT_EQ(t.Height, 32);
  const TTableLayout low = LayoutTable({{{5, 2}}}, 8);  // rows are never lower than the padding
  EXPECT_EQ(low.Height, 8);
  // No rows give a zero width.
  EXPECT_EQ(LayoutTable({}, 8).Width, 0);
}

TEST(PrintPlans, PagesInfo) {
  using enum TPrintRange;
  // The input is the page count, the zero-based current page (−1 when there are none), the range
  // and the requested from and to. First and previous are enabled only past page 1, and next and
  // last only before the final page.
  struct Case {
    const char* what;
    TPagesInfoIn in;
    bool pagesOn, pageEditOn, fromToOn, firstOn, nextOn;
    int from, to, page;
    const char* text;
  } cases[] = {
      {"no pages", {0, -1, prAll, 1, 1}, false, false, false, false, false, 1, 1, 1, "/0"},
      {"one page", {1, 0, prAll, 1, 1}, false, false, false, false, false, 1, 1, 1, "/1"},
      {"all of five", {5, 2, prAll, 2, 2}, true, true, false, true, true, 1, 5, 3, "/5"},
      {"current", {5, 4, prCurrent, 1, 5}, true, true, false, true, false, 5, 5, 5, "/5"},
      {"from 5 to 3 swaps", {5, 0, prPages, 5, 3}, true, true, true, false, true, 3, 5, 1, "/5"},
      {"range clamped to the pages", {3, 1, prPages, 0, 9}, true, true, true, true, true, 1, 3, 2, "/3"},
  };
  for (const auto& c : cases) {
    const TPagesInfoPlan p = PlanPagesInfo(c.in);
    EXPECT_EQ(p.PagesEnabled, c.pagesOn) << c.what;
    EXPECT_EQ(p.PageEditEnabled, c.pageEditOn) << c.what;
    EXPECT_EQ(p.FromToEditsEnabled, c.fromToOn) << c.what;
    EXPECT_EQ(p.FirstPrevEnabled, c.firstOn) << c.what;
    EXPECT_EQ(p.NextLastEnabled, c.nextOn) << c.what;
    EXPECT_EQ(p.From, c.from) << c.what;
    EXPECT_EQ(p.To, c.to) << c.what;
    EXPECT_EQ(p.PageNumber, c.page) << c.what;
    EXPECT_EQ(p.PagesText, c.text) << c.what;
    // "All" is offered whenever there is at least one page, even when the other controls are off.
    EXPECT_EQ(p.AllEnabled, c.in.PageCount > 0) << c.what;
    if (c.in.PageCount > 0) {
      // The edit maximum is only checked when pages exist, since the no-pages case has no
      // meaningful limit.
      EXPECT_EQ(p.EditMax, c.in.PageCount) << c.what;
    }
  }
}

TEST(PrintPlans, MarginLimitsFromThePrinter) {
  const TMarginLimits l = PlanMarginLimits(A4Portrait600());
  // Minimums are the printer's 100-pixel unprintable offset at 600 dpi: 100 / 600 × 25.4 ≈ 4.233
  // mm.
  EXPECT_NEAR(l.Left.Min, 4.2333, 1e-3);
  EXPECT_NEAR(l.Bottom.Min, 4.2333, 1e-3);
  // Maximums are a third of the page's size in millimetres: about 70 mm across and about 99 mm
  // down.
  EXPECT_NEAR(l.Left.Max, 4960 / 600.0 * 25.4 / 3, 1e-9);
  EXPECT_NEAR(l.Top.Max, 7016 / 600.0 * 25.4 / 3, 1e-9);
}

TEST(PrintPlans, InformationTable) {
  using Cells = std::vector<std::pair<std::string, std::string>>;
  // Frequency arrives in 10 kHz units, so 9850 reads as 98.50 MHz.
  EXPECT_EQ(PrintInfoCells("14.12.2026 10:00", TTunerSource::tsrcAntenna, 9850, ifbw100, dmph50),
            (Cells{{"Date:", "14.12.2026 10:00"},
                   {"Input:", "Antenna"},
                   {"Freq:", "98.50 MHz"},
                   {"IF Bandwidth:", "100 kHz"},
                   {"Deemphasis:", "50 \xC2\xB5s"}}));
  // With the MPX input the frequency and bandwidth rows are left out, leaving three rows.
  EXPECT_EQ(PrintInfoCells("d", TTunerSource::tsrcMPX, 9850, ifbw200, dmphFlat),
            (Cells{{"Date:", "d"}, {"Input:", "MPX"}, {"Deemphasis:", "Flat"}}));
  const auto wide = PrintInfoCells("d", TTunerSource::tsrcAntenna, 10800, ifbwWide, dmph75);
  EXPECT_EQ(wide[2].second, "108.00 MHz");
  EXPECT_EQ(wide[3].second, "Wide");
  EXPECT_EQ(wide[4].second, "75 \xC2\xB5s");
  EXPECT_EQ(PrintTitleFor("x"), "Zentrik 2 - x");
  // The page index is zero-based and the count is not, so 0 of 2 reads "Page 1/2".
  EXPECT_EQ(PageNoteText(0, 2), "Page 1/2");
}

}  // namespace
}  // namespace zk
