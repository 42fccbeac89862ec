// The texts of a watermark log row.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "watermark/acrd_rows.h"

namespace zk::watermark {
namespace {

// Checks the texts of a watermark log row: ACRDRowTexts fills nine cells from a record, with the
// message id choosing which cells carry text, and ACRDTimeStampUtc must agree with the system
// `date` tool. Stamp and Fmt render dates as plain ISO text so each expected cell is easy to read.
// Record builds one fixed record that differs only in its id.
std::string Stamp(DateTime dt) {
  const DateTimeParts p = DecodeDateTime(dt);
  char s[32];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return s;
}

// The user's format stands in as an ISO text, marked by what was asked for.
std::string Fmt(DateTime dt, bool wantDate, bool wantTime) {
  // The prefix shows which parts were asked for: date and time gives "DT 2026-12-15 03:04:05",
  // time alone gives "T 2026-12-15 03:04:05".
  return std::string(wantDate ? "D" : "") + (wantTime ? "T" : "") + " " + Stamp(dt);
}

db::TACRDLOGRecord Record(int32_t messageId) {
  db::TACRDLOGRecord r;
  r.DTC = EncodeDateTime(2026, 12, 15, 3, 4, 5);
  r.FREQ = 98500;
  r.MessageID = messageId;
  r.Status = "status";
  r.CID = "4711";
  r.Tech = "ZKMark";
  r.TimeStamp = 3000.5;
  r.RefTime = 3600;
  r.Offset = 600;
  return r;
}

TEST(ACRDRows, ColumnsByMessageKind) {
  const std::string when = "DT 2026-12-15 03:04:05";
  const struct {
    int32_t id;
    TACRDRowTexts cells;
  } cases[] = {
      {1, {when, "98.50 MHz", "status", "4711", "ZKMark", "", "", "", ""}},
      {2, {when, "98.50 MHz", "status", "", "", "3000.50 s", "3600 s", "600 s", "DT 2006-01-01 00:50:00"}},
      {3, {when, "98.50 MHz", "status", "", "ZKMark", "", "", "", ""}},
      {4, {when, "98.50 MHz", "status", "", "ZKMark", "", "", "", ""}},
      {5, {when, "98.50 MHz", "status", "", "", "", "", "", ""}},
      {-1, {when, "98.50 MHz", "status", "", "", "", "", "", ""}},
      {0, {when, "98.50 MHz", "", "", "", "", "", "", ""}},
      {9, {when, "98.50 MHz", "", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // Every row here asks for date and time, so each expected time cell carries the "DT" prefix.
    EXPECT_EQ(ACRDRowTexts(Record(c.id), true, Fmt), c.cells);
  }
  // The mini window asks for the time alone; the UTC column keeps its date.
  const TACRDRowTexts mini = ACRDRowTexts(Record(2), false, Fmt);
  EXPECT_EQ(mini[0], "T 2026-12-15 03:04:05");
  // Cell 8 still shows "DT" although wantDate was false, so this cell's date does not depend on
  // that flag.
  EXPECT_EQ(mini[8], "DT 2006-01-01 00:50:00");
}

TEST(ACRDRows, FrequencyTexts) {
  const struct {
    int32_t freq;
    const char* text;
  } cases[] = {
      {1, "MPX Mode"}, {98500, "98.50 MHz"}, {87600, "87.60 MHz"}, {108000, "108.00 MHz"}, {0, "0.00 MHz"}};
  for (const auto& c : cases) {
    db::TACRDLOGRecord r = Record(1);
    r.FREQ = c.freq;
    // A frequency of 1 reads as "MPX Mode"; any other value is treated as kHz shown as MHz with
    // two decimals, so 98500 gives "98.50 MHz".
    EXPECT_EQ(ACRDRowTexts(r, true, Fmt)[1], c.text);
  }
}

std::string DateU(int64_t unixSeconds) {
  std::string out;
  // This uses GNU date's "-d @seconds" form. If popen fails, the result stays empty and the
  // comparison fails.
  const std::string cmd = "date -u -d @" + std::to_string(unixSeconds) + " '+%Y-%m-%d %H:%M:%S'";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[64];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(ACRDRows, TimeStampUtcAgreesWithDate) {
  constexpr int64_t kUnix2006 = 1136073600;  // 2006-01-01 00:00:00 UTC
  const struct {
    uint64_t ref;
    int32_t offset;
  } cases[] = {{3600, 600},
               {0, 600},
               {5, 5},
               {31536000, -3600},
               {600, 3600},
               {1, -1},
               {4102444800ull, 0},
               {659059199ull, 2147483647},
               {86399, -2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ref) + " " + std::to_string(c.offset));
    // For ref 3600 and offset 600, this gives 1136073600 + 3000 seconds, which is 2006-01-01
    // 00:50:00, the same UTC cell expected for id 2 above.
    const int64_t unix = kUnix2006 + int64_t(c.ref) - c.offset;
    EXPECT_EQ(Stamp(ACRDTimeStampUtc(c.ref, c.offset)), DateU(unix));
  }
}

}  // namespace
}  // namespace zk::watermark
