/*
 * Builds, without widgets, what the GPS View page shows: the selector lists taken from the layer's
 * distinct PI, frequency and identifier lists, the filter test for one point, the pass that sets
 * each valid point's Visible flag and returns the extent to fit, and the detail-tab texts for one
 * point. Selector items and filter fields share kSelNone and kSelAll, so an item's Value can be
 * put back into a TGPSViewFilter field unchanged. ApplyGPSFilter is the only function here that
 * changes state.
 */
#include "logview/drive/gps_view_rules.h"

#include <cmath>
#include <limits>

#include "core/delphi_format.h"
#include "data/gps/gps_message.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "logview/drive/point_texts.h"

namespace zk::drive {

namespace {

std::vector<TSelectorItem> NoneAndAll() { return {{"None", kSelNone}, {"All", kSelAll}}; }

// Frequencies are held in kHz, so 98500 becomes "98.50 MHz".
std::string MHz(int32_t freqKHz) { return DelphiFormat("%.2f MHz", {double(freqKHz) / 1000.0}); }

// A selector value against a point's value: "All" passes, "None" and any
// other value do not.
bool Holds(int32_t selected, int32_t value) { return selected == kSelAll || selected == value; }

}  // namespace

std::string SelectorPIText(TRDSMode mode, int32_t pi) {
  // Any mode other than RBDS is passed on as RDS, so the collector only ever gets one of these two
  // modes.
  return rds::TRDSDataCollector::PI2Str(mode == TRDSMode::modeRBDS ? TRDSMode::modeRBDS : TRDSMode::modeRDS,
                                        pi);
}

std::vector<TSelectorItem> PISelectorItems(const TGPSPointLayer& layer, TRDSMode mode) {
  auto items = NoneAndAll();
  for (int i = 0; i < layer.UniquePICount(); ++i) {
    const int32_t pi = layer.GetUPI(i);
    // The value is the raw PI, which GPSPointPasses compares against P.PI. The channel name comes
    // from the same index of the distinct list.
    items.push_back({SelectorPIText(mode, pi) + " [" + layer.GetUPIC(i) + "]", pi});
  }
  return items;
}

std::vector<TSelectorItem> FreqSelectorItems(const TGPSPointLayer& layer) {
  auto items = NoneAndAll();
  for (int i = 0; i < layer.UniqueFRCount(); ++i) {
    const int32_t fr = layer.GetUFR(i);
    items.push_back({MHz(fr) + " [" + layer.GetUFRC(i) + "]", fr});
  }
  return items;
}

std::vector<TSelectorItem> IDSelectorItems(const TGPSPointLayer& layer) {
  auto items = NoneAndAll();
  // Identifiers carry their index as the value, not their text. The filter matches on IDText
  // instead, so the caller must set IDText from the chosen item.
  for (int i = 0; i < layer.UniqueIDCount(); ++i) items.push_back({layer.GetUID(i), i});
  return items;
}

std::vector<TSelectorItem> PIFreqItems(const TGPSPointLayer& layer, int32_t pi) {
  std::vector<TSelectorItem> items{{"All", kSelAll}};
  // kSelNone, kSelAll and 0 all stop here, which leaves only "All".
  if (pi <= 0) return items;
  // A PI that is not in the layer's table gives null and also leaves only "All". Negative entries
  // in the list are skipped.
  if (const auto* frs = layer.GetUPIFR(pi))
    for (int32_t fr : *frs)
      if (fr >= 0) items.push_back({MHz(fr), fr});
  return items;
}

std::vector<TSelectorItem> FreqPIItems(const TGPSPointLayer& layer, int32_t freq, TRDSMode mode) {
  std::vector<TSelectorItem> items{{"All", kSelAll}};
  if (freq <= 0) return items;
  if (const auto* pis = layer.GetUFRPI(freq))
    for (int32_t pi : *pis)
      if (pi >= 0) items.push_back({SelectorPIText(mode, pi), pi});
  return items;
}

// Campaign-info and unexpected-stop points pass before the range, identifier and event tests. They
// therefore show whatever the controls choose.
bool GPSPointPasses(const TGPSPoint& P, int index, const TGPSViewFilter& f) {
  const int32_t kind = P.PointType;
  if (kind == gpkCampaignInfo || kind == gpkUnexpectedStop) return true;
  // Both range ends are inclusive: with SelStart 5 and SelEnd 9, indexes 5 to 9 pass. An end that
  // is switched off sets no bound.
  if ((f.StartOn && index < f.SelStart) || (f.EndOn && index > f.SelEnd)) return false;
  // Choosing "None" as the identifier hides every point that was not passed above.
  if (f.ID == kSelNone) return false;
  if (f.ID != kSelAll && P.Ident != f.IDText) return false;
  switch (kind) {
    case gpkFreq:
      // A measurement must pass both the main box and its dependent box. For example, a frequency
      // point at 98500 passes only if Freq is All or 98500 and FreqPI is All or its PI.
      // HideSignals hides all measurement points.
      return Holds(f.Freq, P.Freq) && !f.HideSignals && Holds(f.FreqPI, P.PI);
    case gpkPI:
      return Holds(f.PI, P.PI) && !f.HideSignals && Holds(f.PIFreq, P.Freq);
    case gpkBandScan:
      return f.EvBS;
    case gpkAnalyzePI:
      return f.EvPI;
    case gpkAnalyzeAF:
      return Holds(f.PI, P.PI) && f.EvAF;
    case gpkFixLost:
    case gpkFreqNotFound:
    case gpkManualStop:
    case gpkAutoStop:
    case gpkResume:
      return f.EvGeneral;
    case gpkSwitchFromBandScan:
    case gpkSwitchFromAF:
    case gpkPILost:
    case gpkRFLow:
      return Holds(f.PI, P.PI) && f.EvGeneral;
    // Kinds outside the table pass.
    default:
      return true;
  }
}

map::TRectF ApplyGPSFilter(TGPSPointLayer& layer, const TGPSViewFilter& f) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  map::TRectF extent{kNaN, kNaN, kNaN, kNaN};
  // When FitVisibleOnly is off, the extent is that of every valid point, and the loop below only
  // sets Visible.
  if (!f.FitVisibleOnly) extent = layer.GetPointMinMax(true);
  const int n = layer.VPointCount();
  for (int i = 0; i < n; ++i) {
    TGPSPoint& P = *layer.GetVPoint(i);
    // Visible is written for every valid point, so no flag from an earlier pass remains. The index
    // is the one the range selector counts in.
    P.Visible = GPSPointPasses(P, i, f);
    if (!P.Visible || !f.FitVisibleOnly) continue;
    // fmin/fmax skip the NaN of an empty extent.
    extent.Left = std::fmin(extent.Left, P.LonD);
    extent.Right = std::fmax(extent.Right, P.LonD);
    extent.Top = std::fmin(extent.Top, P.LatD);
    extent.Bottom = std::fmax(extent.Bottom, P.LatD);
  }
  return extent;
}

