/*
 * Builds the drive-test KML export and packs it into a KMZ archive. KmzInputOf copies a point
 * layer into a TKmzInput. BuildKMLTree then creates one document holding shared icon and path
 * styles and a dated folder, which contains event folders, PI and frequency campaign folders and a
 * path folder. A TBuild keeps raw pointers to those folders and geometries. It fills them from the
 * visible points inside the selected time window, reveals the first campaign that got placemarks
 * and adds the path lines. BuildKMZEntries streams the tree to text with per-object progress and
 * adds the pictures it references. BuildKML zips the result.
 */
#include "logview/kmz_export.h"

#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "core/delphi_format.h"
#include "data/gps/gps_message.h"
#include "data/meters/gradient.h"
#include "data/rds/rds_codes.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "logview/drive/point_texts.h"

namespace zk::kmz {

using namespace kml;
using drive::TGPSBandScanObject;
using drive::TGPSDataKind;
using drive::TGPSInfoObject;
using drive::TGPSPeakObject;
using rds::TRDSDataCollector;

namespace {

constexpr int kSignals = drive::kGPSSignalCount;

// Indexed by signal type in the same order as kGPSMapSignalIDs. These are archive entry names, and
// placemark descriptions refer to them in img tags.
constexpr const char* kLegendNames[kSignals] = {"RF_l.png",    "RFSTR_l.png", "MPTH_l.png", "MPX_l.png",
                                                "PILOT_l.png", "RDS_l.png",   "LEFT_l.png", "RIGHT_l.png",
                                                "BER_l.png",   "SQ_l.png"};

// Map definitions of the event and path colours.
constexpr int32_t kDefBandScan = 1000, kDefPeak = 1001, kDefAF = 1002, kDefPath = 1003, kDefEvent = 1004;

// Both lookups give null when there is no drive context, so callers fall back to default colours
// and names.
const TVisualValueB* miscDef(const TKmzInput& in, int32_t id) {
  return in.Context ? FindVisualValue(in.Context->MiscVisualValues, id) : nullptr;
}
const TVisualValueB* meterDef(const TKmzInput& in, int32_t id) {
  return in.Context ? FindVisualValue(in.Context->VisualValues, id) : nullptr;
}

// A default context stands in for a missing one, so the text builders can always read date and
// unit settings.
const TDriveContext& contextOf(const TKmzInput& in) {
  static const TDriveContext none{};
  return in.Context ? *in.Context : none;
}

// The scale of a map definition: its marks, striped by flag bit 1.
void loadGradient(TGradient& g, const TVisualValueB& def) {
  // Cleared first, so a gradient object can be loaded again from another definition.
  g.Clear();
  g.SetSteps(64);
  for (size_t i = 0; i < def.Marks(); ++i) g.AddPoint(def.ValMark[i], def.ColMark[i]);
  g.SetStriped((def.Flags & 1) != 0);
  g.Invalidate();
}

// The point's local time stamp as the moment it names.
DateTime utcOf(DateTime local) {
  // Local time goes to Unix milliseconds, the epoch offset brings it onto the DateTime scale, and
  // KMLTime later writes the result with "Z".
  constexpr int64_t kUnixEpochMs = 25569LL * 86400000LL;  // 1970-01-01 after 1899-12-30
  return LinearMsToDateTime(LocalDateTimeToUnixMs(local) + kUnixEpochMs);
}

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  // Every line ends in CR LF, the last one included.
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Keys and frequencies are in kHz: 98500 with "%.2f MHz" gives "98.50 MHz".
std::string mhz(const char* format, double kHz) { return DelphiFormat(format, {kHz / 1000.0}); }

// The same PI shown in RDS form and in RBDS form, joined by sep.
std::string piPair(int64_t pi, const char* sep) {
  return TRDSDataCollector::PI2Str(TRDSMode::modeRDS, pi) + sep +
         TRDSDataCollector::PI2Str(TRDSMode::modeRBDS, pi);
}

// With the default open of -1 the folder writes no open element.
std::unique_ptr<TKMLFolder> folder(const std::string& name, int visibility, int open = -1) {
  auto f = std::make_unique<TKMLFolder>();
  f->Name = name;
  f->Visibility = visibility;
  f->Open = open;
  return f;
}

// A document-level style whose ID placemarks reference as "#id".
std::unique_ptr<TKMLStyle> iconStyle(const std::string& id, const std::string& href) {
  auto s = std::make_unique<TKMLStyle>();
  s->ID = id;
  s->IconStyle = std::make_unique<TKMLIconStyle>();
  s->IconStyle->Href = href;
  return s;
}

// An inline style with an icon style, and a point at P.
TKMLIconStyle* placeAt(TKMLPlaceMark& pm, const TGPSPoint& P) {
  auto style = std::make_unique<TKMLStyle>();
  style->IconStyle = std::make_unique<TKMLIconStyle>();
  TKMLIconStyle* icon = style->IconStyle.get();
  pm.Style = std::move(style);
  auto pt = std::make_unique<TKMLPoint>();
  pt->LON = GPSCoordToDeg(P.Lon);
  pt->LAT = GPSCoordToDeg(P.Lat);
  pm.Geometry = std::move(pt);
  return icon;
}

// A campaign table entry; an entry the filter excluded keeps no folder.
struct TCampaign {
  // Key stays -1 and Folder null for a filtered-out entry; the table index matches the index in
  // the key list.
  int32_t Key = -1;
  TKMLFolder* Folder = nullptr;
  TKMLFolder* SignalFolder = nullptr;  // of the selected signal
};

// Its folder and geometry pointers point into the tree BuildKMLTree owns, and they are set there
// before point, showFirstCampaign or paths run.
struct TBuild {
  const TKmzInput& in;
  TGradient gradient;
  bool hasGradient = false;
  TKMLFolder* general = nullptr;
  TKMLFolder* bandScan = nullptr;
  TKMLFolder* afAnalyze = nullptr;
  TKMLFolder* piAnalyze = nullptr;
  TKMLFolder* piCampaigns = nullptr;
  TKMLFolder* freqCampaigns = nullptr;
  std::vector<TCampaign> pis, freqs;
  TKMLMultiGeometry* normal = nullptr;
  TKMLMultiGeometry* gaps = nullptr;

