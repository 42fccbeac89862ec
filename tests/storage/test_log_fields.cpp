/*
 * Checks the calculated log columns: LogFieldText turns one stored row, given as a map of field
 * values, into the text of a named column. It uses a context that carries the RDS mode, the number
 * locale and a date-time formatter. Table-driven cases run through check(), which rebuilds that
 * context per case so the same row can be read under different modes. Other tests cover the column
 * lists, their labels and widths, and InstallLogFields adding the columns to a dataset. The last
 * test goes through a real database, where the module's datasets compute the same texts after Open
 * and follow the mode set in Tag.
 */
#include "storage/db/log_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/datetime.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_text.h"
#include "storage/db/db_types.h"
#include "storage/db/dbm_fb.h"
#include "storage/files/data_set_exporter.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using rds::TRDSMode;

// Builds the context for one mode. The formatter answers any call other than date-plus-time text
// with "wrong arguments", so a column asking for the wrong form fails its comparison instead of
// passing by chance.
TLogFieldContext context(TRDSMode mode, const NumberLocale& locale = NumberLocale{"."}) {
  TLogFieldContext ctx;
  ctx.mode = mode;
  ctx.locale = locale;
  ctx.dateTimeFormat = [](double dt, bool wantDate, bool wantTime, bool asFormat, std::string& s) {
    // The columns always ask for date and time as text, never the pattern.
    s = (wantDate && wantTime && !asFormat) ? FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, FormatSettings::english())
                                            : "wrong arguments";
  };
  return ctx;
}

// A 24-byte stored group record: the error byte at 7, the blocks at 8-15
// least significant byte first.
fb::Blob rawGroup(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint8_t errors) {
  fb::Blob r(24, 0);
  r[7] = errors;
  const uint16_t blocks[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i) {
    r[size_t(8 + 2 * i)] = uint8_t(blocks[i] & 0xFF);
    r[size_t(9 + 2 * i)] = uint8_t(blocks[i] >> 8);
  }
  return r;
}

// Packs each value as four bytes, low byte first, the layout the change and campaign columns read
// their integer payloads in.
fb::Blob int32s(std::initializer_list<int32_t> values) {
  fb::Blob b;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return b;
}

int64_t dbTime(int y, int mo, int d, int h, int mi, int s) { return DT2DB(EncodeDateTime(y, mo, d, h, mi, s)); }

// One table row: a column map read under the given dataset and mode, with the exact text expected
// for each listed column. Columns not listed are not checked.
struct Case {
  const char* name;
  int dataSet;
  TRDSMode mode;
  TLogFieldMapRow row;
  std::vector<std::pair<std::string, std::string>> expected;  // column -> text
};

// Runs each case under its own mode and the shared locale; the trace and the streamed column name
// point a failure at the case and column.
void check(const std::vector<Case>& cases, const NumberLocale& locale = NumberLocale{"."}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TLogFieldContext ctx = context(c.mode, locale);
    for (const auto& [column, text] : c.expected) EXPECT_EQ(LogFieldText(c.dataSet, column, c.row, ctx), text) << column;
  }
}

