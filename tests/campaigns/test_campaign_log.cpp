// Campaign log blobs byte for byte, their reader against malformed input,
// the rows LogCampaignEvent stores in the embedded database, and an outside
// reader (Python's struct over isql's output) of the stored blobs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "campaign_test_util.h"
#include "campaigns/campaign_log.h"
#include "campaigns/campaign_model.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "support/python_runner.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using T = TCampaignType;
using Bytes = std::vector<uint8_t>;

// Golden bytes are composed at the offsets of the stored layouts, apart from
// the encoder's sequential writes.
struct Golden {
  // Output buffer that starts all zero, so any byte a test leaves unset, padding and reserved
  // space included, is expected to be zero in the encoded blob.
  Bytes b;
  explicit Golden(size_t n) : b(n, 0) {}
  // Writes v as four little-endian bytes at offset at, e.g. 98500 = 0x000180C4 gives C4 80 01 00;
  // vector::at throws out_of_range if the golden was sized too small.
  void i32(size_t at, int32_t v) {
    for (int k = 0; k < 4; ++k) b.at(at + k) = uint8_t(uint32_t(v) >> (8 * k));
  }
  // Copies the double's IEEE bit pattern and lays it out little-endian, so the expectation does
  // not depend on the host's byte order.
  void f64(size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int k = 0; k < 8; ++k) b.at(at + k) = uint8_t(u >> (8 * k));
  }
  // Writes the listed bytes one after another from offset at, for fields stored as byte runs such
  // as the nine-byte time and coordinate records.
  void raw(size_t at, std::initializer_list<uint8_t> v) {
    for (uint8_t x : v) b.at(at++) = x;
  }
};

// Turns pairs of hex digits into bytes, e.g. "0A64" gives {0x0A, 0x64}; an odd trailing digit is
// dropped by the i + 1 bound, and a non-hex pair makes stoi throw.
Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Copies a span into a vector so EXPECT_EQ compares contents and can print both sides on a
// mismatch.
Bytes toVec(std::span<const uint8_t> s) { return Bytes(s.begin(), s.end()); }

// A pool with every kind of field set; its pad and reserved bytes hold
// garbage that must never reach a blob.
TSchedulerDataPool samplePool() {
  TSchedulerDataPool p;
  FPart& f = p.FP;
  f.Freq = 98500;
  f.vMPX = 1.5;
  f.vRF = 55.25;
  f.vIFBW = 100.0;
  f.Stereo = 1;
  // The fill values 0xBB, 0xAA, 0xCC and 0xDD differ from each other, so a golden mismatch shows
  // which gap leaked into the blob.
  std::memset(f.pad0, 0xBB, sizeof f.pad0);
  std::memset(f.Reserved, 0xAA, sizeof f.Reserved);
  f.pad1[0] = 0xCC;
  std::memset(f.pad2, 0xDD, sizeof f.pad2);
  // Stored as nine bytes in field order, with the four-digit field as two little-endian bytes; the
  // golden writes them at offset 148.
  f.UTCDateTime = TUTCDateTime{0, 14, 12, 2026, 15, 30, 5, 50};
  // Golden form 00 34 1F 0C 59 01 'N' 00 00: 52, 31 and 12 take one byte each, and 345 takes two
  // little-endian bytes.
  f.Lat = TGPSCoord{0, 52, 31, 12, 345, 'N', {0, 0}};
  f.Lon = TGPSCoord{0, 13, 24, 5, 6789, 'E', {0, 0}};
  f.Altitude = 34.5;
  f.Fix = 3;
  f.Speed = 12.25;
  f.HAccuracy = 2.5;
  f.PI = 0xD3C2;
  f.PTY = 10;
  f.TA = 0;
  f.TP = 1;
  f.MS = 1;
  f.DI[0] = 1;
  f.DI[3] = 1;
  // -1 is stored as FF FF FF FF, the last fixed field, at offset 244.
  f.RTF = -1;
  return p;
}

// 201 points with X stepping by 100 from 87500 to 107500 and Y = y0 + dy * i, so two calls with
// different y0 and dy give distinguishable scan and smoothed curves.
std::vector<TScanPoint> scanPoints(double y0, double dy) {
  std::vector<TScanPoint> v;
  for (int i = 0; i < 201; ++i) v.push_back({87500.0 + 100.0 * i, y0 + dy * i});
  return v;
}

TCampaignSetup sampleSetup() {
  TCampaignSetup s;
  // Appears in the set-up blob as the four bytes 01 00 03 02.
  s.FirmwareVersion = VersionTextToInt("2.3.1");
  s.ProgramVersion = ComposeVersion(1, 2, 3, 4);
  // Exactly 15 bytes are copied and no terminator; the set-up blob holds the serial as 15 raw
  // bytes.
  const char* serial = "ABCDEFGHIJKLMNO";
  std::memcpy(s.Serial.data(), serial, 15);
  s.SSE = 1;
  s.TunerSpace = 100;
  s.Deemphasis = 1;
  s.IFBandwidth = 3;
  s.ForcedMono = 1;
  return s;
}

