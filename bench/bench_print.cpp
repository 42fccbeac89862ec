// Printing one page the way the views do (a title, the information table and
// three chart snapshots) into a 600 dpi PDF file, and taking one snapshot.
// Offscreen, one thread.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/print_command.h"
#include "ui/chart/chart_widget.h"
#include "ui/print/print_pages.h"

namespace {

// One QApplication is made only if none exists and is never deleted. argc and argv are static
// because Qt needs them valid for its whole life. An existing QT_QPA_PLATFORM value is kept.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_print";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
  }
}

// A chart like a graphs page: 4 curves of 3000 points.
std::unique_ptr<zk::ui::ChartWidget> MakeChart() {
  // Curve s swings by 8 around 20 s + 10 over x from 0 to 299.9, so all four stay inside the 0 to
  // 100 by 0 to 300 axes. For example, curve 3 lies between 62 and 78.
  auto chart = std::make_unique<zk::ui::ChartWidget>();
  chart->resize(900, 300);
  chart->bottomAxis().setTitle("Time [s]");
  chart->leftAxis().setTitle("Level [dBuV]");
  chart->bottomAxis().setMinMax(0, 300);
  chart->leftAxis().setMinMax(0, 100);
  for (int s = 0; s < 4; ++s) {
    auto& series = chart->addSeries(zk::ui::SeriesKind::FastLine, s);
    for (int i = 0; i < 3000; ++i) series.addXY(i / 10.0, 20 * s + 10 + 8 * std::sin(i / (40.0 + s)));
  }
  return chart;
}

// The table is built in a local and then assigned into the page's own component. All three chart
// components point at the same chart, so the chart must outlive the page.
std::unique_ptr<zk::TPreviewPage1> MakePage(zk::ui::ChartWidget& chart) {
  auto page = std::make_unique<zk::TPreviewPage1>();
  auto* title = page->AddComp(std::make_unique<zk::TPPCText>("Signal Graphs"));
  title->HCenter = zk::ppchCenter;
  zk::TPPCTable table;
  zk::BuildPrintInfoTable(
      table, {"14.12.2026 17:00:00", zk::TTunerSource::tsrcAntenna, 9850, zk::ifbw100, zk::dmph50});
  page->AddComp(std::make_unique<zk::TPPCTable>())->Assign(table);
  for (int i = 0; i < 3; ++i) {
    auto* c = page->AddComp(std::make_unique<zk::TPPCChart>(&chart, 1));
    c->Fit = true;
    c->HCenter = zk::ppchCenter;
  }
  page->Notes().Text = "Page 1/1";
  page->Notes().HCenter = zk::ppchCenter;
  return page;
}

void PrintPage(zk::TPreviewPage1& page, const QString& file) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setOutputFileName(file);
  const zk::TPrinterParams pp = zk::GetPrinterParams(&printer);
  // The painter is the last local, so it is destroyed first and ends painting, which finishes the
  // PDF, before the printer goes away.
  QPainter p(&printer);
  page.Draw(pp.VisibleRect, pp.VisibleRect, p, zk::PrintMargins(10, 10, 10, 10), pp, 0, 96);
}

// Snapshots taken and the page written: what one view's page costs.
void BM_PrintPagePdf600(benchmark::State& state) {
  EnsureApp();
  auto chart = MakeChart();
  // Every iteration overwrites the same temporary file, and it is removed after the loop.
  const QString file = QDir::temp().filePath("bench_print.pdf");
  for (auto _ : state) {
    // The page is built anew inside the loop, so its components are made and dropped in each timed
    // iteration.
    auto page = MakePage(*chart);
    PrintPage(*page, file);
  }
  state.SetLabel("1 page: table + 3 snapshots");
  QFile::remove(file);
}
BENCHMARK(BM_PrintPagePdf600)->Unit(benchmark::kMillisecond);

void BM_ChartSnapshot(benchmark::State& state) {
  EnsureApp();
  auto chart = MakeChart();
  for (auto _ : state) {
    // Each iteration makes a fresh chart component over the same chart and destroys it at the end
    // of the loop body. Reading HasSnapshot keeps the construction from being optimised away.
    zk::TPPCChart snap(chart.get(), 1);
    benchmark::DoNotOptimize(snap.HasSnapshot());
  }
}
BENCHMARK(BM_ChartSnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
