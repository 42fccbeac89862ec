// Group data file records read one per position, and the replay's record
// source over a loaded group file.
#include <gtest/gtest.h>

#include <sstream>

#include "core/endian.h"
#include "data/rds/rds_continuity.h"
#include "storage/files/log_file_formats.h"
#include "storage/files/rds_record_source.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk::files {
namespace {

// Builds an older-kind record: the time at offset 0, four 32-bit block slots from offset 8 with
// 0xABCD in each high half, and the frequency at 24. Any byte these writes leave alone stays 0xEE.
std::vector<uint8_t> record2(int64_t dtm, const uint16_t (&blocks)[4], int32_t freq) {
  std::vector<uint8_t> r(kGroupRecord2Size, 0xEE);
  writeLE<int64_t>(r.data(), dtm);
  for (int b = 0; b < 4; ++b) writeLE<uint32_t>(r.data() + 8 + 4 * b, 0xABCD0000u | blocks[b]);
  writeLE<int32_t>(r.data() + 24, freq);
  return r;
}

// Builds a current-kind record through MakeGroupRecord: byte 2 set to 2, the levels byte at 7,
// block A at 8 and a fixed block B at 10. All other group bytes are zero.
std::vector<uint8_t> record3(int64_t dtm, int32_t freq, uint8_t levels, uint16_t blockA) {
  std::array<uint8_t, kGroupDataSize> g{};
  g[2] = 2;
  g[7] = levels;
  writeLE<uint16_t>(g.data() + 8, blockA);
  writeLE<uint16_t>(g.data() + 10, 0x0408);
  const auto r = MakeGroupRecord(dtm, freq, g);
  return {r.begin(), r.end()};
}

// DecodeGroupRecord accepts a record only when its length matches the kind named by the signature.
// The older kind is widened into the same group layout as the current one.
TEST(GroupRecords, OneDecodePerRecordBySignatureAndSize) {
  TGroupFileRow row;
  const auto v3 = record3(86400000, 98100, 0x40, 0xD3C2);
  ASSERT_TRUE(DecodeGroupRecord(kGroupSignature, v3, row));
  EXPECT_EQ(row.DTM, 86400000);
  EXPECT_EQ(row.FREQ, 98100);
  EXPECT_EQ(row.Group[7], 0x40);
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 8), 0xD3C2);

  // For the older kind the decoder sets byte 2 itself and leaves the levels at zero, since the
  // record has no levels to copy.
  ASSERT_TRUE(DecodeGroupRecord(kGroupSignature2, record2(5, {0x1234, 0x0408, 0x4142, 0x4344}, 1), row));
  EXPECT_EQ(row.DTM, 5);
  EXPECT_EQ(row.FREQ, 1);
  EXPECT_EQ(row.Group[2], 2);  // received, no errors
  EXPECT_EQ(row.Group[7], 0);
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 8), 0x1234);  // the slot's high half is dropped
  EXPECT_EQ(readLE<uint16_t>(row.Group.data() + 14), 0x4344);

  // 37 bytes is one past the current kind's 36 (12 header bytes plus the group data), and 27 is
  // one short of the older kind's 28. Records under the first signature or an unknown one are
  // refused at any length.
  const std::vector<uint8_t> longer(37, 1), shorter(27, 1);
  struct Case {
    const char* sig;
    std::vector<uint8_t> data;
  };
  const Case refused[] = {{kGroupSignature, longer},   {kGroupSignature, {v3.begin(), v3.end() - 1}},
                          {kGroupSignature2, shorter}, {kGroupSignature2, v3},
                          {kGroupSignature1, v3},      {"ZKGROUP4", v3},
                          {kGroupSignature, {}}};
  for (const auto& c : refused)
    EXPECT_FALSE(DecodeGroupRecord(c.sig, c.data, row)) << c.sig << " " << c.data.size();
}

// Fixture that saves records under a given signature to a group file in a temporary folder and
// returns its path; each record keeps the id it was given.
class GroupRecordsSource : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string write(const std::string& sig,
                    const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& recs) {
    TCustomDataFile f(sig, kGroupExtension);
    for (const auto& [id, data] : recs) f.AddRecord(id, data);
    const std::string name = dir.str(sig + ".grp");
    f.SaveToFile(name);
    return name;
  }
};

