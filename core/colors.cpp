/*
 * Colour arithmetic on TColor values that hold red in the low byte, green in the next byte and
 * blue in the third. Per-channel blend functions are picked by mode from a table, and BlendColors
 * applies one to all three channels. The contrast helpers compare relative luminance to choose or
 * adjust text colours. The HLS pair converts to and from an integer 0..240 scale and rounds each
 * division.
 */
#include "core/colors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zk {
namespace {

int clamp255(int v) { return std::clamp(v, 0, 255); }

uint8_t fNormal(uint8_t, uint8_t b) { return b; }
uint8_t fMultiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a * b / 255); }
uint8_t fScreen(uint8_t a, uint8_t b) { return static_cast<uint8_t>(255 - ((255 - a) * (255 - b) / 255)); }
uint8_t fDarken(uint8_t a, uint8_t b) { return std::min(a, b); }
uint8_t fLighten(uint8_t a, uint8_t b) { return std::max(a, b); }
uint8_t fDifference(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::abs(a - b)); }
// 8-bit arithmetic: wraps instead of clamping (255, 255 gives 254).
uint8_t fExclusion(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b - a * b / 127) & 0xFF); }
uint8_t fNegation(uint8_t a, uint8_t b) { return static_cast<uint8_t>(255 - std::abs(255 - a - b)); }
// Each cosine-table entry is 0..128, so the sum can reach 256; a = b = 255 gives 128 + 128, capped
// at 255.
uint8_t fInterpolation(uint8_t a, uint8_t b) {
  const auto& t = CosineTable();
  return static_cast<uint8_t>(std::min(255, t[a] + t[b]));
}
uint8_t fStamp(uint8_t a, uint8_t b) { return static_cast<uint8_t>(clamp255(a + 2 * b - 256)); }
uint8_t fSoftLight(uint8_t a, uint8_t b) {
  const int c = a * b / 255;
  return static_cast<uint8_t>((c + a * (255 - c - (255 - a) * (255 - b) / 255) / 255) & 0xFF);
}
uint8_t fHardLight(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(b < 128 ? a * b / 127 : 255 - ((255 - b) * (255 - a) / 127));
}
// b == 255 is tested first because 255 - b would otherwise be a zero divisor.
uint8_t fColorDodge(uint8_t a, uint8_t b) {
  return b == 255 ? 255 : static_cast<uint8_t>(std::min(255, (a * 256) / (255 - b)));
}
uint8_t fColorBurn(uint8_t a, uint8_t b) {
  return b == 0 ? 0 : static_cast<uint8_t>(std::max(0, 255 - ((255 - a) * 256) / b));
}
// Chooses the branch by a + b. Below 256, the divisor is 255 - b, so b == 255 is handled first. At
// 256 or more, a is at least 1, so dividing by a is safe.
uint8_t fSoftDodge(uint8_t a, uint8_t b) {
  if (a + b < 256) return b == 255 ? 255 : static_cast<uint8_t>(std::min(255, (a * 128) / (255 - b)));
  return static_cast<uint8_t>(std::max(0, 255 - ((255 - b) * 128) / a));
}
uint8_t fSoftBurn(uint8_t a, uint8_t b) {
  if (a + b < 256) return a == 255 ? 255 : static_cast<uint8_t>(std::min(255, (b * 128) / (255 - a)));
  return static_cast<uint8_t>(std::max(0, 255 - ((255 - a) * 128) / b));
}
uint8_t fAdditive(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(255, a + b)); }
uint8_t fSubtractive(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(0, a + b - 255)); }
uint8_t fReflect(uint8_t a, uint8_t b) {
  return b == 255 ? 255 : static_cast<uint8_t>(std::min(255, a * a / (255 - b)));
}
uint8_t fGlow(uint8_t a, uint8_t b) {
  return a == 255 ? 255 : static_cast<uint8_t>(std::min(255, b * b / (255 - a)));
}
uint8_t fFreeze(uint8_t a, uint8_t b) {
  return b == 0 ? 0 : static_cast<uint8_t>(std::max(0, 255 - (255 - a) * (255 - a) / b));
}
uint8_t fHeat(uint8_t a, uint8_t b) {
  return a == 0 ? 0 : static_cast<uint8_t>(std::max(0, 255 - (255 - b) * (255 - b) / a));
}

