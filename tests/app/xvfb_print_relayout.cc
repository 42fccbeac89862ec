// The print preview lays its charts out again whenever the paper changes,
// and they stay the charts of the moment the Print command ran. In the
// running program the preview is printed to a PDF at once; a quarter of a
// minute later "Portrait" is chosen and it is printed again (the name typed
// without ".pdf"); then "Setup" chooses an A5 sheet in the PDF printer's
// page set-up and it is printed a third time. The time axes of the graphs
// and the MPX power stay within the span they printed first, and the
// readings over the charts (the measures' durations, the markers) are the
// same three times; the last file is A5. The program says nothing on its
// standard error meanwhile. Skipped where Xvfb, openbox, xdotool or
// poppler's tools are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "program_under_x.h"

// Its own namespace: the checks under X are compiled together.
namespace print_relayout {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitUntil;

// The band scan tab's "Print" while the main window has its first-start
// size, and in the print preview (which opens at its smallest size, its
// client area's coordinates): "Print", "Portrait" and the printer's "Setup".
constexpr ScreenPoint kBandScanPrint{1225, 266};
constexpr ScreenPoint kPreviewPrint{643, 493}, kPreviewPortrait{484, 178}, kPreviewSetup{626, 66};

// The preview's pages as the print command makes them; the three whose
// charts carry times or readings of the moment.
const std::vector<std::string> kTitles = {"Graphs", "MPX Deviation", "MPX Power"};

// "Print" in the preview, name typed into "Print to File"; the file
// written (name + ".pdf" where name has no extension) once poppler reads its
// page count, "" when none came.
fs::path PrintToPdf(const XServer& x, const std::string& preview, const fs::path& typed) {
  const zk::test::XSearch saveDialog = ByName("^Print to File");
  const std::string save = ClickForWindow(
      x, [&] { return ClickIn(x, preview, kPreviewPrint.x, kPreviewPrint.y); }, saveDialog);
  if (save.empty() || !TypeIntoFileDialog(x, save, saveDialog, typed.string())) return {};
  const fs::path pdf = typed.has_extension() ? typed : fs::path(typed.string() + ".pdf");
  const bool whole = WaitUntil(
      [&] {
        return !CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null | awk '/^Pages:/ { print $2 }'")
                    .empty();
      },
      60s, 200ms);
  return whole ? pdf : fs::path();
}

// What a printed page with one of the titles shows of its moment.
struct TPrintedMoment {
  std::string printedAt;              // the "Date:" cell's time
  std::vector<int> times;             // the chart's times, seconds of the day, ascending
  std::vector<std::string> readings;  // durations and markers over the chart
};

TPrintedMoment ReadPage(const fs::path& pdf, const std::string& title) {
  TPrintedMoment m;
  const std::string pages =
      CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null | awk '/^Pages:/ { print $2 }'");
  for (int page = 1; page <= std::atoi(pages.c_str()); ++page) {
    const std::string n = std::to_string(page);
    const std::string text = CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -");
    if (text.rfind(title + "\n", 0) != 0) continue;
    static const std::regex date(R"(Date:\s+(\d\d:\d\d:\d\d),)");
    static const std::regex time(R"((\d\d):(\d\d):(\d\d)(?![,\d]))");
    // (Rows of the legend lie side by side or one below the other by the
    // sheet's width: the readings are taken by their own words.)
    static const std::regex reading(R"((Measure Duration:\d\d:\d\d:\d\d|Marker\w*: X=[^,\s]+, Y=[-\d.]+))");
    std::smatch d;
    if (std::regex_search(text, d, date)) m.printedAt = d[1];
    // The chart's texts follow the information table.
    const size_t chart = d.empty() ? 0 : size_t(d.position(0) + d.length(0));
    const std::string below = text.substr(chart);
    for (auto it = std::sregex_iterator(below.begin(), below.end(), time); it != std::sregex_iterator(); ++it)
      m.times.push_back(std::stoi((*it)[1]) * 3600 + std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]));
    std::sort(m.times.begin(), m.times.end());
    for (auto it = std::sregex_iterator(text.begin(), text.end(), reading); it != std::sregex_iterator();
         ++it)
      m.readings.push_back((*it)[1]);
    return m;
  }
  return m;
}

std::string Joined(const std::vector<std::string>& v) {
  std::string out;
  for (const std::string& s : v) out += (out.empty() ? "" : " | ") + s;
  return out;
}

