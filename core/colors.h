#pragma once
// Per-channel colour blending and small colour routines. Colours are 32-bit
// words in one of two layouts: TColor ($00BBGGRR, red in the low byte) and
// ARGB ($AARRGGBB, the layout of 32-bit bitmap pixels). Pure functions over
// read-only tables; safe on any thread.
#include <array>
#include <cstdint>

namespace zk {

using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;

// The ordinal is stored by the display skin.
enum class TBlendMode : uint8_t {
  bmNormal,
  bmMultiply,
  bmScreen,
  bmDarken,
  bmLighten,
  bmDifference,
  bmExclusion,
  bmNegation,
  bmInterpolation,
  bmStamp,
  bmSoftLight,
  bmHardLight,
  bmColorDodge,
  bmColorBurn,
  bmSoftDodge,
  bmSoftBurn,
  bmAdditive,
  bmSubtractive,
  bmReflect,
  bmGlow,
  bmFreeze,
  bmHeat
};
constexpr int kBlendModeCount = 22;

// One channel of a blend: a from the first colour, b from the second.
using BlendChannelFunc = uint8_t (*)(uint8_t a, uint8_t b);

// The channel function of a mode; bmNormal for an ordinal out of range.
BlendChannelFunc BlendFunction(TBlendMode mode);
inline uint8_t BlendChannel(TBlendMode mode, uint8_t a, uint8_t b) { return BlendFunction(mode)(a, b); }

// 256 entries: round(64 - 64 cos(i pi / 255)), rising from 0 to 128.
const std::array<uint8_t, 256>& CosineTable();

// Blends two ARGB colours channel by channel; c1's alpha weighs the result
// against c1 itself. The result is opaque.
uint32_t BlendColors(uint32_t c1, uint32_t c2, BlendChannelFunc f);

// Exchanges the low and third bytes (TColor <-> ARGB).
constexpr uint32_t SwapRB(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// clBlack on light colours, clWhite on dark ones.
TColor ContrastColor(TColor c);

// How far two colours stand apart to the eye: the ratio of their relative
// luminances (sRGB), each plus 0.05, the lighter over the darker: 1 for the
// same colour, 21 for black on white.
double ContrastRatio(TColor a, TColor b);
// c where it stands out from the background by minRatio at least; else c
// taken towards black or towards white (whichever stands out more from the
// background) in small steps until it does, so its hue is kept. A pale
// colour on white comes out darker, a dark one on black lighter.
TColor ReadableOn(TColor c, TColor background, double minRatio = 3.0);

// The colour with the same hue and luminance and no saturation.
TColor Desaturate(TColor c);
// The same for an ARGB colour; alpha is kept.
uint32_t DesaturateARGB(uint32_t argb);

// Hue, luminance, saturation on the 0..240 scale used by the colour dialogs.
struct HLS {
  int hue = 0, lum = 0, sat = 0;
  friend bool operator==(const HLS&, const HLS&) = default;
};
HLS ColorRGBToHLS(TColor c);
TColor ColorHLSToRGB(int hue, int lum, int sat);

}  // namespace zk
