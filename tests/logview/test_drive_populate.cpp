// Campaign log records to drive-test points, over blobs made by the
// campaign's own writer.
#include <gtest/gtest.h>

#include "campaigns/campaign_log.h"
#include "data/settings/antenna.h"
#include "drive_fixture.h"
#include "logview/drive/populate_campaign.h"

namespace zk::test {
namespace {

using namespace zk::drive;
using campaigns::TCampaignBlobWriter;
using campaigns::TSchedulerDataPool;
using files::TCampaignType;
using files::TCDFCampaignRecordData;

class DrivePopulate : public DriveFixture {
 protected:
  // A frequency-campaign task record for Radio 1 on 98500, and a pool whose measured values the
  // writer packs into the blob. Each test changes only what it needs.
  DrivePopulate() {
    rec.DTM = 3'000'000'000'000;
    rec.G_LAT = CoordOf(48.2, true);
    rec.G_LON = CoordOf(16.4, false);
    rec.CTYPE = TCampaignType::cmptFreq;
    rec.TNAME.Set("Radio 1");
    rec.CIDENT.Set("141226_120000");
    rec.TFREQ = 98500;
    rec.TOBSERVE = 30;
    rec.CFG_LEVEL = 25;
    rec.CFG_BUFF = 10;
    rec.CLID = campaigns::clTask;
    pool.FP.Freq = 98500;
    pool.FP.PI = 0x5201;
    pool.FP.vRF = 40.0;
    pool.FP.vBER = 0.01;
    pool.FP.Speed = 10;
    pool.FP.Altitude = 200;
    pool.FP.HAccuracy = 3;
  }
  TPopulateResult Populate(std::span<const uint8_t> blob) {
    return PopulateCampaign(rec, blob, ctx, *layer, quality);
  }
  PGPSPoint Last() { return layer->GetPoint(layer->PointCount() - 1); }
  // Only valid for points whose Data is a TGPSDataObject.
  const TGPSDataObject& DataOf(PGPSPoint p) { return static_cast<const TGPSDataObject&>(*p->Data); }

