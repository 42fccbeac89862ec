// Colour gradient scale: step tables, value to colour, labels, and an
// independent Python model of the same rules on random points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "data/meters/gradient.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace {

using namespace zk;

constexpr TColor kRed = 0x0000FF, kGreen = 0x008000;

// Puts v into all three colour bytes, so Grey(127) is 0x7F7F7F.
TColor Grey(int v) { return static_cast<TColor>(v | v << 8 | v << 16); }

TEST(Gradient, SmoothStepsInterpolateBetweenPoints) {
  TGradient g;
  g.AddPoint(0, clBlack);
  g.AddPoint(100, clWhite);
  // The default gives 8 steps over 0..100, so there are 7/100 steps per value and step 1 sits at
  // 100/7; each grey level is 255*s/7 truncated, so step 1 is 36.
  EXPECT_NEAR(g.StepPerValue(), 0.07, 1e-12);
  ASSERT_EQ(g.VMatrix().size(), 8u);
  EXPECT_NEAR(g.VMatrix()[1], 14.2857, 1e-4);
  EXPECT_EQ(g.VMatrix()[7], 100);
  const int want[] = {0, 36, 72, 109, 145, 182, 218, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g.CMatrix()[static_cast<size_t>(i)], Grey(want[i])) << i;

  TGradient t;
  t.SetSteps(3);
  t.AddPoint(0, clBlack);
  t.AddPoint(10, clWhite);
  // With three steps the middle level is 255/2 truncated to 127.
  EXPECT_EQ(t.CMatrix(), (std::vector<TColor>{0, Grey(127), clWhite}));
  EXPECT_EQ(t.Value2Color(2.5), 0x7F7F7Fu);  // a tie goes to the higher step
  EXPECT_EQ(t.Value2Color(-5), clBlack);
  EXPECT_EQ(t.Value2Color(12), clWhite);
  // A NaN query gets the last step's colour.
  EXPECT_EQ(t.Value2Color(std::nan("")), clWhite);

  // A step count below two is refused, so the table keeps its 3 steps; a count of 2 is accepted
  // and rebuilds the table.
  t.SetSteps(1);
  EXPECT_EQ(t.Steps(), 3);
  t.SetSteps(2);
  EXPECT_EQ(t.CMatrix(), (std::vector<TColor>{clBlack, clWhite}));
}

TEST(Gradient, StripedBandsPerPoint) {
  TGradient g;
  g.SetStriped(true);
  g.AddPoint(20, kGreen);
  g.AddPoint(10, kRed);
  // Points are kept sorted by value, whatever order they were added in.
  EXPECT_EQ(g.VMatrix(), (std::vector<double>{10, 20}));
  EXPECT_EQ(g.Value2Color(5), kRed);
  // A striped band takes the colour of the nearest point at or below the value; values under the
  // first point take the first point's colour.
  EXPECT_EQ(g.Value2Color(15), kRed);
  EXPECT_EQ(g.Value2Color(20), kGreen);
  EXPECT_EQ(g.Value2Color(25), kGreen);
  // Two bands across 100 px give 50 px each.
  EXPECT_EQ(g.GetPixelPerStep(100), 50);
  EXPECT_EQ(g.ValuePerStep(), 10);
}

TEST(Gradient, PointsAreReplacedNotDuplicatedAndBadOnesIgnored) {
  TGradient g;
  EXPECT_EQ(g.Value2Color(1), clWhite);
  EXPECT_EQ(g.CMatrix(), std::vector<TColor>(8, clWhite));  // no points: a white bar
  EXPECT_EQ(g.GetPixelPerValue(100), 0);
  EXPECT_EQ(g.GetValuePerPixel(100), 0);

  g.AddPoint(0, kRed);
  // A second point at the same value replaces the colour instead of adding a point.
  g.AddPoint(0, kGreen);
  EXPECT_EQ(g.Count(), 1);
  EXPECT_EQ(g.GetValue(0)->Color, kGreen);
  EXPECT_EQ(g.CMatrix(), std::vector<TColor>(8, kGreen));
  EXPECT_EQ(g.GetValue(1), nullptr);
  EXPECT_EQ(g.GetValue(-1), nullptr);

  const double vs[] = {5, 6};
  const TColor cs[] = {kRed};
  // Two values with one colour: the call adds nothing.
  g.AddPoints(vs, std::span<const TColor>(cs, 1));
  EXPECT_EQ(g.Count(), 1);

  const double withNaN[] = {10, std::nan(""), INFINITY, 0};
  const TColor colors[] = {clWhite, kRed, kRed, clBlack};
  // NaN and INFINITY are skipped, 10 is added, and 0 replaces the colour of the existing point at
  // 0.
  g.AddPoints(withNaN, colors);
  EXPECT_EQ(g.Count(), 2);
  EXPECT_EQ(g.GetValue(0)->Color, clBlack);
  g.AddPoint(std::nan(""), kRed);
  EXPECT_EQ(g.Count(), 2);
  g.ReplaceColor(10, kRed);
  EXPECT_EQ(g.Value2Color(100), kRed);
  // 50 px over the range 0..10 gives 5 px per unit.
  EXPECT_EQ(g.GetPixelPerValue(50), 5);

  TGradient copy;
  copy.SetStriped(true);
  g.SetShowGrid(true);
  g.SetUnits("dB");
  g.SetSteps(64);
  // Assign takes the points, steps and units but not the striped or grid flags, which stay as the
  // target had them.
  copy.Assign(g);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Steps(), 64);
  EXPECT_EQ(copy.Units(), "dB");
  EXPECT_TRUE(copy.Striped());
  EXPECT_FALSE(copy.ShowGrid());
  // Clearing the source leaves the copy's points, so the copy holds its own list.
  g.Clear();
  EXPECT_EQ(g.Count(), 0);
  EXPECT_EQ(copy.Count(), 2);
}

