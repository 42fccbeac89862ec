/*
 * Turns a drive-test point and the viewer's settings into display text. The marked-points list
 * entry is the time plus a kind tag, and the map balloon is a list of lines built by BalloonLines.
 * Kind tags and titles come from one table searched by kind, and the PI, frequency, channel and
 * speed pieces are shared between the balloon cases. All of it reads the TDriveContext for formats
 * and units and never changes the point.
 */
#include "logview/drive/point_texts.h"

#include <cmath>

#include "core/delphi_format.h"
#include "data/gps/gps_message.h"
#include "data/rds/rds_collector.h"

namespace zk::drive {

// Returns the unit label with its factor from knots, and a speed is multiplied by Factor: 10 kts
// shows as 18.52 km/h or 11.51 m/h. Value 1 and every unknown value fall to km/h.
TSpeedUnit SpeedUnit(int32_t u) {
  switch (u) {
    case 0:
      return {"kts", 1.0};
    case 2:
      return {"m/h", 1.1507794};
    default:
      return {"km/h", 1.852};
  }
}

namespace {

struct TKindText {
  int32_t kind;
  const char* tag;
  const char* title;
};

// One entry per point kind with its list tag and balloon title. Measurements (Freq, PI) have an
// empty tag, so their list entry is the time alone.
constexpr TKindText kKindTexts[] = {
    {gpkFreq, "", "Freq Point"},
    {gpkPI, "", "PI Point"},
    {gpkBandScan, " [BS]", "Band Scan"},
    {gpkAnalyzePI, " [PK]", "Analyze PI"},
    {gpkAnalyzeAF, " [AF]", "Analyze AF"},
    {gpkFixLost, " [GFL]", "GPS Fix Lost"},
    {gpkFreqNotFound, " [FNF]", "Freq Not Found"},
    {gpkSwitchFromBandScan, " [SBS]", "Switch from BandScan"},
    {gpkSwitchFromAF, " [SAF]", "Switch from AF"},
    {gpkPILost, " [PIL]", "PI Lost"},
    {gpkRFLow, " [RL]", "RF Low"},
    {gpkCampaignInfo, " [INF]", "Campaign Info"},
    {gpkManualStop, " [SM]", "Manual Stop"},
    {gpkAutoStop, " [SA]", "Auto Stop"},
    {gpkUnexpectedStop, " [SU]", "Unexpected Stop"},
    {gpkResume, " [RSU]", "Resume from Unexpected Stop"},
};

// A linear search over the table; a kind absent from it yields null, which the callers turn into
// an empty string.
const TKindText* KindText(int32_t kind) {
  for (const TKindText& k : kKindTexts)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace

std::string CoordText(const TDriveContext& ctx, const TGPSCoord& c) {
  return FormatGPSCoord(c, GPSCoordFormat(ctx.Coordinates));
}

std::string PointKindTag(int32_t kind) {
  const TKindText* k = KindText(kind);
  return k ? k->tag : "";
}

std::string PointKindTitle(int32_t kind) {
  const TKindText* k = KindText(kind);
  return k ? k->title : "";
}

// withDate false gives the time alone, as the list entry uses; the balloon asks for the date as
// well.
std::string PointDateTimeText(const TDriveContext& ctx, const TGPSPoint& P, bool withDate) {
  return FormatDateTimeCustom(P.DT, ctx.DateTimeUseDefault, ctx.DateTimeFormat, withDate, true, false);
}

std::string PointListEntry(const TDriveContext& ctx, const TGPSPoint& P) {
  return PointDateTimeText(ctx, P, false) + PointKindTag(P.PointType);
}

std::string PIText(const TDriveContext& ctx, int64_t pi) {
  return rds::TRDSDataCollector::PI2Str(ctx.RDSMode, pi);
}

// The prefix follows the RDS mode; any mode other than RDS or RBDS leaves only the PI text.
std::string PILine(const TDriveContext& ctx, int64_t pi) {
  const char* prefix = ctx.RDSMode == TRDSMode::modeRDS    ? "PI: "
                       : ctx.RDSMode == TRDSMode::modeRBDS ? "CALL: "
                                                           : "";
  return prefix + PIText(ctx, pi);
}

// The frequency is held in kHz, so 98500 prints as "Freq: 98.50 MHz".
std::string FreqLine(int32_t freqKHz) { return DelphiFormat("Freq: %.2f MHz", {double(freqKHz) / 1000.0}); }

std::string ChannelLine(const std::string& chan) { return "Channel: " + chan; }

std::string SwitchTypeName(TTaskSwitchType t) {
  switch (t) {
    case TTaskSwitchType::tswtNone:
      return "None";
    case TTaskSwitchType::tswtBandScan:
      return "Band Scan";
    case TTaskSwitchType::tswtAF:
      return "AF";
    case TTaskSwitchType::tswtPILost:
      return "PI Lost";
    case TTaskSwitchType::tswtRFLow:
      return "RF Low";
  }
  // Reached only for a value outside the five named switch types.
  return "";
}

// Builds the common lines first (date and time, position, then speed, altitude and accuracy only
// when they are not NaN), then the kind's own lines. The data object is checked for presence and
// kind before use; when it does not match, only the common lines and the kind's plain lines show.
std::vector<std::string> BalloonLines(const TDriveContext& ctx, const TGPSPoint& P) {
  std::vector<std::string> sl;
  sl.push_back(PointDateTimeText(ctx, P, true));
  sl.push_back("Lat: " + CoordText(ctx, P.Lat));
  sl.push_back("Lon: " + CoordText(ctx, P.Lon));
  if (!std::isnan(P.Speed)) {
    const TSpeedUnit u = SpeedUnit(ctx.SpeedUnits);
    sl.push_back(DelphiFormat("Speed: %.2f %s", {P.Speed * u.Factor, std::string(u.Text)}));
  }
  if (!std::isnan(P.Alt)) sl.push_back(DelphiFormat("Altitude: %.1f m", {P.Alt}));
  if (!std::isnan(P.Accuracy)) sl.push_back(DelphiFormat("Accuracy: %.1f m", {P.Accuracy}));

  const TCustomGPSDataObject* data = P.Data.get();
  switch (P.PointType) {
    case gpkFreq:
    case gpkPI:
      sl.push_back(PILine(ctx, P.PI));
      sl.push_back(FreqLine(P.Freq));
      sl.push_back(ChannelLine(P.Chan));
      sl.push_back(DelphiFormat("Observe Time: %d sec", {int64_t(P.Observe)}));
      if (const TGPSDataObject* d = AsMeasurement(data)) {
        sl.push_back(d->GetValueFmt(ctx.SelectedSignal, true));
        sl.push_back("Switch Type: " + SwitchTypeName(d->SwitchType));
        sl.push_back("Switch From: " + (d->SwitchFrom < 1
                                            ? std::string("??")
                                            : DelphiFormat("%.2f MHz", {double(d->SwitchFrom) / 1000.0})));
      }
      break;
    case gpkBandScan:
      if (data && data->Kind() == TGPSDataKind::BandScan) {
        const auto* bs = static_cast<const TGPSBandScanObject*>(data);
        if (bs->Count() == 0) {
          sl.push_back("Failed!");
        } else {
          // Scan points' X is printed as MHz directly; the first and last points give the swept
          // range.
          sl.push_back(DelphiFormat("From: %.2f MHz", {double(bs->GetPoint(0)->X)}));
          sl.push_back(DelphiFormat("To: %.2f MHz", {double(bs->GetPoint(bs->Count() - 1)->X)}));
          if (bs->IsFast == 1) sl.push_back("Fast");
        }
      }
      break;
    case gpkAnalyzePI:
      if (data && data->Kind() == TGPSDataKind::Peak) {
        const auto* pk = static_cast<const TGPSPeakObject*>(data);
        for (int i = 0; i < pk->Count(); ++i) {
          const TFreqInfo& c = *pk->GetPoint(i);
          // Entries whose PI is -1 are skipped. The entry matching the point's own PI gets a
          // leading "*", and the others get a space so the columns stay aligned.
          if (c.PI == -1) continue;
          sl.push_back((c.PI == P.PI ? "*" : " ") +
                       DelphiFormat("%s - %.2f MHz, %.1f dB\xC2\xB5V",
                                    {PIText(ctx, c.PI), double(c.Freq) / 1000.0, c.RF}));
        }
      }
      break;
    case gpkAnalyzeAF:
      sl.push_back(PILine(ctx, P.PI));
      sl.push_back(ChannelLine(P.Chan));
      if (data && data->Kind() == TGPSDataKind::Peak)
        sl.push_back(std::to_string(static_cast<const TGPSPeakObject*>(data)->Count()) + " AFs");
      break;
    case gpkFreqNotFound:
      sl.push_back(PILine(ctx, P.PI));
      sl.push_back(ChannelLine(P.Chan));
      break;
    case gpkSwitchFromBandScan:
    case gpkSwitchFromAF:
    case gpkPILost:
    case gpkRFLow:
      sl.push_back(PILine(ctx, P.PI));
      sl.push_back(FreqLine(P.Freq));
      sl.push_back(ChannelLine(P.Chan));
      // Of the four switch events, only RF Low adds a line: the RF value of its data object.
      if (P.PointType == gpkRFLow)
        if (const TGPSDataObject* d = AsDataObject(data))
          sl.push_back(d->GetValueFmt(TGPSSignalType::gstRF, true));
      break;
    case gpkCampaignInfo:
      if (data && data->Kind() == TGPSDataKind::Info) {
        const auto* in = static_cast<const TGPSInfoObject*>(data);
        sl.push_back(DelphiFormat("FW:%.8x", {int64_t(in->FW)}));
        sl.push_back(DelphiFormat("SW:%.16x", {int64_t(in->SW)}));
        sl.push_back("SN:" + in->SerialText());
        sl.push_back(DelphiFormat("Space:%d", {int64_t(in->TunSpace)}));
        sl.push_back(DelphiFormat("Deemphasis:%d", {int64_t(in->TunDmph)}));
        sl.push_back(DelphiFormat("IFBW:%d", {int64_t(in->TunIFBW)}));
        sl.push_back(DelphiFormat("Low Level Threshold:%.1f dB\xC2\xB5V", {P.CfgReflevel}));
        sl.push_back(DelphiFormat("Buffering Time:%d sec", {int64_t(P.CfgBuffering)}));
      }
      break;
    default:
      break;
  }
  // The title is inserted at the front last, so it becomes the first line even though the other
  // lines were built first. An unknown kind leaves an empty first line.
  sl.insert(sl.begin(), PointKindTitle(P.PointType));
  return sl;
}

}  // namespace zk::drive
