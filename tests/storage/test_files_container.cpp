// The typed-record container: file layout, signature rules, damaged bodies
// and the record list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/endian.h"
#include "core/files.h"
#include "core/zlib_stream.h"
#include "storage/files/custom_data_file.h"
#include "support/temp_dir.h"

namespace zk::files {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters as they are, with no length prefix and no terminating zero, which is how
// signatures appear both outside and inside the compressed body.
Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A body as the format describes it: signature, count, records.
struct BodyBuilder {
  Bytes b;
  explicit BodyBuilder(std::string_view sig) : b(bytesOf(sig)) {}
  // Appends the value as four little-endian bytes, so u32(2) adds 02 00 00 00.
  BodyBuilder& u32(uint32_t v) {
    uint8_t t[4];
    writeLE<uint32_t>(t, v);
    b.insert(b.end(), t, t + 4);
    return *this;
  }
  // Negative values go in as their two's-complement bit pattern: i32(-3) adds FD FF FF FF.
  BodyBuilder& i32(int32_t v) { return u32(uint32_t(v)); }
  BodyBuilder& raw(const Bytes& d) {
    b.insert(b.end(), d.begin(), d.end());
    return *this;
  }
};

// The outer signature stays uncompressed; the body after it, which repeats the signature, is
// zlib-compressed.
Bytes fileOf(std::string_view sig, const Bytes& body) {
  Bytes f = bytesOf(sig);
  const Bytes z = CompressStream(body);
  f.insert(f.end(), z.begin(), z.end());
  return f;
}

// A container preloaded with one known record, to see that failed loads
// leave it alone.
void expectUntouched(const TCustomDataFile& f) {
  ASSERT_EQ(f.RecCount(), 1);
  EXPECT_EQ(f.GetRecord(0)->ID, 77);
  EXPECT_EQ(f.GetRecord(0)->Data, (Bytes{1, 2, 3}));
}

TEST(FilesContainer, SavesTheDocumentedLayout) {
  TCustomDataFile f("ZKGROUP3", "grp");
  std::vector<std::pair<int32_t, int32_t>> progress;
  // The callback gets the container, the record total and the zero-based index of the record being
  // written, once per record.
  f.OnProgress = [&](TCustomDataFile& s, int32_t n, int32_t i) {
    EXPECT_EQ(&s, &f);
    progress.emplace_back(n, i);
  };
  f.AddRecord(5, Bytes{0xAA, 0xBB});
  f.AddRecord(-3, Bytes{});  // DataSize 0: ID and size only
  // Prefilled so the check shows that saving replaces the buffer's content instead of appending to
  // it.
  Bytes out = bytesOf("old content that must go away entirely");
  f.SaveToStream(out);

  ASSERT_GE(out.size(), 9u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 8), "ZKGROUP3");
  EXPECT_EQ(out[8], 0x78);  // a default-level zlib stream follows
  // The compressed stream starts right after the 8 signature bytes of "ZKGROUP3".
  const Bytes body = DecompressStream(std::span(out).subspan(8));
  // Body order: signature, record count, then per record its ID, its data size and the data; the
  // empty record ends after its size of 0.
  const Bytes want = BodyBuilder("ZKGROUP3").u32(2).i32(5).i32(2).raw({0xAA, 0xBB}).i32(-3).i32(0).b;
  EXPECT_EQ(body, want);
  EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}, {2, 1}}));

  TCustomDataFile g("ZKGROUP3", "");
  ASSERT_TRUE(g.LoadFromStream(out));
  ASSERT_EQ(g.RecCount(), 2);
  EXPECT_EQ(g.GetRecord(0)->ID, 5);
  EXPECT_EQ(g.GetRecord(0)->Data, (Bytes{0xAA, 0xBB}));
  EXPECT_EQ(g.GetRecord(1)->ID, -3);
  EXPECT_EQ(g.GetRecord(1)->DataSize(), 0);
}

TEST(FilesContainer, EmptyContainerRoundTrips) {
  TCustomDataFile f("BANDANALYZE4", "bnd");
  Bytes out;
  f.SaveToStream(out);
  // 12 is the length of "BANDANALYZE4"; an empty container still writes a count of 0.
  EXPECT_EQ(DecompressStream(std::span(out).subspan(12)), BodyBuilder("BANDANALYZE4").u32(0).b);
  // The preloaded record shows that a successful load replaces what the container held.
  TCustomDataFile g;
  g.AddRecord(77, Bytes{1, 2, 3});
  ASSERT_TRUE(g.LoadFromStream(out));  // empty signature: found in the file
  EXPECT_EQ(g.Signature, "BANDANALYZE4");
  EXPECT_EQ(g.RecCount(), 0);
}

