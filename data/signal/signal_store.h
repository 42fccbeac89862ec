#pragma once
// The program-wide store of measured quantities: one averager with peak hold
// per measured id and one history per meter definition. It turns the tuner's
// signal-quality records, the DSP statistics headers and the RDS analysis into
// values, and after every update pushes the new values to the views that show
// them. Plain C++: the shell core owns and feeds the one store of the
// program; the views read it and are pushed to. GUI thread only, no locks.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "data/meters/visual_value.h"
#include "data/signal/avg_peak.h"
#include "data/signal/quality.h"
#include "data/signal/signal.h"
#include "dsp/data_buffer.h"
#include "dsp/dsp_types.h"

namespace zk {
struct TConfigData;
struct TDeviceCalibration;
struct TZK2_RSQ;
class IDataCollector;
}  // namespace zk

namespace zk {

// Full-scale power of the MPX power meter: the summed power over 60 s of MPX
// samples at 162.5 kHz of a sine of 19 kHz peak deviation on the 75 kHz full
// scale, so that 0 dBr is the power of that sine.
inline constexpr double kMPXPowerRef = 60.0 * 162500.0 * (19.0 / 75.0) * (19.0 / 75.0) / 2.0;
// The pilot level (kHz, exponential average) from which the receiver plays stereo.
inline constexpr double kStereoPilotKHz = 2.0;
// The signal and averager of the pilot's deviation, from which the stereo
// decision is made.
inline constexpr int kPilotMeterId = 106;
// The MPX power averager: the store stamps its FirstEntry and LastEntry
// from every MPX statistics header, whether or not a power value came with
// it, so its LastEntry is the date-time of the newest statistics (now while
// live, the recording's time in a replay; 0 until the first after a clear).
inline constexpr int kMPXPowerMeterId = 105;
// Floor of the level meters' argument: never below -100 dB.
inline constexpr double kLevelFloor = 1e-5;
// The same floor for the MPX power (relative to its reference): -100 dBr.
// Digital silence has no logarithm; it reads as the floor.
inline constexpr double kPowerFloor = kLevelFloor * kLevelFloor;
// SNR when the record carries none and meter 114 is not defined.
inline constexpr double kNoSnrValue = -127.0;

// Change ids of the RDS collector that carry the analysis record with the BER.
inline constexpr int kRdsAnalyzeChange = 4097;
inline constexpr int kRdsNoRdsChange = 4183;

// The stereo decision: mono below 2 kHz of pilot; exactly 2 kHz is stereo,
// and so is a pilot not measured yet (NaN).
inline bool PlayMonoFor(double pilotEmaKHz) { return pilotEmaKHz < kStereoPilotKHz; }

// The settling time after the device became ready, a tune or an input
// change: readings count (DataSettled) only once it has passed.
inline constexpr int64_t kDataSettleMs = 3000;

// What the store asks of the main window.
class IStoreHost {
 public:
  virtual ~IStoreHost() = default;
  virtual bool DataSettled() = 0;
  // 0 valid, anything else: no values from the statistics.
  virtual int32_t CalibrationValid() = 0;
  virtual const TDeviceCalibration* DevCalibration() = 0;
  virtual TConfigData* AppConfig() = 0;
  virtual float GetAgcAtt() = 0;
  virtual void SetAgcAtt(float v) = 0;
  virtual void SetPGA(float v) = 0;
  virtual void SetFMLNA(float v) = 0;
  // 0 stereo decoder off (mono), 1 stereo, 2 forced mono.
  virtual void SetStereo(int32_t v) = 0;
  virtual void SetQuality(double v) = 0;
  // The connection's DSP settings; false when there is no connection.
  virtual bool GetDSPConfig(TFTDIConfig& cfg) = 0;
  virtual void SetDSPConfig(const TFTDIConfig& cfg) = 0;
};

// A view the store pushes to. Every operation does nothing by default; a view
// overrides those it has. The shell adds the targets in the program's fixed
// order (kSignalPushOrder).
class ISignalPushTarget {
 public:
  virtual ~ISignalPushTarget() = default;
  // Graphs tab: the histories have new samples; it redraws when its period allows.
  virtual void SignalsRefreshed() {}
  // Main readings tab and window, campaign tab: re-read the averagers.
  virtual void UpdateSignals(bool instant) {}
  // MPX history window: meter 104's history.
  virtual void UpdateMPXHistSignal(bool instant) {}
  // Loudness window: meters 122-124.
  virtual void UpdateLoudnessSignal(bool instant) {}
  // Multipath window: meter 113.
  virtual void UpdateMultipathSignal(bool instant) {}
  // MPX power window and the MPX tab's power page: meter 105.
  virtual void UpdateMPXPowerSignal(bool instant) {}
  // Campaign tab: every signal-quality record of the antenna input. settled:
  // the averagers have just taken it in; otherwise the data are still
  // settling after a tune, an input change or readiness and the averagers
  // have not (after a tune or an input change they hold nothing yet).
  virtual void UpdateRSQ(const TZK2_RSQ& rsq, double ts, bool settled) {}
};

class TSignalStore {
 public:
  // The measured ids with an averager, in the order they are made.
  static constexpr std::array<int, 22> kAvgIds = {104, 102, 103, 105, 107, 106, 109, 110, 111, 112, 108,
                                                  100, 101, 116, 114, 115, 113, 117, 121, 122, 123, 124};

