/*
 * Keeps two lists of shared change objects: the current ones since the last ClearChanges, and the
 * history, which holds one entry per id. An object goes back to the pool when its id is set to -1.
 * ClearChanges and AddHistoryChange do that only when the other list no longer holds the object.
 */
#include "data/changes/data_collector.h"

#include <algorithm>

namespace zk {

TCustomDataCollector::TCustomDataCollector(Clock& clock, DateTimeSource now)
    : FCache(clock, std::move(now)) {}

TCustomDataCollector::~TCustomDataCollector() {
  // Not virtual dispatch from here: a derived part is already gone.
  TCustomDataCollector::Clear();
}

void TCustomDataCollector::AddChange(int changeID, const void* data, int dataSize) {
  CustomDataChangePtr c = FCache.GetChange(dataSize);
  c->SetID(changeID);
  c->SetTimeStamp(FCache.now());
  c->SetPublishedMs(FCache.clock().nowMs());
  c->Save(data, dataSize);
  FCurrentChanges.push_back(c);
  AddHistoryChange(c);
}

void TCustomDataCollector::AddHistoryChange(const DataChangePtr& change) {
  if (!change) return;
  const int id = change->GetID();
  for (auto it = FHistoryChanges.begin(); it != FHistoryChanges.end(); ++it) {
    if (it->get() == change.get()) {
      // Already the history entry of its id: only move it to the end.
      FHistoryChanges.erase(it);
      break;
    }
    // The previous history entry of this id is replaced, and it returns to the pool unless the
    // current list still holds it.
    if ((*it)->GetID() == id) {
      if (!isCurrent(it->get())) (*it)->SetID(-1);
      FHistoryChanges.erase(it);
      break;
    }
  }
  FHistoryChanges.push_back(change);
}

DataChangePtr TCustomDataCollector::GetChange(int index) const {
  // An index out of range gives null rather than throwing.
  if (index < 0 || index >= static_cast<int>(FCurrentChanges.size())) return nullptr;
  return FCurrentChanges[static_cast<size_t>(index)];
}

void TCustomDataCollector::ClearChanges() {
  for (const auto& c : FCurrentChanges)
    if (!isHistory(c.get())) c->SetID(-1);
  FCurrentChanges.clear();
}

void TCustomDataCollector::ClearHistoryChanges() {
  // Frees every history entry, even one still in the current list. Clear runs ClearChanges first,
  // so that list is already empty by then.
  for (const auto& c : FHistoryChanges) c->SetID(-1);
  FHistoryChanges.clear();
}

void TCustomDataCollector::Clear() {
  ClearChanges();
  ClearHistoryChanges();
  FCache.Clear();
}

bool TCustomDataCollector::isCurrent(const IDataChange* c) const {
  return std::any_of(FCurrentChanges.begin(), FCurrentChanges.end(),
                     [c](const DataChangePtr& p) { return p.get() == c; });
}

bool TCustomDataCollector::isHistory(const IDataChange* c) const {
  return std::any_of(FHistoryChanges.begin(), FHistoryChanges.end(),
                     [c](const DataChangePtr& p) { return p.get() == c; });
}

}  // namespace zk