TEST(FilesContainer, SignatureRules) {
  TCustomDataFile src("ZKGROUP3", "grp");
  src.AddRecord(1, Bytes(36, 0x11));
  Bytes file;
  src.SaveToStream(file);

  TCustomDataFile found;  // empty signature: taken from the file
  ASSERT_TRUE(found.LoadFromStream(file));
  EXPECT_EQ(found.Signature, "ZKGROUP3");
  EXPECT_EQ(found.RecCount(), 1);

  TCustomDataFile other("ZKGROUP2", "");
  other.AddRecord(77, Bytes{1, 2, 3});
  // A signature mismatch is reported by returning false, not by throwing, and the records stay.
  EXPECT_FALSE(other.LoadFromStream(file));
  expectUntouched(other);
  EXPECT_EQ(other.Signature, "ZKGROUP2");

  // The outer signature matches but the body carries another one.
  TCustomDataFile inner("ABCD", "");
  inner.AddRecord(77, Bytes{1, 2, 3});
  // Both signatures are compared: the outer one matches, the inner "ABCX" does not, so the load
  // returns false.
  EXPECT_FALSE(inner.LoadFromStream(fileOf("ABCD", BodyBuilder("ABCX").u32(0).b)));
  expectUntouched(inner);

  // Discovery stops at a 0 byte as well as at "x".
  TCustomDataFile zero;
  // Discovery reads "AB" up to the 0 byte; nothing follows it, so decompression fails.
  Bytes z = bytesOf("AB");
  z.push_back(0);
  EXPECT_THROW(zero.LoadFromStream(z), ZlibError);  // what follows is no zlib stream
  // The discovered signature is kept even though the load then throws.
  EXPECT_EQ(zero.Signature, "AB");
}

TEST(FilesContainer, LongSignatureStopsAt255BytesAndTheBodyFails) {
  TCustomDataFile f;
  f.AddRecord(77, Bytes{1, 2, 3});
  // Discovery takes at most 255 bytes; the remaining 45 'A' bytes are read as the compressed body
  // and fail.
  const Bytes file(300, 'A');
  EXPECT_THROW(f.LoadFromStream(file), ZlibError);
  EXPECT_EQ(f.Signature, std::string(255, 'A'));
  expectUntouched(f);
}

