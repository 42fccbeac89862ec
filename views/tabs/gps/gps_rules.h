#pragma once
// What the GPS tab decides without a widget: the texts of the GPS values, the
// satellite slots, the sky-view decoration cycle and the web-map address.
#include <cstdint>
#include <string>
#include <vector>

#include "data/gps/gps_records.h"

namespace zk::views {

inline constexpr int kGPSSlotCount = 16;

// "No Fix", "2D", "3D"; empty for any other value (the caller decides).
std::string FixText(int fix);
// "Automatic" ('A'), "Manual" ('M'), empty otherwise.
std::string ModeText(char mode);
// Knots in the chosen unit: 0 "kts", 1 "km/h", 2 "m/h", any other km/h.
std::string SpeedText(double knots, int units);
// "n (a,b,...)" of the non-zero channel bytes, "N/A" when none.
std::string UsedSatsText(const uint8_t* data, int size);
std::string AltitudeText(double m);                                 // "%.1f m"
std::string AccuracyText(double m);                                 // "%.2f m"
std::string CourseText(double deg);                                 // "%.2f°"
std::string DOPText(double v);                                      // "%.2f"
std::string JoinTexts(const std::string& a, const std::string& b);  // "a, b"

// One slot of the bars.
struct TSatSlot {
  bool enabled = false;  // bar enabled
  double value = 0;      // bar value (dB)
  std::string label = "-";
  bool bold = false;
  bool red = false;
};

// Used first, then by number; the first 16 fill the slots, the rest are empty.
std::vector<TSatSlot> SatSlots(std::vector<TGPSSatellite> sats);

// Where the satellite numbers stand under a row of bars: each centred under
// its bar, as wide as the widest number and a space, in the fewest rows (at
// most maxRows) in which the numbers of one row, every rows-th bar's, stand
// apart; neighbours take turns between the rows. centres: the middle of each
// bar's cells, left to right.
struct TSatLabelPlace {
  int x = 0, width = 0, row = 0;
  bool operator==(const TSatLabelPlace&) const = default;
};
struct TSatLabelPlan {
  int rows = 1;
  std::vector<TSatLabelPlace> places;  // one per bar, in bar order
};
TSatLabelPlan PlanSatLabels(const std::vector<int>& centres, int numberWidth, int spaceWidth, int maxRows);

// The sky view's (Scale, Grid) after a click.
struct TSkyDecoration {
  bool scale = false, grid = false;
  bool operator==(const TSkyDecoration&) const = default;
};
TSkyDecoration NextDecoration(TSkyDecoration d);

// The web-map address of a position in signed decimal degrees: six decimals
// with a '.' whatever the locale, zoom 16. Empty while either is NaN.
std::string WebMapAddress(double lat, double lon);
// What the tab says when the desktop has nothing that opens the address.
std::string WebMapFailedText(const std::string& address);

}  // namespace zk::views
