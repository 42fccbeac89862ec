/*
 * Implements the provider base. Each instance takes a serial number from a process-wide counter.
 * Tiles that arrive later are parked as unclaimed and offered to every registered handler until
 * one claims them. Registering or blanking a handler re-offers everything unclaimed. Overlay
 * elements live in an owned list behind their own lock.
 */
#include "logview/map/tile_provider.h"

#include <algorithm>

namespace zk::map {

namespace {
std::atomic<int> gNextUID{1};
}

using Lock = std::lock_guard<std::recursive_mutex>;

TCustomTileProvider::TCustomTileProvider() : FUID(gNextUID.fetch_add(1)) {}

TCustomTileProvider::~TCustomTileProvider() = default;

std::unique_ptr<TCustomTile> TCustomTileProvider::RequestTile(const TCustomTile& ATile) {
  return RequestTile(ATile.X(), ATile.Y(), ATile.Zoom(), ATile.SubType(), ATile.Width(), ATile.Height());
}

// Searches from the back and ignores null. Deregistering blanks the slot instead of erasing it, so
// indices stay valid in a NotifyTileReady loop, and a handler already present is not added twice.
void TCustomTileProvider::SetOnTileReady(bool active, ITileReadyHandler* Value) {
  {
    Lock lk(FUTCS);
    auto it = std::find(FOnTileReady.rbegin(), FOnTileReady.rend(), Value);
    const bool found = Value && it != FOnTileReady.rend();
    if (!active && found) *it = nullptr;
    if (active && !found && Value) FOnTileReady.push_back(Value);
  }
  NotifyTileReady(nullptr);
}

// Each parked tile goes to the handlers in order until one claims it. A claimed slot is released
// to null and erased at the end, so unclaimed tiles stay for the next offer.
void TCustomTileProvider::NotifyTileReady(std::unique_ptr<TCustomTile> ATile) {
  Lock lk(FUTCS);
  if (ATile) {
    ATile->Owned = nullptr;
    FUnusedTiles.push_back(std::move(ATile));
  }
  for (auto& tile : FUnusedTiles) {
    for (size_t h = 0; h < FOnTileReady.size() && tile; ++h) {
      ITileReadyHandler* handler = FOnTileReady[h];
      if (!handler) continue;
      // A claimed tile belongs to the handler from here on.
      if (handler->TileReady(this, tile.get())) (void)tile.release();
    }
  }
  std::erase(FUnusedTiles, nullptr);
}

size_t TCustomTileProvider::UnclaimedCount() const {
  Lock lk(FUTCS);
  return FUnusedTiles.size();
}

void TCustomTileProvider::AddElement(std::unique_ptr<TCustomMapElement> El) {
  if (!El) return;
  Lock lk(FELCS);
  El->Owned = this;
  FElements.push_back(std::move(El));
}

void TCustomTileProvider::RemoveElement(int ID) {
  Lock lk(FELCS);
  // Removes every element with this ID, but only those owned by this provider.
  std::erase_if(FElements, [&](const auto& e) { return e->ID() == ID && e->Owned == this; });
}

TCustomMapElement* TCustomTileProvider::GetElement(int Index) const {
  Lock lk(FELCS);
  if (Index < 0 || Index >= static_cast<int>(FElements.size())) return nullptr;
  return FElements[static_cast<size_t>(Index)].get();
}

TCustomMapElement* TCustomTileProvider::GetElementByID(int ID) const {
  Lock lk(FELCS);
  for (const auto& e : FElements)
    if (e->ID() == ID && e->Owned == this) return e.get();
  return nullptr;
}

std::vector<TCustomMapElement*> TCustomTileProvider::GetElementsByID(int ID) const {
  Lock lk(FELCS);
  std::vector<TCustomMapElement*> out;
  for (const auto& e : FElements)
    if (e->ID() == ID && e->Owned == this) out.push_back(e.get());
  return out;
}

int TCustomTileProvider::ElementCount() const {
  Lock lk(FELCS);
  return static_cast<int>(FElements.size());
}

void TCustomTileProvider::ForEachElement(const std::function<void(TCustomMapElement&)>& fn) const {
  Lock lk(FELCS);
  for (const auto& e : FElements) fn(*e);
}

TDummyTileProvider::TDummyTileProvider() {
  FProviderID = kProviderID;
  FCMPJ = std::make_unique<TGMapProjection>();
}

}  // namespace zk::map
