/*
 * Turns band info rows, peaks and chart measurements into texts, orderings and sizes without any
 * widget. Cell texts and captions are built column by column, so BandInfoRowTexts and
 * BandInfoCaptions give one entry per column in the same column order that CompareBandInfoRows
 * sorts by. BandInfoCsv joins such rows for export, and BandInfoPages splits the row count for
 * printing. The balloon, legend and marker texts come from printf patterns written into fixed
 * buffers, and the chart's least height is worked out from rooms a widget has measured.
 */
#include "views/tabs/band/band_rules.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/locale_format.h"
#include "core/text_format.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"

namespace zk::views {

namespace {

// Formats one number; output longer than 63 characters is cut off by snprintf.
std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// Every byte at or below a space counts as blank, control characters included; the unsigned cast
// keeps UTF-8 bytes above 0x7F from reading as negative and being trimmed.
std::string trimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(0, n);
}

std::string trim(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return trimRight(s.substr(b));
}

// Uses only operator<, so values that compare unordered both ways, such as NaN, count as equal.
template <typename T>
int cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int cmpText(const std::string& a, const std::string& b) {
  const int r = ::strcasecmp(a.c_str(), b.c_str());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

std::string BandInfoCaption(int column, TRDSMode mode) {
  static constexpr const char* kCaptions[kBandInfoColumns] = {"Freq", "RF Level", "Mode", "PI",
                                                              "PTY",  "PS",       "RT",   "AF"};
  if (column < 0 || column >= kBandInfoColumns) return {};
  if (column == 3 && mode == TRDSMode::modeRBDS) return "CALL";
  return kCaptions[column];
}

std::vector<std::string> BandInfoCaptions(TRDSMode mode) {
  std::vector<std::string> out;
  for (int c = 0; c < kBandInfoColumns; ++c) out.push_back(BandInfoCaption(c, mode));
  return out;
}

std::string BandInfoCellText(TPointF value, const TPeakInfo* info, int column, TRDSMode mode) {
  switch (column) {
    case 0:
      // value.X is in kHz, so 87500 gives "87.50 MHz".
      return format("%.2f MHz", value.X * 0.001);
    case 1:
      return format("%.2f dBµV", value.Y);
    default:
      break;
  }
  if (!info) return {};
  switch (column) {
    case 2:
      // Only Stereo values 1 and 2 have their own names; any other value shows as Mono.
      return info->Stereo == 1 ? "Stereo" : (info->Stereo == 2 ? "F.Mono" : "Mono");
    case 3:
      return rds::TRDSDataCollector::PI2Str(mode, info->PI);
    case 4:
      return std::string(rds::PTYName(mode, info->PTY));
    case 5:
      return info->PSText();
    case 6: {
      std::string s;
      // Trailing blanks are dropped, so an empty or padded RadioText adds no tag; A always comes
      // before B.
      const std::string a = trimRight(info->RTAText()), b = trimRight(info->RTBText());
      if (!a.empty()) s += "[A] " + a + " ";
      if (!b.empty()) s += "[B] " + b;
      return s;
    }
    case 7:
      // The AF list is written with the C number locale whatever the user's locale is.
      return AF2Str(info->AF, NumberLocale::c());
    default:
      return {};
  }
}

std::vector<std::string> BandInfoRowTexts(TPointF value, const TPeakInfo* info, TRDSMode mode) {
  std::vector<std::string> out;
  for (int c = 0; c < kBandInfoColumns; ++c) out.push_back(BandInfoCellText(value, info, c, mode));
  return out;
}

int CompareBandInfoRows(TPointF a, const TPeakInfo* ia, TPointF b, const TPeakInfo* ib, int column) {
  switch (column) {
    case 0:
      return cmp(a.X, b.X);
    case 1:
      return cmp(a.Y, b.Y);
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // Rows without an identity sort before rows with one, and two rows without one are equal.
      if (!ia || !ib) return cmp(ia != nullptr, ib != nullptr);
      switch (column) {
        case 2:
          return cmp(ia->Stereo, ib->Stereo);
        case 3:
          return cmp(ia->PI, ib->PI);
        case 4:
          return cmp(ia->PTY, ib->PTY);
        case 5:
          return cmpText(ia->PSText(), ib->PSText());
        default:
          // The RT column orders by the A text alone, ignoring case.
          return cmpText(ia->RTAText(), ib->RTAText());
      }
    default:
      return 0;
  }
}

std::string BandInfoCsv(const std::vector<std::vector<std::string>>& lines, std::string_view delimiter) {
  std::string out = "\xEF\xBB\xBF";
  for (const auto& fields : lines) out += DelimitedText(fields, delimiter) + "\r\n";
  return out;
}

std::vector<TBandInfoPage> BandInfoPages(int rowCount) {
  // Example: 40 rows give {0,19}, {19,19} and {38,2}; zero rows give no pages.
  std::vector<TBandInfoPage> pages;
  for (int first = 0; first < rowCount; first += kBandInfoRowsPerPage)
    pages.push_back({first, std::min(kBandInfoRowsPerPage, rowCount - first)});
  return pages;
}

std::string BandInfoPageTitle(int pageIndex) { return "Band Info - page " + std::to_string(pageIndex + 1); }

std::string PeakBalloonText(const TPeak& peak, TBalloonLines lines, TRDSMode mode) {
  std::string s = format("%.2f MHz", peak.Value.X / 1000.0);
  if (peak.Info && lines.pi) s += "\r\n" + rds::TRDSDataCollector::PI2Str(mode, peak.Info->PI);
  // The PS is added as it is, not trimmed, but only when it holds something besides blanks.
  if (peak.Info && lines.ps) {
    if (const std::string ps = peak.Info->PSText(); !trim(ps).empty()) s += "\r\n" + ps;
  }
  if (lines.level) s += "\r\n" + format("%.1f dBµV", peak.Value.Y);
  return s;
}

std::optional<TBandZoom> BandExtremesZoom(const TMinMaxRect& mm) {
  // MinX still at +infinity or MaxX still at -infinity is taken as no point having widened the
  // rectangle.
  if (std::isnan(mm.MinX) || std::isnan(mm.MaxX) || mm.MinX == INFINITY || mm.MaxX == -INFINITY) return {};
  // Example: levels from 10 to 70 give dy 3 and a Y axis from 7 to 73.
  const double dy = (mm.MaxY - mm.MinY) * 0.05;
  return TBandZoom{mm.MinX, mm.MaxX, mm.MinY - dy, mm.MaxY + dy};
}

std::string MkrLegendText(const std::string& caption, double xMHz, std::optional<double> y) {
  char buf[160];
  if (y)
    std::snprintf(buf, sizeof buf, "%s: X=%.2f MHz, Y=%.2f dBµV", caption.c_str(), xMHz, *y);
  else
    std::snprintf(buf, sizeof buf, "%s: %.2f MHz", caption.c_str(), xMHz);
  return buf;
}

std::string RefLegendText(const std::string& caption, double y) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s:%.2f dBµV", caption.c_str(), y);
  return buf;
}

std::string MkrMarkerText(double xMHz, double y) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "X:%.2f, Y:%.2f", xMHz, y);
  return buf;
}

int BandChartMinimumHeight(const TBandChartRoom& room) {
  const int least = room.aroundPlot + std::max({room.leftTitle, room.tallestLabel, room.balloonLine, 0});
  // Where the traces reach to the plot's top no height makes room above
  // them: the balloons stand beside their stations there.
  if (!(room.shareAbove > 0)) return least;
  // The level axis' upper end lies a row above the plot's first row.
  const double plot = std::ceil((room.balloonLine + 1) / std::min(room.shareAbove, 1.0));
  const double above = room.aroundPlot + plot;
  // Continuing the example, aroundPlot 80 makes above 280; a most of 250 caps it at 250, but the
  // result never drops below least.
  return std::max(least, static_cast<int>(std::min(above, static_cast<double>(room.most))));
}

}  // namespace zk::views
