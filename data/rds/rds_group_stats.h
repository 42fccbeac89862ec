#pragma once
// What the RDS tab's group statistics show for one decoded group: the
// group's line in the flow lists, its colour, the detector light it sets,
// the share of a group type and its repetition timing, and the lights'
// decay. Plain functions over the collector's analysis record.
#include <array>
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "core/colors.h"
#include "data/rds/rds_analyze.h"
#include "data/rds/rds_display_model.h"

namespace zk::rds {

// Light states of the group detector.
enum TGroupLightState : int { glOff = 0, glCorrected = 1, glClean = 2, glUncorrectable = 3 };
// A light keeps its state this long after the latest group of its type.
inline constexpr int64_t kGroupLightHoldMs = 500;

inline constexpr TColor kGroupCorrectedColour = 0xD8FFFF;      // pale yellow
inline constexpr TColor kGroupUncorrectableColour = 0xD8D8FF;  // pale red
inline constexpr TColor kGroupCleanColour = clWhite;

// "%2d%s:%.4x %.4x %.4x %s%s %.4x %s%s": type, version letter, blocks A-C,
// C's two characters, block D, D's two characters.
std::string GroupFlowText(const TRDSAnalyzeData& a);
// Pale red for an uncorrectable block, pale yellow for corrected ones, white otherwise.
TColor GroupFlowColour(const TRDSAnalyzeData& a);
// The light of the current group's type: clean, corrected, or for an
// uncorrectable block red, unless block B (the type itself) was unreadable,
// which leaves the light off.
int GroupLightState(const TRDSAnalyzeData& a);
// "count (share%)" with the count as FormatSize; empty while total is 0.
std::string GroupShareText(uint32_t count, uint32_t total);
// "min, avg, max" as durations; empty below two groups. sum is the sum of
// the count - 1 intervals.
std::string GroupTimingText(int64_t minMs, int64_t sumMs, int64_t count, int64_t maxMs);
// "%2d%s" of a type: " 2A", "15B".
std::string GroupTypeName(int version, int number);

// A flow list of group lines: each line goes into the next free cell, so a
// row holds as many groups as the list has columns, and rows beyond the
// visible page go from the top.
class TGroupFlow {
 public:
  TGroupFlow(std::string name, std::vector<std::string> captions);
  void Add(std::string text, TColor colour);
  void Clear();
  // The rows that fit the visible page (at least 1).
  void SetPageRows(int rows);
  const TRdsGrid& Grid() const { return grid_; }
  TColor Colour(int col, int row) const;

 private:
  TRdsGrid grid_;
  std::vector<std::vector<TColor>> colours_;
};

// When each group type was last lit; a light goes off once its hold has passed.
class TGroupLighter {
 public:
  explicit TGroupLighter(const Clock& clock) : clock_(&clock) { Reset(); }
  // Every type as lit now.
  void Reset();
  void Lit(int version, int number);
  // True when the type's hold has passed.
  bool Expired(int version, int number) const;

 private:
  const Clock* clock_;
  std::array<int64_t, 32> last_{};
};

}  // namespace zk::rds