std::string RangeLabel(const std::string& text, bool on) { return on ? text : text + " [OFF]"; }

map::TMapSubType MapSubTypeOf(int32_t index) {
  switch (index) {
    case 1:
      return map::TMapSubType::subtTerrain;
    case 2:
      return map::TMapSubType::subtSatellite;
    default:
      return map::TMapSubType::subtRoadMap;
  }
}

std::string SignalItemText(const std::string& name, const std::string& units) {
  // For example, "Speed" with "km/h" gives "Speed [km/h]".
  return units.empty() ? name : name + " [" + units + "]";
}

const std::array<TGPSSignalType, 9> kDetailSignals = {
    TGPSSignalType::gstRF,   TGPSSignalType::gstRFStr, TGPSSignalType::gstMultipath,
    TGPSSignalType::gstMPX,  TGPSSignalType::gstPilot, TGPSSignalType::gstRDS,
    TGPSSignalType::gstLeft, TGPSSignalType::gstRight, TGPSSignalType::gstBER};

// Texts for unknown values stay empty: Speed, Alt and Acc are left empty when NaN. Speed is stored
// in knots and is multiplied by the chosen unit's factor.
TPointDetailTexts PointDetails(const TDriveContext& ctx, const TGPSPoint& P) {
  TPointDetailTexts t;
  t.DT = PointDateTimeText(ctx, P, true);
  t.Lat = CoordText(ctx, P.Lat);
  t.Lon = CoordText(ctx, P.Lon);
  if (!std::isnan(P.Speed)) {
    const TSpeedUnit u = SpeedUnit(ctx.SpeedUnits);
    t.Speed = DelphiFormat("%.2f %s", {P.Speed * u.Factor, std::string(u.Text)});
  }
  if (!std::isnan(P.Alt)) t.Alt = DelphiFormat("%.1f m", {P.Alt});
  if (!std::isnan(P.Accuracy)) t.Acc = DelphiFormat("%.1f m", {P.Accuracy});
  t.PI = PIText(ctx, P.PI);
  t.Freq = P.Freq < 1 ? "??" : MHz(P.Freq);
  t.Chan = P.Chan;

  const TCustomGPSDataObject* data = P.Data.get();
  // The signal and RDS texts are filled only when AsDataObject yields a data object. Otherwise
  // they stay empty and the caption stays "RDS".
  if (const TGPSDataObject* d = AsDataObject(data)) {
    for (size_t i = 0; i < kDetailSignals.size(); ++i)
      t.Signals[i] = d->GetValueFmt(kDetailSignals[i], false);
    // A NaN BER marks a point without RDS. The caption becomes "NO RDS" and every RDS field stays
    // empty.
    if (std::isnan(d->GetValue(TGPSSignalType::gstBER))) {
      t.RDSCaption = "NO RDS";
    } else {
      t.RDSPI = PIText(ctx, d->RDSPI);
      // A PTY outside 0..31 leaves the text empty.
      if (d->PTY >= 0 && d->PTY <= 31) t.PTY = std::string(rds::PTYName(ctx.RDSMode, d->PTY));
      t.TA = std::string(rds::OnOffName(d->TA));
      t.TP = std::string(rds::OnOffName(d->TP));
      t.MS = std::string(rds::MusicSpeechName(d->MS));
      t.PS = d->PS;
      // RTF picks which radiotext buffer to show, tagged [A] or [B]. Any other value leaves RT
      // empty.
      if (d->RTF == 0)
        t.RT = "[A] " + d->RTA;
      else if (d->RTF == 1)
        t.RT = "[B] " + d->RTB;
      const std::array<int, 4> di{d->DI[0], d->DI[1], d->DI[2], d->DI[3]};
      t.DI = rds::TRDSDataCollector::DI2Num(di);
      t.DIInfo = "(" + t.DI + ") ";
      for (int bit = 0; bit < 4; ++bit)
        t.DIInfo += (bit ? ", " : "") + rds::TRDSDataCollector::DI2Str(di, bit, "??");
      t.AFC = d->AFCount();
      t.AF = d->GetAFList(&t.AFLines);
    }
  }
  // The analyze table is filled only for a Peak data object on an Analyze PI or Analyze AF point.
  // The static_cast below relies on that kind check.
  if (data && data->Kind() == TGPSDataKind::Peak &&
      (P.PointType == gpkAnalyzePI || P.PointType == gpkAnalyzeAF)) {
    const bool pi = P.PointType == gpkAnalyzePI;
    t.Analyze = true;
    t.AnalyzeCaption = pi ? "Analyze PI" : "Analyze AF";
    t.AnalyzeHeader = {ctx.RDSMode == TRDSMode::modeRBDS ? "CALL" : "PI", "Level [dB\xC2\xB5V]",
                       pi ? "Freq [MHz]" : "AF [MHz]"};
    const auto* pk = static_cast<const TGPSPeakObject*>(data);
    for (int i = 0; i < pk->Count(); ++i) {
      const TFreqInfo& c = *pk->GetPoint(i);
      t.AnalyzeRows.push_back({PIText(ctx, c.PI), std::isnan(c.RF) ? "??" : DelphiFormat("%.1f", {c.RF}),
                               DelphiFormat("%.2f", {double(c.Freq) / 1000.0})});
    }
  }
  return t;
}

}  // namespace zk::drive
