/*
 * Builds a kmz::TKmzInput from hand-made GPS points and offers fake pictures, so KMZ export tests
 * can run without a real drive log. The constructor wires a drive context to the fixture's own
 * copies of the visual value lists. Add and Measure then create points that the fixture owns,
 * while the input holds only raw pointers to them. Drive calls these in time order and groups the
 * measurements into paths. FakeKmzPictures returns the text of each request as bytes, so a test
 * can read back which picture ended up in the archive.
 */
#pragma once
// A drive test as the GPS View hands it to the KMZ export: two PI
// campaigns, a frequency campaign, one event of each interesting kind and
// three paths, with the default settings' definitions.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/kmz_export.h"
#include "tests/support/gps_coord.h"

namespace zk::test {

class KmzFixture {
 public:
  static constexpr int32_t kPiA = 0xD3C2, kPiB = 0x1234;
  static constexpr int32_t kFreqA = 101300, kFreqB = 99000, kFreqC = 88500;
  static constexpr DateTime kStart = 46370.5;  // 2026-12-14 12:00 local

  // ctx and in.Context point at this object's own members, so the fixture has to stay where it was
  // built while the input is in use.
  KmzFixture() {
    visuals = CopyDefaultVisualValues();
    misc = CopyDefaultMiscVisualValues();
    ctx = drive::MakeDriveContext(kDefaultConfigData);
    ctx.VisualValues = &visuals;
    ctx.MiscVisualValues = &misc;
    in.Context = &ctx;
    in.GeneratedText = "12/14/2026 12:30";
    in.ProgramText = "Zentrik 2 test";
  }

  // A visible point after the start, in the valid and draw lists.
  drive::TGPSPoint& Add(double minutes, int32_t kind, int32_t pi = -1, int32_t freq = -1) {
    auto p = std::make_unique<drive::TGPSPoint>();
    // DT counts in days, so a point at minute 12 lies 12/1440 of a day after kStart. Latitude
    // grows by 0.001 per minute and longitude by 0.0005, so minute 20 sits at 48.22, 16.41.
    p->DT = kStart + minutes / 1440.0;
    p->Lat = CoordOf(48.2 + minutes / 1000.0, true);
    p->Lon = CoordOf(16.4 + minutes / 2000.0, false);
    p->GPSFix = 3;
    p->PointType = kind;
    p->PI = pi;
    p->Freq = freq;
    p->Chan = "ch" + std::to_string(int(minutes));
    p->Visible = true;
    in.ValidPoints.push_back(p.get());
    in.DrawPoints.push_back(p.get());
    // Zero means unset, so only the first point added sets MinTime. Drive adds minute 0 first,
    // which makes MinTime equal to kStart.
    if (in.MinTime == 0) in.MinTime = p->DT;
    // The pointers already pushed into ValidPoints and DrawPoints stay valid, because moving the
    // unique_ptr does not move the point it owns.
    store.push_back(std::move(p));
    return *store.back();
  }
  // A measurement with an RF level and a BER (NaN: no RDS).
  drive::TGPSPoint& Measure(double minutes, int32_t kind, int32_t pi, int32_t freq, double rf,
                            double ber = 0.01) {
    drive::TGPSPoint& p = Add(minutes, kind, pi, freq);
    // The data object takes its signal modifiers from ctx, which the constructor has already set
    // up.
    auto d = std::make_unique<drive::TGPSDataObject>(drive::SignalModifiers(ctx), &p);
    d->SetSignal(drive::TGPSSignalType::gstRF, rf);
    d->SetSignal(drive::TGPSSignalType::gstBER, ber);
    d->RDSPI = pi;
    d->PTY = 10;
    d->TA = 0;
    d->TP = 1;
    d->MS = 1;
    d->PS = "RADIO 1";
    d->RTF = 0;
    d->RTA = "Now playing";
    p.Data = std::move(d);
    return p;
  }

  // The whole drive: campaigns, events and three paths.
  void Drive() {
    in.UniquePIs = {kPiA, kPiB};
    in.UniqueFreqs = {kFreqA, kFreqB, kFreqC};
    std::vector<const drive::TGPSPoint*> path;
    // Each cut stores a copy of the current path and then clears it. The result is three paths:
    // minutes 0–2, 10–11 and 20–21. Events made with Add alone are drawn but belong to no path.
    auto cut = [&] {
      in.Paths.push_back(path);
      path.clear();
    };
    path.push_back(&Measure(0, drive::gpkPI, kPiA, kFreqA, 40));
    path.push_back(&Measure(1, drive::gpkPI, kPiA, kFreqA, 55));
    path.push_back(&Measure(2, drive::gpkPI, kPiA, kFreqA, 70));
    auto& scan = Add(3, drive::gpkBandScan, kPiA, kFreqA);
    auto bs = std::make_unique<drive::TGPSBandScanObject>(&scan);
    bs->AddPoint({87.5f, 30});
    bs->AddPoint({108.0f, 35});
    scan.Data = std::move(bs);
    cut();
    path.push_back(&Measure(10, drive::gpkPI, kPiB, kFreqB, 60));
    path.push_back(&Measure(11, drive::gpkPI, kPiB, kFreqB, 62));
    auto& peaks = Add(12, drive::gpkAnalyzePI, kPiB, kFreqB);
    auto pk = std::make_unique<drive::TGPSPeakObject>(&peaks);
    pk->AddPoint({99000, kPiB, 60.5});
    pk->AddPoint({101300, kPiA, 45.0});
    // A peak with no PI and a NaN level, which exercises the export's handling of missing values.
    pk->AddPoint({104000, -1, std::numeric_limits<double>::quiet_NaN()});
    peaks.Data = std::move(pk);
    // The campaign info point has no PI and a frequency of 0.
    auto& info = Add(13, drive::gpkCampaignInfo, -1, 0);
    auto io = std::make_unique<drive::TGPSInfoObject>(&info);
    io->FW = 0x01020304;
    io->SW = 0x0A0B0C0D0E0F1011ULL;
    io->TunSpace = 100;
    info.Data = std::move(io);
    Add(14, drive::gpkFixLost, kPiB, kFreqB);
    cut();
    // The NaN BER makes this frequency measurement one without RDS.
    path.push_back(&Measure(20, drive::gpkFreq, -1, kFreqC, 35, std::numeric_limits<double>::quiet_NaN()));
    path.push_back(&Measure(21, drive::gpkFreq, -1, kFreqC, 36));
    Add(22, drive::gpkUnexpectedStop, -1, kFreqC);
    cut();
  }

  TVisualValueList visuals, misc;
  drive::TDriveContext ctx;
  std::vector<std::unique_ptr<drive::TGPSPoint>> store;
  kmz::TKmzInput in;
};

// Pictures that say which was asked for.
class FakeKmzPictures final : public kmz::IKmzPictures {
 public:
  // Returns the bytes of "legend " followed by the definition's name.
  std::vector<uint8_t> LegendPng(const TVisualValueB& def) override {
    const std::string s = "legend " + def.NameText();
    return std::vector<uint8_t>(s.begin(), s.end());
  }
  // Returns the resource name itself as the picture's bytes.
  std::vector<uint8_t> Picture(const std::string& resource) override {
    return std::vector<uint8_t>(resource.begin(), resource.end());
  }
};

}  // namespace zk::test
