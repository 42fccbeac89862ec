#pragma once
// What a drive-test point carries: the values and RDS data of a measurement
// (or an event's snapshot), a band scan, the candidates of a peak or AF
// analysis, or the device set-up of a campaign start. Filled once by the
// campaign-log conversion, read by the map, the balloon and the exports.
//
// A signal value is never shown raw: every read goes through the modifier
// event, which supplies the name, units, number format and a factor (4/3 for
// deviations shown in percent).
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "campaigns/scheduler_types.h"
#include "core/datetime.h"
#include "core/enums.h"
#include "data/meters/visual_value.h"
#include "data/rds/rds_af.h"
#include "storage/files/custom_data_file.h"

namespace zk {
class TAntennaManager;
class TGradient;
struct TConfigData;
}  // namespace zk

namespace zk::drive {

struct TGPSPoint;
using PGPSPoint = TGPSPoint*;
using campaigns::TFreqInfo;
using files::TTaskSwitchType;

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The ten signal values of a measurement point.
enum class TGPSSignalType : int {
  gstRF = 0,
  gstRFStr,
  gstMultipath,
  gstMPX,
  gstPilot,
  gstRDS,
  gstLeft,
  gstRight,
  gstBER,
  gstSQ,
};
inline constexpr int kGPSSignalCount = 10;
// Signal id of the meter definition that names each signal, and the id of
// its map definition (threshold marks and colours of the map gradient).
inline constexpr std::array<int32_t, kGPSSignalCount> kGPSSignalIDs = {100, 101, 113, 104, 106,
                                                                       107, 109, 110, 108, 121};
inline constexpr std::array<int32_t, kGPSSignalCount> kGPSMapSignalIDs = {1100, 1101, 1113, 1104, 1106,
                                                                          1107, 1109, 1110, 1108, 1121};
inline int32_t SignalID(TGPSSignalType st) { return kGPSSignalIDs[size_t(st)]; }
inline int32_t MapSignalID(TGPSSignalType st) { return kGPSMapSignalIDs[size_t(st)]; }

// (signal ordinal, value, value modifier, name, units, number format); the
// last five in and out.
using TGetModifiersEvent =
    std::function<void(int, double&, double&, std::string&, std::string&, std::string&)>;

// The settings the drive-test objects, texts and symbols read, taken from
// the settings record by MakeDriveContext. The lists are borrowed.
struct TDriveContext {
  const TVisualValueList* VisualValues = nullptr;
  const TVisualValueList* MiscVisualValues = nullptr;
  TMPXUnit MPXUnits = TMPXUnit::mpxuKHZ;
  TMPXUnit PilotUnits = TMPXUnit::mpxuKHZ;
  TMPXUnit RDSUnits = TMPXUnit::mpxuKHZ;
  double ExternalAttenuator = 0.0;  // dB
  double CableLoss = 0.0;           // dB
  const TAntennaManager* AntennaManager = nullptr;
  int32_t CurrentAntennaProfileID = 0;
  TRDSMode RDSMode = TRDSMode::modeRDS;
  TGeoCoordNotation Coordinates = TGeoCoordNotation::gcnDegMinSec;
  int32_t SpeedUnits = 1;
  bool DateTimeUseDefault = true;
  TCustomDateTimeFormat DateTimeFormat{};
  // The signal the map colours points by, and its gradient (may be absent).
  TGPSSignalType SelectedSignal = TGPSSignalType::gstRF;
  const TGradient* Gradient = nullptr;
};
TDriveContext MakeDriveContext(const TConfigData& cfg);

// The log viewer's value modifier for signal ordinal s: name and units from
// the meter definition of the signal's id, "%.1f" ("%.5f" for BER), and for
// deviations shown in percent the factor 4/3 and the units "%".
void GetSignalModifiers(const TDriveContext& ctx, int s, double& Value, double& ValueModifier,
                        std::string& Name, std::string& Units, std::string& Fmt);
// The same bound to a context that outlives the returned event.
TGetModifiersEvent SignalModifiers(const TDriveContext& ctx);

// How consumers tell the data objects apart.
enum class TGPSDataKind { Measurement, Event, BandScan, Peak, Info };

class TCustomGPSDataObject {
 public:
  explicit TCustomGPSDataObject(PGPSPoint AOwner) : Owner(AOwner) {}
  virtual ~TCustomGPSDataObject() = default;
  virtual TGPSDataKind Kind() const = 0;
  PGPSPoint Owner;
};

// A measurement point's values (kinds 1 and 2); as TGPSDataEventObject the
// snapshot an event carries, never used to colour or order points.
class TGPSDataObject : public TCustomGPSDataObject {
 public:
  TGPSDataObject(TGetModifiersEvent GME, PGPSPoint AOwner);
  TGPSDataKind Kind() const override { return TGPSDataKind::Measurement; }

