// Band data files: the records written for a scan, the merge on reading,
// damaged records, and outside readers and writers of the format.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/endian.h"
#include "storage/files/band_data_file.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk::files {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds a peak from fixed offsets around (x, y): the unaligned X is x + 3, MinStart sits 20 below
// y and MinEnd 25 below. For example, peakAt(104000, 30, 1) has MinEnd.Y 5, and peakAt(98100, 60)
// has ValueUnAligned.X 98103; the round trip checks both values.
TPeak peakAt(float x, float y, uint8_t manual = 0) {
  TPeak p;
  p.Value = {x, y};
  p.ValueUnAligned = {x + 3, y};
  p.MinStart = {x - 100, y - 20};
  p.MinEnd = {x + 100, y - 25};
  p.Size = {200, 20};
  p.isManual = manual;
  return p;
}

// Identity with the given PI and PS. Every other field is fixed, and the AF list always holds
// exactly one entry, which the tests count after reading back.
TPeakInfo infoOf(int32_t pi, const std::string& ps) {
  TPeakInfo i;
  i.PI = pi;
  i.PS = ps;
  i.PTY = 10;
  i.Stereo = 1;
  i.RTA = "Radio text";
  i.AF = {{rds::TAFreq{12, rds::TAFRegion::afrSame}}};
  return i;
}

// Scan description shared by writer and expected values. Ver is never set here, so the version
// read back comes from the file's own records.
TScanInfo scanInfo() {
  TScanInfo s;
  s.Start = 87500;
  s.Stop = 108000;
  s.Step = 10;
  s.Time = 46005.5;  // 14 Dec 2025, noon
  s.Lat = {0, 48, 7, 2, 2800, 'N', {0, 0}};
  s.Lon = {1, 11, 30, 15, 123, 'E', {0, 0}};
  return s;
}

// Record IDs in file order; the tests compare whole sequences of them to check which records Fill
// wrote and in what order.
std::vector<int32_t> idsOf(const TCustomDataFile& f) {
  std::vector<int32_t> ids;
  for (const auto& r : f.Records()) ids.push_back(r->ID);
  return ids;
}

// A scan with two peaks (98.1 identified, 101.3 not) and a band info list of
// 98.1 (a newer identity) and the manual row 104.0.
struct Scan {
  // The scan identity and the row identity for 98.1 differ in PI and PS, so a test can tell which
  // of the two survives the merge.
  TPeakInfo scanId = infoOf(0xD3C2, "OLD PS");
  TPeakInfo rowId98 = infoOf(0xD3C3, "ROW PS");
  TPeakInfo rowId104 = infoOf(0x1234, "MANUAL");
  TPeak p98 = peakAt(98100, 60), p101 = peakAt(101300, 45);
  TPeak r98 = peakAt(98100, 60), r104 = peakAt(104000, 30, 1);
  std::vector<TBandPoint> scan{{87500, 20}, {87510, 21.5}, {87520, 19.25}};
  std::vector<TBandPoint> smooth{{87500, 20.5}, {87510, 20.75}};

  // Info points at this object's own members, so a copied Scan would still point at the original's
  // identities; build each Scan in place.
  Scan() {
    p98.Info = &scanId;
    r98.Info = &rowId98;
    r104.Info = &rowId104;
  }
  // Peaks come first and rows second, matching the ID 12 and ID 13 records that Fill writes.
  void fill(TBandDataFile& f) {
    const TPeak* peaks[] = {&p98, &p101};
    const TPeak* rows[] = {&r98, &r104};
    f.Fill(scan, smooth, peaks, rows, scanInfo());
  }
};

