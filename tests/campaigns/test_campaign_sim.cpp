// Whole campaigns against the simulated receiver with a real database: the
// rows are read back and decoded, and their measurements compared with the
// station table and the simulated drive.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "sim_rig.h"

namespace zk::campaigns {
namespace {

using S = TSchedulerState;
using testing::SimRig;

double TableLevel(uint32_t kHz) {
  for (const auto& p : sim::StationTable::Default().All())
    if (p.station.frequencyKHz == kHz) return p.station.levelDbuV;
  return NAN;
}

TEST(CampaignSimTest, FrequencyCampaignMeasuresTheStationsAlongTheDrive) {
  SimRig r;
  ASSERT_TRUE(r.started);
  r.addCampaign(TCampaignType::cmptFreq, {{98500, 2}, {103200, 2}});
  ASSERT_EQ(r.ctl->StartCampaign(), "");
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 400 && r.codes.size() < 5; ++i) r.tick();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  RecordProperty("wall_s_for_virtual", std::to_string(wall));
  ASSERT_GE(r.codes.size(), 5u);
  const auto rows = r.rows();
  ASSERT_EQ(rows.size(), r.codes.size());
  EXPECT_EQ(rows[0].rec->CLID, clInfo);
  EXPECT_EQ(rows[0].blob.Kind, TCampaignBlobKind::Setup);
  EXPECT_EQ(rows[0].rec->CNAME, "Freq run");
  const sim::GpsDrive drive;
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& row = rows[i];
    EXPECT_EQ(row.rec->CLID, clTask);
    const FPart& fp = row.blob.Snapshot.FP;
    const int32_t want = (i % 2) ? 98500 : 103200;
    EXPECT_EQ(fp.Freq, want);
    EXPECT_EQ(row.rec->TFREQ, want);
    EXPECT_EQ(fp.PI, 0xD3C2);
    EXPECT_NEAR(fp.vRF, TableLevel(uint32_t(want)), 3.0);
    EXPECT_EQ(fp.Fix, 3);
    EXPECT_EQ(row.blob.Snapshot.VP.PS, "ZK TEST ");
    const sim::GpsFix fix = drive.FixAt(testing::DriveElapsedMs(fp.UTCDateTime));
    EXPECT_NEAR(GPSCoordToDeg(fp.Lat), fix.latDeg, 1e-4);
    EXPECT_NEAR(GPSCoordToDeg(fp.Lon), fix.lonDeg, 1e-4);
    EXPECT_EQ(row.rec->CIDENT, r.ctl->Identifier());
  }
}

}  // namespace
}  // namespace zk::campaigns
