// Antenna profiles: the factor curve, the profile stream and the CSV files.
#include <gtest/gtest.h>

#include <fstream>

#include "core/byte_reader.h"
#include "data/settings/antenna.h"
#include "support/python_runner.h"
#include "support/temp_dir.h"

namespace zk {
namespace {

// Factors are thousandths of a dB, so 10000 gives 10.0. Between points the value is linear, and
// outside them the slope of the end pair continues: 4 dB per 2000 kHz, so 104000 gives 14 + 4 = 18
// and 98000 gives 10 - 4 = 6.
TEST(Antenna, FactorCurveInterpolatesAndExtrapolates) {
  TAntenna a(1);
  a.isFlat = false;
  a.AddPoint(102000, 14000);
  a.AddPoint(100000, 10000);  // sorted on insertion
  struct Case {
    int32_t freq;
    double db;
  };
  for (const auto& [freq, db] : {Case{101000, 12.0}, Case{104000, 18.0}, Case{98000, 6.0}, Case{102000, 14.0},
                                 Case{100000, 10.0}}) {
    EXPECT_DOUBLE_EQ(a.CalcRFStrength(freq), db) << freq;
  }
  // EXPECT_EQ rather than DOUBLE_EQ: a frequency on a point must return its factor without going
  // through the slope.
  EXPECT_EQ(a.CalcRFStrength(102000), 14.0);  // exactly, not by the slope

  TAntenna one(2);
  one.isFlat = false;
  one.AddPoint(98000, -2500);
  for (int32_t f : {87000, 98000, 108000}) EXPECT_DOUBLE_EQ(one.CalcRFStrength(f), -2.5);

  TAntenna none(3);
  none.isFlat = false;
  EXPECT_EQ(none.CalcRFStrength(98000), 0.0);

  TAntenna flat(4);  // flat when created, whatever its points
  flat.FlatFactor = 7.25;
  flat.AddPoint(98000, 1000);
  EXPECT_EQ(flat.CalcRFStrength(90000), 7.25);

  // With two points at one frequency, the first exact match wins. Beyond them the slope is taken
  // as 0, so 99000 gives the later factor, 3.0.
  TAntenna same(5);
  same.isFlat = false;
  same.AddPoint(98000, 1000);
  same.AddPoint(98000, 3000);
  EXPECT_DOUBLE_EQ(same.CalcRFStrength(98000), 1.0);  // the first exact match
  EXPECT_DOUBLE_EQ(same.CalcRFStrength(99000), 3.0);  // slope 0 between equal frequencies
}

// IDs start at 1 and the default name carries the ID. Exchange swaps list positions but not IDs,
// and lookups by an index or ID out of range return null.
TEST(Antenna, ManagerBasics) {
  TAntennaManager m;
  TAntenna* a = m.AddAntenna();
  TAntenna* b = m.AddAntenna();
  EXPECT_EQ(a->ID(), 1);
  EXPECT_EQ(b->Name, "Antenna Profile 2");
  EXPECT_TRUE(b->isFlat);
  m.Exchange(a, b);
  EXPECT_EQ(m.GetAntenna(0), b);
  EXPECT_EQ(m.GetAntennaByID(1), a);
  EXPECT_EQ(m.GetAntennaByID(9), nullptr);
  EXPECT_EQ(m.GetAntenna(2), nullptr);
  a->isFlat = false;
  a->AddPoint(90000, 1500);
  TAntennaManager copy;
  copy.Assign(&m);
  EXPECT_EQ(copy.AntennaEnum, 5);  // the source's 3, then one per profile copied
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetAntenna(1)->ID(), 1);
  EXPECT_EQ(copy.GetAntenna(1)->GetFactorPointF(90000)->Factor, 1500);
  m.RemoveAntenna(a);
  EXPECT_EQ(m.Count(), 1);
  m.Clear();
  // Clear restarts the ID counter at 1.
  EXPECT_EQ(m.AntennaEnum, 1);
}

// Sets the next ID to 4 instead of the 3 that two AddAntenna calls leave, so the tests see the
// stored value is used.
std::vector<uint8_t> sampleStream(TAntennaManager& m) {
  TAntenna* a = m.AddAntenna();
  a->Name = "Dipol \xC3\xBC";
  a->isFlat = false;
  a->AddPoint(88000, -1250);
  a->AddPoint(107000, 2500);
  TAntenna* b = m.AddAntenna();
  b->FlatFactor = 3.5;
  m.AntennaEnum = 4;
  return m.SaveToStream();
}

TEST(Antenna, StreamRoundTripContinuesTheIDs) {
  TAntennaManager m;
  const auto bytes = sampleStream(m);
  TAntennaManager back;
  const auto r = back.LoadFromStream(bytes);
  EXPECT_TRUE(r.complete) << r.error;
  EXPECT_EQ(r.profilesRead, 2);
  // Each profile is created with the next ID before its stored ID is set, so the counter is the
  // stored 4 plus two profiles, 6.
  EXPECT_EQ(back.AntennaEnum, 6);
  EXPECT_EQ(back.AddAntenna()->ID(), 6);
  EXPECT_EQ(back.GetAntenna(0)->Name, "Dipol \xC3\xBC");
  EXPECT_FALSE(back.GetAntenna(0)->isFlat);
  EXPECT_EQ(back.GetAntenna(0)->GetFactorPoint(1)->Factor, 2500);
  EXPECT_EQ(back.GetAntenna(1)->FlatFactor, 3.5);
  EXPECT_EQ(back.GetAntenna(1)->ID(), 2);

  // The fixed layout: next ID, count, then ID, name length in bytes, UTF-16LE.
  ByteReader rd(bytes);
  EXPECT_EQ(rd.le<int32_t>(), 4);
  EXPECT_EQ(rd.le<int32_t>(), 2);
  EXPECT_EQ(rd.le<int32_t>(), 1);
  // 14 is the byte length of the name in UTF-16LE, two bytes per code unit.
  EXPECT_EQ(rd.le<int32_t>(), 14);
  EXPECT_EQ(rd.le<uint16_t>(), 'D');
}

TEST(Antenna, AnEmptyStoredNameKeepsTheDefaultOfTheNewProfile) {
  ByteWriter w;
  w.le<int32_t>(7).le<int32_t>(1);
  w.le<int32_t>(3).le<int32_t>(0).le<uint8_t>(1).le<double>(0.0).le<int32_t>(0);
  TAntennaManager m;
  EXPECT_TRUE(m.LoadFromStream(w.data()).complete);
  EXPECT_EQ(m.GetAntenna(0)->ID(), 3);
  EXPECT_EQ(m.GetAntenna(0)->Name, "Antenna Profile 7");  // the ID it was created with
  EXPECT_EQ(m.AntennaEnum, 8);
}

// Whatever the cut, reading never faults and keeps exactly the profiles that
// are complete; the next ID never collides with one of them.
TEST(Antenna, EveryPrefixOfAStreamKeepsItsCompleteProfiles) {
  TAntennaManager m;
  const auto bytes = sampleStream(m);
  // 8 for the next ID and count, then ID 4, name length 4, name 14, flat flag 1, flat factor 8,
  // point count 4 and two points of 8 each: 59 bytes.
  const size_t firstEnd = 8 + 4 + 4 + 14 + 1 + 8 + 4 + 16;
  for (size_t n = 0; n <= bytes.size(); ++n) {
    TAntennaManager back;
    back.AddAntenna();  // replaced by the load
    const auto r = back.LoadFromStream({bytes.data(), n});
    // A cut stream keeps the first profile only once all 59 of its bytes are present, and it is
    // never complete.
    const int expected = n == bytes.size() ? 2 : n >= firstEnd ? 1 : 0;
    EXPECT_EQ(back.Count(), expected) << n;
    EXPECT_EQ(r.profilesRead, expected) << n;
    EXPECT_EQ(r.complete, n == bytes.size()) << n;
    EXPECT_EQ(r.error.empty(), r.complete) << n;
    for (int i = 0; i < back.Count(); ++i) EXPECT_GT(back.AntennaEnum, back.GetAntenna(i)->ID());
    EXPECT_GE(back.AntennaEnum, 1);
  }
}

// Each case sets one length that is invalid or that the remaining bytes cannot hold. An odd name
// length of 3 cannot be UTF-16, while 0x7FFFFFFE name bytes, or 0x10000000 points of 8 bytes, lie
// past the end. Negative lengths and counts are invalid. Each case must fail with a message and
// leave no profile.
TEST(Antenna, DamagedStreamsAreRefusedBeforeAllocating) {
  auto header = [](int32_t next, int32_t count, int32_t id, int32_t nameLen) {
    ByteWriter w;
    w.le<int32_t>(next).le<int32_t>(count).le<int32_t>(id).le<int32_t>(nameLen);
    return w;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto odd = header(1, 1, 1, 3);
  odd.bytes("abcd", 4);
  auto hugeName = header(1, 1, 1, 0x7FFFFFFE);
  auto negName = header(1, 1, 1, -2);
  auto hugePoints = header(1, 1, 1, 0);
  hugePoints.le<uint8_t>(0).le<double>(0).le<int32_t>(0x10000000).le<int32_t>(1).le<int32_t>(2);
  ByteWriter negCount;
  negCount.le<int32_t>(1).le<int32_t>(-1);
  for (const auto& c : {Case{"odd name length", odd.take()}, Case{"name beyond the end", hugeName.take()},
                        Case{"negative name length", negName.take()}, Case{"points beyond the end", hugePoints.take()},
                        Case{"negative profile count", negCount.take()}}) {
    TAntennaManager m;
    const auto r = m.LoadFromStream(c.bytes);
    EXPECT_FALSE(r.complete) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_EQ(m.Count(), 0) << c.what;
  }
}

TEST(Antenna, NextIDStaysAboveTheLoadedIDs) {
  ByteWriter w;
  w.le<int32_t>(0).le<int32_t>(1);  // a stored next ID of 0 would hand out "no profile"
  w.le<int32_t>(10).le<int32_t>(0).le<uint8_t>(1).le<double>(0.0).le<int32_t>(0);
  TAntennaManager m;
  m.LoadFromStream(w.data());
  // The next ID is raised to one above the largest loaded ID, 10 + 1.
  EXPECT_EQ(m.AntennaEnum, 11);
  ByteWriter empty;
  empty.le<int32_t>(-3).le<int32_t>(0);
  m.LoadFromStream(empty.data());
  // A negative stored next ID with no profiles falls back to 1.
  EXPECT_EQ(m.AntennaEnum, 1);

  // The largest ID has no successor: new profiles take the first free IDs.
  ByteWriter top;
  top.le<int32_t>(INT32_MAX).le<int32_t>(2);
  for (int32_t id : {1, INT32_MAX}) top.le<int32_t>(id).le<int32_t>(0).le<uint8_t>(1).le<double>(0.0).le<int32_t>(0);
  EXPECT_TRUE(m.LoadFromStream(top.data()).complete);
  // INT32_MAX has no successor, so the counter takes the first ID not in use, 2.
  EXPECT_EQ(m.AntennaEnum, 2);
  EXPECT_EQ(m.AddAntenna()->ID(), 2);
  m.AntennaEnum = INT32_MAX;
  m.RemoveAntenna(m.GetAntennaByID(INT32_MAX));
  // With the counter at INT32_MAX and that ID freed, the new profile takes it, and the counter
  // moves to the first free ID after 1 and 2, which is 3.
  EXPECT_EQ(m.AddAntenna()->ID(), INT32_MAX);
  EXPECT_EQ(m.AntennaEnum, 3);
}

// The first line ends with the character code of the decimal separator: 46 for '.' and 44 for ','.
// Then come a header and one CRLF line per point, in MHz with two decimals and dB with three,
// split by ';'. So 98550 kHz is 98.55 and 1234 thousandths is 1.234.
TEST(Antenna, CsvExportIsReadByPythonsCsvModule) {
  TAntenna a(1);
  a.isFlat = false;
  a.AddPoint(88000, -1250);
  a.AddPoint(98550, 1234);
  const std::string text = ExportAntennaCSV(a, '.');
  EXPECT_EQ(text, "R00:59:46\r\nFREQ,FACTOR\r\n88.00;-1.250\r\n98.55;1.234\r\n");
  EXPECT_EQ(ExportAntennaCSV(a, ',').substr(0, 11), "R00:59:44\r\n");
  EXPECT_NE(ExportAntennaCSV(a, ',').find("98,55;1,234\r\n"), std::string::npos);

  test::TempDir dir;
  const std::string path = dir.str("Dipole.csv");
  ASSERT_TRUE(ExportAntennaCSVFile(a, path, '.').ok);
  int rc = -1;
  const std::string out = test::RunPython(dir.path(), R"(
import csv, sys
raw = open(sys.argv[1], 'rb').read()
assert not raw.startswith(b'\xef\xbb\xbf')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, delimiter=';'))
print(rows[0][0])
for r in rows[2:]:
    print(float(r[0]), float(r[1]))
)",
                                          {path}, rc);
  // A negative code or 127 means Python could not be started, so the test is skipped rather than
  // failed.
  if (rc < 0 || rc == 127) GTEST_SKIP() << "python3 is not available";
  EXPECT_EQ(rc, 0) << out;
  EXPECT_EQ(out, "R00:59:46\n88.0 -1.25\n98.55 1.234\n");
}

