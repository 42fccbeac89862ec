// Outside reference for printed charts: a chart rendered into a PDF is read
// back with poppler's pdfinfo and pdftotext (skipped where they are missing).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPainter>
#include <QPdfWriter>
#include <cmath>
#include <cstdio>
#include <string>

#include "support/shell_run.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"

namespace zk::ui {
namespace {

using test::haveTool;
using test::run;

// Renders one chart into a PDF and checks that poppler reads back a single page holding both axis
// titles and the text of a label that only a drawing hook adds.
TEST(ChartPdf, RenderedChartReadsBackWithPoppler) {
  // Both tools are run through the shell below, so the test skips rather than fails when either is
  // absent.
  if (!haveTool("pdfinfo") || !haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  test::qtApp();
  ChartWidget chart;
  chart.resize(640, 400);
  chart.bottomAxis().setTitle("Frequency [kHz]");
  chart.leftAxis().setTitle("Deviation [kHz]");
  chart.bottomAxis().setMinMax(0, 100);
  chart.leftAxis().setMinMax(-80, 80);
  ChartSeries& s = chart.addSeries(SeriesKind::FastLine);
  for (int i = 0; i <= 400; ++i) s.addXY(i / 4.0, 60 * std::sin(i / 20.0));
  // The hook runs at every drawing of the chart, including the renderTo into the PDF, so
  // "LimitLabel75" reaches the page only through this path.
  QObject::connect(&chart, &ChartWidget::afterDraw, [&](QPainter&, chart::ICanvas&) {
    DrawAxisValueLabel(chart, "LimitLabel75", 75, Qt::red, false, true, true);
  });
  const std::string file = (test::snapshotDir("chart") / "chart.pdf").string();
  {
    // Writer and painter live in their own block: the painter ends when it goes out of scope and
    // the writer finishes the file, which must happen before pdfinfo reads it.
    QPdfWriter pdf(QString::fromStdString(file));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageOrientation(QPageLayout::Landscape);
    // At 96 dpi the landscape A4 page is about 1123 by 794 device units, so the 900 by 560 target
    // at (20, 20) lies on the one page.
    pdf.setResolution(96);
    QPainter p(&pdf);
    ASSERT_TRUE(p.isActive());
    chart.renderTo(p, QRect(20, 20, 900, 560));
  }
  const std::string info = run("pdfinfo '" + file + "' 2>&1");
  const size_t at = info.find("Pages:");
  ASSERT_NE(at, std::string::npos) << info;
  // std::stoi skips the spaces after "Pages:" and reads the count, which must be 1.
  EXPECT_EQ(std::stoi(info.substr(at + 6)), 1) << info;
  // "-" sends the text to standard output and 2>&1 folds any error into the string, so a failure
  // message shows what pdftotext said.
  const std::string text = run("pdftotext '" + file + "' - 2>&1");
  EXPECT_NE(text.find("Frequency [kHz]"), std::string::npos) << text;
  EXPECT_NE(text.find("Deviation [kHz]"), std::string::npos) << text;
  EXPECT_NE(text.find("LimitLabel75"), std::string::npos) << text;
}

}  // namespace
}  // namespace zk::ui