// The cases pair error byte 0x40 with a corrected block A and 0xC0 with a lost one, and call 0x13
// a lost block D beside a corrected block. A lost block A or D makes cERR read Fatal, a corrected
// block alone reads Fixed, and no errors leave it empty. Single-digit group types such as 0A and
// 2A get a leading blank.
TEST(LogFields, RawGroupsReadTheStoredBlocksLeastSignificantByteFirst) {
  // Worked example for 14B: block B 0xE810 has 14 in its top four bits and bit 11 set, so the
  // version is B. cFREQS shows two decimals and cFREQ three, so 98500 reads 98.50 and 98.500. A
  // frequency of 1 shows MPX in cFREQS but stays 0.001 in cFREQ.
  const fb::Value when = dbTime(2021, 3, 5, 14, 5, 30);
  // A 15-byte record is too short for the blocks, so no group shows while the frequency still
  // does. Four zero blocks read as No RDS whatever the error byte, with the block and error
  // columns left empty.
  check({
      {"group 14B, no errors",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"DTM", when}, {"FREQ", int64_t(98500)}, {"DATAB", rawGroup(0xD3C2, 0xE810, 0x1234, 0x00AB, 0x00)}},
       {{"cDTM", "2021-03-05 14:05:30"},
        {"cFREQS", "98.50"},
        {"cFREQ", "98.500"},
        {"cGROUP", "14B"},
        {"cBLOCK0", "D3C2"},
        {"cBLOCK1", "E810"},
        {"cBLOCK2", "1234"},
        {"cBLOCK3", "00AB"},
        {"cERR", ""}}},
      {"group 0A gets a leading blank; a corrected block is Fixed",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"FREQ", int64_t(1)}, {"DATAB", rawGroup(0x1000, 0x0400, 0, 0, 0x40)}},
       {{"cFREQS", "MPX"}, {"cFREQ", "0.001"}, {"cGROUP", " 0A"}, {"cBLOCK1", "0400"}, {"cERR", "Fixed"}}},
      {"a lost block A is Fatal",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"DATAB", rawGroup(1, 0x2000, 0, 0, 0xC0)}},
       {{"cGROUP", " 2A"}, {"cERR", "Fatal"}}},
      {"a lost block D is Fatal even beside a corrected one",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"DATAB", rawGroup(1, 0x2000, 0, 0, 0x13)}},
       {{"cERR", "Fatal"}}},
      {"all blocks zero is No RDS",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"DATAB", rawGroup(0, 0, 0, 0, 0xFF)}},
       {{"cGROUP", "No RDS"}, {"cBLOCK0", ""}, {"cBLOCK3", ""}, {"cERR", ""}}},
      {"an empty or short record shows no group",
       DATASET_RDSRAWLOG,
       TRDSMode::modeRDS,
       {{"FREQ", int64_t(87600)}, {"DATAB", fb::Blob(15, 0xFF)}},
       {{"cFREQS", "87.60"}, {"cGROUP", ""}, {"cBLOCK0", ""}, {"cERR", ""}}},
  });
}

// The comma locale swaps the decimal separator in every frequency and seconds text, across the
// raw, watermark and change datasets alike.
TEST(LogFields, FrequenciesFollowTheNotation) {
  const NumberLocale comma{","};
  check({{"comma notation",
          DATASET_RDSRAWLOG,
          TRDSMode::modeRDS,
          {{"FREQ", int64_t(107900)}},
          {{"cFREQS", "107,90"}, {"cFREQ", "107,900"}}},
         {"watermark",
          DATASET_ACRDLOG,
          TRDSMode::modeRDS,
          {{"FREQ", int64_t(1)}, {"MESSAGEID", int64_t(2)}, {"TS", 1.5}},
          {{"cFREQS", "MPX"}, {"cTS", "1,50 s"}}},
         {"change of frequency",
          DATASET_CHANGES,
          TRDSMode::modeRDS,
          {{"DCID", int64_t(257)}, {"DCDATA", int32s({98500})}},
          {{"cCHANGE", "98,50 MHz"}}}},
        comma);
  // LogFreqValue turns the stored kHz count into MHz: 98500 gives 98.5, and 1, the value shown
  // elsewhere as MPX, gives 0.001.
  EXPECT_DOUBLE_EQ(LogFreqValue(1), 0.001);
  EXPECT_DOUBLE_EQ(LogFreqValue(98500), 98.5);
}

// System event payloads are UTF-16 text, low byte first. An odd trailing byte is ignored and an
// empty payload shows as empty text.
TEST(LogFields, SystemEventsAreUtf16Text) {
  // The dash lies outside ASCII, so the check covers conversion of a non-ASCII character and not
  // only narrowing of plain bytes.
  const std::u16string text = u"Receiver lost – reconnecting";
  fb::Blob b;
  for (char16_t c : text) {
    b.push_back(uint8_t(c & 0xFF));
    b.push_back(uint8_t(c >> 8));
  }
  fb::Blob odd = b;
  odd.push_back(0x41);  // half a character is dropped
  check({{"text", DATASET_SYSTEMEVENTS, TRDSMode::modeRDS, {{"DCDATA", b}}, {{"cEVENT", "Receiver lost – reconnecting"}}},
         {"odd length", DATASET_SYSTEMEVENTS, TRDSMode::modeRDS, {{"DCDATA", odd}}, {{"cEVENT", "Receiver lost – reconnecting"}}},
         {"empty", DATASET_SYSTEMEVENTS, TRDSMode::modeRDS, {{"DCDATA", fb::Blob{}}}, {{"cEVENT", ""}}}});
}

