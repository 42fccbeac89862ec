#pragma once
// The stereo scatter: left against right samples drawn as a cloud of pixel
// bins, a fading Lissajous trace or a star of rays from the origin, and the
// convex hull of everything since the last reset. The stereo quality tab and
// its mini window draw with the same routines into their own charts and bins;
// the hull belongs to the tab, and the window borrows it. Plain C++ on the
// chart facade; GUI thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "data/chart/chart.h"
#include "data/signal/history.h"
#include "data/signal/quality.h"

namespace zk::chart {

// One block of L/R points (X left, Y right).
using TPolygon = std::vector<TPointF>;
using THullPoints = std::vector<TAngledPoint*>;

enum TScatterMode : int { smCloud = 0, smLissajous = 1, smStar = 2 };

// Points that fall on one chart pixel: its position, how many fell there
// (0: free) and the first of them.
struct TScatterBin {
  int PixelX = 0;
  int PixelY = 0;
  int Count = 0;
  float X = 0.0f;
  float Y = 0.0f;
};

// The bins of one chart. They are kept from block to block (a block reuses
// the records of the last and only grows the list), found by pixel through a
// map, and handed out in first-seen order.
class TScatterBins {
 public:
  // Starts a block: every bin is free.
  void Reset();
  // Counts a point at (px, py): the bin of that pixel, or the next free one.
  void Add(int px, int py, float x, float y);
  // Bins in use in this block, in first-seen order (or sorted by SortByCount).
  size_t Used() const { return used_; }
  TScatterBin& operator[](size_t i) { return bins_[i]; }
  const TScatterBin& operator[](size_t i) const { return bins_[i]; }
  // The highest count of this block.
  int MaxCount() const { return maxCount_; }
  // Ascending by count; bins of equal count keep their order.
  void SortByCount();
  // Records held (in use or free), for the debug panel.
  size_t Size() const { return bins_.size(); }
  void Clear();

 private:
  static int64_t key(int px, int py) { return (static_cast<int64_t>(px) << 32) ^ static_cast<uint32_t>(py); }
  std::vector<TScatterBin> bins_;
  std::unordered_map<int64_t, size_t> index_;
  size_t used_ = 0;
  int maxCount_ = 0;
};

// The series a scatter goes into: Cloud marks points, Lissajous and Star draw
// lines; the one a mode does not use is left empty.
struct TScatterSeries {
  ISeries& marks;
  ISeries& line;
};

// ColorA over ColorB with opacity alpha (0..255), source-over.
Color BlendOver(Color colorA, Color colorB, int alpha);
// Opacity of a Cloud bin, of the m-th (1-based) Star ray and of Lissajous
// point j of n.
int CloudAlpha(int count, int maxCount);
int StarAlpha(int m, int maxCount);
int LissajousAlpha(size_t j, size_t n);

// Draws lr in a mode (another mode draws nothing). The chart's axes must be
// laid out: points are binned by their pixel.
void DrawSQLR(int mode, IChart& chart, TScatterSeries series, TScatterBins& bins, const TPolygon& lr,
              Color colorA, Color colorB);
// A closed outline through the hull in the series' own colour; nothing for
// fewer than three points.
void DrawHull(IChart& chart, ISeries& series, const THullPoints& hull);

// The convex hull of every block since the last Clear: each computation
// starts from the previous hull plus the new block, never from all history.
// Point records are recycled.
class TStereoHull {
 public:
  TStereoHull() = default;
  TStereoHull(const TStereoHull&) = delete;
  TStereoHull& operator=(const TStereoHull&) = delete;

  void ComputeHull(const TPolygon& lr);
  void Clear();
  const THullPoints& Hull() const { return hull_; }
  bool Computed() const { return computed_; }
  // A new block arrived: the hull no longer covers it.
  void Invalidate() { computed_ = false; }

  size_t Coords() const { return coords_.size(); }
  size_t UnusedCoords() const { return unused_.size(); }

 private:
  TAngledPoint* take();
  std::vector<std::unique_ptr<TAngledPoint>> owned_;
  THullPoints coords_, unused_, hull_, scratch_;
  bool computed_ = false;
};

}  // namespace zk::chart
