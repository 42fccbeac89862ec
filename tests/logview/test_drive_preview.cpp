// The preview walk over campaign log rows stored in the embedded database.
#include <gtest/gtest.h>

#include <memory>

#include "campaigns/campaign_log.h"
#include "drive_fixture.h"
#include "logview/drive/populate_campaign.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "storage/db/log_dataset.h"
#include "support/db_seed.h"
#include "support/temp_dir.h"

namespace zk::test {
namespace {

using namespace zk::drive;

// Checks that PreviewCampaignLog walks campaign log rows read back from the embedded database and
// turns them into points on the fixture's layer. The constructor seeds a database in a temporary
// folder, then opens a TDBMFB module on it. Row builds a frequency-campaign task record a given
// number of minutes after kDriveStart, with an optional latitude and a chosen campaign blob. The
// test writes three such rows and opens a log dataset on the module's connection. It then runs the
// preview with the fixture's ctx and layer and checks the counts, the progress calls and the
// resulting points.
class DrivePreview : public DriveFixture {
 protected:
  DrivePreview() {
    db::TDBMFB::Options o;
    // A no-op log callback keeps the module's messages out of the test output.
    o.log = [](const std::string&) {};
    // Seeding runs before the module is constructed, so OpenDB finds the seeded database in the
    // same folder.
    zk::test::SeedDatabase(dir.path());
    module = std::make_unique<db::TDBMFB>(dir.path(), o);
    module->OpenDB();
  }
  std::shared_ptr<db::TCampaignLogRecord> Row(double minutes, bool positioned,
                                              std::span<const uint8_t> blob) {
    auto r = std::make_shared<db::TCampaignLogRecord>();
    // Minutes are divided by 1440 because date-times count in days: two minutes add 2/1440, about
    // 0.00139.
    r->DTC = r->DTM = kDriveStart + minutes / 1440.0;
    // Only the latitude depends on positioned; the longitude is set for every row.
    if (positioned) r->G_LAT = CoordOf(kLat, true);
    r->G_LON = CoordOf(kLon, false);
    r->CNAME = "Route 9";
    r->CIDENT = "141226_120000";
    r->CTYPE = files::TCampaignType::cmptFreq;
    r->TNAME = "Radio 1";
    r->TFREQ = 98500;
    r->CLID = campaigns::clTask;
    // The blob bytes are copied into the record, so the caller's span only needs to live for this
    // call.
    r->CLDATA.assign(blob.begin(), blob.end());
    return r;
  }
  TempDir dir;
  std::unique_ptr<db::TDBMFB> module;
};

TEST_F(DrivePreview, WalksEveryRowAndCountsUnreadableBlobs) {
  campaigns::TCampaignBlobWriter w;
  campaigns::TSchedulerDataPool pool;
  pool.FP.PI = 0x5201;
  pool.FP.vRF = 44.0;
  // The snapshot carries the PI and RF values that the first point is checked against below.
  const auto blob = w.Snapshot(pool);
  // A vector owns the bytes, so the spans taken from it stay valid while the rows are built and
  // written.
  const std::vector<uint8_t> snapshot(blob.begin(), blob.end());
  // The rows are one, two and three minutes apart in start order. The second row has no latitude,
  // and the third keeps only the first 100 bytes of the blob.
  db::TDBList rows = {Row(0, true, snapshot), Row(1, false, snapshot),
                      Row(2, true, std::span(snapshot.data(), 100))};
  module->WriteList(db::LIST_CAMPAIGNLOG, rows);

  // The dataset is given a function that returns the connection, not the connection itself.
  db::TLogDataSet ds(db::DATASET_CAMPAIGNLOG, [&]() -> db::fb::Attachment& { return module->Connection(); });
  ds.Open();
  std::vector<int> progress;
  const TPreviewCounts n = PreviewCampaignLog(ds, ctx, *layer, [&](int p) { progress.push_back(p); });
  // All three rows are read. Only the two positioned rows make points, and only the truncated blob
  // counts as unreadable.
  EXPECT_EQ(n.Rows, 3);
  EXPECT_EQ(n.Points, 2);
  EXPECT_EQ(n.Unreadable, 1);
  // One progress value is reported per row, as whole percentages of three rows: 33, 66, then 100.
  EXPECT_EQ(progress, (std::vector<int>{33, 66, 100}));
  ASSERT_EQ(layer->PointCount(), 2);
  const TGPSPoint& p = *layer->GetPoint(0);
  EXPECT_EQ(p.Chan, "Radio 1");
  EXPECT_EQ(p.PI, 0x5201);
  EXPECT_NEAR(p.DT, NowLocal(), 1.0 / 24);  // the module stamps DTM when it writes
  EXPECT_NEAR(p.LatD, kLat, 1e-6);
  EXPECT_DOUBLE_EQ(static_cast<const TGPSDataObject&>(*p.Data).GetValue(TGPSSignalType::gstRF), 44.0);
  // The second point comes from the third row, so a row whose blob cannot be read still yields a
  // point, with PI set to -1.
  EXPECT_EQ(layer->GetPoint(1)->PI, -1);  // its blob could not be read
}

}  // namespace
}  // namespace zk::test