TEST(BandDataFile, RoundTripMergesRowsAndIdentities) {
  test::TempDir dir;
  Scan s;
  TBandDataFile out;
  s.fill(out);
  // Three scan points (10), two smooth points (11), then p98 (12) with its identity (14), and p101
  // (12) with none because it has no Info. After those come each row (13) with its identity (14),
  // and the description (15) last, 13 records in all.
  EXPECT_EQ(idsOf(out), (std::vector<int32_t>{10, 10, 10, 11, 11, 12, 14, 12, 13, 14, 13, 14, 15}));
  out.SaveToFile(dir.str("a.bnd"));

  TBandDataFile in;
  ASSERT_TRUE(in.LoadFromFile(dir.str("a.bnd")));
  EXPECT_EQ(in.Points(brScanPoint), s.scan);
  EXPECT_EQ(in.Points(brSmoothPoint), s.smooth);

  const TBandPeaks b = in.Peaks();
  // 98.1 once (the scan peak), with the band info row's identity, which
  // comes later in the file; then the row without a scan peak.
  ASSERT_EQ(b.peaks.size(), 3u);
  EXPECT_EQ(b.peaks[0].Value.X, 98100.f);
  EXPECT_EQ(b.peaks[1].Value.X, 101300.f);
  EXPECT_EQ(b.peaks[2].Value.X, 104000.f);
  ASSERT_NE(b.peaks[0].Info, nullptr);
  EXPECT_EQ(b.peaks[0].Info->PS, "ROW PS");
  EXPECT_EQ(b.peaks[0].Info->PI, 0xD3C3);
  EXPECT_EQ(b.peaks[1].Info, nullptr);
  ASSERT_NE(b.peaks[2].Info, nullptr);
  EXPECT_EQ(b.peaks[2].Info->PS, "MANUAL");
  EXPECT_EQ(b.peaks[2].Info->AF.size(), 1u);
  EXPECT_EQ(b.peaks[2].isManual, 1);
  // 98100 + 3 from peakAt, read back from the scan peak record.
  EXPECT_EQ(b.peaks[0].ValueUnAligned.X, 98103.f);
  // 30 - 25 from peakAt, so the manual row's geometry survives as well as its identity.
  EXPECT_EQ(b.peaks[2].MinEnd.Y, 5.f);

  ASSERT_EQ(b.scanInfos.size(), 1u);
  const TScanInfo& si = b.scanInfos[0];
  // scanInfo() never set Ver, yet the description reads back as version 1.
  EXPECT_EQ(si.Ver, 1);
  EXPECT_EQ(si.Start, 87500);
  EXPECT_EQ(si.Stop, 108000);
  EXPECT_EQ(si.Step, 10);
  EXPECT_EQ(si.Time, 46005.5);
  EXPECT_EQ(si.Lat.Coord(), scanInfo().Lat.Coord());
  EXPECT_EQ(si.Lon.compact, 1);
}

TEST(BandDataFile, EmptyScanWritesOnlyRowsAndDescription) {
  Scan s;
  TBandDataFile f;
  const TPeak* rows[] = {&s.r104};
  // With no points and no peaks, Fill writes only the row, its identity and the description, so no
  // 10, 11 or 12 records appear.
  f.Fill({}, {}, {}, rows, scanInfo());
  EXPECT_EQ(idsOf(f), (std::vector<int32_t>{13, 14, 15}));
  // REFID is the row's whole kHz, whatever the source identity held.
  TPeakInfo back;
  // Index 1 is the identity record that follows the single row record (13).
  ASSERT_TRUE(back.Load(f.GetRecord(1)->Data.data(), f.GetRecord(1)->Data.size()));
  // 104000 is r104's X, the kHz at which peakAt placed it.
  EXPECT_EQ(back.REFID, 104000);

  const TBandPeaks b = f.Peaks();
  EXPECT_TRUE(f.Points(brScanPoint).empty());
  ASSERT_EQ(b.peaks.size(), 1u);
  EXPECT_EQ(b.peaks[0].Info->PS, "MANUAL");
}

