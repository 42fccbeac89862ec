#pragma once
// The running bit-error graph of the RDS views: one 2-pixel step per group,
// 52 steps of height, green on dark green, drawn on the given area and sized
// like it.
#include <memory>

namespace zk::ui {
class TDisplayArea;
class TGraphDisplay;
}  // namespace zk::ui

namespace zk::views {

std::unique_ptr<ui::TGraphDisplay> MakeBERGraph(ui::TDisplayArea& area);

}  // namespace zk::views
