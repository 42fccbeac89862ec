// Tile decoding on arbitrary bytes under each image type: it may refuse them,
// never misbehave. The first byte picks the type, the second the tile size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "logview/map/projection.h"
#include "logview/map/tile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const char* const kMimes[] = {zk::map::kMimeWebp, zk::map::kMimePng, zk::map::kMimeJpeg,
                                       zk::map::kMimeNative};
  static const zk::map::TGMapProjection proj;
  const int side = data[1] & 1 ? 256 : 1 + data[1];
  zk::map::TCustomTile tile(0, 0, 3, zk::map::TMapSubType::subtRoadMap, side, side, &proj);
  tile.SetMime(kMimes[data[0] % 4]);
  tile.SetData(data + 2, static_cast<int64_t>(size - 2));
  if (tile.Bitmap()) {
    // Whatever decoded must draw and store cleanly.
    QImage target(300, 300, QImage::Format_ARGB32);
    tile.Draw(10, -5, target, {0, 0, 300, 300}, data[0] & 4);
    std::vector<uint8_t> native;
    tile.SaveToStream(native);
  }
  return 0;
}