TEST(BandDataFile, SkipsOtherVersionsOrphansAndDamagedRecords) {
  Scan s;
  TBandDataFile f;
  const TPeak* rows[] = {&s.r98};
  f.Fill({}, {}, {}, rows, scanInfo());

  // A description with Ver 2 is stored in full; the reader should ignore it and keep only the
  // version 1 record.
  uint8_t rec[TScanInfo::kSize];
  TScanInfo v2 = scanInfo();
  v2.Ver = 2;
  v2.store(rec);
  f.AddRecord(brScanInfo, rec);
  TPeakInfo orphan = infoOf(0x4444, "ORPHAN");
  // 99999 matches the X of no row or peak, so this identity has nothing to attach to.
  orphan.REFID = 99999;
  f.AddRecord(brPeakInfo, orphan.Save());

  // One damaged record of every kind: each is skipped whole.
  const Bytes longPoint(17, 0), shortPeak(55, 0), longPeak(57, 0), shortInfo(41, 0);
  // Valid sizes are 16 bytes for a point, 56 for a peak and 42 for a description, as the Python
  // reader shows, so each of these records misses by one byte.
  f.AddRecord(brScanPoint, longPoint);
  f.AddRecord(brSmoothPoint, Bytes(15, 0));
  f.AddRecord(brScanPeak, shortPeak);
  f.AddRecord(brInfoRow, longPeak);
  f.AddRecord(brScanInfo, shortInfo);
  Bytes badInfo = infoOf(1, "BAD").Save();
  // The PS count sits at offset 7, after the 4-byte PI and the 2-byte and 1-byte fields, but only
  // the 3 bytes of "BAD" follow it.
  writeLE<int32_t>(badInfo.data() + 7, 9);  // a PS of 9 characters
  f.AddRecord(brPeakInfo, badInfo);
  f.AddRecord(brPeakInfo, Bytes{1, 2, 3});
  // 99 is an ID the reader does not know.
  f.AddRecord(99, Bytes(16, 0));

  EXPECT_TRUE(f.Points(brScanPoint).empty());
  EXPECT_TRUE(f.Points(brSmoothPoint).empty());
  const TBandPeaks b = f.Peaks();
  ASSERT_EQ(b.peaks.size(), 1u);
  EXPECT_EQ(b.peaks[0].Info->PS, "ROW PS");
  // Only r98's identity remains; the orphan and all three damaged identity records are dropped.
  EXPECT_EQ(b.infos.size(), 1u);
  ASSERT_EQ(b.scanInfos.size(), 1u);
  // The version 2 description was skipped rather than replacing the version 1 one.
  EXPECT_EQ(b.scanInfos[0].Ver, 1);

  // Without its version 1 record the description is gone.
  TBandDataFile g;
  g.AddRecord(brScanInfo, rec);
  EXPECT_TRUE(g.Peaks().scanInfos.empty());
}

TEST(BandDataFile, SavingTwiceReplacesAndOtherSignaturesAreRefused) {
  test::TempDir dir;
  const std::string name = dir.str("twice.bnd");
  Scan s;
  TBandDataFile f;
  s.fill(f);
  f.SaveToFile(name);
  const TPeak* rows[] = {&s.r104};
  // Refilling an already filled file leaves only the new records: 13, 14, 15.
  f.Fill({}, {}, {}, rows, scanInfo());
  f.SaveToFile(name);
  TBandDataFile in;
  ASSERT_TRUE(in.LoadFromFile(name));
  EXPECT_EQ(idsOf(in), (std::vector<int32_t>{13, 14, 15}));
  // Saving over an existing name leaves exactly one file in the folder, with no backup or
  // temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // The same container written under another signature and extension.
  TCustomDataFile other("ZKGROUP3", "grp");
  other.AddRecord(1, Bytes{1});
  other.SaveToFile(dir.str("other.grp"));
  TBandDataFile refused;
  s.fill(refused);
  EXPECT_FALSE(refused.LoadFromFile(dir.str("other.grp")));
  // A refused load keeps the 13 records that fill() had put there.
  EXPECT_EQ(refused.RecCount(), 13);
}

// Python's zlib and struct read what we write.
TEST(BandDataFile, OutsideReaderSeesTheDocumentedRecords) {
  test::TempDir dir;
  Scan s;
  TBandDataFile f;
  s.fill(f);
  f.SaveToFile(dir.str("scan.bnd"));
  // The script checks the signature before and inside the compressed body, and checks that the
  // record count covers every byte of it.
  const char* script = R"PY(
import struct, sys, zlib
raw = open(sys.argv[1], 'rb').read()
sig = b'BANDANALYZE4'
assert raw.startswith(sig)
body = zlib.decompress(raw[len(sig):])
assert body.startswith(sig)
count, = struct.unpack_from('<I', body, len(sig))
pos = len(sig) + 4
out = []
for _ in range(count):
    rid, size = struct.unpack_from('<ii', body, pos)
    pos += 8
    data = body[pos:pos + size]
    pos += size
    out.append('%d:%d' % (rid, size))
    if rid == 10:
        out.append('P%g,%g' % struct.unpack('<dd', data))
    if rid in (12, 13):
        x, y = struct.unpack_from('<ff', data, 0)
        out.append('K%g,%g,%d,%s' % (x, y, data[40], data[41:].hex()))
    if rid == 14:
        refid, = struct.unpack_from('<i', data, len(data) - 4)
        out.append('R%d' % refid)
    if rid == 15:
        ver, start, stop, step, t = struct.unpack_from('<iiiid', data, 0)
        out.append('S%d,%d,%d,%d,%r,%s,%s' % (ver, start, stop, step, t, data[24:33].hex(), data[33:42].hex()))
assert pos == len(body)
print(' '.join(out))
)PY";
  int rc = 0;
  // Runs the script with the file path as argv[1]; rc receives the exit code, and the return value
  // is the printed text.
  const std::string got = test::RunPython(dir.path(), script, {dir.str("scan.bnd")}, rc);
  ASSERT_EQ(rc, 0) << got;
  // Byte 40 of each peak record is isManual, which is 1 only for the 104.0 row. Each identity
  // record ends with REFID equal to its peak's kHz, and p101 is followed by no 14 record.
  const std::string want =
      "10:16 P87500,20 10:16 P87510,21.5 10:16 P87520,19.25 11:16 11:16 "
      "12:56 K98100,60,0,000000000000000000000000000000 14:45 R98100 "
      "12:56 K101300,45,0,000000000000000000000000000000 "
      "13:56 K98100,60,0,000000000000000000000000000000 14:45 R98100 "
      "13:56 K104000,30,1,000000000000000000000000000000 14:45 R104000 "
      "15:42 S1,87500,108000,10,46005.5,00300702f00a4e0000,010b1e0f7b00450000\n";
  EXPECT_EQ(got, want);
}

