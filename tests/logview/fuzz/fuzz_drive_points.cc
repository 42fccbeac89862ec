// Campaign log records into drive-test points: the first byte picks the
// event code, the second the campaign type, the rest is the blob. The
// conversion may leave the object empty, never misbehave; the layer must then
// validate and draw what it got.
#include <QGuiApplication>
#include <QImage>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/gui_invoker.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/point_symbols.h"
#include "logview/drive/point_texts.h"
#include "logview/drive/populate_campaign.h"
#include "logview/map/tile_map.h"
#include "logview/map/tile_provider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  // Painting needs a GUI application, never a display: fuzzing runs
  // headless.
  static QGuiApplication* app = [] {
    if (QCoreApplication::instance()) return static_cast<QGuiApplication*>(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  static const int32_t kCodes[] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101, 102, 103};
  static zk::DirectInvoker invoker;
  static zk::map::TDummyTileProvider provider;
  zk::map::TCustomTileMap map(1, invoker, zk::systemClock(), false);
  map.RegisterTileProvider(&provider);
  map.ActiveProvider(&provider);
  map.SetZoom(14);
  map.SetViewPort({0, 0, 64, 64});
  map.Center(48.2, 16.4);
  auto* layer = new zk::drive::TGPSPointLayer(&map);
  zk::drive::TDriveContext ctx;
  zk::drive::TPolyPointsCache cache;
  zk::drive::BindPointSymbols(*layer, ctx, cache);
  zk::files::TCDFCampaignRecordData rec;
  rec.G_LAT.dd = 48, rec.G_LAT.dir = 'N';
  rec.G_LON.dd = 16, rec.G_LON.dir = 'E';
  rec.CLID = kCodes[data[0] % 16];
  rec.CTYPE = zk::files::TCampaignType(data[1] % 4);
  rec.TFREQ = 98500;
  zk::TQMeasure quality;
  const std::span<const uint8_t> blob(data + 2, size - 2);
  if (zk::drive::PopulateCampaign(rec, blob, ctx, *layer, quality) != zk::drive::TPopulateResult::Skipped) {
    zk::drive::TGPSPoint& p = *layer->GetPoint(0);
    p.Visible = true;
    (void)zk::drive::BalloonLines(ctx, p);
    layer->ValidatePoints(1000, 0, 0, false);
    QImage img(64, 64, QImage::Format_ARGB32);
    layer->Draw(img, map.Zoom(), map.ViewPort(), map.ViewPortLL());
  }
  return 0;
}
