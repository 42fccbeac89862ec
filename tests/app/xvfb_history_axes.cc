// The time axes of the loudness window and of the graphs tab in the running
// program, maximized on a small and a large screen, against the simulated
// receiver: live each ends now (the loudness window's 65 seconds, the
// graphs tab's span with Auto Fit's 5 % at each end), and once a short
// recording, made with the strip's REC button, is replayed (Replay, its
// Open dialog, the replay's Play button), each shows the recording's time,
// not the minute after its first value nor live time. The screens go to
// snapshots/history_axes_<screen>/. Skipped where Xvfb, openbox or xdotool
// is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "driven_program.h"

namespace {
namespace history_axes {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ByName;
using zk::test::kXDeadline;
using zk::test::WaitUntil;

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kLoudnessSpan = 65 * kSecond;
// The graphs tab fits its window (the span its slider sets) by the
// extremes: 5 % of it more at each end.
constexpr double kGraphsMargin = 0.05;
// How long the recording runs.
constexpr double kRecordSeconds = 15;
// Looked at once the replay has drawn this much of the recording.
constexpr double kReplayedSeconds = 8;

// What the driver says of a chart's time axis.
struct TAxis {
  double min = NAN, max = NAN, trace = NAN, now = NAN;
  bool record = false, replay = false, playing = false;
  std::string text;  // the answer, for a failure's message
};

TAxis ReadAxis(TDrivenProgram& zk, const std::string& chart) {
  TAxis a;
  for (const std::string& l : zk.answer("axis " + chart)) {
    a.text += l + "\n";
    std::istringstream in(l);
    std::string kind;
    in >> kind;
    if (kind == "axis") in >> a.min >> a.max;
    if (kind == "trace") in >> a.trace;
    if (kind == "now") in >> a.now;
    if (kind == "record") in >> a.record;
    if (kind == "replay") in >> a.replay >> a.playing;
  }
  return a;
}

// The chart's window: its axis without the graphs tab's margins.
std::pair<double, double> Window(const TAxis& a, double margin) {
  const double pad = (a.max - a.min) * margin / (1 + 2 * margin);
  return {a.min + pad, a.max - pad};
}

std::optional<ScreenPoint> Where(TDrivenProgram& zk, const std::string& name) {
  for (const std::string& l : zk.answer("where " + name)) {
    std::istringstream in(l);
    std::string kind;
    ScreenPoint p{};
    if (in >> kind >> p.x >> p.y && kind == "at") return p;
  }
  return std::nullopt;
}

// Until the chart draws a trace that holds (t lies within its bounds); the
// last reading.
TAxis WaitForTrace(TDrivenProgram& zk, const std::string& chart, double from, double to) {
  TAxis a;
  WaitUntil(
      [&] {
        a = ReadAxis(zk, chart);
        return a.trace >= from && a.trace <= to;
      },
      kXDeadline, 200ms);
  return a;
}

std::string Clock(double t) {
  const int64_t s = std::llround((t - std::floor(t)) * 86400.0);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
  return buf;
}

// The window of a reading ends within slack seconds of t and spans span
// (NaN: the span the user set).
void ExpectWindow(const TAxis& a, double margin, double span, double t, double slack,
                  const std::string& what) {
  const auto [start, end] = Window(a, margin);
  EXPECT_NEAR(end, t, slack * kSecond)
      << what << ": the window ends at " << Clock(end) << ", not near " << Clock(t) << "\n"
      << a.text;
  if (!std::isnan(span)) {
    EXPECT_NEAR(end - start, span, 0.05 * kSecond) << what << "\n" << a.text;
  }
}

void CheckScreen(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  XServer& x = *zk.x;
  const fs::path snaps = SnapshotFolder("history_axes_" + screen);
  zk.answer("places");
  zk.answer("visit show all", 120s);

  // Live: each window ends now.
  zk.answer("look Loudness", 60s);
  TAxis a = WaitForTrace(zk, "chLoudness", zk::NowLocal() - 60 * kSecond, zk::NowLocal() + 60 * kSecond);
  ASSERT_FALSE(std::isnan(a.trace)) << "no loudness trace live\n" << a.text;
  ExpectWindow(a, 0, kLoudnessSpan, a.now, 2, "the loudness window live");
  x.shot(snaps / "loudness_live.png");
  zk.answer("visit tab Graphs", 120s);
  a = WaitForTrace(zk, "chGraphs", zk::NowLocal() - 60 * kSecond, zk::NowLocal() + 60 * kSecond);
  ASSERT_FALSE(std::isnan(a.trace)) << "no trace on the graphs tab live\n" << a.text;
  ExpectWindow(a, kGraphsMargin, NAN, a.now, 2, "the graphs tab live");
  x.shot(snaps / "graphs_live.png");

  // A recording of fifteen seconds with the strip's REC button.
  const fs::path recording = x.dir.path() / "axes.zrs", part = x.dir.path() / "axes(0).zrs";
  const std::optional<ScreenPoint> rec = Where(zk, "btnRecord");
  ASSERT_TRUE(rec.has_value()) << "no REC button shown";
  const zk::test::XSearch saveAs = ByName("^Save As"), open = ByName("^Open");
  const double recStart = zk::NowLocal();
  const std::string save = ClickForWindow(
      x, [&] { return ClickMain(x, *rec); }, saveAs);
  ASSERT_FALSE(save.empty()) << "REC opened no Save As dialog";
  ASSERT_TRUE(TypeIntoFileDialog(x, save, saveAs, recording.string()));
  // The recording runs its time: the scenario itself.
  ASSERT_TRUE(
      WaitUntil([&] { return fs::exists(part) && (zk::NowLocal() - recStart) / kSecond >= kRecordSeconds; },
                kXDeadline, 200ms));
  ASSERT_TRUE(ReadAxis(zk, "chGraphs").record) << "no recording";
  ASSERT_TRUE(ClickMain(x, *rec));
  ASSERT_TRUE(WaitUntil([&] { return !ReadAxis(zk, "chGraphs").record; })) << "the recording did not stop";
  const double recEnd = zk::NowLocal();

  // Its replay, watched in the compact view: Replay, the recording chosen
  // in the Open dialog, Play.
  zk.answer("visit show all", 120s);
  zk.answer("look Loudness", 60s);
  const std::optional<ScreenPoint> replay = Where(zk, "btnReplay");
  ASSERT_TRUE(replay.has_value()) << "no Replay button shown";
  const std::string opened = ClickForWindow(
      x, [&] { return ClickMain(x, *replay); }, open);
  ASSERT_FALSE(opened.empty()) << "Replay opened no Open dialog";
  ASSERT_TRUE(TypeIntoFileDialog(x, opened, open, part.string()));
  ASSERT_TRUE(WaitUntil([&] { return ReadAxis(zk, "chLoudness").replay; })) << "no replay mode";
  std::optional<ScreenPoint> play;
  ASSERT_TRUE(WaitUntil([&] { return (play = Where(zk, "btnRepPlay")).has_value(); })) << "no Play button";
  ASSERT_TRUE(ClickMain(x, *play) && x.xdo("mousemove 5 5"));
  const std::string recorded = " (the recording ran from " + Clock(recStart) + " to " + Clock(recEnd) + ")\n";
  // The loudness window while the recording plays: its window ends at the
  // recording's newest moment.
  a = WaitForTrace(zk, "chLoudness", recStart + kReplayedSeconds * kSecond, recEnd + kSecond);
  ASSERT_TRUE(a.trace >= recStart - kSecond && a.trace <= recEnd + kSecond)
      << "the loudness window drew nothing of the recording" << recorded << a.text;
  EXPECT_TRUE(a.replay);
  EXPECT_GE(a.max, a.trace - kSecond) << a.text;
  EXPECT_LE(a.max, recEnd + kSecond) << "the loudness window shows " << Clock(a.max) << recorded << a.text;
  EXPECT_NEAR(a.max - a.min, kLoudnessSpan, 0.05 * kSecond) << a.text;
  x.shot(snaps / "loudness_replay.png");
  // The graphs tab, during the replay or once it has played through: its
  // window ends at the recording's newest moment (Auto Fit's margin after it).
  zk.answer("visit tab Graphs", 120s);
  a = WaitForTrace(zk, "chGraphs", recStart - kSecond, recEnd + kSecond);
  ASSERT_TRUE(a.trace >= recStart - kSecond && a.trace <= recEnd + kSecond)
      << "the graphs tab drew nothing of the recording" << recorded << a.text;
  EXPECT_TRUE(a.replay);
  const double end = Window(a, kGraphsMargin).second;
  EXPECT_GE(end, a.trace - kSecond) << a.text;
  EXPECT_LE(end, recEnd + kSecond) << "the graphs tab shows " << Clock(end) << recorded << a.text;
  x.shot(snaps / "graphs_replay.png");

  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

}  // namespace history_axes

TEST(ProgramUnderXHistoryAxes, LoudnessAndGraphsFollowTheTraceLiveAndInAReplayAt1024x700) {
  history_axes::CheckScreen("1024x700");
}

TEST(ProgramUnderXHistoryAxes, LoudnessAndGraphsFollowTheTraceLiveAndInAReplayAt1600x1000) {
  history_axes::CheckScreen("1600x1000");
}

}  // namespace
