// A chart element of a printed page is the chart of the moment it was made:
// laid out again for other paper (the preview does so for another
// orientation, other margins or another sheet), it shows the same series
// and time axis, however the chart has gone on since.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/printed_pages.h"
#include "support/qt_app.h"
#include "support/scoped_tz.h"
#include "ui/chart/chart_widget.h"
#include "ui/print/print_pages.h"

namespace zk {
namespace {

constexpr double kNoon = 45800.5;
constexpr double kSecond = 1.0 / 86400;

// The texts of the element's picture, in drawing order.
QStringList Texts(const TPPCChart& chart) {
  QStringList out;
  for (const test::TPaintMark& m : test::SnapshotMarks(chart))
    if (m.kind == test::TPaintMark::Text && !m.text.trimmed().isEmpty()) out << m.text;
  return out;
}

// The seconds after noon of the times ("hh:mm:ss") among the texts.
std::vector<int> Seconds(const QStringList& texts) {
  static const QRegularExpression hms("^12:(\\d\\d):(\\d\\d)$");
  std::vector<int> out;
  for (const QString& t : texts)
    if (const auto m = hms.match(t); m.hasMatch())
      out.push_back(m.captured(1).toInt() * 60 + m.captured(2).toInt());
  std::sort(out.begin(), out.end());
  return out;
}

// A history of a minute and a half that ends at its newest value, as the
// graphs and the MPX power draw theirs.
struct History {
  ui::ChartWidget chart;
  ui::ChartSeries& line = chart.addSeries(ui::SeriesKind::FastLine);
  int last = -1;
  History() {
    chart.resize(700, 320);
    chart.bottomAxis().setDateTimeFormat("hh:mm:ss");
    chart.leftAxis().setMinMax(-10, 10);
    goOnTo(90);
  }
  // Values up to second s after noon; the window ends there.
  void goOnTo(int s) {
    for (++last; last <= s; ++last) line.addXY(kNoon + last * kSecond, 5 * std::sin(last / 9.0));
    last = s;
    chart.bottomAxis().setMinMax(kNoon + (s - 90) * kSecond, kNoon + s * kSecond);
  }
};

// Under zones of whole and of half hours alike: the times are local ones.
class PrintedChart : public ::testing::TestWithParam<const char*> {};

TEST_P(PrintedChart, LaidOutAgainItShowsTheMomentItWasMadeAt) {
  test::qtApp();
  const test::ScopedTz zone(GetParam());
  History h;
  TPPCChart element(&h.chart, 3);
  ASSERT_TRUE(element.HasSnapshot());
  const QStringList then = Texts(element);
  const std::vector<int> times = Seconds(then);
  ASSERT_GE(times.size(), 3u) << then.join(" | ").toStdString();
  EXPECT_GE(times.front(), 0);
  EXPECT_LE(times.back(), 90);

  // A quarter of a minute later the chart runs to 12:01:45.
  h.goOnTo(105);
  // Laid out for a portrait sheet's room: narrower and higher.
  ASSERT_TRUE(element.TakeAt(QSize(480, 600)));
  const std::vector<int> portrait = Seconds(Texts(element));
  ASSERT_FALSE(portrait.empty());
  EXPECT_GE(portrait.front(), 0) << Texts(element).join(" | ").toStdString();
  EXPECT_LE(portrait.back(), 90) << Texts(element).join(" | ").toStdString();
  // Back to the room it was made for: the same picture as then.
  ASSERT_TRUE(element.TakeAt(QSize(700, 320)));
  EXPECT_EQ(Texts(element), then);
  // The chart itself shows its own moment.
  h.chart.replotNow();
  const std::vector<int> live = Seconds(h.chart.bottomAxis().tickLabels());
  ASSERT_FALSE(live.empty());
  EXPECT_GT(live.back(), 90) << h.chart.bottomAxis().tickLabels().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Zones, PrintedChart, ::testing::Values("UTC0", "<-0330>3:30"));

}  // namespace
}  // namespace zk