TEST(CampaignBlob, GoldenBytes) {
  TCampaignBlobWriter w;

  // 248 fixed bytes plus four zero int32 counts (PS, RT A, RT B, AF list) make 264.
  Golden snap(264);
  snap.i32(0, 98500);
  snap.f64(8, 1.5);
  snap.f64(48, 55.25);
  snap.f64(96, 100.0);
  snap.i32(104, 1);
  // Gaps the golden leaves unset, such as bytes 4 to 7 between Freq and vMPX, must come out zero
  // even though samplePool filled the pads with garbage.
  snap.raw(148, {0x00, 0x0E, 0x0C, 0xEA, 0x07, 0x0F, 0x1E, 0x05, 0x32});
  snap.raw(157, {0x00, 0x34, 0x1F, 0x0C, 0x59, 0x01, 'N', 0x00, 0x00});
  snap.raw(166, {0x00, 0x0D, 0x18, 0x05, 0x85, 0x1A, 'E', 0x00, 0x00});
  snap.f64(176, 34.5);
  snap.i32(184, 3);
  snap.f64(192, 12.25);
  snap.f64(200, 2.5);
  // 0xD3C2 as an int32 gives C2 D3 00 00.
  snap.i32(208, 0xD3C2);
  snap.i32(212, 10);
  snap.i32(220, 1);
  snap.i32(224, 1);
  snap.i32(228, 1);
  snap.i32(240, 1);
  snap.i32(244, -1);
  EXPECT_EQ(toVec(w.Snapshot(samplePool())), snap.b);  // empty texts and AFs: four zero counts

  const auto scan = scanPoints(0.0, 0.5), smooth = scanPoints(10.0, 0.25);
  // Count 201 at 0, then 201 points of 16 bytes (X then Y as doubles) from 4; the second count
  // sits at 4 + 201 * 16 = 3220, its points run from 3224 to 6440, and the int32 fast flag at 6440
  // makes 6444 bytes.
  Golden band(6444);
  band.i32(0, 201);
  for (size_t i = 0; i < 201; ++i) {
    band.f64(4 + 16 * i, 87500.0 + 100.0 * double(i));
    band.f64(12 + 16 * i, 0.5 * double(i));
    band.f64(3224 + 16 * i, 87500.0 + 100.0 * double(i));
    band.f64(3232 + 16 * i, 10.0 + 0.25 * double(i));
  }
  band.i32(3220, 201);
  band.i32(6440, 1);
  EXPECT_EQ(toVec(w.BandScan(scan, smooth, 1)), band.b);

  const std::vector<TFreqInfo> five = {
      {95500, 0xD3C2, 61.5}, {90100, 0xD3C2, 40.0}, {101000, 0x1111, 70.0}, {88000, -1, 0.0}, {107900, 0, -3.25}};
  // Frequency lists have no count prefix: each item is 16 bytes (int32 Freq, int32 PI, double RF),
  // so five items take 80 bytes.
  Golden list(80);
  for (size_t i = 0; i < 5; ++i) {
    list.i32(16 * i, five[i].Freq);
    list.i32(16 * i + 4, five[i].PI);
    list.f64(16 * i + 8, five[i].RF);
  }
  EXPECT_EQ(toVec(w.FreqList(five)), list.b);

  // 42 bytes in all, 4 + 4 + 8 + 15 + 4 + 4 + 3; ComposeVersion(1, 2, 3, 4) appears as the
  // little-endian 16-bit values 4, 3, 2, 1.
  EXPECT_EQ(toVec(w.Setup(sampleSetup())),
            fromHex("01000000"                          // layout 1
                    "01000302"                          // firmware 2.3.1
                    "0400030002000100"                  // program 1.2.3.4
                    "4142434445464748494A4B4C4D4E4F"    // serial
                    "01000000"                          // SSE
                    "64000000"                          // tuner space 100
                    "010301"));                         // de-emphasis, IF bandwidth, forced mono
  // A code without data gets an empty blob.
  EXPECT_EQ(w.Empty().size(), 0u);
}

TEST(CampaignBlob, TextsAndAFsFollowTheSnapshot) {
  TSchedulerDataPool p = samplePool();
  p.VP.PS = "Ö3";
  p.VP.RTB = "€";
  // Each AF is stored as a frequency byte and then a region byte: 25 becomes 19, afrRegional
  // becomes 02 and afrUnknown becomes 00.
  p.VP.AFS = {{5, rds::TAFRegion::afrUnknown}, {25, rds::TAFRegion::afrRegional}};
  TCampaignBlobWriter w;
  const Bytes b = toVec(w.Snapshot(p));
  // Each text is a byte count followed by UTF-16 code units: 248 fixed, 4 + 4 for "Ö3", 4 + 0 for
  // RT A, 4 + 2 for "€", then the AF count and 2 bytes per AF, 274 in all.
  ASSERT_EQ(b.size(), 248u + 4 + 4 + 4 + 0 + 4 + 2 + 4 + 4);
  EXPECT_EQ(Bytes(b.begin() + 248, b.end()),
            fromHex("04000000D6003300"  // PS: 4 bytes, U+00D6 '3'
                    "00000000"          // RT A empty
                    "02000000AC20"      // RT B: U+20AC
                    "02000000" "0500" "1902"));
}

