/*
 * Provides a gtest fixture with a real database and helpers that build stored values for it. For
 * each test, SetUp makes a temporary folder named after the test, seeds the database there, opens
 * the manager and fixes the date format. It then inserts all rows in a single transaction.
 * ExportPool builds the measurement snapshots, varied by k, that seed stores in campaign rows.
 * CoordColumn turns degrees into the stored coordinate column. open reopens a data set without a
 * filter, so tests see every seeded row.
 */
#pragma once
// A database whose campaign log holds one row of every kind of event (with
// broadcast texts that hold quotes and delimiters), and a few RDS summary
// rows, for the export tests of the headless and the widget suites.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "campaigns/campaign_log.h"
#include "core/datetime.h"
#include "core/endian.h"
#include "drive_fixture.h"
#include "storage/db/dbm_fb.h"
#include "storage/test_db_util.h"
#include "support/db_seed.h"

namespace zk::test {

// The stored 64-bit column of a coordinate of signed decimal degrees.
inline int64_t CoordColumn(double deg, bool latitude) {
  // Stores the coordinate into its kSize-byte form and reads the 64-bit little-endian value that
  // starts after the first byte.
  uint8_t b[TGPSCoord::kSize];
  CoordOf(deg, latitude).store(b);
  return readLE<int64_t>(b + 1);
}

// k changes the frequency (k = 3 gives 98800) and the RF level (40.25 + k). k = 2 gives a NaN BER,
// and k = 0 gives a PS holding a quote, a semicolon and a comma, which tests delimiter escaping.
inline campaigns::TSchedulerDataPool ExportPool(int k) {
  campaigns::TSchedulerDataPool p;
  campaigns::FPart& f = p.FP;
  f.Freq = 98500 + 100 * k;
  f.vRF = 40.25 + k;
  f.vMultipath = 12.0;
  f.vMPX = 75.0;
  f.vPILOT = 6.5;
  f.vRDS = 3.5;
  f.vLEFT = -1.0;
  f.vRIGHT = -2.0;
  f.vBER = k == 2 ? std::nan("") : 0.00125;
  f.vSNR = 30.0;
  f.vUSN = 10.0;
  f.vIFBW = 100.0;
  f.Altitude = 123.4;
  f.Speed = 10.0;
  f.HAccuracy = 2.5;
  f.PI = 0x1234;
  f.PTY = 10;
  f.TA = 1;
  f.MS = 1;
  f.DI[0] = 1;
  p.VP.PS = k == 0 ? "A \"B\";C," : "PS " + std::to_string(k);
  // Every snapshot's radio text mixes quotes, commas, a semicolon and a CRLF line break.
  p.VP.RTA = "Now: \"Song\", Artist; more\r\nnext";
  p.VP.RTB = "";
  p.VP.AFS = {{1, rds::TAFRegion::afrUnknown}, {2, rds::TAFRegion::afrUnknown}};
  return p;
}

class LogExportDb : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = db::testing::makeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    zk::test::SeedDatabase(folder);
    m = std::make_unique<db::TDBMFB>(folder, db::TDBMFB::Options{});
    m->OpenDB();
    // The formatter ignores its flags and always uses one fixed English format, so exported
    // timestamps do not depend on the locale.
    m->SetOnDateTimeFormat([](double dt, bool, bool, bool, std::string& s) {
      s = FormatDateTime("dd.mm.yyyy hh:nn:ss", dt, FormatSettings::english());
    });
    seed();
  }
  void TearDown() override {
    // The manager is released before the folder is removed so its database files are closed first.
    // Errors from the removal are ignored.
    m.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }

  void seed() {
    using V = db::fb::Value;
    db::fb::Transaction tr(m->Connection());
    // The eleven placeholders follow the order of the values vector built below: DTM, G_LAT,
    // G_LON, CNAME, CTYPE, TNAME, TFREQ, TSWTYPE, TSWFROM, CLID and CLDATA.
    const std::string cmp =
        "INSERT INTO CAMPAIGNLOG (DTC, DTM, G_LAT, G_LON, CNAME, CIDENT, CTYPE, TNAME, TFREQ, TOBSERVE, "
        "TSWTYPE, "
        "TSWFROM, CFG_LEVEL, CFG_BUFF, CLID, CLDATA) VALUES (0, ?, ?, ?, ?, '141226_120000', ?, ?, ?, 30, ?, "
        "?, 25.5, "
        "2, ?, ?)";
    campaigns::TCampaignBlobWriter w;
    const std::vector<campaigns::TScanPoint> scan = {{87500, 20}, {87600, 30}};
    const std::vector<campaigns::TFreqInfo> freqs = {{98500, 0x1234, 55.3}};
    campaigns::TCampaignSetup setup;
    setup.FirmwareVersion = 0x10203;
    setup.Serial = {'Z', '1'};
    struct Row {
      int32_t clid;
      std::vector<uint8_t> blob;
      int ctype;
    };
    auto vec = [](std::span<const uint8_t> s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Ten rows, one for each log kind, plus an unknown id 42 with three stray bytes. The AF
    // analysis and manual stop rows carry empty blobs.
    const std::vector<Row> rows = {
        {campaigns::clInfo, vec(w.Setup(setup)), 1},
        {campaigns::clTask, vec(w.Snapshot(ExportPool(0))), 1},
        {campaigns::clTask, vec(w.Snapshot(ExportPool(1))), 2},
        {campaigns::clTask, vec(w.Snapshot(ExportPool(2))), 2},
        {campaigns::clBandScan, vec(w.BandScan(scan, scan, 1)), 1},
        {campaigns::clAnalyzePeak, vec(w.FreqList(freqs)), 2},
        {campaigns::clAnalyzeAF, {}, 2},
        {campaigns::clGPSFixLost, vec(w.Snapshot(ExportPool(3))), 1},
        {campaigns::clManualStop, {}, 1},
        {42, {1, 2, 3}, 1},
    };
    const int64_t t0 = db::DT2DB(EncodeDateTime(2026, 12, 14, 12, 0, 0, 0));
    for (size_t i = 0; i < rows.size(); ++i) {
      db::fb::Statement s(tr, cmp);
      const Row& r = rows[i];
      // Row i is stamped t0 + 1000·i and lies 0.001·i further north at a western longitude. Odd
      // rows get the quoted tour name and TSWFROM 87600. TSWTYPE cycles through 0, 1 and 2. For
      // example, row 3 has TSWTYPE 0, the quoted name and a TFREQ of 98500, since its ctype is 1.
      const std::vector<V> values = {V(t0 + int64_t(i) * 1000),
                                     V(CoordColumn(48.2 + 0.001 * double(i), true)),
                                     V(CoordColumn(-16.4, false)),
                                     V(std::string(i % 2 ? "Tour \"North\"; A,B" : "Tour")),
                                     V(int64_t(r.ctype)),
                                     V(std::string("T1")),
                                     V(int64_t(r.ctype == 2 ? 0x1234 : 98500)),
                                     V(int64_t(i % 3)),
                                     V(int64_t(i % 2 ? 87600 : 0)),
                                     V(int64_t(r.clid)),
                                     V(db::fb::Blob(r.blob))};
      // Binds each value to the placeholder at the same index.
      for (size_t k = 0; k < values.size(); ++k) s.set(unsigned(k), values[k]);
      s.execute();
    }
    const std::string sum =
        "INSERT INTO RDSSUMMARYLOG (DTC, DTM, VERSIONID, FREQ, PI, PS, RTA, RTB) VALUES (0, ?, 1, 98500, "
        "4660, ?, ?, "
        "'')";
    // Three RDS summary rows one time unit apart. The literal 4660 in the SQL equals 0x1234, and
    // row 1's PS holds a quote, a semicolon and a comma.
    for (int i = 0; i < 3; ++i) {
      db::fb::Statement s(tr, sum);
      s.set(0, V(t0 + i));
      s.set(1, V(std::string(i == 1 ? "Q\"uo;te," : "PLAIN")));
      s.set(2, V(std::string("Radio, \"text\"; here")));
      s.execute();
    }
    // None of the inserted rows exist for the tests until this commit.
    tr.commit();
  }

  // Closing the data set and clearing its filter before reopening ensures a data set left over
  // from an earlier call shows all rows again.
  db::TLogDataSet& open(int id) {
    db::TLogDataSet& ds = *m->GetDataSet(id);
    ds.Close();
    ds.SetFilter(std::nullopt);
    ds.Tag = 1;
    ds.Open();
    return ds;
  }

  std::filesystem::path folder;
  std::unique_ptr<db::TDBMFB> m;
};

}  // namespace zk::test