// Each stored record takes one position whether or not it decodes. A record that fails is an
// absent slot, and the ids written are ignored.
TEST_F(GroupRecordsSource, FileSlotsOnePerPositionWhateverTheRecord) {
  TRdsRecordSource src;
  src.SelectFile();
  ASSERT_TRUE(
      src.LoadFile(write(kGroupSignature, {{1, record3(86400000, 98100, 0, 0xD3C2)},
                                           {7, record3(86400000 + 88, 98100, 0, 0xD3C3)},  // id not read
                                           {1, std::vector<uint8_t>(20, 0xFF)},            // wrong size
                                           {1, record3(86400000 + 176, 98200, 0, 0xD3C4)}})));
  EXPECT_EQ(src.Total(), 4);
  // Read(i, before, after) returns before + after + 1 slots around i. Positions outside the file
  // come back absent instead of being dropped.
  const auto slots = src.Read(0, 1, 3);  // positions -1 .. 3
  ASSERT_EQ(slots.size(), 5u);
  EXPECT_FALSE(slots[0].Present);
  ASSERT_TRUE(slots[1].Present);
  // The file's 86400000 ms (one day) become a day count of 2.0, one more than the days the
  // milliseconds span.
  EXPECT_DOUBLE_EQ(slots[1].DTM, 2.0);  // ms since 1899-12-31: one day after that is 1900-01-01
  EXPECT_EQ(slots[1].FREQ, 98100);
  EXPECT_EQ(slots[1].ID, 0);
  rds::RDSGroupInput g;
  // SlotGroup turns a present slot into group input; block A is the value written at offset 8 of
  // the second record.
  ASSERT_TRUE(rds::SlotGroup(slots[2], g));
  EXPECT_EQ(g.Blocks[0], 0xD3C3);
  EXPECT_FALSE(slots[3].Present);
  EXPECT_EQ(slots[4].FREQ, 98200);
  // Past the last record, a one-slot read gives a single absent slot.
  EXPECT_TRUE(src.Read(10, 0, 0).size() == 1 && !src.Read(10, 0, 0)[0].Present);
}

// The second kind's records decode with zero levels, and the first kind's records never become
// present. An unknown signature or an unreadable file leaves the source empty.
TEST_F(GroupRecordsSource, OlderKindsAndForeignFiles) {
  TRdsRecordSource src;
  ASSERT_TRUE(src.LoadFile(write(kGroupSignature2, {{1, record2(0, {1, 2, 3, 4}, 87600)}})));
  auto s = src.Read(0, 0, 0);
  rds::RDSGroupInput g;
  ASSERT_TRUE(rds::SlotGroup(s[0], g));
  EXPECT_EQ(g.Levels[0] + g.Levels[1] + g.Levels[2] + g.Levels[3], 0);

  // Both records are the current size, yet under the first signature neither decodes; Total still
  // counts them.
  ASSERT_TRUE(src.LoadFile(write(kGroupSignature1, {{1, record3(0, 1, 0, 1)}, {1, record3(0, 1, 0, 1)}})));
  EXPECT_EQ(src.Total(), 2);
  EXPECT_FALSE(src.Read(1, 0, 0)[0].Present);

  // A foreign signature makes LoadFile return false and drops what the previous load held.
  EXPECT_FALSE(src.LoadFile(write("BANDANALYZE4", {{1, record3(0, 1, 0, 1)}})));
  EXPECT_EQ(src.Total(), 0);
  // A missing file throws rather than returning false; Total is still 0 afterwards.
  EXPECT_THROW(src.LoadFile(dir.str("missing.grp")), std::exception);
  EXPECT_EQ(src.Total(), 0);
  // With no file selected, Read returns no slots at all, not absent ones.
  src.SelectNone();
  EXPECT_TRUE(src.Read(0, 1, 1).empty());
}

}  // namespace
}  // namespace zk::files

