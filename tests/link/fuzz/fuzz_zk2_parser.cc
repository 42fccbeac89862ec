// Fuzzes the device frame parser and the payload decoders with arbitrary
// bytes cut into arbitrary batches. (A .cc file so the test glob skips it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/frame_parser.h"
#include "link/zk2_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  zk::TPAZK2 pa;
  pa.SetOnPacket([](zk::TCustomAutomata& a) {
    for (size_t i = 0; i < a.PacketCount(); ++i) {
      const auto frame = a.GetPacket(i)->Bytes();
      const auto header = zk::DecodePacketHeader(frame);
      if (!header) abort();  // the parser only delivers whole, consistent frames
      const auto payload = zk::PacketPayload(frame);
      std::string why;
      (void)zk::DecodeAnswer(payload, &why);
      (void)zk::DecodeRdsPacket(payload, &why);
      (void)zk::DecodeRsqPacket(payload, &why);
      (void)zk::DecodeBandScanLegacy(payload, &why);
      (void)zk::DecodeBandScan(payload, &why);
      (void)zk::DecodeSeekReport(payload, &why);
      (void)zk::DecodeReplayPayload(payload, &why);
      (void)zk::TZK2_ANS_INFO::FromBytes(payload);
      (void)zk::TDeviceCalibration::FromBytes(payload);
    }
  });
  // The first byte picks the batch size; the rest is the stream.
  const size_t step = size_t(data[0]) * 7 + 1;
  for (size_t pos = 1; pos < size; pos += step) pa.OnData(data + pos, std::min(step, size - pos));
  return 0;
}
