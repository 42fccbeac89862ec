#pragma once
// Compressed copies of the tiles that arrived, keyed by position, zoom, map
// type, size and provider, dropped when they have not been used for a while.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/clock.h"
#include "core/zlib_stream.h"
#include "logview/map/tile.h"

namespace zk::map {

struct TTileKey {
  int64_t X = 0;
  int64_t Y = 0;
  int Zoom = 0;
  TMapSubType SubType = TMapSubType::subtNone;
  int Width = 0;
  int Height = 0;
  int ProviderID = 0;
  bool operator==(const TTileKey&) const = default;
  static TTileKey Of(const TCustomTile& t, int providerID) {
    return {t.X(), t.Y(), t.Zoom(), t.SubType(), t.Width(), t.Height(), providerID};
  }
};

// One entry: the tile's native image deflated as one zlib stream (empty
// image: a stream that inflates to nothing).
struct TCachedTile {
  TTileKey Key;
  std::vector<uint8_t> Data;
  int64_t LastUsed = 0;  // clock ms
  const TCustomMapProjection* CMPJ = nullptr;
};

class TCustomTileCache {
 public:
  virtual ~TCustomTileCache() = default;
  // The entry's last use, or -1 without one (a copy: entries may go at once).
  virtual bool FindTile(const TTileKey& key, int64_t* lastUsed = nullptr) = 0;
  virtual std::unique_ptr<TCustomTile> LoadTile(const TTileKey& key) = 0;
  virtual void SaveTile(const TCustomTile* Tile, int ProviderID) = 0;
  virtual void ClearCache(int ProviderID) = 0;
  virtual void CleanCache(int64_t UnusedTimeMs) = 0;
  virtual void TouchTile(const TCustomTile& Tile, int ProviderID) = 0;
};

class TMemoryTileCache final : public TCustomTileCache {
 public:
  explicit TMemoryTileCache(Clock& clock = systemClock()) : clock_(clock) {}

  bool FindTile(const TTileKey& key, int64_t* lastUsed = nullptr) override;
  // A new tile of the entry ("image/native"), or null without one. Loading
  // does not count as a use.
  std::unique_ptr<TCustomTile> LoadTile(const TTileKey& key) override;
  // Keeps the first copy of a key. A null tile is a programming error and
  // throws std::logic_error("Tile=nil").
  void SaveTile(const TCustomTile* Tile, int ProviderID) override;
  // ProviderID -1 clears every entry.
  void ClearCache(int ProviderID) override;
  // Drops entries last used more than UnusedTimeMs ago.
  void CleanCache(int64_t UnusedTimeMs) override;
  void TouchTile(const TCustomTile& Tile, int ProviderID) override;

  size_t Count() const;
  // A copy of an entry's stored stream; false without the entry.
  bool EntryData(const TTileKey& key, std::vector<uint8_t>& out);

 private:
  TCachedTile* Find(const TTileKey& key);
  Clock& clock_;
  mutable std::recursive_mutex FCS;
  std::vector<std::unique_ptr<TCachedTile>> FTiles;
  // Scratch buffers and streams reused by every save and load, under FCS.
  std::vector<uint8_t> FMCompress, FMDecompress;
  ZlibDeflater deflater_;
  ZlibInflater inflater_;
};

}  // namespace zk::map
