// A small program for the real-input check of the compact band-scan and FFT
// windows: shows both over the recording fake main window with a finished
// synthetic sweep (balloons on) and an IF spectrum, and prints where to grab
// the band-scan marker, FFT marker 1 and a peak on the screen.
//
// Output: "display DISPLAY XAUTHORITY", "bsmarker X Y", "fftmarker X Y",
// "peak X Y" (screen coordinates), "ready"; after each "state" on its input:
// "bs READOUT", "fft READOUT", "call LASTCALL" ("-" for none), "end".
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "support/synthetic_scan.h"
#include "ui/chart/band_chart.h"
#include "ui/frames/form_life.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"

namespace {

void printLine(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A point of a chart in screen coordinates.
std::string onScreen(zk::ui::ChartWidget& chart, double x, double y) {
  const QPoint p = chart.plotWidget()->mapToGlobal(
      QPoint(chart.bottomAxis().calcPosValue(x), chart.leftAxis().calcPosValue(y)));
  return std::to_string(p.x()) + " " + std::to_string(p.y());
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

  QTimer::singleShot(800, [&] {
    const char* display = std::getenv("DISPLAY");
    const char* auth = std::getenv("XAUTHORITY");
    printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
    zk::ui::TBandChart& ch = *bs->Chart();
    printLine("bsmarker " + onScreen(ch, bs->Marker()->xValue(), mid(ch.leftAxis())));
    zk::ui::ChartWidget& fc = *fft->Chart();
    printLine("fftmarker " + onScreen(fc, fft->Marker1()->xValue(), mid(fc.leftAxis())));
    printLine("peak " + onScreen(ch, 101.8, zk::test::SyntheticLevel(101800) - 3));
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
      if (cmd != "state") continue;
      printLine("bs " + bs->Readout().toStdString());
      printLine("fft " + (fft->Readouts().isEmpty() ? std::string() : fft->Readouts()[0].toStdString()));
      printLine("call " + (host.calls.empty() ? std::string("-") : host.calls.back()));
      printLine("end");
    }
  });
  QTimer::singleShot(90000, &app, &QApplication::quit);
  return app.exec();
}