TEST(FilesContainer, DamagedBodiesChangeNothing) {
  struct Case {
    const char* what;
    Bytes body;
  };
  // Each body declares more than it holds: two bytes where the count belongs, 0xFFFFFFFF records
  // with none present, a size field of two bytes, a size of -1, 100 bytes declared with 99
  // present, and a second record declaring 4 bytes with 2 present.
  const Case cases[] = {
      {"no count", BodyBuilder("SIG").raw({1, 0}).b},
      {"count beyond the data", BodyBuilder("SIG").u32(0xFFFFFFFF).b},
      {"record header cut", BodyBuilder("SIG").u32(1).i32(9).raw({4, 0}).b},
      {"negative size", BodyBuilder("SIG").u32(1).i32(9).i32(-1).raw(Bytes(8, 0)).b},
      {"size beyond the data", BodyBuilder("SIG").u32(1).i32(9).i32(100).raw(Bytes(99, 0)).b},
      {"second record cut", BodyBuilder("SIG").u32(2).i32(1).i32(1).raw({5}).i32(2).i32(4).raw({1, 2}).b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCustomDataFile f("SIG", "");
    f.AddRecord(77, Bytes{1, 2, 3});
    // Malformed records throw DataFileError, unlike a signature mismatch, which returns false.
    EXPECT_THROW(f.LoadFromStream(fileOf("SIG", c.body)), DataFileError);
    expectUntouched(f);
  }

  // A compressed body cut short is a zlib error.
  Bytes file = fileOf("SIG", BodyBuilder("SIG").u32(1).i32(1).i32(1000).raw(Bytes(1000, 7)).b);
  // The zlib trailer is 4 bytes, so cutting 6 also removes compressed data.
  file.resize(file.size() - 6);
  TCustomDataFile f("SIG", "");
  f.AddRecord(77, Bytes{1, 2, 3});
  EXPECT_THROW(f.LoadFromStream(file), ZlibError);
  expectUntouched(f);
}

TEST(FilesContainer, DecompressionBombIsRefusedAtTheCap) {
  // 16 MiB of zeros packs into about 16 KiB.
  const Bytes body = BodyBuilder("SIG").u32(1).i32(1).i32(16 << 20).raw(Bytes(size_t(16) << 20, 0)).b;
  const Bytes file = fileOf("SIG", body);
  // The input itself is small, so only the decompressed-size cap can refuse it.
  ASSERT_LT(file.size(), 1u << 20);
  TCustomDataFile f("SIG", "");
  f.AddRecord(77, Bytes{1, 2, 3});
  // The second argument caps the decompressed size at 1 MiB, well below this body.
  EXPECT_THROW(f.LoadFromStream(file, 1 << 20), ZlibError);
  expectUntouched(f);
  ASSERT_TRUE(f.LoadFromStream(file));  // the default cap holds it
  EXPECT_EQ(f.GetRecord(0)->DataSize(), 16 << 20);
}

TEST(FilesContainer, RecordList) {
  TCustomDataFile f("S", "");
  auto* a = f.AddRecord(1, Bytes{1});
  auto* b = f.AddRecord(2, Bytes{2});
  auto* c = f.AddRecord(1, Bytes{3});
  auto* blank = f.AddRecord();
  EXPECT_EQ(blank->ID, 0);
  EXPECT_EQ(blank->DataSize(), 0);
  // Indices outside 0..RecCount()-1 give nullptr rather than throwing.
  EXPECT_EQ(f.GetRecord(-1), nullptr);
  EXPECT_EQ(f.GetRecord(f.RecCount()), nullptr);
  // IDs need not be unique; a and c share ID 1 and the first in list order is returned.
  EXPECT_EQ(f.FindRecordByID(1), a);
  EXPECT_EQ(f.FindRecordByID(9), nullptr);
  EXPECT_EQ(f.FindRecordsByID(1), (std::vector<TCustomFileRecord*>{a, c}));
  // Passing the address of b's data buffer finds b; nullptr finds nothing.
  EXPECT_EQ(f.FindRecordByData(b->Data.data()), b);
  EXPECT_EQ(f.FindRecordByData(nullptr), nullptr);

  // Swapping exchanges list positions: a was at 0 and c at 2.
  f.ExchangeRecord(a, c);
  EXPECT_EQ(f.GetRecord(0), c);
  EXPECT_EQ(f.GetRecord(2), a);
  TCustomFileRecord stranger;
  // A record not in the list is ignored by both calls, so the count stays 4.
  f.ExchangeRecord(a, &stranger);
  f.DelRecord(&stranger);
  EXPECT_EQ(f.RecCount(), 4);
  f.DelRecord(b);
  EXPECT_EQ(f.RecCount(), 3);
  EXPECT_EQ(f.FindRecordByID(2), nullptr);
  // Clearing drops the records but keeps the signature.
  f.Clear();
  EXPECT_EQ(f.RecCount(), 0);
  EXPECT_EQ(f.Signature, "S");
}

TEST(FilesContainer, FilesAndTheirErrors) {
  test::TempDir dir;
  TCustomDataFile f("CAMPAIGNDATA10.2", "cgn");
  f.AddRecord(2, Bytes(1700, 9));
  f.SaveToFile(dir.str("a.cgn"));
  TCustomDataFile g("CAMPAIGNDATA10.2", "cgn");
  ASSERT_TRUE(g.LoadFromFile(dir.str("a.cgn")));
  EXPECT_EQ(g.GetRecord(0)->Data, Bytes(1700, 9));

  // A missing file is thrown as FileError whose message carries the system's "No such file" text.
  try {
    g.LoadFromFile(dir.str("missing.cgn"));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
  try {
    f.SaveToFile(dir.str("no/such/folder/a.cgn"));
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
  }
  // The failed load left g's one record in place.
  EXPECT_EQ(g.RecCount(), 1);
}

TEST(FilesContainer, ScanInfoLayout) {
  TScanInfo s;
  s.Ver = 4;
  s.Start = 87500;
  s.Stop = 108000;
  s.Step = -100;
  s.Time = 46000.5;
  s.Lat.dd = 48;
  s.Lat.dir = 'N';
  s.Lon.ms = 0x1234;
  s.Lon.dir = 'E';
  // The buffer starts zeroed so the bytes that store() leaves unset compare equal in the round
  // trip below.
  uint8_t b[TScanInfo::kSize] = {};
  s.store(b);
  // Fields sit at fixed little-endian offsets, some unaligned: Start at 4, Step at 12, Time as a
  // double at 16, Lat.dd at 25, Lat.dir at 30, Lon.ms at 37, Lon.dir at 39.
  EXPECT_EQ(readLE<int32_t>(b + 4), 87500);
  EXPECT_EQ(readLE<int32_t>(b + 12), -100);
  EXPECT_EQ(readLE<double>(b + 16), 46000.5);
  EXPECT_EQ(b[25], 48);
  EXPECT_EQ(b[30], 'N');
  EXPECT_EQ(readLE<uint16_t>(b + 37), 0x1234);
  EXPECT_EQ(b[39], 'E');
  // Loading and storing again must reproduce every byte.
  const TScanInfo t = TScanInfo::load(b);
  uint8_t c[TScanInfo::kSize] = {};
  t.store(c);
  EXPECT_EQ(0, std::memcmp(b, c, sizeof b));
}

}  // namespace
}  // namespace zk::files
