// Fuzzes the firmware image codec with arbitrary file contents: the check,
// the version text and the parts must stay inside the bytes, and every part
// must be a well-formed upload command. (A .cc file so the test glob skips it.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/firmware_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zk::TFirmwareImage img;
  img.Assign(std::vector<uint8_t>(data, data + size));
  const auto v = img.Check(size >= 4 ? data[0] | data[1] << 8 | data[2] << 16 | uint32_t(data[3]) << 24 : 0);
  if (v.Result < -1 || v.Result > 2) abort();
  if (img.VersionText().size() > zk::TFirmwareImage::kVersionSize) abort();
  size_t total = 0;
  for (const auto& p : img.Parts()) {
    if (p.size() < 2 || p.size() > zk::TFirmwareImage::kMaxRecordData + 1 || p[0] != 0x83) abort();
    total += p.size() + 2;  // the record's data and its 3 skipped bytes, less the opcode
  }
  if (total > size) abort();
  return 0;
}
