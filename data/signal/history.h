#pragma once
// The store behind every curve: raw samples plus minimum, average and maximum
// per X position, extremes and sums, an optional deviation histogram, a kept
// time window, and rendering into chart series with pixel-column reduction.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/chart/chart.h"
#include "data/signal/deviation.h"

namespace zk {

enum class TSignalType { stRAW, stMinimum, stMaximum, stAverage, stReduced, stSmooth };
enum class TDownsampleMethod { dmNone, dmMinimum, dmMaximum, dmAverage };
enum class TTriggerDir { trgdRise, trgdFall };

// Stored by value, side by side: an hour of a signal is one block of memory.
struct TSignalSample {
  double X = 0.0;
  double Y = 0.0;  // NaN: no value at this X
};
using PSignalSample = TSignalSample*;

// Samples side by side in one block that grows in place where it can
// (realloc): a long history grows by small steps without copying itself
// over and over. Only what the history needs of a vector.
class TSampleBuffer {
 public:
  TSampleBuffer() = default;
  TSampleBuffer(const TSampleBuffer&) = delete;
  TSampleBuffer& operator=(const TSampleBuffer&) = delete;
  ~TSampleBuffer();

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  TSignalSample* begin() { return data_; }
  TSignalSample* end() { return data_ + size_; }
  const TSignalSample* begin() const { return data_; }
  const TSignalSample* end() const { return data_ + size_; }
  TSignalSample& operator[](size_t i) { return data_[i]; }
  const TSignalSample& operator[](size_t i) const { return data_[i]; }
  TSignalSample& back() { return data_[size_ - 1]; }
  const TSignalSample& back() const { return data_[size_ - 1]; }
  const TSignalSample& front() const { return data_[0]; }

  // Throws std::bad_alloc (nothing changed) when the block cannot grow.
  void reserve(size_t n);
  void push_back(const TSignalSample& s);
  // Drops the first n samples; the places stay.
  void eraseFront(size_t n);
  void clear() { size_ = 0; }

 private:
  TSignalSample* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

struct TMinMaxRect {
  double MinX, MaxX, MinY, MaxY;
};

struct THistoryWindow {
  int WindowEndIndex = 0;
  int WindowStartIndex = 0;
  double WindowEnd = 0.0;
  double WindowStart = 0.0;
  double ExpectedWindowStart = 0.0;
  double WindowSize = 0.0;
};

// A pair of Singles: a point, or a scale for X and Y.
struct TPointF {
  float X = 0.0f;
  float Y = 0.0f;
  bool operator==(const TPointF&) const = default;
};
inline constexpr TPointF kNoScale{1.0f, 1.0f};

class TCustomSignalHistory {
 public:
  static constexpr size_t kCapacity = 360200;
  static constexpr int kTrimBlock = 500;
  static constexpr int kAverageTable[6] = {1, 5, 10, 20, 50, 65535};

  TCustomSignalHistory();
  ~TCustomSignalHistory();
  TCustomSignalHistory(const TCustomSignalHistory&) = delete;
  TCustomSignalHistory& operator=(const TCustomSignalHistory&) = delete;

  void Clear();
  void AddValue(double X, double Y);
  void UpdateValue(double X, double Y, bool DoSort, bool IsLast);
  // The sample at X, valid until the history next changes.
  PSignalSample AppendValue(double X);

  int GetSamplesCount(TSignalType ST) const;
  // Valid until the history next changes.
  PSignalSample GetSample(int index, TSignalType ST) const;

  double InterpolateLineX(int FirstIndex, int LastIndex, TSignalType ST, double XValue) const;
  double InterpolateLineY(int FirstIndex, int LastIndex, TSignalType ST, double YValue) const;
  THistoryWindow CalcWindow(double WindowSpan) const;

  void ApplyHistory(TSignalType ST, int StartSample, TDownsampleMethod DSM, chart::IChart& Chart,
                    bool InvalidateChart, int SerieTag, double WindowSpan, TPointF ValueModifier = kNoScale,
                    double AddValueY = 0.0);
  // ByColumn: where the series is drawn by pixel column (ISeries::columnMap),
  // only the samples that show in its present range and size go to it, per
  // column the first, lowest, highest and last; the picture is the same as
  // with every sample, at a fraction of the copying and drawing.
  void ApplyHistoryFast(TSignalType ST, int StartSample, chart::IChart& Chart, chart::ISeries& Series,
                        double WindowSpan, THistoryWindow& Win, TPointF ValueModifier = kNoScale,
                        double AddValueY = 0.0, bool ByColumn = false);
  void ApplyHistogram(TDownsampleMethod DSM, int HistogramType, chart::IChart& Chart, int SerieTag,
                      double ValueModifier);
  void ApplyDeviation(TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag, bool Mirror,
                      double ValueModifier);
  int FindTrigger(TSignalType ST, double TriggerValue, TTriggerDir TriggerDir, double TriggerX,
                  double TriggerY) const;

