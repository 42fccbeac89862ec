#pragma once
// What the band scan tab decides without a widget: the drop-down items and
// the numbers they stand for, the folding of a sweep block into points, the
// progress band's tint, the scroll bars' axis shift, the band info panel's
// height and the peak analysis' order of visits.
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/colors.h"

namespace zk {
struct TZK2BandScanBlock;
}

namespace zk::views {

// "Step": "10 kHz", "20 kHz", "50 kHz".
int StepOfItem(int item);
// The item showing a step: 0 up to 10 kHz, 1 up to 20, 2 up to 50; -1 above
// (the item is left as it is).
int StepItemFor(int stepKHz);

// "Sweeps": "1", "10", "20", "Infinite". The receiver is sent 65535 for
// "Infinite"; the settings store it as 1000.
inline constexpr int kInfiniteSweepsSent = 65535;
inline constexpr int kInfiniteSweepsStored = 1000;
int SweepsToSend(int item);
int SweepsToStore(int item);
// The item showing a stored count: up to 1, 10 or 20, above 20 "Infinite".
int SweepsItemFor(int stored);

struct TScanPoint {
  double x;  // kHz
  double y;  // dBµV
};
// The frequencies of a decoded block with a level (a frequency without a
// measurement adds nothing), and the band the block covered in kHz.
struct TFoldedBlock {
  std::vector<TScanPoint> points;
  double fromKHz = 0;
  double toKHz = 0;
};
TFoldedBlock FoldBandScanBlock(const TZK2BandScanBlock& block);

// The progress band's colour: each channel c of the curve's colour becomes
// 255 + (c - 255) * 48 / 256, truncated toward zero.
TColor ProgressTint(TColor curve);

// How far an axis moves when its scroll bar's thumb goes from p to p2: the
// span times the move over half the bar's range, so the curve follows the
// thumb (the bottom axis against the thumb, the left axis with it).
double ScrollAxisShift(double span, int p, int p2, int barMin, int barMax, bool horizontal);
// Where the thumb returns at the end of a scroll.
int ScrollRestPosition(int barMin, int barMax, int pageStep);

// The band info panel's height in a tab of tabHeight: tabHeight / ratio
// (ratio not finite or <= 0 counts as 3), leaving the scan control panel
// and the chart area at least chartLeast: the splitter's minimum, or more
// where the chart needs more (BandChartMinimumHeight).
inline constexpr double kDefaultInfoHeightRatio = 3.0;
inline constexpr int kSplitterMinimum = 100;
int BandInfoPanelHeight(int tabHeight, double ratio, int scanControlHeight,
                        int chartLeast = kSplitterMinimum);

// The peak analysis: visits the peaks' frequencies (kHz) in turn, each for
// dwellMs, reading the station's identity only after its first second. It
// keeps frequencies, never peak records, since the peak finder reuses those.
class TPeakAnalysis {
 public:
  enum class TAction { None, Tune, Blank, Read, Done };
  struct TStep {
    TAction action = TAction::None;
    double freqKHz = 0;  // the frequency the action is about
  };
  void Start(std::vector<double> freqsKHz);
  void Stop();
  bool Running() const { return running_; }
  bool Empty() const { return queue_.empty(); }
  // The frequency being visited, none before the first tick.
  std::optional<double> Current() const { return current_; }
  // One tick at nowMs. exists answers whether a frequency still has its peak
  // (a frequency whose peak went is passed over when its turn comes).
  template <typename Exists>
  TStep Tick(int64_t nowMs, int64_t dwellMs, Exists exists);

 private:
  std::deque<double> queue_;
  std::optional<double> current_;
  int64_t startMs_ = 0;
  bool running_ = false;
};

template <typename Exists>
TPeakAnalysis::TStep TPeakAnalysis::Tick(int64_t nowMs, int64_t dwellMs, Exists exists) {
  if (queue_.empty()) return {TAction::Done, 0};
  const int64_t elapsed = current_ ? nowMs - startMs_ : dwellMs + 1;
  if (elapsed > dwellMs) {
    if (current_ && !queue_.empty() && queue_.front() == *current_) queue_.pop_front();
    current_.reset();
    while (!queue_.empty() && !exists(queue_.front())) queue_.pop_front();
    if (queue_.empty()) return {TAction::Done, 0};
    current_ = queue_.front();
    startMs_ = nowMs;
    return {TAction::Tune, *current_};
  }
  if (elapsed > 1000) return {TAction::Read, *current_};
  return {TAction::Blank, *current_};
}

}  // namespace zk::views