TEST(LogFields, SummaryColumns) {
  // Method A: four frequencies; method B: tuned to 98.5 with 87.6 (same) and 88.0 (regional).
  const fb::Blob afA = rds::AFListToPayload({{1, rds::TAFRegion::afrUnknown},
                                             {25, rds::TAFRegion::afrUnknown},
                                             {105, rds::TAFRegion::afrUnknown},
                                             {204, rds::TAFRegion::afrUnknown}});
  // AF codes follow the RDS table, 87.5 MHz plus 0.1 MHz per code: 1 is 87.6, 25 is 90.0, 105 is
  // 98.0, 204 is 107.9 and 110 is 98.5. A method A list shows its count and A, then the
  // frequencies; method B shows the tuning frequency first and each other entry with its region.
  const fb::Blob afB = rds::AFListToPayload(
      {{110, rds::TAFRegion::afrSame}, {1, rds::TAFRegion::afrSame}, {5, rds::TAFRegion::afrRegional}});
  // A method B list holding only the tuning frequency shows No AFs, the same text an empty list
  // gives in the change log.
  const fb::Blob afTuneOnly = rds::AFListToPayload({{110, rds::TAFRegion::afrSame}});
  // The date is a Modified Julian Day number, the form RDS clock time carries.
  const uint32_t mar5 = 59278;                  // 2021-03-05, a Friday
  // Clock time packs the hour from bit 12, the minutes from bit 6, the offset sign in bit 5 and
  // the offset in half hours below it. So 3 shows +01:30, and 2 with the sign set shows -01:00.
  const uint32_t t1405p3 = (14u << 12) | (5u << 6) | 3u;  // 14:05, +1.5 h
  const uint32_t t0930m2 = (9u << 12) | (30u << 6) | (1u << 5) | 2u;
  const TLogFieldMapRow row = {{"FREQ", int64_t(98500)}, {"PI", int64_t(0xD3C2)}, {"TP", int64_t(1)},
                               {"TA", int64_t(0)},       {"MS", int64_t(1)},      {"PTY", int64_t(10)},
                               {"DI0", int64_t(1)},      {"DI1", int64_t(0)},     {"DI2", int64_t(0)},
                               {"DI3", int64_t(0)},      {"CTDATE", int64_t(mar5)}, {"CTTIME", int64_t(t1405p3)},
                               {"AF", afA}};
  // other differs from row only in the AF list, clock time, one DI bit and the programme type, so
  // each difference in its expected texts traces to one field.
  TLogFieldMapRow other = row;
  other.Set("AF", afB);
  other.Set("CTTIME", int64_t(t0930m2));
  other.Set("DI3", int64_t(7));  // not a bit value
  other.Set("PTY", int64_t(40));
  // bare has no AF payload and zeros for date and time, which read as no clock time at all.
  TLogFieldMapRow bare = row;
  bare.Set("AF", fb::Blob{});
  bare.Set("CTDATE", int64_t(0));
  bare.Set("CTTIME", int64_t(0));
  TLogFieldMapRow tuneOnly = row;
  tuneOnly.Set("AF", afTuneOnly);
  check({
      {"RDS mode",
       DATASET_RDSSUMMARYLOG,
       TRDSMode::modeRDS,
       row,
       {{"cFREQS", "98.50"},
        {"cPI", "D3C2"},
        {"cTP", "ON"},
        {"cTA", "OFF"},
        {"cMS", "Music"},
        {"cPTY", "Pop Music"},
        {"cDI", "(1) Stereo, No AH, Not Compr., Static"},
        {"cCTD", "05 Mar 2021, Fri, week 09"},
        {"cCTT", "14:05 +01:30"},
        {"cAF", "4A, 87.6, 90.0, 98.0, 107.9"}}},
      {"RBDS mode uses the RBDS names and call letters",
       DATASET_RDSSUMMARYLOG,
       TRDSMode::modeRBDS,
       row,
       {{"cPTY", "Country"}, {"cPI", rds::TRDSDataCollector::PI2Str(TRDSMode::modeRBDS, 0xD3C2)}}},
      {"undefined mode shows no programme type",
       DATASET_RDSSUMMARYLOG,
       TRDSMode::modeUndefined,
       row,
       {{"cPTY", ""}}},
      {"method B, negative offset, an unknown DI bit, a type out of the table",
       DATASET_RDSSUMMARYLOG,
       TRDSMode::modeRDS,
       other,
       {{"cAF", "2B 98.5, Tune: 98.5, 87.6 same, 88.0 reg"},
        {"cCTT", "09:30 -01:00"},
        {"cDI", "(?\?) Stereo, No AH, Not Compr., ??"},
        {"cPTY", ""}}},
      {"no AF, no clock time", DATASET_RDSSUMMARYLOG, TRDSMode::modeRDS, bare,
       {{"cAF", ""}, {"cCTD", ""}, {"cCTT", ""}}},
      {"a list of only the tuning frequency", DATASET_RDSSUMMARYLOG, TRDSMode::modeRDS, tuneOnly,
       {{"cAF", "No AFs"}}},
  });
  // The PI column is titled by the mode; other modes keep "PI".
  EXPECT_EQ(LogColumnLabel(DATASET_RDSSUMMARYLOG, "cPI", TRDSMode::modeRDS), "PI");
  EXPECT_EQ(LogColumnLabel(DATASET_RDSSUMMARYLOG, "cPI", TRDSMode::modeRBDS), "CALL");
  EXPECT_EQ(LogColumnLabel(DATASET_RDSSUMMARYLOG, "cPI", TRDSMode::modeUndefined), "PI");
  EXPECT_EQ(LogColumnLabel(DATASET_RDSSUMMARYLOG, "cCTD", TRDSMode::modeRBDS), "RDS Date");
  // An unknown column name gets an empty label rather than a default.
  EXPECT_EQ(LogColumnLabel(DATASET_RDSSUMMARYLOG, "nothing", TRDSMode::modeRDS), "");
}