// The first line needs three colon-separated fields with digits after the leading character. A bad
// middle field, the code of the field delimiter (59 for ';'), leaves the body unread, while a bad
// third field still reads it. The profile is named after the file with the next ID, 6.
TEST(Antenna, CsvImportFirstLineTable) {
  struct Case {
    const char* first;
    bool ok;
    int points;  // of the body "98.5;1.5"
  };
  for (const auto& c : {Case{"R00:59:46", true, 1}, Case{"X12:59:46", true, 1}, Case{"R00:59", false, 0},
                        Case{"R00:59:46:1", false, 0}, Case{"R:59:46", false, 0}, Case{"R-1:59:46", false, 0},
                        Case{"Rab:59:46", false, 0}, Case{"", false, 0},
                        Case{"R00:xx:46", true, 0},  // delimiter falls back to a blank
                        Case{"R00:59:yy", true, 1}}) {
    TAntennaManager m;
    m.AntennaEnum = 6;
    const auto r = ImportAntennaCSV(m, "f.csv", std::string(c.first) + "\r\nFREQ,FACTOR\r\n98.5;1.5\r\n");
    EXPECT_EQ(r.ok(), c.ok) << c.first;
    if (!c.ok) {
      EXPECT_EQ(r.error, "Incompatible file format!");
      EXPECT_EQ(m.Count(), 0);
      continue;
    }
    EXPECT_EQ(r.antenna->Name, "f.csv [6]");
    EXPECT_FALSE(r.antenna->isFlat);
    EXPECT_EQ(r.antenna->PointCount(), c.points) << c.first;
  }
  TAntennaManager m;
  EXPECT_FALSE(ImportAntennaCSV(m, "empty.csv", "").ok());
}

