#pragma once
// The fixed name tables of RDS fields: programme types (RDS and RBDS),
// RadioText Plus content types, the clock-time month and weekday
// abbreviations and the TA/TP and MS flags. The log fields and every view
// read them from here, so a stored log reads the same wherever it is shown.
// Each accessor answers an empty text for an index outside its table.
#include <cstdint>
#include <string_view>

#include "core/enums.h"

namespace zk::rds {

// The programme-type name of the mode's table (codes 0..31); empty for an
// undefined mode.
std::string_view PTYName(TRDSMode mode, int64_t pty);
// The RadioText Plus class name of a content type (0..63).
std::string_view RTPlusClassName(int64_t contentType);
// "Jan".."Dec" for 0..11.
std::string_view MonthName(int64_t month0);
// "Mon".."Sun" for 0..6, in the clock-time group's order.
std::string_view WeekDayName(int64_t day0);
// TA and TP: "OFF", "ON".
std::string_view OnOffName(int64_t flag);
// MS: "Speech", "Music".
std::string_view MusicSpeechName(int64_t flag);

}  // namespace zk::rds
