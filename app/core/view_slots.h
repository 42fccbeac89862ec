#pragma once
// The views of the main window as slots, and every fixed order in which the
// shell calls them. The orders matter: a view that reacts to a broadcast may
// read state that an earlier view has just updated. The widget registry maps
// each slot to its view and skips a slot whose view does not exist.
#include <array>
#include <cstdint>
#include <string_view>

#include "link/conn_messages.h"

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
// The signal store's pushes: every push goes to the views of this table
// that take it, in this order (the graphs redraw first, then the main
// readings, the campaign and the MPX power views, then the MPX history,
// loudness and multipath windows). A slot whose view does not exist is skipped.
inline constexpr std::array<TViewSlot, 9> kSignalPushOrder = {
    tbGraphs, tbMain, smMain, tbScheduler, smMPXPower, tbMPX, smMPXHist, smLoudness, smMultipath};
// The pages of the Print command (DoPrint).
inline constexpr std::array<TViewSlot, 6> kPrintOrder = {tbGraphs, tbMPX,           tbFFT,
                                                         tbScope,  tbStereoQuality, tbBandScan};

// What a view listens to on the connection: message kinds, one packet type
// (-1: none) and one custom sub-id (1 DSP sample buffers, 2 statistics
// headers; 0: none). A view that listens to nothing has no listener handle.
struct TListenSpec {
  TMessageTypeSet messages = 0;
  int32_t packetType = -1;
  int32_t customSubId = 0;
  constexpr bool Listens() const { return messages != 0; }
};
inline constexpr TListenSpec kNoListen{};
inline constexpr TListenSpec kSampleListener{MessageSet({TMessageType::mtCustom}), -1, 1};
inline constexpr TListenSpec kStatListener{MessageSet({TMessageType::mtCustom}), -1, 2};
// The device information tab reads the answers, the connection's state and
// the command time-outs (of its firmware upload) itself.
inline constexpr TListenSpec kAnswerListener{
    MessageSet({TMessageType::mtStatus, TMessageType::mtSystem, TMessageType::mtPacket}), 5, 0};

// Creation of the mini windows on the layout surface, with their captions,
// layout ids and what they listen to.
struct TMiniCreation {
  TViewSlot slot;
  std::string_view caption;
  int32_t layoutId;
  TListenSpec listen;
};
inline constexpr std::array<TMiniCreation, 14> kMiniCreationOrder = {{
    {smRDS, "RDS", 13, kNoListen},
    {smGPS, "GPS", 14, kNoListen},
    {smBandScan, "BandScan", 12, kNoListen},
    {smFFT, "FFT", 17, kNoListen},
    {smStereoQual, "Stereo Quality", 19, kNoListen},
    {smStereoMon, "Stereo Monitor", 20, kSampleListener},
    {smMPXHist, "MPX History", 21, kNoListen},
    {smMPXCumul, "MPX Deviation", 18, kNoListen},
    {smMPXMon, "MPX Monitor", 22, kSampleListener},
    {smMPXPower, "MPX Power", 23, kNoListen},
    {smMultipath, "Multipath", 24, kNoListen},
    {smMain, "Main Readings", 25, kNoListen},
    {smLoudness, "Loudness", 26, kNoListen},
    {smWatermark, "Watermark", 27, kNoListen},
}};

// Creation of the tab views: the splash text (empty: none), the page name
// ("pnControl" for the tuner strip) and what the view listens to. The graphs
// tab listens to nothing: the shell itself feeds the signal store it draws.
struct TTabCreation {
  TViewSlot slot;
  std::string_view splash;
  std::string_view page;
  TListenSpec listen;
};
inline constexpr std::array<TTabCreation, 15> kTabCreationOrder = {{
    {tbControl, " [Tuner Controls]", "pnControl", kNoListen},
    {tbMain, " [Main]", "tabMain", kNoListen},
    {tbBandScan, " [BandScan]", "tabBandScan", kNoListen},
    {tbBandCompare, " [Band Compare]", "tabBandComp", kNoListen},
    {tbFFT, " [FFT]", "tabFFT", kSampleListener},
    {tbScope, " [Scope]", "tabScope", kSampleListener},
    {tbGraphs, " [Graphs]", "tabGraphs", kNoListen},
    {tbRDS, " [RDS]", "tabRDS", kNoListen},
    {tbGPS, " [GPS]", "tabGPS", kNoListen},
    {tbMPX, " [MPX]", "tabMPX", kStatListener},
    {tbStereoQuality, " [Stereo Quality]", "tabStereoQuality", kSampleListener},
    {tbDeviceInfo, " [Info]", "tabInfo", kAnswerListener},
    {tbLogView, " [Log]", "tabLogView", kNoListen},
    {tbScheduler, " [Scheduler]", "tabScheduler", kNoListen},
    {tbWatermark, "", "tabWatermark", kNoListen},
}};

// What the view of a slot listens to, from the creation tables.
TListenSpec ListenSpecOf(TViewSlot slot);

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