// A UTF-8 byte order mark and LF line ends are accepted. MHz become kHz and dB become thousandths,
// rounded, so 64.10 gives 64100. Lines that are not two numbers, use ',' as the decimal, or exceed
// int32_t in kHz (as 9e9 MHz does) are skipped.
TEST(Antenna, CsvImportRoundsAndSkipsWhatIsNotTwoNumbers) {
  TAntennaManager m;
  const auto r = ImportAntennaCSV(m, "x.csv",
                                  "\xEF\xBB\xBFR00:59:46\nFREQ,FACTOR\n"
                                  "1.234;64.10\n"      // rounded, not truncated
                                  "\"99.0\" ; -0.5\n"  // quotes and blanks
                                  "100.0 2.0\n"        // a blank separates too
                                  "101.0;2.0;3\n"      // three fields
                                  "abc;1\n"
                                  "102,0;1\n"          // wrong separator
                                  "9e9;1\n"            // does not fit
                                  "\n");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.antenna->PointCount(), 3);
  EXPECT_EQ(r.antenna->GetFactorPoint(0)->Freq, 1234);
  EXPECT_EQ(r.antenna->GetFactorPoint(0)->Factor, 64100);
  EXPECT_EQ(r.antenna->GetFactorPoint(1)->Freq, 99000);
  EXPECT_EQ(r.antenna->GetFactorPoint(1)->Factor, -500);
  EXPECT_EQ(r.antenna->GetFactorPoint(2)->Freq, 100000);

  // A factor of 1234 thousandths survives export and import.
  TAntenna a(1);
  a.isFlat = false;
  a.AddPoint(98000, 1234);
  for (char sep : {'.', ','}) {
    const auto back = ImportAntennaCSV(m, "y.csv", ExportAntennaCSV(a, sep));
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.antenna->PointCount(), 1);
    EXPECT_EQ(back.antenna->GetFactorPoint(0)->Factor, 1234) << sep;
    EXPECT_EQ(back.antenna->GetFactorPoint(0)->Freq, 98000) << sep;
  }
}

