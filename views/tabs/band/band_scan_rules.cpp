/*
 * Maps the band scan tab's drop-down items to numbers and back, turns a received sweep block into
 * plotted points, and computes the tint, scroll shift and info panel height from plain values.
 * Start and Stop reset the queue that the header's Tick template walks.
 */
#include "views/tabs/band/band_scan_rules.h"

#include <algorithm>
#include <cmath>

#include "link/zk2_commands.h"

namespace zk::views {

int StepOfItem(int item) {
  static constexpr int kSteps[] = {10, 20, 50};
  return item >= 0 && item < 3 ? kSteps[item] : 10;
}

int StepItemFor(int stepKHz) {
  if (stepKHz <= 10) return 0;
  if (stepKHz <= 20) return 1;
  if (stepKHz <= 50) return 2;
  return -1;
}

int SweepsToSend(int item) {
  static constexpr int kSweeps[] = {1, 10, 20, kInfiniteSweepsSent};
  return item >= 0 && item < 4 ? kSweeps[item] : 1;
}

int SweepsToStore(int item) {
  const int n = SweepsToSend(item);
  // Only the Infinite item differs: 65535 sent becomes 1000 stored, which SweepsItemFor maps back
  // to Infinite.
  return n == kInfiniteSweepsSent ? kInfiniteSweepsStored : n;
}

int SweepsItemFor(int stored) {
  if (stored <= 1) return 0;
  if (stored <= 10) return 1;
  if (stored <= 20) return 2;
  return 3;
}

TFoldedBlock FoldBandScanBlock(const TZK2BandScanBlock& block) {
  TFoldedBlock out;
  // Example: Start10k 8750 and Step10k 1 give 87500 kHz with 10 kHz steps.
  const double start = block.Start10k * 10.0;
  const double step = block.Step10k * 10.0;
  out.points.reserve(block.Levels.size());
  for (size_t i = 0; i < block.Levels.size(); ++i) {
    const float y = block.Levels[i];
    // A non-finite level is dropped, but i still advances, so later points keep their own
    // frequencies.
    if (!std::isfinite(y)) continue;
    out.points.push_back({start + step * static_cast<double>(i), y});
  }
  out.fromKHz = start;
  // toKHz counts dropped levels too; an empty block gives fromKHz equal to toKHz.
  out.toKHz = start + step * (block.Levels.empty() ? 0.0 : static_cast<double>(block.Levels.size() - 1));
  return out;
}

TColor ProgressTint(TColor curve) {
  // Example: c = 0 gives 255 + (-12240 / 256) = 255 - 47 = 208.
  auto tint = [](int c) { return 255 + (c - 255) * 48 / 256; };
  const int r = tint(curve & 0xFF), g = tint((curve >> 8) & 0xFF), b = tint((curve >> 16) & 0xFF);
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

double ScrollAxisShift(double span, int p, int p2, int barMin, int barMax, bool horizontal) {
  const int half = (barMax - barMin) / 2;
  if (half <= 0) return 0;
  const double shift = span * (p2 - p) / half;
  return horizontal ? -shift : shift;
}

int ScrollRestPosition(int barMin, int barMax, int pageStep) { return (barMax - barMin) / 2 - pageStep / 2; }

int BandInfoPanelHeight(int tabHeight, double ratio, int scanControlHeight, int chartLeast) {
  if (!std::isfinite(ratio) || ratio <= 0) ratio = kDefaultInfoHeightRatio;
  // Example: a tab 600 high, ratio 3 and scan control 50 give h = 200, leaving 400, which is over
  // the 150 kept; a tab 300 high with ratio 1.5 cuts h from 200 to 150.
  int h = static_cast<int>(std::trunc(tabHeight / ratio));
  const int keep = std::max(chartLeast, kSplitterMinimum) + scanControlHeight;
  if (tabHeight - h < keep) h = tabHeight - keep;
  return std::max(h, 0);
}

void TPeakAnalysis::Start(std::vector<double> freqsKHz) {
  queue_.assign(freqsKHz.begin(), freqsKHz.end());
  // With current_ reset, the next Tick tunes the queue's first existing frequency at once.
  current_.reset();
  startMs_ = 0;
  running_ = true;
}

void TPeakAnalysis::Stop() {
  queue_.clear();
  current_.reset();
  running_ = false;
}

}  // namespace zk::views
