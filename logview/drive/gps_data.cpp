/*
 * Builds the drive-test settings context from the configuration record and the value-modifier
 * event the data objects hold. Each TGPSDataObject stores raw signal values and runs that event on
 * every read, both for the scaled number and for the name, units and format of its text. The AF
 * list is rendered by the RDS formatter and then split into its count and its entries.
 */
#include "logview/drive/gps_data.h"

#include <cstring>

#include "core/delphi_format.h"
#include "core/locale_format.h"
#include "data/settings/config_data.h"

namespace zk::drive {

// SelectedSignal and Gradient are not set here and keep their defaults; DateTimeUseDefault is true
// only when DT_USEDEF is exactly 1.
TDriveContext MakeDriveContext(const TConfigData& cfg) {
  TDriveContext c;
  c.VisualValues = static_cast<const TVisualValueList*>(cfg.VisualValues);
  c.MiscVisualValues = static_cast<const TVisualValueList*>(cfg.MiscVisualValues);
  c.MPXUnits = cfg.APP_MPXUnits;
  c.PilotUnits = cfg.APP_PILOTUnits;
  c.RDSUnits = cfg.APP_RDSUnits;
  c.ExternalAttenuator = cfg.ExternalAttenuator;
  c.CableLoss = cfg.CableLoss;
  c.AntennaManager = cfg.AntennaManager;
  c.CurrentAntennaProfileID = cfg.CurrentAntennaProfileID;
  c.RDSMode = cfg.APP_RDSMode;
  c.Coordinates = cfg.GPS_Coordinates;
  c.SpeedUnits = cfg.GPS_SpeedUnits;
  c.DateTimeUseDefault = cfg.DT_USEDEF == 1;
  c.DateTimeFormat = cfg.DT_FMT;
  return c;
}

void GetSignalModifiers(const TDriveContext& ctx, int s, double& /*Value*/, double& ValueModifier,
                        std::string& Name, std::string& Units, std::string& Fmt) {
  // An ordinal outside 0..9 returns at once and leaves every output as the caller passed it.
  if (s < 0 || s >= kGPSSignalCount) return;
  const auto st = TGPSSignalType(s);
  // The format is set before the meter lookup, so it is filled even when no definition matches;
  // Name and Units then keep their incoming values.
  Fmt = "%.1f";
  if (const TVisualValueB* vv = FindVisualValue(ctx.VisualValues, SignalID(st))) {
    Name = vv->NameText();
    Units = vv->UnitsText();
  }
  TMPXUnit unit = TMPXUnit::mpxuUndefined;
  switch (st) {
    case TGPSSignalType::gstBER:
      Fmt = "%.5f";
      break;
    case TGPSSignalType::gstMPX:
      unit = ctx.MPXUnits;
      break;
    case TGPSSignalType::gstPilot:
      unit = ctx.PilotUnits;
      break;
    case TGPSSignalType::gstRDS:
      unit = ctx.RDSUnits;
      break;
    default:
      break;
  }
  // Only a percent unit changes the factor: 4/3 turns a stored 75 into 100 on read, and "%"
  // replaces the meter's units. In every other case ValueModifier stays as passed in.
  if (unit == TMPXUnit::mpxuPERC) {
    ValueModifier = 4.0 / 3.0;
    Units = "%";
  }
}

TGetModifiersEvent SignalModifiers(const TDriveContext& ctx) {
  // ctx is captured by reference, so the context must outlive every object holding this event.
  return [&ctx](int s, double& v, double& m, std::string& n, std::string& u, std::string& f) {
    GetSignalModifiers(ctx, s, v, m, n, u, f);
  };
}

// --- TGPSDataObject ---

TGPSDataObject::TGPSDataObject(TGetModifiersEvent GME, PGPSPoint AOwner)
    : TCustomGPSDataObject(AOwner), FGME(std::move(GME)) {
  // Unset signals read back as NaN, which GetValueFmt shows as "N/A".
  FSignal.fill(kNaN);
}

double TGPSDataObject::GetSignal(TGPSSignalType index) const {
  const double stored = FSignal[size_t(index)];
  double modifier = 1.0;
  if (FGME) {
    // The event may not change the value itself; it is handed a copy.
    double v = stored;
    std::string n, u, f;
    FGME(int(index), v, modifier, n, u, f);
  }
  return stored * modifier;
}

std::string TGPSDataObject::GetValueFmt(TGPSSignalType ST, bool IncludeName) const {
  // v already carries the modifier through GetValue, so the factor reported here goes into scratch
  // and is not applied twice.
  double v = GetValue(ST);
  double scratch = 1.0;
  std::string name, units, fmt;
  if (FGME) {
    double copy = v;
    FGME(int(ST), copy, scratch, name, units, fmt);
  }
  if (std::isnan(v)) return IncludeName ? name + ": N/A" : std::string("N/A");
  // A stored format the formatter refuses still shows the number.
  try {
    if (IncludeName) return DelphiFormat("%s: " + fmt + " %s", {name, v, units});
    return DelphiFormat(fmt + " %s", {v, units});
  } catch (const std::invalid_argument&) {
    const std::string number = DelphiFormat("%.1f %s", {v, units});
    return IncludeName ? name + ": " + number : number;
  }
}

namespace {

// Delimited text as a string list reads it: commas and blanks separate,
// double quotes enclose an item and a doubled quote inside stands for one.
std::vector<std::string> SplitDelimited(const std::string& text) {
  std::vector<std::string> out;
  size_t i = 0;
  const size_t n = text.size();
  // Only control characters and the space count as blanks; with a signed char, bytes above 127 are
  // negative and stay item text.
  auto isSep = [](char c) { return c == ',' || (c > 0 && c <= ' '); };
  while (i < n) {
    while (i < n && text[i] > 0 && text[i] <= ' ') ++i;
    if (i >= n) break;
    std::string item;
    // Example: a, "b""c" d gives a, b"c and d; any text after the closing quote up to a separator
    // joins the same item.
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < n && !isSep(text[i])) item += text[i++];
    } else {
      while (i < n && !isSep(text[i])) item += text[i++];
    }
    out.push_back(std::move(item));
    while (i < n && text[i] > 0 && text[i] <= ' ') ++i;
    // One comma is consumed per item, so a, ,b yields a, an empty item and b.
    if (i < n && text[i] == ',') ++i;
  }
  return out;
}

}  // namespace

