/*
 * Formats what the group statistics show for one decoded group and holds their per-type state. The
 * free functions turn a TRDSAnalyzeData record into its flow-list line, colour and light state, or
 * format group counts and repetition timings. TGroupFlow fills a TRdsGrid cell by cell and keeps a
 * colour matrix alongside it, row for row. TGroupLighter stores the time each group type was last
 * lit, read from a Clock it is given.
 */
#include "data/rds/rds_group_stats.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/text_format.h"
#include "core/utf16.h"
#include "data/rds/rds_text.h"

namespace zk::rds {

namespace {

// Maps one RDS character code to Unicode through RDSCharToUnicode, then encodes it as UTF-8.
std::string rdsChar(uint8_t code) { return Utf16ToUtf8(std::u16string(1, RDSCharToUnicode(code, 0))); }

// Negative values become 0 and values above the uint32 range become its maximum before the
// narrowing cast.
uint32_t clampMs(int64_t ms) {
  return static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max()));
}

}  // namespace

std::string GroupTypeName(int version, int number) {
  char b[16];
  // The number is masked to a byte and printed two wide; an even version gives A and an odd one
  // gives B. For example, version 1 and number 15 give "15B".
  std::snprintf(b, sizeof b, "%2d%c", number & 0xFF, static_cast<char>('A' + (version & 1)));
  return b;
}

std::string GroupFlowText(const TRDSAnalyzeData& a) {
  char b[64];
  std::snprintf(b, sizeof b, ":%.4x %.4x %.4x ", unsigned{a.BlockA}, unsigned{a.BlockB}, unsigned{a.BlockC});
  std::string s = GroupTypeName(a.curGroupVer, a.curGroupNum) + b;
  s += rdsChar(static_cast<uint8_t>(a.BlockC >> 8)) + rdsChar(static_cast<uint8_t>(a.BlockC & 0xFF));
  std::snprintf(b, sizeof b, " %.4x ", unsigned{a.BlockD});
  s += b;
  s += rdsChar(static_cast<uint8_t>(a.BlockD >> 8)) + rdsChar(static_cast<uint8_t>(a.BlockD & 0xFF));
  return s;
}

TColor GroupFlowColour(const TRDSAnalyzeData& a) {
  if (a.curUnCorErrors > 0) return kGroupUncorrectableColour;
  if (a.curCorrectableErrors > 0) return kGroupCorrectedColour;
  return kGroupCleanColour;
}

int GroupLightState(const TRDSAnalyzeData& a) {
  // An unreadable block B (level 3) means the group's type is unknown, so no light is set red.
  if (a.curUnCorErrors > 0) return a.BlockBE == 3 ? glOff : glUncorrectable;
  if (a.curCorrectableErrors > 0) return glCorrected;
  return glClean;
}

std::string GroupShareText(uint32_t count, uint32_t total) {
  if (total == 0) return {};
  char b[32];
  // Shares use one decimal place: count 25 of total 200 gives " (12.5%)".
  std::snprintf(b, sizeof b, " (%.1f%%)", static_cast<double>(count) / total * 100.0);
  return FormatSize(count) + b;
}

std::string GroupTimingText(int64_t minMs, int64_t sumMs, int64_t count, int64_t maxMs) {
  if (count < 2) return {};
  // count groups leave count - 1 gaps between them. With count 5 and sum 400 ms, the average is
  // 100 ms.
  return FormatDuration(clampMs(minMs), 0) + ", " + FormatDuration(clampMs(sumMs / (count - 1)), 0) + ", " +
         FormatDuration(clampMs(maxMs), 0);
}

TGroupFlow::TGroupFlow(std::string name, std::vector<std::string> captions) {
  grid_.Name = std::move(name);
  grid_.Visible.assign(captions.size(), true);
  grid_.ColumnTags.assign(captions.size(), 0);
  grid_.Captions = std::move(captions);
}

void TGroupFlow::Add(std::string text, TColor colour) {
  // A negative column means the grid had no free cell, and the text is dropped.
  const TGridCell c = NextFreeCell(grid_);
  if (c.Col < 0) return;
  grid_.SetCell(c.Col, c.Row, std::move(text));
  // Grows colours_ to the grid's row count with white rows, so a row and its colour row are always
  // at the same index.
  colours_.resize(static_cast<size_t>(grid_.RowCount()),
                  std::vector<TColor>(grid_.Captions.size(), kGroupCleanColour));
  colours_[static_cast<size_t>(c.Row)][static_cast<size_t>(c.Col)] = colour;
  // Rows beyond the page are removed from the top, in both the grid and the colours, so indexes
  // stay aligned.
  while (grid_.RowCount() > grid_.PageRows) {
    grid_.DeleteRow(0);
    colours_.erase(colours_.begin());
  }
}

void TGroupFlow::Clear() {
  grid_.ClearRows();
  colours_.clear();
}

void TGroupFlow::SetPageRows(int rows) { grid_.PageRows = std::max(1, rows); }

// Any cell outside the stored colours reads as clean white.
TColor TGroupFlow::Colour(int col, int row) const {
  if (row < 0 || col < 0 || row >= static_cast<int>(colours_.size()) ||
      col >= static_cast<int>(colours_[static_cast<size_t>(row)].size()))
    return kGroupCleanColour;
  return colours_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TGroupLighter::Reset() { last_.fill(clock_->nowMs()); }

void TGroupLighter::Lit(int version, int number) {
  // Version A (even) uses slots 0-15 and version B uses 16-31. The number is masked to 0-15, so
  // the index always stays inside the 32-slot array.
  last_[static_cast<size_t>((version & 1) * 16 + (number & 15))] = clock_->nowMs();
}

bool TGroupLighter::Expired(int version, int number) const {
  return clock_->nowMs() - last_[static_cast<size_t>((version & 1) * 16 + (number & 15))] > kGroupLightHoldMs;
}

}  // namespace zk::rds
