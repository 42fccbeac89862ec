// Campaign data files from outside: the bytes go through the container's
// load, every campaign record into a drive-test layer as the import does, and
// into the converted CSV. A file may be refused or yield nothing; nothing may
// misbehave.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "core/gui_invoker.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/populate_campaign.h"
#include "logview/export/campaign_file.h"
#include "logview/map/tile_map.h"
#include "logview/map/tile_provider.h"
#include "storage/files/log_file_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    if (QCoreApplication::instance()) return static_cast<QGuiApplication*>(nullptr);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  zk::files::TCustomDataFile cdf(zk::files::kCampaignSignature, zk::files::kCampaignExtension);
  try {
    // A small cap keeps a crafted body from inflating beyond what a run can hold.
    if (!cdf.LoadFromStream(std::span(data, size), size_t(16) << 20)) return 0;
  } catch (const std::exception&) {
    return 0;
  }
  static zk::DirectInvoker invoker;
  static zk::map::TDummyTileProvider provider;
  zk::map::TCustomTileMap map(1, invoker, zk::systemClock(), false);
  map.RegisterTileProvider(&provider);
  map.ActiveProvider(&provider);
  auto* layer = new zk::drive::TGPSPointLayer(&map);
  const zk::drive::TDriveContext ctx;
  zk::TQMeasure quality;
  zk::logview::ForEachCampaignRecord(
      cdf, [&](const zk::files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) {
        (void)zk::drive::PopulateCampaign(rec, blob, ctx, *layer, quality);
      });
  layer->ValidatePoints(1000, 0, 0, false);
  zk::logview::TCampaignCsvSettings s;
  (void)zk::logview::ConvertedCampaignCSV(cdf, s);
  return 0;
}
