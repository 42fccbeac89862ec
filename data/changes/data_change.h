#pragma once
// One decoded change (field id, time stamp, owned payload) and the pool that
// recycles change objects. Collectors publish through the pool so that hours
// of RDS and GPS decoding allocate only when a new payload size shows up.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/clock.h"
#include "core/datetime.h"
#include "core/endian.h"
#include "core/nan.h"

namespace zk {

// A function that returns the present local date-time (days since
// 1899-12-30); injected so tests can fix the time stamps of changes.
using DateTimeSource = std::function<DateTime()>;

class IDataChange {
 public:
  virtual ~IDataChange() = default;
  // The change id; -1 marks a free pool entry.
  virtual int GetID() const = 0;
  virtual void SetID(int value) = 0;
  virtual double GetTimeStamp() const = 0;
  virtual void SetTimeStamp(double timeStamp) = 0;
  virtual const uint8_t* GetData() const = 0;
  virtual int GetDataSize() const = 0;
  virtual void Resize(int dataSize) = 0;
  virtual void Save(const void* data, int dataSize) = 0;
  // The first four payload bytes as a little-endian signed integer; -1 when the
  // payload is shorter (which is also what fields not yet received carry).
  virtual int32_t AsInteger() const = 0;
  // The first eight payload bytes as a little-endian double; NaN when the
  // payload is shorter.
  double AsDouble() const { return GetDataSize() >= 8 ? readLE<double>(GetData()) : kNaN; }

  std::span<const uint8_t> Bytes() const {
    return {GetData(), static_cast<size_t>(GetDataSize())};
  }
};

using DataChangePtr = std::shared_ptr<IDataChange>;

class TCustomDataChange final : public IDataChange {
 public:
  int GetID() const override { return FID; }
  void SetID(int value) override { FID = value; }
  double GetTimeStamp() const override { return FTS; }
  void SetTimeStamp(double timeStamp) override { FTS = timeStamp; }
  const uint8_t* GetData() const override { return FData.empty() ? nullptr : FData.data(); }
  int GetDataSize() const override { return static_cast<int>(FData.size()); }
  void Resize(int dataSize) override;
  void Save(const void* data, int dataSize) override;
  int32_t AsInteger() const override;

  // Monotonic milliseconds of the last publication (or creation). The pool
  // decides reuse on this rather than on the wall-clock time stamp, so a clock
  // change or a daylight-saving jump cannot hold entries back or free them early.
  int64_t PublishedMs() const { return FPublishedMs; }
  void SetPublishedMs(int64_t ms) { FPublishedMs = ms; }

 private:
  int FID = -1;
  double FTS = 0;
  int64_t FPublishedMs = 0;
  std::vector<uint8_t> FData;
};

using CustomDataChangePtr = std::shared_ptr<TCustomDataChange>;

// The pool: every change object ever handed out, in creation order, until Clear.
class TCustomDataChangeCache {
 public:
  explicit TCustomDataChangeCache(Clock& clock = systemClock(), DateTimeSource now = {});

  // A change object to fill. One from the free entries still has id -1.
  // Preference: a free entry of exactly this payload size; else the free entry
  // published longest ago, if that was more than 1000 ms ago; else a new one.
  CustomDataChangePtr GetChange(int neededDataSize);
  int GetChangeCount() const;
  // Drops the pool's references; objects still held elsewhere live on.
  void Clear();

  Clock& clock() const { return FClock; }
  double now() const { return FNow(); }

 private:
  Clock& FClock;
  DateTimeSource FNow;
  mutable std::mutex FCS;
  std::vector<CustomDataChangePtr> FChanges;
};

}  // namespace zk