  explicit TBuild(const TKmzInput& input) : in(input) {
    // Without a map definition that has marks, signal icons keep the icon style's default white.
    if (const TVisualValueB* def = miscDef(in, drive::MapSignalID(in.Signal)); def && def->Marks() > 0) {
      loadGradient(gradient, *def);
      hasGradient = true;
    }
  }

  void campaigns(TKMLFolder& parent, std::vector<TCampaign>& table, const std::vector<int32_t>& keys,
                 int32_t filter, bool pi) {
    const TVisualValueB* meter = meterDef(in, drive::SignalID(in.Signal));
    const std::string signalName = meter ? meter->NameText() : std::string();
    // Reset to one default entry per key, so a lookup that skips null folders never finds an
    // excluded key.
    table.assign(keys.size(), {});
    for (size_t i = 0; i < keys.size(); ++i) {
      const int32_t key = keys[i];
      // A filter of -1 keeps every key; any other value keeps only that key.
      if (filter != -1 && filter != key) continue;
      TCampaign& e = table[i];
      e.Key = key;
      // A PI key is shown as four hex digits with its call letters, for example 0x1234 as "1234 /
      // …". A frequency key 98500 is shown as "98.50 MHz".
      const std::string name =
          pi ? DelphiFormat("%.4x / %s", {int64_t(key), rds::PIToCallLetters(uint16_t(key))})
             : mhz("%.2f MHz", key);
      // Both the campaign folder and its signal folder start hidden; showFirstCampaign shows at
      // most one.
      e.Folder = parent.AddFeature(folder(name, 0));
      e.SignalFolder = e.Folder->AddFeature(folder(signalName, 0));
    }
  }

