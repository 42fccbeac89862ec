#pragma once
// What the compact band-scan and FFT windows decide without a widget: the
// scan's start command, the scan state a command leaves, the step list and
// the read-out texts of both charts.
#include <cstdint>
#include <optional>
#include <string>

#include "data/chart/chart.h"
#include "data/settings/inner_commands.h"

namespace zk::views {

// ---- band scan ------------------------------------------------------------

// The start of a single fast sweep over the edits' range (MHz, to the
// nearest kHz) with the listed step; none without both values or a step.
std::optional<TBandScanInnerCommand> BandScanStartCommand(std::optional<double> startMHz,
                                                          std::optional<double> endMHz, int stepIndex);

// The scan state (0 idle, 1 scanning) after a band-scan command; none: kept.
std::optional<int> ScanStateAfter(int32_t cmdId);
// "Start Scan" while idle, "Stop Scan" while scanning.
const char* ScanButtonCaption(int state);

// "MKR: X=%.2f MHz, Y=%.2f dBµV".
std::string BandMarkerReadout(double xMHz, double y);

// ---- FFT ------------------------------------------------------------------

// "M1:%.3f kHz, %.3f dB" for marker 1 or 2.
std::string FFTMarkerReadout(int marker, double x, const std::string& unitsX, double y,
                             const std::string& unitsY);
// "dX:%.3f kHz, dY:%.3f dB" of the distances.
std::string FFTDeltaReadout(double x1, double y1, double x2, double y2, const std::string& unitsX,
                            const std::string& unitsY);

// A series' Y at x by linear interpolation; none outside its X range or
// with fewer than two points.
std::optional<double> ValueInside(const chart::ISeries& s, double x);

}  // namespace zk::views
