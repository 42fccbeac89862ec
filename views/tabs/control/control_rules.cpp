/*
 * Widget-free rules of the tuner control strip: frequency conversion and stepping, the firmware
 * seek gate, replay event texts, glyph choices, and the enable plan built from an alert
 * broadcast's flags and the strip's state.
 */
#include "views/tabs/control/control_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/signal/deviation.h"
#include "storage/replay/replay_file.h"

namespace zk::views {

// Example: 87.5 MHz becomes 8750 units.
int32_t FreqEntryToUnits(double mhz) { return static_cast<int32_t>(RoundHalfEven(mhz * 100.0)); }

int32_t StepFreqKHz(int32_t lastFreq, int32_t tunerSpace, bool up) {
  const int32_t s = std::abs(tunerSpace);
  // With no raster, the last frequency is only converted to kHz, without a step.
  if (s == 0) return lastFreq * 10;
  // s / 10 is the step in 10 kHz units, using integer division.
  int32_t f = (up ? lastFreq + s / 10 : lastFreq - s / 10) * 10;
  // Positive remainder also below zero, so the rounding stays on the raster.
  const int32_t r = ((f % s) + s) % s;
  // r > S/2 compared in doubled units so an odd raster needs no fraction.
  f = 2 * r > s ? f - r + s : f - r;
  // Worked example: 9855 stepped up on raster 100 gives 98650. r is 50, which is not above half,
  // so the result is 98600. On raster -100 the half step turns that into 98650.
  if (tunerSpace < 0) f += s / 2;
  return f;
}

// Only the upper 16 bits count, and they must exceed 0x0101, so every value from 0x01010000 to
// 0x0101FFFF fails.
bool SeekSupported(uint32_t fw) { return (fw & 0xFFFF0000u) > 0x01010000u; }

TPlayFace PlayFace(bool playing) { return playing ? TPlayFace{"Stop", 104} : TPlayFace{"Play", 108}; }

std::string ReplayEventSuffix(const replay::TRSEvent& e, uint32_t part) {
  char b[96];
  // Values are printed / 100 as MHz and steps × 10 as kHz. Types outside 2 to 7 add nothing.
  switch (static_cast<int>(e.EventType)) {
    case 2:
      std::snprintf(b, sizeof b, " to %.2f MHz", e.Value / 100.0);
      return b;
    case 3:
      return e.Source == 0 ? " to Antenna" : " to MPX";
    case 4:
    case 5:
      std::snprintf(b, sizeof b, " %.2f MHz [step=%d kHz] ", e.Value / 100.0, e.Step * 10);
      return b;
    case 6:
    case 7:
      return " " + std::to_string(part);
    default:
      return {};
  }
}

std::string ReplayEventText(const std::string& dateTime, const replay::TRSEvent& e, uint32_t part) {
  char b[64];
  std::snprintf(b, sizeof b, " [%u] : %s", e.Index, replay::eventTypeName(e.EventType));
  return dateTime + b + ReplayEventSuffix(e, part);
}

const std::vector<std::string>& AntennaOnlyControls() {
  static const std::vector<std::string> k = {
      "edFreq",   "lbMHZ",     "btnSetFreq",  "btnPr1",    "btnPr2",      "btnPr3",   "btnPr4",
      "btnPr5",   "btnPrs1",   "btnPrs2",     "btnPrs3",   "btnPrs4",     "btnPrs5",  "cbPresetMore",
      "lbRegion", "cbRegions", "btnFreqDown", "btnFreqUp", "btnSeekDown", "btnSeekUp"};
  return k;
}

int NextRecordGlyph(int shown) { return shown == kRecordLitGlyph ? kRecordBlinkGlyph : kRecordLitGlyph; }

// Rules run in a fixed order and later ones override earlier ones. For example, flags holding both
// global disable and mode A end with the display on, and a scan start among them turns it off
// again.
TStripAlertPlan PlanStripAlert(const TStripAlertInput& in) {
  TStripAlertPlan p;
  const auto& f = in.flags;
  auto en = [&](const char* name, bool on) { p.enables.emplace_back(name, on); };
  en("tbControl", true);
  en("pbLogo", true);
  if (!f.contains(afgModeB)) {
    en("pnPlay", true);
    en("btnSettings", true);
    en("btnReplay", true);
  }
  if (f.contains(afgGlobalDisable)) p.displayEnabled = 0;
  if (f.contains(afgFreqChange)) {
    p.audioRestart = true;
    p.freqEntryFromLast = true;
  }
  if (f.contains(afgModeA)) p.displayEnabled = 1;
  if (f.contains(afgModeB)) p.displayEnabled = 0;
  if (f.contains(afgInputChange)) {
    p.audioRestart = true;
    p.inputButtons = true;
    const bool ant = in.source == TTunerSource::tsrcAntenna;
    // Antenna-only controls follow the source. On firmware without seek, the gate at the end still
    // turns the seek buttons off.
    for (const auto& n : AntennaOnlyControls()) p.enables.emplace_back(n, ant);
  }
  if (f.contains(afgConfChange)) p.confChange = true;
  if (f.contains(afgBandScanStart) || f.contains(afgBandAnalyzeStart)) {
    p.displayEnabled = 0;
    p.audioStopForScan = true;
  }
  if (f.contains(afgBandScanStop) || f.contains(afgBandAnalyzeStop)) {
    p.displayEnabled = 1;
    p.audioRestoreAfterScan = true;
  }
  if (f.contains(afgScheduler)) p.ifbwRefresh = true;
  if (f.contains(afgRecordStart)) p.recordGlyph = kRecordLitGlyph;
  if (f.contains(afgRecordStop)) p.recordGlyph = kRecordGlyph;
  // When schedulerOrReplay is set and the flags hold no replay, every control is disabled first
  // and the listed ones re-enabled, since later entries win.
  if (in.schedulerOrReplay && !f.contains(afgReplay)) {
    en("*", false);  // every control of the strip
    for (const char* n :
         {"tbControl", "pnPlay", "pbLogo", "btnPlay", "Image1", "tbVolume", "lbVolume", "cbSoundDev"})
      en(n, true);
    p.displayEnabled = 1;
  }
  if (f.contains(afgReplayStart)) p.replayStart = true;
  if (f.contains(afgReplayStop)) {
    p.replayStop = true;
    // Play comes back unless the same broadcast also disables globally.
    en("btnPlay", !f.contains(afgGlobalDisable));
  }
  if (f.contains(afgReplay)) {
    en("pnPlay*", true);
    en("pnReplay*", true);
    en("btnReplay", true);
    en("btnRecord", false);
    // While the reader plays, navigation is locked, and Play stays usable only with time sync.
    if (in.readerPlaying) {
      for (const char* n :
           {"btnFirst", "btnPrev", "btnNext", "btnLast", "tbChunk", "cbTimeSync", "cbReplayEvents"})
        en(n, false);
      en("btnPlay", in.timeSync);
    }
  }
  if (!SeekSupported(in.fw)) {
    en("btnSeekDown", false);
    en("btnSeekUp", false);
  } else if (f.contains(afgFreqSeek)) {
    en("pnTuner", true);
    en("btnSeekDown", true);
    en("btnSeekUp", true);
  }
  return p;
}

std::optional<TLogoPaint> LogoPaintFor(int boxWidth, int boxHeight) {
  // Examples: 300 × 14 is too low (under 15) and gets nothing, 200 × 40 gets logo 2, and 210 × 40
  // gets logo 0.
  if (boxWidth < kLogoSmallest || boxHeight < kLogoSmallest / 4) return std::nullopt;
  TLogoPaint p;
  p.logoType = boxWidth >= kLogoWideMin ? 0 : 2;
  return p;
}

}  // namespace zk::views
