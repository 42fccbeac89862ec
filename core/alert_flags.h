#pragma once
// The state broadcast of the main window to every view: a set of 30 flags in
// one 32-bit word (flag n is bit n). Held flags stay in the main window's set
// until a later raise removes them; one-shot flags ride on a single broadcast.
#include <cstdint>

#include "core/enum_set.h"

namespace zk {

enum TAlertFlag : uint8_t {
  afgGlobalDisable,  // no usable receiver
  afgModeA,          // the device runs its application firmware
  afgModeB,          // the device runs its boot loader
  afgFreqChange,     // the tuned frequency changed
  afgInputChange,    // the receiver input changed
  afgConfChange,     // settings or meter definitions changed
  afgBandScan,       // a band scan is running
  afgBandScanStart,
  afgBandScanStop,
  afgBandAnalyze,  // the band-scan peak analysis is running
  afgBandAnalyzeStart,
  afgBandAnalyzeStop,
  afgFreqSeek,  // a frequency seek is running
  afgFreqSeekStart,
  afgFreqSeekStop,
  afgScheduler,        // the campaign scheduler is active
  afgSchedulerResume,  // the scheduler may resume after a dropped connection
  afgRecord,           // the raw device stream is being recorded
  afgRecordStart,
  afgRecordStop,
  afgReplay,  // a recording is being replayed
  afgReplayStart,
  afgReplayStop,
  afgReplayStep,          // the replay position moved
  afgPopulateVisuals,     // every view loads its settings
  afgCollectVisuals,      // every view stores its settings
  afgPopulateVisualsBS,   // only the band-scan views reload
  afgPopulateVisualsFFT,  // only the FFT views reload
  afgPopulateVisualsSQ,   // only the stereo-quality views reload
  afgPopulateVisualsGPS,  // only the GPS views reload
};
inline constexpr int kAlertFlagCount = 30;
static_assert(afgPopulateVisualsGPS == kAlertFlagCount - 1);

using TAlertFlagSet = EnumSet<TAlertFlag, uint32_t>;

constexpr uint32_t AlertFlagMask(TAlertFlag f) { return uint32_t{1} << static_cast<unsigned>(f); }

// The flags that stay set between broadcasts; every other flag is one-shot.
inline constexpr TAlertFlagSet kHeldAlertFlags{afgGlobalDisable, afgModeA,       afgModeB,
                                               afgBandScan,      afgBandAnalyze, afgFreqSeek,
                                               afgScheduler,     afgRecord,      afgReplay};

constexpr bool IsHeldAlertFlag(TAlertFlag f) { return kHeldAlertFlags.contains(f); }

// After any of these, what was measured so far belongs to another station,
// input or recording: the signal store and the views that accumulate
// readings start afresh.
inline constexpr TAlertFlagSet kMeasurementResetFlags{afgFreqChange, afgInputChange, afgBandScan,
                                                      afgBandAnalyze, afgReplayStart};
static_assert(kMeasurementResetFlags.bits() == 0x200258);

// What a broadcast asks of a view's controls: 1 enable all, 0 disable all,
// -1 leave them. Each flag of the list below that is present decides in
// turn, so the last one present wins: a running scan disables the controls
// unless the same broadcast carries its stop.
constexpr int32_t resE(TAlertFlagSet flags) {
  struct Rule {
    TAlertFlag flag;
    int32_t value;
  };
  constexpr Rule kRules[] = {{afgGlobalDisable, 0},   {afgModeA, 1},        {afgModeB, 0},
                             {afgBandScan, 0},        {afgBandScanStop, 1}, {afgBandAnalyze, 0},
                             {afgBandAnalyzeStop, 1}, {afgFreqSeek, 0},     {afgFreqSeekStop, 1}};
  int32_t r = -1;
  for (const Rule& rule : kRules)
    if (flags.contains(rule.flag)) r = rule.value;
  return r;
}

}  // namespace zk