  // Places held for samples that hold none (kept for the next ones).
  size_t UnusedSamplesCount() const;
  // Bytes the lists hold, used places and spare ones.
  size_t AllocatedBytes() const;
  double MinX() const;
  double MaxX() const;
  double MinY() const;
  double MaxY() const;
  const TMinMaxRect& MinMax() const { return minMax_; }
  double AverageX() const { return valueCounterX_ ? valueSumX_ / valueCounterX_ : 0.0; }
  double AverageY() const { return valueCounterY_ ? valueSumY_ / valueCounterY_ : 0.0; }
  double MaxDuration() const { return maxDuration_; }
  void SetMaxDuration(double d) { maxDuration_ = d; }
  bool CalcDeviation() const { return calcDeviation_; }
  void SetCalcDeviation(bool on) { calcDeviation_ = on; }
  const TDeviation* Deviation() const { return dev_.get(); }
  // Null until the first value with deviation counting on.
  TDeviation* Deviation() { return dev_.get(); }
  int Average() const { return avgThr_; }
  void SetAverage(int a);
  int PassCount() const { return avgThrCnt_; }
  bool SortedX() const { return sortedX_; }

 private:
  using List = TSampleBuffer;
  const List& list(TSignalType ST) const;
  List& list(TSignalType ST);
  // Appends, growing the list by a sixteenth at a time so that its spare
  // places stay a small part of it.
  static void append(List& l, double X, double Y);
  void trim(double X);
  void account(double X, double Y);
  int find(const List& l, double X, bool sorted) const;
  void sortAll();
  // Collects the drawable points of [first, last] of l, reduced by column.
  void collect(const List& l, int first, int last, TDownsampleMethod DSM, chart::IAxis& axis,
               std::vector<TSignalSample>& out) const;
  // The samples of [first, last] of the raw list that show when drawn by
  // the given columns, to out (add(x, y)).
  template <typename Out>
  void applyByColumn(const List& l, int first, int last, const chart::ColumnMap& cols, TPointF ValueModifier,
                     double AddValueY, Out& out) const;
  void applyParts(TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag, bool histogram,
                  int HistogramType, bool Mirror, double ValueModifier);

  List samples_, min_, avg_, max_;
  List reduced_, smooth_;  // named for callers, never filled
  TMinMaxRect minMax_;
  double valueSumX_ = 0.0, valueSumY_ = 0.0;
  int valueCounterX_ = 0, valueCounterY_ = 0;
  bool calcDeviation_ = false;
  double maxDuration_ = 1.0 / 24.0;
  double xGranularity_;
  std::unique_ptr<TDeviation> dev_;
  int avgThr_ = 0;
  int avgThrCnt_ = 0;
  bool sortedX_ = false;
  // The raw samples are in ascending X (the usual case: values in time
  // order), so that the drawing window is found by bisection.
  bool rawAscending_ = true;
  int lastPosFirstLeast_ = 0;
  mutable size_t findHint_ = 0;  // where the last sorted search found its X
};

// Reduces points that fall on the same pixel column of the axis (column of X).
// Lists of at most two points are left alone. dmAverage makes new points
// (X of the group's last point, mean Y).
void ReduceByColumn(std::vector<TSignalSample>& pts, TDownsampleMethod DSM, const chart::IAxis& axis);

// Draws a deviation distribution into the series of a tag, reduced by pixel
// column: its overshoot curve (mirrored: at negative X), or a histogram of
// its counts (type 0) or of their percentages (type 1). A history draws its
// own distribution through this; a view handed only the distribution as well.
void ApplyDeviationParts(const TDeviation* dev, TDownsampleMethod DSM, chart::IChart& Chart, int SerieTag,
                         bool histogram, int HistogramType, bool Mirror, double ValueModifier);

}  // namespace zk
