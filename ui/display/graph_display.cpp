/*
 * Draws a line graph of byte values kept in a ring, over the base display's BG and skin positions.
 * AddBlock stores a value in the next ring slot and invalidates; since the display draws on paint,
 * values added between two paints are drawn once. Render joins neighbouring slots with one-pixel
 * lines, full colour before the write slot and fading in after it, then writes the optional
 * caption.
 */
#include "ui/display/graph_display.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/qcolor.h"

namespace zk::ui {

// Drawing on paint means frequent AddBlock calls only queue repaints.
TGraphDisplay::TGraphDisplay() { SetDrawOnPaint(true); }

void TGraphDisplay::SetHStep(int v) {
  // Values below 1 are ignored, which keeps MaxBlocks and VStep from dividing by zero.
  if (v < 1 || v == hStep_) return;
  hStep_ = v;
  Invalidate();
}

void TGraphDisplay::SetMaxVSteps(int v) {
  if (v < 1 || v == maxVSteps_) return;
  maxVSteps_ = v;
  Invalidate();
}

void TGraphDisplay::SetMargins(const QMargins& m) {
  margins_ = m;
  Invalidate();
}

void TGraphDisplay::SetSValue(const QString& s) {
  sValue_ = s;
  Invalidate();
}

// The slots that fit across the inner width: width 100, margins 2 and 2, step 4 give (100-4+1)/4 =
// 24.
int TGraphDisplay::MaxBlocks() const { return (Width() - margins_.right() - margins_.left() + 1) / hStep_; }

double TGraphDisplay::VStep() const {
  // Pixels per value unit: height 51 with no margins and 100 steps gives 50/100 = 0.5.
  return static_cast<double>(Height() - margins_.top() - margins_.bottom() - 1) / maxVSteps_;
}

void TGraphDisplay::Clear() {
  // Values are zeroed but the ring keeps its length; the next block goes to slot 1.
  std::fill(blocks_.begin(), blocks_.end(), 0);
  pos_ = 0;
  Invalidate();
}

void TGraphDisplay::AddBlock(uint8_t block) {
  storeBlock(block);
  Invalidate();
}

void TGraphDisplay::AddBlock(uint8_t block, const QString& s) {
  storeBlock(block);
  sValue_ = s;
  Invalidate();
}

void TGraphDisplay::storeBlock(uint8_t block) {
  // A graph narrower than two blocks keeps writing slot 0, so the ring
  // never grows without bound.
  if (pos_ >= std::max(MaxBlocks(), 1) - 1)
    pos_ = 0;
  else
    ++pos_;
  // With 24 blocks, pos_ runs 1..23 and wraps to 0, so slots 0..23 are used. The ring grows as
  // slots are first reached and never shrinks.
  if (blocks_.size() < static_cast<size_t>(pos_) + 1) blocks_.resize(static_cast<size_t>(pos_) + 1);
  blocks_[static_cast<size_t>(pos_)] = block;
}

void TGraphDisplay::Render() {
  TCustomDisplay::Render();
  // segmentColors_ is emptied even when there is no container, so it lists only this render's
  // segments.
  segmentColors_.clear();
  if (cont_.isNull()) return;
  const HLS fg = ColorRGBToHLS(fg_ & 0xFFFFFFu);
  int sat = fg.sat, l = 0;
  // When disabled, every segment is grey at FG's lightness, since l starts at fg.lum and never
  // rises.
  if (!enabled_) {
    sat = 0;
    l = fg.lum;
  }
  const double vstep = VStep();
  // Value 0 maps to Height-bottom-1 and maxVSteps_ maps to the top margin.
  auto point = [&](size_t i) {
    return QPoint(static_cast<int>(i) * hStep_ + margins_.left(),
                  static_cast<int>(std::lround((maxVSteps_ - blocks_[i]) * vstep)) + margins_.top());
  };
  QPainter p(&cont_);
  // Neighbouring segments of one colour go in one call: the same lines in
  // the same order as one by one, with a pen change only where the colour
  // changes (the fading part).
  TColor runColor = 0;
  auto flush = [&] {
    if (run_.empty()) return;
    p.setPen(QPen(ToQColor(runColor), 1, Qt::SolidLine));
    p.drawLines(run_.data(), static_cast<int>(run_.size()));
    run_.clear();
  };
  run_.clear();
  for (size_t i = 0; i + 1 < blocks_.size(); ++i) {
    TColor c;
    // Segments before the write slot get FG. From the write slot on, lightness starts at 0 and
    // rises by 5 per segment up to FG's: with lum 20 the segments get 0, 5, 10, 15, 20, 20.
    if (static_cast<int>(i) < pos_) {
      c = ColorHLSToRGB(fg.hue, fg.lum, sat);
    } else {
      c = ColorHLSToRGB(fg.hue, l, sat);
      if (l < fg.lum) l += 5;
    }
    segmentColors_.push_back(c);
    if (c != runColor) flush();
    runColor = c;
    run_.emplace_back(point(i), point(i + 1));
  }
  flush();
  if (!sValue_.isEmpty()) {
    // The 10-pixel caption font and its ascent are recomputed only when the painter's font
    // changes.
    if (!captionFontSet_ || p.font() != baseFont_) {
      baseFont_ = p.font();
      captionFont_ = baseFont_;
      captionFont_.setPixelSize(10);
      captionAscent_ = QFontMetrics(captionFont_).ascent();
      captionFontSet_ = true;
    }
    p.setFont(captionFont_);
    // An opaque BG background blanks the lines under the text.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(ToQColor(bg_));
    p.setPen(ToQColor(fg_));
    p.drawText(QPoint(margins_.left(), margins_.top() + captionAscent_), sValue_);
  }
}

}  // namespace zk::ui
