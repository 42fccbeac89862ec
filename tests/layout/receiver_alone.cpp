// The software receiver without the simulator: this program is linked with
// the archives of the DSP, platform and core libraries alone (see
// CMakeLists.txt), so a receiver that needed the simulator would not link.
// It also decodes RDS from a station of its own making, which the simulator
// had no hand in: a pilot and a 57 kHz subcarrier locked to its third
// harmonic, carrying one group again and again as differentially coded
// biphase symbols. Exits 0 when every group delivered is the one sent.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/endian.h"
#include "dsp/audio_decoder.h"
#include "dsp/block_stream.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 192000.0;
constexpr int kPacket = 1920;  // 10 ms at 192 kHz
constexpr double kBitRate = 1187.5;

// The 26-bit block: data, then its checkword (the remainder of data x^10 by
// x^10 + x^8 + x^7 + x^5 + x^4 + x^3 + 1) plus the offset word.
uint32_t block(uint16_t data, uint32_t offsetWord) {
  uint32_t r = static_cast<uint32_t>(data) << 10;
  for (int bit = 25; bit >= 10; --bit)
    if (r & (1u << bit)) r ^= 0x5B9u << (bit - 10);
  return (static_cast<uint32_t>(data) << 10) | ((r ^ offsetWord) & 0x3FF);
}

}  // namespace

int main() {
  const uint16_t sent[4] = {0x5A42, 0x0548, 0xE0CD, 0x5A4B};
  const uint32_t offsets[4] = {0x0FC, 0x198, 0x168, 0x1B4};  // A, B, C, D
  std::vector<int> bits;
  for (int b = 0; b < 4; ++b)
    for (int i = 25; i >= 0; --i) bits.push_back(static_cast<int>((block(sent[b], offsets[b]) >> i) & 1u));

  zk::TAudioDecoder engine;
  engine.setProcessRDS(true);
  engine.MPX_GainIN = 2.0f;  // the input reads MPX 1.0 as 0.5
  zk::TBlockStreamD& sync = engine.RDSDecD();

  const double seconds = 4.0;
  std::vector<uint8_t> payload(kPacket * 4);
  int64_t n = 0;
  int symbol = 1;      // the differentially coded level
  int64_t bitNo = -1;  // the bit whose symbol is on the air
  int delivered = 0, exact = 0, wrong = 0;
  for (int p = 0; p < static_cast<int>(seconds * 100); ++p) {
    for (int k = 0; k < kPacket; ++k, ++n) {
      const double t = static_cast<double>(n) / kRate;
      const double inBits = t * kBitRate;
      const auto now = static_cast<int64_t>(inBits);
      if (now != bitNo) {
        bitNo = now;
        if (bits[static_cast<size_t>(now % static_cast<int64_t>(bits.size()))]) symbol = -symbol;
      }
      // One sine period per bit: the biphase symbol, smoothed.
      const double shape = symbol * std::sin(2 * kPi * (inBits - static_cast<double>(now)));
      const double pilot = 2 * kPi * 19000.0 * t;
      const double mpx = 0.09 * std::sin(pilot) + 0.04 * shape * std::sin(3 * pilot);
      zk::writeLE<int32_t>(payload.data() + 4 * k, static_cast<int32_t>(std::lround(mpx * 1073741824.0)));
    }
    engine.WriteDataMPX(payload.data(), static_cast<int32_t>(payload.size()), false, zk::dmph50, 0.0);
    for (const zk::TRDSGroup& g : sync.Groups()) {
      ++delivered;
      bool all = true;
      for (int b = 0; b < 4; ++b) {
        if (g.BlocksE[b] > 1) {
          all = false;
        } else if (g.Blocks[b] != sent[b]) {
          all = false;
          ++wrong;
        }
      }
      exact += all ? 1 : 0;
    }
    sync.FlushGroups();
  }
  // 47 groups are sent in 4 s; the first few go while the loops settle.
  std::printf("groups delivered %d, exact %d, wrong blocks %d\n", delivered, exact, wrong);
  if (wrong != 0 || exact < 40) {
    std::fprintf(stderr, "receiver_alone: the station's groups were not decoded\n");
    return 1;
  }
  return 0;
}
