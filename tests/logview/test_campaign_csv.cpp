// The campaign CSV's cells after Lon, code by code, from blobs made by the
// campaign logger's own writer; the titles under the unit settings; the
// converted file's leading cells; and the quoting of cells that hold the
// delimiter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "campaigns/campaign_log.h"
#include "data/settings/antenna.h"
#include "data/settings/config_data.h"
#include "logview/drive/populate_campaign.h"
#include "logview/export/campaign_csv.h"

namespace zk::logview {
namespace {

using campaigns::TCampaignBlobWriter;
using campaigns::TScanPoint;
// Quiet NaN marks a value that was never measured, and the expected cells show it as an empty
// cell.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// These are the settings the expected cells assume: ';' as delimiter, speed in km/h (unit 1), MPX
// in percent, pilot and RDS in kHz, and 2 dB attenuator plus 1.5 dB cable loss, which are added to
// the RF level.
TCampaignCsvSettings settings() {
  TCampaignCsvSettings s;
  s.Delimiter = ';';
  s.Drive.SpeedUnits = 1;  // km/h
  s.Drive.MPXUnits = TMPXUnit::mpxuPERC;
  s.Drive.PilotUnits = TMPXUnit::mpxuKHZ;
  s.Drive.RDSUnits = TMPXUnit::mpxuKHZ;
  s.Drive.ExternalAttenuator = 2.0;
  s.Drive.CableLoss = 1.5;
  return s;
}

// One snapshot with every reading and RDS field set, so each cell of a task row has a known value
// to trace.
campaigns::TSchedulerDataPool pool() {
  campaigns::TSchedulerDataPool p;
  campaigns::FPart& f = p.FP;
  f.Freq = 98500;
  f.vRF = 40.0;
  f.vMultipath = 12.0;
  f.vMPX = 75.0;
  f.vPILOT = 6.5;
  f.vRDS = 3.25;
  f.vLEFT = -1.0;
  f.vRIGHT = -2.0;
  f.vBER = 0.00125;
  f.vSNR = 30.0;
  f.vUSN = 10.0;
  f.vIFBW = 100.0;
  f.Altitude = 123.4;
  f.Speed = 10.0;  // knots
  f.HAccuracy = 2.5;
  f.PI = 0x1234;
  f.PTY = 10;
  f.TA = 1;
  f.TP = 0;
  f.MS = 1;
  // The DI bits 1, 0, 0, 1 are expected as "9": bit 0 gives 1 and bit 3 gives 8.
  f.DI[0] = 1, f.DI[1] = 0, f.DI[2] = 0, f.DI[3] = 1;
  f.RTF = 0;
  // PS and RT hold both the delimiter and double quotes, and the expected cells keep them raw;
  // quoting belongs to AppendCsvCell alone.
  p.VP.PS = "A \"B\";C";
  p.VP.RTA = "line;with \"quotes\"";
  p.VP.RTB = "";
  // AF codes 1 and 2 appear in the last cell as "87.6,87.7".
  p.VP.AFS = {{1, rds::TAFRegion::afrUnknown}, {2, rds::TAFRegion::afrUnknown}};
  return p;
}

std::vector<uint8_t> bytes(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

std::vector<std::string> texts(const std::vector<TCsvCell>& cells) {
  std::vector<std::string> t;
  for (const auto& c : cells) t.push_back(c.Text);
  return t;
}

// Runs CampaignCsvCells for one code and blob and keeps only the text of each cell; by default it
// uses the Export form and settings().
std::vector<std::string> cellsOf(int32_t clid, std::span<const uint8_t> blob,
                                 TCampaignCsvForm form = TCampaignCsvForm::Export,
                                 const TCampaignCsvSettings& s = settings()) {
  TQMeasure q;
  return texts(CampaignCsvCells(clid, blob, s, form, q));
}

std::vector<std::string> emptyCells(int n) { return std::vector<std::string>(size_t(n)); }

// The block of codes 2, 3, 4 and -1: Specific Data between 3 and 22 empty cells.
std::vector<std::string> specific(const std::string& text) {
  // 3 + 1 + 22 gives the 26 cells that every non-empty row has.
  std::vector<std::string> v = emptyCells(3);
  v.push_back(text);
  const auto rest = emptyCells(22);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

// The expected quality cell is taken from drive::SnapshotQuality itself, so it tracks that
// function rather than a fixed number.
int qualityOf(const campaigns::FPart& f) {
  TQMeasure q;
  return drive::SnapshotQuality(f, q);
}

TEST(CampaignCsvCells, SnapshotCodes) {
  TCampaignBlobWriter w;
  const campaigns::TSchedulerDataPool p = pool();
  // RF 40 plus attenuator 2 and cable loss 1.5; MPX 75 kHz in percent; 10 kn in km/h.
  auto withRDS = [&](std::vector<std::string> head, std::vector<std::string> rds,
                     const campaigns::FPart& f = pool().FP) {
    // Nine reading cells follow the four head cells; RDS 3.25 is printed with one decimal as
    // "3.2", and the quality ends the block.
    const std::vector<std::string> readings = {
        "40.0", "43.5", "12.0", "100.0", "6.5", "3.2", "-1.0", "-2.0", std::to_string(qualityOf(f))};
    head.insert(head.end(), readings.begin(), readings.end());
    head.insert(head.end(), rds.begin(), rds.end());
    return head;
  };
  // The no-RDS tail is the marker plus 12 empty cells, the same 13 cells a full RDS tail takes, so
  // rows stay 26 wide.
  std::vector<std::string> noRDS = {"NO RDS"};
  for (const auto& e : emptyCells(12)) noRDS.push_back(e);

  // A task row heads with altitude, speed 10 × 1.852 = 18.52 km/h, accuracy and an empty cell; RT
  // flag 0 shows as "A".
  const auto task = bytes(w.Snapshot(p));
  EXPECT_EQ(
      cellsOf(campaigns::clTask, task),
      withRDS({"123.4", "18.52", "2.5", ""}, {"0.00125", "1234/KAVS", "Pop Music/Country", "ON", "OFF",
                                              "Music", "9", p.VP.PS, "A", p.VP.RTA, "", "2A", "87.6,87.7"}));

  // With BER unknown (NaN) and one DI bit unknown, the BER and altitude cells are empty and the
  // whole RDS tail takes the no-RDS form.
  campaigns::TSchedulerDataPool unknown = p;
  unknown.FP.vBER = kNaN;
  unknown.FP.Altitude = kNaN;
  unknown.FP.DI[2] = -1;
  EXPECT_EQ(cellsOf(campaigns::clTask, bytes(w.Snapshot(unknown))),
            withRDS({"", "18.52", "2.5", ""}, noRDS, unknown.FP));

  // Events carry the snapshot without position details or RDS.
  for (int32_t code : {campaigns::clGPSFixLost, campaigns::clRFLow, campaigns::clResume})
    EXPECT_EQ(cellsOf(code, task), withRDS({"", "", "", ""}, noRDS)) << code;

  // A row written while its station settled carries no readings: the
  // cells are empty, as for any value never measured.
  campaigns::TSchedulerDataPool settling = p;
  // All seven raw readings go to NaN; the corrected RF level has no input then, so eight cells
  // come out empty.
  for (double* v : {&settling.FP.vRF, &settling.FP.vMultipath, &settling.FP.vMPX, &settling.FP.vPILOT,
                    &settling.FP.vRDS, &settling.FP.vLEFT, &settling.FP.vRIGHT})
    *v = kNaN;
  const auto blank = cellsOf(campaigns::clManualStop, bytes(w.Snapshot(settling)));
  ASSERT_EQ(blank.size(), 26u);
  // Cells 4 to 11 are RF, corrected RF, multipath, MPX, pilot, RDS, left and right.
  EXPECT_EQ(std::vector<std::string>(blank.begin() + 4, blank.begin() + 12), emptyCells(8));

  // Each RDS field gets an out-of-range or unknown value to check the fallback text of its cell.
  campaigns::TSchedulerDataPool rds = p;
  rds.FP.DI[1] = -1;
  rds.FP.PTY = 40;
  rds.FP.TA = 2;
  rds.FP.MS = -1;
  rds.FP.RTF = 1;
  rds.FP.PI = -1;
  rds.VP.AFS.clear();
  const auto odd = cellsOf(campaigns::clTask, bytes(w.Snapshot(rds)));
  ASSERT_EQ(odd.size(), 26u);
  EXPECT_EQ(std::vector<std::string>(odd.begin() + 14, odd.end()),
            (std::vector<std::string>{"----/----", "/", "", "OFF", "", "??", p.VP.PS, "B", p.VP.RTA, "", "",
                                      "No AFs"}));
}

// A 10 dB factor over 88 to 108 MHz covers 98.5 MHz, so cell 5 becomes 43.5 + 10 = 53.5; a profile
// ID with no antenna leaves 43.5.
TEST(CampaignCsvCells, RFStrengthAddsTheAntennaFactorOfTheCurrentProfile) {
  TAntennaManager antennas;
  TAntenna* a = antennas.AddAntenna();
  a->isFlat = false;
  a->AddPoint(88000, 10000);  // 10 dB
  a->AddPoint(108000, 10000);
  TCampaignCsvSettings s = settings();
  s.Drive.AntennaManager = &antennas;
  s.Drive.CurrentAntennaProfileID = a->ID();
  TCampaignBlobWriter w;
  const auto cells = cellsOf(campaigns::clTask, bytes(w.Snapshot(pool())), TCampaignCsvForm::Export, s);
  ASSERT_EQ(cells.size(), 26u);
  EXPECT_EQ(cells[5], "53.5");
  s.Drive.CurrentAntennaProfileID = a->ID() + 1;  // no such profile
  EXPECT_EQ(cellsOf(campaigns::clTask, bytes(w.Snapshot(pool())), TCampaignCsvForm::Export, s)[5], "43.5");
}

TEST(CampaignCsvCells, BandScanListsSetupAndOtherCodes) {
  TCampaignBlobWriter w;
  // Three points 100 kHz apart give "from 87.50 to 87.70 @ step 0.10"; a third argument of 1 adds
  // " (fast)".
  const std::vector<TScanPoint> scan = {{87500, 20}, {87600, 30}, {87700, 25}};
  // A single point gives the same start and end and a step of 0.00.
  const std::vector<TScanPoint> one = {{99000, 20}};
  const std::vector<campaigns::TFreqInfo> freqs = {{98500, 0x1234, 55.3}, {101100, -1, 20.0}};
  campaigns::TCampaignSetup setup;
  setup.FirmwareVersion = 0xABCDEF;
  setup.ProgramVersion = 0x1122334455667788ull;
  // The serial holds a zero byte, and the expected "SN:SN1" stops at it.
  setup.Serial = {'S', 'N', '1', 0, 'X'};
  setup.SSE = 1;
  setup.TunerSpace = 100;
  setup.Deemphasis = 1;
  setup.IFBandwidth = 3;
  const auto setupBlob = bytes(w.Setup(setup));
  // A set-up blob one byte short yields an empty Specific Data cell, not an error or a missing
  // row.
  std::vector<uint8_t> shortSetup = setupBlob;
  shortSetup.pop_back();

  struct Case {
    const char* what;
    int32_t code;
    std::vector<uint8_t> blob;
    TCampaignCsvForm form;
    std::vector<std::string> cells;
  };
  // The two forms differ in the case of an empty AF list: only Converted writes the column caption
  // there.
  const auto E = TCampaignCsvForm::Export, C = TCampaignCsvForm::Converted;
  // Unreadable snapshots and unknown codes give no cells at all; any other block gives a full
  // 26-cell row. Peaks print a PI of -1 as "----/----", the level with one decimal and kHz as MHz
  // with two decimals.
  const std::vector<Case> cases = {
      {"scan, fast", campaigns::clBandScan, bytes(w.BandScan(scan, scan, 1)), E,
       specific("from 87.50 to 87.70 @ step 0.10 (fast)")},
      {"one point", campaigns::clBandScan, bytes(w.BandScan(one, {}, 0)), E,
       specific("from 99.00 to 99.00 @ step 0.00")},
      {"empty first list", campaigns::clBandScan, bytes(w.BandScan({}, scan, 1)), E, specific(" (fast)")},
      {"empty scan block", campaigns::clBandScan, {}, C, specific("")},
      {"peaks", campaigns::clAnalyzePeak, bytes(w.FreqList(freqs)), E,
       specific("(PI/CALL/Level[dBµV]/Freq[MHz])(1234/KAVS/55.3/98.50)(----/----/20.0/101.10)")},
      {"empty AF list, export", campaigns::clAnalyzeAF, {}, E, specific("")},
      {"empty AF list, converted",
       campaigns::clAnalyzeAF,
       {},
       C,
       specific("(PI/CALL/Level[dBµV]/Freq[MHz])")},
      {"set-up", campaigns::clInfo, setupBlob, E,
       specific("V:1\\FW:00ABCDEF\\SW:1122334455667788\\SN:SN1\\SSE:1\\Space:100\\Deemphasis:1\\IFBW:"
                "3\\FMono:0\\")},
      {"short set-up", campaigns::clInfo, shortSetup, E, specific("")},
      {"empty snapshot", campaigns::clTask, {}, E, {}},
      {"cut snapshot", campaigns::clPILost, std::vector<uint8_t>(100, 0), E, {}},
      {"unknown code", 11, setupBlob, E, {}},
  };
  // Each result is either empty or exactly 26 cells, so rows never come out ragged.
  for (const Case& c : cases) {
    const auto got = cellsOf(c.code, c.blob, c.form);
    EXPECT_EQ(got, c.cells) << c.what;
    EXPECT_TRUE(got.empty() || got.size() == 26u) << c.what;
  }
}

// There are 31 titles; speed unit 0 is knots, 2 is m/h, and the out-of-range 7 falls back to km/h.
TEST(CampaignCsvTitles, FollowTheUnitSettings) {
  TCampaignCsvSettings s = settings();
  auto titles = CampaignCsvTitles(s);
  ASSERT_EQ(titles.size(), 31u);
  EXPECT_EQ(titles[6], "Speed[km/h]");
  EXPECT_EQ(titles[12], "MPX[%]");
  EXPECT_EQ(titles[13], "Pilot[kHz]");
  for (auto [units, title] : {std::pair{0, "Speed[kts]"}, {2, "Speed[m/h]"}, {7, "Speed[km/h]"}}) {
    s.Drive.SpeedUnits = units;
    EXPECT_EQ(CampaignCsvTitles(s)[6], title);
  }
  EXPECT_EQ(titles.front(), "Observe Time[sec]");
  EXPECT_EQ(titles.back(), "AF List");
}

TEST(CampaignCsvCell, QuotesTextsAndCellsHoldingTheDelimiter) {
  struct Case {
    TCsvCell cell;
    const char* delimiter;
    std::string written;
  };
  // A cell is quoted only when it holds the delimiter, a quote or a line break, or when its flag
  // forces it. Inner quotes are doubled, an empty cell is just the delimiter, and the multibyte
  // "§" works as a delimiter too.
  const Case cases[] = {
      {{"12,5"}, ",", "\"12,5\","},         {{"12,5"}, ";", "12,5;"},
      {{"a\"b"}, ";", "\"a\"\"b\";"},       {{"x\r\ny"}, ";", "\"x\r\ny\";"},
      {{"plain", true}, ";", "\"plain\";"}, {{""}, ";", ";"},
      {{"1§2"}, "§", "\"1§2\"§"},         {{"12,5"}, "§", "12,5§"},
  };
  for (const Case& c : cases) {
    std::string line;
    AppendCsvCell(line, c.cell, c.delimiter);
    EXPECT_EQ(line, c.written) << c.cell.Text;
  }
}

TEST(ConvertedCampaignCsv, LeadingCellsOfARecord) {
  TCampaignCsvSettings s = settings();
  s.Drive.RDSMode = TRDSMode::modeRDS;
  // This formatter stub prints the whole day number it receives, so the date cell shows which day
  // the record's DTM maps to.
  s.DateTimeFormat = [](double dt, bool, bool, bool, std::string& out) {
    out = "day " + std::to_string(int(dt));
  };
  TQMeasure q;
  std::string header;
  // Record number 1 with an empty record writes the header: quoted titles, each followed by the
  // delimiter including the last, then CRLF.
  WriteConvertedCampaignCSV(1, {}, {}, header, s, q);
  EXPECT_EQ(header.rfind("\"Campaign Name\";\"Campaign ID\";\"Task Name\";", 0), 0u);
  EXPECT_EQ(header.substr(header.size() - 10), "AF List;\r\n");

  files::TCDFCampaignRecordData rec;
  rec.CNAME.Set("Tour");
  rec.CIDENT.Set("141226_120000");
  rec.TNAME.Set("T1");
  // The formatter receives 4 for this DTM, as the "day 4" cell below shows.
  rec.DTM = 86400000LL * 3;  // three days after 1899-12-31
  rec.CTYPE = files::TCampaignType::cmptPI;
  rec.TFREQ = 0x1234;
  rec.TSWTYPE = files::TTaskSwitchType::tswtAF;
  rec.TSWFROM = 0;
  rec.CLID = campaigns::clTask;
  TCampaignBlobWriter w;
  const auto blob = bytes(w.Snapshot(pool()));
  std::string line;
  WriteConvertedCampaignCSV(2, rec, blob, line, s, q);
  EXPECT_EQ(line.substr(0, line.find("\"Task\";") + 7),
            "\"Tour\";\"141226_120000\";\"T1\";\"day 4\";\"PI\";\"1234 [98.50]\";\"AF\";\"??\";\"Task\";");
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");

  rec.CLID = 42;
  rec.CTYPE = files::TCampaignType::cmptFreq;
  rec.TFREQ = 98500;
  rec.TSWFROM = 87600;
  line.clear();
  WriteConvertedCampaignCSV(2, rec, {}, line, s, q);
  EXPECT_NE(line.find("\"98.50\";\"AF\";\"87.60 MHz\";\"??\";0;"), std::string::npos) << line;
}

}  // namespace
}  // namespace zk::logview