// Each mode has its own table of 32 names indexed 0 to 31. Anything outside that range, negative
// values included, gives empty text.
TEST(LogFields, ProgrammeTypeTablesHaveThirtyTwoNames) {
  EXPECT_EQ(LogPTYText(TRDSMode::modeRDS, 0), "None");
  EXPECT_EQ(LogPTYText(TRDSMode::modeRDS, 18), "Children's Progs");
  EXPECT_EQ(LogPTYText(TRDSMode::modeRDS, 31), "Alarm");
  EXPECT_EQ(LogPTYText(TRDSMode::modeRBDS, 16), "Rhythm and Blues");
  for (int unassigned = 24; unassigned <= 28; ++unassigned)
    EXPECT_EQ(LogPTYText(TRDSMode::modeRBDS, unassigned), "Unassigned");
  EXPECT_EQ(LogPTYText(TRDSMode::modeRBDS, 29), "Weather");
  EXPECT_EQ(LogPTYText(TRDSMode::modeRBDS, 31), "Emergency");
  for (TRDSMode m : {TRDSMode::modeRDS, TRDSMode::modeRBDS}) {
    EXPECT_EQ(LogPTYText(m, 32), "");
    EXPECT_EQ(LogPTYText(m, -1), "");
  }
}

// Each change row is a code in DCID with its payload in DCDATA; the code picks both the event name
// and how the payload is read.
TEST(LogFields, DataChanges) {
  rds::TRDSString ps{};
  rds::InitRDSString(ps, 8, 2);
  const std::string psText = "RADIO 1 ";
  for (size_t i = 0; i < psText.size(); ++i) ps.Str[i] = uint8_t(psText[i]);
  // The PS change stores the whole TRDSString structure as raw bytes, so the payload is a byte
  // copy of it and its Str bytes give the text.
  fb::Blob psBytes(sizeof ps);
  std::memcpy(psBytes.data(), &ps, sizeof ps);
  const fb::Blob afB = rds::AFListToPayload(
      {{110, rds::TAFRegion::afrSame}, {1, rds::TAFRegion::afrSame}, {5, rds::TAFRegion::afrRegional}});
  const uint32_t t1405p3 = (14u << 12) | (5u << 6) | 3u;
  auto change = [](int64_t dcid, fb::Blob data) { return TLogFieldMapRow{{"DCID", dcid}, {"DCDATA", std::move(data)}}; };
  const auto R = TRDSMode::modeRDS;
  // The PI event is named by mode (PI or CALL); with no mode, both name and value are empty. A
  // payload shorter than the four bytes an integer needs keeps the event name but shows no value,
  // and codes outside the table show nothing. Clock time takes two integers, date then time,
  // joined by a comma.
  check({
      {"frequency", DATASET_CHANGES, R, change(257, int32s({98500})), {{"cEVENT", "Frequency"}, {"cCHANGE", "98.50 MHz"}}},
      {"MPX input", DATASET_CHANGES, R, change(257, int32s({1})), {{"cEVENT", "Frequency"}, {"cCHANGE", "MPX"}}},
      {"PI", DATASET_CHANGES, R, change(4098, int32s({0xD3C2})), {{"cEVENT", "PI"}, {"cCHANGE", "D3C2"}}},
      {"PI in RBDS", DATASET_CHANGES, TRDSMode::modeRBDS, change(4098, int32s({0x4B5A})),
       {{"cEVENT", "CALL"}, {"cCHANGE", rds::TRDSDataCollector::PI2Str(TRDSMode::modeRBDS, 0x4B5A)}}},
      {"PI with no mode", DATASET_CHANGES, TRDSMode::modeUndefined, change(4098, int32s({0xD3C2})),
       {{"cEVENT", ""}, {"cCHANGE", ""}}},
      {"TP", DATASET_CHANGES, R, change(4099, int32s({1})), {{"cEVENT", "TP"}, {"cCHANGE", "ON"}}},
      {"PTY", DATASET_CHANGES, R, change(4100, int32s({1})), {{"cEVENT", "PTY"}, {"cCHANGE", "News"}}},
      {"TA", DATASET_CHANGES, R, change(4101, int32s({0})), {{"cEVENT", "TA"}, {"cCHANGE", "OFF"}}},
      {"MS", DATASET_CHANGES, R, change(4102, int32s({0})), {{"cEVENT", "MS"}, {"cCHANGE", "Speech"}}},
      {"DI", DATASET_CHANGES, R, change(4103, int32s({1, 1, 0, 1})),
       {{"cEVENT", "DI"}, {"cCHANGE", "(11) Stereo, AH, Not Compr., Dynamic"}}},
      {"PS", DATASET_CHANGES, R, change(4109, psBytes), {{"cEVENT", "PS"}, {"cCHANGE", "RADIO 1 "}}},
      {"empty RTB", DATASET_CHANGES, R, change(4118, {}), {{"cEVENT", "RTB"}, {"cCHANGE", ""}}},
      {"AF", DATASET_CHANGES, R, change(4112, afB), {{"cEVENT", "AF"}, {"cCHANGE", "2B 98.5, Tune: 98.5, 87.6 same, 88.0 reg"}}},
      {"AF list become empty", DATASET_CHANGES, R, change(4112, {}), {{"cEVENT", "AF"}, {"cCHANGE", "No AFs"}}},
      {"clock time", DATASET_CHANGES, R, change(4126, int32s({59278, int32_t(t1405p3)})),
       {{"cEVENT", "RDS Date/Time"}, {"cCHANGE", "05 Mar 2021, Fri, week 09, 14:05 +01:30"}}},
      {"a short payload shows no value", DATASET_CHANGES, R, change(4099, fb::Blob{1, 0}),
       {{"cEVENT", "TP"}, {"cCHANGE", ""}}},
      {"other codes show nothing", DATASET_CHANGES, R, change(4097, int32s({5})), {{"cEVENT", ""}, {"cCHANGE", ""}}},
  });
}

