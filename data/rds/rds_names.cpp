/*
 * Fixed name tables for RDS fields, each behind a bounds-checked accessor. Every public function
 * indexes one constexpr string_view array through the at template. at returns an empty view for a
 * negative or too-large index, so callers may pass raw received values. The views point at string
 * literals, so they never dangle. The static_asserts pin each table's length.
 */
#include "data/rds/rds_names.h"

#include <iterator>

namespace zk::rds {

namespace {

// The texts are stored in logs and written to exports: they stay as they
// are, "Children's Progs" included. The arrays take their size from their
// texts, so a missing or extra name fails the build rather than reading as
// an empty entry.
constexpr std::string_view kPTYRDS[] = {
    "None",          "News",           "Current Affairs", "Information",      "Sport",
    "Education",     "Drama",          "Culture",         "Science",          "Varied",
    "Pop Music",     "Rock Music",     "Easy Listening",  "Light Classical",  "Serious Classical",
    "Other Music",   "Weather",        "Finance",         "Children's Progs", "Social Affairs",
    "Religion",      "Phone In",       "Travel",          "Leisure",          "Jazz Music",
    "Country Music", "National Music", "Oldies Music",    "Folk Music",       "Documentary",
    "Alarm Test",    "Alarm"};
// PTY codes are 5 bits, so each programme-type table needs exactly 32 names, indexed by the code.
static_assert(std::size(kPTYRDS) == 32);

// The RBDS table has its own order. Codes 24-28 have no assigned type and read "Unassigned".
constexpr std::string_view kPTYRBDS[] = {"None",
                                         "News",
                                         "Information",
                                         "Sports",
                                         "Talk",
                                         "Rock",
                                         "Classic Rock",
                                         "Adult Hits",
                                         "Soft Rock",
                                         "Top 40",
                                         "Country",
                                         "Oldies",
                                         "Soft",
                                         "Nostalgia",
                                         "Jazz",
                                         "Classical",
                                         "Rhythm and Blues",
                                         "Soft R & B",
                                         "Foreign Language",
                                         "Religious Music",
                                         "Religious Talk",
                                         "Personality",
                                         "Public",
                                         "College",
                                         "Unassigned",
                                         "Unassigned",
                                         "Unassigned",
                                         "Unassigned",
                                         "Unassigned",
                                         "Weather",
                                         "Emergency Test",
                                         "Emergency"};
static_assert(std::size(kPTYRBDS) == 32);

// The position in this table is the content type itself, so the numbered group comments give the
// class range of each block.
constexpr std::string_view kRTPlusClasses[] = {
    // 0-11: the item being played
    "DUMMY_CLASS", "ITEM.TITLE", "ITEM.ALBUM", "ITEM.TRACKNUMBER", "ITEM.ARTIST", "ITEM.COMPOSITION",
    "ITEM.MOVEMENT", "ITEM.CONDUCTOR", "ITEM.COMPOSER", "ITEM.BAND", "ITEM.COMMENT", "ITEM.GENRE",
    // 12-30
    "INFO.NEWS", "INFO.NEWS.LOCAL", "INFO.STOCKMARKET", "INFO.SPORT", "INFO.LOTTERY", "INFO.HOROSCOPE",
    "INFO.DAILY_DIVERSION", "INFO.HEALTH", "INFO.EVENT", "INFO.SCENE", "INFO.CINEMA",
    "INFO.STUPIDITY_MACHINE", "INFO.DATE_TIME", "INFO.WEATHER", "INFO.TRAFFIC", "INFO.ALARM",
    "INFO.ADVERTISEMENT", "INFO.URL", "INFO.OTHER",
    // 31-40
    "STATIONNAME.SHORT", "STATIONNAME.LONG", "PROGRAMME.NOW", "PROGRAMME.NEXT", "PROGRAMME.PART",
    "PROGRAMME.HOST", "PROGRAMME.EDITORIAL_STAFF", "PROGRAMME.FREQUENCY", "PROGRAMME.HOMEPAGE",
    "PROGRAMME.SUBCHANNEL",
    // 41-53: interactivity
    "PHONE.HOTLINE", "PHONE.STUDIO", "PHONE.OTHER", "SMS.STUDIO", "SMS.OTHER", "EMAIL.HOTLINE",
    "EMAIL.STUDIO", "EMAIL.OTHER", "MMS.OTHER", "CHAT", "CHAT.CENTRE", "VOTE.QUESTION", "VOTE.CENTRE",
    // 54-58: reserved and private
    "RFU_1", "RFU_2", "PRIVATE_CLASS_1", "PRIVATE_CLASS_2", "PRIVATE_CLASS_3",
    // 59-63: descriptors
    "PLACE", "APPOINTMENT", "IDENTIFIER", "PURCHASE", "GET_DATA"};
static_assert(std::size(kRTPlusClasses) == 64);

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(std::size(kMonths) == 12);

constexpr std::string_view kWeekDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
static_assert(std::size(kWeekDays) == 7);

// Index 0 is "OFF" and index 1 is "ON", so a received flag bit indexes it directly.
constexpr std::string_view kOnOff[] = {"OFF", "ON"};
// Index 0 is "Speech" and index 1 is "Music".
constexpr std::string_view kMusicSpeech[] = {"Speech", "Music"};

// Indexes come from received fields and stored rows: anything may arrive.
template <size_t N>
std::string_view at(const std::string_view (&table)[N], int64_t i) {
  // The unsigned cast comes after the negative test, so a negative index never wraps to a large
  // one. For example, at(kMonths, 12) and at(kMonths, -1) both return an empty view.
  if (i < 0 || uint64_t(i) >= N) return {};
  return table[size_t(i)];
}

}  // namespace

std::string_view PTYName(TRDSMode mode, int64_t pty) {
  // A mode other than RDS or RBDS, including modeUndefined, gets no name.
  if (mode == TRDSMode::modeRDS) return at(kPTYRDS, pty);
  if (mode == TRDSMode::modeRBDS) return at(kPTYRBDS, pty);
  return {};
}

std::string_view RTPlusClassName(int64_t contentType) { return at(kRTPlusClasses, contentType); }
std::string_view MonthName(int64_t month0) { return at(kMonths, month0); }
std::string_view WeekDayName(int64_t day0) { return at(kWeekDays, day0); }
std::string_view OnOffName(int64_t flag) { return at(kOnOff, flag); }
std::string_view MusicSpeechName(int64_t flag) { return at(kMusicSpeech, flag); }

}  // namespace zk::rds
