// Feeds arbitrary bytes to the readers of the GPS module's status frames and
// of the satellite array, as whole frames and as frames with a valid header
// around the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "data/gps/ubx_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> in(data, size);
  zk::ReadMonVer(in);
  zk::ReadMonHW(in);
  zk::ReadCfgDat(in);
  if (auto sats = zk::ReadSatArray(in))
    for (const auto& s : *sats) (void)s.SNR;
  if (size >= 2) {
    // The first two bytes become the length field of a frame around the rest.
    static const uint8_t ids[3][2] = {{0x0A, 0x04}, {0x0A, 0x09}, {0x06, 0x06}};
    for (const auto& id : ids) {
      std::vector<uint8_t> f = {0xB5, 0x62, id[0], id[1], data[0], data[1]};
      f.insert(f.end(), data + 2, data + size);
      if (auto v = zk::ReadMonVer(f).value) (void)v->swVersion.size();
      if (auto v = zk::ReadMonHW(f).value) zk::JammingText(v->jamInd);
      if (auto v = zk::ReadCfgDat(f).value) zk::DatumName(v->datumNum);
    }
  }
  return 0;
}