TEST(LogFields, CampaignLog) {
  const auto R = TRDSMode::modeRDS;
  auto row = [](int64_t ctype, int64_t tfreq, int64_t swtype, int64_t swfrom, int64_t clid, fb::Blob cldata) {
    return TLogFieldMapRow{{"CTYPE", ctype},   {"TFREQ", tfreq}, {"TSWTYPE", swtype},
                           {"TSWFROM", swfrom}, {"CLID", clid},   {"CLDATA", std::move(cldata)}};
  };
  // Codes beyond the tables (CTYPE 3, TSWTYPE 5, CLID 11) give empty texts, and TFREQ goes empty
  // too once CTYPE is unknown; CLID -1 reads Info.
  check({
      {"frequency campaign", DATASET_CAMPAIGNLOG, R, row(1, 98500, 1, 87600, 7, {}),
       {{"cCTYPE", "Frequency"}, {"cTFREQ", "98.50"}, {"cTSWTYPE", "Band Scan"}, {"cTSWFROM", "87.60 MHz"},
        {"cCLID", "Switch From BandScan"}}},
      {"PI campaign task gets its frequency", DATASET_CAMPAIGNLOG, R, row(2, 0x3201, 4, 0, 1, int32s({98500})),
       {{"cCTYPE", "PI"}, {"cTFREQ", "3201 [98.50]"}, {"cTSWTYPE", "RF Low"}, {"cTSWFROM", "??"}, {"cCLID", "Task"}}},
      {"PI campaign other rows", DATASET_CAMPAIGNLOG, R, row(2, 0x3201, 0, -5, 100, int32s({98500})),
       {{"cTFREQ", "3201"}, {"cTSWTYPE", "None"}, {"cTSWFROM", "??"}, {"cCLID", "Manual Stop"}}},
      {"PI campaign task without data", DATASET_CAMPAIGNLOG, R, row(2, 0x3201, 0, 0, 1, {}), {{"cTFREQ", "3201"}}},
      {"codes out of the tables", DATASET_CAMPAIGNLOG, R, row(3, 98500, 5, 0, 11, {}),
       {{"cCTYPE", ""}, {"cTFREQ", ""}, {"cTSWTYPE", ""}, {"cCLID", ""}}},
      {"info", DATASET_CAMPAIGNLOG, R, row(0, 0, 0, 0, -1, {}), {{"cCTYPE", "None"}, {"cCLID", "Info"}}},
  });
}

