/*
 * Renders the tuner status panel by rewriting the skin's positions just before the base class
 * draws them. Every position starts bright, then part ids choose the digit and word images, and
 * tints mark states that are off or greyed. Each setter goes through Store, which invalidates only
 * when the value really changes, so Render works from the stored fields alone. When the source is
 * not 0, the frequency, bandwidth and gauge positions are greyed. When the panel is disabled,
 * every tint is desaturated and the background becomes bgDis_.
 */
#include "ui/display/multi_display.h"

namespace zk::ui {

namespace {
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr TColor kAmber = 0x00E4FF;
}  // namespace

TMultiDisplay::TMultiDisplay() { fg_ = kAmber; }

void TMultiDisplay::SetFreq(uint32_t khz) { Store(freq_, khz); }
void TMultiDisplay::SetStereo(uint8_t v) { Store(stereo_, v); }
void TMultiDisplay::SetRDS(bool v) { Store(rds_, v); }
void TMultiDisplay::SetDeemphasis(uint8_t v) { Store(deemphasis_, v); }
void TMultiDisplay::SetSignalQuality(uint8_t v) { Store(sigQu_, v); }
void TMultiDisplay::SetIFBW(uint8_t v) { Store(ifbw_, v); }
void TMultiDisplay::SetTunerSource(uint8_t v) { Store(source_, v); }

void TMultiDisplay::SetBG(TColor c) {
  bgEn_ = c;
  bgDis_ = clBlack;
  TCustomDisplay::SetBG(c);
}

// bright is fg's RGB passed through SwapRB with alpha FF. dim lowers the HLS luminance by 50
// before the same conversion. grey is dim desaturated.
TMultiDisplay::Tints TMultiDisplay::TintsFor(TColor fg) {
  const TColor rgb = fg & 0xFFFFFFu;
  const HLS h = ColorRGBToHLS(rgb);
  Tints t;
  t.bright = SwapRB(rgb) | kOpaque;
  t.dim = (SwapRB(ColorHLSToRGB(h.hue, h.lum - 50, h.sat)) & 0xFFFFFFu) | kOpaque;
  t.grey = DesaturateARGB(t.dim) | kOpaque;
  return t;
}

void TMultiDisplay::Render() {
  const Tints t = TintsFor(fg_);
  auto tint = [&](int index, uint32_t value) {
    if (TDispPosition* p = GetPosition(index)) p->Tint = value;
  };
  auto part = [&](int index, int pid) {
    if (TDispPosition* p = GetPosition(index)) p->PID = pid;
  };
  for (int i = 0; i < PositionsCount(); ++i) tint(i, t.bright);

  // De-emphasis 0 to 2 selects part 15, 16 or 17 at position 9; a larger value keeps the skin's
  // part.
  if (deemphasis_ <= 2) part(9, 15 + deemphasis_);

  if (source_ == 0) {
    // IF bandwidth 0 to 2 selects parts 19 to 21 at position 11.
    if (ifbw_ <= 2) part(11, 19 + ifbw_);
  } else {
    tint(10, t.grey);
    tint(11, t.grey);
  }

  if (source_ == 0) {
    // Worked example: 98500 kHz gives d = 9850, and the loop puts parts 10, 9, 8, 5 and 0 at
    // positions 1 to 5. Part 10 is the blank that replaces a leading zero.
    uint32_t d = freq_ / 10;
    for (int n = 4; n >= 0; --n) {
      uint32_t e = d % 10;
      if (e == 0 && n == 0) e = 10;  // no leading zero below 100 MHz
      part(n + 1, static_cast<int>(e));
      // The blank part 10 stands for no digit, so nothing is subtracted for it.
      d = (d - (e == 10 ? 0 : e)) / 10;
    }
  } else {
    for (int i = 0; i <= 5; ++i) tint(i, t.grey);
  }

  tint(6, rds_ ? t.bright : t.dim);

  // Stereo value 2 takes the display's colour 0; values above 2 keep the bright tint.
  switch (stereo_) {
    case 0: tint(7, t.dim); break;
    case 1: tint(7, t.bright); break;
    case 2: tint(7, SwapRB(GetColor(0))); break;
    default: break;
  }

  if (source_ == 0) {
    // Bars sit at positions 13 to 22, and bar i is bright while i <= sigQu_. Quality 0 therefore
    // still lights the first bar, and 9 or more lights all ten.
    if (GetPosition(12))
      for (int i = 0; i <= 9; ++i) tint(13 + i, i <= sigQu_ ? t.bright : t.dim);
  } else {
    for (int i = 12; i <= 22; ++i) tint(i, t.grey);
  }

  // This comes last, so the disabled look covers whatever tints the states above chose.
  if (enabled_) {
    bg_ = bgEn_;
  } else {
    bg_ = bgDis_;
    for (int i = 0; i < PositionsCount(); ++i) GetPosition(i)->Tint = DesaturateARGB(GetPosition(i)->Tint);
  }
  TCustomDisplay::Render();
}

}  // namespace zk::ui
