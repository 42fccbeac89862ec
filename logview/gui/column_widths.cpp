#include "logview/gui/column_widths.h"

#include <algorithm>

namespace zk::logview {

std::vector<int> FitColumnWidths(const std::vector<int>& wanted, const std::vector<int>& title, int room) {
  std::vector<int> out(wanted.size());
  int left = 0;
  for (size_t i = 0; i < wanted.size(); ++i) {
    const int t = i < title.size() ? title[i] : 0;
    // A column that starts past the edge is out of sight until the grid is
    // scrolled to it: it shows its texts whole there.
    out[i] = std::max(t, left >= room ? wanted[i] : std::min(wanted[i], room - left));
    left += out[i];
  }
  return out;
}

}  // namespace zk::logview
