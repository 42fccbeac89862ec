#pragma once
// The decisions of the log viewer's GPS View page that need no widget: the
// selector items after a load, the filter pass over the valid points, the
// range labels, the map sub-type, and every text the point details show.
#include <array>
#include <string>
#include <vector>

#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/map/map_types.h"

namespace zk::drive {

// Selector objects besides a PI, a frequency or an identifier index.
constexpr int32_t kSelNone = -2;
constexpr int32_t kSelAll = -1;

struct TSelectorItem {
  std::string Text;
  int32_t Value = kSelAll;
  bool operator==(const TSelectorItem&) const = default;
};

// A PI as a selector shows it: call letters in RBDS mode, else four hex
// digits ("----" outside 0..0xFFFF).
std::string SelectorPIText(TRDSMode mode, int32_t pi);
// "None", "All", then one item per distinct PI / frequency (in the order
// first seen) with its channel name, or per campaign identifier (sorted, the
// index as object).
std::vector<TSelectorItem> PISelectorItems(const TGPSPointLayer& layer, TRDSMode mode);
std::vector<TSelectorItem> FreqSelectorItems(const TGPSPointLayer& layer);
std::vector<TSelectorItem> IDSelectorItems(const TGPSPointLayer& layer);
// The dependent boxes: "All", then with a real PI (frequency) chosen the
// non-negative frequencies (PIs) seen with it.
std::vector<TSelectorItem> PIFreqItems(const TGPSPointLayer& layer, int32_t pi);
std::vector<TSelectorItem> FreqPIItems(const TGPSPointLayer& layer, int32_t freq, TRDSMode mode);

// What the page's controls choose for the filter pass.
struct TGPSViewFilter {
  int32_t ID = kSelAll;
  std::string IDText;  // the chosen identifier's text
  int32_t PI = kSelAll, PIFreq = kSelAll, Freq = kSelAll, FreqPI = kSelAll;
  bool HideSignals = false;
  bool EvBS = true, EvPI = true, EvAF = true, EvGeneral = true;
  // The range selector, in indexes of the valid list.
  bool StartOn = false, EndOn = false;
  int SelStart = 0, SelEnd = 0;
  bool FitVisibleOnly = true;  // zoom mode 1; else the extent of every valid point
};

// Whether the valid point with index i passes the filter.
bool GPSPointPasses(const TGPSPoint& P, int index, const TGPSViewFilter& f);
// Sets Visible of every valid point and answers the extent to fit (NaN
// without anything to fit).
map::TRectF ApplyGPSFilter(TGPSPointLayer& layer, const TGPSViewFilter& f);

// A range end's label: the text, with " [OFF]" for a switched-off end.
std::string RangeLabel(const std::string& text, bool on);
// 0 road map, 1 terrain, 2 satellite, anything else road map.
map::TMapSubType MapSubTypeOf(int32_t index);
// "Name [Units]", or the name alone without units.
std::string SignalItemText(const std::string& name, const std::string& units);

// Every text of the detail tabs for one point.
struct TPointDetailTexts {
  // "Main"
  std::string DT, Lat, Lon, Speed, Alt, Acc, PI, Freq, Chan;
  // "Signals": RF, RF strength, multipath, MPX, pilot, RDS, left, right, BER.
  std::array<std::string, 9> Signals;
  // "RDS"
  std::string RDSCaption = "RDS";
  std::string RDSPI, PTY, TA, TP, MS, PS, RT, DI, DIInfo, AFC, AF;
  std::vector<std::string> AFLines;
  // "Analyze"
  std::string AnalyzeCaption = "Analyze";
  bool Analyze = false;  // a peak analysis: the header and rows below replace the grid's
  std::array<std::string, 3> AnalyzeHeader;
  std::vector<std::array<std::string, 3>> AnalyzeRows;
};
// The signals of the "Signals" tab, in its order.
extern const std::array<TGPSSignalType, 9> kDetailSignals;
TPointDetailTexts PointDetails(const TDriveContext& ctx, const TGPSPoint& P);

}  // namespace zk::drive
