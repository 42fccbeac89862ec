/*
 * Turns a stored RDS slot into the group it carries, and formats a slot's frequency and history
 * line for the replay view; MsBetween turns two day-based date-times into a clamped millisecond
 * difference.
 */
#include "data/rds/rds_replay_slot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/endian.h"
#include "data/rds/rds_group_stats.h"

namespace zk::rds {

// Zeroes the buffer first so bytes past RawSize never keep an earlier group; input longer than 16
// bytes is cut to 16.
void TRdsRecordSlot::SetRaw(std::span<const uint8_t> raw) {
  Raw.fill(0);
  RawSize = static_cast<uint8_t>(std::min(raw.size(), Raw.size()));
  std::copy_n(raw.begin(), RawSize, Raw.begin());
}

bool SlotGroup(const TRdsRecordSlot& s, RDSGroupInput& g) {
  if (!s.Present || s.RawSize < s.Raw.size() || !(s.Raw[2] & 2)) return false;
  RDSGroupInput out;
  const auto blocks = RawGroupBlocks(s.Raw);
  for (int b = 0; b < 4; ++b) {
    out.Blocks[b] = (*blocks)[size_t(b)];
    // Two bits per block, A in the top pair: Raw[7] = 0xC4 gives levels 3, 0, 1, 0.
    out.Levels[b] = static_cast<uint8_t>((s.Raw[7] >> (6 - 2 * b)) & 3);
  }
  if (out.IsZero()) return false;
  g = out;
  return true;
}

}  // namespace zk::rds

namespace zk::rds {

std::string ReplayFreqText(int32_t freqKHz) {
  if (freqKHz == kRdsFreqMPX) return "MPX Mode";
  char b[32];
  std::snprintf(b, sizeof b, "%.2f MHz", freqKHz / 1000.0);
  return b;
}

std::string ReplayHistoryText(const TRdsRecordSlot& s, TColor& colour) {
  colour = clWhite;
  if (!s.Present) return {};
  RDSGroupInput g;
  if (!SlotGroup(s, g)) return "No RDS";
  const int maxLevel = std::max({g.Levels[0], g.Levels[1], g.Levels[2], g.Levels[3]});
  if (maxLevel == 3)
    colour = kGroupUncorrectableColour;
  else if (maxLevel > 0)
    colour = kGroupCorrectedColour;
  char b[64];
  // The type is block B's top four bits and the version is bit 11: B = 0x2400 starts the line with
  // " 2A:", and B = 0x0800 with " 0B:".
  std::snprintf(b, sizeof b, "%2d%c:%.4x %.4x %.4x %.4x", g.Blocks[1] >> 12, 'A' + ((g.Blocks[1] >> 11) & 1),
                unsigned{g.Blocks[0]}, unsigned{g.Blocks[1]}, unsigned{g.Blocks[2]}, unsigned{g.Blocks[3]});
  return b;
}

int64_t MsBetween(double a, double b) {
  // Stored times are outside input: anything beyond a few decades apart is
  // held at that bound instead of overflowing.
  const double d = std::round(b * 86400000.0) - std::round(a * 86400000.0);
  if (std::isnan(d)) return 0;
  return static_cast<int64_t>(
      std::clamp(d, -static_cast<double>(kMsBetweenBound), static_cast<double>(kMsBetweenBound)));
}

}  // namespace zk::rds
