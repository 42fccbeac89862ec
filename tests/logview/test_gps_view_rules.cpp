// The GPS View's decisions without widgets: the filter pass over the valid
// points and its fit extent, the selector items, and the point detail texts.
#include <gtest/gtest.h>

#include <cmath>

#include "drive_fixture.h"
#include "logview/drive/gps_view_rules.h"

namespace zk::test {
namespace {

using namespace zk::drive;

// Checks the GPS View's rules without any widgets, using points added to the fixture's layer
// through AddKind. AddKind spaces points a minute apart and 0.001 degrees further north. It
// registers only frequency points as unique frequency points, then updates the layer's PI and
// frequency lists. After ValidatePoints, ApplyGPSFilter sets Visible on each valid point from a
// TGPSViewFilter and returns the rectangle used to fit the map. The other tests cover the selector
// item lists built from the layer, small label helpers, and PointDetails for a campaign-info
// point.
class GPSViewRules : public DriveFixture {
 protected:
  // One point of every kind, a minute apart going north; measurements on
  // 98.5 MHz with PI 5201 ("ID1") unless told otherwise.
  PGPSPoint AddKind(int32_t kind, int32_t pi = 0x5201, int32_t freq = 98500, const char* ident = "ID1") {
    // The minute counter also sets the latitude, so each added point is further north than the one
    // before.
    TGPSPoint p = PointAt(minute, kLat + minute * 0.001, kLon, kind);
    ++minute;
    p.PI = pi;
    p.Freq = freq;
    p.Ident = ident;
    // Only gpkFreq points register as unique frequency points; every other kind is added with
    // pukNone.
    const TPointUniqueKind puk = kind == gpkFreq ? TPointUniqueKind::pukFR : TPointUniqueKind::pukNone;
    PGPSPoint s = layer->AddPoint(p, puk);
    layer->UpdatePIFR(s, puk);  // as the conversion does once the values are read
    return s;
  }
  std::vector<int32_t> Visible() {
    std::vector<int32_t> kinds;
    // Only valid points are walked, in order, and the kinds of the visible ones are collected.
    for (int i = 0; i < layer->VPointCount(); ++i)
      if (layer->GetVPoint(i)->Visible) kinds.push_back(layer->GetVPoint(i)->PointType);
    return kinds;
  }
  int minute = 0;
};

TEST_F(GPSViewRules, EachKindFollowsItsControls) {
  const int32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103};
  for (int32_t k : kinds) AddKind(k);
  layer->ValidatePoints(0, 0, 0, false);
  // Validation keeps all sixteen points, which the filter cases below rely on.
  ASSERT_EQ(layer->VPointCount(), 16);
  struct Case {
    const char* what;
    void (*set)(TGPSViewFilter&);
    std::vector<int32_t> visible;
  };
  // Kinds 12 and 102 stay visible in every case. Hiding signals removes kinds 1 and 2. A PI of
  // none hides the PI-bearing kinds 2, 5 and 8 to 11. A frequency of none, or a PI on the
  // frequency that no point has, hides kind 1.
  const Case cases[] = {
      {"everything", [](TGPSViewFilter&) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}},
      {"identifier none", [](TGPSViewFilter& f) { f.ID = kSelNone; }, {12, 102}},
      {"another identifier",
       [](TGPSViewFilter& f) {
         // The points all carry the identifier "ID1", so selecting "ID2" matches none of them.
         f.ID = 1;
         f.IDText = "ID2";
       },
       {12, 102}},
      {"hide signals",
       [](TGPSViewFilter& f) { f.HideSignals = true; },
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}},
      {"PI none", [](TGPSViewFilter& f) { f.PI = kSelNone; }, {1, 3, 4, 6, 7, 12, 100, 101, 102, 103}},
      {"frequency none",
       [](TGPSViewFilter& f) { f.Freq = kSelNone; },
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}},
      {"another PI on the frequency",
       [](TGPSViewFilter& f) { f.FreqPI = 0x1234; },
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}},
      {"no events",
       [](TGPSViewFilter& f) { f.EvBS = f.EvPI = f.EvAF = f.EvGeneral = false; },
       {1, 2, 12, 102}},
      {"range 3..5 on",
       [](TGPSViewFilter& f) {
         // The bounds count valid points from zero and include both ends: positions 3 to 5 are
         // kinds 4, 5 and 6.
         f.StartOn = f.EndOn = true;
         f.SelStart = 3;
         f.SelEnd = 5;
       },
       {4, 5, 6, 12, 102}},
      {"range switched off",
       [](TGPSViewFilter& f) {
         f.SelStart = 3;
         f.SelEnd = 5;
       },
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 101, 102, 103}},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh default filter, which shows every valid point.
    TGPSViewFilter f;
    c.set(f);
    ApplyGPSFilter(*layer, f);
    EXPECT_EQ(Visible(), c.visible) << c.what;
  }
}

