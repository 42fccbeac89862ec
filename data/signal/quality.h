#pragma once
// Reception quality 0 (bad) .. 9 (good) from the latest readings of up to six
// meters, and the convex hull used to outline scatter plots.
#include <vector>

namespace zk {

class TQMeasure {
 public:
  struct Entry {
    int id;
    double value;
    double score;
  };

  void Clear();
  // A NaN value is ignored. Ids without a table count with score 0.
  void SetValue(int VVBID, double Value);
  int Quality() const;
  // The raw score of one reading (before truncation and clamping).
  static double Score(int VVBID, double Value);

  double TS = 0.0;
  const std::vector<Entry>& Entries() const { return values_; }

 private:
  std::vector<Entry> values_;
};

struct TAngledPoint {
  float X = 0.0f;
  float Y = 0.0f;
};

// Graham scan. Hull receives pointers to records of Points (no copies),
// counter-clockwise from the point of smallest angle, ending at the pivot
// (lowest, then leftmost point). Fewer than 4 points give an empty hull.
// Points is reordered.
void FindConvexHull(std::vector<TAngledPoint*>& Points, std::vector<TAngledPoint*>& Hull);

}  // namespace zk