TEST(CampaignBlob, EveryEncoderRoundTrips) {
  TCampaignBlobWriter w;
  TSchedulerDataPool p = samplePool();
  p.VP.PS = "Ö3 Radio";
  // The emoji lies outside the Basic Multilingual Plane, so the round trip also covers a UTF-16
  // surrogate pair.
  p.VP.RTA = "Grüße aus 🎵";
  p.VP.RTB = "B";
  p.VP.AFS = {{5, rds::TAFRegion::afrUnknown}, {204, rds::TAFRegion::afrSame}};
  // The pads are zeroed because they come back from the blob as zero; without this the
  // whole-struct memcmp below would fail on padding alone.
  std::memset(p.FP.pad0, 0, 4), std::memset(p.FP.Reserved, 0, 40), p.FP.pad1[0] = 0, std::memset(p.FP.pad2, 0, 4);

  // Every snapshot code decodes the same layout; the code only selects the kind.
  for (int32_t code : {1, 5, 6, 7, 8, 9, 10, 100, 101, 102, 103}) {
    const TCampaignBlob d = DecodeCampaignBlob(code, w.Snapshot(p));
    ASSERT_EQ(d.Kind, TCampaignBlobKind::Snapshot) << code;
    EXPECT_EQ(std::memcmp(&d.Snapshot.FP, &p.FP, sizeof(FPart)), 0) << code;
    EXPECT_EQ(d.Snapshot.VP.PS, p.VP.PS);
    EXPECT_EQ(d.Snapshot.VP.RTA, p.VP.RTA);
    EXPECT_EQ(d.Snapshot.VP.RTB, p.VP.RTB);
    EXPECT_EQ(d.Snapshot.VP.AFS, p.VP.AFS);
  }
  const auto scan = scanPoints(1.0, 0.125), smooth = scanPoints(-5.0, 0.5);
  const TCampaignBlob bs = DecodeCampaignBlob(clBandScan, w.BandScan(scan, smooth, 7));
  EXPECT_EQ(bs.Scan, scan);
  EXPECT_EQ(bs.Smoothed, smooth);
  EXPECT_EQ(bs.BandScanFast, 7);
  // Zero counts on both curves still decode, giving empty vectors rather than an error.
  const TCampaignBlob none = DecodeCampaignBlob(clBandScan, w.BandScan({}, {}, 0));
  EXPECT_TRUE(none.Scan.empty() && none.Smoothed.empty());

  const std::vector<TFreqInfo> list = {{95500, 0xD3C2, 61.5}, {90100, -1, 40.0}};
  for (int32_t code : {3, 4}) EXPECT_EQ(DecodeCampaignBlob(code, w.FreqList(list)).Freqs, list);
  // An empty frequency list is a zero-length blob and decodes to no items.
  EXPECT_TRUE(DecodeCampaignBlob(3, w.FreqList({})).Freqs.empty());
  EXPECT_EQ(DecodeCampaignBlob(-1, w.Setup(sampleSetup())).Setup, sampleSetup());
  // A code outside the known kinds is not decoded at all, whatever its bytes.
  EXPECT_EQ(DecodeCampaignBlob(42, w.Setup(sampleSetup())).Kind, TCampaignBlobKind::None);
}

TEST(CampaignBlob, MalformedBlobsAreRefusedNamingTheOffset) {
  TCampaignBlobWriter w;
  // The default pool encodes to 264 bytes, with its four zero counts at 248, 252, 256 and 260.
  const Bytes empty = toVec(w.Snapshot(TSchedulerDataPool{}));  // 248 + four zero counts
  // Copies the empty snapshot, appends extra zero bytes and overwrites the count at at with v,
  // little-endian.
  auto snapWith = [&](size_t at, int32_t v, size_t extra = 0) {
    Bytes b = empty;
    b.resize(b.size() + extra, 0);
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(uint32_t(v) >> (8 * k));
    return b;
  };
  // Builds count n1, body1 zero bytes, count n2 at 4 + body1, body2 zero bytes and, if fast is
  // set, a trailing zero flag.
  auto scanWith = [&](int32_t n1, size_t body1, int32_t n2, size_t body2, bool fast) {
    Golden g(4 + body1 + 4 + body2 + (fast ? 4 : 0));
    g.i32(0, n1);
    g.i32(4 + body1, n2);
    return g.b;
  };
  // Declares one AF and appends its two bytes; frequency 5 passes but region 7 does not, so the
  // error names offset 265, the region byte.
  Bytes badRegion = snapWith(260, 1, 2);
  badRegion[264] = 5, badRegion[265] = 7;
  Bytes badVersion = toVec(w.Setup(sampleSetup()));
  badVersion[0] = 2;
  struct Case {
    const char* name;
    int32_t code;
    Bytes bytes;
    const char* expect;
  };
  // Each expect string is a fragment the message must contain. "PS length odd" fails because 3
  // bytes are not whole UTF-16 units. "RT B cut short" keeps 258 bytes, so the count at 256 has
  // only two of its four bytes. "smoothed count negative" reports 20 = 4 + one 16-byte point.
  const Case cases[] = {
      {"empty snapshot blob", 1, {}, "at offset 0"},
      {"snapshot cut inside the fixed part", 5, Bytes(empty.begin(), empty.begin() + 200), "at offset 0"},
      {"PS length negative", 1, snapWith(248, -2), "at offset 248"},
      {"PS length odd", 1, snapWith(248, 3, 3), "at offset 248"},
      {"PS length past the end", 100, snapWith(248, 1000), "at offset 248"},
      {"RT A length past the end", 1, snapWith(252, 0x7FFFFFFE), "at offset 252"},
      {"RT B cut short", 1, Bytes(empty.begin(), empty.begin() + 258), "at offset 256"},
      {"AF count past the end", 1, snapWith(260, 5, 4), "at offset 260"},
      {"AF count negative", 1, snapWith(260, -1), "at offset 260"},
      {"AF region unknown", 1, badRegion, "at offset 265"},
      {"bytes after the AF list", 1, snapWith(260, 0, 1), "left over at offset 264"},
      {"band scan count past the end", 2, scanWith(201, 16, 0, 0, true), "at offset 0"},
      {"band scan count huge", 2, scanWith(0x7FFFFFFF, 0, 0, 0, true), "at offset 0"},
      {"smoothed count negative", 2, scanWith(1, 16, -1, 0, true), "at offset 20"},
      {"band scan without its speed flag", 2, scanWith(0, 0, 0, 0, false), "at offset 8"},
      {"frequency list not whole items", 3, Bytes(17, 0), "not a multiple of 16"},
      {"set-up one byte short", -1, Bytes(41, 0), "not 42"},
      {"set-up one byte long", -1, Bytes(43, 0), "not 42"},
      {"set-up of another layout", -1, badVersion, "layout version 2"},
  };
  // Each case must throw CampaignBlobError; any other exception type escapes the loop and fails
  // the test with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      (void)DecodeCampaignBlob(c.code, c.bytes);
      ADD_FAILURE() << "accepted";
    } catch (const CampaignBlobError& e) {
      // The message must name both the position and the code, e.g. "code 2" for the band scan
      // cases.
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("code " + std::to_string(c.code)), std::string::npos) << e.what();
    }
  }
}

