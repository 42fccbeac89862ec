/*
 * Bins stereo sample blocks by chart pixel, colours them by density or order, and fills the marks
 * or line series for the chosen scatter mode. TScatterBins reuses its records across blocks: Add
 * counts points through a pixel-keyed map, SortByCount reorders them, and Reset frees them for the
 * next block. TStereoHull keeps a pool of owned point records and grows a convex hull one block at
 * a time, feeding the previous hull back in with each new block. DrawSQLR and DrawHull write into
 * series given by the caller.
 */
#include "data/chart/scatter.h"

#include <algorithm>

#include "core/colors.h"

namespace zk::chart {

namespace {
constexpr int kAlphaRange = 231;
constexpr int kAlphaFloor = 25;
// Every alpha is clamped into 0..255 before it reaches a blend.
int clampAlpha(int64_t a) { return static_cast<int>(std::clamp<int64_t>(a, 0, 255)); }
}  // namespace

// --- bins --------------------------------------------------------------------------------

void TScatterBins::Reset() {
  // The counts of a drawn block are already 0; only the lookup starts again.
  for (size_t i = 0; i < used_; ++i) bins_[i].Count = 0;
  // Records past used_ and the vector's size are kept, so later blocks allocate only when they
  // need more bins than any block before.
  index_.clear();
  used_ = 0;
  maxCount_ = 0;
}

void TScatterBins::Add(int px, int py, float x, float y) {
  // The key is mapped to slot used_ only when the pixel is new, and the next free record becomes
  // that slot. The key puts px in the high 32 bits and py's bits in the low 32, so distinct pixels
  // never share a key.
  auto [it, fresh] = index_.try_emplace(key(px, py), used_);
  if (!fresh) {
    TScatterBin& b = bins_[it->second];
    ++b.Count;
    maxCount_ = std::max(maxCount_, b.Count);
    return;
  }
  // The vector grows only when every held record is in use.
  if (used_ == bins_.size()) bins_.emplace_back();
  TScatterBin& b = bins_[used_++];
  // A bin keeps the data values of the first point that fell on it; later points only raise the
  // count.
  b = TScatterBin{px, py, 1, x, y};
  maxCount_ = std::max(maxCount_, 1);
}

void TScatterBins::SortByCount() {
  // A stable ascending sort: the densest bins come last and so are added last.
  std::stable_sort(bins_.begin(), bins_.begin() + static_cast<std::ptrdiff_t>(used_),
                   [](const TScatterBin& a, const TScatterBin& b) { return a.Count < b.Count; });
  // The pixel lookup no longer matches the order; a block adds nothing after sorting.
  index_.clear();
}

void TScatterBins::Clear() {
  // Unlike Reset, zeroes every held record, not only those in use; capacity stays.
  for (TScatterBin& b : bins_) b.Count = 0;
  index_.clear();
  used_ = 0;
  maxCount_ = 0;
}

// --- colours -----------------------------------------------------------------------------

Color BlendOver(Color colorA, Color colorB, int alpha) {
  // The blend weighs its first colour's alpha: the background carries the
  // opacity of the colour laid over it.
  const uint32_t under = (colorB & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24);
  return BlendColors(under, colorA & 0x00FFFFFFu, BlendFunction(TBlendMode::bmNormal)) & 0x00FFFFFFu;
}

int CloudAlpha(int count, int maxCount) {
  if (maxCount <= 0) return kAlphaFloor;
  // The integer division comes first. With maxCount 10 the factor is 23, so a bin of count 10 gets
  // 230 + 25 = 255. Once maxCount exceeds 231 the factor is 0 and every bin gets the floor.
  return clampAlpha(static_cast<int64_t>(kAlphaRange / maxCount) * count + kAlphaFloor);
}

int StarAlpha(int m, int maxCount) {
  if (maxCount <= 0) return kAlphaFloor;
  // Floating division here: m = 5 of 10 gives 5 * 23.1 = 115.5, truncated to 115, plus 25 is 140.
  return clampAlpha(static_cast<int64_t>(m * (static_cast<double>(kAlphaRange) / maxCount)) + kAlphaFloor);
}

int LissajousAlpha(size_t j, size_t n) {
  if (n == 0) return kAlphaFloor;
  // Opacity rises with j, so the last points of the block are the most opaque.
  return clampAlpha(static_cast<int64_t>(static_cast<double>(kAlphaRange) / static_cast<double>(n) *
                                         static_cast<double>(j)) +
                    kAlphaFloor);
}

// --- drawing -----------------------------------------------------------------------------

void DrawSQLR(int mode, IChart& chart, TScatterSeries series, TScatterBins& bins, const TPolygon& lr,
              Color colorA, Color colorB) {
  series.marks.beginUpdate();
  series.line.beginUpdate();
  // Both series are cleared whatever the mode, so the one the mode does not use is left empty.
  series.marks.clear();
  series.line.clear();
  if (mode == smCloud || mode == smStar) {
    bins.Reset();
    IAxis& bottom = chart.bottomAxis();
    IAxis& left = chart.leftAxis();
    // Points are binned by the pixel each axis maps them to, so the axes must already have their
    // ranges.
    for (const TPointF& p : lr) bins.Add(bottom.calcPosValue(p.X), left.calcPosValue(p.Y), p.X, p.Y);
    int maxCount = bins.MaxCount();
    // A Star ray fades in by its order m among the bins, not by its count.
    if (mode == smStar) maxCount = static_cast<int>(bins.Used());
    if (mode == smCloud) bins.SortByCount();
    int m = 0;
    for (size_t i = 0; i < bins.Used(); ++i) {
      TScatterBin& b = bins[i];
      // m counts only bins that have points, so the alphas run over the drawn rays.
      if (b.Count == 0) continue;
      ++m;
      if (mode == smCloud) {
        series.marks.addXY(b.X, b.Y, {}, BlendOver(colorA, colorB, CloudAlpha(b.Count, maxCount)));
      } else {
        const Color c = BlendOver(colorA, colorB, StarAlpha(m, maxCount));
        // Each ray is a pair of points, from the origin to the bin's first point.
        series.line.addXY(0.0, 0.0, {}, c);
        series.line.addXY(b.X, b.Y, {}, c);
      }
    }
    // Free for the next block.
    bins.Reset();
  } else if (mode == smLissajous) {
    for (size_t j = 0; j < lr.size(); ++j)
      series.line.addXY(lr[j].X, lr[j].Y, {}, BlendOver(colorA, colorB, LissajousAlpha(j, lr.size())));
  }
  // Updates end in the reverse order of the begin calls.
  series.line.endUpdate();
  series.marks.endUpdate();
  (void)chart;
}

void DrawHull(IChart& chart, ISeries& series, const THullPoints& hull) {
  (void)chart;
  series.beginUpdate();
  series.clear();
  if (hull.size() > 2) {
    for (const TAngledPoint* p : hull) series.addXY(p->X, p->Y);
    // Repeats the first point to close the outline.
    series.addXY(hull.front()->X, hull.front()->Y);
  }
  series.endUpdate();
}

// --- hull --------------------------------------------------------------------------------

TAngledPoint* TStereoHull::take() {
  if (!unused_.empty()) {
    // Freed records are reused before a new one is allocated. owned_ keeps each record alive for
    // the hull's lifetime, so the raw pointers stay valid.
    TAngledPoint* p = unused_.back();
    unused_.pop_back();
    return p;
  }
  owned_.push_back(std::make_unique<TAngledPoint>());
  return owned_.back().get();
}

void TStereoHull::ComputeHull(const TPolygon& lr) {
  // Records not on the hull are free again; the hull's points start the new input.
  scratch_.assign(hull_.begin(), hull_.end());
  // A sorted copy of the hull's pointers lets each coordinate be checked for hull membership by
  // binary search.
  std::sort(scratch_.begin(), scratch_.end());
  for (TAngledPoint* p : coords_)
    if (!std::binary_search(scratch_.begin(), scratch_.end(), p)) unused_.push_back(p);
  // The old hull's records come first in the new input, followed by fresh records for the block.
  coords_.assign(hull_.begin(), hull_.end());
  for (const TPointF& q : lr) {
    TAngledPoint* p = take();
    p->X = q.X;
    p->Y = q.Y;
    coords_.push_back(p);
  }
  // hull_ is the output and starts empty.
  hull_.clear();
  FindConvexHull(coords_, hull_);
  computed_ = true;
}

void TStereoHull::Clear() {
  hull_.clear();
  // Every record returns to the pool and none is freed; owned_ still holds them all.
  for (TAngledPoint* p : coords_) unused_.push_back(p);
  coords_.clear();
  computed_ = false;
}

}  // namespace zk::chart
