#pragma once
// The small font of the texts the mini windows draw over their charts.
#include <QFont>

namespace zk::views {

inline QFont MiniOverlayFont() {
  QFont f("Tahoma");
  f.setPixelSize(9);
  return f;
}

}  // namespace zk::views
