// Columns sharing a grid's fixed width by their texts' needs.
#include <gtest/gtest.h>

#include <vector>

#include "ui/controls/column_fit.h"

namespace zk::ui {
namespace {

// Where the needs fit, each column gets its need and a share of the spare
// room by it; short of room, the columns below an even share keep their
// needs and the widest give up theirs first, never below their titles while
// the titles fit together.
TEST(ShareColumnWidths, TheWidestColumnsGiveUpRoomFirst) {
  const struct {
    const char* what;
    std::vector<int> need, title;
    int avail;
    std::vector<int> widths;
  } cases[] = {
      {"all fit, spare by need", {30, 60}, {20, 40}, 120, {40, 80}},
      {"captions wider than the grid", {92, 89, 50, 48, 142, 142}, {92, 89, 50, 48, 142, 142}, 552,
       {92, 89, 50, 48, 137, 136}},
      {"a long cell under a short title", {200, 300}, {150, 20}, 250, {150, 100}},
      {"narrower than the titles", {100, 300}, {60, 40}, 80, {40, 40}},
      {"no columns", {}, {}, 100, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ShareColumnWidths(c.need, c.title, c.avail), c.widths) << c.what;
}

}  // namespace
}  // namespace zk::ui
