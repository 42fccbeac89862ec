/*
 * Keeps a group-ordered list of row producers for the debug panel. Join adds one and returns its
 * id, Leave removes it by id, and Rows calls them all in list order.
 */
#include "data/signal/debug_signals.h"

#include <algorithm>

#include "core/delphi_format.h"
#include "data/signal/history.h"

namespace zk {

void AddHistoryRows(TDebugRows& rows, const std::string& name, const TCustomSignalHistory& h) {
  // Counts are widened to int64_t for the DelphiFormat argument list.
  auto n = [&h](TSignalType t) { return int64_t{h.GetSamplesCount(t)}; };
  rows.emplace_back(name + ".SAMPLES",
                    DelphiFormat("Raw=%d, Min=%d, Max=%d, Avg=%d, Reduc=%d, Smth=%d, Unused=%d",
                                 {n(TSignalType::stRAW), n(TSignalType::stMinimum), n(TSignalType::stMaximum),
                                  n(TSignalType::stAverage), n(TSignalType::stReduced),
                                  n(TSignalType::stSmooth), static_cast<int64_t>(h.UnusedSamplesCount())}));
  if (const TDeviation* d = h.Deviation())
    rows.emplace_back(name + ".DEV.SAMPLES", DelphiFormat("%d", {int64_t{d->DevCount()}}));
}

int TDebugSignals::Join(TDebugGroup group, std::string name, const TCustomSignalHistory* history) {
  return Join(group, [name = std::move(name), history](TDebugRows& rows) {
    // A null history still joins but adds no rows.
    if (history) AddHistoryRows(rows, name, *history);
  });
}

int TDebugSignals::Join(TDebugGroup group, RowsFn rows) {
  const int id = next_++;
  // Kept sorted by group; a new entry goes after those of its group.
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), group,
                                   [](TDebugGroup g, const Entry& e) { return g < e.group; });
  entries_.insert(at, Entry{id, group, std::move(rows)});
  return id;
}

void TDebugSignals::Leave(int id) {
  // An unknown id removes nothing.
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

TDebugRows TDebugSignals::Rows() const {
  TDebugRows rows;
  for (const Entry& e : entries_)
    if (e.rows) e.rows(rows);
  return rows;
}

}  // namespace zk
