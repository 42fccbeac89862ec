// A small program for the real-input check of the log viewer's GPS View:
// shows the page with a short drive loaded, prints where the map is on the
// screen, and answers "state" on its input with the map's zoom, Auto Fit and
// centre.
//
// Output: "display DISPLAY XAUTHORITY", "map X Y W H" (screen coordinates),
// "ready"; per "state": "state ZOOM AUTOFIT LAT LON"; "quit" ends it.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/settings/config_data.h"
#include "logview/gui/gps_view_page.h"
#include "logview/map/tile_map.h"
#include "support/fake_main_form.h"
#include "support/gps_coord.h"

namespace {

void printLine(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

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
    printLine(buf);
  };
  QTimer::singleShot(800, [&] {
    const char* display = std::getenv("DISPLAY");
    const char* auth = std::getenv("XAUTHORITY");
    printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
    QWidget* box = page->MapBox();
    const QPoint tl = box->mapToGlobal(QPoint(0, 0));
    printLine("map " + std::to_string(tl.x()) + " " + std::to_string(tl.y()) + " " +
              std::to_string(box->width()) + " " + std::to_string(box->height()));
    printLine("ready");
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      app.quit();
      return;
    }
    pending.append(buf, size_t(n));
    for (size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
      const std::string cmd = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (cmd == "state") state();
      if (cmd == "quit") {
        input.setEnabled(false);
        page->FormDestroy();
        app.quit();
      }
    }
  });
  QTimer::singleShot(120000, &app, &QApplication::quit);
  return app.exec();
}
