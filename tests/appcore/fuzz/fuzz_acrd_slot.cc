// Watermark slots with arbitrary contents: the first byte picks whether the
// listener is known, whether the audio's frequency is, and the event kind;
// the rest is the slot's data. The row
// is built within the data, and the slot is released exactly once.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/core/main_form_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static zk::app::TMainFormCore* core = [] {
    zk::app::TMainFormCore::Ports ports;
    ports.now = [] { return 46000.0; };
    auto* c = new zk::app::TMainFormCore(std::move(ports));
    c->_AppConfig.LOG_RDSRAW = 2;
    return c;
  }();
  const bool listenerValid = data[0] & 0x80;
  const int32_t kind = data[0] & 0x07;
  std::atomic<int32_t> busy{1};
  const int32_t freq = (data[0] & 0x40) ? 98500 : 0;
  zk::app::TACRDSlotRef slot{kind, std::span<const uint8_t>(data + 1, size - 1), &busy, freq};
  core->OnACRD(listenerValid, &slot);
  if (busy.load() != 0) std::abort();
  return 0;
}