// Only message 2 shows times. TS is shown with two decimals, 12.345 as 12.35 s.
TEST(LogFields, WatermarkTimes) {
  const auto R = TRDSMode::modeRDS;
  // REFTIME counts seconds from 2006-01-01 00:00:00, so 3600 gives 01:00:00. TMOFFSET is
  // subtracted before the UTC text: 86400 + 60 - 120 = 86340 s, which is 23:59:00 on the first
  // day.
  check({
      {"a time message", DATASET_ACRDLOG, R,
       {{"MESSAGEID", int64_t(2)}, {"TS", 12.345}, {"REFTIME", int64_t(3600)}, {"TMOFFSET", int64_t(0)}},
       {{"cTS", "12.35 s"}, {"cREFTIME", "3600 s"}, {"cTMOFFSET", "0 s"}, {"cUTC", "2006-01-01 01:00:00"}}},
      {"an offset is taken off", DATASET_ACRDLOG, R,
       {{"MESSAGEID", int64_t(2)}, {"REFTIME", int64_t(86400 + 60)}, {"TMOFFSET", int64_t(120)}},
       {{"cTMOFFSET", "120 s"}, {"cUTC", "2006-01-01 23:59:00"}}},
      {"other messages show no times", DATASET_ACRDLOG, R,
       {{"MESSAGEID", int64_t(1)}, {"TS", 1.0}, {"REFTIME", int64_t(3600)}, {"FREQ", int64_t(98500)}},
       {{"cTS", ""}, {"cREFTIME", ""}, {"cTMOFFSET", ""}, {"cUTC", ""}, {"cFREQS", "98.50"}}},
  });
}

