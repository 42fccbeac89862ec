/*
 * Checks the readers of UBX frames for hardware status (MON-HW), version texts (MON-VER), datum
 * (CFG-DAT) and the packed satellite array, plus the helpers that turn their numbers into display
 * texts. Frames come from gpstest::ubx, which wraps a class, an id and a payload; the tests then
 * change bytes, such as the little-endian payload length at offset 4, to see which frames the
 * readers refuse. A failed read must leave the value empty and give a non-empty error text. The
 * last test compares the readers with frames built by a Python script and is skipped when Python
 * cannot run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/endian.h"
#include "data/gps/ubx_status.h"
#include "gps_test_util.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk {
namespace {

using gpstest::ubx;

std::vector<uint8_t> ubxMonHwPayload(uint16_t noise, uint8_t aStatus, uint8_t aPower, uint8_t jam) {
  // The offsets follow the 68-byte layout packed by the Python script below: four 4-byte words end
  // at 16, so noisePerMS sits at 16–17 and agcCnt at 18–19. After them come aStatus at 20, aPower
  // at 21, flags, a reserved byte, usedMask at 24–27 and the 25-byte VP block at 28–52, which puts
  // jamInd at 53.
  std::vector<uint8_t> p(68, 0xEE);  // filler, so a field read from the wrong place shows
  writeLE<uint16_t>(p.data() + 16, noise);
  p[20] = aStatus;
  p[21] = aPower;
  p[53] = jam;
  return p;
}

TEST(UBXStatus, FramesAreReadOnlyWhenHeaderLengthFieldAndMinimumPayloadFit) {
  const auto hw = ubx(0x0A, 0x09, ubxMonHwPayload(78, 2, 1, 255));
  auto r = ReadMonHW(hw);
  ASSERT_TRUE(r.value) << r.error;
  EXPECT_EQ(r.value->noisePerMS, 78);
  EXPECT_EQ(r.value->aStatus, 2);
  EXPECT_EQ(r.value->aPower, 1);
  EXPECT_EQ(r.value->jamInd, 255);

  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
  };
  // Each bad frame breaks one rule: the length field must fit the bytes that arrived, and the
  // payload must reach the jamming byte at offset 53, so at least 54 bytes are needed.
  std::vector<uint8_t> lyingLength = hw;
  writeLE<uint16_t>(lyingLength.data() + 4, 200);  // claims more than arrived
  // Six header bytes (two sync bytes, class, id and a 2-byte length) followed by 40 payload bytes,
  // with no checksum.
  std::vector<uint8_t> cut(hw.begin(), hw.begin() + 6 + 40);
  writeLE<uint16_t>(cut.data() + 4, 40);  // consistent, but too short for the jamming byte
  const Case bad[] = {
      {"empty", {}},
      {"header only partly", {0xB5, 0x62, 0x0A}},
      {"length beyond the bytes", lyingLength},
      {"payload below 54", cut},
      {"other id", ubx(0x0A, 0x04, std::vector<uint8_t>(68, 0))},
      {"bad sync",
       [&] {
         auto f = hw;
         f[0] = 0;
         return f;
       }()},
  };
  for (const auto& c : bad) {
    auto b = ReadMonHW(c.frame);
    EXPECT_FALSE(b.value) << c.what;
    EXPECT_FALSE(b.error.empty()) << c.what;
  }
  // The smallest accepted sizes.
  EXPECT_TRUE(ReadMonHW(ubx(0x0A, 0x09, std::vector<uint8_t>(54, 0))).value);
  // MON-VER needs its two fixed text fields, 30 bytes for software and 10 for hardware, so 39
  // bytes are refused and 40 are accepted.
  EXPECT_FALSE(ReadMonVer(ubx(0x0A, 0x04, std::vector<uint8_t>(39, 'x'))).value);
  EXPECT_TRUE(ReadMonVer(ubx(0x0A, 0x04, std::vector<uint8_t>(40, 'x'))).value);
  // The datum number is a 16-bit field, so a single payload byte is too short; {7, 0} reads as 7.
  EXPECT_FALSE(ReadCfgDat(ubx(0x06, 0x06, {7})).value);
  EXPECT_EQ(ReadCfgDat(ubx(0x06, 0x06, {7, 0})).value->datumNum, 7);
  // A frame without its checksum bytes still carries its whole payload.
  auto noSum = ubx(0x06, 0x06, {1, 0});
  // Only the two trailing checksum bytes are cut here, so the length field still matches the
  // payload that is present.
  noSum.resize(noSum.size() - 2);
  EXPECT_EQ(ReadCfgDat(noSum).value->datumNum, 1);
}

TEST(UBXStatus, VersionTextsStayInsideTheirFields) {
  // With no zero byte, each text must stop at its field width: 30 'A's for software, then 10 'B's
  // for hardware.
  std::vector<uint8_t> p(40, 'A');  // no terminator anywhere
  for (size_t i = 30; i < 40; ++i) p[i] = 'B';
  auto r = ReadMonVer(ubx(0x0A, 0x04, p));
  ASSERT_TRUE(r.value);
  EXPECT_EQ(r.value->swVersion, std::string(30, 'A'));
  EXPECT_EQ(r.value->hwVersion, std::string(10, 'B'));
  // A 70-byte payload with zeros after each text shows that a text ends at its first zero, and
  // that bytes past the two fields do not stop the read.
  p.assign(40 + 30, 0);
  const std::string sw = "7.03 (45969)", hw = "00040007";
  std::copy(sw.begin(), sw.end(), p.begin());
  std::copy(hw.begin(), hw.end(), p.begin() + 30);
  r = ReadMonVer(ubx(0x0A, 0x04, p));
  EXPECT_EQ(r.value->swVersion, sw);
  EXPECT_EQ(r.value->hwVersion, hw);
}

TEST(UBXStatus, StatusTexts) {
  // Values outside a table come back as the number in brackets. The jamming value 0–255 is shown
  // as a rounded percentage: 12 gives 4.7, shown as 5%, and 128 gives 50.2, shown as 50%.
  const std::pair<int, const char*> ant[] = {{0, "Init"},  {1, "Don't know"}, {2, "OK"},
                                             {3, "Short"}, {4, "Open"},       {5, "[5]"}};
  for (auto [v, t] : ant) EXPECT_EQ(AntStatusText(v), t);
  const std::pair<int, const char*> pwr[] = {{0, "Off"}, {1, "On"}, {2, "Don't know"}, {3, "[3]"}};
  for (auto [v, t] : pwr) EXPECT_EQ(AntPowerText(v), t);
  const std::pair<int, const char*> jam[] = {{0, "0%"}, {12, "5%"}, {128, "50%"}, {255, "100%"}};
  for (auto [v, t] : jam) EXPECT_EQ(JammingText(v), t);
  EXPECT_EQ(DatumName(0), "WGS84");
  EXPECT_EQ(DatumName(1), "WGS72");
  EXPECT_EQ(DatumName(215), "CH95");
  EXPECT_EQ(DatumName(216), "[216]");
  EXPECT_EQ(DatumName(-1), "[-1]");
}

TEST(UBXStatus, SatelliteArrayOnlyInWholeRecords) {
  TGPSSatellite a;
  a.Num = 7;
  a.Used = 1;
  a.InView = 1;
  a.Elevation = 45;
  a.Azimuth = 270;
  a.SNR = 38;
  std::vector<uint8_t> b(18);
  // Each stored record takes 9 bytes, so the second record goes at offset 9 and the two fill the
  // 18-byte buffer.
  a.store(b.data());
  a.Num = 9;
  a.SNR = -1;
  a.store(b.data() + 9);
  auto sats = ReadSatArray(b);
  ASSERT_TRUE(sats);
  ASSERT_EQ(sats->size(), 2u);
  // Packed fields are copied out before the comparison binds a reference.
  const int azimuth = (*sats)[0].Azimuth, snr = (*sats)[1].SNR;
  EXPECT_EQ(azimuth, 270);
  EXPECT_EQ(snr, -1);
  EXPECT_TRUE(ReadSatArray({})->empty());
  // An empty array reads as an empty list, but any length that is not a multiple of 9 (1, 8, 10,
  // 17) is refused as a whole.
  for (size_t n : {1u, 8u, 10u, 17u}) EXPECT_FALSE(ReadSatArray(std::span(b).first(n))) << n;
}

// Frames built by Python from the public description of the three messages
// (field order and sizes of MON-VER, MON-HW in its 68-byte form and CFG-DAT).
constexpr const char* kUbxReferenceScript = R"PY(
import struct, sys
def frame(cls, mid, payload):
    body = bytes([cls, mid]) + struct.pack('<H', len(payload)) + payload
    a = b = 0
    for x in body:
        a = (a + x) & 0xFF
        b = (b + a) & 0xFF
    return b'\xb5\x62' + body + bytes([a, b])
ver = struct.pack('<30s10s30s', b'ROM CORE 3.01 (107888)', b'00080000', b'PROTVER=18.00')
# pinSel pinBank pinDir pinVal noisePerMS agcCnt aStatus aPower flags reserved1
# usedMask VP[25] jamInd reserved3 pinIrq pullH pullL
hw = struct.pack('<IIIIHHBBBBI25sBHIII', 0, 0, 0, 0, 93, 4000, 2, 1, 1, 0, 0, bytes(25), 255, 0, 0, 0, 0)
assert len(hw) == 68
dat = struct.pack('<H6sddfffffff', 0, b'WGS84', 6378137.0, 298.257223563, 0, 0, 0, 0, 0, 0, 0)
assert len(dat) == 52
for f in (frame(0x0A, 0x04, ver), frame(0x0A, 0x09, hw), frame(0x06, 0x06, dat)):
    print(f.hex())
)PY";

std::vector<uint8_t> ubxFromHex(const std::string& hex) {
  std::vector<uint8_t> b;
  // Reads two hex digits at a time; a trailing odd digit is ignored, and an empty line gives an
  // empty frame.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return b;
}

TEST(UBXStatus, FramesOfAnOutsideBuilderReadAsTheDescriptionSays) {
  test::TempDir dir;
  int rc = -1;
  const std::string out = test::RunPython(dir.path(), kUbxReferenceScript, {}, rc);
  if (rc != 0) GTEST_SKIP() << "python3 not available";
  std::vector<std::vector<uint8_t>> frames;
  size_t pos = 0;
  // The script prints one frame per line. When the last line has no newline, find returns npos and
  // substr takes the rest of the output; after a final newline pos reaches the end, so no empty
  // frame is added.
  while (pos < out.size()) {
    const size_t nl = out.find('\n', pos);
    frames.push_back(ubxFromHex(out.substr(pos, nl - pos)));
    pos = nl == std::string::npos ? out.size() : nl + 1;
  }
  ASSERT_EQ(frames.size(), 3u);
  auto ver = ReadMonVer(frames[0]);
  ASSERT_TRUE(ver.value) << ver.error;
  EXPECT_EQ(ver.value->swVersion, "ROM CORE 3.01 (107888)");
  EXPECT_EQ(ver.value->hwVersion, "00080000");
  auto hw = ReadMonHW(frames[1]);
  ASSERT_TRUE(hw.value) << hw.error;
  // The script packed aStatus 2, aPower 1, noise 93 and jamInd 255, and these must come out as
  // "OK", "On", 93 and "100%".
  EXPECT_EQ(AntStatusText(hw.value->aStatus), "OK");
  EXPECT_EQ(AntPowerText(hw.value->aPower), "On");
  EXPECT_EQ(hw.value->noisePerMS, 93);
  EXPECT_EQ(JammingText(hw.value->jamInd), "100%");
  auto dat = ReadCfgDat(frames[2]);
  ASSERT_TRUE(dat.value) << dat.error;
  EXPECT_EQ(DatumName(dat.value->datumNum), "WGS84");
}

}  // namespace
}  // namespace zk
