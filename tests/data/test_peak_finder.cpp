#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/signal/peak_finder.h"
#include "support/fake_chart.h"

namespace zk {
namespace {

using ST = TSignalType;

struct Station {
  double kHz;
  double height;  // dB above the floor
};

// A band scan 87.5 .. 108 MHz at `step` kHz: a floor of 20 dBuV with
// stations as narrow humps (about 150 kHz wide).
void sweep(TCustomSignalHistory& h, const std::vector<Station>& stations, double step = 50,
           double first = 87500, double last = 108000) {
  h.Clear();
  for (double x = first; x <= last + 1e-9; x += step) {
    double y = 20;
    for (const Station& s : stations) y += s.height * std::exp(-std::pow((x - s.kHz) / 60.0, 2));
    h.UpdateValue(x, y, true, x + step > last + 1e-9);
  }
}

std::vector<float> peakXs(const TCustomPeakFinder& f) {
  std::vector<float> out;
  for (int i = 0; i < f.PeakCount(); ++i) out.push_back(f.GetPeak(i)->Value.X);
  return out;
}

TEST(PeakGridTest, Alignment) {
  struct Case {
    double x, step, want;
  } cases[] = {
      {98750, 100, 98700}, {98750, 50, 98750}, {1262, 100, 1300},    {1250, 100, 1200},     {1262, -100, 1350},
      {98750, -100, 98750}, {98700, -100, 98750}, {98762.5, 100, 98800.5}, {98700, 0, 98700}, {98740, 0.5, 98740},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(AlignToGrid(c.x, c.step), c.want) << c.x << " / " << c.step;
}

TEST(PeakFinderTest, WindowsFollowTheSweepStep) {
  TCustomSignalHistory h;
  sweep(h, {{95000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.ShortWindow().NumBins(), 13);
  EXPECT_EQ(f.LongWindow().NumBins(), 49);
  EXPECT_EQ(f.ShortWindow().Name(), "Flat-top");
  EXPECT_EQ(f.LongWindow().Name(), "Bartlett");
  EXPECT_NEAR(f.MALRef(), 20, 1e-4);
  ASSERT_EQ(f.MovAvgShort().size(), 411u);
  // On the flat floor both averages read the floor.
  EXPECT_NEAR(f.MovAvgShort()[20].Y, 20, 1e-4);
  EXPECT_NEAR(f.MovAvgLong()[20].Y, 20, 1e-4);
}

TEST(PeakFinderTest, RisingSweepHasTwoExtremaAndNoPeak) {
  TCustomSignalHistory h;
  for (int i = 0; i < 100; ++i) h.UpdateValue(87500 + 50 * i, 10 + 0.3 * i, true, false);
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 0, TPeakFindMode::pfmCustomRef, -1000);
  using E = TCustomPeakFinder::Extremum;
  EXPECT_EQ(f.Extrema(), (std::vector<E>{{0, 0}, {99, 1}}));
  EXPECT_EQ(f.PeakCount(), 0);
}

TEST(PeakFinderTest, AutoReferenceAndMinimumHeight) {
  TCustomSignalHistory h;
  sweep(h, {{95000, 15}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(f.PeakCount(), 1);
  const TPeak& p = *f.GetPeak(0);
  EXPECT_EQ(p.Value.X, 95000);
  EXPECT_EQ(p.ValueUnAligned.X, 95000);
  EXPECT_NEAR(p.Value.Y, 35, 1e-4);
  EXPECT_NEAR(p.Size.Y, 15, 1e-3);
  EXPECT_NEAR(p.MinStart.Y, 20, 1e-3);
  EXPECT_LT(p.MinStart.X, 95000);
  EXPECT_GT(p.MinEnd.X, 95000);
  EXPECT_FLOAT_EQ(p.Size.X, p.MinEnd.X - p.MinStart.X);
  EXPECT_EQ(p.isManual, 0);

  f.CalcPeaksA(h, ST::stRAW, 100, 20, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.PeakCount(), 0);
}

TEST(PeakFinderTest, CustomReferenceRejectsLowEnvelopes) {
  TCustomSignalHistory h;
  sweep(h, {{95000, 19.9}, {100000, 20}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmCustomRef, 40);
  EXPECT_EQ(peakXs(f), (std::vector<float>{100000}));  // 39.9 dBuV at the top is below 40
}

TEST(PeakFinderTest, StationsAndHumpsAtTheBandEdges) {
  TCustomSignalHistory h;
  // Stations a few hundred kHz apart or more, one off the 100 kHz grid, and
  // humps running into both ends of the band.
  sweep(h, {{87450, 25}, {88100, 30}, {90300, 20}, {94000, 35}, {98750, 25}, {103500, 30}, {108050, 22}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(peakXs(f), (std::vector<float>{87500, 88100, 90300, 94000, 98700, 103500, 108000}));
  const TPeak& first = *f.GetPeak(0);
  // The invented valley lies half the hump-valley distance before the band.
  EXPECT_EQ(first.ValueUnAligned.X, 87500);
  EXPECT_FLOAT_EQ(first.MinStart.X, 87500 - (first.MinEnd.X - 87500) / 2);
  EXPECT_FLOAT_EQ(first.MinStart.Y, first.MinEnd.Y);
  const TPeak& last = *f.GetPeak(6);
  EXPECT_FLOAT_EQ(last.MinEnd.X, 108000 + (108000 - last.MinStart.X) / 2);
  EXPECT_EQ(f.GetPeak(4)->ValueUnAligned.X, 98750);

  // A half-step grid offset.
  f.CalcPeaksA(h, ST::stRAW, -100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.GetPeak(4)->Value.X, 98750);
  EXPECT_EQ(f.GetPeak(1)->Value.X, 88150);

  // The smoothed curve runs through every extremum's envelope level.
  EXPECT_FALSE(f.Smooth().empty());
  TCustomSignalHistory smooth;
  smooth.SetMaxDuration(0);
  f.FillSmooth(smooth);
  EXPECT_EQ(smooth.GetSamplesCount(ST::stRAW), static_cast<int>(f.Smooth().size()));
  EXPECT_NEAR(smooth.MaxY(), 55, 1e-3);
}

TEST(PeakFinderTest, SmoothedCurveIsABezierBetweenExtrema) {
  TCustomSignalHistory h;
  sweep(h, {{95000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  const auto& e = f.Extrema();
  ASSERT_GE(e.size(), 3u);
  // Each piece has max(index distance, 10) points and starts at the envelope.
  size_t expected = 0;
  for (size_t p = 0; p + 1 < e.size(); ++p) expected += static_cast<size_t>(std::max(e[p + 1].index - e[p].index, 10));
  EXPECT_EQ(f.Smooth().size(), expected);
  const TPointF start = f.Smooth().front();
  const auto& env = e[0].kind == 0 ? f.RMin() : f.RMax();
  EXPECT_EQ(start.X, env[static_cast<size_t>(e[0].index)].X);
  EXPECT_EQ(start.Y, env[static_cast<size_t>(e[0].index)].Y);
}

TEST(PeakFinderTest, IdentityFollowsTheGridPoint) {
  TCustomSignalHistory h;
  sweep(h, {{90000, 30}, {95000, 30}, {100000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(f.PeakCount(), 3);
  std::vector<TPeakInfo*> infos;
  for (int i = 0; i < 3; ++i) {
    TPeakInfo& info = f.EnsureInfo(*f.GetPeak(i));
    info.PI = 0xD000 + i;
    infos.push_back(&info);
  }
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(f.PeakCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.GetPeak(i)->Info, infos[static_cast<size_t>(i)]);

  // The middle station moves to another grid point: it loses its identity,
  // which waits in the pool.
  sweep(h, {{90000, 30}, {95400, 30}, {100000, 30}});
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(peakXs(f), (std::vector<float>{90000, 95400, 100000}));
  EXPECT_EQ(f.GetPeak(1)->Info, nullptr);
  EXPECT_EQ(f.GetPeak(0)->Info, infos[0]);
  // Back at its old frequency, the station gets its identity back.
  sweep(h, {{90000, 30}, {95000, 30}, {100000, 30}});
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.GetPeak(1)->Info, infos[1]);
  EXPECT_EQ(f.GetPeak(1)->Info->PI, 0xD001);

  f.Clear();
  EXPECT_EQ(f.PeakCount(), 0);
  EXPECT_TRUE(std::isnan(f.MALRef()));
  // Cleared records come back without identity and at X 0.
  const PPeak reused = f.GetFreePeak(12345);
  EXPECT_EQ(reused->Info, nullptr);
  f.AddPeak(reused);
  f.AddPeak(reused);
  EXPECT_EQ(f.PeakCount(), 1);
}

TEST(PeakFinderTest, FewerThanTwoPointsKeepThePeaks) {
  TCustomSignalHistory h;
  sweep(h, {{95000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(f.PeakCount(), 1);
  TCustomSignalHistory one;
  one.UpdateValue(95000, 50, true, true);
  f.CalcPeaksA(one, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.PeakCount(), 1);
  TCustomSignalHistory backwards;  // a sweep must step upwards
  backwards.UpdateValue(2, 1, false, false);
  backwards.UpdateValue(1, 1, false, false);
  f.CalcPeaksA(backwards, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  EXPECT_EQ(f.PeakCount(), 1);
}

TEST(PeakFinderTest, FindNearest) {
  TCustomSignalHistory h;
  sweep(h, {{90000, 30}, {95000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  ASSERT_EQ(f.PeakCount(), 2);
  EXPECT_EQ(f.FindX(95000), f.GetPeak(1));
  EXPECT_EQ(f.FindX(95000.5), nullptr);
  EXPECT_EQ(f.FindNearestX(92400), f.GetPeak(0));
  EXPECT_EQ(f.FindNearestX(92500), f.GetPeak(0));  // tie: the first
  EXPECT_EQ(f.FindNearestX(-1), nullptr);
  EXPECT_EQ(f.FindNearestX(94900, 100), f.GetPeak(1));
  EXPECT_EQ(f.FindNearestX(94899, 100), nullptr);
  EXPECT_EQ(f.GetPeak(2), nullptr);
}

TEST(PeakFinderTest, SimpleLevelCrossingSearch) {
  TCustomSignalHistory h;
  sweep(h, {{90000, 30}, {90300, 10}, {95000, 30}});
  TCustomPeakFinder f;
  f.CalcPeaks(h, ST::stRAW, 100, 35, TPeakFindMethod::pfHighest);
  EXPECT_EQ(peakXs(f), (std::vector<float>{90000, 95000}));
  f.CalcPeaks(h, ST::stRAW, 100, 25, TPeakFindMethod::pfAll);
  EXPECT_EQ(peakXs(f), (std::vector<float>{90000, 90300, 95000}));
}

TEST(PeakColorTest, IndexedColours) {
  TCustomPeakFinder f;
  for (int i = 0; i < 6; ++i) f.SetColor(i, 0x100 + i);
  f.SetColor(6, 0xFFFFFF);
  f.SetColor(-1, 0xFFFFFF);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(f.GetColor(i), 0x100u + i);
  EXPECT_EQ(f.GetColor(6), 0u);
}

class BalloonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.fakeBottom().setMinMax(87500, 108000);
    chart.fakeLeft().setMinMax(0, 100);
    series = &chart.addSeries(9);
    series->addXY(0, 0, {}, 0);
    for (int i = 0; i < 6; ++i) f.SetColor(i, 0x10 * (i + 1));
  }
  void find(const std::vector<Station>& st) {
    sweep(h, st);
    f.CalcPeaksA(h, ST::stRAW, 100, 10, TPeakFindMode::pfmAutoRef, 0);
  }
  std::vector<testing::FakeDraw> draws(testing::FakeDraw::Kind k) {
    std::vector<testing::FakeDraw> out;
    for (const auto& d : chart.fakeCanvas().draws)
      if (d.kind == k) out.push_back(d);
    return out;
  }
  testing::FakeChart chart;
  testing::FakeSeries* series = nullptr;
  TCustomSignalHistory h;
  TCustomPeakFinder f;
};

TEST_F(BalloonTest, DefaultTextLayoutAndColours) {
  find({{98700, 25}});
  f.SetCurrXRef(98700);
  f.DrawBalloons(chart, 9, nullptr, kNoScale, 4);
  ASSERT_EQ(f.BalloonBoxes().size(), 1u);
  const auto texts = draws(testing::FakeDraw::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "98.70 MHz");
  EXPECT_EQ(texts[1].text, "45.0 dB\xC2\xB5V");
  const chart::Rect box = f.BalloonBoxes()[0];
  const int ax = chart.bottomAxis().calcPosValue(98700), ay = chart.leftAxis().calcPosValue(45);
  // Widest line + padding, two 10 px lines + padding, centred, 2P + 5 above the anchor.
  EXPECT_EQ(box.width(), 6 * 10 + 8);
  EXPECT_EQ(box.height(), 20 + 8);
  EXPECT_EQ(box.left, ax - box.width() / 2);
  EXPECT_EQ(box.bottom, ay - (8 + 5));
  EXPECT_EQ(texts[0].rect.top, box.top + 4);
  EXPECT_EQ(texts[1].rect.top, box.top + 14);
  EXPECT_EQ(texts[0].rect.left, box.left + (box.width() - 54) / 2);
  for (const auto& d : chart.fakeCanvas().draws) EXPECT_EQ(d.clip, chart.plotRect());
  // Tuned to this peak: active colours.
  EXPECT_EQ(texts[0].color, f.GetColor(4));
  // The station's mark first, then the box over it.
  const auto fills = draws(testing::FakeDraw::Fill);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].rect, (chart::Rect{ax - 2, ay - 2, ax + 2, ay + 2}));
  EXPECT_EQ(fills[0].color, f.GetColor(2));
  EXPECT_EQ(fills[1].rect, box.grown(1));
  EXPECT_EQ(fills[1].color, f.GetColor(2));
  EXPECT_EQ(fills[2].color, f.GetColor(0));
  const auto lines = draws(testing::FakeDraw::Line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rect, (chart::Rect{ax, ay, ax, box.bottom}));
  // Extents back in chart units.
  EXPECT_NEAR(f.BalloonTop(), chart.leftAxis().calcPosPoint(box.top), 1e-9);
  EXPECT_NEAR(f.BalloonLeft(), chart.bottomAxis().calcPosPoint(box.left), 1e-9);
  EXPECT_NEAR(f.BalloonRight(), chart.bottomAxis().calcPosPoint(box.right), 1e-9);

  f.SetCurrXRef(-1);
  chart.fakeCanvas().draws.clear();
  f.DrawBalloons(chart, 9, nullptr, kNoScale, 4);
  EXPECT_EQ(draws(testing::FakeDraw::Text)[0].color, f.GetColor(5));
}


// Three stations 17 px apart with balloons 36 px wide: the second finds no
// room beside the first, over its own station, and stacks on it; the third
// stands beside the first, over its station still, at its own height. All
// stay 5 px apart.
TEST_F(BalloonTest, NeighboursStackOrStandBesideWithGaps) {
  find({{95000, 30}, {95350, 30}, {95700, 30}});
  ASSERT_EQ(f.PeakCount(), 3);
  const TOnPeakInfo label = [](const TPeak& p, std::string& s) { s = "PEAK\r\n" + std::to_string(int(p.Value.X)); };
  f.DrawBalloons(chart, 9, label, kNoScale, 3);
  const auto& b = f.BalloonBoxes();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].bottom, b[0].top - 5);
  EXPECT_EQ(b[2].left, b[0].right + 5);
  EXPECT_EQ(b[2].bottom, b[0].bottom);
  for (size_t i = 0; i < b.size(); ++i) {
    const int ax = chart.bottomAxis().calcPosValue(f.GetPeak(int(i))->ValueUnAligned.X);
    EXPECT_TRUE(ax >= b[i].left + 3 && ax <= b[i].right - 3) << "over its station " << i;
    for (size_t j = i + 1; j < b.size(); ++j) EXPECT_FALSE(b[i].grown(chart::kBalloonGap).intersects(b[j]));
  }
  EXPECT_EQ(draws(testing::FakeDraw::Text)[0].text, "PEAK");
  EXPECT_EQ(draws(testing::FakeDraw::Text)[1].text, "95000");
  EXPECT_NEAR(f.BalloonTop(), chart.leftAxis().calcPosPoint(b[1].top), 1e-9);
}

// Close stations of different strength, as a scan of a busy band shows
// them: no balloon covers a station's mark, and the stems and marks go
// behind the balloons (all drawn before the first box), so that neither a
// stem running up past a balloon stacked below its own nor a mark crosses
// that balloon's text.
TEST_F(BalloonTest, BoxesLeaveTheMarksFreeAndStemsGoBehindThem) {
  find({{95000, 20}, {95300, 45}, {95600, 25}, {95900, 40}, {96200, 15}});
  ASSERT_EQ(f.PeakCount(), 5);
  const TOnPeakInfo label = [](const TPeak& p, std::string& s) {
    s = std::to_string(int(p.Value.X)) + " kHz\r\nD3C2\r\nZK TEST";
  };
  f.DrawBalloons(chart, 9, label, kNoScale, 5);
  const auto& boxes = f.BalloonBoxes();
  ASSERT_EQ(boxes.size(), 5u);
  const auto& d = chart.fakeCanvas().draws;
  std::vector<chart::Rect> marks;
  size_t lastLine = 0, lastMark = 0, firstBox = d.size();
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i].kind == testing::FakeDraw::Line) lastLine = i;
    if (d[i].kind != testing::FakeDraw::Fill) continue;
    // A mark is a 4 x 4 fill, a box anything larger.
    if (d[i].rect.width() == 4 && d[i].rect.height() == 4) {
      marks.push_back(d[i].rect);
      lastMark = i;
    } else {
      firstBox = std::min(firstBox, i);
    }
  }
  ASSERT_EQ(marks.size(), 5u);
  EXPECT_LT(lastLine, firstBox);
  EXPECT_LT(lastMark, firstBox);
  for (size_t i = 0; i < boxes.size(); ++i)
    for (size_t k = 0; k < marks.size(); ++k)
      EXPECT_FALSE(boxes[i].grown(1).intersects(marks[k])) << "box " << i << " over mark " << k;
}

// Stations at both ends of the band: their balloons stay whole inside the
// plot, borders included, and each stem still joins its station to its
// box. Raised to the top of the chart they have no room above them: they
// stand beside their stations (never hung below, over the flanks of their
// own peaks, nor over their marks), the stem running along the station's
// row to the box's border, still whole.
TEST_F(BalloonTest, BalloonsStayInsideThePlotAndAboveTheirStations) {
  for (const double level : {60.0, 78.0}) {
    SCOPED_TRACE(level);
    find({{87800, level}, {97000, level}, {107700, level}});
    ASSERT_EQ(f.PeakCount(), 3);
    chart.fakeCanvas().draws.clear();
    chart.fakeCanvas().hints.clear();
    f.DrawBalloons(chart, 9, nullptr, kNoScale, 4);
    const auto& boxes = f.BalloonBoxes();
    const chart::Rect plot = chart.plotRect();
    const auto lines = draws(testing::FakeDraw::Line);
    if (level == 78.0) {
      ASSERT_EQ(boxes.size(), 3u);
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(draws(testing::FakeDraw::Text).size(), 6u);
      EXPECT_TRUE(chart.fakeCanvas().hints.empty());
      for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        const TPeak& p = *f.GetPeak(int(i));
        const int ax = chart.bottomAxis().calcPosValue(p.ValueUnAligned.X);
        const int ay = chart.leftAxis().calcPosValue(p.Value.Y);
        const chart::Rect drawn = boxes[i].grown(1);
        EXPECT_TRUE(drawn.left >= plot.left && drawn.top >= plot.top && drawn.right <= plot.right &&
                    drawn.bottom <= plot.bottom);
        EXPECT_FALSE(drawn.intersects(chart::Rect{ax - 2, ay - 2, ax + 2, ay + 2}));
        const bool right = boxes[i].left > ax;
        EXPECT_TRUE(right || boxes[i].right <= ax) << "beside its station";
        // Along the station's row, which the box reaches down to, to its border.
        EXPECT_EQ(lines[i].rect, (chart::Rect{ax, ay, right ? boxes[i].left - 1 : boxes[i].right, ay}));
      }
      // The stations at the band's ends: the box on the side with room.
      EXPECT_GT(boxes[0].left, chart.bottomAxis().calcPosValue(f.GetPeak(0)->ValueUnAligned.X));
      EXPECT_LT(boxes[2].right, chart.bottomAxis().calcPosValue(f.GetPeak(2)->ValueUnAligned.X));
      continue;
    }
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 0; i < boxes.size(); ++i) {
      SCOPED_TRACE(i);
      const chart::Rect drawn = boxes[i].grown(1);
      EXPECT_GE(drawn.left, plot.left);
      EXPECT_GE(drawn.top, plot.top);
      EXPECT_LE(drawn.right, plot.right);
      EXPECT_LE(drawn.bottom, plot.bottom);
      const TPeak& p = *f.GetPeak(int(i));
      const int ax = chart.bottomAxis().calcPosValue(p.ValueUnAligned.X), ay = chart.leftAxis().calcPosValue(p.Value.Y);
      EXPECT_EQ(boxes[i].bottom, ay - (2 * 4 + 5));
      EXPECT_EQ(lines[i].rect, (chart::Rect{ax, ay, ax, boxes[i].bottom}));
      EXPECT_TRUE(ax >= boxes[i].left && ax < boxes[i].right);
    }
    EXPECT_EQ(boxes[0].left, plot.left + 1);
    EXPECT_EQ(boxes[2].right, plot.right - 1);
  }
}

// Close stations in a plot too low for all their balloons: the outer ones
// stand beside their stations, away from the others, with all their lines;
// of the two between them, hemmed in by their neighbours (a box beside
// either would stand over another station), one shows its first line over
// its station, compact ("95200" and the sign, the one form of a balloon
// shortened to a line), and the other none, whichever station is tuned. Every
// station keeps its mark, and one whose balloon is short or left out has
// its whole text as the hint of its box or of its mark. With room, no
// balloon is shortened and none has a hint.
TEST_F(BalloonTest, WithoutRoomStationsShowFewerLinesAndKeepTheirTextAsHint) {
  find({{95000, 30}, {95200, 40}, {95400, 35}, {95600, 25}});
  ASSERT_EQ(f.PeakCount(), 4);
  auto text = [](const TPeak& p) { return std::to_string(int(p.Value.X)) + " kHz\nD3C2\nZK TEST"; };
  const TOnPeakInfo label = [](const TPeak& p, std::string& s) {
    s = std::to_string(int(p.Value.X)) + " kHz\r\nD3C2\r\nZK TEST";
  };
  // Too low for every balloon whole.
  const chart::Rect low{10, 20, 1010, 120};
  // The lines each station's balloon shows (0: none): the texts drawn in
  // each box, the first naming its station.
  auto shown = [&]() {
    std::vector<int> lines(4, 0);
    const auto texts = draws(testing::FakeDraw::Text);
    for (const chart::Rect& box : f.BalloonBoxes()) {
      int station = -1, n = 0;
      for (const auto& d : texts) {
        if (d.rect.top < box.top || d.rect.top >= box.bottom || d.rect.left < box.left ||
            d.rect.left >= box.right || d.text == "\xE2\x80\xA6")  // the sign of a shortened balloon
          continue;
        // Its first line, whole or compact.
        for (int i = 0; i < 4 && station < 0 && n == 0; ++i)
          if (const std::string x = std::to_string(int(f.GetPeak(i)->Value.X));
              d.text == x + " kHz" || d.text == x)
            station = i;
        ++n;
      }
      if (station >= 0) lines[station] = n;
    }
    return lines;
  };
  struct Case {
    const char* name;
    chart::Rect plot;
    int tuned;  // the station tuned to, -1 none
  };
  for (const Case& c : {Case{"low plot", low, -1}, Case{"low plot, tuned to the weakest", low, 3},
                        Case{"room for all", {10, 20, 1010, 520}, -1}}) {
    SCOPED_TRACE(c.name);
    chart.setPlot(c.plot);
    chart.fakeCanvas().draws.clear();
    chart.fakeCanvas().hints.clear();
    f.SetCurrXRef(c.tuned < 0 ? -1 : int(f.GetPeak(c.tuned)->Value.X));
    f.DrawBalloons(chart, 9, label, kNoScale, 5);
    const std::vector<int> lines = shown();
    const auto& boxes = f.BalloonBoxes();
    int marks = 0;
    for (const auto& d : draws(testing::FakeDraw::Fill)) marks += d.rect.width() == 4 && d.rect.height() == 4;
    EXPECT_EQ(marks, 4);
    if (c.plot != low) {
      EXPECT_EQ(lines, (std::vector<int>{3, 3, 3, 3}));
      EXPECT_TRUE(chart.fakeCanvas().hints.empty());
      continue;
    }
    EXPECT_EQ(lines, (std::vector<int>{3, 1, 0, 3}));
    size_t b = 0, h = 0;
    const auto& hints = chart.fakeCanvas().hints;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const TPeak& p = *f.GetPeak(i);
      const int ax = chart.bottomAxis().calcPosValue(p.ValueUnAligned.X), ay = chart.leftAxis().calcPosValue(p.Value.Y);
      const chart::Rect box = lines[i] > 0 ? boxes[b++] : chart::Rect{};
      if (lines[i] > 0) {
        EXPECT_GE(box.left - 1, c.plot.left);
        EXPECT_GE(box.top - 1, c.plot.top);
        EXPECT_LE(box.right + 1, c.plot.right);
        EXPECT_LE(box.bottom + 1, c.plot.bottom);
        // Shortened to a line: compact, with its tighter room around it.
        EXPECT_EQ(f.DrawnBalloons()[size_t(i)].fit.compact, lines[i] == 1);
        EXPECT_EQ(box.height(), lines[i] == 1 ? 10 + 2 * chart::kCompactPaddingY : 10 * lines[i] + 10);
        EXPECT_FALSE(box.grown(1).intersects(chart::Rect{ax - 2, ay - 2, ax + 2, ay + 2})) << "over its mark";
      }
      if (lines[i] == 3) continue;
      ASSERT_LT(h, hints.size());
      EXPECT_EQ(hints[h].text, text(p));
      EXPECT_EQ(hints[h].rect, lines[i] > 0 ? box : (chart::Rect{ax - 5, ay - 5, ax + 5, ay + 5}));
      ++h;
    }
    EXPECT_EQ(h, hints.size());
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t k = i + 1; k < boxes.size(); ++k) EXPECT_FALSE(boxes[i].grown(1).intersects(boxes[k].grown(1)));
  }
}

// The texts drawn inside a box, in drawing order.
std::vector<testing::FakeDraw> TextsIn(const std::vector<testing::FakeDraw>& draws, const chart::Rect& box) {
  std::vector<testing::FakeDraw> out;
  for (const auto& d : draws)
    if (d.kind == testing::FakeDraw::Text && d.rect.top >= box.top && d.rect.top < box.bottom &&
        d.rect.left >= box.left && d.rect.left < box.right)
      out.push_back(d);
  return out;
}

// A balloon shortened for want of room says so at once, in one form: right
// after its last line, on the same row and inside its box, an ellipsis in
// the text's colour; shortened to a line, that line is its frequency
// without the unit. A balloon with all its lines has none. Its whole text
// stays the hint of its box.
TEST_F(BalloonTest, AShortenedBalloonCarriesAnEllipsisAfterItsLastLine) {
  find({{95000, 30}, {95200, 40}, {95400, 35}, {95600, 25}});
  ASSERT_EQ(f.PeakCount(), 4);
  const TOnPeakInfo label = [](const TPeak& p, std::string& s) {
    s = std::to_string(int(p.Value.X)) + " kHz\r\nD3C2\r\nZK TEST";
  };
  // Room for two lines of a balloon, not for three; room for all.
  for (const chart::Rect& plot : {chart::Rect{10, 20, 1010, 55}, chart::Rect{10, 20, 1010, 520}}) {
    SCOPED_TRACE(plot.height());
    chart.setPlot(plot);
    chart.fakeCanvas().draws.clear();
    f.DrawBalloons(chart, 9, label, kNoScale, 5);
    const auto& drawn = f.DrawnBalloons();
    ASSERT_EQ(drawn.size(), 4u);
    int shortened = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      SCOPED_TRACE(i);
      const int lines = drawn[i].fit.lines;
      if (lines == 0) continue;
      const chart::Rect box = drawn[i].fit.box;
      const std::vector<testing::FakeDraw> texts = TextsIn(chart.fakeCanvas().draws, box);
      if (lines == 3) {
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts.back().text, "ZK TEST");
        continue;
      }
      ++shortened;
      ASSERT_EQ(texts.size(), static_cast<size_t>(lines) + 1) << "the lines shown and the sign";
      const testing::FakeDraw& last = texts[size_t(lines) - 1];
      const testing::FakeDraw& sign = texts.back();
      EXPECT_EQ(sign.text, "\xE2\x80\xA6");
      EXPECT_EQ(sign.rect.top, last.rect.top) << "on the row of the last line";
      EXPECT_EQ(sign.rect.left, last.rect.left + 6 * static_cast<int>(last.text.size())) << "right after it";
      if (lines == 1) {
        EXPECT_EQ(last.text, std::to_string(int(f.GetPeak(int(i))->Value.X))) << "the frequency alone";
      }
      EXPECT_LE(sign.rect.left + 6 * static_cast<int>(sign.text.size()), box.right) << "inside the box";
      EXPECT_GE(last.rect.left, box.left);
      EXPECT_EQ(sign.color, last.color);
    }
    if (plot.height() < 200) {
      EXPECT_GT(shortened, 0);
    } else {
      EXPECT_EQ(shortened, 0);
    }
  }
}

// A label the chart adds after the balloons finds no room beside them: the
// balloons are laid out once more, clear of the place it asks for; where
// it finds room they stay as they are.
TEST_F(BalloonTest, BalloonsMakeRoomForALabelThatFindsNone) {
  find({{95000, 30}});
  ASSERT_EQ(f.PeakCount(), 1);
  f.DrawBalloons(chart, 9, nullptr, kNoScale, 4);
  ASSERT_EQ(f.BalloonBoxes().size(), 1u);
  const chart::Rect first = f.BalloonBoxes()[0];
  for (const bool roomy : {true, false}) {
    SCOPED_TRACE(roomy);
    std::vector<chart::Rect> seen;
    const TBalloonReserve reserve = [&](const std::vector<chart::Rect>&,
                                        const std::vector<chart::Rect>& balloons) {
      seen = balloons;
      return roomy ? std::vector<chart::Rect>{} : std::vector<chart::Rect>{first.grown(10)};
    };
    chart.fakeCanvas().draws.clear();
    f.DrawBalloons(chart, 9, nullptr, kNoScale, 4, {}, reserve);
    EXPECT_NE(std::find(seen.begin(), seen.end(), first.grown(1)), seen.end()) << "it is shown the first layout";
    ASSERT_EQ(f.BalloonBoxes().size(), 1u);
    if (roomy) {
      EXPECT_EQ(f.BalloonBoxes()[0], first);
    } else {
      EXPECT_FALSE(f.BalloonBoxes()[0].intersects(first.grown(10)));
    }
    // Drawn once, whichever layout stands.
    EXPECT_EQ(draws(testing::FakeDraw::Text).size(), 2u);
  }
}

// Which station the receiver is tuned to changes its balloon's colours,
// not the layout: the band reads alike tuned to its weakest station, to
// none (as a band file in the comparison shows it) and to the strongest.
TEST_F(BalloonTest, TheLayoutDoesNotFollowTheTunedStation) {
  find({{95000, 30}, {95200, 40}, {95400, 35}, {95600, 25}});
  ASSERT_EQ(f.PeakCount(), 4);
  const TOnPeakInfo label = [](const TPeak& p, std::string& s) {
    s = std::to_string(int(p.Value.X)) + " kHz\r\nD3C2\r\nZK TEST";
  };
  chart.setPlot({10, 20, 1010, 55});
  std::vector<std::vector<chart::BalloonFit>> layouts;
  for (const int tuned : {3, -1, 1}) {
    f.SetCurrXRef(tuned < 0 ? -1 : int(f.GetPeak(tuned)->Value.X));
    f.DrawBalloons(chart, 9, label, kNoScale, 5);
    layouts.emplace_back();
    for (const auto& d : f.DrawnBalloons()) layouts.back().push_back(d.fit);
  }
  for (size_t t = 1; t < layouts.size(); ++t)
    for (size_t i = 0; i < layouts[0].size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "layout " << t << " station " << i);
      EXPECT_EQ(layouts[t][i].lines, layouts[0][i].lines);
      EXPECT_EQ(layouts[t][i].box, layouts[0][i].box);
    }
}

// The chart's trace in pixels: the series of the stations drawn as the
// chart draws it, point to point.
std::vector<std::pair<int, int>> TracePixels(testing::FakeChart& chart, const testing::FakeSeries& s) {
  std::vector<std::pair<int, int>> out;
  for (const testing::FakePoint& p : s.points)
    out.emplace_back(chart.bottomAxis().calcPosValue(p.x), chart.leftAxis().calcPosValue(p.y));
  return out;
}

// Whether the trace runs through the drawn box (its border included): the
// trace's height in each column the box covers reaches up into it.
bool TraceThrough(const std::vector<std::pair<int, int>>& trace, const chart::Rect& drawn) {
  for (size_t i = 1; i < trace.size(); ++i) {
    auto [x1, y1] = trace[i - 1];
    auto [x2, y2] = trace[i];
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    for (int x = std::max(x1, drawn.left); x <= std::min(x2, drawn.right - 1); ++x) {
      const double y = x1 == x2 ? std::min(y1, y2) : y1 + double(y2 - y1) * (x - x1) / (x2 - x1);
      if (y < drawn.bottom) return true;
    }
  }
  return false;
}

// Close stations of different strength, the weaker ones beside the flanks
// of stronger ones, as a busy band shows them: every station has its
// balloon, and no balloon lies over the trace, neither over a neighbour's
// peak nor over the flanks that lead up to it (a box centred on a weak
// station beside a strong one covered the strong one's peak).
TEST_F(BalloonTest, BalloonsStandClearOfEveryPeakOfTheTrace) {
  const std::vector<std::vector<Station>> bands = {
      {{100600, 40}, {101000, 25}},
      {{95700, 35}, {96100, 45}, {96500, 20}, {103200, 40}, {103600, 30}},
  };
  for (size_t b = 0; b < bands.size(); ++b) {
    SCOPED_TRACE(b);
    find(bands[b]);
    ASSERT_EQ(f.PeakCount(), static_cast<int>(bands[b].size()));
    series->clear();
    for (int i = 0; i < h.GetSamplesCount(ST::stRAW); ++i) {
      const TSignalSample* s = h.GetSample(i, ST::stRAW);
      series->addXY(s->X, s->Y, {}, chart::kSeriesColor);
    }
    chart.fakeCanvas().draws.clear();
    f.DrawBalloons(chart, 9, nullptr, kNoScale, 5);
    EXPECT_EQ(f.BalloonBoxes().size(), bands[b].size()) << "a station without its balloon";
    const auto trace = TracePixels(chart, *series);
    for (const chart::Rect& box : f.BalloonBoxes())
      EXPECT_FALSE(TraceThrough(trace, box.grown(1)))
          << "box (" << box.left << "," << box.top << ")-(" << box.right << "," << box.bottom << ")";
  }
}

TEST_F(BalloonTest, NothingDrawnWithoutAnActiveFilledSeries) {
  find({{95000, 30}});
  f.DrawBalloons(chart, 8, nullptr, kNoScale, 3);  // no such tag
  EXPECT_TRUE(chart.fakeCanvas().draws.empty());
  EXPECT_TRUE(std::isnan(f.BalloonTop()));
  series->setActive(false);
  f.DrawBalloons(chart, 9, nullptr, kNoScale, 3);
  EXPECT_TRUE(chart.fakeCanvas().draws.empty());
  series->setActive(true);
  series->clear();
  f.DrawBalloons(chart, 9, nullptr, kNoScale, 3);
  EXPECT_TRUE(chart.fakeCanvas().draws.empty());
}

}  // namespace
}  // namespace zk