// The pages of again show what those of first showed: the same print time,
// the same readings over the charts, and time axes that span the same
// moments (laid out for another sheet, an axis may take other steps: no
// time beyond the first print's by more than a step of its labels).
void ExpectTheSameMoment(const fs::path& first, const fs::path& again) {
  SCOPED_TRACE(again.filename().string());
  for (const std::string& title : kTitles) {
    SCOPED_TRACE(title);
    const TPrintedMoment then = ReadPage(first, title), now = ReadPage(again, title);
    ASSERT_FALSE(then.printedAt.empty()) << "no page \"" << title << "\" in " << first;
    EXPECT_EQ(now.printedAt, then.printedAt);
    EXPECT_EQ(Joined(now.readings), Joined(then.readings));
    if (then.times.size() < 2) continue;
    ASSERT_FALSE(now.times.empty());
    const int step = then.times[1] - then.times[0];
    EXPECT_GE(now.times.front(), then.times.front() - step);
    EXPECT_LE(now.times.back(), then.times.back() + step);
  }
}

TEST(ProgramUnderXPrint, APreviewLaidOutAgainLaterPrintsTheChartsOfItsMoment) {
  TProgramUnderX p({"pdftotext", "pdfinfo"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("print_relayout");
  // A minute of readings, so that the MPX power's measure has begun.
  ASSERT_TRUE(WaitForLiveReceiver(x, run.wid, 60));

  ASSERT_TRUE(ShowPage(x, kBandScanTab));
  const zk::test::XSearch previewWindow = ByName("^Print Preview");
  const std::string preview = ClickForWindow(
      x, [&] { return ClickMain(x, kBandScanPrint); }, previewWindow);
  ASSERT_FALSE(preview.empty());
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForSettledPicture(x, preview, "", x.dir.path() / "preview.png"));
  const fs::path first = PrintToPdf(x, preview, home / "first.pdf");
  ASSERT_FALSE(first.empty()) << "no first PDF";

  // A quarter of a minute after it opened: "Portrait".
  std::this_thread::sleep_until(opened + 15s);
  ASSERT_TRUE(ClickIn(x, preview, kPreviewPortrait.x, kPreviewPortrait.y));
  ASSERT_GT(
      WaitForPictureChange(x, preview, "", x.dir.path() / "preview.png", x.dir.path() / "portrait.png", 1000),
      1000);
  ASSERT_TRUE(WaitForSettledPicture(x, preview, "", x.dir.path() / "portrait.png"));
  x.shot(snaps / "preview_portrait.png");
  const fs::path portrait = PrintToPdf(x, preview, home / "portrait");
  ASSERT_EQ(portrait, home / "portrait.pdf") << "Print to File gave the name typed without .pdf none";
  EXPECT_NE(CommandOutput("pdfinfo '" + portrait.string() + "'").find("595 x 842 pts"), std::string::npos);
  ExpectTheSameMoment(first, portrait);
  EXPECT_GE(ReadPage(first, "MPX Power").times.size(), 3u) << "the MPX power page has no time axis";
  EXPECT_FALSE(ReadPage(first, "MPX Power").readings.empty()) << "the MPX power page has no readings";

  // The PDF printer's page set-up: A5 (typed into its paper list), OK.
  const zk::test::XSearch setupWindow = ByName("^Page Setup");
  const std::string setup = ClickForWindow(
      x, [&] { return ClickIn(x, preview, kPreviewSetup.x, kPreviewSetup.y); }, setupWindow);
  ASSERT_FALSE(setup.empty()) << "Setup showed no page set-up";
  ASSERT_TRUE(WaitForReadyWindow(x, setup));
  x.shot(snaps / "page_setup.png");
  ASSERT_TRUE(x.xdo("type --delay 50 A5"));
  ASSERT_TRUE(x.answersPing(setup, zk::test::kXDeadline));
  ASSERT_TRUE(x.xdo("key Return"));
  ASSERT_TRUE(WaitForNoWindow(x.display, setupWindow));
  ASSERT_TRUE(WaitForSettledPicture(x, preview, "", x.dir.path() / "a5.png"));
  x.shot(snaps / "preview_a5.png");
  const fs::path a5 = PrintToPdf(x, preview, home / "a5.pdf");
  ASSERT_FALSE(a5.empty()) << "no A5 PDF";
  EXPECT_NE(CommandOutput("pdfinfo '" + a5.string() + "'").find("420 x 595 pts (A5)"), std::string::npos)
      << CommandOutput("pdfinfo '" + a5.string() + "'");
  ExpectTheSameMoment(first, a5);

  ASSERT_TRUE(WaitForReadyWindow(x, preview));
  ASSERT_TRUE(x.xdo("key Escape"));
  EXPECT_TRUE(WaitForNoWindow(x.display, previewWindow));
  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");
}

}  // namespace print_relayout