  void AddSignalPlacemark(const TGPSPoint& P, const TCampaign& E) {
    const drive::TGPSDataObject* d = drive::AsDataObject(P.Data.get());
    // Points without a data object get no signal placemark.
    if (!d) return;
    auto pm = std::make_unique<TKMLPlaceMark>();
    pm->TimeStamp = utcOf(P.DT);
    pm->StyleURL = "#dot-icon";
    TKMLIconStyle* icon = placeAt(*pm, P);
    if (hasGradient) {
      const double v = d->GetValue(in.Signal);
      // A missing value takes an end of the scale: the last colour for BER and the first for the
      // other signals.
      if (!std::isnan(v))
        icon->Color = gradient.Value2Color(v);
      else if (in.Signal == TGPSSignalType::gstBER)
        icon->Color = gradient.GetValue(gradient.Count() - 1)->Color;
      else
        icon->Color = gradient.GetValue(0)->Color;
    }
    pm->Description = d->GetValueFmt(in.Signal, true) + "<br>" + "<img src=\"" + LegendName(in.Signal) +
                      "\"><br><br>" + SignalDescription(in, P);
    // Hidden like its folder until showFirstCampaign reveals it.
    pm->Visibility = 0;
    E.SignalFolder->AddFeature(std::move(pm));
  }

  void AddEventPlacemark(const TGPSPoint& P, TKMLFolder* F) {
    auto pm = std::make_unique<TKMLPlaceMark>();
    pm->Description = EventDescription(in, P);
    pm->TimeStamp = utcOf(P.DT);
    pm->StyleURL = "#flag-icon";
    TKMLIconStyle* icon = placeAt(*pm, P);
    // Band scan, PI analyze and AF analyze points have their own colour definitions, and every
    // other event uses kDefEvent.
    int32_t defId = kDefEvent;
    if (P.PointType == drive::gpkBandScan) defId = kDefBandScan;
    if (P.PointType == drive::gpkAnalyzePI) defId = kDefPeak;
    if (P.PointType == drive::gpkAnalyzeAF) defId = kDefAF;
    if (const TVisualValueB* def = miscDef(in, defId)) icon->Color = def->Color;
    // The placemark copies its folder's visibility. When there is no folder, it is freed at the
    // end of the call and not added.
    if (F) {
      pm->Visibility = F->Visibility;
      F->AddFeature(std::move(pm));
    }
  }

  void point(const TGPSPoint& P) {
    // A linear search over the table that skips excluded entries.
    auto campaignOf = [](const std::vector<TCampaign>& table, int32_t key) -> const TCampaign* {
      for (const auto& e : table)
        if (e.Folder && e.Key == key) return &e;
      return nullptr;
    };
    switch (P.PointType) {
      case drive::gpkFreq:
        if (const TCampaign* e = campaignOf(freqs, P.Freq)) AddSignalPlacemark(P, *e);
        break;
      case drive::gpkPI:
        if (const TCampaign* e = campaignOf(pis, P.PI)) AddSignalPlacemark(P, *e);
        break;
      case drive::gpkBandScan:
        if (in.EvBandScan) AddEventPlacemark(P, bandScan);
        break;
      case drive::gpkAnalyzePI:
        if (in.EvPI) AddEventPlacemark(P, piAnalyze);
        break;
      case drive::gpkAnalyzeAF:
        if (in.EvAF) AddEventPlacemark(P, afAnalyze);
        break;
      case drive::gpkCampaignInfo:
      case drive::gpkUnexpectedStop:
        // A campaign's set-up and an unexpected stop are always shown.
        AddEventPlacemark(P, general);
        break;
      default:
        // The range test relies on the order of the point kinds from gpkFixLost to gpkRFLow.
        if ((P.PointType >= drive::gpkFixLost && P.PointType <= drive::gpkRFLow) ||
            P.PointType == drive::gpkManualStop || P.PointType == drive::gpkAutoStop ||
            P.PointType == drive::gpkResume) {
          if (in.EvGeneral) AddEventPlacemark(P, general);
        }
        break;
    }
  }

  // Makes the first campaign with a placemark visible, PI campaigns first.
  void showFirstCampaign() {
    // Shows the top folder, the campaign, its signal folder and all its placemarks for the first
    // entry that holds placemarks, then stops.
    auto show = [](TKMLFolder* top, const std::vector<TCampaign>& table) {
      for (const auto& e : table) {
        if (!e.Folder || e.SignalFolder->FeatureCount() == 0) continue;
        top->Visibility = 1;
        e.Folder->Visibility = 1;
        e.SignalFolder->Visibility = 1;
        for (int i = 0; i < e.SignalFolder->FeatureCount(); ++i)
          e.SignalFolder->GetFeature(i)->Visibility = 1;
        return true;
      }
      return false;
    };
    // The frequency campaigns are tried only when no PI campaign was shown.
    if (piCampaigns->FeatureCount() > 0 && show(piCampaigns, pis)) return;
    show(freqCampaigns, freqs);
  }

