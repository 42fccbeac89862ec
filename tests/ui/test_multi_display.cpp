// Tuner status panel and block graph: parts and tints chosen per position
// from the properties, the ring of blocks and its fading, with snapshots.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/display/graph_display.h"
#include "ui/display/multi_display.h"

namespace {

using namespace zk;
using namespace zk::ui;

// TColor values are laid out blue, green, red from the high byte down. kAmber 0x00E4FF comes out
// as 0xFFFFE400 from TintsFor, and clRed 0x0000FF comes out as a red of 0x00FF0000.
constexpr TColor kAmber = 0x00E4FF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;

class MultiDisplay : public ::testing::Test {
 protected:
  // Every test starts from the built-in skin, loaded into a display named "tuner".
  void SetUp() override {
    zk::test::qtApp();
    d.SetName(QStringLiteral("tuner"));
    d.LoadFromFile(kBuiltInDisplaySkin);
  }
  // This returns the PIDs of positions first..last inclusive. Each position is dereferenced, so
  // all of them must exist in the skin.
  std::vector<int> Pids(int first, int last) const {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(d.GetPosition(i)->PID);
    return v;
  }
  uint32_t Tint(int i) const { return d.GetPosition(i)->Tint; }
  void Snapshot(const std::string& name) const {
    // Snapshots scale the container to 540x156 before saving.
    zk::test::saveSnapshot(d.Container().scaled(540, 156), "display", name);
  }
  TMultiDisplay d;
};

TEST_F(MultiDisplay, DigitsOfTheFrequency) {
  struct Case {
    uint32_t khz;
    std::vector<int> digits;
  };
  // The frequency over 10 is shown as five digits, with a leading zero drawn as part 10. 87000
  // gives 08700, which shows as {10,8,7,0,0}, and 9990 gives 00999, which shows as {10,0,9,9,9},
  // so only the first zero is replaced.
  const Case cases[] = {{87000, {10, 8, 7, 0, 0}}, {105930, {1, 0, 5, 9, 3}}, {9990, {10, 0, 9, 9, 9}},
                        {100000, {1, 0, 0, 0, 0}}};
  d.SetEnabled(true);
  for (const auto& c : cases) {
    d.SetFreq(c.khz);
    EXPECT_EQ(Pids(1, 5), c.digits) << c.khz;
    // Position 0 shows part 11 whatever the frequency.
    EXPECT_EQ(d.GetPosition(0)->PID, 11);
  }
}

TEST_F(MultiDisplay, TintsFollowTheProperties) {
  // bright is the colour made fully opaque, dim must be darker, and grey has three equal channels.
  const auto t = TMultiDisplay::TintsFor(kAmber);
  EXPECT_EQ(t.bright, 0xFFFFE400u);
  EXPECT_LT(qGray(t.dim), qGray(t.bright));
  EXPECT_EQ(qRed(t.grey), qGreen(t.grey));
  EXPECT_EQ(qGreen(t.grey), qBlue(t.grey));
  d.SetEnabled(true);
  d.SetFreq(87000);
  Snapshot("display_87000_enabled");

  d.SetDeemphasis(2);
  d.SetIFBW(1);
  // With deemphasis 2 and IF bandwidth 1, positions 9 and 11 show parts 17 and 20.
  EXPECT_EQ(d.GetPosition(9)->PID, 17);
  EXPECT_EQ(d.GetPosition(11)->PID, 20);
  d.SetDeemphasis(7);  // unknown values keep the last part
  EXPECT_EQ(d.GetPosition(9)->PID, 17);

  // MPX input: digits, point, IF bandwidth and the quality block grey.
  d.SetRDS(true);
  d.SetStereo(1);
  d.SetTunerSource(1);
  // With tuner source 1, the listed positions turn grey: 13 and 22 are the first and last quality
  // bars. Positions 6 to 9 stay bright, and the source is reset afterwards.
  for (int i : {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 22}) EXPECT_EQ(Tint(i), t.grey) << i;
  for (int i : {6, 7, 8, 9}) EXPECT_EQ(Tint(i), t.bright) << i;
  Snapshot("display_mpx_input");
  d.SetTunerSource(0);

  d.SetRDS(false);
  d.SetStereo(0);
  EXPECT_EQ(Tint(6), t.dim);
  EXPECT_EQ(Tint(7), t.dim);

  // Alert: the plain FG without an override, the override colour with one.
  d.SetStereo(2);
  // Unlike t.bright (0xFFFFE400), the alert tint carries a zero alpha byte.
  EXPECT_EQ(Tint(7), 0x00FFE400u);
  d.SetColor(0, clRed);
  EXPECT_EQ(Tint(7), 0x00FF0000u);
  // The stereo rings are painted red.
  const TDispPosition* st = d.GetPosition(7);
  int red = 0;
  // This counts exactly opaque red pixels in a 30x19 box from position 7's origin, and more than
  // 20 are required.
  for (int y = st->Y; y < st->Y + 19; ++y)
    for (int x = st->X; x < st->X + 30; ++x) red += d.Container().pixel(x, y) == 0xFFFF0000u;
  EXPECT_GT(red, 20);
  d.SetSignalQuality(6);
  d.SetRDS(true);
  Snapshot("display_stereo_alert");
}

TEST_F(MultiDisplay, QualityBars) {
  d.SetEnabled(true);
  const auto t = TMultiDisplay::TintsFor(kAmber);
  for (int q : {0, 4, 9, 10}) {
    d.SetSignalQuality(static_cast<uint8_t>(q));
    // The bars are positions 13 to 22, and bar i is lit when i <= q. So q 0 lights one bar, q 4
    // lights five, and both 9 and 10 light all ten.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Tint(13 + i), i <= q ? t.bright : t.dim) << q << " bar " << i;
  }
}

TEST_F(MultiDisplay, DisabledIsBlackAndGrey) {
  d.SetFreq(105930);
  d.SetBG(0x402000);
  d.SetEnabled(true);
  d.SetRDS(true);
  d.SetStereo(1);
  d.SetSignalQuality(7);
  // SetBG 0x402000 shows as pixel 0xFF002040, the same byte swap as the tints.
  EXPECT_EQ(d.Container().pixel(0, 0), 0xFF002040u);
  Snapshot("display_105930_enabled");
  d.SetEnabled(false);
  // When disabled, the background turns black and every position's tint becomes grey.
  EXPECT_EQ(d.Container().pixel(0, 0), 0xFF000000u);
  for (int i = 0; i < d.PositionsCount(); ++i) {
    const uint32_t c = Tint(i);
    EXPECT_TRUE(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) << i;
  }
  Snapshot("display_105930_disabled");
  d.SetEnabled(true);
  EXPECT_EQ(d.Container().pixel(0, 0), 0xFF002040u);  // the enabled background is kept
}

TEST_F(MultiDisplay, MissingPositionsAreSkipped) {
  // A display with no skin loaded has no positions, so every setter must skip them. FG still
  // defaults to kAmber.
  TMultiDisplay bare;
  bare.SetWidth(10);
  bare.SetHeight(10);
  bare.SetEnabled(true);
  bare.SetFreq(87000);
  bare.SetTunerSource(1);
  bare.SetStereo(2);
  EXPECT_EQ(bare.PositionsCount(), 0);
  EXPECT_EQ(bare.FG(), kAmber);
}

class GraphDisplay : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

TEST_F(GraphDisplay, RingOfBlocks) {
  TGraphDisplay g;
  g.SetWidth(180);
  g.SetHeight(52);
  g.SetMargins(QMargins(2, 2, 2, 2));
  // A width of 180 leaves 176 pixels inside the margins; at the default HStep of 2 that gives 88
  // blocks, and HStep 3 later gives 59.
  EXPECT_EQ(g.MaxBlocks(), 88);
  g.SetMaxVSteps(52);
  EXPECT_DOUBLE_EQ(g.VStep(), 47.0 / 52);
  g.AddBlock(7);
  // Clear puts the position back to 0 and leaves two zero blocks in place of the earlier one.
  g.Clear();
  EXPECT_EQ(g.Pos(), 0);
  EXPECT_EQ(g.Blocks(), std::vector<uint8_t>({0, 0}));
  g.AddBlock(9);
  EXPECT_EQ(g.Pos(), 1);  // the first block lands at index 1
  EXPECT_EQ(g.Blocks()[1], 9);
  // After blocks 2..87 the position is 87, so a ring of 88 wraps on the next block.
  for (int i = 2; i <= 87; ++i) g.AddBlock(static_cast<uint8_t>(i));
  EXPECT_EQ(g.Pos(), 87);
  g.AddBlock(200);  // the 88th wraps
  EXPECT_EQ(g.Pos(), 0);
  EXPECT_EQ(g.Blocks().size(), 88u);
  EXPECT_EQ(g.Blocks()[0], 200);

  // A zero step or zero maximum is rejected, and the earlier values stay.
  g.SetHStep(0);  // ignored
  EXPECT_EQ(g.HStep(), 2);
  g.SetMaxVSteps(0);
  EXPECT_EQ(g.MaxVSteps(), 52);
  g.SetHStep(3);
  EXPECT_EQ(g.MaxBlocks(), 59);

  TGraphDisplay narrow;
  narrow.SetWidth(1);
  narrow.SetHeight(10);
  narrow.SetMargins(QMargins(2, 2, 2, 2));
  // Even a width narrower than its margins keeps a ring of one block, so the position never leaves
  // 0.
  for (int i = 0; i < 1000; ++i) narrow.AddBlock(1);
  EXPECT_EQ(narrow.Pos(), 0);
  EXPECT_EQ(narrow.Blocks().size(), 1u);
}

TEST_F(GraphDisplay, OlderPartFadesInFromBlack) {
  TGraphDisplay g;
  g.SetWidth(20);
  g.SetHeight(20);
  g.SetFG(clLime);
  g.SetEnabled(true);
  ASSERT_EQ(g.MaxBlocks(), 10);
  // Twelve blocks in a ring of 10 leave the position at 2.
  for (int i = 0; i < 12; ++i) g.AddBlock(1);
  ASSERT_EQ(g.Pos(), 2);
  const HLS h = ColorRGBToHLS(clLime);
  std::vector<TColor> want;
  // The two newest segments use full luminance. The seven older ones rise from black by luminance
  // steps of 5, from 0 to 30, which makes 9 segments for 10 blocks.
  for (int i = 0; i < 2; ++i) want.push_back(ColorHLSToRGB(h.hue, h.lum, h.sat));
  for (int l = 0; l <= 30; l += 5) want.push_back(ColorHLSToRGB(h.hue, l, h.sat));
  EXPECT_EQ(g.SegmentColors(), want);
  EXPECT_EQ(g.SegmentColors()[2], 0x000000u);

  g.SetEnabled(false);
  ASSERT_EQ(g.SegmentColors().size(), 9u);
  // When disabled, every segment keeps hue and luminance but drops saturation to 0.
  for (TColor c : g.SegmentColors()) EXPECT_EQ(c, ColorHLSToRGB(h.hue, h.lum, 0));
}

// A graph that counts its drawings.
class CountingGraph : public TGraphDisplay {
 public:
  int renders = 0;