  void SetSignal(TGPSSignalType index, double Value) { FSignal[size_t(index)] = Value; }
  // The stored value times the event's modifier.
  double GetSignal(TGPSSignalType index) const;
  double GetValue(TGPSSignalType ST) const { return GetSignal(ST); }
  // "N/A" for NaN; otherwise the event's format and units, the name first
  // when IncludeName.
  std::string GetValueFmt(TGPSSignalType ST, bool IncludeName) const;

  const rds::TAFList& AFList() const { return FAFList; }
  void SetAFList(const rds::TAFList& list) { FAFList = list; }
  // The AF entries, or "No AFs"; SL (when given) receives the text split as
  // delimited text (commas and blanks separate, double quotes quote).
  std::string GetAFList(std::vector<std::string>* SL = nullptr) const;
  // The count and the method letter ("12A"); empty for no AFs.
  std::string AFCount() const;

  int32_t RDSPI = -1, PTY = -1, TA = -1, TP = -1, MS = -1;
  std::array<int32_t, 4> DI{-1, -1, -1, -1};
  std::string PS, RTA, RTB;
  int32_t RTF = -1;
  TTaskSwitchType SwitchType = TTaskSwitchType::tswtNone;
  int32_t SwitchFrom = 0;

 private:
  TGetModifiersEvent FGME;
  std::array<double, kGPSSignalCount> FSignal;
  rds::TAFList FAFList;
};

class TGPSDataEventObject final : public TGPSDataObject {
 public:
  using TGPSDataObject::TGPSDataObject;
  TGPSDataKind Kind() const override { return TGPSDataKind::Event; }
};

// A measurement's own values: a data object that is not an event's snapshot.
const TGPSDataObject* AsMeasurement(const TCustomGPSDataObject* d);
// Any object with signal values: a measurement or an event's snapshot.
const TGPSDataObject* AsDataObject(const TCustomGPSDataObject* d);

// One band scan: X in MHz, Y in dBuV, as single floats.
struct TBandPointF {
  float X = 0;
  float Y = 0;
};

class TGPSBandScanObject final : public TCustomGPSDataObject {
 public:
  using TCustomGPSDataObject::TCustomGPSDataObject;
  TGPSDataKind Kind() const override { return TGPSDataKind::BandScan; }
  void AddPoint(TBandPointF PT);
  // Null outside 0..Count-1.
  const TBandPointF* GetPoint(int index) const;
  int Count() const { return int(FAvg.size()); }
  double MinX() const { return FMinX; }
  double MaxX() const { return FMaxX; }
  double MinY() const { return FMinY; }
  double MaxY() const { return FMaxY; }
  int32_t IsFast = 0;

 private:
  std::vector<TBandPointF> FAvg;
  double FMinX = std::numeric_limits<double>::infinity();
  double FMaxX = -std::numeric_limits<double>::infinity();
  double FMinY = std::numeric_limits<double>::infinity();
  double FMaxY = -std::numeric_limits<double>::infinity();
};

class TGPSPeakObject final : public TCustomGPSDataObject {
 public:
  using TCustomGPSDataObject::TCustomGPSDataObject;
  TGPSDataKind Kind() const override { return TGPSDataKind::Peak; }
  void AddPoint(const TFreqInfo& FI) { FPeaks.push_back(FI); }
  const TFreqInfo* GetPoint(int index) const;
  int Count() const { return int(FPeaks.size()); }

 private:
  std::vector<TFreqInfo> FPeaks;
};

class TGPSInfoObject final : public TCustomGPSDataObject {
 public:
  using TCustomGPSDataObject::TCustomGPSDataObject;
  TGPSDataKind Kind() const override { return TGPSDataKind::Info; }
  // The serial number up to its terminator.
  std::string SerialText() const;
  int32_t Version = 0;
  uint32_t FW = 0;
  uint64_t SW = 0;
  std::array<char, 16> Serial{};  // at most 15 characters and a zero
  int32_t SSE = 0;
  int32_t TunSpace = 0;
  int32_t TunDmph = 0;
  int32_t TunIFBW = 0;
  int32_t TunFMono = 0;
};

}  // namespace zk::drive