// The log viewer reads whole items and ignores what follows a complete
// layout; every other check still refuses.
TEST(CampaignBlob, TolerantModeIgnoresOnlyTrailingBytes) {
  TCampaignBlobWriter w;
  // Tolerant mode accepts extra bytes after a complete layout and reads only whole 16-byte items
  // of a frequency list.
  constexpr auto tolerant = TBlobDecodeMode::Tolerant;
  const std::vector<TFreqInfo> list = {{95500, 0xD3C2, 61.5}, {90100, -1, 40.0}};
  Bytes peaks = toVec(w.FreqList(list));
  // 40 bytes now: two whole items and half an item of 0xEE.
  peaks.resize(peaks.size() + 8, 0xEE);
  EXPECT_EQ(DecodeCampaignBlob(clAnalyzePeak, peaks, tolerant).Freqs, list);
  // 15 bytes hold no whole item, so the list comes back empty rather than refused.
  EXPECT_TRUE(DecodeCampaignBlob(clAnalyzeAF, Bytes(15, 1), tolerant).Freqs.empty());
  Bytes snap = toVec(w.Snapshot(TSchedulerDataPool{}));
  snap.push_back(9);
  EXPECT_EQ(DecodeCampaignBlob(clTask, snap, tolerant).Kind, TCampaignBlobKind::Snapshot);
  Bytes scan = toVec(w.BandScan({}, {}, 1));
  scan.push_back(9);
  EXPECT_EQ(DecodeCampaignBlob(clBandScan, scan, tolerant).BandScanFast, 1);

  Bytes badVersion = toVec(w.Setup(sampleSetup()));
  badVersion[0] = 2;
  // Still refused in tolerant mode: a snapshot cut short, a 43-byte set-up (its size must be
  // exact), a set-up of another layout version, and a band scan whose first count reads -1.
  for (const auto& [code, bytes] : std::vector<std::pair<int32_t, Bytes>>{
           {clTask, Bytes(snap.begin(), snap.begin() + 200)},
           {clInfo, Bytes(43, 0)},
           {clInfo, badVersion},
           {clBandScan, Bytes(4, 0xFF)}}) {
    EXPECT_THROW((void)DecodeCampaignBlob(code, bytes, tolerant), CampaignBlobError) << code;
  }
}

TEST(CampaignBlob, CodesNamesAndKinds) {
  EXPECT_EQ(CampaignLogCodeName(clInfo), "Info");
  EXPECT_EQ(CampaignLogCodeName(clSwitchFromBandScan), "Switch From BandScan");
  EXPECT_EQ(CampaignLogCodeName(clResume), "Resume from Unexpected Stop");
  // A code without a name gives an empty string rather than throwing.
  EXPECT_EQ(CampaignLogCodeName(11), "");
  EXPECT_EQ(CampaignBlobKind(clInfo), TCampaignBlobKind::Setup);
  EXPECT_EQ(CampaignBlobKind(clAnalyzeAF), TCampaignBlobKind::FreqList);
  EXPECT_EQ(CampaignBlobKind(clUnexpectedStop), TCampaignBlobKind::Snapshot);
  // Code 0 carries no data.
  EXPECT_EQ(CampaignBlobKind(0), TCampaignBlobKind::None);
#if defined(__x86_64__)
  EXPECT_EQ(CpuSupportsSSE(), 1);  // every x86-64 processor has it
#endif
}

// --- rows in the embedded database ---

struct LogRig {
  // Scratch database; the logger writes its rows here through db.module.
  testing::TempDb db;
  ManualClock clock;
  DirectInvoker invoker;
  TScheduler sch{clock, invoker, false};
  TCampaignManager manager;
  TCampaign* campaign = nullptr;
  // Every row's DTC comes from this fixed value, which the row test checks to within 1e-6.
  TCampaignLogger logger{sch, db.module.get(), [] { return 46370.5; }};
  // Collects the texts passed to OnError, so tests can check that a failing write is reported.
  std::vector<std::string> errors;

