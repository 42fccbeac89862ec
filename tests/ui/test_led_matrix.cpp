// LED bar meter: value to cell, lighting, colours, peak hold, scale marks and
// labels, themes and meter definitions.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "support/paint_counter.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/view_faults.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/led_scale.h"
#include "ui/controls/meter_setup.h"
#include "ui/qcolor.h"

namespace {

using namespace zk;
using namespace zk::ui;

constexpr TColor kLedLime = 0x00FF00, kLedYellow = 0x00FFFF, kLedRed = 0x0000FF, kLedBlue = 0xFF0000;

class LedMatrix : public ::testing::Test {
 protected:
  void SetUp() override { test::qtApp(); }
};

int LitCount(const TLedMatrix32& m) {
  int n = 0;
  for (int i = 0; i < m.NumCells(); ++i) n += m.CellLit(i);
  return n;
}

TColor Pixel(TLedMatrix32& m, int x, int y) { return FromQColor(QColor(m.Buffer().pixel(x, y))); }

TEST_F(LedMatrix, ValuesMapToCellsAndAreClamped) {
  TLedMatrix32 m;
  EXPECT_EQ(m.width(), 14);
  EXPECT_EQ(m.height(), 100);
  EXPECT_TRUE(m.CellLit(0));  // the minimum lights cell 0
  m.SetMin(-128);
  m.SetMax(127);
  m.SetNumCells(170);
  m.SetValue(127);
  EXPECT_EQ(LitCount(m), 170);
  EXPECT_EQ(m.Position(), 169);
  m.SetValue(-128);
  EXPECT_EQ(LitCount(m), 1);
  EXPECT_TRUE(m.CellLit(0));
  m.SetValue(200);
  EXPECT_EQ(m.Value(), 127);
  m.SetValue(std::nan(""));
  EXPECT_EQ(m.Value(), 127);

  m.SetNumCells(0);
  EXPECT_EQ(m.NumCells(), 170);
  m.SetNumCells(-3);
  EXPECT_EQ(m.NumCells(), 170);

  TLedMatrix32 flat;
  flat.SetMin(5);
  flat.SetMax(5);
  EXPECT_EQ(flat.VPP(), 10);
  flat.SetValue(7);
  EXPECT_EQ(flat.Value(), 5);
  EXPECT_EQ(LitCount(flat), 1);
  EXPECT_EQ(flat.CellOf(5.25), 2);  // peaks count NumCells per value unit

  m.SetLightOnlyValue(true);
  m.SetValue(0);
  EXPECT_EQ(LitCount(m), 1);
  EXPECT_TRUE(m.CellLit(m.CellOf(0)));
}

TEST_F(LedMatrix, RangesColourTheCellsAndDisabledIsGrey) {
  TLedMatrix32 m;
  m.resize(40, 400);
  m.SetNumCells(40);
  m.SetMin(-20);
  m.SetMax(20);
  m.SetColorsAt({0, -10}, {kLedRed, kLedYellow});
  m.SetValue(20);
  auto centre = [&](int i) { return 400 - i * 10 - 5; };
  for (int i = 0; i < 40; ++i) {
    const TColor want = i < 10 ? kLedLime : i < 20 ? kLedYellow : kLedRed;
    EXPECT_EQ(m.CellColor(i), want) << i;
    EXPECT_EQ(Pixel(m, 5, centre(i)), want) << i;
  }
  m.SetValue(-15);  // unlit cells are darker shades of their colour
  const TColor unlitRed = Pixel(m, 5, centre(30));
  EXPECT_EQ(unlitRed & 0xFFFF00, 0u);
  EXPECT_LT(unlitRed, kLedRed);
  m.SetColorFader(false);
  EXPECT_EQ(Pixel(m, 5, centre(30)), clWhite);
  m.SetColorFader(true);

  m.setEnabled(false);
  for (int i = 0; i < 40; ++i) {
    const TColor c = Pixel(m, 5, centre(i));
    EXPECT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16)) << i << " " << std::hex << c;
  }
  EXPECT_EQ(Pixel(m, 5, centre(0)), 0xAAAAAAu);  // lit
  EXPECT_EQ(m.PeakMaxColor(), 0xAAAAAAu);
}

TEST_F(LedMatrix, PeakMarksAndHeldPeak) {
  TLedMatrix32 m;
  m.SetNumCells(40);
  m.SetMax(40);
  m.SetColorAt(0, kLedLime);
  m.SetValue(20);
  m.SetPeakMin(5);
  m.SetPeakMax(30);
  EXPECT_NE(m.CellColor(5), kLedLime);  // dimmed
  EXPECT_EQ(m.CellColor(30), kLedLime);  // unlit but drawn in its base colour
  m.SetIndividualPeakMinColor(true);
  m.SetIndividualPeakMaxColor(true);
  m.SetPeakMinColor(kLedBlue);
  m.SetPeakMaxColor(kLedRed);
  EXPECT_EQ(m.CellColor(5), kLedBlue);
  EXPECT_EQ(m.CellColor(30), kLedRed);
  m.SetPeakMax(std::nan(""));  // a missing peak marks nothing
  EXPECT_NE(m.CellColor(30), kLedRed);

  // Self-held peak: armed at the first rise, held while the value drops.
  m.SetPeakHoldTime(10000);
  m.SetPeakHoldCalc(true);
  m.SetValue(0);
  m.SetValue(30);
  auto* timer = m.findChild<QTimer*>("PeakHoldTimer");
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 10000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  m.SetValue(35);  // a later rise does not re-arm the hold
  EXPECT_LT(timer->remainingTime(), 9985);
  m.SetValue(10);
  EXPECT_TRUE(m.CellLit(35));
  EXPECT_FALSE(m.CellLit(20));
  EXPECT_EQ(LitCount(m), 12);
  m.PeakHoldExpired();
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(LitCount(m), 11);
  for (int i = 0; i <= 10; ++i) EXPECT_TRUE(m.CellLit(i));
}

