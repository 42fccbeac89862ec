// The settings records' stored form: the defaults against blobs built by an
// independent script from the field tables, the offset tables against the
// record sizes, and the decoding rules for damaged bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/endian.h"
#include "data/settings/config_data.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk {
namespace {

// Reads the text two characters at a time as one hexadecimal byte, e.g. "0a1F" gives {0x0A, 0x1F}.
// An odd last character is dropped, because the loop needs both digits of a pair. std::stoi throws
// on a pair that does not start with a hex digit.
std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// The script writes two lines of hexadecimal: the full default config record first, then the full
// default visual record. Each must match the C++ encoder byte for byte.
TEST(ConfigData, DefaultsEqualTheBlobsOfTheIndependentScript) {
  test::TempDir dir;
  std::ifstream in(std::string(ZK_SOURCE_DIR) + "/tests/data/settings/config_golden.py");
  std::stringstream script;
  script << in.rdbuf();
  int rc = -1;
  const std::string out = test::RunPython(dir.path(), script.str(), {}, rc);
  // A negative code or 127 (the shell's code for a command not found) means no interpreter could
  // run, so the test is skipped rather than failed. Any other non-zero code fails and prints the
  // script's output.
  if (rc < 0 || rc == 127) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(rc, 0) << out;
  std::istringstream lines(out);
  std::string cfgHex, visHex;
  std::getline(lines, cfgHex);
  std::getline(lines, visHex);
  EXPECT_EQ(EncodeConfigData(kDefaultConfigData), fromHex(cfgHex));
  EXPECT_EQ(EncodeVisualConfigData(kDefaultVisualConfigData), fromHex(visHex));
}

// Offsets are byte positions in the encoded record, and multi-byte numbers are read little-endian.
// These checks still hold when python3 is missing and the golden comparison above is skipped.
TEST(ConfigData, SpotChecksOfTheDefaultBlobs) {
  const auto c = EncodeConfigData(kDefaultConfigData);
  const auto v = EncodeVisualConfigData(kDefaultVisualConfigData);
  ASSERT_EQ(c.size(), 402u);
  ASSERT_EQ(v.size(), 263u);
  EXPECT_EQ(readLE<int32_t>(&c[113]), 8700);      // TUNER_LastFreq
  EXPECT_EQ(readLE<int32_t>(&c[178]), 108000);    // SCH_BS_END
  EXPECT_EQ(readLE<uint32_t>(&c[343]), 0x0000E4FFu);  // DISPLAY_Foreground
  // A short string is stored as a length byte followed by its characters, so the separator ", "
  // occupies three bytes: 2, ',' and ' '.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&c[84]), 3), std::string("\x02, ", 3));  // DT_ORDER_SEP
  EXPECT_EQ(readLE<int32_t>(&v[153]), 18);        // GR_X_SPAN
  EXPECT_EQ(ShortStringText(kDefaultConfigData.APP_Lang), "en");
  EXPECT_EQ(kDefaultConfigData.DT_FMT.orderSeparator(), ", ");
}

// Every byte of a record belongs to exactly one field, but the reserved tail.
TEST(ConfigData, OffsetTablesCoverEachRecordWithoutGapsOrOverlaps) {
  // reservedFrom is where the field table must end. The bytes from there to size belong to no
  // field.
  struct Case {
    std::vector<TStoredField> layout;
    size_t size, reservedFrom;
  };
  // The config record's fields end at 394, which leaves 8 reserved bytes up to 402. The visual
  // record has no reserved tail, because its fields end exactly at 263.
  for (const auto& [layout, size, reservedFrom] :
       {Case{ConfigDataLayout(), 402, 394}, Case{VisualConfigDataLayout(), 263, 263}}) {
    // next is where the following field must start. A gap or an overlap therefore fails at the
    // first field out of place, which also requires the table to be listed in offset order.
    size_t next = 0;
    for (const auto& f : layout) {
      EXPECT_EQ(f.offset, next) << f.name;
      next = f.offset + f.width;
    }
    EXPECT_EQ(next, reservedFrom);
    EXPECT_LE(reservedFrom, size);
  }
}


// A damaged blob of the right size: enumerations out of range read as the
// field's default, any non-zero boolean as true, a long short-string as 5.
TEST(ConfigData, DamagedBytesDecodeToDefinedValues) {
  struct Case {
    const char* what;
    size_t offset;
    uint8_t byte;
    std::function<void(const TConfigData&)> check;
  };
  // Each case overwrites one byte of the default blob. Example: offset 102 holds APP_RDSMode,
  // where 3 is out of range and falls back to modeRDS, while 2 is valid and reads as modeRBDS. A
  // length byte of 200 on a short string is read as the maximum length of 5.
  const std::vector<Case> cases = {
      {"RDS mode 3", 102, 3, [](const TConfigData& c) { EXPECT_EQ(c.APP_RDSMode, TRDSMode::modeRDS); }},
      {"RDS mode 2 is valid", 102, 2, [](const TConfigData& c) { EXPECT_EQ(c.APP_RDSMode, TRDSMode::modeRBDS); }},
      {"MPX unit 255", 103, 255, [](const TConfigData& c) { EXPECT_EQ(c.APP_MPXUnits, TMPXUnit::mpxuKHZ); }},
      {"tuner source 2", 106, 2, [](const TConfigData& c) { EXPECT_EQ(c.TUNER_Source, TTunerSource::tsrcAntenna); }},
      {"tuner source MPX", 106, 1, [](const TConfigData& c) { EXPECT_EQ(c.TUNER_Source, TTunerSource::tsrcMPX); }},
      {"de-emphasis 9", 111, 9, [](const TConfigData& c) { EXPECT_EQ(c.TUNER_Deemphasis, dmphFlat); }},
      {"IF bandwidth 3", 112, 3, [](const TConfigData& c) { EXPECT_EQ(c.TUNER_IFBandwidth, ifbwWide); }},
      {"coordinates 7", 141, 7,
       [](const TConfigData& c) { EXPECT_EQ(c.GPS_Coordinates, TGeoCoordNotation::gcnDegMinSec); }},
      {"loudness unit 3", 274, 3,
       [](const TConfigData& c) { EXPECT_EQ(c.APP_LOUDNESS_UNITS, TLoudnessUnits::louduLKFS); }},
      {"boolean 2", 6, 2, [](const TConfigData& c) { EXPECT_TRUE(c.APP_AutoStart); }},
      {"boolean 255", 260, 255, [](const TConfigData& c) { EXPECT_TRUE(c.TUNER_ForcedMono); }},
      {"language length 200", 0, 200, [](const TConfigData& c) { EXPECT_EQ(c.APP_Lang[0], 5); }},
      {"order separator length 9", 84, 9, [](const TConfigData& c) { EXPECT_EQ(c.DT_FMT.DT_ORDER_SEP[0], 5); }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh blob for each case ensures that only one byte differs from the defaults.
    auto blob = EncodeConfigData(kDefaultConfigData);
    blob[k.offset] = k.byte;
    TConfigData c{};
    ASSERT_TRUE(DecodeConfigData(blob, c));
    k.check(c);
    // What is written back is normalised: decoding it again changes nothing.
    const auto again = EncodeConfigData(c);
    // Encoding the decoded record and decoding it again must give the same bytes. For example, a
    // boolean stored as 255 must be written back as 1, and the second decode must not change it
    // again.
    TConfigData c2{};
    ASSERT_TRUE(DecodeConfigData(again, c2));
    EXPECT_EQ(again, EncodeConfigData(c2));
  }
  // The view record's only enumeration.
  auto vis = EncodeVisualConfigData(kDefaultVisualConfigData);
  // Offset 24 holds BS_PeakMode, where 2 is a valid value. Offset 25 holds the boolean BS_ShowRaw,
  // where 7 must read as true and be written back as 1.
  vis[24] = 2;
  vis[25] = 7;
  TVisualConfigData v{};
  ASSERT_TRUE(DecodeVisualConfigData(vis, v));
  EXPECT_EQ(v.BS_PeakMode, TPeakFindMode::pfmAutoRef);
  EXPECT_TRUE(v.BS_ShowRaw);
  EXPECT_EQ(EncodeVisualConfigData(v)[25], 1);
}

// The five 8-byte slots at 191, 204, 236, 244 and 357 hold object references. Filling them and the
// reserved tail (394..401) with junk must not reach the decoded pointers.
TEST(ConfigData, ObjectReferencesAndReservedBytesAreNeverTakenOrStored) {
  auto blob = EncodeConfigData(kDefaultConfigData);
  for (size_t off : {191, 204, 236, 244, 357}) std::memset(&blob[off], 0xAB, 8);
  std::memset(&blob[394], 0xCD, 8);
  TConfigData c{};
  ASSERT_TRUE(DecodeConfigData(blob, c));
  EXPECT_EQ(c.PresetManager, nullptr);
  EXPECT_EQ(c.AntennaManager, nullptr);
  EXPECT_EQ(c.VisualValues, nullptr);
  EXPECT_EQ(c.MiscVisualValues, nullptr);
  EXPECT_EQ(c.LayoutManager, nullptr);
  // These fields sit next to the overwritten slots. Their stored values prove the 8-byte fills did
  // not spill past the slots.
  EXPECT_EQ(c.ActivePresetRegionID, 1);  // the neighbours are read as stored
  EXPECT_TRUE(c.UsePSForPreset);

  // live only provides a non-null address. The encoder must not write these pointers, so the bytes
  // stay equal to those of a record whose references are null.
  int live = 0;
  c.PresetManager = reinterpret_cast<TPresetManager*>(&live);
  c.AntennaManager = reinterpret_cast<TAntennaManager*>(&live);
  c.VisualValues = c.MiscVisualValues = &live;
  c.LayoutManager = reinterpret_cast<TLayoutManager*>(&live);
  EXPECT_EQ(EncodeConfigData(c), EncodeConfigData(kDefaultConfigData));
}

// Each field gets a non-default value of its own type, covering signed and unsigned integers,
// doubles, enumerations, short strings and the nested date format.
TEST(ConfigData, EveryStoredValueRoundTrips) {
  TConfigData c = kDefaultConfigData;
  // Short strings hold at most 5 characters, so "deutsch" is stored and read back as "deuts".
  SetShortString(c.APP_Lang, "deutsch");  // cut to 5
  c.TUNER_Space = -200;                   // the odd raster, distinct from 200
  c.TUNER_LastFreq = 10790;
  // 46000.75 is exactly representable as a double, so exact equality holds after the round trip.
  c.MAINT_LastClean = 46000.75;
  c.GRAPH_Background = 0x00123456;
  c.LOG_RDSCHANGE1 = 0xFFFFFFFF;
  c.APP_RDSMode = TRDSMode::modeRBDS;
  c.TUNER_IFBandwidth = ifbw200;
  c.CableLoss = -1.5;
  c.DT_FMT.TH = 4;
  c.DT_FMT.setOrderSeparator(" | ");
  c.GPS_MAP_SUBTYPE = 2;
  TConfigData back{};
  ASSERT_TRUE(DecodeConfigData(EncodeConfigData(c), back));
  EXPECT_EQ(ShortStringText(back.APP_Lang), "deuts");
  EXPECT_EQ(back.TUNER_Space, -200);
  EXPECT_EQ(back.TUNER_LastFreq, 10790);
  EXPECT_EQ(back.MAINT_LastClean, 46000.75);
  EXPECT_EQ(back.GRAPH_Background, 0x00123456u);
  EXPECT_EQ(back.LOG_RDSCHANGE1, 0xFFFFFFFFu);
  EXPECT_EQ(back.APP_RDSMode, TRDSMode::modeRBDS);
  EXPECT_EQ(back.TUNER_IFBandwidth, ifbw200);
  EXPECT_EQ(back.CableLoss, -1.5);
  EXPECT_EQ(back.DT_FMT.TH, 4);
  EXPECT_EQ(back.DT_FMT.orderSeparator(), " | ");
  EXPECT_EQ(back.GPS_MAP_SUBTYPE, 2);
  EXPECT_EQ(EncodeConfigData(back), EncodeConfigData(c));

  TVisualConfigData v = kDefaultVisualConfigData;
  v.BS_PeakMode = TPeakFindMode::pfmCustomRef;
  v.BS_SMOOTH_BAND_FILL = 12.5;
  v.OSC_Channels = 2;
  TVisualConfigData vb{};
  ASSERT_TRUE(DecodeVisualConfigData(EncodeVisualConfigData(v), vb));
  EXPECT_EQ(vb.BS_PeakMode, TPeakFindMode::pfmCustomRef);
  EXPECT_EQ(vb.BS_SMOOTH_BAND_FILL, 12.5);
  EXPECT_EQ(vb.OSC_Channels, 2u);
}

// A decode of the wrong size must return false before writing any field.
TEST(ConfigData, ABlobOfAnyOtherSizeIsRefusedAndChangesNothing) {
  TConfigData c = kDefaultConfigData;
  c.TUNER_LastFreq = 9999;
  for (size_t n : {0, 1, 401, 403}) {
    // Filling with 1s means a partial decode would visibly change TUNER_LastFreq from 9999.
    std::vector<uint8_t> blob(n, 1);
    EXPECT_FALSE(DecodeConfigData(blob, c)) << n;
    EXPECT_EQ(c.TUNER_LastFreq, 9999);
  }
  TVisualConfigData v = kDefaultVisualConfigData;
  // 262 and 264 are one byte either side of the visual record's fixed 263.
  EXPECT_FALSE(DecodeVisualConfigData(std::vector<uint8_t>(262, 0), v));
  EXPECT_FALSE(DecodeVisualConfigData(std::vector<uint8_t>(264, 0), v));
  EXPECT_EQ(v.GR_X_SPAN, 18);
}

}  // namespace
}  // namespace zk
