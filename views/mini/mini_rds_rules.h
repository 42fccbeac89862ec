#pragma once
// What the mini RDS window decides without a widget: the 16 x 2 group lights
// with their decay, the raw group lines and their colours, and the texts of
// the decoder identification, the AF list and the clock time.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/colors.h"
#include "core/locale_format.h"
#include "ui/artwork/artwork_cells.h"

namespace zk::rds {
struct TRDSAnalyzeData;
}

namespace zk::views {

// The states of one group light.
enum TGroupLightState : uint8_t { glOff = 0, glCorrected = 1, glGood = 2, glUncorrectable = 3 };

// A light goes off when no group of its kind came for longer than this.
inline constexpr int64_t kGroupLightHoldMs = 500;

// The lights by version (0 = A, 1 = B) and group type (0..15), with the
// time each was last lit on the window's monotonic clock.
class TGroupLights {
 public:
  TGroupLights() { Clear(0); }
  // A decoded group: good, or corrected errors, or uncorrectable errors
  // (shown only while block B could be read). The kind comes from outside
  // bytes: a version or type out of range lights nothing.
  void Light(const rds::TRDSAnalyzeData& a, int64_t nowMs);
  // Turns off every light that stayed unlit for longer than the hold time;
  // true when any changed.
  bool Decay(int64_t nowMs);
  // Every light off, lit now.
  void Clear(int64_t nowMs);
  uint8_t State(int version, int type) const { return state_[version & 1][type & 15]; }

 private:
  std::array<std::array<uint8_t, 16>, 2> state_{};
  std::array<std::array<int64_t, 16>, 2> lastLit_{};
};

// The top-left corner of a light's 5 x 5 square on the lights' picture.
struct TLightSquare {
  int x, y;
};
inline constexpr int kLightSquareSize = artwork::kGroupLightSquareSize;
constexpr TLightSquare LightSquare(int version, int type) {
  const artwork::Rect r = artwork::GroupLightSquare(version, type);
  return {r.x, r.y};
}
// The fill of a state: white, yellow, green, red.
TColor LightColor(uint8_t state);

// " 0A:1234 0000 4142 AB 4344 CD": type, version letter, the blocks in upper
// case hexadecimal, blocks C and D followed by their characters (code table
// 0, control codes and 255 as blanks).
std::string RawGroupLine(const rds::TRDSAnalyzeData& a);
// The line's cell colour: yellowish for corrected errors, reddish for
// uncorrectable ones, otherwise none (kNoCellColor).
inline constexpr TColor kNoCellColor = 0xFFFFFFFF;
TColor RawGroupColor(const rds::TRDSAnalyzeData& a);

// "(7) Dynamic, Not Compressed, ..." of a DI change's payload ("??" for an
// undetermined bit).
std::string DIText(std::span<const uint8_t> payload);
// The AF count followed by "??", "A" or "B" for the method.
std::string AFCountText(std::span<const uint8_t> payload);
// The AF memo: one entry a line, or "No AFs".
std::vector<std::string> AFMemoLines(std::span<const uint8_t> payload, const NumberLocale& locale);
// "06 Sep 1982, Mon, week 36, 12:00 +01:00" of a clock-time change's
// payload (day number, then time); empty when the payload is short.
std::string ClockTimeText(std::span<const uint8_t> payload);

}  // namespace zk::views