// A reading that is not there empties the meter: no cell lit (the bottom
// cell would read as a value at the minimum), no peak mark; a change of
// range or cells keeps it empty, and the next value lights it again, also
// the value it showed before.
TEST_F(LedMatrix, NoValueLightsNothingUntilTheNextValue) {
  TLedMatrix32 m;
  m.SetNumCells(40);
  m.SetMax(40);
  m.SetColorAt(0, kLedLime);
  m.SetIndividualPeakMinColor(true);
  m.SetIndividualPeakMaxColor(true);
  m.SetPeakMinColor(kLedBlue);
  m.SetPeakMaxColor(kLedRed);
  m.SetValue(20);
  m.SetPeakMin(20);
  m.SetPeakMax(30);
  ASSERT_EQ(LitCount(m), 21);
  ASSERT_TRUE(m.HasValue());
  m.SetNoValue();
  EXPECT_FALSE(m.HasValue());
  EXPECT_EQ(LitCount(m), 0);
  EXPECT_EQ(m.Position(), -1);
  EXPECT_TRUE(std::isnan(m.Value()));
  for (int i = 0; i < m.NumCells(); ++i) {
    EXPECT_NE(m.CellColor(i), kLedBlue) << i;
    EXPECT_NE(m.CellColor(i), kLedRed) << i;
  }
  m.SetMin(-10);
  m.SetMax(50);
  m.SetNumCells(60);
  m.SetValue(std::nan(""));
  EXPECT_EQ(LitCount(m), 0);
  m.resize(20, 200);
  EXPECT_FALSE(m.Buffer().isNull());
  m.SetValue(20);
  EXPECT_TRUE(m.HasValue());
  EXPECT_EQ(m.Value(), 20);
  EXPECT_EQ(LitCount(m), m.CellOf(20) + 1);
}

// A step too fine for its labels counts the marks a coarser one left out;
// a step labelled as it stands counts none, also where a mark beside an end
// label went alone.
TEST_F(LedMatrix, CountsTheMarksLeftWithoutALabel) {
  TLedMatrix32 m;
  m.SetVertical(false);
  m.SetShowScale(true);
  m.SetScaleLineSize(1);
  m.SetCellHeight(10);
  m.SetUnits("LKFS");
  m.SetValueFormat("%.1f");
  m.resize(200, 30);
  m.SetNumCells(50);
  m.SetMin(-5);
  m.SetMax(0);
  // -4 .. -1 stand 40 px apart: "-1.0" under "0.0 LKFS" goes alone, and
  // the step reads as it stands, nothing lost.
  m.SetScaleStep(1);
  EXPECT_EQ(m.UnlabelledMarks(), 0);
  EXPECT_EQ(m.ScaleTexts().size(), 2u + 3u);
  // A tenth every 4 px cannot be labelled: a coarser step stands for it.
  m.SetScaleStep(0.1);
  const int lost = m.UnlabelledMarks();
  EXPECT_GE(lost, 1);
  EXPECT_EQ(m.ScaleTexts().size(), 2u + m.ScalesAt().size() - size_t(lost));
  m.SetScaleStep(2.5);
  EXPECT_EQ(m.UnlabelledMarks(), 0);
  EXPECT_EQ(m.ScaleTexts().size(), 3u);
  m.SetShowMiddle(false);
  m.SetScaleStep(0.1);
  EXPECT_EQ(m.UnlabelledMarks(), 0);  // marks that are not shown lose nothing
}

// A meter repaints when what it shows changes (a lit cell, a peak mark's
// cell), not for every new reading inside the same cell.
TEST_F(LedMatrix, RepaintsOnlyWhenTheShownCellsChange) {
  TLedMatrix32 m;
  m.SetNumCells(40);
  m.SetMax(40);  // one cell per unit
  m.SetValue(20.2);
  m.SetPeakMin(5.2);
  m.SetPeakMax(30.2);
  test::PaintCounter paints;
  m.installEventFilter(&paints);
  m.show();
  QCoreApplication::processEvents();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool repaints;
  };
  const Step steps[] = {
      {"value in its cell", [&] { m.SetValue(20.7); }, false},
      {"value to the next cell", [&] { m.SetValue(21.1); }, true},
      {"peak minimum in its cell", [&] { m.SetPeakMin(5.9); }, false},
      {"peak minimum to another cell", [&] { m.SetPeakMin(3.0); }, true},
      {"peak maximum in its cell", [&] { m.SetPeakMax(30.6); }, false},
      {"peak maximum to another cell", [&] { m.SetPeakMax(33.0); }, true},
      {"peak maximum missing", [&] { m.SetPeakMax(std::nan("")); }, true},
      {"peak maximum still missing", [&] { m.SetPeakMax(std::nan("")); }, false},
  };
  for (const Step& s : steps) {
    QCoreApplication::processEvents();
    paints.paints = 0;
    s.change();
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.paints > 0, s.repaints) << s.what;
  }
  EXPECT_TRUE(m.CellLit(21));
  EXPECT_FALSE(m.CellLit(22));
  EXPECT_EQ(m.PeakMin(), 3.0);
}

