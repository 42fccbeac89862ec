#pragma once
// What the band views decide without a widget: the band info list's columns
// (texts, captions, order), its CSV export and print pages, the peak balloon
// text, and the band compare tab's fitting and legend texts.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/enums.h"
#include "data/signal/history.h"
#include "data/signal/peak.h"

namespace zk::views {

inline constexpr int kBandInfoColumns = 8;
// A printed page holds the caption row and this many stations.
inline constexpr int kBandInfoRowsPerPage = 19;

// "Freq", "RF Level", "Mode", "PI" ("CALL" in RBDS mode), "PTY", "PS", "RT", "AF".
std::string BandInfoCaption(int column, TRDSMode mode);
std::vector<std::string> BandInfoCaptions(TRDSMode mode);

// The text of a cell; columns 2 to 7 are empty without an identity.
std::string BandInfoCellText(TPointF value, const TPeakInfo* info, int column, TRDSMode mode);
std::vector<std::string> BandInfoRowTexts(TPointF value, const TPeakInfo* info, TRDSMode mode);

// Negative, zero or positive as row a sorts before, with or after row b in
// ascending order. Column 7 (AF) does not sort.
int CompareBandInfoRows(TPointF a, const TPeakInfo* ia, TPointF b, const TPeakInfo* ib, int column);

// The export file's bytes: a UTF-8 byte-order mark, then each line's fields
// joined by delimiter (quoted where needed), every line ended by CR LF.
std::string BandInfoCsv(const std::vector<std::vector<std::string>>& lines, std::string_view delimiter);

// The stations of each printed page: first row index and count.
struct TBandInfoPage {
  int first = 0;
  int count = 0;
  bool operator==(const TBandInfoPage&) const = default;
};
std::vector<TBandInfoPage> BandInfoPages(int rowCount);
// "Band Info - page N", N from 1.
std::string BandInfoPageTitle(int pageIndex);

// Which lines a peak balloon shows.
struct TBalloonLines {
  bool pi = true;
  bool ps = true;
  bool level = false;
  bool any() const { return pi || ps || level; }
};
// "%.2f MHz"; the PI or call letters and the PS (not blank) when the peak has
// an identity; "%.1f dBµV" of the level; lines joined by CR LF.
std::string PeakBalloonText(const TPeak& peak, TBalloonLines lines, TRDSMode mode);

// The axes an "Extremes" fit gives for the extremes of the visible curves
// (no X margin, 5 % of the Y range at both ends); none when no curve had a
// point.
struct TBandZoom {
  double minX, maxX, minY, maxY;
};
std::optional<TBandZoom> BandExtremesZoom(const TMinMaxRect& mm);

// The MKR legend item: with Y ("%s: X=%.2f MHz, Y=%.2f dBµV") when a band is
// selected and has a level there, else "%s: %.2f MHz". The REF item "%s:%.2f dBµV".
std::string MkrLegendText(const std::string& caption, double xMHz, std::optional<double> y);
std::string RefLegendText(const std::string& caption, double y);
// The label of the marker on the selected band: "X:%.2f, Y:%.2f".
std::string MkrMarkerText(double xMHz, double y);

// What a band chart must hold, measured in its own fonts and drawing
// (pixels), for the least height its pane may be dragged to: the rows
// around its plot as laid out (the legend above it, the axes' labels and
// the bottom axis' title below it, the margins), and in the plot the level
// axis' title written along it, the tallest label the chart puts over the
// plot besides the balloons (the logo with the room around it, a line's
// label, a reading) and the room a one-line balloon takes above its
// station (chart::BalloonLineRoom). shareAbove is the part of the plot's
// height above the highest level the traces reach (NaN without traces):
// the plot keeps a balloon line above them where that part holds one. most is
// the chart's height that leaves what is beside it (the band info list)
// its own least room; the room above the traces gives way to it, the rest
// never does.
struct TBandChartRoom {
  int aroundPlot = 0;
  int leftTitle = 0;
  int tallestLabel = 0;
  int balloonLine = 0;
  double shareAbove = std::numeric_limits<double>::quiet_NaN();
  int most = 0;
};
// The least height of the chart: the rows around the plot and a plot that
// holds the tallest of the title, the labels and a balloon line, and a
// balloon line above the traces as far as most allows.
int BandChartMinimumHeight(const TBandChartRoom& room);

}  // namespace zk::views