  LogRig() {
    // Campaign "Route 9" with one task on 98500 observed for 30; the row tests check each row
    // against these values.
    campaign = manager.AddCampaign(4, 0, "Route 9", T::cmptFreq);
    campaign->AddTask(8, 0, "Radio 1", 98500, 30, TTaskSwitchMode::tsmNone);
    sch.SetDataPool(samplePool());
    sch.SetActiveCampaign(campaign);
    logger.OnError = [this](const std::string& e) { errors.push_back(e); };
  }
  // Makes the scheduler pick the campaign's first task.
  void bindTask() {
    // Turns the idle state into a request for the next task, so the two steps below leave the
    // scheduler on the campaign's first task.
    sch.SetOnSchedulerEvent([](TScheduler&, S& next) {
      if (next == S::ssIdle) next = S::ssGetNextTask;
    });
    sch.SetActive(true);
    sch.Step();
    sch.Step();
    ASSERT_NE(sch.Task(), nullptr);
  }
  // Fixed context values each row is checked against, such as level 25.5 and buffering 3.
  TCampaignLogContext context() const {
    TCampaignLogContext c;
    c.Ident = "141226_153005";
    c.LowLevelThreshold = 25.5;
    c.BufferingTime = 3;
    c.BandScanFast = 1;
    c.Setup = sampleSetup();
    return c;
  }
  // Reads every campaign log record and sorts by ID, which the tests take as the order of writing.
  std::vector<std::shared_ptr<db::TCampaignLogRecord>> rows() {
    std::vector<std::shared_ptr<db::TCampaignLogRecord>> out;
    for (auto& r : db.module->ReadList(db::LIST_CAMPAIGNLOG, nullptr))
      out.push_back(std::dynamic_pointer_cast<db::TCampaignLogRecord>(r));
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->ID < b->ID; });
    return out;
  }
};

// Fifteen codes covering every blob kind: -1 is the set-up, 2 the band scan, 3 and 4 frequency
// lists, and the rest snapshots.
const int32_t kAllCodes[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 100, 101, 102, 103};

TEST(CampaignLogRows, EveryCodeIsStoredWithItsFields) {
  LogRig r;
  r.bindTask();
  const auto scan = scanPoints(0.0, 0.5), smooth = scanPoints(10.0, 0.25);
  TCampaignLogContext ctx = r.context();
  ctx.Scan = scan;
  ctx.Smoothed = smooth;
  // Items set on the scheduler; the frequency-list rows are checked to hold these two.
  r.sch.SetFreqList({{95500, 0xD3C2, 61.5}, {90100, -1, 40.0}});
  for (int32_t code : kAllCodes) {
    ASSERT_TRUE(r.logger.LogCampaignEvent(code, ctx)) << code;
    // Record() holds the row just written, and a stored row has an ID of at least 1.
    EXPECT_GE(r.logger.Record().ID, 1);
  }
  EXPECT_TRUE(r.errors.empty());
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), std::size(kAllCodes));
  for (size_t i = 0; i < rows.size(); ++i) {
    const db::TCampaignLogRecord& row = *rows[i];
    SCOPED_TRACE(row.CLID);
    EXPECT_EQ(row.CLID, kAllCodes[i]);
    EXPECT_EQ(row.CNAME, "Route 9");
    EXPECT_EQ(row.CIDENT, "141226_153005");
    EXPECT_EQ(row.CTYPE, T::cmptFreq);
    EXPECT_EQ(row.TNAME, "Radio 1");
    EXPECT_EQ(row.TFREQ, 98500);
    EXPECT_EQ(row.TOBSERVE, 30);
    EXPECT_EQ(row.TSWTYPE, TTaskSwitchType::tswtNone);  // the task has no info yet
    // A bound task without info stores -1 here, while a row with no task at all stores 0.
    EXPECT_EQ(row.TSWFROM, -1);
    EXPECT_FLOAT_EQ(float(row.CFG_LEVEL), 25.5f);
    EXPECT_EQ(row.CFG_BUFF, 3);
    // DTC is the value of the lambda given to the logger.
    EXPECT_NEAR(row.DTC, 46370.5, 1e-6);
    EXPECT_EQ(row.G_LAT.Coord(), samplePool().FP.Lat.Coord());
    EXPECT_EQ(row.G_LON.Coord(), samplePool().FP.Lon.Coord());
    // Every stored blob must decode strictly under its own code and yield the kind that code maps
    // to.
    const TCampaignBlob b = DecodeCampaignBlob(row.CLID, row.CLDATA);
    EXPECT_EQ(b.Kind, CampaignBlobKind(row.CLID));
    switch (b.Kind) {
      case TCampaignBlobKind::Snapshot: EXPECT_EQ(b.Snapshot.FP.Freq, 98500); break;
      case TCampaignBlobKind::BandScan: EXPECT_EQ(b.Scan, scan); break;
      case TCampaignBlobKind::FreqList: EXPECT_EQ(b.Freqs.size(), 2u); break;
      case TCampaignBlobKind::Setup: EXPECT_EQ(b.Setup, sampleSetup()); break;
      case TCampaignBlobKind::None: break;
    }
  }
}