TEST(Gradient, LabelsTrimZerosAndCarryUnits) {
  EXPECT_EQ(TrimFractionZeros("12.50"), "12.5");
  EXPECT_EQ(TrimFractionZeros("12.00"), "12");
  EXPECT_EQ(TrimFractionZeros("100"), "100");
  EXPECT_EQ(TrimFractionZeros("1.00E+000"), "1.00E+000");
  TGradient g;
  const double vs[] = {12.5, 12, 100};
  const TColor cs[] = {0, 0, 0};
  g.AddPoints(vs, cs);
  g.SetUnits("dBuV");
  // Units go only on the label of point 2; the points sort to 12, 12.5, 100.
  g.SetUnitsOnValue(2);
  EXPECT_EQ(g.LabelText(0, true), "12");
  EXPECT_EQ(g.LabelText(1, true), "12.5");
  EXPECT_EQ(g.LabelText(1, false), "12.50");
  EXPECT_EQ(g.LabelText(2, false), "100.00 dBuV");
  g.SetValueFormat("%.0f");
  // The modifier scales the shown value, so 100 reads 200.
  g.SetValueModifier(2);
  g.SetUnits("");
  EXPECT_EQ(g.LabelText(2, true), "200");
  g.SetValueFormat("%q");
  // With an unusable format the label still shows the value, 12 times 2.
  EXPECT_EQ(g.LabelText(0, false), "24");
}

// Striped queries take the colour of the last point at or below them. Smooth queries use steps
// spaced evenly from the first point. Each colour byte is filled in linear steps truncated toward
// zero, with step positions rounded half up. A query picks the nearest step, taking the higher one
// on a tie.
constexpr const char* kModel = R"PY(
import math, sys
lines = open(sys.argv[1]).read().split('\n')
steps, striped = int(lines[0].split()[0]), lines[0].split()[1] == '1'
pts = sorted((float(v), int(c)) for v, c in (l.split() for l in lines[1].split(';')))
queries = [float(q) for q in lines[2].split()]
first, rng = pts[0][0], pts[-1][0] - pts[0][0]
out = []
if striped:
    for q in queries:
        c = pts[0][1]
        for v, col in pts:
            if v <= q: c = col
        out.append(c)
else:
    spv = (steps - 1) / rng
    vps = rng / (steps - 1)
    vals = [first + i * vps for i in range(steps)]
    cols = [0xFFFFFF] * steps
    near = lambda x: math.floor(x + 0.5)
    for (av, ac), (bv, bc) in zip(pts, pts[1:]):
        sa, sb = near((av - first) * spv), near((bv - first) * spv)
        d = sb - sa or 1
        for s in range(sa, sb + 1):
            c = 0
            for sh in (0, 8, 16):
                a, b = (ac >> sh) & 255, (bc >> sh) & 255
                c |= (a + math.trunc((b - a) / d * (s - sa))) << sh
            cols[s] = c
    for q in queries:
        best = min(range(steps), key=lambda i: (abs(vals[i] - q), -i))
        out.append(cols[best])
print(' '.join(map(str, out)))
)PY";

TEST(Gradient, Value2ColorMatchesAnIndependentModel) {
  // Skips where python3 is not on the path.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  // A fixed seed gives the same points and queries on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> val(-50, 150);
  test::TempDir dir;
  for (int striped = 0; striped < 2; ++striped) {
    TGradient g;
    g.SetSteps(64);
    g.SetStriped(striped);
    std::ostringstream in;
    in.precision(17);
    in << 64 << ' ' << striped << '\n';
    for (int i = 0; i < 6; ++i) {
      const double v = std::round(val(rng) * 8) / 8;  // exact in decimal too
      const TColor c = rng() & 0xFFFFFF;
      // AddPoint replaces a repeated value while the model would keep both, so a repeat goes to
      // neither.
      bool known = false;  // the model takes each value once
      for (int k = 0; k < g.Count(); ++k) known |= g.GetValue(k)->Value == v;
      if (known) continue;
      in << (g.Count() ? ";" : "") << v << ' ' << c;
      g.AddPoint(v, c);
    }
    in << '\n';
    std::vector<TColor> mine;
    for (int i = 0; i < 1000; ++i) {
      // Queries on a 1/64 grid can fall outside the span of the points.
      const double q = std::round(val(rng) * 64) / 64;
      in << q << ' ';
      mine.push_back(g.Value2Color(q));
    }
    std::ofstream(dir.str("in.txt")) << in.str();
    int rc = -1;
    std::istringstream out(test::RunPython(dir.path(), kModel, {dir.str("in.txt")}, rc));
    ASSERT_EQ(rc, 0);
    for (size_t i = 0; i < mine.size(); ++i) {
      TColor want = 0;
      // A missing number in the model's output fails here instead of being compared as 0.
      ASSERT_TRUE(out >> want);
      ASSERT_EQ(mine[i], want) << "query " << i << " striped " << striped;
    }
  }
}

}  // namespace
