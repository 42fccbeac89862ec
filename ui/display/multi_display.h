#pragma once
// The tuner status panel on the built-in skin: frequency as five
// seven-segment digits, RDS and stereo indicators, de-emphasis and IF
// bandwidth words and a ten-bar quality gauge, addressed by the skin's
// position indices.
#include "ui/display/custom_display.h"

namespace zk::ui {

// The built-in skin in the resources.
inline const QString kBuiltInDisplaySkin = QStringLiteral(":/zk/artwork/DPL_DISPLAY");

class TMultiDisplay : public TCustomDisplay {
 public:
  TMultiDisplay();

  uint32_t Freq() const { return freq_; }  // kHz
  void SetFreq(uint32_t khz);
  uint8_t Stereo() const { return stereo_; }  // 0 mono, 1 stereo, 2 alert
  void SetStereo(uint8_t v);
  bool RDS() const { return rds_; }
  void SetRDS(bool v);
  uint8_t Deemphasis() const { return deemphasis_; }  // 0 flat, 1 50 us, 2 75 us
  void SetDeemphasis(uint8_t v);
  uint8_t SignalQuality() const { return sigQu_; }  // 0..10
  void SetSignalQuality(uint8_t v);
  uint8_t IFBW() const { return ifbw_; }  // 0 wide, 1 100, 2 200
  void SetIFBW(uint8_t v);
  uint8_t TunerSource() const { return source_; }  // 0 antenna, else MPX input
  void SetTunerSource(uint8_t v);

  // Keeps the colour as the enabled background; disabled is always black.
  void SetBG(TColor c) override;

  // The three tints of the panel, as ARGB words with alpha $FF.
  struct Tints {
    uint32_t bright, dim, grey;
  };
  static Tints TintsFor(TColor fg);

 protected:
  void Render() override;

 private:
  template <typename T>
  void Store(T& field, T v) {
    if (field == v) return;
    field = v;
    Invalidate();
  }
  uint32_t freq_ = 0;
  uint8_t stereo_ = 0;
  bool rds_ = false;
  uint8_t deemphasis_ = 0;
  TColor bgEn_ = 0, bgDis_ = 0;
  uint8_t sigQu_ = 0, ifbw_ = 0, source_ = 0;
};

}  // namespace zk::ui