// Each dataset lists its visible columns in display order, with stored fields such as PS or CNAME
// among them, and a separate count of calculated columns. The raw log computes 9 columns yet shows
// 8 names.
TEST(LogFields, ColumnsLabelsAndVisibility) {
  struct Expect {
    int id;
    std::vector<std::string> visible;
    size_t calculated;
  };
  const Expect expects[] = {
      {DATASET_RDSRAWLOG, {"cDTM", "cFREQS", "cGROUP", "cBLOCK0", "cBLOCK1", "cBLOCK2", "cBLOCK3", "cERR"}, 9},
      {DATASET_SYSTEMEVENTS, {"cDTM", "cEVENT"}, 2},
      {DATASET_RDSSUMMARYLOG,
       {"cDTM", "cFREQS", "cPI", "cTA", "cTP", "cMS", "cPTY", "cDI", "PS", "RTA", "RTB", "cAF", "cCTD", "cCTT"},
       12},
      {DATASET_CHANGES, {"cDTM", "cEVENT", "cCHANGE"}, 3},
      {DATASET_CAMPAIGNLOG, {"CNAME", "CIDENT", "TNAME", "cDTM", "cCTYPE", "cTFREQ", "cTSWTYPE", "cTSWFROM", "cCLID"}, 6},
      {DATASET_ACRDLOG, {"cDTM", "cFREQS", "STATUS", "CID", "TECH", "cTS", "cREFTIME", "cTMOFFSET", "cUTC"}, 7},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(LogVisibleColumns(e.id), e.visible);
    EXPECT_EQ(LogCalcColumns(e.id).size(), e.calculated);
    // Only cFREQ is a Double column, and a width of zero marks exactly the Double columns.
    for (const auto& c : LogCalcColumns(e.id)) {
      EXPECT_FALSE(c.label.empty()) << c.name;
      EXPECT_EQ(c.kind == TLogFieldKind::Double, c.name == "cFREQ") << c.name;
      EXPECT_EQ(c.width == 0, c.kind == TLogFieldKind::Double) << c.name;
    }
  }
  // Ids with no column set give empty lists rather than failing.
  EXPECT_TRUE(LogCalcColumns(0).empty());
  EXPECT_TRUE(LogVisibleColumns(7).empty());
  EXPECT_EQ(LogColumnLabel(DATASET_CHANGES, "cEVENT", TRDSMode::modeRDS), "What");
  EXPECT_EQ(LogColumnLabel(DATASET_SYSTEMEVENTS, "cEVENT", TRDSMode::modeRDS), "Event");
  EXPECT_EQ(LogColumnLabel(DATASET_CAMPAIGNLOG, "cTFREQ", TRDSMode::modeRDS), "Freq[MHz]/PI/CALL");
  EXPECT_EQ(LogCalcColumns(DATASET_RDSSUMMARYLOG)[1].width, 6);  // cFREQS is narrower there
  EXPECT_EQ(LogCalcColumns(DATASET_RDSRAWLOG)[1].width, 7);
}

TEST(LogFields, InstalledOnADataSet) {
  // No connection is needed to see the columns; the dataset is never opened.
  TLogDataSet ds(DATASET_RDSSUMMARYLOG, []() -> fb::Attachment& { throw DbError("no database in this test"); });
  // InstallLogFields takes a callable that yields the formatter, not the formatter itself.
  InstallLogFields(ds, [] { return context(TRDSMode::modeRDS).dateTimeFormat; }, NumberLocale{"."});
  InstallLogFields(ds, {}, NumberLocale{"."});  // a second install adds nothing
  std::vector<std::string> shown;
  for (size_t i : ds.VisibleFields()) shown.push_back(ds.Fields()[i].name);
  EXPECT_EQ(shown, LogVisibleColumns(DATASET_RDSSUMMARYLOG));
  // Every field is visible exactly when its name is in the shown list, so installing leaves no
  // extra field visible and none of the listed ones hidden.
  for (const auto& f : ds.Fields()) EXPECT_EQ(f.visible, std::count(shown.begin(), shown.end(), f.name) == 1) << f.name;
  const int pi = ds.FieldIndex("cPI");
  ASSERT_GE(pi, 0);
  // cPI is a calculated field 10 wide, and cFREQ keeps the Double kind once installed.
  EXPECT_TRUE(ds.Fields()[size_t(pi)].calculated);
  EXPECT_EQ(ds.Fields()[size_t(pi)].width, 10);
  EXPECT_EQ(ds.Fields()[size_t(ds.FieldIndex("cFREQ"))].kind, TLogFieldKind::Double);
}