TEST_F(GPSViewRules, FitExtentCoversVisiblePointsOrEveryValidOne) {
  AddKind(gpkFreq);
  AddKind(gpkFreq, 0x5201, 101100);
  AddKind(gpkFreq);
  layer->ValidatePoints(0, 0, 0, false);
  TGPSViewFilter f;
  f.Freq = 101100;
  // The default filter fits visible points only, so showing just 101100 collapses the rectangle
  // onto the middle point.
  const map::TRectF visible = ApplyGPSFilter(*layer, f);
  EXPECT_DOUBLE_EQ(visible.Top, layer->GetVPoint(1)->LatD);
  EXPECT_DOUBLE_EQ(visible.Bottom, layer->GetVPoint(1)->LatD);
  EXPECT_DOUBLE_EQ(visible.Left, layer->GetVPoint(1)->LonD);
  f.FitVisibleOnly = false;
  // Fitting every valid point spans the first and last points' latitudes, within a small
  // tolerance.
  const map::TRectF all = ApplyGPSFilter(*layer, f);
  EXPECT_NEAR(all.Top, layer->GetVPoint(0)->LatD, 1e-5);
  EXPECT_NEAR(all.Bottom, layer->GetVPoint(2)->LatD, 1e-5);
  f.FitVisibleOnly = true;
  f.Freq = kSelNone;
  // When no point is visible and only visible points are fitted, the rectangle holds NaN.
  EXPECT_TRUE(ApplyGPSFilter(*layer, f).HasNaN());
}

TEST_F(GPSViewRules, SelectorItems) {
  AddKind(gpkFreq, 0x5201, 98500, "B");
  AddKind(gpkFreq, -1, 98500, "A");
  AddKind(gpkFreq, 0x6000, 101100, "B");
  const std::vector<TSelectorItem> frs = FreqSelectorItems(*layer);
  // The list is None, then All, then one item per distinct frequency. Two frequencies give four
  // items.
  ASSERT_EQ(frs.size(), 4u);
  EXPECT_EQ(frs[0], (TSelectorItem{"None", kSelNone}));
  EXPECT_EQ(frs[1], (TSelectorItem{"All", kSelAll}));
  EXPECT_EQ(frs[3].Value, 101100);
  // Only the start of the text is compared, since the item may carry more after the MHz value.
  EXPECT_EQ(frs[3].Text.substr(0, 10), "101.10 MHz");
  // Only the non-negative PIs seen on the frequency.
  EXPECT_EQ(FreqPIItems(*layer, 98500, TRDSMode::modeRDS),
            (std::vector<TSelectorItem>{{"All", kSelAll}, {"5201", 0x5201}}));
  // All, None, or a frequency no point has give just the All item.
  for (int32_t none : {kSelAll, kSelNone, 99999})
    EXPECT_EQ(FreqPIItems(*layer, none, TRDSMode::modeRDS).size(), 1u) << none;
  const auto ids = IDSelectorItems(*layer);
  // The two fixed items come first, then one item per distinct identifier. "B" appears twice but
  // yields one item, and the values count from zero in the listed order.
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[2], (TSelectorItem{"A", 0}));
  EXPECT_EQ(ids[3], (TSelectorItem{"B", 1}));
  EXPECT_EQ(SelectorPIText(TRDSMode::modeRBDS, 0x5201), "KYZX");
}

TEST_F(GPSViewRules, SmallTexts) {
  EXPECT_EQ(RangeLabel("14.12.2026 12:00:00", true), "14.12.2026 12:00:00");
  // A range end that is switched off keeps its text and gets " [OFF]" appended.
  EXPECT_EQ(RangeLabel("14.12.2026 12:00:00", false), "14.12.2026 12:00:00 [OFF]");
  EXPECT_EQ(SignalItemText("RF", "dBuV"), "RF [dBuV]");
  // An empty unit leaves the bare signal name, with no brackets.
  EXPECT_EQ(SignalItemText("BER", ""), "BER");
  EXPECT_EQ(MapSubTypeOf(1), map::TMapSubType::subtTerrain);
  EXPECT_EQ(MapSubTypeOf(2), map::TMapSubType::subtSatellite);
  // Only 1 and 2 choose other map types; every other value, including negatives, gives the road
  // map.
  for (int32_t other : {0, 3, 7, -1}) EXPECT_EQ(MapSubTypeOf(other), map::TMapSubType::subtRoadMap) << other;
}

TEST_F(GPSViewRules, DetailTextsOfACampaignStart) {
  TGPSPoint p = PointAt(0, kLat, kLon, gpkCampaignInfo);
  p.Speed = 10;
  p.Alt = 123.45;
  ctx.SpeedUnits = 0;
  TPointDetailTexts t = PointDetails(ctx, p);
  // Speed units 0 keep knots with two decimals, and altitude 123.45 rounds to 123.5.
  EXPECT_EQ(t.Speed, "10.00 kts");
  EXPECT_EQ(t.Alt, "123.5 m");
  EXPECT_EQ(t.Acc, "");
  EXPECT_EQ(t.Freq, "??");
  EXPECT_FALSE(t.Analyze);
  EXPECT_EQ(t.RDSCaption, "RDS");  // no values: the tab keeps its caption
  // The point has no data object, so every signal text is empty.
  for (const std::string& s : t.Signals) EXPECT_EQ(s, "");
}

}  // namespace
}  // namespace zk::test
