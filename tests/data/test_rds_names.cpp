/*
 * Tests the RDS name tables: programme type names in RDS and RBDS mode, RadioText Plus class
 * names, months, weekdays, on/off and music/speech. Each lookup must return the name at an index
 * and an empty view for any index outside its table, including negatives and wide 64-bit values.
 * Further tests check how the RDS and RBDS tables differ and that the 64 RT+ class names are all
 * distinct.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "data/rds/rds_names.h"

namespace zk::rds {
namespace {

using M = TRDSMode;

TEST(RdsNames, EachTableByIndexAndEmptyOutsideIt) {
  using Lookup = std::function<std::string_view(int64_t)>;
  // PTYName also takes a mode, so each mode is bound here to give the same one-argument shape as
  // the other lookups.
  const Lookup rds = [](int64_t i) { return PTYName(M::modeRDS, i); };
  const Lookup rbds = [](int64_t i) { return PTYName(M::modeRBDS, i); };
  // An undefined mode has no table, so even indices that are valid in RDS, such as 1 and 31, give
  // an empty name.
  const Lookup undefined = [](int64_t i) { return PTYName(M::modeUndefined, i); };
  struct Case {
    const char* table;
    Lookup name;
    int64_t index;
    std::string_view expected;
  };
  const Case cases[] = {
      {"RDS", rds, 0, "None"},
      {"RDS", rds, 1, "News"},
      {"RDS", rds, 2, "Current Affairs"},
      {"RDS", rds, 18, "Children's Progs"},
      {"RDS", rds, 29, "Documentary"},
      {"RDS", rds, 30, "Alarm Test"},
      {"RDS", rds, 31, "Alarm"},
      {"RDS", rds, 32, ""},
      {"RDS", rds, -1, ""},
      {"RBDS", rbds, 0, "None"},
      {"RBDS", rbds, 2, "Information"},
      {"RBDS", rbds, 17, "Soft R & B"},
      {"RBDS", rbds, 23, "College"},
      {"RBDS", rbds, 24, "Unassigned"},
      {"RBDS", rbds, 28, "Unassigned"},
      {"RBDS", rbds, 29, "Weather"},
      {"RBDS", rbds, 30, "Emergency Test"},
      {"RBDS", rbds, 31, "Emergency"},
      {"RBDS", rbds, 32, ""},
      {"RBDS", rbds, -1, ""},
      {"undefined mode", undefined, 1, ""},
      {"undefined mode", undefined, 31, ""},
      {"RT+", RTPlusClassName, 0, "DUMMY_CLASS"},
      {"RT+", RTPlusClassName, 1, "ITEM.TITLE"},
      {"RT+", RTPlusClassName, 4, "ITEM.ARTIST"},
      {"RT+", RTPlusClassName, 12, "INFO.NEWS"},
      {"RT+", RTPlusClassName, 30, "INFO.OTHER"},
      {"RT+", RTPlusClassName, 31, "STATIONNAME.SHORT"},
      {"RT+", RTPlusClassName, 41, "PHONE.HOTLINE"},
      {"RT+", RTPlusClassName, 53, "VOTE.CENTRE"},
      {"RT+", RTPlusClassName, 54, "RFU_1"},
      {"RT+", RTPlusClassName, 58, "PRIVATE_CLASS_3"},
      {"RT+", RTPlusClassName, 59, "PLACE"},
      {"RT+", RTPlusClassName, 63, "GET_DATA"},
      {"RT+", RTPlusClassName, 64, ""},
      {"RT+", RTPlusClassName, -1, ""},
      {"month", MonthName, 0, "Jan"},
      {"month", MonthName, 4, "May"},
      {"month", MonthName, 11, "Dec"},
      {"month", MonthName, 12, ""},
      {"month", MonthName, -1, ""},
      {"weekday", WeekDayName, 0, "Mon"},
      {"weekday", WeekDayName, 6, "Sun"},
      {"weekday", WeekDayName, 7, ""},
      {"weekday", WeekDayName, -1, ""},
      {"TA/TP", OnOffName, 0, "OFF"},
      {"TA/TP", OnOffName, 1, "ON"},
      {"TA/TP", OnOffName, 2, ""},
      {"TA/TP", OnOffName, -1, ""},
      {"MS", MusicSpeechName, 0, "Speech"},
      {"MS", MusicSpeechName, 1, "Music"},
      {"MS", MusicSpeechName, 2, ""},
      {"MS", MusicSpeechName, -1, ""},
  };
  // The failure message names the table and the index, because one loop covers every table.
  for (const Case& c : cases) EXPECT_EQ(c.name(c.index), c.expected) << c.table << " " << c.index;
  // Stored rows hold 64-bit values: one that would wrap to a valid index as a
  // 32-bit int must not.
  for (int64_t wide : {INT64_MIN, INT64_MAX, int64_t(1) << 32, (int64_t(1) << 32) + 1}) {
    // Truncated to 32 bits, 2^32 would become 0 and 2^32+1 would become 1, both valid indices, so
    // an empty result shows the full 64-bit value is range-checked.
    EXPECT_EQ(PTYName(M::modeRDS, wide), "") << wide;
    EXPECT_EQ(RTPlusClassName(wide), "") << wide;
    EXPECT_EQ(MonthName(wide), "") << wide;
    EXPECT_EQ(OnOffName(wide), "") << wide;
  }
}

TEST(RdsNames, RDSAndRBDSNameTheSameCodeDifferently) {
  int differing = 0;
  for (int pty = 0; pty < 32; ++pty)
    if (PTYName(M::modeRDS, pty) != PTYName(M::modeRBDS, pty)) ++differing;
  // Only "None" (0) and "News" (1) are shared.
  EXPECT_EQ(differing, 30);
  EXPECT_EQ(PTYName(M::modeRDS, 31), "Alarm");
  EXPECT_EQ(PTYName(M::modeRBDS, 31), "Emergency");
  // The same name sits at different codes in the two modes: Weather is 16 in RDS but 29 in RBDS.
  EXPECT_EQ(PTYName(M::modeRDS, 16), "Weather");
  EXPECT_EQ(PTYName(M::modeRBDS, 29), "Weather");
}

TEST(RdsNames, RTPlusHasSixtyFourDistinctClasses) {
  std::set<std::string_view> names;
  for (int64_t ct = 0; ct < 64; ++ct) {
    const std::string_view n = RTPlusClassName(ct);
    EXPECT_FALSE(n.empty()) << ct;
    names.insert(n);
  }
  // Inserting 64 names from 64 codes into a set and getting 64 entries means no two class names
  // repeat.
  EXPECT_EQ(names.size(), 64u);
  EXPECT_EQ(RTPlusClassName(64), "");
}

}  // namespace
}  // namespace zk::rds
