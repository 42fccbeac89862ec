#pragma once
// A drive-test layer on a map without its thread (the map fixture), and
// points made from degrees and minutes after a start time.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "data/meters/gradient.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "logview/drive/gps_point_layer.h"
#include "logview/drive/point_symbols.h"
#include "map_fixture.h"
#include "support/gps_coord.h"

namespace zk::test {

// Where the drive tests run.
inline constexpr double kLat = 48.2, kLon = 16.4;
inline constexpr zk::DateTime kDriveStart = 46370.5;  // 2026-12-14 12:00
inline constexpr double kMetresPerDegree = 6371000.0 * 3.14159265358979323846 / 180.0;

inline zk::drive::TGPSPoint PointAt(double minutes, double lat, double lon, int32_t kind = 1) {
  zk::drive::TGPSPoint p;
  p.DT = kDriveStart + minutes / 1440.0;
  p.Lat = CoordOf(lat, true);
  p.Lon = CoordOf(lon, false);
  p.GPSFix = 3;
  p.PointType = kind;
  return p;
}

class DriveFixture : public MapFixture {
 protected:
  DriveFixture() {
    layer = new zk::drive::TGPSPointLayer(map.get());  // the map deletes it
    visuals = zk::CopyDefaultVisualValues();
    misc = zk::CopyDefaultMiscVisualValues();
    ctx = zk::drive::MakeDriveContext(zk::kDefaultConfigData);
    ctx.VisualValues = &visuals;
    ctx.MiscVisualValues = &misc;
  }
  // Adds a visible point; events keep with the next as the conversion does.
  zk::drive::PGPSPoint Add(const zk::drive::TGPSPoint& p) {
    zk::drive::PGPSPoint s = layer->AddPoint(p, zk::drive::TPointUniqueKind::pukNone);
    s->Visible = true;
    if (!zk::drive::IsMeasurementKind(p.PointType))
      s->ValidateCondition = zk::drive::TValidateConfition::vcKeepWithNext;
    return s;
  }
  // A measurement whose RF level is rf.
  zk::drive::PGPSPoint AddRF(double minutes, double lat, double lon, double rf) {
    zk::drive::PGPSPoint s = Add(PointAt(minutes, lat, lon));
    auto d = std::make_unique<zk::drive::TGPSDataObject>(zk::drive::SignalModifiers(ctx), s);
    d->SetSignal(zk::drive::TGPSSignalType::gstRF, rf);
    s->Data = std::move(d);
    return s;
  }
  // A view of w x h at zoom centred on (lat, lon) with the fake provider.
  void View(int zoom, int w, int h, double lat, double lon) { Show(fake, zoom, w, h, lat, lon); }
  // The screen position of a stored point.
  QPoint ScreenOf(zk::drive::PGPSPoint p) {
    const auto w = layer->WorldPixel(*p, map->Zoom());
    return QPoint(int(std::trunc(w.X - map->VPOffset().X)), int(std::trunc(w.Y - map->VPOffset().Y)));
  }
  // A layer-only picture: the layer drawn on white.
  QImage DrawLayer(zk::map::TCustomMapLayer& l) {
    const auto& vp = map->ViewPort();
    QImage img(int(vp.Width()), int(vp.Height()), QImage::Format_ARGB32);
    img.fill(0xFFFFFFFFu);
    l.Draw(img, map->Zoom(), vp, map->ViewPortLL());
    return img;
  }

  zk::drive::TGPSPointLayer* layer = nullptr;
  zk::TVisualValueList visuals;
  zk::TVisualValueList misc;
  zk::drive::TDriveContext ctx;
  zk::drive::TPolyPointsCache cache;
};

}  // namespace zk::test
