#pragma once
// Base of the collectors that turn raw input (RDS groups, GPS bytes) into
// changes. It keeps the changes produced since the last consumer pass and,
// per change id, the latest change ever published (the history).
//
// The cycle, all on one thread: AddData with one unit of input; every
// consumer walks GetChangeCount/GetChange and keeps no reference; the owner
// calls ClearChanges, which returns all but the latest change of each id to
// the pool.
#include <memory>
#include <vector>

#include "data/changes/data_change.h"

namespace zk {

class IDataCollector {
 public:
  virtual ~IDataCollector() = default;
  virtual void AddChange(int changeID, const void* data, int dataSize) = 0;
  virtual void AddHistoryChange(const DataChangePtr& change) = 0;
  virtual void Clear() = 0;
  virtual void ClearChanges() = 0;
  virtual void ClearHistoryChanges() = 0;
  virtual void AddData(const void* data, int dataSize, double dt, int dataType) = 0;
  virtual void ReplayHistory() = 0;
  virtual int GetChangeCount() const = 0;
  virtual DataChangePtr GetChange(int index) const = 0;
  virtual int GetCacheChangeCount() const = 0;
};

class TCustomDataCollector : public IDataCollector {
 public:
  // clock decides when pool entries may change size; now gives the time
  // stamps of published changes (local date-time; the system's by default).
  explicit TCustomDataCollector(Clock& clock = systemClock(), DateTimeSource now = {});
  ~TCustomDataCollector() override;
  TCustomDataCollector(const TCustomDataCollector&) = delete;
  TCustomDataCollector& operator=(const TCustomDataCollector&) = delete;

  // The one way to publish: the payload is copied at once, and the change is
  // stamped with the time of this call, not the time of the input.
  void AddChange(int changeID, const void* data, int dataSize) override;
  void AddHistoryChange(const DataChangePtr& change) override;
  // Empties both lists and the pool. Subclasses call this first, then reset
  // their decoding state.
  void Clear() override;
  void ClearChanges() override;
  void ClearHistoryChanges() override;
  // Subclasses call the base first, then decode. dt is the input's time as the
  // owner gives it; dataType selects the input kind.
  void AddData(const void* data, int dataSize, double dt, int dataType) override {}
  void ReplayHistory() override {}
  int GetChangeCount() const override { return static_cast<int>(FCurrentChanges.size()); }
  DataChangePtr GetChange(int index) const override;
  int GetCacheChangeCount() const override { return FCache.GetChangeCount(); }

  // The latest change of each id, oldest first (read-only view for the owner).
  const std::vector<DataChangePtr>& HistoryChanges() const { return FHistoryChanges; }

 private:
  bool isCurrent(const IDataChange* c) const;
  bool isHistory(const IDataChange* c) const;

  TCustomDataChangeCache FCache;
  std::vector<DataChangePtr> FCurrentChanges;
  std::vector<DataChangePtr> FHistoryChanges;
};

}  // namespace zk