// Through a real database: the module's datasets carry the columns, the
// formatter installed later is used, and the PI label follows the Tag at Open.
class LogFieldsDb : public testing::DbFolderTest {};

// The raw row carries error byte 0x40, so its error text is Fixed. The summary row has FREQ 1, so
// it shows MPX, and PI 0x4B5A, which is read under each mode below.
TEST_F(LogFieldsDb, ModuleDataSetsComputeTheirColumns) {
  auto m = seededModule();
  m->OpenDB();
  {
    fb::Transaction tr(m->Connection());
    fb::Statement raw(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, FREQ, DATAB) VALUES (?, ?, ?, ?)");
    raw.set(0, int64_t(1));
    raw.set(1, dbTime(2021, 3, 5, 14, 5, 30));
    raw.set(2, int64_t(98500));
    raw.setBlob(3, rawGroup(0xD3C2, 0xE810, 0x1234, 0x00AB, 0x40));
    raw.execute();
    fb::Statement sum(tr, "INSERT INTO RDSSUMMARYLOG (DTC, DTM, FREQ, PI, PTY) VALUES (?, ?, ?, ?, ?)");
    sum.set(0, int64_t(1));
    sum.set(1, int64_t(1));
    sum.set(2, int64_t(1));
    sum.set(3, int64_t(0x4B5A));
    sum.set(4, int64_t(9));
    sum.execute();
    tr.commit();
  }
  m->SetOnDateTimeFormat(context(TRDSMode::modeRDS).dateTimeFormat);

  TLogDataSet* raw = m->GetDataSet(DATASET_RDSRAWLOG);
  raw->Open();
  ASSERT_EQ(raw->RecordCount(), 1);
  raw->First();
  std::vector<std::string> texts;
  // Texts are read through the visible field indices, so this list follows display order.
  for (size_t i : raw->VisibleFields()) texts.push_back(raw->Text(i));
  EXPECT_EQ(texts, (std::vector<std::string>{"2021-03-05 14:05:30", "98.50", "14B", "D3C2", "E810", "1234", "00AB",
                                             "Fixed"}));
  raw->Close();

  TLogDataSet* sum = m->GetDataSet(DATASET_RDSSUMMARYLOG);
  // Exports write the shown columns in display order, stored texts among them.
  const files::TSimpleColumns cols = files::TSimpleColumns::VisibleFieldsOf(*sum);
  std::vector<std::string> exported;
  for (int i = 0; i < cols.Count(); ++i) exported.push_back(cols.Column(i)->Field);
  EXPECT_EQ(exported, LogVisibleColumns(DATASET_RDSSUMMARYLOG));
  const size_t pi = size_t(sum->FieldIndex("cPI"));
  const size_t pty = size_t(sum->FieldIndex("cPTY"));
  // The loop starts with RBDS and returns to RDS, so a label or PI text left over from an earlier
  // Open would show up as a mismatch.
  for (TRDSMode mode : {TRDSMode::modeRBDS, TRDSMode::modeRDS, TRDSMode::modeUndefined}) {
    SCOPED_TRACE(int(mode));
    sum->Tag = int(mode);
    sum->Open();
    sum->First();
    EXPECT_EQ(sum->Fields()[pi].label, LogColumnLabel(DATASET_RDSSUMMARYLOG, "cPI", mode));
    EXPECT_EQ(sum->Text(pi), rds::TRDSDataCollector::PI2Str(mode, 0x4B5A));
    EXPECT_EQ(sum->Text(pty), LogPTYText(mode, 9));
    // cFREQS does not depend on the mode, so MPX holds on every pass.
    EXPECT_EQ(sum->Text(size_t(sum->FieldIndex("cFREQS"))), "MPX");
    sum->Close();
  }
}

}  // namespace
}  // namespace zk::db
