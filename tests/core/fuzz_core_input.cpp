// Fuzz entry for the core readers of stored bytes: zlib streams (with a cap)
// and the stored date-time format record with patterns built from it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/datetime.h"
#include "core/text_format.h"
#include "core/zlib_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      try {
        zk::DecompressStream(rest, 1 << 20);
      } catch (const zk::ZlibError&) {
      }
      break;
    case 1:
      if (rest.size() >= zk::TCustomDateTimeFormat::kSize) {
        const auto f = zk::TCustomDateTimeFormat::fromBytes(rest);
        zk::FormatDateTimeCustom(45000.75, false, f, true, true, false, zk::FormatSettings::english());
      }
      break;
    case 2:
      if (rest.size() >= 8) {
        double v;
        __builtin_memcpy(&v, rest.data(), 8);
        zk::FormatDateTime(std::string_view(reinterpret_cast<const char*>(rest.data() + 8), rest.size() - 8),
                           v, zk::FormatSettings::english());
      }
      break;
    default:
      zk::VersionTextToInt(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
      break;
  }
  return 0;
}