 protected:
  void Render() override {
    ++renders;
    TGraphDisplay::Render();
  }
};

TEST_F(GraphDisplay, DrawsOnlyWhenItsAreaPaintsOrItsPictureIsRead) {
  QWidget window;  // never shown: its areas get no paint events of their own
  auto* a = new TDisplayArea(&window);
  auto* b = new TDisplayArea(&window);
  a->resize(60, 30);
  b->resize(60, 30);
  auto g = std::make_unique<CountingGraph>();
  g->SetWidth(60);
  g->SetHeight(30);
  g->AddArea(a, 0, 0);
  g->AddArea(b, 0, 0);
  g->SetFG(clLime);
  g->SetEnabled(true);
  for (int i = 0; i < 100; ++i) g->AddBlock(static_cast<uint8_t>(i % 3), QStringLiteral("BER: %1").arg(i));
  // Adding blocks alone never draws.
  EXPECT_EQ(g->renders, 0);

  // One paint draws the latest state once, for both areas.
  const QImage shown = a->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  // Grabbing area a draws once. Reading the container afterwards reuses that drawing, and area b
  // shows the same picture.
  EXPECT_EQ(g->renders, 1);
  const QImage drawn = g->Container().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(g->renders, 1);
  EXPECT_EQ(shown, drawn);
  EXPECT_EQ(b->Picture().convertToFormat(QImage::Format_ARGB32), drawn);
  EXPECT_EQ(g->SValue(), "BER: 99");

  // Read without an area: the colours are those of the present ring.
  g->AddBlock(1);
  // There is one segment fewer than there are blocks, and this read caused the second drawing.
  EXPECT_EQ(g->SegmentColors().size(), g->Blocks().size() - 1);
  EXPECT_EQ(g->renders, 2);

  // An area outliving its display, with a change still waiting, paints what it had.
  g->AddBlock(2);
  const QImage before = b->Picture();
  EXPECT_EQ(g->renders, 3);
  g->AddBlock(0);
  // Destroying the display while a block is still waiting to be drawn must leave b with its last
  // picture.
  g.reset();
  EXPECT_EQ(b->Picture(), before);
  EXPECT_FALSE(b->grab().isNull());
}

TEST_F(GraphDisplay, BlockErrorGraphSnapshot) {
  TGraphDisplay g;
  g.SetWidth(180);
  g.SetHeight(52);
  g.SetHStep(2);
  g.SetMargins(QMargins(2, 2, 2, 2));
  g.SetMaxVSteps(52);
  g.SetBG(0x1C3717);
  g.SetFG(clLime);
  g.SetEnabled(true);
  // Values are i*7 mod 40, with 30 added on every tenth block. 120 blocks in a ring of 88 leave
  // the position at 32.
  for (int i = 0; i < 120; ++i) g.AddBlock(static_cast<uint8_t>((i * 7) % 40 + (i % 10 == 0 ? 30 : 0)));
  g.SetSValue(QStringLiteral("BER: %1").arg(0.01234, 0, 'f', 5));
  EXPECT_EQ(g.Pos(), 120 - 88);
  // Blocks above MaxVSteps plot above the top margin, unclamped.
  g.AddBlock(60);
  EXPECT_EQ(g.Blocks()[static_cast<size_t>(g.Pos())], 60);
  // Something of the line and of the caption is drawn in the foreground.
  int lit = 0;
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 180; ++x) lit += qGreen(g.Container().pixel(x, y)) > 0x80;
  EXPECT_GT(lit, 100);
  zk::test::saveSnapshot(g.Container().scaled(540, 156), "display", "graph_ber");
}

}  // namespace