TEST(CampaignLogRows, TaskFieldsFollowTheTaskAndItsInfo) {
  LogRig r;
  // A manual stop before any task was picked.
  ASSERT_TRUE(r.logger.LogCampaignEvent(clManualStop, r.context()));
  r.bindTask();
  auto info = std::make_unique<TTaskInfo>();
  info->SwitchType = TTaskSwitchType::tswtAF;
  info->SwitchFrom = 88000;
  // Info set after binding is read when the row is written, so the second row carries its switch
  // type and origin.
  r.campaign->GetTask(0)->SetInfo(std::move(info));
  ASSERT_TRUE(r.logger.LogCampaignEvent(clSwitchFromAF, r.context()));
  // No campaign bound at all.
  r.sch.SetActiveCampaign(nullptr);
  ASSERT_TRUE(r.logger.LogCampaignEvent(clAutoStop, r.context()));
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0]->CNAME, "Route 9");
  // Before any task is bound the campaign name is still written, but every task field is zero or
  // empty.
  EXPECT_EQ(rows[0]->TNAME, "");
  EXPECT_EQ(rows[0]->TFREQ, 0);
  EXPECT_EQ(rows[0]->TOBSERVE, 0);
  EXPECT_EQ(rows[0]->TSWTYPE, TTaskSwitchType::tswtNone);
  EXPECT_EQ(rows[0]->TSWFROM, 0);
  EXPECT_EQ(rows[1]->TSWTYPE, TTaskSwitchType::tswtAF);
  EXPECT_EQ(rows[1]->TSWFROM, 88000);
  // With no active campaign the campaign fields are empty and CTYPE is cmptNone.
  EXPECT_EQ(rows[2]->CNAME, "");
  EXPECT_EQ(rows[2]->CTYPE, T::cmptNone);
  EXPECT_EQ(rows[2]->TNAME, "");
}

// The task a stop or resume row names: the one whose station the readings
// were measured on, looked for from the current task backwards.
TEST(CampaignLogRows, StopRowsNameTheTaskWhoseStationWasMeasured) {
  TCampaignManager m;
  TCampaign* freq = m.AddCampaign(1, 0, "Freq", T::cmptFreq);
  const TCampaignTask* a = freq->AddTask(1, 0, "A", 98500, 5, TTaskSwitchMode::tsmNone);
  const TCampaignTask* b = freq->AddTask(2, 1, "B", 104600, 5, TTaskSwitchMode::tsmNone);
  const TCampaignTask* a2 = freq->AddTask(3, 2, "A again", 98500, 5, TTaskSwitchMode::tsmNone);
  TCampaign* pi = m.AddCampaign(2, 1, "PI", T::cmptPI);
  TCampaignTask* p1 = pi->AddTask(4, 0, "P1", 0xD311, 5, TTaskSwitchMode::tsmNone);
  const TCampaignTask* p2 = pi->AddTask(5, 1, "P2", 0xD3C2, 5, TTaskSwitchMode::tsmNone);
  auto info = std::make_unique<TTaskInfo>();
  info->Freq = 95700;
  p1->SetInfo(std::move(info));
  // Each case gives the campaign, its current task and the pool frequency, and the task
  // MeasuredTask must return.
  const struct {
    const char* what;
    const TCampaign* campaign;
    const TCampaignTask* current;
    int32_t poolFreq;
    const TCampaignTask* named;
  } cases[] = {
      {"measured on the current task's station", freq, b, 104600, b},
      {"the same 10 kHz channel", freq, a, 98505, a},
      {"still on the task before", freq, a2, 104600, b},
      {"the nearest before, across the list's start", freq, b, 98500, a},
      {"a frequency of no task", freq, a, 87000, nullptr},
      {"nothing measured yet", freq, a, 0, a},
      {"no current task", freq, nullptr, 104600, nullptr},
      {"a PI task's station is its info's frequency", pi, p2, 95700, p1},
      {"a PI task without info has none", pi, p1, 88800, nullptr},
  };
  // For example, with current a2 on 98500 and the pool on 104600, a2 does not match, the search
  // steps back to b and returns it; a pool frequency of 0 means nothing was measured, and the
  // current task is kept.
  for (const auto& c : cases) EXPECT_EQ(MeasuredTask(c.campaign, c.current, c.poolFreq), c.named) << c.what;
  // Only codes from clManualStop to clResume inclusive name the measured station.
  for (int32_t code : kAllCodes)
    EXPECT_EQ(NamesTheMeasuredStation(code), code >= clManualStop && code <= clResume) << code;
}

// Between a tune and the receiver's report of the new station, a stop row
// keeps the readings of the station before and carries no RDS, which may
// already be the new one's; other rows are written as the pool holds them.
TEST(CampaignLogRows, AStopRowBeforeTheStationIsConfirmedCarriesNoRds) {
  LogRig r;
  r.bindTask();
  TCampaignLogContext ctx = r.context();
  // The receiver has not yet reported the station the task tuned to.
  ctx.StationConfirmed = false;
  ASSERT_TRUE(r.logger.LogCampaignEvent(clAutoStop, ctx));
  ASSERT_TRUE(r.logger.LogCampaignEvent(clTask, ctx));
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), 2u);
  const TSchedulerDataPool stop = DecodeCampaignBlob(clAutoStop, rows[0]->CLDATA).Snapshot;
  EXPECT_EQ(stop.FP.Freq, 98500);
  EXPECT_EQ(stop.FP.vRF, 55.25);
  // RDS fields are written as -1 and BER as NaN, while frequency and RF stay as measured.
  EXPECT_EQ(stop.FP.PI, -1);
  EXPECT_EQ(stop.FP.PTY, -1);
  EXPECT_EQ(stop.FP.DI[0], -1);
  EXPECT_TRUE(std::isnan(stop.FP.vBER));
  // The same unconfirmed context leaves a task row's PI as the pool holds it.
  EXPECT_EQ(DecodeCampaignBlob(clTask, rows[1]->CLDATA).Snapshot.FP.PI, 0xD3C2);
}

