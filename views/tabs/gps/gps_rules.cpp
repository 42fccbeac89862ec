/*
 * Decides, without any widget, the texts of the GPS values, the order of the satellite slots, the
 * rows of the numbers under the bars, the sky-view decoration cycle and the web-map address. Each
 * function depends only on its arguments, so the widget code can call them in any order and tests
 * can check them directly.
 */
#include "views/tabs/gps/gps_rules.h"
#include "core/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace zk::views {

namespace {
// Locale-free fixed notation with six decimals.
std::string fixed6(double v) {
  char b[64];
  // to_chars ignores the locale, so 51.5 always gives "51.500000" with a point, even where printf
  // would write a comma.
  auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 6);
  return std::string(b, r.ptr);
}
}  // namespace

std::string FixText(int fix) {
  switch (fix) {
    case 1:
      return "No Fix";
    case 2:
      return "2D";
    case 3:
      return "3D";
    default:
      return {};
  }
}

std::string ModeText(char mode) {
  if (mode == 'A') return "Automatic";
  if (mode == 'M') return "Manual";
  return {};
}

std::string SpeedText(double knots, int units) {
  const char* unit = "km/h";
  double factor = 1.852;
  // The factors convert knots: 10 knots gives "18.52 km/h" with units 1, "11.51 m/h" with 2 and
  // "10.00 kts" with 0.
  if (units == 0) {
    unit = "kts";
    factor = 1;
  } else if (units == 2) {
    unit = "m/h";
    factor = 1.1507794;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%.2f %s", knots * factor, unit);
  return b;
}

std::string UsedSatsText(const uint8_t* data, int size) {
  std::string list;
  int n = 0;
  for (int i = 0; i < size; ++i) {
    // Zero bytes stand for empty channels and are skipped: {5, 0, 12} gives "2 (5,12)".
    if (data[i] == 0) continue;
    if (n++) list += ",";
    list += std::to_string(data[i]);
  }
  if (n == 0) return "N/A";
  return std::to_string(n) + " (" + list + ")";
}

std::string AltitudeText(double m) { return Fmt("%.1f m", m); }
std::string AccuracyText(double m) { return Fmt("%.2f m", m); }
std::string CourseText(double deg) { return Fmt("%.2f\u00B0", deg); }
std::string DOPText(double v) { return Fmt("%.2f", v); }
std::string JoinTexts(const std::string& a, const std::string& b) { return a + ", " + b; }

std::vector<TSatSlot> SatSlots(std::vector<TGPSSatellite> sats) {
  // The list is taken by value, so sorting leaves the caller's list alone; the stable sort puts
  // used satellites first, then orders by ascending number.
  std::stable_sort(sats.begin(), sats.end(), [](const TGPSSatellite& a, const TGPSSatellite& b) {
    const bool ua = a.Used != 0, ub = b.Used != 0;
    if (ua != ub) return ua;
    return a.Num < b.Num;
  });
  std::vector<TSatSlot> out(kGPSSlotCount);
  // Satellites past the sixteenth are dropped; slots without a satellite keep their defaults:
  // disabled, 0 and "-".
  for (size_t i = 0; i < out.size() && i < sats.size(); ++i) {
    const auto& s = sats[i];
    auto& slot = out[i];
    slot.enabled = true;
    // A negative SNR shows as an empty bar and a red number.
    slot.value = s.SNR < 0 ? 0 : s.SNR;
    slot.label = std::to_string(s.Num);
    slot.bold = s.Used != 0;
    slot.red = s.SNR < 0;
  }
  return out;
}

TSatLabelPlan PlanSatLabels(const std::vector<int>& centres, int numberWidth, int spaceWidth, int maxRows) {
  TSatLabelPlan plan;
  const int width = std::max(0, numberWidth) + std::max(0, spaceWidth);
  const int most = std::max(1, maxRows);
  const auto apart = [&](int rows) {
    for (size_t i = 0; i + static_cast<size_t>(rows) < centres.size(); ++i)
      if (centres[i + static_cast<size_t>(rows)] - centres[i] < width) return false;
    return true;
  };
  while (plan.rows < most && !apart(plan.rows)) ++plan.rows;
  for (size_t i = 0; i < centres.size(); ++i)
    plan.places.push_back({centres[i] - width / 2, width, static_cast<int>(i % static_cast<size_t>(plan.rows))});
  return plan;
}

TSkyDecoration NextDecoration(TSkyDecoration d) {
  // The cycle is none, grid, scale and grid, none; scale without grid, as settings may restore it,
  // goes on to scale and grid.
  if (!d.scale && !d.grid) return {false, true};
  if (!d.scale && d.grid) return {true, true};
  if (d.scale && d.grid) return {false, false};
  return {true, true};
}

std::string WebMapFailedText(const std::string& address) {
  return "The web map could not be opened: no program on this desktop opens web addresses.\n\n" + address;
}

std::string WebMapAddress(double lat, double lon) {
  // Example: 51.5 and -0.1 give mlat=51.500000&mlon=-0.100000 and map=16/51.500000/-0.100000.
  if (std::isnan(lat) || std::isnan(lon)) return {};
  const std::string la = fixed6(lat), lo = fixed6(lon);
  return "https://www.openstreetmap.org/?mlat=" + la + "&mlon=" + lo + "#map=16/" + la + "/" + lo;
}

}  // namespace zk::views
