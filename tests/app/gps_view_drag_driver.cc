// A small program for the real-input check of the log viewer's GPS View:
// shows the page with a short drive loaded, prints where the map is on the
// screen, and answers "state" on its input with the map's zoom, Auto Fit and
// centre.
//
// Output: "place map X Y W H" (screen coordinates), "ready"; per "state":
// "state ZOOM AUTOFIT LAT LON"; "quit" ends it.
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <string>

#include "data/settings/config_data.h"
#include "logview/gui/gps_view_page.h"
#include "logview/map/tile_map.h"
#include "program_under_x.h"
#include "support/fake_main_form.h"
#include "support/gps_coord.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zk::TVisualValueList visuals = zk::CopyDefaultVisualValues();
  zk::TVisualValueList misc = zk::CopyDefaultMiscVisualValues();
  zk::TConfigData cfg = zk::kDefaultConfigData;
  cfg.VisualValues = &visuals;
  cfg.MiscVisualValues = &misc;
  cfg.GPS_ZOOM_AUTO = true;
  zk::test::FakeMainForm main;
  main.appConfig = &cfg;
  main.setWindowTitle("GPS View Driver");
  auto* page = new zk::logview::TGPSViewPage(&main, &main);
  main.resize(1100, 760);
  page->resize(1100, 760);
  main.move(20, 20);
  main.show();

  // Twenty measurements a minute apart along a road going north-east.
  page->ClearGPS();
  for (int i = 0; i < 20; ++i) {
    zk::drive::TGPSPoint p;
    p.DT = 46370.5 + i / 1440.0;
    p.Lat = zk::test::CoordOf(48.2 + i * 0.0005, true);
    p.Lon = zk::test::CoordOf(16.4 + i * 0.0007, false);
    p.GPSFix = 3;
    p.PointType = zk::drive::gpkFreq;
    p.Freq = 98500;
    p.PI = 0x5201;
    p.Ident = "ID1";
    zk::drive::PGPSPoint s = page->Layer().AddPoint(p, zk::drive::TPointUniqueKind::pukFR);
    auto d = std::make_unique<zk::drive::TGPSDataObject>(zk::drive::SignalModifiers(page->Context()), s);
    d->SetSignal(zk::drive::TGPSSignalType::gstRF, 20 + 3 * i);
    s->Data = std::move(d);
  }
  page->FillCampaignSelector();

  auto* autoFit = page->findChild<QCheckBox*>("cbGPSViewAutoFit");
  auto state = [&] {
    const auto c = page->Map().ViewPortLLCenter();
    char buf[160];
    std::snprintf(buf, sizeof buf, "state %d %d %.7f %.7f", page->Map().Zoom(), autoFit->isChecked() ? 1 : 0,
                  c.Y, c.X);
    zk::test::driver::Say(buf);
  };
  zk::test::driver::SayPlacesOnceShown(&main, [&] {
    QWidget* box = page->MapBox();
    const QPoint tl = box->mapToGlobal(QPoint(0, 0));
    return std::vector<std::string>{
        zk::test::driver::Place("map", {tl.x(), tl.y(), box->width(), box->height()})};
  });

  zk::test::driver::TCommands commands([&](const std::string& cmd) {
    if (cmd == "state") state();
    if (cmd == "quit") {
      page->FormDestroy();
      app.quit();
    }
  });
  QTimer::singleShot(300000, &app, &QApplication::quit);
  return app.exec();
}
