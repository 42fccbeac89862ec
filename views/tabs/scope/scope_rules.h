#pragma once
// What the oscilloscope tab decides without a widget: its sources with their
// gain factors, units and bounds, and the drawing of one DSP block into two
// triggered traces and the signal history.
#include <array>
#include <cstdint>
#include <vector>

#include "core/enums.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/history.h"
#include "dsp/data_buffer.h"
#include "link/zk2_records.h"

namespace zk::views {

struct TScopeSourceDef {
  const char* name;
  TDestBuffer buffer;
  float TCalibration::*k1;       // the gain of channel 1
  float TCalibration::*k2;       // of channel 2; null: 1
  TMPXUnit TConfigData::*units;  // the percent switch; null: always kHz
  int32_t meterId;               // the meter whose range bounds the traces
  double xMaxMs;
};

// In the combo's order.
inline constexpr std::array<TScopeSourceDef, 8> kScopeSources = {{
    {"MPX", dbStereoDecoderIN, &TCalibration::kMPX, nullptr, &TConfigData::APP_MPXUnits, 104, 5},
    {"Pilot", dbFIR19, &TCalibration::kPILOT, nullptr, &TConfigData::APP_PILOTUnits, 106, 5},
    {"RDS", dbFIR57, &TCalibration::kRDS, nullptr, &TConfigData::APP_RDSUnits, 107, 5},
    {"Left", dbDmphL, &TCalibration::kLEFT, nullptr, nullptr, 104, 10},
    {"Right", dbDmphR, &TCalibration::kRIGHT, nullptr, nullptr, 104, 10},
    {"L+R", dbFIR15, &TCalibration::kLPR, nullptr, nullptr, 104, 10},
    {"L-R", dbGain, &TCalibration::kLMR, nullptr, nullptr, 104, 10},
    {"Stereo", dbLRdi, &TCalibration::kLEFT, &TCalibration::kRIGHT, nullptr, 104, 10},
}};

// The first source whose buffer equals the number compared as a byte, or null.
const TScopeSourceDef* FindScopeSource(int32_t buffer);
// The combo index of that source, or -1.
int ScopeSourceIndex(int32_t buffer);

// Display units of a source: raw × 75 × K gives kHz of deviation; in percent
// units channel 1 is further × 4/3 (75 kHz = 100 %).
struct TScopeScale {
  double k1 = 75.0, k2 = 75.0;  // display value per raw unit
  bool percent = false;
};
// Factors that are not finite positive numbers count as 1; no record, all 1.
TScopeScale ScopeScale(const TScopeSourceDef& src, const TCalibration* cal, const TConfigData* cfg);
// "%" or "kHz".
inline const char* ScopeTitle(const TScopeScale& s) { return s.percent ? "%" : "kHz"; }

// Predefined bounds: X 0 .. the source's maximum, Y ± the larger end of its
// meter's range, or ± 100 without a meter definition.
TMinMaxRect ScopePredefinedBounds(const TScopeSourceDef& src, const TVisualValueList* defs);

// Bytes per sample of a sample type: u8 1, s16 2, s32 4, float 4; 0 unknown.
int ScopeBytesPerSample(uint8_t samplesType);

enum class TScopeTrigger { Off, Rise, Fall };

struct TScopeDraw {
  TScopeScale scale;
  bool ch1 = true, ch2 = true;  // the traces shown
  TScopeTrigger trigger = TScopeTrigger::Off;
  bool triggerOnCh2 = false;
  double level = 0;  // trigger level in display units
};

// One drawn block: the traces from their trigger sample, X in ms from 0.
struct TScopeTraces {
  std::vector<double> x1, y1, x2, y2;
  int trigger = 0;   // the sample both traces start at
  int samples = 0;   // per channel
  double perMs = 0;  // samples per millisecond
  void clear();
};

// Draws a block (channels interleaved, channel 1 first; a NaN sample draws
// as 0). The history gets the whole untriggered block: channel 1 always,
// channel 2 when shown. False, and nothing touched, for a block without
// samples or of an unknown sample type.
bool DrawScopeBlock(const TDataBuffer& block, const TScopeDraw& draw, TScopeTraces& out,
                    TCustomSignalHistory& history);

}  // namespace zk::views