// Points are sorted stably by frequency: 90 (2), 95 (4), then the two at 100 in file order, 1 and
// then 3.
TEST(Antenna, CsvImportSortsByFrequencyKeepingTheFileOrderOfEqualOnes) {
  TAntennaManager m;
  const auto r = ImportAntennaCSV(m, "s.csv", "R00:59:46\nFREQ,FACTOR\n100;1\n90;2\n100;3\n95;4\n");
  ASSERT_TRUE(r.ok());
  std::string order;
  for (int i = 0; i < r.antenna->PointCount(); ++i) order += std::to_string(r.antenna->GetFactorPoint(i)->Factor / 1000);
  EXPECT_EQ(order, "2413");
}

// The profile is named after the file name without its folder, plus the ID. A missing file or
// folder makes the call fail rather than throw.
TEST(Antenna, CsvFileImportNamesTheProfileAfterTheFile) {
  test::TempDir dir;
  std::ofstream(dir.str("Mast 3.csv"), std::ios::binary) << "R00:59:46\r\nFREQ,FACTOR\r\n90.00;1.000\r\n";
  TAntennaManager m;
  const auto r = ImportAntennaCSVFile(m, dir.str("Mast 3.csv"));
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.antenna->Name, "Mast 3.csv [1]");
  EXPECT_FALSE(ImportAntennaCSVFile(m, dir.str("missing.csv")).ok());
  EXPECT_FALSE(ExportAntennaCSVFile(*r.antenna, dir.str("no/such/folder/x.csv"), '.').ok);
}

}  // namespace
}  // namespace zk
