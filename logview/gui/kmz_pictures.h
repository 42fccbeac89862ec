#pragma once
// The pictures of the KMZ export as the GPS View draws them: the built-in
// marks from the artwork, and each signal's legend drawn with the same
// gradient painting the map's settings preview uses.
#include <QImage>

#include "logview/kmz_export.h"

namespace zk::logview {

inline constexpr int kKmzLegendWidth = 245;
inline constexpr int kKmzLegendHeight = 50;

// A white RGB picture with the colour bar in (2, 0, w - 2, 33) and the
// legend in (2, 37, w - 2, h - 2).
QImage KmzLegendImage(const TVisualValueB& definition);

class TKmzPictures final : public kmz::IKmzPictures {
 public:
  std::vector<uint8_t> LegendPng(const TVisualValueB& definition) override;
  // Empty when the artwork holds no such picture.
  std::vector<uint8_t> Picture(const std::string& resource) override;
};

}  // namespace zk::logview
