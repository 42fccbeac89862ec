#pragma once
// What the tuner control strip decides without a widget: the frequency entry
// and step raster, the seek gate, the replay event texts and the plan of
// enabled controls for each alert broadcast.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/alert_flags.h"
#include "core/enums.h"

namespace zk::replay {
struct TRSEvent;
}

namespace zk::views {

// How the strip's logo box paints the logo: logo 0 in a box of at least 210
// pixels, logo 2 in a narrower one, centred and fitted into the box with
// its aspect kept (stretch 4 at 100 %), so a box narrower than the picture
// shows it whole instead of a cut-out; nothing in a box too small to show
// it legibly.
struct TLogoPaint {
  int logoType = 0;
  int alignType = 4;
  int stretchType = 4;
  int stretchPercent = 100;
};
inline constexpr int kLogoWideMin = 210, kLogoSmallest = 60;
std::optional<TLogoPaint> LogoPaintFor(int boxWidth, int boxHeight);

// MHz typed into the entry -> 10 kHz units (x 100, halves to the even one).
int32_t FreqEntryToUnits(double mhz);

// The next frequency in kHz of a step from lastFreq (10 kHz units) on the
// raster tunerSpace (kHz; negative: the odd raster of |tunerSpace|, shifted
// by half a step).
int32_t StepFreqKHz(int32_t lastFreq, int32_t tunerSpace, bool up);

// Firmware 1.1 and older cannot seek.
bool SeekSupported(uint32_t fw);

// Pictures of the strip in the shared glyph list that are chosen at run
// time: the record button's lamp (unlit while idle; lit while recording,
// alternating with a dimmer frame as chunks are written; one greyed look
// while disabled), the replay play button shows "playing" while a replay
// runs, and the speaker beside the volume.
inline constexpr int kRecordGlyph = 28, kRecordLitGlyph = 29, kRecordBlinkGlyph = 30;
inline constexpr int kRecordDisabledGlyph = 31;
inline constexpr int kReplayPlayGlyph = 88, kReplayPlayingGlyph = 92;
inline constexpr int kSpeakerGlyph = 256;
// The information balloon over a preset hides itself after this long (ms).
inline constexpr int kPresetBalloonMs = 5000;

// The lamp's next blink frame while recording: the dimmer frame after the
// lit one, the lit one after anything else.
int NextRecordGlyph(int shown);

// The glyph and caption of the play button.
struct TPlayFace {
  const char* caption;
  int glyph;
};
TPlayFace PlayFace(bool playing);

// Replay event texts: what follows the type's name, and the whole entry
// after the formatted date-time (part: the part number of the event's file).
std::string ReplayEventSuffix(const replay::TRSEvent& e, uint32_t part);
std::string ReplayEventText(const std::string& dateTime, const replay::TRSEvent& e, uint32_t part);

// The state an alert broadcast finds the strip in.
struct TStripAlertInput {
  TAlertFlagSet flags;
  TTunerSource source = TTunerSource::tsrcAntenna;
  bool schedulerOrReplay = false;
  uint32_t fw = 0;
  bool readerPlaying = false;  // a replay reader exists and plays
  bool timeSync = true;        // "Time Sync" checked
};

// What the strip does on it, besides the plain settings it copies: the
// control names switched, in order (a later entry wins), and the actions.
// A name "*" stands for every control of the strip, "name*" for the control
// and everything inside it.
struct TStripAlertPlan {
  std::vector<std::pair<std::string, bool>> enables;
  int displayEnabled = -1;        // -1 untouched, 0 off, 1 on (the last rule wins)
  bool audioRestart = false;      // off and back to the last playing state
  bool audioStopForScan = false;  // remember the playing state, then off
  bool audioRestoreAfterScan = false;
  bool inputButtons = false;  // "ANT"/"MPX" and the display input from the source
  bool confChange = false;    // volume, device, entry range, display colours
  bool ifbwRefresh = false;
  int recordGlyph = -1;      // kRecordGlyph idle, kRecordLitGlyph recording
  bool replayStart = false;  // panels swapped, "Live", DoStopReplay, event list
  bool replayStop = false;
  bool freqEntryFromLast = false;
};

TStripAlertPlan PlanStripAlert(const TStripAlertInput& in);

// The controls that work only on the antenna input.
const std::vector<std::string>& AntennaOnlyControls();

}  // namespace zk::views