// A file from an independent writer loads with its curves, rows and description.
TEST(BandDataFile, LoadsAFileOfAnIndependentWriter) {
  test::TempDir dir;
  // Peak records are 56 bytes, built from ten floats, the manual byte, 7 pad bytes and a 64-bit
  // field. The unaligned X is x + 2, and each identity ends with its REFID.
  const char* script = R"PY(
import struct, sys, zlib
def peak(x, y, manual):
    return struct.pack('<10fB7xQ', x, y, x + 2, y, 0, 0, 0, 0, 0, 0, manual, 0)
def info(pi, ps, refid):
    ps = ps.encode('latin-1')
    return (struct.pack('<iHB', pi, 3, 2) + struct.pack('<i', len(ps)) + ps +
            struct.pack('<i', 0) + struct.pack('<i', 0) + struct.pack('<i', 1) + bytes([5, 2]) +
            struct.pack('<i', refid))
recs = [(10, struct.pack('<dd', 88000, 30.5)), (10, struct.pack('<dd', 88100, 31.5)),
        (11, struct.pack('<dd', 88000, 30.0)),
        (12, peak(88100, 31.5, 0)), (14, info(0x1111, 'FIRST', 88100)),
        (13, peak(88100, 31.5, 0)), (14, info(0x2222, 'SECOND', 88100)),
        (13, peak(90000, 12.0, 0)),
        (15, struct.pack('<iiiid', 1, 88000, 90000, 100, 45000.25) + bytes(9) + bytes(9))]
body = b'BANDANALYZE4' + struct.pack('<I', len(recs))
for rid, data in recs:
    body += struct.pack('<ii', rid, len(data)) + data
open(sys.argv[1], 'wb').write(b'BANDANALYZE4' + zlib.compress(body))
)PY";
  int rc = 0;
  const std::string out = test::RunPython(dir.path(), script, {dir.str("py.bnd")}, rc);
  ASSERT_EQ(rc, 0) << out;
  TBandDataFile f;
  ASSERT_TRUE(f.LoadFromFile(dir.str("py.bnd")));
  EXPECT_EQ(f.Points(brScanPoint), (std::vector<TBandPoint>{{88000, 30.5}, {88100, 31.5}}));
  EXPECT_EQ(f.Points(brSmoothPoint), (std::vector<TBandPoint>{{88000, 30.0}}));
  const TBandPeaks b = f.Peaks();
  // 88100 appears as one merged peak, and 90000 is a row without an identity.
  ASSERT_EQ(b.peaks.size(), 2u);
  // Both identities name 88100; the later one, SECOND, which belongs to the row, wins, as in the
  // round trip.
  EXPECT_EQ(b.peaks[0].Info->PS, "SECOND");
  EXPECT_EQ(b.peaks[0].Info->Stereo, 2);
  EXPECT_EQ(b.peaks[0].Info->AF.size(), 1u);
  // x + 2 as packed by the script's peak().
  EXPECT_EQ(b.peaks[0].ValueUnAligned.X, 88102.f);
  EXPECT_EQ(b.peaks[1].Value.X, 90000.f);
  EXPECT_EQ(b.peaks[1].Info, nullptr);
  ASSERT_EQ(b.scanInfos.size(), 1u);
  EXPECT_EQ(b.scanInfos[0].Step, 100);
  EXPECT_EQ(b.scanInfos[0].Time, 45000.25);
}

}  // namespace
}  // namespace zk::files
