// A small program for the real-input check of the compact band-scan and FFT
// windows: shows both over the recording fake main window with a finished
// synthetic sweep (balloons on) and an IF spectrum, and prints where to grab
// the band-scan marker, FFT marker 1 and a peak on the screen.
//
// Output: "place bsmarker X Y", "place fftmarker X Y", "place peak X Y"
// (screen coordinates), "ready"; after each "state" on its input: "bs
// READOUT", "fft READOUT", "call LASTCALL" ("-" for none), "end".
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "data/settings/config_data.h"
#include "program_under_x.h"
#include "support/fake_main_form.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "ui/frames/form_life.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"

namespace {

// A point of a chart in screen coordinates, as a place line.
std::string onScreen(const std::string& name, zk::ui::ChartWidget& chart, double x, double y) {
  const QPoint p = chart.plotWidget()->mapToGlobal(
      QPoint(chart.bottomAxis().calcPosValue(x), chart.leftAxis().calcPosValue(y)));
  return zk::test::driver::Place(name, {p.x(), p.y()});
}

double mid(const zk::ui::ChartAxis& a) { return (a.minimum() + a.maximum()) / 2; }

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zk::TConfigData cfg = zk::kDefaultConfigData;
  zk::TVisualConfigData vis = zk::kDefaultVisualConfigData;
  zk::test::FakeMainForm host;
  host.appConfig = &cfg;
  host.appVisConfig = &vis;
  host.setWindowTitle("Mini Scan Driver");
  host.resize(640, 620);
  host.move(20, 20);
  auto bs = zk::ui::makeFormPtr<zk::views::TsmdimBandScan>(&host, &host);
  auto fft = zk::ui::makeFormPtr<zk::views::TsmdimFFT>(&host, &host);
  bs->setGeometry(10, 10, 620, 290);
  fft->setGeometry(10, 310, 620, 290);
  bs->findChild<QPushButton*>("btnBSBalloons")->click();
  zk::TsigBandScan& model = host.models.SigBandScan();
  zk::ui::SetBalloonColors(model.PeakFinder(), cfg);
  zk::test::SyntheticSweep(
      model,
      [&](int id) {
        zk::TBandScanInnerCommand c;
        c.CmdID = id;
        bs->CheckBSCommand(c);
      },
      87500, 108000, 10);
  zk::test::SyntheticSpectrum(host.models.SigFFT(), zk::views::kFFTSources[0]);
  // Showing the window draws the spectrum.
  host.show();

  zk::test::driver::SayPlacesOnceShown(&host, [&] {
    zk::ui::TBandChart& ch = *bs->Chart();
    zk::ui::ChartWidget& fc = *fft->Chart();
    return std::vector<std::string>{onScreen("bsmarker", ch, bs->Marker()->xValue(), mid(ch.leftAxis())),
                                    onScreen("fftmarker", fc, fft->Marker1()->xValue(), mid(fc.leftAxis())),
                                    onScreen("peak", ch, 101.8, zk::test::SyntheticLevel(101800) - 3)};
  });

  zk::test::driver::TCommands commands([&](const std::string& cmd) {
    if (cmd != "state") return;
    using zk::test::driver::Say;
    Say("bs " + bs->Readout().toStdString());
    Say("fft " + (fft->Readouts().isEmpty() ? std::string() : fft->Readouts()[0].toStdString()));
    Say("call " + (host.calls.empty() ? std::string("-") : host.calls.back()));
    Say("end");
  });
  QTimer::singleShot(300000, &app, &QApplication::quit);
  return app.exec();
}