constexpr BlendChannelFunc kFunctions[kBlendModeCount] = {
    fNormal,        fMultiply,    fScreen,    fDarken,    fLighten,    fDifference, fExclusion, fNegation,
    fInterpolation, fStamp,       fSoftLight, fHardLight, fColorDodge, fColorBurn,  fSoftDodge, fSoftBurn,
    fAdditive,      fSubtractive, fReflect,   fGlow,      fFreeze,     fHeat};

// The 0..240 HLS scale of the colour dialogs.
constexpr int kHlsMax = 240;
constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// A piecewise-linear hue ramp: it rises from n1 to n2 over 0..40, holds n2 until 120, falls back
// to n1 by 160 and then stays at n1. The kHlsMax / 12 terms round the divisions.
int hueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += kHlsMax;
  if (hue > kHlsMax) hue -= kHlsMax;
  if (hue < kHlsMax / 6) return n1 + (((n2 - n1) * hue + (kHlsMax / 12)) / (kHlsMax / 6));
  if (hue < kHlsMax / 2) return n2;
  if (hue < (kHlsMax * 2) / 3)
    return n1 + (((n2 - n1) * (((kHlsMax * 2) / 3) - hue) + (kHlsMax / 12)) / (kHlsMax / 6));
  return n1;
}

}  // namespace

// Modes outside the table fall back to fNormal. The unsigned cast also sends negative values out
// of range.
BlendChannelFunc BlendFunction(TBlendMode mode) {
  const auto i = static_cast<unsigned>(mode);
  return i < static_cast<unsigned>(kBlendModeCount) ? kFunctions[i] : fNormal;
}

// Built once on first use. Entry i is 64 - 64 cos(i·π/255), which rises from 0 at index 0 to 128
// at index 255.
const std::array<uint8_t, 256>& CosineTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    const double pi = std::acos(-1.0);
    for (int i = 0; i < 256; ++i)
      t[i] = static_cast<uint8_t>(std::nearbyint(64.0 - 64.0 * std::cos(i * pi / 255.0)));
    return t;
  }();
  return table;
}

// Blends only the three low bytes. c1's top byte weighs how far each channel moves from a towards
// f(a, b), and the result is always opaque. With alpha 128, a = 100 and f = 200, the channel is
// 100 + 100·128/256 = 150. Alpha 255 covers only 255/256 of the distance.
uint32_t BlendColors(uint32_t c1, uint32_t c2, BlendChannelFunc f) {
  const int alpha = static_cast<int>(c1 >> 24);
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((c1 >> shift) & 0xFF);
    const int b = static_cast<int>((c2 >> shift) & 0xFF);
    const int v = a + ((f(static_cast<uint8_t>(a), static_cast<uint8_t>(b)) - a) * alpha) / 256;
    out |= static_cast<uint32_t>(v & 0xFF) << shift;
  }
  return out;
}

// The weighted sum 2r + 5g + b tops out at 2040 and is compared with 1024, about half of that.
// Bright colours get black text and dark ones get white.
TColor ContrastColor(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return 2 * r + 5 * g + b >= 1024 ? clBlack : clWhite;
}

