// The four windows live over the receiver chain: the store's pushes reach
// them in the program's order and they draw what the receiver measures.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "support/band_without_rds.h"
#include "support/qt_app.h"
#include "support/record_then_replay.h"
#include "support/shell_run.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/chart/chart_routines.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_main.h"
#include "views/tab_host.h"
#include "views/tabs/mpx/tab_mpx.h"

namespace zk::test {
namespace {

TEST(MiniWindowsLive, ReadingsAndHistoriesFollowTheReceiver) {
  qtApp();
  THostChainOptions o;
  o.Device.stations = BandWithoutRds();
  TabHost host(o);
  host.resize(1100, 300);
  auto main = ui::makeFormPtr<views::TsmdimMain>(&host, &host, host.clock());
  auto hist = ui::makeFormPtr<views::TsmdimMPXHist>(&host, &host, host.clock());
  auto power = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, host.clock());
  auto mpath = ui::makeFormPtr<views::TsmdimMultipath>(&host, &host, host.clock());
  int x = 0;
  for (ui::TMiniWindow* w :
       std::initializer_list<ui::TMiniWindow*>{main.get(), power.get(), hist.get(), mpath.get()}) {
    w->setGeometry(x, 0, 260, 200);
    x += 265;
  }
  host.Host(app::smMain, main.get());
  host.Host(app::smMPXHist, hist.get());
  host.Host(app::smMPXPower, power.get());
  host.Host(app::smMultipath, mpath.get());
  host.show();
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  host.RunFor(15000);
  ASSERT_TRUE(host.GetDataSettled());
  // The MPX power history starts after its first minute.
  for (views::TMiniHistoryWindow* w :
       std::initializer_list<views::TMiniHistoryWindow*>{hist.get(), power.get(), mpath.get()})
    EXPECT_GT(w->Fetches(), 0) << w->objectName().toStdString();
  for (views::TMiniHistoryWindow* w :
       std::initializer_list<views::TMiniHistoryWindow*>{hist.get(), mpath.get()})
    EXPECT_GT(w->Series()->count(), 0u) << w->objectName().toStdString();
  EXPECT_NE(main->FindLedFormByID(104)->findChild<QLabel*>("lbNow")->text(), "");
  for (ui::TMiniWindow* w :
       std::initializer_list<ui::TMiniWindow*>{main.get(), power.get(), hist.get(), mpath.get()})
    if (auto* h = dynamic_cast<views::TMiniHistoryWindow*>(w)) h->Chart()->replotNow();
  saveSnapshot(host, "mini", "live_four_windows");
  host.Stop();
}

constexpr double kOneSecond = 1.0 / 86400.0;

// The seconds of the day of every "hh:mm:ss" word on a page of a PDF below
// the page's information table (the chart's time labels and its marker's
// time), and its pixels at 96 dpi.
struct TPrintedPowerPage {
  std::vector<int> seconds;
  QImage picture;
  double headerBottom = 0;  // in points
};
TPrintedPowerPage ReadPrintedPowerPage(const std::string& pdf, int page, const std::filesystem::path& png) {
  TPrintedPowerPage out;
  const std::string n = std::to_string(page);
  const std::string xml = run("pdftotext -f " + n + " -l " + n + " -bbox '" + pdf + "' -");
  static const QRegularExpression word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  static const QRegularExpression hms(R"(^(\d\d):(\d\d):(\d\d)$)");
  struct W {
    double y0, y1;
    QString text;
  };
  std::vector<W> words;
  for (auto it = word.globalMatch(QString::fromStdString(xml)); it.hasNext();) {
    const auto m = it.next();
    words.push_back({m.captured(2).toDouble(), m.captured(4).toDouble(), m.captured(5)});
    if (words.back().text == "Date:") out.headerBottom = std::max(out.headerBottom, words.back().y1);
  }
  for (const W& w : words)
    if (const auto m = hms.match(w.text); m.hasMatch() && w.y0 > out.headerBottom)
      out.seconds.push_back(m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 +
                            m.captured(3).toInt());
  const std::string prefix = (png.parent_path() / png.stem()).string();
  run("pdftoppm -r 96 -f " + n + " -l " + n + " -singlefile -png '" + pdf + "' '" + prefix + "'");
  out.picture.load(QString::fromStdString(png.string()));
  return out;
}

// Pixels of a colour (each channel within 48) below a row.
int ColourPixelCount(const QImage& img, QColor c, int fromRow) {
  int n = 0;
  for (int y = std::max(0, fromRow); y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      n += std::abs(p.red() - c.red()) <= 48 && std::abs(p.green() - c.green()) <= 48 &&
           std::abs(p.blue() - c.blue()) <= 48;
    }
  return n;
}

// The MPX power's axes follow its trace, in the mini window and on the MPX
// tab's page alike, through what moves them in the program: the empty
// channel the program starts on (its noise lies far above a station's
// power), a retune to a station (the measurement starts anew: a minute
// without a power value, then one value every ten seconds), the page
// printed with the first value of the new station, and the replay of a
// recording made earlier.
TEST(MiniWindowsLive, PowerAxesFollowTheTraceThroughRetunePrintAndReplay) {
  qtApp();
  THostChainOptions o;
  o.Shell.FreqKHz = 87000;
  TabHost host(o);
  host.resize(1000, 600);
  auto power = ui::makeFormPtr<views::TsmdimMPXPower>(&host, &host, host.clock());
  auto mpx = ui::makeFormPtr<views::TtbMPX>(&host, &host, host.clock());
  power->setGeometry(0, 0, 260, 200);
  mpx->setGeometry(0, 200, 1000, 400);
  host.Host(app::smMPXPower, power.get());
  host.Host(app::tbMPX, mpx.get());
  host.show();
  mpx->hide();  // as in the program: the tab prints without having been shown
  host.Start();
  const ui::ChartAxis& time = power->Chart()->bottomAxis();
  const ui::ChartAxis& level = power->Chart()->leftAxis();
  const TCustomSignalHistory& history = host.FindSig(105)->History();
  auto samples = [&] { return history.GetSamplesCount(TSignalType::stRAW); };
  // The mini window's time axis spans its minute up to t (a date-time).
  auto windowEndsNear = [&](double t, double slackSeconds, const char* when) {
    EXPECT_NEAR(time.maximum(), t, slackSeconds * kOneSecond) << when;
    EXPECT_NEAR(time.maximum() - time.minimum(), 60 * kOneSecond, 0.01 * kOneSecond) << when;
  };

  // The empty channel, until its power is measured: its noise stretches the
  // level axis.
  for (int64_t t = 0; t < 120000 && samples() < 2; t += 1000) host.RunFor(1000);
  ASSERT_GE(samples(), 2) << "no MPX power on the empty channel";
  power->UpdateSignal(true);
  const double noise = history.MaxY();
  ASSERT_GT(noise, 12.0) << "the empty channel's power lies within the window's own range";
  EXPECT_GT(level.maximum(), noise);
  windowEndsNear(host.NowDateTime(), 1.0, "the empty channel");

  // The retune: the level axis leaves the noise with it, and once the new
  // station's statistics come (no power value for a minute yet) the window
  // shows their time.
  host.SetFreq(9850);
  host.RunFor(100);
  EXPECT_EQ(samples(), 0);
  EXPECT_EQ(power->Series()->count(), 0u);
  EXPECT_EQ(level.minimum(), -12.0) << "the level axis right after the retune";
  EXPECT_EQ(level.maximum(), 12.0) << "the level axis right after the retune";
  for (int64_t t = 0; t < 10000 && host.FindAP(105)->LastEntry == 0.0; t += 100) host.RunFor(100);
  ASSERT_NE(host.FindAP(105)->LastEntry, 0.0) << "no statistics after the retune";
  host.RunFor(200);
  windowEndsNear(host.NowDateTime(), 1.0, "the new station's first statistics");
  power->Chart()->replotNow();
  saveSnapshot(*power, "mini", "live_power_after_retune");

  // The new station's first power value: the window draws it when it next
  // fetches the history, within its throttle's ten seconds (the next value
  // comes ten seconds after the first).
  for (int64_t t = 0; t < 120000 && samples() < 1; t += 100) host.RunFor(100);
  ASSERT_EQ(samples(), 1) << "no power value on the new station";
  const int fetches = power->Fetches();
  for (int64_t t = 0; t < 10500 && power->Fetches() == fetches && samples() == 1; t += 100) host.RunFor(100);
  ASSERT_GT(power->Fetches(), fetches);
  if (samples() == 1) {
    EXPECT_EQ(power->Series()->count(), 1u) << "the first power value";
    windowEndsNear(host.NowDateTime(), 1.0, "the first power value");
  }
  power->Chart()->replotNow();
  saveSnapshot(*power, "mini", "live_power_first_value");

  // The MPX tab printed with the first value drawn: the trace, and a
  // minute's window up to the print's time.
  if (samples() > 1) {  // the second value came first: a retune starts the next lone one
    host.SetFreq(9850);
    host.RunFor(100);
    for (int64_t t = 0; t < 120000 && samples() < 1; t += 100) host.RunFor(100);
  }
  ASSERT_EQ(samples(), 1);
  TempDir dir;
  const std::string pdf = dir.str("mpx_power.pdf");
  host.pdfFile = QString::fromStdString(pdf);
  const double printedAt = host.NowDateTime();
  mpx->findChild<QPushButton*>("btnPrintMPXPower")->click();
  EXPECT_TRUE(host.printed);
  EXPECT_EQ(ui::GetSeriesByTag(*mpx->PowerChart(), views::kPowerTag, false)->count(), 1u);
  if (haveTool("pdftotext") && haveTool("pdftoppm")) {
    const std::filesystem::path png = snapshotDir("views") / "mpx_power_printed_first_value.png";
    const TPrintedPowerPage page = ReadPrintedPowerPage(pdf, 2, png);
    ASSERT_FALSE(page.picture.isNull());
    const int now = int(std::lround(std::fmod(printedAt, 1.0) * 86400.0));
    ASSERT_GE(page.seconds.size(), 2u) << "no time labels on the page";
    for (int s : page.seconds) {
      EXPECT_GE(s, now - 61) << "a time before the printed minute; printed at " << now;
      EXPECT_LE(s, now + 1) << "a time after the print; printed at " << now;
    }
    // The trace in the meter's colour (0x0080FF: orange) below the header:
    // its one value a dot that can be seen (a pixel or two is lost on paper).
    EXPECT_GE(ColourPixelCount(page.picture, QColor(255, 128, 0), int(page.headerBottom * 96 / 72)), 9)
        << "no trace on the printed page";
  }

  // A recording of a few seconds, live going on for half a minute after it,
  // then its replay: the window shows the recording's time.
  const TRecordedReplay rec = RecordThenReplay(host, dir, "power.zrs");
  ASSERT_FALSE(rec.part.empty());
  ASSERT_TRUE(rec.playing);
  const double recStart = rec.start, recEnd = rec.end;
  for (int64_t t = 0; t < 4000 && host.Core().GetReplayPlaying(); t += 100) host.RunFor(100);
  const double replayed = host.FindAP(105)->LastEntry;
  ASSERT_GE(replayed, recStart) << "no statistics of the recording";
  ASSERT_LE(replayed, recEnd);
  EXPECT_GE(time.maximum(), recStart) << "the live window during the replay";
  EXPECT_LE(time.maximum(), recEnd + kOneSecond) << "the live window during the replay";
  power->Chart()->replotNow();
  saveSnapshot(*power, "mini", "live_power_replay");
  host.Chain().Shell().ToggleReplay("");
  host.Stop();
}

// The loudness window's time axis follows its traces, and so do those of
// the MPX history and multipath windows: at start each spans its window up
// to now, live it ends at the newest value (not a young history's first
// value plus the window, which runs past now), and in the replay of a
// recording made earlier it shows the recording's time.
TEST(MiniWindowsLive, LoudnessAndHistoryAxesFollowTheTraceLiveAndInAReplay) {
  qtApp();
  THostChainOptions o;
  o.Device.stations = BandWithoutRds();
  TabHost host(o);
  host.resize(800, 220);
  auto loud = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, host.clock());
  auto hist = ui::makeFormPtr<views::TsmdimMPXHist>(&host, &host, host.clock());
  auto mpath = ui::makeFormPtr<views::TsmdimMultipath>(&host, &host, host.clock());
  loud->setGeometry(0, 0, 260, 210);
  hist->setGeometry(265, 0, 260, 200);
  mpath->setGeometry(530, 0, 260, 200);
  host.Host(app::smLoudness, loud.get());
  host.Host(app::smMPXHist, hist.get());
  host.Host(app::smMultipath, mpath.get());
  host.show();
  struct Window {
    const char* name;
    ui::ChartWidget* chart;
    double span;
    int meterId;  // of the trace the window draws (the loudness window's long-term one)
    std::function<void()> update;
  } windows[] = {
      {"loudness", loud->Chart(), 65 * kOneSecond, 122, [&] { loud->UpdateSignal(true); }},
      {"MPX history", hist->Chart(), 20 * kOneSecond, 104, [&] { hist->UpdateSignal(true); }},
      {"multipath", mpath->Chart(), 20 * kOneSecond, 113, [&] { mpath->UpdateSignal(true); }},
  };
  auto samples = [&](const Window& w) {
    return host.FindSig(w.meterId)->History().GetSamplesCount(TSignalType::stRAW);
  };
  auto lastSample = [&](const Window& w) {
    const TCustomSignalHistory& h = host.FindSig(w.meterId)->History();
    return h.GetSample(h.GetSamplesCount(TSignalType::stRAW) - 1, TSignalType::stRAW)->X;
  };
  // Each window's time axis spans its window and ends within slack of t.
  auto windowsEndNear = [&](auto endOf, double slackSeconds, const char* when) {
    for (const Window& w : windows) {
      const ui::ChartAxis& time = w.chart->bottomAxis();
      EXPECT_NEAR(time.maximum(), endOf(w), slackSeconds * kOneSecond) << w.name << ", " << when;
      EXPECT_NEAR(time.maximum() - time.minimum(), w.span, 0.01 * kOneSecond) << w.name << ", " << when;
    }
  };
  // Before any value: the window up to now, not one at midnight of 1899.
  windowsEndNear([](const Window&) { return NowLocal(); }, 120, "at start");
  host.Start();
  for (int64_t t = 0; t < 5000 && !host.GetAppReady(); t += 50) host.RunFor(50);
  ASSERT_TRUE(host.GetAppReady());
  for (int64_t t = 0; t < 10000 && samples(windows[0]) < 20; t += 100) host.RunFor(100);
  host.RunFor(5000);
  for (const Window& w : windows) {
    ASSERT_GT(samples(w), 0) << w.name;
    w.update();
  }
  // Young histories (some seconds of their windows): each window ends now.
  windowsEndNear([&](const Window&) { return host.NowDateTime(); }, 1.0, "young histories");
  loud->Chart()->replotNow();
  saveSnapshot(*loud, "mini", "live_loudness_young");

