#pragma once
// The values the scheduler works with: its states and their texts, a task's
// result, a frequency candidate and the measurement snapshot (data pool).
// FPart and TFreqInfo are stored formats: their layout is fixed byte for byte
// and checked below; the blob encoders still write them field by field.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/gps/gps_records.h"
#include "data/rds/rds_af.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {

using db::TTaskSwitchMode;
using files::TCampaignType;
using files::TTaskSwitchType;

enum class TSchedulerState : uint8_t {
  ssIdle,
  ssPrepare,
  ssInit,
  ssResume,
  ssWaitGPSFixToResume,
  ssBeforeStart,
  ssStart,
  ssWaitGPSFix,
  ssCheckGPSFix,
  ssGetNextTask,
  ssCheckTaskType,
  ssSave,
  ssStop,
  ssError,
  ssCheckFreq,
  ssStartAnalyzePeaks,
  ssMatchPI,
  ssNoMatchPI,
  ssCheckPIChange,
  ssStartAnalyzeAF,
  ssCheckBetterAF,
  ssFreqChange,
  ssBeforeTunePI,
  ssPIChange,
  ssCheckRF,
  ssRFLow,
  ssTune,
  ssCheckTune,
  ssBuffering,
  ssObserving,
  ssTuneFinish,
  ssBandScan,
  ssWaitBandScan,
  ssBandScanStop,
  ssFindPeaks,
  ssBandScanFinish,
  ssStartAnalyze,
  ssGetNextFreq,
  ssSaveAnalyze,
  ssAnalyzeFinish,
};
constexpr int kSchedulerStateCount = 40;

// The text the campaign tab shows for a state; empty outside 0..39.
std::string_view SchedulerStateText(TSchedulerState s);

// The scheduler's result for one task. A new one is all zero.
struct TTaskInfo {
  int32_t Freq = 0;  // kHz in use now; 0 = none (lost)
  TTaskSwitchType SwitchType = TTaskSwitchType::tswtNone;
  int32_t SwitchFrom = 0;  // kHz before the last switch or loss; 0 = none
  int32_t PI = 0;          // last PI received on Freq; -1 = none
  double RF = 0.0;         // dBuV on Freq
  rds::TAFList AFS;        // last AF list received on Freq
};

// One frequency candidate; also 16 bytes of the frequency-list blob.
struct TFreqInfo {
  int32_t Freq = 0;  // kHz
  int32_t PI = -1;   // -1 = none received
  double RF = 0.0;   // dBuV
  bool operator==(const TFreqInfo&) const = default;
};
static_assert(sizeof(TFreqInfo) == 16 && offsetof(TFreqInfo, Freq) == 0 && offsetof(TFreqInfo, PI) == 4 &&
              offsetof(TFreqInfo, RF) == 8);

// The fixed part of the measurement snapshot, 248 bytes at the head of every
// snapshot blob. Fields no producer has set are 0.
struct FPart {
  int32_t Freq = 0;  // kHz
  uint8_t pad0[4] = {};
  double vMPX = 0.0;
  double vRDS = 0.0;
  double vPILOT = 0.0;
  double vLEFT = 0.0;
  double vRIGHT = 0.0;
  double vRF = 0.0;  // dBuV
  double vAGCAtt = 0.0;
  double vBER = 0.0;
  double vMultipath = 0.0;
  double vUSN = 0.0;
  double vSNR = 0.0;
  double vIFBW = 0.0;
  int32_t Stereo = 0;
  uint8_t Reserved[40] = {};
  TUTCDateTime UTCDateTime;
  TGPSCoord Lat;
  TGPSCoord Lon;
  uint8_t pad1[1] = {};
  double Altitude = 0.0;
  int32_t Fix = 0;  // 3 = three-dimensional fix
  uint8_t pad2[4] = {};
  double Speed = 0.0;  // knots
  double HAccuracy = 0.0;
  int32_t PI = 0;  // -1 = none since the last frequency change
  int32_t PTY = 0;
  int32_t TA = 0;
  int32_t TP = 0;
  int32_t MS = 0;
  int32_t DI[4] = {};
  int32_t RTF = 0;
};
static_assert(sizeof(FPart) == 248);
static_assert(offsetof(FPart, Freq) == 0 && offsetof(FPart, pad0) == 4 && offsetof(FPart, vMPX) == 8 &&
              offsetof(FPart, vRDS) == 16 && offsetof(FPart, vPILOT) == 24 && offsetof(FPart, vLEFT) == 32 &&
              offsetof(FPart, vRIGHT) == 40 && offsetof(FPart, vRF) == 48 && offsetof(FPart, vAGCAtt) == 56 &&
              offsetof(FPart, vBER) == 64 && offsetof(FPart, vMultipath) == 72 && offsetof(FPart, vUSN) == 80 &&
              offsetof(FPart, vSNR) == 88 && offsetof(FPart, vIFBW) == 96 && offsetof(FPart, Stereo) == 104 &&
              offsetof(FPart, Reserved) == 108 && offsetof(FPart, UTCDateTime) == 148 &&
              offsetof(FPart, Lat) == 157 && offsetof(FPart, Lon) == 166 && offsetof(FPart, pad1) == 175 &&
              offsetof(FPart, Altitude) == 176 && offsetof(FPart, Fix) == 184 && offsetof(FPart, pad2) == 188 &&
              offsetof(FPart, Speed) == 192 && offsetof(FPart, HAccuracy) == 200 && offsetof(FPart, PI) == 208 &&
              offsetof(FPart, PTY) == 212 && offsetof(FPart, TA) == 216 && offsetof(FPart, TP) == 220 &&
              offsetof(FPart, MS) == 224 && offsetof(FPart, DI) == 228 && offsetof(FPart, RTF) == 244);

// The variable part: texts (UTF-8) and the AF list of the tuned frequency.
struct VPart {
  std::string PS;
  std::string RTA;
  std::string RTB;
  rds::TAFList AFS;
};

struct TSchedulerDataPool {
  FPart FP;
  VPart VP;
};

}  // namespace zk::campaigns