namespace {

double Linear(int channel) {
  const double v = channel / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(TColor c) {
  return 0.2126 * Linear(int(c & 0xFF)) + 0.7152 * Linear(int((c >> 8) & 0xFF)) +
         0.0722 * Linear(int((c >> 16) & 0xFF));
}

// c moved the share t (0..1) of the way towards target, channel by channel.
TColor Towards(TColor c, TColor target, double t) {
  TColor out = 0;
  for (int shift : {0, 8, 16}) {
    const int a = int((c >> shift) & 0xFF), b = int((target >> shift) & 0xFF);
    out |= TColor(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

}  // namespace

// Each luminance gets 0.05 added before the lighter is divided by the darker, so the ratio runs
// from 1 for equal colours to 21 for black against white.
double ContrastRatio(TColor a, TColor b) {
  const double la = Luminance(a & 0xFFFFFF), lb = Luminance(b & 0xFFFFFF);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Moves c in 20 steps of 5% towards whichever of black or white contrasts more with the
// background. It returns the first step that reaches minRatio, or the target itself if none does.
TColor ReadableOn(TColor c, TColor background, double minRatio) {
  c &= 0xFFFFFF;
  if (ContrastRatio(c, background) >= minRatio) return c;
  const TColor target =
      ContrastRatio(clBlack, background) >= ContrastRatio(clWhite, background) ? clBlack : clWhite;
  for (int step = 1; step <= 20; ++step) {
    const TColor t = Towards(c, target, step / 20.0);
    if (ContrastRatio(t, background) >= minRatio) return t;
  }
  return target;
}

// A grey, where cMax == cMin, gets saturation 0 and kUndefinedHue. For pure red (0x0000FF), lum is
// (255·240 + 255) / 510 = 120, sat is 240 and hue is 40 - 40 = 0.
HLS ColorRGBToHLS(TColor c) {
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  const int cMax = std::max({r, g, b});
  const int cMin = std::min({r, g, b});
  HLS h;
  h.lum = (((cMax + cMin) * kHlsMax) + kRgbMax) / (2 * kRgbMax);
  if (cMax == cMin) {
    h.sat = 0;
    h.hue = kUndefinedHue;
    return h;
  }
  const int d = cMax - cMin;
  if (h.lum <= kHlsMax / 2)
    h.sat = ((d * kHlsMax) + ((cMax + cMin) / 2)) / (cMax + cMin);
  else
    h.sat = ((d * kHlsMax) + ((2 * kRgbMax - cMax - cMin) / 2)) / (2 * kRgbMax - cMax - cMin);
  const int rd = (((cMax - r) * (kHlsMax / 6)) + (d / 2)) / d;
  const int gd = (((cMax - g) * (kHlsMax / 6)) + (d / 2)) / d;
  const int bd = (((cMax - b) * (kHlsMax / 6)) + (d / 2)) / d;
  if (r == cMax)
    h.hue = bd - gd;
  else if (g == cMax)
    h.hue = (kHlsMax / 3) + rd - bd;
  else
    h.hue = ((2 * kHlsMax) / 3) + gd - rd;
  if (h.hue < 0) h.hue += kHlsMax;
  if (h.hue > kHlsMax) h.hue -= kHlsMax;
  return h;
}

// Inputs are clamped to 0..240. m2 and m1 are the upper and lower levels. The channels sample the
// hue ramp a third of the scale apart (red at +80, blue at -80) and are rounded back to 0..255.
TColor ColorHLSToRGB(int hue, int lum, int sat) {
  hue = std::clamp(hue, 0, kHlsMax);
  lum = std::clamp(lum, 0, kHlsMax);
  sat = std::clamp(sat, 0, kHlsMax);
  int r, g, b;
  if (sat == 0) {
    r = g = b = (lum * kRgbMax) / kHlsMax;
  } else {
    const int m2 = lum <= kHlsMax / 2 ? (lum * (kHlsMax + sat) + (kHlsMax / 2)) / kHlsMax
                                      : lum + sat - ((lum * sat) + (kHlsMax / 2)) / kHlsMax;
    const int m1 = 2 * lum - m2;
    r = (hueToRgb(m1, m2, hue + (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
    g = (hueToRgb(m1, m2, hue) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
    b = (hueToRgb(m1, m2, hue - (kHlsMax / 3)) * kRgbMax + (kHlsMax / 2)) / kHlsMax;
  }
  return static_cast<TColor>(clamp255(r) | (clamp255(g) << 8) | (clamp255(b) << 16));
}

TColor Desaturate(TColor c) {
  const HLS h = ColorRGBToHLS(c);
  return ColorHLSToRGB(h.hue, h.lum, 0);
}

// The alpha byte is masked off before desaturating and put back unchanged; only the low 24 bits go
// through SwapRB and Desaturate.
uint32_t DesaturateARGB(uint32_t argb) {
  return (SwapRB(Desaturate(SwapRB(argb) & 0xFFFFFFu)) & 0xFFFFFFu) | (argb & 0xFF000000u);
}

}  // namespace zk
