/*
 * Keeps tiles as deflated native images in a vector guarded by a recursive mutex. SaveTile
 * serialises a tile with SaveToStream and deflates it into a new entry keyed by TTileKey::Of.
 * LoadTile inflates an entry back into a fresh "image/native" TCustomTile. TouchTile refreshes
 * LastUsed, which CleanCache compares with the clock to drop idle entries. Lookups scan the vector
 * linearly, and the scratch buffers and zlib streams are shared, so each public method takes FCS.
 */
#include "logview/map/tile_cache.h"

#include <algorithm>
#include <stdexcept>

namespace zk::map {

using Lock = std::lock_guard<std::recursive_mutex>;

// Linear search; the callers hold FCS.
TCachedTile* TMemoryTileCache::Find(const TTileKey& key) {
  for (auto& e : FTiles)
    if (e->Key == key) return e.get();
  return nullptr;
}

bool TMemoryTileCache::FindTile(const TTileKey& key, int64_t* lastUsed) {
  Lock lk(FCS);
  const TCachedTile* e = Find(key);
  if (lastUsed) *lastUsed = e ? e->LastUsed : -1;
  return e != nullptr;
}

std::unique_ptr<TCustomTile> TMemoryTileCache::LoadTile(const TTileKey& key) {
  Lock lk(FCS);
  TCachedTile* e = Find(key);
  if (!e) return nullptr;
  auto tile = std::make_unique<TCustomTile>(key.X, key.Y, key.Zoom, key.SubType, key.Width, key.Height, e->CMPJ,
                                            clock_);
  tile->SetMime(kMimeNative);
  FMDecompress.clear();
  if (!e->Data.empty() && key.Width > 0 && key.Height > 0) {
    // An entry never holds more than its own tile's image.
    const size_t limit = kNativeHeaderSize + size_t(key.Width) * size_t(key.Height) * 4;
    try {
      inflater_.inflate(e->Data, FMDecompress, limit);
    } catch (const ZlibError&) {
      // Failed inflation leaves an empty buffer, so the tile comes back without a bitmap.
      FMDecompress.clear();
    }
  }
  // The tile is returned even when there is nothing to decode.
  tile->SetData(FMDecompress.data(), static_cast<int64_t>(FMDecompress.size()));
  return tile;
}

void TMemoryTileCache::SaveTile(const TCustomTile* Tile, int ProviderID) {
  if (!Tile) throw std::logic_error("Tile=nil");
  Lock lk(FCS);
  const TTileKey key = TTileKey::Of(*Tile, ProviderID);
  // An existing key keeps its first copy, and its LastUsed is left unchanged.
  if (Find(key)) return;
  FMCompress.clear();
  Tile->SaveToStream(FMCompress);
  auto e = std::make_unique<TCachedTile>();
  deflater_.deflate(FMCompress, e->Data);
  e->Key = key;
  e->LastUsed = clock_.nowMs();
  e->CMPJ = Tile->CMPJ();
  FTiles.push_back(std::move(e));
}

void TMemoryTileCache::ClearCache(int ProviderID) {
  Lock lk(FCS);
  std::erase_if(FTiles, [&](const auto& e) { return ProviderID == -1 || e->Key.ProviderID == ProviderID; });
}

void TMemoryTileCache::CleanCache(int64_t UnusedTimeMs) {
  Lock lk(FCS);
  const int64_t now = clock_.nowMs();
  // E.g. with UnusedTimeMs 60000, an entry last used 60001 ms ago goes and one used 60000 ms ago
  // stays.
  std::erase_if(FTiles, [&](const auto& e) { return now - e->LastUsed > UnusedTimeMs; });
}

void TMemoryTileCache::TouchTile(const TCustomTile& Tile, int ProviderID) {
  Lock lk(FCS);
  if (TCachedTile* e = Find(TTileKey::Of(Tile, ProviderID))) e->LastUsed = clock_.nowMs();
}

bool TMemoryTileCache::EntryData(const TTileKey& key, std::vector<uint8_t>& out) {
  Lock lk(FCS);
  const TCachedTile* e = Find(key);
  if (!e) return false;
  out = e->Data;
  return true;
}

size_t TMemoryTileCache::Count() const {
  Lock lk(FCS);
  return FTiles.size();
}

}  // namespace zk::map