TEST(CampaignLogRows, TheBlobBufferGrowsAndTheRowTakesOnlyTheBlob) {
  LogRig r;
  TSchedulerDataPool p = samplePool();
  p.VP.PS = "ABCDEFGH";                // 16 bytes
  p.VP.RTA = std::string(64, 'a');     // 128
  p.VP.RTB = std::string(64, 'b');     // 128
  p.VP.AFS.assign(32, rds::TAFreq{5, rds::TAFRegion::afrUnknown});  // 64
  r.sch.SetDataPool(p);
  const auto scan = scanPoints(0.0, 0.5);
  TCampaignLogContext ctx = r.context();
  ctx.Scan = scan;
  ctx.Smoothed = scan;
  ASSERT_TRUE(r.logger.LogCampaignEvent(clTask, ctx));
  // 264 + 16 + 128 + 128 + 64 = 600 bytes.
  EXPECT_EQ(r.logger.Record().CLDATA.size(), 600u);
  ASSERT_TRUE(r.logger.LogCampaignEvent(clBandScan, ctx));
  // A band scan of two 201-point curves is 6444 bytes.
  EXPECT_EQ(r.logger.Record().CLDATA.size(), 6444u);
  p.VP.RTA = std::string(10, 'c');  // 264 + 16 + 20
  p.VP.RTB.clear();
  p.VP.AFS.clear();
  r.sch.SetDataPool(p);
  ASSERT_TRUE(r.logger.LogCampaignEvent(clTask, ctx));
  EXPECT_EQ(r.logger.Record().CLDATA.size(), 300u);
  // The record's buffer keeps its largest capacity across writes, yet both its size and the stored
  // row hold only the 300 bytes of the last blob.
  EXPECT_GE(r.logger.Record().CLDATA.capacity(), 6444u);
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]->CLDATA.size(), 300u);
  EXPECT_EQ(DecodeCampaignBlob(clTask, rows[2]->CLDATA).Snapshot.VP.RTA, "cccccccccc");
}

TEST(CampaignLogRows, AFailedWriteIsReportedNotTakenForStored) {
  LogRig r;
  // The test module refuses writes, so the insert fails.
  r.db.module->failWrites = true;
  EXPECT_FALSE(r.logger.LogCampaignEvent(clManualStop, r.context()));
  ASSERT_EQ(r.errors.size(), 1u);
  // The error text names the code as CampaignLogCodeName gives it.
  EXPECT_NE(r.errors[0].find("Manual Stop"), std::string::npos);
  // ID -1 marks a record that was not stored.
  EXPECT_EQ(r.logger.Record().ID, -1);
}

// --- outside reader ---

std::string hexOf(const uint8_t* p, size_t n) {
  // Two lowercase hex digits per byte; buf holds the two digits and the terminator.
  std::string s;
  char buf[3];
  for (size_t i = 0; i < n; ++i) std::snprintf(buf, sizeof buf, "%02x", p[i]), s += buf;
  return s;
}
// Hex of the string's bytes as held in memory, not of their UTF-16 form in the blob.
std::string hexOf(const std::string& s) { return hexOf(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }
// Formats one double with a printf pattern; a result longer than 63 characters is cut.
std::string fmt(const char* f, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, v);
  return buf;
}

