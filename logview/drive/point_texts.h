#pragma once
// Everything written about one drive-test point: its entry in the list of
// marked points, the lines and title of its map balloon, and the shared
// pieces (speed in the chosen unit, the PI, frequency and channel lines).
#include <string>
#include <vector>

#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"

namespace zk::drive {

struct TSpeedUnit {
  const char* Text;
  double Factor;  // from knots
};
// 0 "kts", 1 "km/h", 2 "m/h"; any other value km/h.
TSpeedUnit SpeedUnit(int32_t GPS_SpeedUnits);

// The tag after the time of a marked-points entry (" [BS]", ...); none for
// measurements.
std::string PointKindTag(int32_t kind);
// The balloon's first line ("Freq Point", ...); empty for an unknown kind.
std::string PointKindTitle(int32_t kind);

// The point's date and time, or its time alone, in the settings' format.
std::string PointDateTimeText(const TDriveContext& ctx, const TGPSPoint& P, bool withDate);
// The time followed by the kind's tag.
std::string PointListEntry(const TDriveContext& ctx, const TGPSPoint& P);
// A latitude or longitude in the coordinate format the settings choose.
std::string CoordText(const TDriveContext& ctx, const TGPSCoord& c);

// "----" outside 0..0xFFFF, four hex digits (RDS) or call letters (RBDS).
std::string PIText(const TDriveContext& ctx, int64_t pi);
// "PI: " or "CALL: " by the RDS mode, then the PI text.
std::string PILine(const TDriveContext& ctx, int64_t pi);
std::string FreqLine(int32_t freqKHz);
std::string ChannelLine(const std::string& chan);
// "None", "Band Scan", "AF", "PI Lost", "RF Low".
std::string SwitchTypeName(TTaskSwitchType t);

// The balloon's lines, title first.
std::vector<std::string> BalloonLines(const TDriveContext& ctx, const TGPSPoint& P);

}  // namespace zk::drive