TEST_F(LedMatrix, ScaleStepMakesMarksAndNeverLoops) {
  TLedMatrix32 m;
  m.SetScaleStep(2);
  EXPECT_EQ(m.ScalesAt(), (std::vector<double>{2, 4, 6, 8}));
  m.SetScalesAt(3);
  EXPECT_EQ(m.ScalesAt().size(), 5u);
  m.SetMax(10);  // marks added by hand are lost
  EXPECT_EQ(m.ScalesAt(), (std::vector<double>{2, 4, 6, 8}));
  m.SetScaleStep(0);
  EXPECT_TRUE(m.ScalesAt().empty());
  m.SetScaleStep(-1);
  EXPECT_EQ(m.ScaleStep(), 0);
  EXPECT_TRUE(m.ScalesAt().empty());

  m.SetNumCells(170);
  m.SetMax(1e6);
  m.SetScaleStep(1e-9);
  ASSERT_FALSE(m.ScalesAt().empty());
  EXPECT_LE(m.ScalesAt().size(), 170u);
  for (size_t i = 1; i < m.ScalesAt().size(); ++i)
    EXPECT_GT(m.CellOf(m.ScalesAt()[i]), m.CellOf(m.ScalesAt()[i - 1]));
  m.resize(60, 400);
  EXPECT_FALSE(m.Buffer().isNull());
}

// Text of n characters is 6n wide and 10 high.
TLedScaleInput ScaleInput(bool vertical, int n, std::vector<double> marks) {
  TLedScaleInput in;
  in.Geo.Vertical = vertical;
  in.Geo.Width = vertical ? 60 : 200;
  in.Geo.Height = vertical ? 100 : 30;
  in.Geo.NumCells = n;
  in.Geo.CellW = vertical ? 10 : 200.0 / n;
  in.Geo.CellH = vertical ? 100.0 / n : 10;
  in.Geo.Gutter = 1;
  in.Geo.ScaleLineSize = 6;
  in.Min = 0;
  in.Max = 100;
  in.Marks = std::move(marks);
  in.CellOf = [n](double v) { return static_cast<int>(v * n / 100); };
  in.Label = [](double v) {
    const std::string s = std::to_string(static_cast<int>(v));
    return TLedScaleText{s, s + " dB"};
  };
  in.Extent = [](const std::string& s) { return std::pair<int, int>(6 * static_cast<int>(s.size()), 10); };
  return in;
}

std::vector<std::string> Texts(const std::vector<TLedScaleItem>& items) {
  std::vector<std::string> t;
  for (const auto& it : items) t.push_back(it.Text);
  return t;
}

TEST(LedScale, LabelsThatWouldOverlapAreLeftOutWithTheirTicks) {
  // Vertical, 20 cells of 5 px: labels 10 px high fit every other mark at best.
  auto v = LayoutLedScale(ScaleInput(true, 20, {5, 10, 15, 20, 50, 95, 98}));
  // 5 and 10 would reach into the Min label's room, 20 into 15's, 95 past
  // the Max label; 98 is the second mark of its cell.
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"0 dB", "15", "50", "100 dB"}));
  for (const auto& it : v) {
    EXPECT_TRUE(it.HasTick);
    // The label stands clear of its tick, so a negative value does not
    // read as a double minus.
    EXPECT_GE(it.TextX - it.X2, kTickTextGap) << it.Text;
    if (it.Text == "15" || it.Text == "50") {
      EXPECT_EQ(it.Y1, it.TextY + 5);  // centred on the tick
    }
  }
  // Labels stay within the control (the top one may lose its gutter row)
  // and none overlaps another.
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_GE(v[i].TextY, -1);
    EXPECT_LE(v[i].TextY + 10, 100);
    for (size_t j = i + 1; j < v.size(); ++j)
      EXPECT_TRUE(v[i].TextY + 10 <= v[j].TextY || v[j].TextY + 10 <= v[i].TextY) << v[i].Text << " " << v[j].Text;
  }

  // Horizontal: Min plain at the left, Max with units right-aligned.
  auto h = LayoutLedScale(ScaleInput(false, 20, {10, 12, 30, 90}));
  EXPECT_EQ(Texts(h), (std::vector<std::string>{"0", "10", "30", "100 dB"}));
  EXPECT_EQ(h.front().TextX, 0);
  // Right-aligned to the last cell, which ends at 201: a pixel short of the
  // meter's edge.
  EXPECT_EQ(h.back().TextX, 200 - 1 - 36);
  // Neighbouring labels keep a blank's width between them.
  for (size_t i = 1; i < h.size(); ++i)
    EXPECT_GE(h[i].TextX, h[i - 1].TextX + 6 * int(h[i - 1].Text.size()) + 6) << h[i].Text;
  // A mark whose label would touch the Min label is left out: "0" ends at 6,
  // and on cells of 5 px the label of 5 would start at 10.
  auto touching = LayoutLedScale(ScaleInput(false, 40, {5}));
  EXPECT_EQ(Texts(touching), (std::vector<std::string>{"0", "100 dB"}));

  // Only the first mark of a cell counts, and no ticks without a tick length.
  auto in = ScaleInput(false, 20, {31, 30});
  in.Geo.ScaleLineSize = 0;
  auto t = LayoutLedScale(in);
  EXPECT_EQ(Texts(t), (std::vector<std::string>{"0", "31", "100 dB"}));
  for (const auto& it : t) EXPECT_FALSE(it.HasTick);
  // One cell shows only Max.
  EXPECT_EQ(Texts(LayoutLedScale(ScaleInput(true, 1, {}))), (std::vector<std::string>{"100 dB"}));
}