  void paths() {
    const TGPSPoint* last = nullptr;
    auto line = [](const std::vector<const TGPSPoint*>& pts) {
      auto ls = std::make_unique<TKMLLineString>();
      for (const TGPSPoint* p : pts) ls->AddCoord(GPSCoordToDeg(p->Lon), GPSCoordToDeg(p->Lat));
      return ls;
    };
    // Empty paths are skipped without resetting last. With paths p1..p3 and p4..p6, "Normal" gets
    // two lines and "Gaps" gets one line from p3 to p4.
    for (const auto& path : in.Paths) {
      if (path.empty()) continue;
      if (last) gaps->AddGeometry(line({last, path.front()}));
      normal->AddGeometry(line(path));
      last = path.back();
    }
  }
};

// Passes out the multi-geometry the placemark owns, so TBuild can add lines to it later.
std::unique_ptr<TKMLPlaceMark> pathPlacemark(const std::string& name, const std::string& style,
                                             TKMLMultiGeometry*& geometry) {
  auto pm = std::make_unique<TKMLPlaceMark>();
  pm->Name = name;
  pm->Visibility = 1;
  pm->StyleURL = style;
  auto mg = std::make_unique<TKMLMultiGeometry>();
  geometry = mg.get();
  pm->Geometry = std::move(mg);
  return pm;
}

}  // namespace

// Only the point lists, the non-empty paths and MinTime come from the layer; every other input
// keeps its default.
TKmzInput KmzInputOf(const drive::TGPSPointLayer& layer) {
  TKmzInput in;
  for (int i = 0; i < layer.VPointCount(); ++i) in.ValidPoints.push_back(layer.GetVPoint(i));
  for (int i = 0; i < layer.DPointCount(); ++i) in.DrawPoints.push_back(layer.GetDPoint(i));
  for (int i = 0; i < layer.UniquePICount(); ++i) in.UniquePIs.push_back(layer.GetUPI(i));
  for (int i = 0; i < layer.UniqueFRCount(); ++i) in.UniqueFreqs.push_back(layer.GetUFR(i));
  for (int i = 0; i < layer.Paths().PathCount(); ++i) {
    const drive::TPointList* path = layer.Paths().GetPath(i);
    if (path && !path->empty()) in.Paths.emplace_back(path->begin(), path->end());
  }
  in.MinTime = layer.MinTime();
  return in;
}

const char* LegendName(TGPSSignalType st) {
  const int i = int(st);
  // An out-of-range signal type gives an empty name.
  return i >= 0 && i < kSignals ? kLegendNames[i] : "";
}

std::string SignalDescription(const TKmzInput& in, const TGPSPoint& P) {
  const TDriveContext& ctx = contextOf(in);
  std::vector<std::string> sl;
  sl.push_back("Time:" + drive::PointDateTimeText(ctx, P, false) + "<br>");
  if (!std::isnan(P.Speed)) {
    const drive::TSpeedUnit u = drive::SpeedUnit(ctx.SpeedUnits);
    sl.push_back(DelphiFormat("Speed: %.2f %s<br>", {P.Speed * u.Factor, std::string(u.Text)}));
  }
  if (!std::isnan(P.Alt)) sl.push_back(DelphiFormat("Altitude: %.0f m<br>", {P.Alt}));
  sl.push_back("Channel: " + P.Chan + "<br>");
  sl.push_back(mhz("Freq: %.2f MHz", P.Freq) + "<br>");
  const drive::TGPSDataObject* d = drive::AsDataObject(P.Data.get());
  if (!d) return join(sl);
  // A NaN BER counts as no RDS, and the description ends there, without any RDS fields.
  if (std::isnan(d->GetValue(TGPSSignalType::gstBER))) {
    sl.push_back("<span style=\"color:red;\">No RDS present</span><br>");
    return join(sl);
  }
  sl.push_back("PI/CALL: " + piPair(d->RDSPI, " / ") + "<br>");
  if (d->PTY >= 0 && d->PTY <= 31)
    sl.push_back("PTY: " + std::string(rds::PTYName(TRDSMode::modeRDS, d->PTY)) + " / " +
                 std::string(rds::PTYName(TRDSMode::modeRBDS, d->PTY)) + "<br>");
  // TA, TP and M/S are only written for the values 0 and 1, so other values leave their lines out.
  if (d->TA == 0) sl.push_back("TA: OFF<br>");
  if (d->TA == 1) sl.push_back("TA: ON<br>");
  if (d->TP == 0) sl.push_back("TP: OFF<br>");
  if (d->TP == 1) sl.push_back("TP: ON<br>");
  if (d->MS == 0) sl.push_back("M/S: SPEECH<br>");
  if (d->MS == 1) sl.push_back("M/S: MUSIC<br>");
  sl.push_back("PS:" + d->PS + "<br>");
  // RTF picks which radiotext, A or B, is shown.
  if (d->RTF == 0) sl.push_back("RT:[A] " + d->RTA + "<br>");
  if (d->RTF == 1) sl.push_back("RT:[B] " + d->RTB + "<br>");
  const std::array<int, 4> di{d->DI[0], d->DI[1], d->DI[2], d->DI[3]};
  std::string diLine = "DI:(" + TRDSDataCollector::DI2Num(di) + ") ";
  for (int bit = 0; bit < 4; ++bit) diLine += (bit ? ", " : "") + TRDSDataCollector::DI2Str(di, bit, "??");
  sl.push_back(diLine + "<br>");
  sl.push_back("<br>");
  sl.push_back("AF Count:" + d->AFCount() + "<br>");
  if (!d->AFList().empty()) {
    sl.push_back(
        "<div style=\"height:40px; width:200px; overflow:auto; border:1px solid black; padding:2px;\">");
    sl.push_back("AF: " + d->GetAFList() + "<br>");
    sl.push_back("</div><br>");
  }
  if (d->SwitchType != drive::TTaskSwitchType::tswtNone) {
    sl.push_back("Swicth Type: " + drive::SwitchTypeName(d->SwitchType) + "<br>");
    // A switch source below 1 kHz is shown as unknown.
    sl.push_back(d->SwitchFrom < 1 ? std::string("Switch From: ??")
                                   : mhz("Switch From: %.2f MHz", d->SwitchFrom));
  }
  return join(sl);
}

std::string EventDescription(const TKmzInput& in, const TGPSPoint& P) {
  const TDriveContext& ctx = contextOf(in);
  static const struct {
    int32_t kind;
    const char* text;
  } kKinds[] = {{3, "Band Scan"},
                {4, "PI Analyze"},
                {5, "AF Analyze"},
                {6, "GPS Fix Lost"},
                {7, "Frequency not found"},
                {8, "Switch from BandScan"},
                {9, "Switch from AF"},
                {10, "PI Lost"},
                {11, "RF Low"},
                {12, "Campaign Info"},
                {100, "Manual Stop"},
                {101, "Auto Stop"},
                {102, "Unexpected Stop"},
                {103, "Resume from Unexpected Stop"}};
  std::vector<std::string> sl;
  sl.push_back("Time:" + drive::PointDateTimeText(ctx, P, false) + "<br>");
  // A point kind not in the table adds no kind line.
  for (const auto& k : kKinds)
    if (k.kind == P.PointType) sl.push_back(std::string(k.text) + "<br><br>");
  sl.push_back("PI/CALL: " + piPair(P.PI, " / ") + "<br>");
  sl.push_back(P.Freq < 1 ? std::string("Freq: ??" "<br>") : mhz("Freq: %.2f MHz<br>", P.Freq));
  sl.push_back("Channel: " + P.Chan + "<br>");
  const drive::TCustomGPSDataObject* data = P.Data.get();
  if (!data) return join(sl);
  // Kind() picks the type each static_cast assumes.
  switch (data->Kind()) {
    case TGPSDataKind::Info: {
      const auto& o = static_cast<const TGPSInfoObject&>(*data);
      sl.push_back(DelphiFormat("FW:%.8x<br>", {int64_t(o.FW)}));
      sl.push_back(DelphiFormat("SW:%.16x<br>", {int64_t(o.SW)}));
      sl.push_back("SN:" + o.SerialText() + "<br>");
      sl.push_back(DelphiFormat("Space:%d<br>", {int64_t(o.TunSpace)}));
      sl.push_back(DelphiFormat("Deemphasis:%d<br>", {int64_t(o.TunDmph)}));
      sl.push_back(DelphiFormat("IFBW:%d<br>", {int64_t(o.TunIFBW)}));
      break;
    }
    case TGPSDataKind::BandScan: {
      const auto& o = static_cast<const TGPSBandScanObject&>(*data);
      if (o.Count() == 0) {
        sl.push_back("Failed!<br>");
      } else {
        sl.push_back(DelphiFormat("From: %.2f MHz<br>", {double(o.GetPoint(0)->X)}));
        sl.push_back(DelphiFormat("To: %.2f MHz<br>", {double(o.GetPoint(o.Count() - 1)->X)}));
        if (o.IsFast == 1) sl.push_back("Fast<br>");
      }
      break;
    }
    case TGPSDataKind::Peak: {
      const auto& o = static_cast<const TGPSPeakObject&>(*data);
      const char* box =
          "<div style=\"height:75px; width:175px; overflow:auto; border:1px solid black; padding:2px;\">";
      // Peak data is listed only for the two analyze kinds; for other kinds the list is left out.
      if (P.PointType == drive::gpkAnalyzePI) {
        sl.push_back(std::to_string(o.Count()) + " Freqs");
        sl.push_back(std::string("PI/CALL - Freq[MHz], Level[dB&#181V]<br>") + box);
      } else if (P.PointType == drive::gpkAnalyzeAF) {
        sl.push_back(std::to_string(o.Count()) + " AFs");
        sl.push_back(std::string("PI/CALL - AF[MHz], Level[dB&#181V]<br>") + box);
      } else {
        break;
      }
      for (int i = 0; i < o.Count(); ++i) {
        const campaigns::TFreqInfo& pk = *o.GetPoint(i);
        sl.push_back(piPair(pk.PI, "/") + " - " + mhz("%.2f, ", pk.Freq) +
                     (std::isnan(pk.RF) ? std::string("??, ") : DelphiFormat("%.1f", {pk.RF})) + "<br>");
      }
      sl.push_back("</div><br>");
      break;
    }
    default:
      break;
  }
  return join(sl);
}

std::string KmzGeneratedText(const TKmzInput& in, DateTime now) {
  const TDriveContext& ctx = contextOf(in);
  return FormatDateTimeCustom(now, ctx.DateTimeUseDefault, ctx.DateTimeFormat, true, true, false);
}

std::unique_ptr<TKML> BuildKMLTree(const TKmzInput& in) {
  auto root = std::make_unique<TKML>();
  // The description points at the archive entry "db.png" added in BuildKMZEntries.
  TKMLDocument* doc =
      root->AddDocument("Zentrik 2 GPS Voyage", "Generated:" + in.GeneratedText +
                                                    "<br><br><img src=\"db.png\"><br><br>" + in.ProgramText);
  doc->Visibility = 1;
  doc->Open = 1;
  doc->AddStyle(iconStyle("dot-icon", "dot.png"));
  doc->AddStyle(iconStyle("flag-icon", "flag.png"));
  doc->AddStyle(iconStyle("flag-r-icon", "flag_r.png"));
  doc->AddStyle(iconStyle("flag-y-icon", "flag_y.png"));
  const TVisualValueB* pathDef = miscDef(in, kDefPath);
  // Two path styles that differ only in ID and in the gap style's alpha of 64; both take the path
  // definition's colour when there is one.
  for (const bool gap : {false, true}) {
    auto s = std::make_unique<TKMLStyle>();
    s->ID = gap ? "lsPathGap" : "lsPathNormal";
    s->LineStyle = std::make_unique<TKMLLineStyle>();
    s->LineStyle->Width = 2.0;
    if (gap) s->LineStyle->Alpha = 64;
    if (pathDef) s->LineStyle->Color = pathDef->Color;
    doc->AddStyle(std::move(s));
  }

  TBuild b(in);
  const TDriveContext& ctx = contextOf(in);
  // A visibility of -1 writes no visibility element for this folder, while open 1 shows it
  // expanded.
  TKMLFolder* dated =
      doc->AddFeature(folder("Zentrik 2 - " + FormatDateTimeCustom(in.MinTime, ctx.DateTimeUseDefault,
                                                                   ctx.DateTimeFormat, true, false, false),
                             -1, 1));
  TKMLFolder* events = dated->AddFeature(folder("Events", 1));
  b.general = events->AddFeature(folder("General", 1));
  b.bandScan = events->AddFeature(folder("Band Scan", 1));
  b.afAnalyze = events->AddFeature(folder("AF Analyze", 1));
  b.piAnalyze = events->AddFeature(folder("PI Analyze", 1));
  b.piCampaigns = dated->AddFeature(folder("PI Campaigns", 0));
  b.campaigns(*b.piCampaigns, b.pis, in.UniquePIs, in.PIFilter, true);
  b.freqCampaigns = dated->AddFeature(folder("Freq Campaigns", 0));
  b.campaigns(*b.freqCampaigns, b.freqs, in.UniqueFreqs, in.FreqFilter, false);
  TKMLFolder* path = dated->AddFeature(folder("Path", 1));
  path->AddFeature(pathPlacemark("Normal", "#lsPathNormal", b.normal));
  path->AddFeature(pathPlacemark("Gaps", "#lsPathGap", b.gaps));

  if (!in.ValidPoints.empty()) {
    const int last = int(in.ValidPoints.size()) - 1;
    // Selection bounds are double indexes into ValidPoints, truncated and clamped. With 5 points,
    // SelStart 2.7 gives index 2 and SelEnd 99 gives 4. When a bound is off or not finite, the
    // first or last point is used.
    auto at = [&](bool on, double sel, int fallback) {
      const int i = on && std::isfinite(sel) ? std::clamp(int(sel), 0, last) : fallback;
      return in.ValidPoints[size_t(i)]->DT;
    };
    const DateTime start = at(in.StartOn, in.SelStart, 0);
    const DateTime end = at(in.EndOn, in.SelEnd, last);
    // Only non-null, visible points whose time falls inside the window, bounds included, become
    // placemarks; with no valid points there are none.
    for (const TGPSPoint* P : in.DrawPoints)
      if (P && P->Visible && start <= P->DT && P->DT <= end) b.point(*P);
  }
  // Must follow the point pass, since it looks at how many placemarks each campaign folder holds.
  b.showFirstCampaign();
  if (in.PathLayer) b.paths();
  return root;
}

std::vector<files::TZipEntry> BuildKMZEntries(const TKmzInput& in, IKmzPictures& pictures,
                                              const TKmzProgress& progress, std::string* kmlText) {
  std::unique_ptr<TKML> root = BuildKMLTree(in);
  // The first Begin counts tree objects, and the stream writer steps once for each object it
  // starts.
  if (progress.Begin) progress.Begin(root->ChildCount());
  TKMLStringSink kml;
  root->SaveToStreamDW(kml, [&](const TKMLObject*) {
    if (progress.Step) progress.Step();
  });
  // The tree is freed before the archive entries are built, since only the text is needed from
  // here on.
  root.reset();
  if (kmlText) *kmlText = kml.text;

  std::vector<files::TZipEntry> entries;
  // These entry names match the hrefs of the shared icon styles and the document's img source.
  entries.push_back({"doc.kml", std::vector<uint8_t>(kml.text.begin(), kml.text.end())});
  entries.push_back({"db.png", pictures.Picture("PNG_LOGO0")});
  entries.push_back({"dot.png", pictures.Picture("KMZ_DOT")});
  entries.push_back({"flag.png", pictures.Picture("KMZ_FLAG")});
  // Legend pictures are added only for signals that have a map definition.
  for (int s = 0; s < kSignals; ++s)
    if (const TVisualValueB* def = miscDef(in, drive::kGPSMapSignalIDs[size_t(s)]))
      entries.push_back({kLegendNames[s], pictures.LegendPng(*def)});
  return entries;
}

void BuildKML(const TKmzInput& in, IKmzPictures& pictures, std::vector<uint8_t>& sink,
              const TKmzProgress& progress, std::string* kmlText) {
  const std::vector<files::TZipEntry> entries = BuildKMZEntries(in, pictures, progress, kmlText);
  // A second Begin restarts progress for the zip stage, counted in archive entries.
  if (progress.Begin) progress.Begin(int(entries.size()));
  sink = files::PackZip(entries, progress.Step);
}

}  // namespace zk::kmz