// The line tools/campaign_blob.py prints for a row, from our decoder.
std::string describe(int32_t code, std::span<const uint8_t> bytes) {
  // Decodes strictly, so a malformed blob throws out of describe.
  const TCampaignBlob b = DecodeCampaignBlob(code, bytes);
  std::string s = std::to_string(code) + " ";
  switch (b.Kind) {
    case TCampaignBlobKind::Setup: {
      const TCampaignSetup& u = b.Setup;
      // Set-up line with the version ints in decimal and the 15-byte serial as 30 hex digits.
      return s + "setup fw=" + std::to_string(u.FirmwareVersion) + " prog=" + std::to_string(u.ProgramVersion) +
             " serial=" + hexOf(u.Serial.data(), u.Serial.size()) + " sse=" + std::to_string(u.SSE) +
             " space=" + std::to_string(u.TunerSpace) + " deemph=" + std::to_string(u.Deemphasis) +
             " ifbw=" + std::to_string(u.IFBandwidth) + " mono=" + std::to_string(u.ForcedMono);
    }
    case TCampaignBlobKind::Snapshot: {
      const FPart& f = b.Snapshot.FP;
      // Scratch space for the nine-byte stored form of the time and coordinate records.
      uint8_t g[9];
      s += "snapshot freq=" + std::to_string(f.Freq) + " v=";
      int k = 0;
      // Twelve voltages in fixed order, six decimals each, comma separated.
      for (double v : {f.vMPX, f.vRDS, f.vPILOT, f.vLEFT, f.vRIGHT, f.vRF, f.vAGCAtt, f.vBER, f.vMultipath, f.vUSN,
                       f.vSNR, f.vIFBW})
        s += (k++ ? "," : "") + fmt("%.6f", v);
      s += " stereo=" + std::to_string(f.Stereo);
      // store writes the nine bytes the blob holds, so the line shows them as hex rather than as
      // separate fields.
      f.UTCDateTime.store(g), s += " utc=" + hexOf(g, 9);
      f.Lat.store(g), s += " lat=" + hexOf(g, 9);
      f.Lon.store(g), s += " lon=" + hexOf(g, 9);
      s += " alt=" + fmt("%.6f", f.Altitude) + " fix=" + std::to_string(f.Fix) + " speed=" + fmt("%.6f", f.Speed) +
           " hacc=" + fmt("%.6f", f.HAccuracy) + " rds=";
      k = 0;
      // RDS ints in the order PI, PTY, TA, TP, MS, DI[0..3], RTF, printed in decimal so -1 shows
      // as "-1".
      for (int32_t v : {f.PI, f.PTY, f.TA, f.TP, f.MS, f.DI[0], f.DI[1], f.DI[2], f.DI[3], f.RTF})
        s += (k++ ? "," : "") + std::to_string(v);
      s += " ps=" + hexOf(b.Snapshot.VP.PS) + " rta=" + hexOf(b.Snapshot.VP.RTA) + " rtb=" + hexOf(b.Snapshot.VP.RTB) +
           " afs=";
      k = 0;
      for (const auto& af : b.Snapshot.VP.AFS)
        s += (k++ ? "," : "") + hexOf(&af.Freq, 1) + ":" + std::to_string(int(af.Reg));
      return s;
    }
    case TCampaignBlobKind::BandScan: {
      auto pts = [](const std::vector<TScanPoint>& v) {
        std::string o;
        // Points as X:Y with three decimals each.
        for (size_t i = 0; i < v.size(); ++i) o += (i ? "," : "") + fmt("%.3f", v[i].X) + ":" + fmt("%.3f", v[i].Y);
        return o;
      };
      return s + "bandscan scan=" + pts(b.Scan) + " smooth=" + pts(b.Smoothed) +
             " fast=" + std::to_string(b.BandScanFast);
    }
    case TCampaignBlobKind::FreqList: {
      s += "freqs ";
      for (size_t i = 0; i < b.Freqs.size(); ++i)
        s += (i ? "," : "") + std::to_string(b.Freqs[i].Freq) + ":" + std::to_string(b.Freqs[i].PI) + ":" +
             fmt("%.6f", b.Freqs[i].RF);
      return s;
    }
    // A code without data prints its blob size, which is 0 for the rows the logger writes.
    case TCampaignBlobKind::None: return s + "none " + std::to_string(bytes.size());
  }
  // Reached only for a Kind value outside the listed enumerators.
  return s;
}

TEST(CampaignLogOutside, PythonStructReadsTheStoredBlobsAsWeDo) {
  // Skips rather than fails where a tool is missing; command -v runs in the shell that std::system
  // starts.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  if (std::system("command -v isql-fb >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "isql-fb is not installed (Debian package firebird3.0-utils)";
  test::TempDir work;
  std::filesystem::path database;
  std::string expected;
  {
    // Scoped so that the rig, with its scheduler and logger, is gone before the script reads the
    // copy.
    LogRig r;
    r.bindTask();
    TSchedulerDataPool p = samplePool();
    p.VP.PS = "Ö3 Radio";
    p.VP.RTA = "Grüße €";
    p.VP.AFS = {{5, rds::TAFRegion::afrUnknown}, {204, rds::TAFRegion::afrRegional}};
    r.sch.SetDataPool(p);
    r.sch.SetFreqList({{95500, 0xD3C2, 61.5}, {90100, -1, 40.25}});
    const auto scan = scanPoints(0.0, 0.5), smooth = scanPoints(10.0, 0.25);
    TCampaignLogContext ctx = r.context();
    ctx.Scan = scan;
    ctx.Smoothed = smooth;
    for (int32_t code : kAllCodes) {
      ASSERT_TRUE(r.logger.LogCampaignEvent(code, ctx));
      // The expected line comes from our strict decoder over the exact bytes stored for this row.
      expected += describe(code, r.logger.Record().CLDATA) + "\n";
    }
    ASSERT_TRUE(r.logger.LogCampaignEvent(77, ctx));  // a code without data
    // Code 77 maps to no kind and stores an empty blob.
    expected += "77 none 0\n";
    database = r.db.module->DatabasePath();
    r.db.module.reset();  // one process per database file: ours closes first
    std::filesystem::copy_file(database, work.path() / "log.fdb");
  }
  database = work.path() / "log.fdb";
  // The script is read from the source tree and handed as text to RunPython, which runs it in the
  // work directory with the copied database path as its argument.
  const std::string script = std::string(ZK_SOURCE_DIR) + "/tools/campaign_blob.py";
  int rc = -1;
  std::ifstream in(script);
  const std::string source((std::istreambuf_iterator<char>(in)), {});
  // rc receives the script's exit status and out holds its output.
  const std::string out = test::RunPython(work.path(), source, {database.string()}, rc);
  // A failing script's output is shown with the failure.
  ASSERT_EQ(rc, 0) << out;
  // The output must match line for line and in logging order: sixteen rows, the fifteen codes and
  // then 77.
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace zk::campaigns
