/*
 * Checks the colour helpers against fixed numbers: a 256-entry cosine ramp, per-channel blend
 * modes and their mirror pairs, blending two ARGB colours weighted by the first one's alpha, the
 * red/blue swap, the black-or-white contrast choice, HLS conversion on a 0..240 scale with
 * desaturation, and an adjuster that moves a colour until it reaches a contrast ratio of 3 against
 * a background. TColor values keep red in the low byte (0x0000FF is red).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/colors.h"

namespace {

using zk::TBlendMode;

// The ramp stays at 0 for the first eleven entries, reaches 128 at the top and never falls, as the
// last loop checks.
TEST(Colors, CosineTable) {
  const auto& t = zk::CosineTable();
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(t[i], 0) << i;
  EXPECT_EQ(t[11], 1);
  EXPECT_EQ(t[255], 128);
  EXPECT_EQ(t[127], 64);  // 63.61
  EXPECT_EQ(t[128], 64);  // 64.39
  for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]) << i;
}

// Each case feeds one pair of channel values. Several pin the clamps: Additive 200+100 stops at
// 255, Subtractive gives 200+100-255 = 45 but 20+30-255 stops at 0, and Difference gives |20-30| =
// 10. Multiply with a at 255 and Screen with a at 0 both return b unchanged.
TEST(Colors, ChannelFunctionsAtTheirEdges) {
  struct Case {
    TBlendMode mode;
    int a, b, result;
  } cases[] = {
      {TBlendMode::bmNormal, 10, 200, 200},
      {TBlendMode::bmMultiply, 255, 77, 77},
      {TBlendMode::bmMultiply, 128, 128, 64},
      {TBlendMode::bmScreen, 0, 77, 77},
      {TBlendMode::bmScreen, 128, 128, 192},
      {TBlendMode::bmDarken, 30, 20, 20},
      {TBlendMode::bmLighten, 30, 20, 30},
      {TBlendMode::bmDifference, 20, 30, 10},
      {TBlendMode::bmExclusion, 255, 255, 254},
      {TBlendMode::bmExclusion, 100, 50, 111},
      {TBlendMode::bmNegation, 200, 200, 110},
      {TBlendMode::bmNegation, 100, 155, 255},
      {TBlendMode::bmInterpolation, 255, 255, 255},
      {TBlendMode::bmInterpolation, 0, 255, 128},
      {TBlendMode::bmStamp, 0, 100, 0},
      {TBlendMode::bmStamp, 255, 255, 255},
      {TBlendMode::bmStamp, 100, 100, 44},
      {TBlendMode::bmSoftLight, 255, 255, 255},
      {TBlendMode::bmSoftLight, 0, 200, 0},
      {TBlendMode::bmSoftLight, 128, 128, 128},
      {TBlendMode::bmHardLight, 100, 127, 100},
      {TBlendMode::bmHardLight, 0, 128, 0},
      {TBlendMode::bmHardLight, 255, 200, 255},
      {TBlendMode::bmColorDodge, 10, 255, 255},
      {TBlendMode::bmColorDodge, 100, 155, 255},
      {TBlendMode::bmColorDodge, 50, 155, 128},
      {TBlendMode::bmColorBurn, 200, 0, 0},
      {TBlendMode::bmColorBurn, 200, 128, 145},
      {TBlendMode::bmColorBurn, 0, 100, 0},
      {TBlendMode::bmSoftDodge, 100, 100, 82},
      {TBlendMode::bmSoftDodge, 0, 255, 255},
      {TBlendMode::bmSoftDodge, 200, 100, 156},
      {TBlendMode::bmSoftBurn, 100, 100, 82},
      {TBlendMode::bmSoftBurn, 255, 0, 255},
      {TBlendMode::bmSoftBurn, 100, 200, 156},
      {TBlendMode::bmAdditive, 200, 100, 255},
      {TBlendMode::bmAdditive, 20, 30, 50},
      {TBlendMode::bmSubtractive, 200, 100, 45},
      {TBlendMode::bmSubtractive, 20, 30, 0},
      {TBlendMode::bmReflect, 100, 255, 255},
      {TBlendMode::bmReflect, 100, 155, 100},
      {TBlendMode::bmGlow, 255, 3, 255},
      {TBlendMode::bmGlow, 155, 100, 100},
      {TBlendMode::bmFreeze, 200, 0, 0},
      {TBlendMode::bmFreeze, 100, 100, 15},
      {TBlendMode::bmFreeze, 200, 100, 225},
      {TBlendMode::bmHeat, 0, 200, 0},
      {TBlendMode::bmHeat, 100, 200, 225},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zk::BlendChannel(c.mode, static_cast<uint8_t>(c.a), static_cast<uint8_t>(c.b)), c.result)
        << "mode " << static_cast<int>(c.mode) << " a " << c.a << " b " << c.b;
  // Mirror pairs: swapping operands swaps the mode.
  for (int a = 0; a < 256; a += 15)
    for (int b = 0; b < 256; b += 17) {
      // Steps of 15 and 17 both land on 255 (15*17), so the grid covers each operand's 0 and 255.
      // Reflect(100,155) = 100 = Glow(155,100) in the table above is one such mirror pair.
      const auto ua = static_cast<uint8_t>(a), ub = static_cast<uint8_t>(b);
      EXPECT_EQ(zk::BlendChannel(TBlendMode::bmReflect, ua, ub),
                zk::BlendChannel(TBlendMode::bmGlow, ub, ua));
      EXPECT_EQ(zk::BlendChannel(TBlendMode::bmFreeze, ua, ub), zk::BlendChannel(TBlendMode::bmHeat, ub, ua));
      EXPECT_EQ(zk::BlendChannel(TBlendMode::bmSoftDodge, ua, ub),
                zk::BlendChannel(TBlendMode::bmSoftBurn, ub, ua));
    }
  // A mode value outside the enum falls back to the bmNormal function rather than failing.
  EXPECT_EQ(zk::BlendFunction(static_cast<TBlendMode>(22)), zk::BlendFunction(TBlendMode::bmNormal));
}

TEST(Colors, BlendColorsWeighsByTheFirstAlpha) {
  const auto mul = zk::BlendFunction(TBlendMode::bmMultiply);
  EXPECT_EQ(zk::BlendColors(0x30FFFFFF, 0xFF000000, mul), 0xFFD0D0D0u);  // 255 - 255*48/256 = 208
  // With the first colour's alpha at 0 the result is that colour's RGB with alpha 0xFF, whatever
  // the mode's function returns.
  for (int m = 0; m < zk::kBlendModeCount; ++m)
    EXPECT_EQ(zk::BlendColors(0x00123456, 0xFFABCDEF, zk::BlendFunction(static_cast<TBlendMode>(m))),
              0xFF123456u)
        << m;
  // Full weight gives almost exactly f: a + (f - a) * 255 / 256, truncated toward zero.
  EXPECT_EQ(zk::BlendColors(0xFF000000, 0xFF00FF80, zk::BlendFunction(TBlendMode::bmNormal)), 0xFF00FE7Fu);
  // Here a is 255 and f is 0 in every channel: 255 - 65025/256 truncates to 255 - 254 = 1, so a
  // full-weight blend of white toward black stops at 0x01.
  EXPECT_EQ(zk::BlendColors(0xFFFFFFFF, 0xFF000000, zk::BlendFunction(TBlendMode::bmNormal)), 0xFF010101u);
  // Each channel uses its own pair.
  EXPECT_EQ(zk::BlendColors(0x80102030, 0xFF302010, zk::BlendFunction(TBlendMode::bmLighten)), 0xFF202030u);
}

TEST(Colors, SwapContrastAndDesaturate) {
  // SwapRB exchanges the low and third bytes and leaves alpha and green in place, so applying it
  // twice gives back the input.
  EXPECT_EQ(zk::SwapRB(0x11223344u), 0x11443322u);
  EXPECT_EQ(zk::SwapRB(zk::SwapRB(0xA1B2C3D4u)), 0xA1B2C3D4u);

  // The cases below fit a rule of black when 2*R + 5*G + B reaches 1024 and white below it. Pure
  // green (5*255) is enough for black, while pure red (2*255) and pure blue are not.
  EXPECT_EQ(zk::ContrastColor(zk::clWhite), zk::clBlack);
  EXPECT_EQ(zk::ContrastColor(zk::clBlack), zk::clWhite);
  EXPECT_EQ(zk::ContrastColor(0x0000FF00), zk::clBlack);
  EXPECT_EQ(zk::ContrastColor(0x000000FF), zk::clWhite);
  EXPECT_EQ(zk::ContrastColor(0x00FF0000), zk::clWhite);
  EXPECT_EQ(zk::ContrastColor(0x00008080), zk::clWhite);  // 2*128 + 5*128 = 896
  EXPECT_EQ(zk::ContrastColor(0x0018C800), zk::clBlack);  // 5*200 + 24 = 1024
  EXPECT_EQ(zk::ContrastColor(0x0017C800), zk::clWhite);  // 1023
}

// Hue, luminance and saturation all run 0..240. Colours without saturation report hue 160. Mid
// grey 0x808080 comes back from HLS as 0x7F7F7F, hence the special case in the round trip, and
// each saturated primary desaturates to that same grey.
TEST(Colors, HlsOfPrimaryColours) {
  struct Case {
    zk::TColor c;
    zk::HLS hls;
    zk::TColor gray;
  } cases[] = {
      {0x0000FF, {0, 120, 240}, 0x7F7F7F},    // red
      {0x00FF00, {80, 120, 240}, 0x7F7F7F},   // green
      {0xFF0000, {160, 120, 240}, 0x7F7F7F},  // blue
      {0xFFFFFF, {160, 240, 0}, 0xFFFFFF},    // white
      {0x000000, {160, 0, 0}, 0x000000},      // black
      {0x808080, {160, 120, 0}, 0x7F7F7F},    // grey
      {0x00FFFF, {40, 120, 240}, 0x7F7F7F},   // yellow
  };
  for (const auto& c : cases) {
    const auto h = zk::ColorRGBToHLS(c.c);
    EXPECT_EQ(h, c.hls) << std::hex << c.c << ": " << std::dec << h.hue << "," << h.lum << "," << h.sat;
    EXPECT_EQ(zk::Desaturate(c.c), c.gray) << std::hex << c.c;
    EXPECT_EQ(zk::ColorHLSToRGB(c.hls.hue, c.hls.lum, c.hls.sat), c.c == 0x808080 ? 0x7F7F7Fu : c.c)
        << std::hex << c.c;
  }
  // The ARGB form keeps alpha and swaps the channels around the conversion.
  EXPECT_EQ(zk::DesaturateARGB(0x40FF0000), 0x407F7F7Fu);
  // The ARGB form holds red in the third byte, so it swaps to TColor order, desaturates, swaps
  // back and keeps the alpha byte.
  EXPECT_EQ(zk::DesaturateARGB(0x80204060), 0x80000000u | zk::SwapRB(zk::Desaturate(0x604020)));
}

TEST(Colors, HlsRoundTripSweep) {
  // The 0..240 scale is coarser than 0..255, so a round trip may move a
  // channel by a little, never by more than a scale step and a half.
  int worst = 0;
  // The steps 5, 7 and 9 sample each channel sparsely but still start at 0.
  for (int r = 0; r < 256; r += 5)
    for (int g = 0; g < 256; g += 7)
      for (int b = 0; b < 256; b += 9) {
        const zk::TColor c = static_cast<zk::TColor>(r | (g << 8) | (b << 16));
        const auto h = zk::ColorRGBToHLS(c);
        ASSERT_GE(h.hue, 0);
        ASSERT_LE(h.hue, 240);
        ASSERT_GE(h.lum, 0);
        ASSERT_LE(h.lum, 240);
        ASSERT_GE(h.sat, 0);
        ASSERT_LE(h.sat, 240);
        const zk::TColor back = zk::ColorHLSToRGB(h.hue, h.lum, h.sat);
        // The shifts 0, 8 and 16 compare the red, green and blue bytes. Alpha is not part of a
        // TColor here.
        for (int s = 0; s <= 16; s += 8)
          worst = std::max(
              worst, std::abs(static_cast<int>((c >> s) & 0xFF) - static_cast<int>((back >> s) & 0xFF)));
        // Desaturation keeps the luminance within the same step.
        const auto gray = zk::ColorRGBToHLS(zk::Desaturate(c));
        EXPECT_EQ(gray.sat, 0);
        EXPECT_LE(std::abs(gray.lum - h.lum), 1) << std::hex << c;
      }
  // A bound of 4 per channel allows for the coarser 0..240 scale in both directions of the round
  // trip.
  EXPECT_LE(worst, 4);
}

// A colour stands out from a chart's background by a ratio of 3 at least:
// a pale pink on white comes out darker, a dark blue on black lighter, both
// keeping their hue; one that reads already stays as it is. A sweep of
// colours on white, black and a mid grey all read afterwards.
TEST(Colors, ReadableOnTheBackground) {
  EXPECT_NEAR(zk::ContrastRatio(zk::clBlack, zk::clWhite), 21.0, 1e-9);
  // Identical colours give a ratio of 1, and black against white gives the ceiling of 21.
  EXPECT_NEAR(zk::ContrastRatio(0x808080, 0x808080), 1.0, 1e-9);
  const struct {
    const char* name;
    zk::TColor c, background;
    bool kept;
  } cases[] = {
      {"pale pink on white", 0xDCC8FF, zk::clWhite, false},
      {"light yellow on white", 0x80FFFF, zk::clWhite, false},
      {"dark blue on black", 0x400000, zk::clBlack, false},
      {"red on white", 0x0000C0, zk::clWhite, true},
      {"yellow on black", 0x00FFFF, zk::clBlack, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // kept says whether ReadableOn must return the input unchanged, which is the case when it
    // already reaches 3 against that background.
    const zk::TColor r = zk::ReadableOn(c.c, c.background);
    EXPECT_GE(zk::ContrastRatio(r, c.background), 3.0);
    EXPECT_EQ(r == c.c, c.kept);
    // The hue stays (grey stays grey, within the 0..240 scale's steps).
    const auto before = zk::ColorRGBToHLS(c.c), after = zk::ColorRGBToHLS(r);
    // Six steps of the 0..240 hue scale are allowed, since rounding on the way through HLS may
    // shift the hue slightly.
    EXPECT_LE(std::abs(before.hue - after.hue), 6) << std::hex << r;
  }
  // A stride of 0x0F1F2F walks the whole 24-bit range, and the mid grey 0x777777 is included as a
  // background where a colour may have to move either lighter or darker.
  for (const zk::TColor bg : {zk::clWhite, zk::clBlack, zk::TColor(0x777777)})
    for (uint32_t c = 0; c <= 0xFFFFFF; c += 0x0F1F2F)
      EXPECT_GE(zk::ContrastRatio(zk::ReadableOn(c, bg), bg), 3.0) << std::hex << c << " on " << bg;
}

}  // namespace
