/*
 * Keeps one change's payload in a byte vector and hands out pooled change objects. GetChange
 * searches the pool under its mutex for a free entry (id -1), judging age by monotonic publish
 * time. It allocates and appends a new entry only when none fits. Setting the id afterwards takes
 * the entry out of the free set.
 */
#include "data/changes/data_change.h"

#include <cstring>

#include "core/endian.h"

namespace zk {

void TCustomDataChange::Resize(int dataSize) {
  if (dataSize <= 0) {
    FData.clear();
    FData.shrink_to_fit();
    return;
  }
  // Growing keeps the first bytes; the vector keeps its block when shrinking,
  // so a recycled object rarely reallocates.
  FData.resize(static_cast<size_t>(dataSize));
}

void TCustomDataChange::Save(const void* data, int dataSize) {
  Resize(dataSize);
  // Nothing is copied for a size of zero or less. A null data pointer with a positive size
  // zero-fills the payload instead.
  if (FData.empty()) return;
  if (data)
    std::memcpy(FData.data(), data, FData.size());
  else
    std::memset(FData.data(), 0, FData.size());
}

int32_t TCustomDataChange::AsInteger() const {
  if (FData.size() < 4) return -1;
  return readLE<int32_t>(FData.data());
}

TCustomDataChangeCache::TCustomDataChangeCache(Clock& clock, DateTimeSource now)
    : FClock(clock), FNow(now ? std::move(now) : DateTimeSource(NowLocal)) {}

CustomDataChangePtr TCustomDataChangeCache::GetChange(int neededDataSize) {
  if (neededDataSize < 0) neededDataSize = 0;
  std::lock_guard lk(FCS);
  for (const auto& c : FChanges)
    if (c->GetID() == -1 && c->GetDataSize() == neededDataSize) return c;

  const int64_t t = FClock.nowMs();
  const CustomDataChangePtr* oldest = nullptr;
  for (const auto& c : FChanges) {
    // Skips entries in use and those published at or after now, so t - PublishedMs below is always
    // positive.
    if (c->GetID() != -1 || c->PublishedMs() >= t) continue;
    if (!oldest || c->PublishedMs() < (*oldest)->PublishedMs()) oldest = &c;
  }
  // For example, at t 5000 a free entry published at 3500 is 1500 ms old, over 1000, so it is
  // reused whatever its size. Had it been published at 4200, a new entry would be made.
  if (oldest && t - (*oldest)->PublishedMs() > 1000) return *oldest;

  auto fresh = std::make_shared<TCustomDataChange>();
  fresh->SetID(-1);
  fresh->SetTimeStamp(FNow());
  fresh->SetPublishedMs(t);
  FChanges.push_back(fresh);
  return fresh;
}

int TCustomDataChangeCache::GetChangeCount() const {
  std::lock_guard lk(FCS);
  return static_cast<int>(FChanges.size());
}

void TCustomDataChangeCache::Clear() {
  std::lock_guard lk(FCS);
  FChanges.clear();
}

}  // namespace zk
