// The charts of a printout are those of the moment the Print command ran.
// The print preview lays a page's charts out again whenever the paper
// changes (orientation, margins, sheet); a quarter of a minute later, with
// every view gone on meanwhile (the histories a quarter of a minute longer,
// the clock on, new spectra and traces), the pages must still show the data,
// time axes, markers and readings of their moment, as their headers do.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "app/print_command.h"
#include "support/printed_pages.h"
#include "support/qt_app.h"
#include "tab_host.h"
#include "views/tabs/band/tab_band_scan.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/mpx/tab_mpx.h"
#include "views/tabs/scope/tab_scope.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace zk::test {
namespace {

// The texts a page's chart puts on paper, in drawing order.
QStringList ChartTexts(TPrintPreviewForm1& ppf, int page) {
  QStringList out;
  const TPreviewPage1* p = ppf.GetPage(page);
  for (int k = 0; p && k < p->Count(); ++k)
    if (const auto* chart = dynamic_cast<const TPPCChart*>(p->GetComp(k)))
      for (const TPaintMark& m : SnapshotMarks(*chart))
        if (m.kind == TPaintMark::Text && !m.text.trimmed().isEmpty()) out << m.text;
  return out;
}

QString PageTitle(TPrintPreviewForm1& ppf, int page) {
  const TPreviewPage1* p = ppf.GetPage(page);
  const auto* t = p && p->Count() ? dynamic_cast<const TPPCText*>(p->GetComp(0)) : nullptr;
  return t ? t->Text : QString();
}

// The seconds of the day of every time ("hh:mm:ss") the texts hold.
std::vector<int> Times(const QStringList& texts) {
  static const QRegularExpression hms("(\\d\\d):(\\d\\d):(\\d\\d)");
  std::vector<int> out;
  for (const QString& t : texts)
    for (auto it = hms.globalMatch(t); it.hasNext();) {
      const auto m = it.next();
      out.push_back(m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt());
    }
  std::sort(out.begin(), out.end());
  return out;
}

THostChainOptions atNoon() {
  THostChainOptions o;
  o.StartDateTime = TabHost::kBaseDateTime + 0.5;  // no time axis across midnight
  return o;
}

// The readings among the texts: the measure's duration and the markers'
// info rows, which stay whole at any size.
QString Readings(const QStringList& texts) {
  QStringList out;
  for (const QString& t : texts)
    if (t.startsWith("Measure Duration") || t.startsWith("Marker")) out << t;
  return out.join(" | ");
}

struct PrintedMoment : ::testing::Test {
  PrintedMoment() {
    host.resize(1100, 600);
    auto place = [this](app::TViewSlot slot, QWidget* view) {
      view->setGeometry(0, 0, 1100, 600);
      host.Host(slot, view);
    };
    place(app::tbGraphs, graphs.get());
    place(app::tbMPX, mpx.get());
    place(app::tbFFT, fft.get());
    place(app::tbScope, scope.get());
    place(app::tbStereoQuality, stereo.get());
    place(app::tbBandScan, band.get());
    // Shown, so that every view takes its data at the rate of a shown tab.
    host.show();
    host.Start();
    for (int64_t t = 0; t < 10000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  }
  ~PrintedMoment() override { host.Stop(); }

  bool app = (qtApp(), true);
  TabHost host{atNoon()};
  ui::FormPtr<views::TtbGraphs> graphs = ui::makeFormPtr<views::TtbGraphs>(&host, &host, host.clock());
  ui::FormPtr<views::TtbMPX> mpx = ui::makeFormPtr<views::TtbMPX>(&host, &host, host.clock());
  ui::FormPtr<views::TtbFFT> fft = ui::makeFormPtr<views::TtbFFT>(&host, &host, host.clock());
  ui::FormPtr<views::TtbScope> scope = ui::makeFormPtr<views::TtbScope>(&host, &host, host.clock());
  ui::FormPtr<views::TtbStereoQuality> stereo =
      ui::makeFormPtr<views::TtbStereoQuality>(&host, &host, host.clock());
  ui::FormPtr<views::TtbBandScan> band = ui::makeFormPtr<views::TtbBandScan>(&host, &host, host.clock());
};

TEST_F(PrintedMoment, EveryChartLaidOutAgainAQuarterMinuteLaterShowsTheMomentOfThePrint) {
  ASSERT_TRUE(host.GetAppReady());
  // A short scan, so that the band scan prints its page too.
  band->findChild<QDoubleSpinBox*>("edStartFreq")->setValue(97.0);
  band->findChild<QDoubleSpinBox*>("edEndFreq")->setValue(101.0);
  auto* start = band->findChild<QPushButton*>("btnScanStart");
  start->click();
  for (int t = 0; t < 600 && start->text() != "Start Scan"; ++t) host.RunFor(100);
  ASSERT_EQ(start->text(), "Start Scan");
  // Until the MPX power's measurement is valid, and ten seconds into it.
  for (int t = 0; t < 120 && !mpx->BuildPowerInfoLines().join("|").contains("Duration"); ++t)
    host.RunFor(1000);
  host.RunFor(10000);

  TPrintPreviewForm1& ppf = *host.GetPPF();
  TPrintInfo info;
  info.DateTime = "the moment";
  ASSERT_TRUE(RunPrintCommand(ppf, info,
                              PrintViews([this](app::TViewSlot s) { return host.Views().Frame(s); }),
                              [](TPrintPreviewForm1&) {}));
  const QStringList titles = {"Graphs",       "MPX Deviation",  "MPX Power", "FFT",
                              "Oscilloscope", "Stereo Quality", "BandScan"};
  ASSERT_GE(ppf.PageCount(), int(titles.size()));
  std::vector<QStringList> printed;
  for (int i = 0; i < int(titles.size()); ++i) {
    ASSERT_EQ(PageTitle(ppf, i), titles[i]);
    printed.push_back(ChartTexts(ppf, i));
    EXPECT_FALSE(printed.back().isEmpty()) << titles[i].toStdString();
  }
  // What the pages read then: a duration of the power measurement and the
  // time axes' spans.
  EXPECT_TRUE(printed[2].join("|").contains("Duration")) << printed[2].join(" | ").toStdString();
  ASSERT_GE(Times(printed[0]).size(), 3u) << printed[0].join(" | ").toStdString();
  ASSERT_GE(Times(printed[2]).size(), 3u) << printed[2].join(" | ").toStdString();

  // Every view goes on.
  host.RunFor(15000);
  graphs->RefreshGraphs(true);
  mpx->UpdateDeviationView(true);
  mpx->UpdateMPXPowerSignal(true);
  fft->RefreshChart(true);

  // Portrait: each page laid out for its room on that sheet shows the times
  // of its moment: none later than the last it showed, none earlier than the
  // first by more than a step of its labels.
  ppf.findChild<QRadioButton*>("rbPortrait")->click();
  for (int i = 0; i < int(titles.size()); ++i) {
    ppf.SetActivePage(i);
    // The readings over the chart (durations, markers) are those it showed.
    EXPECT_EQ(Readings(ChartTexts(ppf, i)).toStdString(), Readings(printed[size_t(i)]).toStdString())
        << titles[i].toStdString();
    if (i != 0 && i != 2) continue;  // the pages with a time axis
    const std::vector<int> then = Times(printed[size_t(i)]), now = Times(ChartTexts(ppf, i));
    ASSERT_FALSE(now.empty()) << titles[i].toStdString();
    const int step = then[1] - then[0];
    EXPECT_GE(now.front(), then.front() - step) << titles[i].toStdString();
    EXPECT_LE(now.back(), then.back() + step)
        << titles[i].toStdString() << ": " << ChartTexts(ppf, i).join(" | ").toStdString();
  }
  // Landscape again, the sheet they were laid out for first: every chart
  // shows exactly what it showed then.
  ppf.findChild<QRadioButton*>("rbLandscape")->click();
  for (int i = 0; i < int(titles.size()); ++i) {
    ppf.SetActivePage(i);
    EXPECT_EQ(ChartTexts(ppf, i).join(" | ").toStdString(), printed[size_t(i)].join(" | ").toStdString())
        << titles[i].toStdString();
  }
}

}  // namespace
}  // namespace zk::test
