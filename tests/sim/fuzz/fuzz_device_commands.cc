// Host bytes into the simulated receiver: whatever arrives, the device must
// neither crash nor read outside a command. Each chunk of the input goes in
// either raw or wrapped in a well-formed command frame, so that the opcode
// handlers see every kind of parameter bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/clock.h"
#include "core/endian.h"
#include "sim/device_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static zk::ManualClock clock;
  zk::sim::DeviceModelConfig cfg;
  cfg.clock = &clock;
  cfg.synthesize = false;
  cfg.fifoCapacity = 1 << 16;
  if (size > 0 && (data[0] & 0x80)) cfg.startMode = 'B';
  zk::sim::DeviceModel dev(cfg);
  dev.HostOpened();
  std::vector<uint8_t> out(1 << 16), frame;
  size_t pos = 0;
  uint32_t counter = 1;
  while (pos < size) {
    const uint8_t ctl = data[pos++];
    const size_t n = std::min<size_t>(size - pos, ctl & 0x3F);
    if (ctl & 0x40) {
      frame.assign(16 + n, 0);
      zk::writeLE<uint32_t>(frame.data(), 0xDEADBEEF);
      zk::writeLE<uint32_t>(frame.data() + 4, counter++);
      zk::writeLE<uint32_t>(frame.data() + 8, static_cast<uint32_t>(n));
      std::copy(data + pos, data + pos + n, frame.begin() + 12);
      zk::writeLE<uint32_t>(frame.data() + 12 + n, 0xC0FE4455);
      dev.HostWrite(frame.data(), frame.size());
    } else if (n > 0) {
      dev.HostWrite(data + pos, n);
    }
    pos += n;
    dev.RunTicks(ctl & 0x80 ? 20 : 1);
    while (dev.HostRead(out.data(), out.size()) > 0) {
    }
  }
  return 0;
}