namespace zk::files {
namespace {

// Group files written by an independent writer (Python's zlib and struct),
// and the analysis figures it works out from the schedule it wrote.
const char* kWriter = R"PY(
import struct, sys, zlib
path, kind = sys.argv[1], sys.argv[2]
sig = {'3': b'ZKGROUP3', '2': b'ZKGROUP2', '1': b'ZKGROUP1'}[kind]
recs, sched = [], []
t = 1000
def add(freq, b, levels=0):
    global t
    blocks = (0xD312, b, 0xE000, 0x4142)
    if kind == '3':
        data = struct.pack('<qi', t, freq) + bytes([0, 0, 2, 0, 0, 0, 0, levels]) + struct.pack('<4H', *blocks) + bytes(8)
    else:
        data = struct.pack('<q4Ii', t, *blocks, freq)
    recs.append(data)
    sched.append((t, freq, b, levels))
for i in range(300):
    add(98100, [0x0000, 0x0001, 0x2000, 0x0002, 0x4000 if i % 50 == 0 else 0x0003][i % 5], 0x03 if i % 37 == 5 else 0)
    t += 88 + (i % 7)
t += 1500
for i in range(100):
    add(98100, 0x0800 | (i & 3))
    t += 100
for i in range(50):
    add(98200, 0x2000)
    t += 60
recs.append(b'\x00' * 30)  # a record of no group kind's size
sched.append(None)
body = sig + struct.pack('<I', len(recs)) + b''.join(struct.pack('<ii', 1, len(r)) + r for r in recs)
open(path, 'wb').write(sig + zlib.compress(body))
# The figures: blocks split on a frequency change or a pause above 1000 ms;
# groups with an uncorrectable block are left out.
blocks, prev, last = [], None, None
for s in sched:
    if s is None or (kind == '3' and s[3] & 0x03 == 0x03) or kind == '1':
        continue
    t, freq, b, _ = s
    k = ((b >> 11) & 1) * 16 + (b >> 12)
    if freq != prev or t - last > 1000:
        blocks.append({'freq': freq, 'total': 0, 'types': {}})
        prev = freq
    last = t
    blk = blocks[-1]
    blk['total'] += 1
    ty = blk['types'].setdefault(k, {'n': 0, 'last': t, 'min': None, 'max': None, 'sum': 0})
    if ty['n'] >= 1:
        m = t - ty['last']
        ty['min'] = m if ty['min'] is None else min(ty['min'], m)
        ty['max'] = m if ty['max'] is None else max(ty['max'], m)
        ty['sum'] += m
    ty['n'] += 1
    ty['last'] = t
print(len(recs))
for blk in blocks:
    print('block', blk['freq'], blk['total'])
    for k in sorted(blk['types']):
        ty = blk['types'][k]
        print('type', k, ty['n'], ty['min'] or 0, ty['max'] or 0, ty['sum'])
)PY";

// For each kind, a file written by Python's zlib and struct is loaded and fed through the
// continuity analyzer. The printed total and per-type figures must match what the script works out
// from its own schedule.
TEST_F(GroupRecordsSource, FilesOfAnOutsideWriterAndItsAnalysisFigures) {
  for (const char* kind : {"3", "2", "1"}) {
    SCOPED_TRACE(kind);
    const std::string name = dir.str(std::string("outside") + kind + ".grp");
    int exitCode = 0;
    const std::string expected = test::RunPython(dir.path(), kWriter, {name, kind}, exitCode);
    // Exit code -1, or a failure with no output, means the interpreter could not be started, so
    // the test is skipped rather than failed.
    if (exitCode == -1 || (exitCode != 0 && expected.empty())) GTEST_SKIP() << "python3 did not run";
    ASSERT_EQ(exitCode, 0);
    TRdsRecordSource src;
    ASSERT_TRUE(src.LoadFile(name));
    // The 1000 matches the script's rule of splitting a block on a pause above 1000 ms.
    rds::TContinuityAnalyzer a(true, 1000);
    // The script writes 451 records, so a single chunk, positions 0 to 498, covers them all. Slots
    // past the end come back absent.
    for (int i = 0; i < src.Total(); i += 499)
      for (const auto& s : src.Read(i, 0, 498)) a.Feed(s);
    std::ostringstream got;
    // Total includes the trailing 30-byte record, as the script's len(recs) does, though that
    // record never reaches the figures.
    got << src.Total() << "\n";
    for (const auto& b : a.Finish()) {
      got << "block " << b.Freq << " " << b.TotalGroups << "\n";
      // Types are numbered as in the script: the group type from the top four bits of block B,
      // plus 16 when bit 11 is set, giving 32 entries. Only types that occur are printed.
      for (size_t k = 0; k < 32; ++k)
        if (b.Group.Count[k] > 0)
          got << "type " << k << " " << b.Group.Count[k] << " " << b.Group.Min[k] << " " << b.Group.Max[k]
              << " " << b.Group.Average[k] << "\n";
    }
    EXPECT_EQ(got.str(), expected);
  }
}

}  // namespace
}  // namespace zk::files