  // A recording of a few seconds, live going on for half a minute after it,
  // then its replay: the windows show the recording's time, from its first
  // values on, which the opened replay shows before it plays.
  // A window whose trace holds the recording's values shows their time.
  auto showsTheRecording = [&](const Window& w, const TRecordedReplay& rec, const char* when) {
    ASSERT_GE(lastSample(w), rec.start) << w.name << ": no values of the recording " << when;
    ASSERT_LE(lastSample(w), rec.end) << w.name << " " << when;
    const ui::ChartAxis& time = w.chart->bottomAxis();
    EXPECT_GE(time.maximum(), rec.start) << w.name << ": a live window " << when;
    EXPECT_LE(time.maximum(), rec.end + kOneSecond)
        << w.name << ": a live window " << when << ", ending " << (time.maximum() - rec.end) * 86400.0
        << " s after the recording";
    EXPECT_NEAR(time.maximum() - time.minimum(), w.span, 0.01 * kOneSecond) << w.name << " " << when;
  };
  TempDir dir;
  std::vector<std::string> shownOpened;
  const TRecordedReplay rec = RecordThenReplay(
      host, dir, "loudness.zrs",
      [&] {
        for (const Window& w : windows) w.update();
        windowsEndNear([&](const Window&) { return host.NowDateTime(); }, 1.0, "live before the replay");
      },
      [&](const TRecordedReplay& opened) {
        for (const Window& w : windows)
          if (samples(w) > 0) {
            showsTheRecording(w, opened, "in the replay opened, before it plays");
            shownOpened.push_back(w.name);
          }
        loud->Chart()->replotNow();
        saveSnapshot(*loud, "mini", "live_loudness_replay_opened");
      });
  ASSERT_FALSE(rec.part.empty());
  ASSERT_TRUE(rec.playing);
  // The opened replay hands its first chunk on at once: its statistics
  // reach the loudness window and the MPX history before it plays.
  EXPECT_EQ(shownOpened, (std::vector<std::string>{"loudness", "MPX history"}))
      << "the windows with the replay's first values before it plays";
  // Checked once a window's trace has held the recording's values for two
  // steps: its own updates (at most every 100 ms) have drawn them by then.
  int replayed[std::size(windows)] = {};
  for (int64_t t = 0; t < 4000 && host.Core().GetReplayPlaying(); t += 100) {
    host.RunFor(100);
    for (size_t i = 0; i < std::size(windows); ++i) {
      const Window& w = windows[i];
      if (samples(w) == 0 || ++replayed[i] < 2) continue;
      showsTheRecording(w, rec, "during the replay");
    }
  }
  for (size_t i = 0; i < std::size(windows); ++i)
    EXPECT_GE(replayed[i], 2) << windows[i].name << ": no values during the replay";
  for (const Window& w : windows) w.update();
  windowsEndNear([&](const Window& w) { return lastSample(w); }, 1.0, "after the replay");
  for (const Window& w : windows) w.chart->replotNow();
  saveSnapshot(host, "mini", "live_history_windows_replay");
  saveSnapshot(*loud, "mini", "live_loudness_replay");
  host.Chain().Shell().ToggleReplay("");
  host.Stop();
}

}  // namespace
}  // namespace zk::test