  // The clock times the averagers' peak hold; both must outlive the store.
  TSignalStore(IStoreHost& host, Clock& clock);
  ~TSignalStore();
  TSignalStore(const TSignalStore&) = delete;
  TSignalStore& operator=(const TSignalStore&) = delete;

  // The history of an id, or null; never creates.
  TCustomSignal* FindSig(int vvbId) const;
  // The history of the definition's id; made (and appended) when missing and
  // autoCreate is set.
  TCustomSignal* FindSig(const TVisualValueB& vvb, bool autoCreate);
  TAvgPeak* FindAP(int vvbId) const;
  const std::vector<std::unique_ptr<TCustomSignal>>& Signals() const { return sigs_; }
  const std::vector<std::unique_ptr<TAvgPeak>>& Averagers() const { return avgs_; }
  TQMeasure& QM() { return qm_; }

  // A configuration change: a history for every definition, and each
  // averager's peak hold and shown average from its definition.
  void ApplyDefinitions(const TVisualValueList& defs);

  // One signal-quality record with its date-time; null is ignored. Only a
  // settled one feeds the averagers and histories; every one of the antenna
  // input is handed on (UpdateRSQ).
  void Do_RSQ(const TZK2_RSQ* rsq, double ts);
  // One statistics header.
  void AddDSPStatData(const TDataBuffer& adb);
  // The collector's pending changes (BER of the RDS analysis).
  void AddRDSData(const IDataCollector& rdsc);
  // Empties every history and averager and the quality score, and restarts
  // the engine's loudness measurement.
  void ClearSignals();
  // Asks the engine (when connected) to start its loudness measurement
  // afresh, so the next long-term loudness is the new measurement's only,
  // never the last station's or input's blended in.
  void RestartLoudness();

  // Views to push to, in order; not owned. A target is removed before it dies.
  void AddPushTarget(ISignalPushTarget* t);
  void RemovePushTarget(ISignalPushTarget* t);
  const std::vector<ISignalPushTarget*>& PushTargets() const { return targets_; }

  // The meter definitions of the settings, or null.
  static TVisualValueList* Definitions(TConfigData* cfg);
  // Display factor and units override of an id under the unit settings:
  // 4/3 and "%" for the deviations in percent, "LUFS" for loudness.
  struct UnitView {
    double factor = 1.0;
    std::string units;  // empty: the definition's own
  };
  static UnitView UnitsFor(int id, const TConfigData* cfg);

 private:
  bool mpxInput() const;
  void clearValues();
  void feed(int id, double v, double ts);
  void feedRsq(const TZK2_RSQ& rsq, double ts);
  void qualityStep(int id, double ts);
  void refresh();
  void fanOut();
  void stereoDecision();

  IStoreHost& host_;
  Clock& clock_;
  std::vector<std::unique_ptr<TCustomSignal>> sigs_;
  std::vector<std::unique_ptr<TAvgPeak>> avgs_;
  std::array<TAvgPeak*, 25> byId_{};  // ids 100..124
  std::array<TCustomSignal*, 25> sigById_{};
  TQMeasure qm_;
  std::vector<ISignalPushTarget*> targets_;
};

}  // namespace zk