// A vertical meter narrower than its scale needs: the labels move left
// together until the widest ends on the meter, a pixel short of its edge,
// from the ticks (which keep their gap to the text), then from the room
// before them, never onto the cells. Cells 10 wide, ticks from 13 to 19,
// usual labels at 24; "100 dB" is 36 wide.
TEST(LedScale, VerticalLabelsStandWholeOnANarrowMeter) {
  struct Case {
    int width;
    int textX;    // where every label starts
    int tickEnd;  // 0: no ticks
    std::vector<std::string> texts;
  };
  const std::vector<std::string> all{"0 dB", "15", "50", "100 dB"};
  const Case cases[] = {
      {61, 24, 19, all},  // room enough: as designed
      {60, 23, 18, all},  // "100 dB" would end on the edge
      {58, 21, 16, all},  // the ticks shorten
      {57, 20, 15, all},  // to their least
      {56, 19, 0, all},   // shorter still they go
      {51, 14, 0, all},
      {49, 12, 0, all},  // the labels stand 2 pixels right of the cells
      // Narrower still: Max cannot stand whole anywhere; the labels stop
      // short of the cells.
      {40, 12, 0, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TLedScaleInput in = ScaleInput(true, 20, {5, 10, 15, 20, 50, 95, 98});
    in.Geo.Width = c.width;
    const auto v = LayoutLedScale(in);
    EXPECT_EQ(Texts(v), c.texts);
    for (const auto& it : v) {
      EXPECT_EQ(it.TextX, c.textX) << it.Text;
      EXPECT_EQ(it.HasTick, c.tickEnd > 0) << it.Text;
      if (it.HasTick) {
        EXPECT_EQ(it.X1, 13);
        EXPECT_EQ(it.X2, c.tickEnd);
        EXPECT_GE(it.TextX - it.X2, kTickTextGap);
      }
      if (it.Text != "100 dB" || c.width >= 49) {
        EXPECT_LE(it.TextX + 6 * int(it.Text.size()), c.width - 1) << it.Text;
      }
    }
  }
  // Intermediate labels with units, 30 wide, in a meter of 40: they would
  // run past the edge and go; the range's ends stay.
  TLedScaleInput in = ScaleInput(true, 20, {15, 50});
  in.Geo.Width = 40;
  in.Geo.ShowMiddleUnits = true;
  EXPECT_EQ(Texts(LayoutLedScale(in)), (std::vector<std::string>{"0 dB", "100 dB"}));
}

// A scale from min to max on a number of cells of a pitch, its step given:
// labels of the given decimals, 6 px a character and 10 high (a gutter
// makes a line 11), the ends with " dB"; the cells fill the meter.
TLedScaleInput StepScale(bool vertical, double min, double max, double step, int cells, double pitch,
                         int decimals = 0) {
  TLedScaleInput in = ScaleInput(vertical, cells, {});
  in.Min = min;
  in.Max = max;
  in.Step = step;
  for (int j = 1; min + j * step < max; ++j) in.Marks.push_back(min + j * step);
  const int length = static_cast<int>(cells * pitch);
  if (vertical) {
    in.Geo.Height = length;
    in.Geo.CellH = pitch;
  } else {
    in.Geo.Width = length;
    in.Geo.CellW = pitch;
  }
  in.CellOf = [=](double v) { return static_cast<int>((v - min) * cells / (max - min)); };
  in.Label = [decimals](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return TLedScaleText{b, std::string(b) + " dB"};
  };
  return in;
}

// A scale made by a step labels the step the user set wherever its labels
// stand apart from each other: a label that would touch an end label goes
// alone, and the numbers between still count in the step. Only where
// neighbouring labels between the ends would touch does it label a coarser
// step (2, 3, 4, 5, 6, 8, 10 ... times), the finest whose labels stand
// apart; never a scale with a number missing between two others. Labels
// are lines of 10 and a gutter of 1 on a vertical meter, and a blank of 6
// apart beside each other.
TEST(LedScale, AStepKeepsItsStepWhereItsLabelsStandApart) {
  struct Case {
    const char* what;
    TLedScaleInput in;
    std::vector<std::string> texts;
  };
  std::vector<std::string> everyFifteen{"0 dB"};
  for (int v = 15; v <= 105; v += 15) everyFifteen.push_back(std::to_string(v));
  everyFifteen.push_back("125 dB");
  std::vector<std::string> loud{"-70"};
  for (int v = -60; v <= -10; v += 5) loud.push_back(std::to_string(v));
  loud.push_back("0 dB");
  std::vector<std::string> gpsTab{"0 dB"};
  for (int v = 2; v <= 58; v += 2) gpsTab.push_back(std::to_string(v));
  gpsTab.push_back("60 dB");
  TLedScaleInput low = StepScale(true, 0, 100, 5, 20, 1);  // no room between the ends
  // 0 to 110 on 110 cells of 5 px: "110 dB" and a blank take 42 px at the
  // right end, where 100 would stand.
  TLedScaleInput wide = StepScale(false, 0, 110, 10, 110, 5);
  const Case cases[] = {
      // Every 15 on 3 px a unit has 45 px; 120 would touch "125 dB" above it.
      {"every 15 with room: 120 goes beside the top end", StepScale(true, 0, 125, 15, 125, 3), everyFifteen},
      // 11 px a step: a line and its gutter; 11 would touch "0 dB", 88
      // "100 dB".
      {"a line apart: the labels beside both ends go",
       StepScale(true, 0, 100, 11, 100, 1),
       {"0 dB", "22", "33", "44", "55", "66", "77", "100 dB"}},
      {"a pixel short of a line apart: every 20",
       StepScale(true, 0, 100, 10, 100, 1),
       {"0 dB", "20", "40", "60", "80", "100 dB"}},
      // 25 px a step beside "-70" (18 wide): -65 would touch it, -5 "0 dB".
      {"horizontal every 5: -65 and -5 go beside the ends", StepScale(false, -70, 0, 5, 70, 5), loud},
      // 30 px a step: "10" (12 wide) and a blank fit, 90 would touch "100 dB".
      {"horizontal labels narrower than their step",
       StepScale(false, 0, 100, 10, 100, 3),
       {"0", "10", "20", "30", "40", "50", "60", "70", "80", "100 dB"}},
      // "10.0" and a blank take 31 of the 30 px.
      {"horizontal labels wider than their step: every 20",
       StepScale(false, 0, 100, 10, 100, 3, 1),
       {"0.0", "20.0", "40.0", "60.0", "100.0 dB"}},
      {"every 10 beside a wide end: 100 goes",
       wide,
       {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "110 dB"}},
      // Cells of 5 px: every 5 and every 10 are a line or less apart.
      {"every 5 too fine: every 15, 90 beside the top end",
       StepScale(true, 0, 100, 5, 20, 5),
       {"0 dB", "15", "30", "45", "60", "75", "100 dB"}},
      {"every 25 fits as it is", StepScale(true, 0, 100, 25, 20, 5), {"0 dB", "25", "50", "75", "100 dB"}},
      // The satellite bars, 0 to 60 dB in steps of 1: on 61 cells of 7 px
      // every 1 is a line short, every 2 stands.
      {"satellite bar of 61 cells: every 2", StepScale(true, 0, 60, 1, 61, 7), gpsTab},
      // On 20 cells of 6 px, 3 dB a cell: every 1 or 2 dB shares cells,
      // every 3, 4 or 5 dB has marks a cell apart; every 6 stands, 54 goes
      // beside the top end.
      {"satellite bar of 20 cells: every 6",
       StepScale(true, 0, 60, 1, 20, 6),
       {"0 dB", "6", "12", "18", "24", "30", "36", "42", "48", "60 dB"}},
      {"no room between the ends", low, {"0 dB", "100 dB"}},
      // Every 3 stands apart but shows 6 alone (3 would touch "0.0", 9
      // "15.0 dB"), which reads as no step: every 4 shows two numbers.
      {"a lone number gives way to a coarser step with two",
       StepScale(false, 0, 15, 1, 26, 5, 1),
       {"0.0", "4.0", "8.0", "15.0 dB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Texts(LayoutLedScale(c.in)), c.texts);
  }
  // Marks set one by one keep the labels that fit, as before.
  TLedScaleInput byHand = StepScale(true, 0, 100, 5, 20, 5);
  byHand.Step = 0;
  EXPECT_EQ(Texts(LayoutLedScale(byHand)), (std::vector<std::string>{"0 dB", "15", "30", "45", "60", "75", "100 dB"}));
}

// However the cells fall, no label of a scale lies over another: the end
// labels stand where they are drawn (the top one lower than its cell's
// middle when that cell is shorter than half a line, the bottom one on
// its cell's middle when the cells are tall), and the labels between keep
// clear of them by the gutter, as they keep clear of each other; beside
// each other a blank apart. Labels are 10 high, 6 wide a character.
TEST(LedScale, NoLabelLiesOverAnother) {
  std::string over;
  int faults = 0;
  for (const bool vertical : {true, false})
    for (int n = 3; n <= 40; ++n)
      for (const int pitch : {3, 4, 5, 8, 20})
        for (const int rest : {1, 2})
          for (const double step : {5.0, 10.0, 25.0}) {
            std::vector<double> marks;
            for (int j = 1; j * step < 100; ++j) marks.push_back(j * step);
            TLedScaleInput in = ScaleInput(vertical, n, marks);
            const int length = n * pitch + rest;
            if (vertical) {
              in.Geo.Height = length;
              in.Geo.CellH = pitch;
            } else {
              in.Geo.Width = length;
              in.Geo.CellW = pitch;
            }
            in.Step = step;
            const std::vector<TLedScaleItem> items = LayoutLedScale(in);
            for (size_t a = 0; a < items.size(); ++a)
              for (size_t b = a + 1; b < items.size(); ++b) {
                const TLedScaleItem &p = items[a], &q = items[b];
                const int pw = 6 * int(p.Text.size()), qw = 6 * int(q.Text.size()), g = in.Geo.Gutter;
                const bool clear = vertical ? p.TextY + 10 + g <= q.TextY || q.TextY + 10 + g <= p.TextY
                                            : p.TextX + pw + 6 <= q.TextX || q.TextX + qw + 6 <= p.TextX;
                if (!clear && ++faults <= 10)
                  over += std::string(vertical ? "vertical " : "horizontal ") + std::to_string(n) + " cells of " +
                          std::to_string(pitch) + " + " + std::to_string(rest) + ", step " +
                          std::to_string(int(step)) + ": \"" + p.Text + "\" at " + std::to_string(p.TextX) + "," +
                          std::to_string(p.TextY) + " and \"" + q.Text + "\" at " + std::to_string(q.TextX) + "," +
                          std::to_string(q.TextY) + "\n";
              }
          }
  EXPECT_EQ(over, "") << faults << " pairs in all";
}

// A number of the labelled step beside an end label goes only where its
// label would touch the end label (less than a blank beside it, lines that
// overlap or meet without the gutter) or the label next to it: wherever
// the cells fall, whether they fill the meter or end short of it (the Max
// label then stands at the last cell), at both ends. Its label would stand
// at the middle of its cell, where the meter draws its tick. Labels are 10
// high, 6 wide a character, the ends with " dB"; a blank is 6.
TEST(LedScale, ANumberBesideAnEndGoesOnlyWhereItWouldTouchIt) {
  struct Range {
    double min, max, step;
    int decimals;
  };
  const Range ranges[] = {{0, 15, 1, 0}, {0, 15, 1, 1}, {0, 125, 15, 0}, {-70, 0, 5, 1}, {0, 130, 10, 1}};
  // A label along the bar, lowest value first: x on a horizontal meter, y
  // upward on a vertical one.
  struct Along {
    double value;
    int from, to;
  };
  std::string left;
  int faults = 0;
  for (const bool vertical : {false, true})
    for (const Range& r : ranges)
      for (int n = 15; n <= 240; n += 3)
        for (const int pitch : {3, 4, 5, 7})
          for (const int rest : {1, 19}) {
            TLedScaleInput in = StepScale(vertical, r.min, r.max, r.step, n, pitch, r.decimals);
            (vertical ? in.Geo.Height : in.Geo.Width) += rest;
            const int length = vertical ? in.Geo.Height : in.Geo.Width, g = in.Geo.Gutter;
            double labelled = 0;
            const std::vector<TLedScaleItem> items = LayoutLedScale(in, &labelled);
            if (!(labelled > 0) || items.size() < 3) continue;
            const auto along = [&](double v, const std::string& text, int x, int y) {
              return vertical ? Along{v, length - y - 10, length - y} : Along{v, x, x + 6 * int(text.size())};
            };
            std::vector<Along> shown;
            for (const TLedScaleItem& it : items) shown.push_back(along(std::stod(it.Text), it.Text, it.TextX, it.TextY));
            std::sort(shown.begin(), shown.end(), [](const Along& a, const Along& b) { return a.value < b.value; });
            // Where the label of v would stand, at the middle of its cell.
            const auto would = [&](double v) -> std::optional<Along> {
              const int c = in.CellOf(v);
              if (c < 1 || c > n - 2) return std::nullopt;  // it shares its cell with the end
              const int mid = c * pitch + g + pitch / 2;
              const std::string text = in.Label(v).Plain;
              const int w = vertical ? 10 : 6 * int(text.size());
              return Along{v, mid - w / 2, mid - w / 2 + w};
            };
            // Beside an end, apart from it and from the neighbour inside.
            const int besideEnd = vertical ? g : 6, besideLabel = vertical ? g : 6 + g;
            const auto look = [&](const Along& end, const Along& inner, double v, bool up) {
              if (up ? !(v < r.max - 1e-9) : !(v > r.min + 1e-9)) return;
              const std::optional<Along> a = would(v);
              if (!a) return;
              const int fromEnd = up ? end.from - a->to : a->from - end.to;
              const int fromInner = up ? a->from - inner.to : inner.from - a->to;
              if (fromEnd >= besideEnd && fromInner >= besideLabel && ++faults <= 10) {
                char b[200];
                std::snprintf(b, sizeof b, "%s %g..%g every %g on %d cells of %d + %d: %g left out %d px from the end\n",
                              vertical ? "vertical" : "horizontal", r.min, r.max, labelled, n, pitch, rest, v, fromEnd);
                left += b;
              }
            };
            look(shown.back(), shown[shown.size() - 2], shown[shown.size() - 2].value + labelled, true);
            look(shown.front(), shown[1], shown[1].value - labelled, false);
          }
  EXPECT_EQ(left, "") << faults << " in all";
}

// The meters of the mini windows as their windows set them up (GPS levels
// 0..60 dB in steps of 1 on 20 cells, the MPX monitor 0..130 in steps of 2
// on 56 cells), at every height a window gives them: no number is missing
// between two others or beside an end, and no label touches another.
TEST_F(LedMatrix, AStepsScaleHasNoGapAtAnyHeight) {
  struct Meter {
    const char* name;
    int cells;
    double max, step;
    const char* format;
    const char* units;
    int fontPixels, width;
  };
  const Meter meters[] = {
      {"lmLevels", 20, 60, 1, "%.0f", "dB", 9, 46},
      {"lmMPX", 56, 130, 2, "%3.1f", "", 7, 40},
  };
  for (const Meter& mt : meters) {
    for (int height = 40; height <= 400; height += 3) {
      SCOPED_TRACE(std::string(mt.name) + " " + std::to_string(height));
      QWidget top;
      top.resize(mt.width + 20, height + 20);
      auto* m = new TLedMatrix32(&top);
      m->setObjectName(mt.name);
      m->SetVertical(true);
      m->SetNumCells(mt.cells);
      m->SetMin(0);
      m->SetMax(mt.max);
      m->SetScaleStep(mt.step);
      m->SetValueFormat(mt.format);
      m->SetUnits(mt.units);
      m->SetShowScale(true);
      QFont f("Tahoma");
      f.setPixelSize(mt.fontPixels);
      m->setFont(f);
      m->setGeometry(10, 10, mt.width, height);
      top.show();
      std::string gaps;
      for (const std::string& g : test::LedScaleGaps(top)) gaps += g + "\n";
      EXPECT_EQ(gaps, "");
      // Below a pixel a cell (no window fits its cells so) both ends would
      // stand at one place: the maximum shows alone.
      EXPECT_GE(m->ScaleTexts().size(), height >= 200 ? 4u : height > mt.cells ? 2u : 1u);
    }
  }
}

// The meters that show the step the user set, as their views set them up
// (the signal meters of the main tab, the satellite bars of the GPS tab
// with their 61 cells, the settings' sample meter, 100 cells along a bar of
// 44), at every length a window gives them: the scale counts in its step
// where its labels stand apart, leaving out only a label beside an end
// label it would touch, and no label touches another or the edge.
TEST_F(LedMatrix, AStepWithRoomIsKeptAtAnyLength) {
  struct Meter {
    const char* name;
    bool vertical;
    int cells;  // 0: a cell of 4 px
    double min, max, step;
    const char* format;
    const char* units;
    int cell;       // the bar's thickness
    int thickness;  // 0: as wide as its scale needs
    int from, to, by;
  };
  const Meter meters[] = {
      {"lmSignal", true, 0, 0, 125, 15, "%3.1f", "dB\u00B5V/m", 18, 120, 150, 620, 9},
      {"lmSignal", true, 0, 0, 110, 10, "%3.1f", "dB\u00B5V", 18, 120, 150, 620, 9},
      {"lmSignal", true, 0, -60, 5, 5, "%3.1f", "dB", 18, 120, 150, 620, 9},
      {"lmSignal", true, 0, 0, 15, 1, "%3.1f", "", 18, 120, 150, 760, 7},
      {"lm1", true, 61, 0, 60, 1, "%.0f", "dB", 10, 0, 244, 740, 8},
      {"LedMatrix1", false, 100, -70, 0, 5, "%3.1f", "LKFS", 10, 44, 250, 900, 11},
      {"LedMatrix1", false, 100, -60, 5, 5, "%3.1f", "dB", 10, 44, 250, 900, 11},
      {"LedMatrix1", false, 100, 0, 125, 15, "%3.1f", "dB\u00B5V/m", 10, 44, 250, 900, 11},
      {"LedMatrix1", false, 100, 0, 110, 10, "%3.1f", "dB\u00B5V", 10, 44, 250, 900, 11},
      {"LedMatrix1", false, 100, 0, 15, 1, "%3.1f", "kHz", 10, 44, 250, 900, 7},
      {"LedMatrix1", false, 0, 0, 15, 1, "%.0f", "", 10, 44, 250, 900, 7},
  };
  for (const Meter& mt : meters) {
    std::string faults;
    for (int length = mt.from; length <= mt.to; length += mt.by) {
      QWidget top;
      auto* m = new TLedMatrix32(&top);
      m->setObjectName(mt.name);
      m->SetVertical(mt.vertical);
      m->SetCellWidth(mt.vertical ? mt.cell : 10);
      m->SetCellHeight(mt.vertical ? 10 : mt.cell);
      m->SetNumCells(mt.cells > 0 ? mt.cells : length / 4);
      m->SetScaleStep(mt.step);
      m->SetMin(mt.min);
      m->SetMax(mt.max);
      m->SetValueFormat(mt.format);
      m->SetUnits(QString::fromUtf8(mt.units));
      m->SetShowScale(true);
      QFont f("Tahoma");
      f.setPixelSize(11);
      m->setFont(f);
      const int thickness = mt.thickness > 0 ? mt.thickness : m->ScaleWidth();
      top.resize((mt.vertical ? thickness : length) + 20, (mt.vertical ? length : thickness) + 20);
      m->setGeometry(10, 10, mt.vertical ? thickness : length, mt.vertical ? length : thickness);
      top.show();
      for (const std::string& g : test::LedScaleGaps(top)) faults += std::to_string(length) + " px: " + g + "\n";
    }
    EXPECT_EQ(faults, "") << mt.name << " " << mt.min << " to " << mt.max;
  }
}

// The numbers a meter's scale shows, from its lowest to its highest.
std::vector<double> ShownNumbers(TLedMatrix32& m) {
  std::vector<double> v;
  for (const auto& [r, text] : m.ScaleTexts()) v.push_back(text.section(' ', 0, 0, QString::SectionSkipEmpty).toDouble());
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<double> Stepping(double from, double to, double step) {
  std::vector<double> v;
  for (int j = 0; from + j * step <= to + 1e-9; ++j) v.push_back(from + j * step);
  return v;
}

// A meter is set up from its definition before its view sizes it, and its
// view gives it more cells or fewer as the window grows and shrinks: the
// step's marks follow the cells it has now, not those it had when the step
// or the range was set (10 by default: 0..130 in tens would keep one mark a
// cell and leave 50 and 90 out). The MPX meter of the main tab at the two
// heights it gets there (86 and 108 cells on 433 px), whatever the order of
// its set-up.
TEST_F(LedMatrix, AScaleSetUpBeforeItsSizeFollowsItsCells) {
  struct Case {
    const char* what;
    std::function<void(TLedMatrix32&)> setUp;
  };
  const Case cases[] = {
      {"step, then the range", [](TLedMatrix32& m) { m.SetScaleStep(10), m.SetMin(0), m.SetMax(130); }},
      {"the range, then the step", [](TLedMatrix32& m) { m.SetMax(130), m.SetScaleStep(10); }},
      {"step, then Max alone", [](TLedMatrix32& m) { m.SetScaleStep(10), m.SetMax(130); }},
      {"step, then Min above a lower Max",
       [](TLedMatrix32& m) { m.SetMin(-30), m.SetMax(130), m.SetScaleStep(10), m.SetMin(0); }},
  };
  const std::vector<double> tens = Stepping(0, 130, 10), marks = Stepping(10, 120, 10);
  for (const Case& c : cases)
    for (const int cells : {86, 108}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(cells) + " cells");
      QWidget top;
      top.resize(120, 460);
      auto* m = new TLedMatrix32(&top);
      m->setObjectName("lmSignal");
      m->SetCellWidth(18);
      QFont f("Tahoma");
      f.setPixelSize(11);
      m->setFont(f);
      c.setUp(*m);
      m->setGeometry(2, 10, 88, 433);
      m->SetNumCells(cells);
      top.show();
      EXPECT_EQ(m->ScalesAt(), marks);
      EXPECT_EQ(m->UnlabelledMarks(), 0);
      EXPECT_EQ(ShownNumbers(*m), tens);
      EXPECT_EQ(::testing::PrintToString(test::LedScaleGaps(top)), "{}");
    }

  // Fewer cells than marks, and back: one mark a cell at most, the labels
  // an even coarser step, then every ten again.
  TLedMatrix32 m;
  m.SetScaleStep(10);
  m.SetMax(130);
  m.resize(88, 433);
  m.SetNumCells(108);
  m.SetNumCells(8);
  EXPECT_LE(m.ScalesAt().size(), 8u);
  for (size_t i = 1; i < m.ScalesAt().size(); ++i) EXPECT_GT(m.CellOf(m.ScalesAt()[i]), m.CellOf(m.ScalesAt()[i - 1]));
  const std::vector<double> coarse = ShownNumbers(m);
  ASSERT_GE(coarse.size(), 3u);
  const double step = coarse[1] - coarse[0];
  EXPECT_EQ(std::fmod(step, 10.0), 0.0);
  for (size_t i = 1; i + 1 < coarse.size(); ++i) EXPECT_DOUBLE_EQ(coarse[i] - coarse[i - 1], step);
  m.SetNumCells(108);
  EXPECT_EQ(m.ScalesAt(), marks);
  EXPECT_EQ(ShownNumbers(m), tens);

  // A mark added by hand after the step stays when the cells change; one
  // dropped with every mark stays gone.
  m.SetScalesAt(125);
  m.SetNumCells(86);
  EXPECT_EQ(m.ScalesAt().size(), marks.size() + 1);
  EXPECT_EQ(m.ScalesAt().back(), 125);
  m.Clear();
  m.SetNumCells(108);
  EXPECT_TRUE(m.ScalesAt().empty());
}

TEST_F(LedMatrix, NoScaleDrawsNoTextAndNoGutterNoLines) {
  TLedMatrix32 m;
  m.resize(60, 100);
  m.SetScaleStep(1);
  m.SetValue(9);
  auto nonBackground = [&](int x0, int x1) {
    const TColor bg = FromQColor(ToQColor(clBtnFace, m.palette()));
    int n = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = x0; x < x1; ++x) n += Pixel(m, x, y) != bg;
    return n;
  };
  EXPECT_GT(nonBackground(10, 60), 0);
  m.SetShowScale(false);
  EXPECT_EQ(nonBackground(10, 60), 0);

  m.SetGutter(0);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(Pixel(m, x, y), kLedLime) << x << "," << y;
  m.SetGutter(1);
  EXPECT_EQ(Pixel(m, 5, 99), 0u);  // frame
  EXPECT_EQ(Pixel(m, 5, 89), 0u);  // line between cells 0 and 1
}

TEST_F(LedMatrix, ThemesAndDefinitions) {
  struct Case {
    TLedTheme theme;
    int gutter;
    bool fader;
  } cases[] = {{TLedTheme::ltSharp, 1, true},
               {TLedTheme::ltSemiSharp, 0, true},
               {TLedTheme::ltSemiClear, 1, false},
               {TLedTheme::ltClear, 0, false},
               {static_cast<TLedTheme>(9), 1, true}};
  for (const auto& c : cases) {
    TLedMatrix32 m;
    m.SetGutter(5);
    m.SetColorFader(!c.fader);
    ApplyLedTheme(m, c.theme);
    EXPECT_EQ(m.Gutter(), c.gutter) << int(c.theme);
    EXPECT_EQ(m.ColorFader(), c.fader) << int(c.theme);
  }

  const TVisualValueList defs = CopyDefaultVisualValues();
  TLedMatrix32 m;
  m.SetNumCells(70);
  m.SetIndividualPeakMinColor(true);
  ApplyVisualValue(m, *FindVisualValue(&defs, 104));  // MPX: no individual peaks
  EXPECT_EQ(m.Min(), 0);
  EXPECT_EQ(m.Max(), 130);
  EXPECT_EQ(m.ScaleStep(), 10);
  EXPECT_EQ(m.ScalesAt().size(), 12u);  // 10..120, re-made after the range
  ASSERT_EQ(m.Colors().size(), 3u);
  EXPECT_EQ(m.Colors()[2].Color, kLedRed);
  EXPECT_FALSE(m.IndividualPeakMinColor());
  EXPECT_FALSE(m.IndividualPeakMaxColor());

  ApplyVisualValue(m, *FindVisualValue(&defs, 122));  // Loudness Long: blue and red peaks
  EXPECT_EQ(m.Min(), -70);
  EXPECT_EQ(m.Max(), 0);
  EXPECT_TRUE(m.Colors().empty());
  EXPECT_TRUE(m.IndividualPeakMinColor());
  EXPECT_TRUE(m.IndividualPeakMaxColor());
  EXPECT_EQ(m.PeakMinColor(), kLedBlue);
  EXPECT_EQ(m.PeakMaxColor(), kLedRed);
  m.SetValue(-20);
  m.SetPeakMin(-30);
  m.SetPeakMax(-10);
  EXPECT_EQ(m.CellColor(m.CellOf(-30)), kLedBlue);
  EXPECT_EQ(m.CellColor(m.CellOf(-10)), kLedRed);

  // A definition whose count is corrupt in memory still uses at most 32 marks.
  TVisualValueB bad = *FindVisualValue(&defs, 100);
  bad.MarkCount = 250;
  ApplyVisualValue(m, bad);
  EXPECT_EQ(m.Colors().size(), 32u);

  TLedMatrix32 fit;
  fit.resize(14, 100);
  FitLedMatrixRows(fit, 3, 5);
  EXPECT_EQ(fit.NumCells(), 33);
  fit.resize(60, 14);
  FitLedMatrixCols(fit, 3, 5);
  EXPECT_EQ(fit.NumCells(), 12);
}

}  // namespace
