// What the log viewer writes about a drive-test point: list entries and the
// balloon's lines of every kind.
#include <gtest/gtest.h>

#include "data/meters/visual_value.h"
#include "drive_fixture.h"
#include "logview/drive/point_texts.h"

namespace zk::test {
namespace {

using namespace zk::drive;

// Checks the texts written for a drive-test point: its kind tag and title, its list entry, and the
// lines of its balloon. The fixture copies the default visual values and points the context at
// that copy. Point builds a point at 48.2, 16.4 with a fixed PI, frequency, channel and observe
// time. KindLines cuts off the leading balloon lines so each test can compare just the
// kind-specific part, for plain points, measurements, events, band scans, peak lists and campaign
// info.
class DriveTexts : public ::testing::Test {
 protected:
  DriveTexts() {
    visuals = CopyDefaultVisualValues();
    ctx = MakeDriveContext(kDefaultConfigData);
    // ctx keeps a pointer to the visuals member, so the copy must stay alive as long as the
    // context does.
    ctx.VisualValues = &visuals;
  }
  TGPSPoint Point(int32_t kind) {
    TGPSPoint p = PointAt(0, 48.2, 16.4, kind);
    // Comma expressions chain the four assignments in one statement.
    p.PI = 0x5201, p.Freq = 98500, p.Chan = "Radio 1", p.Observe = 30;
    return p;
  }
  // The balloon's lines after the date, position and motion lines.
  std::vector<std::string> KindLines(const TGPSPoint& p) {
    std::vector<std::string> all = BalloonLines(ctx, p);
    // Exactly four entries are dropped: the title, the date-time, Lat and Lon, as the first test
    // checks. The points passed here set no speed, altitude or accuracy, so no motion line comes
    // before the kind lines.
    return {all.begin() + 4, all.end()};
  }
  TVisualValueList visuals;
  TDriveContext ctx;
};

TEST_F(DriveTexts, EveryKindHasItsTagAndTitle) {
  struct Row {
    int32_t kind;
    const char* tag;
    const char* title;
  };
  // Kinds 1 and 2 have an empty tag, so their list entry is the bare date-time. Stop and resume
  // kinds start at 100.
  const Row rows[] = {
      {1, "", "Freq Point"},
      {2, "", "PI Point"},
      {3, " [BS]", "Band Scan"},
      {4, " [PK]", "Analyze PI"},
      {5, " [AF]", "Analyze AF"},
      {6, " [GFL]", "GPS Fix Lost"},
      {7, " [FNF]", "Freq Not Found"},
      {8, " [SBS]", "Switch from BandScan"},
      {9, " [SAF]", "Switch from AF"},
      {10, " [PIL]", "PI Lost"},
      {11, " [RL]", "RF Low"},
      {12, " [INF]", "Campaign Info"},
      {100, " [SM]", "Manual Stop"},
      {101, " [SA]", "Auto Stop"},
      {102, " [SU]", "Unexpected Stop"},
      {103, " [RSU]", "Resume from Unexpected Stop"},
  };
  // The long form puts the time first, then day-month-year joined by dashes.
  EXPECT_EQ(PointDateTimeText(ctx, Point(1), true), "12:00:00, 14-12-2026");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    const TGPSPoint p = Point(r.kind);
    EXPECT_EQ(PointKindTag(r.kind), r.tag);
    // A list entry is the short date-time followed directly by the tag, including its leading
    // space.
    EXPECT_EQ(PointListEntry(ctx, p), PointDateTimeText(ctx, p, false) + r.tag);
    const auto lines = BalloonLines(ctx, p);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], r.title);
    EXPECT_EQ(lines[1], PointDateTimeText(ctx, p, true));
    // rfind with position 0 checks for a prefix only, because the digits after the degrees are not
    // fixed here.
    EXPECT_EQ(lines[2].rfind("Lat: 48", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Lon: 16", 0), 0u) << lines[3];
  }
  // A kind with no entry in the table, such as 13, gets an empty title.
  EXPECT_EQ(PointKindTitle(13), "");
}

TEST_F(DriveTexts, SpeedUnitsAndMotionLines) {
  TGPSPoint p = Point(6);
  // Speed is given in knots: ten knots shows as 18.52 km/h under units 1 (10 × 1.852). Altitude
  // and accuracy are rounded to one decimal, so 312.34 becomes 312.3 and 4.06 becomes 4.1.
  p.Speed = 10, p.Alt = 312.34, p.Accuracy = 4.06;
  ctx.SpeedUnits = 1;
  auto lines = BalloonLines(ctx, p);
  // Seven lines are the four heading lines plus speed, altitude and accuracy, because this kind
  // adds nothing after them.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "Speed: 18.52 km/h");
  EXPECT_EQ(lines[5], "Altitude: 312.3 m");
  EXPECT_EQ(lines[6], "Accuracy: 4.1 m");
  // Units 0 keep knots and units 2 give 11.51, while an unlisted value such as 7 falls back to the
  // same km/h text as 1.
  for (auto [units, text] : {std::pair{0, "Speed: 10.00 kts"}, std::pair{2, "Speed: 11.51 m/h"},
                             std::pair{7, "Speed: 18.52 km/h"}}) {
    ctx.SpeedUnits = units;
    EXPECT_EQ(BalloonLines(ctx, p)[4], text);
  }
}

TEST_F(DriveTexts, MeasurementLines) {
  TGPSPoint p = Point(1);
  // A negative PI shows as four dashes.
  p.PI = -1;
  // The data object takes the context's signal modifiers and a pointer back to its point.
  auto d = std::make_unique<TGPSDataObject>(SignalModifiers(ctx), &p);
  d->SetSignal(TGPSSignalType::gstRF, 42.26);
  d->SwitchType = TTaskSwitchType::tswtPILost;
  p.Data = std::move(d);
  EXPECT_EQ(KindLines(p), (std::vector<std::string>{"PI: ----", "Freq: 98.50 MHz", "Channel: Radio 1",
                                                    "Observe Time: 30 sec", "RF: 42.3 dB\xC2\xB5V",
                                                    "Switch Type: PI Lost", "Switch From: ??"}));
  // A SwitchFrom of 101700 prints in the same MHz form as the point's frequency.
  static_cast<TGPSDataObject&>(*p.Data).SwitchFrom = 101700;
  EXPECT_EQ(KindLines(p).back(), "Switch From: 101.70 MHz");
  // In RBDS mode the PI line is labelled CALL. An unknown PI still shows dashes.
  ctx.RDSMode = TRDSMode::modeRBDS;
  EXPECT_EQ(KindLines(p)[0], "CALL: ----");
  ctx.RDSMode = TRDSMode::modeUndefined;
  // With an undefined RDS mode, even a valid PI gives no line at all.
  EXPECT_EQ(PILine(ctx, 0x5201), "");
}

TEST_F(DriveTexts, EventLines) {
  TGPSPoint low = Point(11);
  low.Freq = 95000;
  auto e = std::make_unique<TGPSDataEventObject>(SignalModifiers(ctx), &low);
  e->SetSignal(TGPSSignalType::gstRF, 12.0);
  low.Data = std::move(e);
  // An RF Low event lists PI, frequency, channel and RF, but no observe time.
  EXPECT_EQ(KindLines(low), (std::vector<std::string>{"PI: 5201", "Freq: 95.00 MHz", "Channel: Radio 1",
                                                      "RF: 12.0 dB\xC2\xB5V"}));
  // A Freq Not Found point omits the frequency line, even though the point has a frequency.
  EXPECT_EQ(KindLines(Point(7)), (std::vector<std::string>{"PI: 5201", "Channel: Radio 1"}));
  // A Manual Stop point has nothing after the heading lines.
  EXPECT_TRUE(KindLines(Point(100)).empty());

  TGPSPoint scan = Point(3);
  auto bs = std::make_unique<TGPSBandScanObject>(&scan);
  // The raw pointer keeps access to the scan after ownership moves into the point.
  auto* bsp = bs.get();
  scan.Data = std::move(bs);
  // A scan object with no points reads as a failed scan.
  EXPECT_EQ(KindLines(scan), std::vector<std::string>{"Failed!"});
  bsp->AddPoint({87.5f, 30});
  bsp->AddPoint({108.0f, 31});
  bsp->IsFast = 1;
  // The two added points give the From and To frequencies, and IsFast adds the "Fast" line.
  EXPECT_EQ(KindLines(scan), (std::vector<std::string>{"From: 87.50 MHz", "To: 108.00 MHz", "Fast"}));

  TGPSPoint peak = Point(4);
  auto pk = std::make_unique<TGPSPeakObject>(&peak);
  pk->AddPoint({101700, 0x5201, 50.5});
  pk->AddPoint({99000, -1, 20.0});
  pk->AddPoint({95800, 0xD3C2, 33.0});
  peak.Data = std::move(pk);
  // The entry with PI -1 is left out. The PIs print as hex, and only the 5201 entry, which is both
  // the first and the strongest, is starred.
  EXPECT_EQ(KindLines(peak), (std::vector<std::string>{"*5201 - 101.70 MHz, 50.5 dB\xC2\xB5V",
                                                       " D3C2 - 95.80 MHz, 33.0 dB\xC2\xB5V"}));
  TGPSPoint af = Point(5);
  af.Data = std::make_unique<TGPSPeakObject>(&af);
  // A peak object with no points on an AF point gives PI, channel and a count of zero AFs.
  EXPECT_EQ(KindLines(af), (std::vector<std::string>{"PI: 5201", "Channel: Radio 1", "0 AFs"}));

  TGPSPoint info = Point(12);
  info.CfgReflevel = 25, info.CfgBuffering = 10;
  auto in = std::make_unique<TGPSInfoObject>(&info);
  in->FW = 0x00020301, in->SW = 0x0002000100030007ull, in->TunSpace = 100, in->TunDmph = 1, in->TunIFBW = 3;
  std::memcpy(in->Serial.data(), "ZK123", 5);
  info.Data = std::move(in);
  // FW prints as eight hex digits and SW as sixteen. The serial shows the five copied characters.
  // The reference level 25 shows with one decimal, and buffering shows in seconds.
  EXPECT_EQ(
      KindLines(info),
      (std::vector<std::string>{"FW:00020301", "SW:0002000100030007", "SN:ZK123", "Space:100", "Deemphasis:1",
                                "IFBW:3", "Low Level Threshold:25.0 dB\xC2\xB5V", "Buffering Time:10 sec"}));
}

}  // namespace
}  // namespace zk::test
