#pragma once
// The views of the main window as slots, and every fixed order in which the
// shell calls them. The orders matter: a view that reacts to a broadcast may
// read state that an earlier view has just updated. The widget registry maps
// each slot to its view and skips a slot whose view does not exist.
#include <array>
#include <cstdint>
#include <string_view>

namespace zk::app {

enum class TViewSlot : uint8_t {
  // tab views
  tbScheduler,
  tbControl,  // the tuner strip
  tbBandScan,
  tbBandCompare,
  tbGraphs,
  tbFFT,
  tbScope,
  tbMain,
  tbRDS,
  tbGPS,
  tbMPX,
  tbStereoQuality,
  tbDeviceInfo,
  tbLogView,
  tbWatermark,
  // mini windows
  smWatermark,
  smBandScan,
  smFFT,
  smMPXCumul,
  smMPXHist,
  smMPXMon,
  smMPXPower,
  smStereoQual,
  smStereoMon,
  smRDS,
  smGPS,
  smMultipath,
  smMain,
  smLoudness,
};
inline constexpr int kViewSlotCount = 29;

// The class name of the view in a slot ("TtbScheduler", "TsmdimRDS", ...).
std::string_view ViewSlotName(TViewSlot slot);

using enum TViewSlot;

// Every state broadcast: the tabs, then the mini windows.
inline constexpr std::array<TViewSlot, 29> kAlertBroadcastOrder = {
    tbScheduler, tbControl, tbBandScan,  tbBandCompare,   tbGraphs,     tbFFT,      tbScope,      tbMain,
    tbRDS,       tbGPS,     tbMPX,       tbStereoQuality, tbDeviceInfo, tbLogView,  tbWatermark,  smWatermark,
    smBandScan,  smFFT,     smMPXCumul,  smMPXHist,       smMPXMon,     smMPXPower, smStereoQual, smStereoMon,
    smRDS,       smGPS,     smMultipath, smMain,          smLoudness};

// One signal-quality record.
inline constexpr std::array<TViewSlot, 6> kRsqFanOut = {tbControl, tbGraphs,   tbMain,
                                                        smMain,    smBandScan, tbBandScan};
// The RDS collector's pending changes.
inline constexpr std::array<TViewSlot, 6> kRdsFanOut = {smRDS,    tbControl, tbRDS,
                                                        tbGraphs, tbMain,    tbScheduler};
// The GPS collector.
inline constexpr std::array<TViewSlot, 3> kGpsFanOut = {smGPS, tbGPS, tbScheduler};
// Band-scan commands (CheckBSCommand).
inline constexpr std::array<TViewSlot, 3> kBandScanCommandFanOut = {tbBandScan, smBandScan, tbScheduler};
// FFT commands (CheckFFTCommand).
inline constexpr std::array<TViewSlot, 2> kFFTCommandFanOut = {tbFFT, smFFT};
// One watermark detection (OnACRD).
inline constexpr std::array<TViewSlot, 2> kWatermarkFanOut = {tbWatermark, smWatermark};
// The pages of the Print command (DoPrint).
inline constexpr std::array<TViewSlot, 6> kPrintOrder = {tbGraphs, tbMPX,           tbFFT,
                                                         tbScope,  tbStereoQuality, tbBandScan};

// Creation of the mini windows on the layout surface, with their captions,
// layout ids and whether they listen for DSP sample buffers (custom sub-id 1).
struct TMiniCreation {
  TViewSlot slot;
  std::string_view caption;
  int32_t layoutId;
  bool sampleListener;
};
inline constexpr std::array<TMiniCreation, 14> kMiniCreationOrder = {{
    {smRDS, "RDS", 13, false},
    {smGPS, "GPS", 14, false},
    {smBandScan, "BandScan", 12, false},
    {smFFT, "FFT", 17, false},
    {smStereoQual, "Stereo Quality", 19, false},
    {smStereoMon, "Stereo Monitor", 20, true},
    {smMPXHist, "MPX History", 21, false},
    {smMPXCumul, "MPX Deviation", 18, false},
    {smMPXMon, "MPX Monitor", 22, true},
    {smMPXPower, "MPX Power", 23, false},
    {smMultipath, "Multipath", 24, false},
    {smMain, "Main Readings", 25, false},
    {smLoudness, "Loudness", 26, false},
    {smWatermark, "Watermark", 27, false},
}};

// Creation of the tab views: the splash text (empty: none), the page name
// ("pnControl" for the tuner strip) and the custom sub-id the view listens
// for (0: none; 1 sample buffers, 2 statistics headers).
struct TTabCreation {
  TViewSlot slot;
  std::string_view splash;
  std::string_view page;
  int32_t customSubId;
};
inline constexpr std::array<TTabCreation, 15> kTabCreationOrder = {{
    {tbControl, " [Tuner Controls]", "pnControl", 0},
    {tbMain, " [Main]", "tabMain", 0},
    {tbBandScan, " [BandScan]", "tabBandScan", 0},
    {tbBandCompare, " [Band Compare]", "tabBandComp", 0},
    {tbFFT, " [FFT]", "tabFFT", 1},
    {tbScope, " [Scope]", "tabScope", 1},
    {tbGraphs, " [Graphs]", "tabGraphs", 2},
    {tbRDS, " [RDS]", "tabRDS", 0},
    {tbGPS, " [GPS]", "tabGPS", 0},
    {tbMPX, " [MPX]", "tabMPX", 2},
    {tbStereoQuality, " [Stereo Quality]", "tabStereoQuality", 1},
    {tbDeviceInfo, " [Info]", "tabInfo", 0},  // listens for status and answers instead
    {tbLogView, " [Log]", "tabLogView", 0},
    {tbScheduler, " [Scheduler]", "tabScheduler", 0},
    {tbWatermark, "", "tabWatermark", 0},
}};

// The tab views freed at shutdown, in this order; the watermark tab goes
// later with the window's other components.
inline constexpr std::array<TViewSlot, 14> kTabShutdownOrder = {
    tbScheduler, tbMain, tbBandScan, tbBandCompare, tbFFT,           tbControl,    tbScope,
    tbGraphs,    tbRDS,  tbGPS,      tbMPX,         tbStereoQuality, tbDeviceInfo, tbLogView};

// A mini window's "more" button shows the tab behind it: the page, the MPX
// view's own page (empty: none) and the oscilloscope's source (-1: none).
struct TActivateTab {
  TViewSlot mini;
  std::string_view page;
  std::string_view subPage;
  int32_t scopeSource;
};
inline constexpr std::array<TActivateTab, 14> kActivateTabTable = {{
    {smMPXCumul, "tabMPX", "tabDev", -1},
    {smMPXPower, "tabMPX", "tabPower", -1},
    {smBandScan, "tabBandScan", "", -1},
    {smGPS, "tabGPS", "", -1},
    {smRDS, "tabRDS", "", -1},
    {smFFT, "tabFFT", "", -1},
    {smStereoQual, "tabStereoQuality", "", -1},
    {smMPXHist, "tabGraphs", "", -1},
    {smStereoMon, "tabScope", "", 43},  // left and right interleaved
    {smMPXMon, "tabScope", "", 22},     // the stereo decoder's input
    {smMultipath, "tabGraphs", "", -1},
    {smMain, "tabMain", "", -1},
    {smLoudness, "tabGraphs", "", -1},
    {smWatermark, "tabWatermark", "", -1},
}};

}  // namespace zk::app
