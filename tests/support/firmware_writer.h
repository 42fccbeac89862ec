#pragma once
// Firmware images written by Python's standard library (struct and
// binascii.crc_hqx with start 0x1D0F), independent of our image codec: the
// version text zero-padded to 256 bytes at offset 5, the body CRC at 261,
// then records of 3 filler bytes and up to 2048 data bytes. The data starts
// with the version text and a NUL, so the simulated receiver reports the
// version it was given. Beside the image the script writes the record data
// it put in (".data"): what the receiver must end up holding.
#include <filesystem>
#include <string>

#include "support/python_runner.h"

namespace zk::test {

inline constexpr const char* kFirmwareWriterPy = R"PY(
import binascii, random, struct, sys
out, version, data_len, flip = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3]), int(sys.argv[4])
rnd = random.Random(data_len)
data = version + b'\0'
data += rnd.randbytes(max(0, data_len - len(data)))
body = bytearray()
for i in range(0, len(data), 2048):
    body += rnd.randbytes(3) + data[i:i + 2048]
crc = binascii.crc_hqx(bytes(body), 0x1D0F)
if flip >= 0:
    body[flip] ^= 0x01
head = b'1' + b'\0' * 4 + version.ljust(256, b'\0')
open(out, 'wb').write(head + struct.pack('<H', crc) + bytes(body))
open(out + '.data', 'wb').write(data)
print('ok')
)PY";

// Writes folder/name (and name.data); flipBodyByte >= 0 damages that body
// byte after the CRC was taken. True when Python ran cleanly.
inline bool WriteFirmwareImage(const std::filesystem::path& folder, const std::string& name,
                               const std::string& version, size_t dataLen, int flipBodyByte = -1) {
  int code = -1;
  const std::string out = RunPython(
      folder, kFirmwareWriterPy,
      {(folder / name).string(), version, std::to_string(dataLen), std::to_string(flipBodyByte)}, code);
  return code == 0 && out == "ok\n";
}

}  // namespace zk::test