namespace {

// The AF text is the count and the method letter, ", ", then the entries;
// "No AFs" for an empty list.
void SplitAFText(const rds::TAFList& list, std::string& count, std::string& entries) {
  const std::string full = rds::AF2Str(list, NumberLocale::c());
  // An empty list, or a text without ", ", leaves count empty and passes the whole text as
  // entries.
  const size_t at = list.empty() ? std::string::npos : full.find(", ");
  if (at == std::string::npos) {
    count.clear();
    entries = full;
    return;
  }
  count = full.substr(0, at);
  entries = full.substr(at + 2);
}

}  // namespace

std::string TGPSDataObject::GetAFList(std::vector<std::string>* SL) const {
  std::string count, text;
  SplitAFText(FAFList, count, text);
  if (SL) *SL = SplitDelimited(text);
  return text;
}

std::string TGPSDataObject::AFCount() const {
  std::string count, text;
  SplitAFText(FAFList, count, text);
  return count;
}

const TGPSDataObject* AsMeasurement(const TCustomGPSDataObject* d) {
  // An event snapshot reports Event and is refused here, though it is a TGPSDataObject.
  return d && d->Kind() == TGPSDataKind::Measurement ? static_cast<const TGPSDataObject*>(d) : nullptr;
}

const TGPSDataObject* AsDataObject(const TCustomGPSDataObject* d) {
  if (!d) return nullptr;
  const TGPSDataKind k = d->Kind();
  return k == TGPSDataKind::Measurement || k == TGPSDataKind::Event ? static_cast<const TGPSDataObject*>(d)
                                                                    : nullptr;
}

// --- the other objects ---

void TGPSBandScanObject::AddPoint(TBandPointF PT) {
  FAvg.push_back(PT);
  // The bounds start at plus and minus infinity, so the first point sets both; with no points MinX
  // exceeds MaxX.
  FMinX = std::min(FMinX, double(PT.X));
  FMaxX = std::max(FMaxX, double(PT.X));
  FMinY = std::min(FMinY, double(PT.Y));
  FMaxY = std::max(FMaxY, double(PT.Y));
}

const TBandPointF* TGPSBandScanObject::GetPoint(int index) const {
  return index >= 0 && index < Count() ? &FAvg[size_t(index)] : nullptr;
}

const TFreqInfo* TGPSPeakObject::GetPoint(int index) const {
  return index >= 0 && index < Count() ? &FPeaks[size_t(index)] : nullptr;
}

std::string TGPSInfoObject::SerialText() const {
  // strnlen stops at 15 characters, so a serial without a zero byte still ends inside the array.
  return std::string(Serial.data(), strnlen(Serial.data(), 15));
}

}  // namespace zk::drive
