/*
 * Converts rows of the campaign log into drive-test points on a point layer. CampaignPointKind
 * maps a record's log code and campaign type to a point kind with its PI and frequency.
 * PopulateCampaign adds the point, gives it a data object of the matching data kind, then fills
 * that object from the decoded blob, through FillSnapshot for measurement and event records.
 * PreviewCampaignLog walks a dataset through PopulateCampaign, counting rows, points and
 * unreadable blobs. One TQMeasure scorer is passed down and cleared per snapshot, so it is reused
 * for every record.
 */
#include "logview/drive/populate_campaign.h"

#include <cstring>

#include "campaigns/campaign_log.h"
#include "core/text_format.h"
#include "data/settings/antenna.h"
#include "storage/db/log_dataset.h"
#include "storage/files/log_export_handlers.h"

namespace zk::drive {

using campaigns::TCampaignLogCode;
using files::TCampaignType;

// TFREQ holds the task's target: a frequency for frequency campaigns and a PI for PI campaigns.
// byType therefore puts it in Freq or PI by CTYPE and sets the other to -1; any other campaign
// type leaves both at -1.
bool CampaignPointKind(const files::TCDFCampaignRecordData& rec, int32_t& kind, int32_t& PI, int32_t& Freq) {
  const int32_t task = rec.TFREQ;
  auto byType = [&](int32_t k) {
    if (rec.CTYPE == TCampaignType::cmptFreq) {
      PI = -1, Freq = task;
    } else if (rec.CTYPE == TCampaignType::cmptPI) {
      PI = task, Freq = -1;
    } else {
      PI = -1, Freq = -1;
    }
    kind = k;
  };
  switch (rec.CLID) {
    case campaigns::clTask:
      // A task record of any other campaign type makes no point, and the caller skips it.
      if (rec.CTYPE != TCampaignType::cmptFreq && rec.CTYPE != TCampaignType::cmptPI) return false;
      byType(rec.CTYPE == TCampaignType::cmptFreq ? gpkFreq : gpkPI);
      return true;
    case campaigns::clBandScan:
      byType(gpkBandScan);
      return true;
    case campaigns::clAnalyzePeak:
      kind = gpkAnalyzePI, PI = task, Freq = -1;
      return true;
    case campaigns::clAnalyzeAF:
      kind = gpkAnalyzeAF, PI = task, Freq = -1;
      return true;
    case campaigns::clGPSFixLost:
      kind = gpkFixLost, PI = -1, Freq = -1;
      return true;
    case campaigns::clFreqNotFound:
      kind = gpkFreqNotFound, PI = task, Freq = -1;
      return true;
    case campaigns::clSwitchFromBandScan:
      // Switch and loss events keep the task value as PI and take the frequency they switched from
      // (TSWFROM) as Freq.
      kind = gpkSwitchFromBandScan, PI = task, Freq = rec.TSWFROM;
      return true;
    case campaigns::clSwitchFromAF:
      kind = gpkSwitchFromAF, PI = task, Freq = rec.TSWFROM;
      return true;
    case campaigns::clPILost:
      kind = gpkPILost, PI = task, Freq = rec.TSWFROM;
      return true;
    case campaigns::clRFLow:
      kind = gpkRFLow, PI = task, Freq = rec.TSWFROM;
      return true;
    case campaigns::clManualStop:
    case campaigns::clAutoStop:
    case campaigns::clUnexpectedStop:
    case campaigns::clResume:
      // The stop and resume codes become the point kind unchanged, so the log code's own value is
      // used as the kind.
      kind = rec.CLID, PI = -1, Freq = -1;
      return true;
    case campaigns::clInfo:
      kind = gpkCampaignInfo, PI = -1, Freq = -1;
      return true;
    default:
      return false;
  }
}

// Example: an attenuator of 10 and a cable loss of 2 give 12, and a profile adding 5.3 at this
// frequency makes about 17.3. With no manager, or an ID that matches no antenna, only the first
// two count.
float RFStrengthCorrection(const TDriveContext& ctx, int32_t freqKHz) {
  // The correction is kept in single precision, as the stored settings are.
  float c = float(ctx.ExternalAttenuator + ctx.CableLoss);
  if (ctx.AntennaManager)
    if (const TAntenna* a = ctx.AntennaManager->GetAntennaByID(ctx.CurrentAntennaProfileID))
      c = float(double(c) + a->CalcRFStrength(freqKHz));
  return c;
}

int SnapshotQuality(const campaigns::FPart& f, TQMeasure& quality) {
  // Clearing first keeps the previous record's readings out of the score, since the same scorer
  // serves every record.
  quality.Clear();
  quality.SetValue(100, f.vRF);
  quality.SetValue(108, f.vBER);
  quality.SetValue(114, f.vSNR);
  quality.SetValue(115, f.vUSN);
  quality.SetValue(113, f.vMultipath);
  quality.SetValue(117, f.vIFBW);
  return quality.Quality();
}

namespace {

// The first 32 characters (not bytes) of a UTF-8 text.
std::string First32(const std::string& s) {
  // Counts only lead bytes (continuation bytes are 10xxxxxx) and stops at the first byte of the
  // 33rd character, so a multi-byte character is never cut. For example, the two bytes of "é"
  // count as one character.
  size_t chars = 0, i = 0;
  while (i < s.size()) {
    if ((uint8_t(s[i]) & 0xC0) != 0x80) {
      if (chars == 32) break;
      ++chars;
    }
    ++i;
  }
  return s.substr(0, i);
}

void FillSnapshot(const campaigns::TSchedulerDataPool& pool, const files::TCDFCampaignRecordData& rec,
                  const TDriveContext& ctx, TGPSPointLayer& layer, TGPSPoint& P, TGPSDataObject& d,
                  TQMeasure& quality) {
  const campaigns::FPart& f = pool.FP;
  // The snapshot supplies whichever of PI and frequency the task did not fix. The layer's lookup
  // is then refreshed under the key that matches the task kind.
  if (P.PointType == gpkFreq) {
    P.PI = f.PI;
    layer.UpdatePIFR(&P, TPointUniqueKind::pukFR);
  } else if (P.PointType == gpkPI) {
    P.Freq = f.Freq;
    layer.UpdatePIFR(&P, TPointUniqueKind::pukPI);
  }
  P.Alt = f.Altitude;
  P.Speed = f.Speed;
  P.Accuracy = f.HAccuracy;
  using S = TGPSSignalType;
  d.SetSignal(S::gstRF, f.vRF);
  d.SetSignal(S::gstMultipath, f.vMultipath);
  d.SetSignal(S::gstMPX, f.vMPX);
  d.SetSignal(S::gstPilot, f.vPILOT);
  d.SetSignal(S::gstRDS, f.vRDS);
  d.SetSignal(S::gstLeft, f.vLEFT);
  d.SetSignal(S::gstRight, f.vRIGHT);
  d.SetSignal(S::gstBER, f.vBER);
  // RF strength is the measured RF plus the correction at the snapshot's own frequency.
  d.SetSignal(S::gstRFStr, f.vRF + double(RFStrengthCorrection(ctx, f.Freq)));
  d.SetSignal(S::gstSQ, double(SnapshotQuality(f, quality)));
  d.RDSPI = f.PI;
  d.PTY = f.PTY;
  d.TA = f.TA;
  d.TP = f.TP;
  d.MS = f.MS;
  for (int i = 0; i < 4; ++i) d.DI[size_t(i)] = f.DI[i];
  d.PS = StripControlChars(pool.VP.PS);
  d.RTA = StripControlChars(pool.VP.RTA);
  d.RTB = StripControlChars(pool.VP.RTB);
  d.RTF = f.RTF;
  d.SetAFList(pool.VP.AFS);
  d.SwitchType = rec.TSWTYPE;
  d.SwitchFrom = rec.TSWFROM;
}

}  // namespace

TPopulateResult PopulateCampaign(const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob,
                                 const TDriveContext& ctx, TGPSPointLayer& layer, TQMeasure& quality) {
  // A zero latitude or longitude counts as no position, so the record makes no point.
  if (rec.G_LAT.Coord() == 0 || rec.G_LON.Coord() == 0) return TPopulateResult::Skipped;
  int32_t kind = 0, pi = -1, freq = -1;
  if (!CampaignPointKind(rec, kind, pi, freq)) return TPopulateResult::Skipped;
  TGPSDataKind dataKind;
  if (!PointKindDataKind(kind, dataKind)) return TPopulateResult::Skipped;

  TGPSPoint np;
  np.DT = DbMsToDateTime(rec.DTM);
  np.Lat = rec.G_LAT;
  np.Lon = rec.G_LON;
  np.GPSFix = 3;
  np.Chan = First32(rec.TNAME.Get());
  np.Ident = First32(rec.CIDENT.Get());
  np.CfgReflevel = rec.CFG_LEVEL;
  np.CfgBuffering = rec.CFG_BUFF;
  np.Observe = rec.TOBSERVE;
  np.PointType = kind;
  np.PI = pi;
  np.Freq = freq;
  const TPointUniqueKind puk = kind == gpkFreq ? TPointUniqueKind::pukFR
                               : kind == gpkPI ? TPointUniqueKind::pukPI
                                               : TPointUniqueKind::pukNone;
  // The point enters the layer before its blob is decoded, so a record with an unreadable blob
  // still appears as a point.
  TGPSPoint& P = *layer.AddPoint(np, puk);
  switch (dataKind) {
    case TGPSDataKind::Measurement:
      // The data object is given the address of the point held by the layer, not that of the local
      // np.
      P.Data = std::make_unique<TGPSDataObject>(SignalModifiers(ctx), &P);
      break;
    case TGPSDataKind::Event:
      P.Data = std::make_unique<TGPSDataEventObject>(SignalModifiers(ctx), &P);
      break;
    case TGPSDataKind::BandScan:
      P.Data = std::make_unique<TGPSBandScanObject>(&P);
      break;
    case TGPSDataKind::Peak:
      P.Data = std::make_unique<TGPSPeakObject>(&P);
      break;
    case TGPSDataKind::Info:
      P.Data = std::make_unique<TGPSInfoObject>(&P);
      break;
  }
  // Points that are not measurements carry no movement values and are tied to the next point for
  // validation.
  if (!IsMeasurementKind(kind)) {
    P.ValidateCondition = TValidateConfition::vcKeepWithNext;
    P.Speed = P.Alt = P.Accuracy = kNaN;
  }

  campaigns::TCampaignBlob b;
  try {
    b = campaigns::DecodeCampaignBlob(rec.CLID, blob, campaigns::TBlobDecodeMode::Tolerant);
  } catch (const campaigns::CampaignBlobError&) {
    // The point keeps its place and kind; its object stays empty.
    return TPopulateResult::AddedEmpty;
  }
  switch (dataKind) {
    case TGPSDataKind::Measurement:
    case TGPSDataKind::Event:
      FillSnapshot(b.Snapshot, rec, ctx, layer, P, static_cast<TGPSDataObject&>(*P.Data), quality);
      // An event reuses the measurement filling, but FillSnapshot has just copied speed, altitude
      // and accuracy from the snapshot, so they are cleared again here.
      if (dataKind == TGPSDataKind::Event) P.Speed = P.Alt = P.Accuracy = kNaN;
      break;
    case TGPSDataKind::BandScan: {
      auto& bs = static_cast<TGPSBandScanObject&>(*P.Data);
      // Scan X values are divided by 1000 and stored as floats, e.g. 87500 becomes 87.5.
      for (const campaigns::TScanPoint& s : b.Scan) bs.AddPoint({float(s.X / 1000.0), float(s.Y)});
      bs.IsFast = b.BandScanFast;
      break;
    }
    case TGPSDataKind::Peak: {
      auto& pk = static_cast<TGPSPeakObject&>(*P.Data);
      for (const TFreqInfo& fi : b.Freqs) pk.AddPoint(fi);
      break;
    }
    case TGPSDataKind::Info: {
      auto& in = static_cast<TGPSInfoObject&>(*P.Data);
      const campaigns::TCampaignSetup& s = b.Setup;
      in.Version = campaigns::kSetupLayoutVersion;
      in.FW = s.FirmwareVersion;
      in.SW = s.ProgramVersion;
      std::memcpy(in.Serial.data(), s.Serial.data(), s.Serial.size());
      in.Serial[15] = 0;
      in.SSE = s.SSE;
      in.TunSpace = s.TunerSpace;
      in.TunDmph = s.Deemphasis;
      in.TunIFBW = s.IFBandwidth;
      in.TunFMono = s.ForcedMono;
      break;
    }
  }
  return TPopulateResult::Added;
}

TPreviewCounts PreviewCampaignLog(db::TLogDataSet& ds, const TDriveContext& ctx, TGPSPointLayer& layer,
                                  const std::function<void(int percent)>& progress) {
  TPreviewCounts n;
  TQMeasure quality;
  const int64_t count = ds.RecordCount();
  files::TCDFCampaignRecordData rec;
  std::vector<uint8_t> blob;
  int64_t k = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    ++k;
    // The percent is the integer k x 100 / count, so 3 rows report 33, 66 and 100; a dataset with
    // a count of 0 reports nothing.
    if (progress && count > 0) progress(int(k * 100 / count));
    files::CampaignRecordFromRow(ds, rec, blob);
    ++n.Rows;
    switch (PopulateCampaign(rec, blob, ctx, layer, quality)) {
      case TPopulateResult::Skipped:
        break;
      case TPopulateResult::AddedEmpty:
        ++n.Unreadable;
        // An unreadable blob still made a point, so it counts in both Unreadable and Points.
        [[fallthrough]];
      case TPopulateResult::Added:
        ++n.Points;
        break;
    }
  }
  return n;
}

}  // namespace zk::drive
