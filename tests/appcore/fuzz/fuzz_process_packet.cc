// Device frames of every type the main window listens to, with arbitrary
// payloads, live and replayed: the first byte picks the packet type, the
// second the state (ready, replay mode, input, tune confirmed, scanning,
// seeking), the rest is the payload. Packets are framed as the connection
// delivers them; a custom RDS group takes the first 12 payload bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/core/main_form_core.h"
#include "core/clock.h"
#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "link/frame_parser.h"

namespace {
const int kTypes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 102, 104, -1 /* software RDS group */};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static zk::ManualClock clock(100000);
  static zk::rds::TRDSDataCollector rdsc(clock, [] { return 46000.0; });
  static zk::TGPSDataCollector gpsc(clock, [] { return 46000.0; });
  static zk::app::TMainFormCore* core = [] {
    zk::app::TMainFormCore::Ports ports;
    ports.clock = &clock;
    ports.now = [] { return 46000.0; };
    auto* c = new zk::app::TMainFormCore(std::move(ports));
    c->SetRDSC(&rdsc);
    c->SetGPSC(&gpsc);
    c->_AppConfig.LOG_RDSRAW = 1;
    c->_AppConfig.LOG_RDSEXT = 1;
    c->_AppConfig.LOG_RDSEXTTIME = 0;
    c->_AppConfig.LOG_RDSCHANGE = 1;
    return c;
  }();
  const int type = kTypes[data[0] % std::size(kTypes)];
  const uint8_t state = data[1];
  core->FAppReady = state & 1;
  core->_ReplayMode = state & 2;
  core->_AppConfig.TUNER_Source = (state & 4) ? zk::TTunerSource::tsrcMPX : zk::TTunerSource::tsrcAntenna;
  core->FLastFreqIsSet = state & 8;
  core->FInBandScan = state & 16;
  core->FInSeek = state & 32;
  core->FLastScanCmd.SweepsRemaining = (state >> 6) & 3;
  clock.advanceMs(1001);

  const uint8_t* payload = data + 2;
  const size_t n = std::min<size_t>(size - 2, 0xFFFF);
  if (type < 0) {
    if (n < zk::TRDSGroup::kSize) return 0;
    core->OnSoftRDS(zk::TRDSGroup::FromBytes(payload), 46000.0);
    return 0;
  }
  std::vector<uint8_t> frame(n + zk::kZK2PacketOverhead);
  zk::writeLE<uint32_t>(frame.data(), zk::kZK2StartMagic);
  zk::writeLE<uint16_t>(frame.data() + 8, static_cast<uint16_t>(n));
  zk::writeLE<uint16_t>(frame.data() + 12, static_cast<uint16_t>(type));
  if (n) std::memcpy(frame.data() + zk::kZK2PacketHeaderSize, payload, n);
  zk::writeLE<uint32_t>(frame.data() + zk::kZK2PacketHeaderSize + n, zk::kZK2StopMagic);
  core->ProcessPacket(type, frame, 46000.0, 1.0);
  // A frame cut short of its header and stop magic is refused.
  core->ProcessPacket(type, std::span<const uint8_t>(frame.data(), std::min<size_t>(frame.size(), 19)), 0, 0);
  return 0;
}