  TCDFCampaignRecordData rec;
  TSchedulerDataPool pool;
  TCampaignBlobWriter w;
  TQMeasure quality;
};

TEST_F(DrivePopulate, FrequencyCampaignMeasurement) {
  // The control byte inside the PS is expected to be dropped, giving ABC.
  pool.VP.PS =
      "AB\x01"
      "C";
  pool.VP.AFS = {{3, rds::TAFRegion::afrUnknown}};
  ASSERT_EQ(Populate(w.Snapshot(pool)), TPopulateResult::Added);
  PGPSPoint p = Last();
  EXPECT_EQ(p->PointType, 1);
  EXPECT_EQ(p->Freq, 98500);
  EXPECT_EQ(p->PI, 0x5201);
  EXPECT_EQ(p->GPSFix, 3);
  EXPECT_EQ(p->Chan, "Radio 1");
  EXPECT_EQ(p->Ident, "141226_120000");
  EXPECT_EQ(p->ValidateCondition, TValidateConfition::vcNone);
  // The point time comes from rec.DTM through DbMsToDateTime.
  EXPECT_DOUBLE_EQ(p->DT, DbMsToDateTime(rec.DTM));
  EXPECT_DOUBLE_EQ(p->Speed, 10);
  EXPECT_EQ(layer->UniqueFRCount(), 1);
  EXPECT_EQ(layer->GetUFR(0), 98500);
  EXPECT_EQ(layer->GetUFRC(0), "Radio 1");
  EXPECT_EQ(*layer->GetUFRPI(98500), std::vector<int32_t>{0x5201});
  const TGPSDataObject& d = DataOf(p);
  EXPECT_EQ(d.Kind(), TGPSDataKind::Measurement);
  EXPECT_EQ(d.Owner, p);
  EXPECT_EQ(d.PS, "ABC");
  EXPECT_EQ(d.RDSPI, 0x5201);
  EXPECT_EQ(d.AFCount(), "1A");
  EXPECT_DOUBLE_EQ(d.GetValue(TGPSSignalType::gstRF), 40.0);
  EXPECT_GE(d.GetValue(TGPSSignalType::gstSQ), 0);
}

TEST_F(DrivePopulate, PICampaignMeasurementTakesTheMeasuredFrequency) {
  rec.CTYPE = TCampaignType::cmptPI;
  // In a PI campaign TFREQ holds the PI. The frequency comes from the measurement, 101700, and the
  // point is type 2.
  rec.TFREQ = 0x5201;
  pool.FP.Freq = 101700;
  ASSERT_EQ(Populate(w.Snapshot(pool)), TPopulateResult::Added);
  EXPECT_EQ(Last()->PointType, 2);
  EXPECT_EQ(Last()->PI, 0x5201);
  EXPECT_EQ(Last()->Freq, 101700);
  EXPECT_EQ(*layer->GetUPIFR(0x5201), std::vector<int32_t>{101700});
}

TEST_F(DrivePopulate, FieldStrengthAddsTheCorrections) {
  // A flat antenna adds its factor to RF: 40 + 6 + 10 attenuator + 2.5 cable loss = 58.5.
  TAntennaManager antennas;
  TAntenna* a = antennas.AddAntenna();
  a->isFlat = true;
  a->FlatFactor = 6.0;
  ctx.ExternalAttenuator = 10;
  ctx.CableLoss = 2.5;
  ctx.AntennaManager = &antennas;
  ctx.CurrentAntennaProfileID = a->ID();
  Populate(w.Snapshot(pool));
  EXPECT_DOUBLE_EQ(DataOf(Last()).GetValue(TGPSSignalType::gstRFStr), 58.5);
  // An unknown profile id leaves the antenna out: 40 + 10 + 2.5 = 52.5.
  ctx.CurrentAntennaProfileID = a->ID() + 1;
  Populate(w.Snapshot(pool));
  EXPECT_DOUBLE_EQ(DataOf(Last()).GetValue(TGPSSignalType::gstRFStr), 52.5);
}

TEST_F(DrivePopulate, RecordsWithoutAPositionOrAKnownCodeMakeNoPoint) {
  TCDFCampaignRecordData noLat = rec;
  // An empty latitude means no position, and no point is added.
  noLat.G_LAT = TGPSCoord{};
  EXPECT_EQ(PopulateCampaign(noLat, w.Snapshot(pool), ctx, *layer, quality), TPopulateResult::Skipped);
  rec.G_LAT = CoordOf(0.0, true);  // on the equator: its letter is set
  EXPECT_EQ(Populate(w.Snapshot(pool)), TPopulateResult::Added);
  rec.CTYPE = TCampaignType::cmptNone;
  EXPECT_EQ(Populate(w.Snapshot(pool)), TPopulateResult::Skipped);
  // CLID 11 is not a handled code, so even an empty blob is skipped. Of the four records only one
  // added a point.
  rec.CLID = 11;
  EXPECT_EQ(Populate(w.Empty()), TPopulateResult::Skipped);
  EXPECT_EQ(layer->PointCount(), 1);
}

TEST_F(DrivePopulate, EventsBandScansPeaksAndSetUp) {
  rec.CLID = campaigns::clRFLow;
  // An RF-low event is type 11, takes TSWFROM as its frequency and keeps the task frequency in PI.
  rec.TSWFROM = 95000;
  Populate(w.Snapshot(pool));
  PGPSPoint e = Last();
  EXPECT_EQ(e->PointType, 11);
  EXPECT_EQ(e->Freq, 95000);
  EXPECT_EQ(e->PI, 98500);  // the task value
  EXPECT_EQ(e->ValidateCondition, TValidateConfition::vcKeepWithNext);
  EXPECT_TRUE(std::isnan(e->Speed) && std::isnan(e->Alt) && std::isnan(e->Accuracy));
  EXPECT_EQ(e->Data->Kind(), TGPSDataKind::Event);
  EXPECT_DOUBLE_EQ(DataOf(e).GetValue(TGPSSignalType::gstRF), 40.0);

  rec.CLID = campaigns::clBandScan;
  // An empty band scan still gives a point, with no scan entries and the task frequency.
  Populate(w.BandScan({}, {}, 0));
  EXPECT_EQ(static_cast<TGPSBandScanObject&>(*Last()->Data).Count(), 0);
  EXPECT_EQ(Last()->Freq, 98500);
  const std::vector<campaigns::TScanPoint> scan = {{87500, 30}, {108000, 45}};
  Populate(w.BandScan(scan, scan, 1));
  const auto& bs = static_cast<TGPSBandScanObject&>(*Last()->Data);
  ASSERT_EQ(bs.Count(), 2);
  // Scan frequency 108000 becomes the X value 108.0.
  EXPECT_FLOAT_EQ(bs.GetPoint(1)->X, 108.0f);
  EXPECT_EQ(bs.IsFast, 1);

  rec.CLID = campaigns::clAnalyzePeak;
  const std::vector<campaigns::TFreqInfo> list = {{101700, 0x5201, 50}, {95800, -1, 33}};
  std::vector<uint8_t> peaks(w.FreqList(list).begin(), w.FreqList(list).end());
  // Padding the peak list to 40 bytes with 0xEE adds no entries, and the record still counts as
  // added in full.
  peaks.resize(40, 0xEE);
  EXPECT_EQ(Populate(peaks), TPopulateResult::Added);
  EXPECT_EQ(static_cast<TGPSPeakObject&>(*Last()->Data).Count(), 2);
  EXPECT_EQ(Last()->PointType, 4);

  rec.CLID = campaigns::clInfo;
  campaigns::TCampaignSetup s;
  s.FirmwareVersion = 0x20301;
  s.TunerSpace = 100;
  s.Deemphasis = 1;
  for (size_t i = 0; i < 15; ++i) s.Serial[i] = uint8_t('A' + i);
  Populate(w.Setup(s));
  const auto& in = static_cast<TGPSInfoObject&>(*Last()->Data);
  EXPECT_EQ(Last()->PointType, 12);
  EXPECT_EQ(in.FW, 0x20301u);
  EXPECT_EQ(in.TunSpace, 100);
  EXPECT_EQ(in.TunDmph, 1);
  EXPECT_EQ(in.SerialText(), "ABCDEFGHIJKLMNO");
}

TEST_F(DrivePopulate, NamesAreCutToThirtyTwoCharacters) {
  // 40 x's are cut to 32. The ident of 40 two-byte pieces, 80 bytes, is cut to 64 bytes.
  rec.TNAME.Set(std::string(40, 'x'));
  std::string umlauts;
  for (int i = 0; i < 40; ++i) umlauts += "\xC3\xBC";
  rec.CIDENT.Set(umlauts);
  Populate(w.Snapshot(pool));
  EXPECT_EQ(Last()->Chan, std::string(32, 'x'));
  EXPECT_EQ(Last()->Ident, umlauts.substr(0, 64));
}

// Every cut of a blob is either read (a complete layout) or leaves the point
// with an empty object; the point itself always stays.
TEST_F(DrivePopulate, CutBlobsGiveEmptyObjectsAndAreCounted) {
  pool.VP.PS = "PS";
  pool.VP.AFS = {{3, rds::TAFRegion::afrUnknown}};
  struct Case {
    int32_t code;
    std::vector<uint8_t> blob;
  };
  const std::vector<campaigns::TScanPoint> scan = {{87500, 30}};
  const Case cases[] = {
      {campaigns::clTask, {w.Snapshot(pool).begin(), w.Snapshot(pool).end()}},
      {campaigns::clBandScan, {w.BandScan(scan, scan, 1).begin(), w.BandScan(scan, scan, 1).end()}},
      {campaigns::clInfo, {w.Setup({}).begin(), w.Setup({}).end()}},
  };
  for (const Case& c : cases) {
    rec.CLID = c.code;
    // Every prefix shorter than the blob, from 0 bytes up, must add a point holding an empty
    // object.
    for (size_t n = 0; n < c.blob.size(); ++n) {
      SCOPED_TRACE(std::to_string(c.code) + " cut at " + std::to_string(n));
      const int before = layer->PointCount();
      ASSERT_EQ(Populate(std::span(c.blob.data(), n)), TPopulateResult::AddedEmpty);
      ASSERT_EQ(layer->PointCount(), before + 1);
      const TCustomGPSDataObject* d = Last()->Data.get();
      ASSERT_NE(d, nullptr);
      // What counts as empty depends on the kind: NaN RF, PI -1 and no AFs for a data object, no
      // points for a band scan, firmware 0 for a setup object.
      if (const TGPSDataObject* m = AsDataObject(d)) {
        EXPECT_TRUE(std::isnan(m->GetValue(TGPSSignalType::gstRF)));
        EXPECT_EQ(m->RDSPI, -1);
        EXPECT_EQ(m->AFCount(), "");
      } else if (d->Kind() == TGPSDataKind::BandScan) {
        EXPECT_EQ(static_cast<const TGPSBandScanObject*>(d)->Count(), 0);
      } else {
        EXPECT_EQ(static_cast<const TGPSInfoObject*>(d)->FW, 0u);
      }
    }
    // The uncut blob is read completely.
    EXPECT_EQ(Populate(c.blob), TPopulateResult::Added);
  }
}

}  // namespace
}  // namespace zk::test
