#pragma once
// Sources of tile images. A provider owns its projection, states its zoom
// range, readiness and rate limit, answers requests at once with a tile it has
// at hand or later through its tile-ready handlers, and may hold overlay
// elements.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "logview/map/map_element.h"
#include "logview/map/projection.h"
#include "logview/map/tile.h"

namespace zk::map {

class TCustomTileProvider;

// Receives tiles a provider delivers. It claims one by taking it (setting
// Owned and returning true); the provider then lets go of it.
class ITileReadyHandler {
 public:
  virtual ~ITileReadyHandler() = default;
  virtual bool TileReady(TCustomTileProvider* Sender, TCustomTile* ATile) = 0;
};

struct TCodeAdressResponse {
  std::string Status;
  std::string Address;
  double Lon = 0;
  double Lat = 0;
};
using TCodeAdressResponseEvent = std::function<void(TCustomTileProvider* Sender, const TCodeAdressResponse& CAR)>;

class TCustomTileProvider {
 public:
  // Takes the next serial number; the subclass creates the projection.
  TCustomTileProvider();
  virtual ~TCustomTileProvider();
  TCustomTileProvider(const TCustomTileProvider&) = delete;
  TCustomTileProvider& operator=(const TCustomTileProvider&) = delete;

  virtual int MaxZoomLevel() const { return 10; }
  virtual int MinZoomLevel() const { return 0; }
  virtual bool Ready() const = 0;
  virtual int RateLimit() const = 0;  // ms

  // A tile at hand (with its data set), or null when it will come later
  // through NotifyTileReady, or not at all. The map calls this with its lock
  // held, so a provider never delivers from inside it.
  virtual std::unique_ptr<TCustomTile> RequestTile(int64_t AX, int64_t AY, int AZoom, TMapSubType AType,
                                                   int AWidth, int AHeight) = 0;
  virtual std::unique_ptr<TCustomTile> RequestTile(const TCustomTile& ATile);
  virtual void CodeAddress(const std::string& Address) = 0;
  virtual bool SupportsCodeAddress() const { return false; }

  // Registers (active) or blanks (not active) a handler; the array keeps its
  // length. Either way the unclaimed tiles are offered again.
  void SetOnTileReady(bool active, ITileReadyHandler* Value);

  // Elements, held and owned by the provider.
  void AddElement(std::unique_ptr<TCustomMapElement> El);
  void RemoveElement(int ID);
  TCustomMapElement* GetElement(int Index) const;
  TCustomMapElement* GetElementByID(int ID) const;
  std::vector<TCustomMapElement*> GetElementsByID(int ID) const;
  int ElementCount() const;
  // Runs fn over the elements in list order under the element lock.
  void ForEachElement(const std::function<void(TCustomMapElement&)>& fn) const;

  int UID() const { return FUID; }
  int ProviderID() const { return FProviderID; }
  const TCustomMapProjection* CMPJ() const { return FCMPJ.get(); }
  size_t UnclaimedCount() const;
  TCodeAdressResponseEvent OnCodeAddressResponse;

 protected:
  // Offers ATile (if given, after adding it to the unclaimed tiles) and every
  // unclaimed tile to the handlers. Never call it from inside RequestTile.
  void NotifyTileReady(std::unique_ptr<TCustomTile> ATile);

  int FProviderID = -1;
  std::unique_ptr<TCustomMapProjection> FCMPJ;

 private:
  int FUID;
  mutable std::recursive_mutex FELCS;
  std::vector<std::unique_ptr<TCustomMapElement>> FElements;
  // Unclaimed tiles and the handlers that are offered them.
  mutable std::recursive_mutex FUTCS;
  std::vector<std::unique_ptr<TCustomTile>> FUnusedTiles;
  std::vector<ITileReadyHandler*> FOnTileReady;
};

// The provider of a map without tile images: it never delivers a tile, so the
// map shows its own background with the layers on top.
class TDummyTileProvider final : public TCustomTileProvider {
 public:
  static constexpr int kProviderID = 4;
  TDummyTileProvider();
  int MaxZoomLevel() const override { return 25; }
  int MinZoomLevel() const override { return 0; }
  bool Ready() const override { return true; }
  int RateLimit() const override { return 0; }
  std::unique_ptr<TCustomTile> RequestTile(int64_t, int64_t, int, TMapSubType, int, int) override { return nullptr; }
  using TCustomTileProvider::RequestTile;
  void CodeAddress(const std::string&) override {}
};

}  // namespace zk::map
