#pragma once
// The caption-and-value cells above a printed chart: each caption on grey,
// both at the pages' 10 pt.
#include <QString>

#include <utility>

#include "core/colors.h"
#include "ui/print/print_pages.h"

namespace zk::views {

inline constexpr int kPrintFontSize = 10;
inline constexpr TColor kPrintCaptionCell = 0xDDDDDD;

template <typename Cells>
void AddPrintCells(TPPCTable& table, TppcTableRow* row, const Cells& cells) {
  for (const auto& [name, value] : cells) {
    if (TppcTableColumn* c = table.AddColumn(row, name, kPrintFontSize, 0)) c->Background = kPrintCaptionCell;
    table.AddColumn(row, value, kPrintFontSize, 0);
  }
}

}  // namespace zk::views
