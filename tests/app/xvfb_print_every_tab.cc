// Printing every tab in the running program, right after its start: only
// the "BandScan" tab is opened (its "Print" is the way in), so the graphs,
// MPX, FFT, oscilloscope and stereo quality tabs print without ever having
// been shown. The print preview's "Print" writes the pages to a PDF file
// through the save dialog, and poppler's tools read it back: each page's
// text holds its title and its chart's labels, each page's picture has its
// chart, no label is blown up, and no label lies over another or over the
// logo (the MPX and stereo quality pages printed blown up once, and a
// marker's balloon on the oscilloscope page rose over the marker line),
// each chart fills the room between its page's header and its note (laid
// out for the page, not left in the middle of it at the aspect of its
// widget), and the band scan's page names every station of the band by its
// frequency in a balloon; the graphs' and the MPX power's time axes show
// their span up to the print's time (the power's read midnight of 1899
// once, the graphs' the span after their first value). So do they when
// "Portrait" is chosen in the preview before printing: the charts are laid
// out again for that sheet. Skipped where Xvfb, openbox, xdotool or
// poppler's tools are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "program_under_x.h"
#include "sim/station_table.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace zk::test::program;

using zk::test::ActivateWindow;
using zk::test::kXDeadline;
using zk::test::ByName;
using zk::test::WaitForNoWindow;
using zk::test::WaitUntil;

// The band scan tab's "Print" on the screen while the main window has its
// minimum size, and the print preview's "Print" in the dialog (its bottom
// right corner; the dialog opens at its smallest size).
constexpr ScreenPoint kBandScanPrint{1225, 266};
constexpr ScreenPoint kPreviewPrint{643, 493}, kPreviewPortrait{484, 178};

// A word of a page as pdftotext -bbox places it, in points from the page's
// top left.
struct TPdfWord {
  double x0, y0, x1, y1;
  std::string text;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

// The words of one page (counted from 1).
std::vector<TPdfWord> PageWords(const fs::path& pdf, int page) {
  const std::string n = std::to_string(page);
  const std::string xml = CommandOutput("pdftotext -f " + n + " -l " + n + " -bbox '" + pdf.string() + "' -");
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<TPdfWord> words;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]),
                     (*it)[5].str()});
  return words;
}

// How far two boxes lie over each other on the axis where they overlap
// least (0 when they only touch or are apart).
double Overlap(double ax0, double ay0, double ax1, double ay1, double bx0, double by0, double bx1, double by1) {
  const double w = std::min(ax1, bx1) - std::max(ax0, bx0), h = std::min(ay1, by1) - std::max(ay0, by0);
  return std::max(0.0, std::min(w, h));
}

// The smallest box around the pixels of a colour (each channel within 24),
// in the picture's pixels; empty (w 0) when there is none.
struct TPixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int w() const { return x1 - x0 + 1; }
  int h() const { return y1 - y0 + 1; }
};
TPixelBox ColourBox(const TPicture& pic, int r, int g, int b) {
  TPixelBox box{pic.w, pic.h, -1, -1};
  for (int y = 0; y < pic.h; ++y)
    for (int x = 0; x < pic.w; ++x) {
      const uint32_t p = pic.px[size_t(y) * size_t(pic.w) + size_t(x)];
      if (std::abs(int((p >> 16) & 0xFF) - r) <= 24 && std::abs(int((p >> 8) & 0xFF) - g) <= 24 &&
          std::abs(int(p & 0xFF) - b) <= 24) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
      }
    }
  if (box.x1 < 0) return {};
  return box;
}

// The share of pixels that are not white in the rows from top to bottom.
double InkShare(const TPicture& pic, int top, int bottom) {
  long ink = 0, all = 0;
  for (int y = std::max(0, top); y < std::min(pic.h, bottom); ++y)
    for (int x = 0; x < pic.w; ++x, ++all) ink += pic.px[size_t(y) * size_t(pic.w) + size_t(x)] != 0xFFFFFFu;
  return all ? double(ink) / double(all) : 0.0;
}

// What each page must show: its title in the print order, and texts its
// chart always draws (axis labels and readings the tab writes above it).
struct TExpectedPage {
  const char* title;
  std::vector<const char*> texts;
};
const std::vector<TExpectedPage> kPages = {
    {"Graphs", {"RF [dBµV]", "MPX [kHz]"}},
    {"MPX Deviation", {"Total:", "100kHz", "100%"}},
    {"MPX Power", {"-10", "-5"}},
    {"FFT", {"Marker1:", "dBµV", "100 kHz"}},
    {"Oscilloscope", {"Marker1:", "1 ms", "kHz"}},
    {"Stereo Quality", {"-50 kHz", "100"}},
    {"BandScan", {"Scan at:", "MKR:", "95 MHz"}},
};

// The pages whose chart has a time axis, and the seconds it spans in a
// fresh program: the graphs tab's X span and the MPX power's.
struct TTimeSpan {
  const char* title;
  int seconds;
};
constexpr TTimeSpan kTimeSpans[] = {{"Graphs", 180}, {"MPX Power", 60}};

// The picture resolution of the pages: points (1/72 inch) to pixels.
constexpr int kDpi = 96;
constexpr double kPxPerPt = kDpi / 72.0;

// The print run; portrait: "Portrait" is chosen in the preview before
// "Print" (the charts were laid out for the landscape sheet the command
// chose).
void CheckEveryTabPrints(bool portrait) {
  TProgramUnderX p({"pdftotext", "pdftoppm", "pdfinfo"});
  if (!p.skip.empty()) GTEST_SKIP() << p.skip;
  ASSERT_TRUE(p.start("zk.log", {kQtMessagePattern})) << p.failure;
  auto [x, run, home, log] = p.names();
  const fs::path snaps = SnapshotFolder("print_every_tab");

  // The band scan tab, the one tab opened, and its "Print".
  ASSERT_TRUE(ShowPage(x, kBandScanTab));
  const zk::test::XSearch preview = ByName("^Print Preview");
  const std::string dlg = ClickForWindow(x, [&] { return ClickMain(x, kBandScanPrint); }, preview);
  ASSERT_FALSE(dlg.empty());
  ASSERT_TRUE(zk::test::WaitForSettledGeometry(x.display, dlg).has_value());
  ASSERT_TRUE(WaitForSettledPicture(x, dlg, "", x.dir.path() / "preview.png"));
  x.shot(snaps / "preview.png");
  if (portrait) {
    ASSERT_TRUE(ClickIn(x, dlg, kPreviewPortrait.x, kPreviewPortrait.y));
    ASSERT_GT(WaitForPictureChange(x, dlg, "", x.dir.path() / "preview.png", x.dir.path() / "portrait.png", 1000),
              1000);
    ASSERT_TRUE(WaitForSettledPicture(x, dlg, "", x.dir.path() / "portrait.png"));
    x.shot(snaps / "preview_portrait.png");
  }

  // "PDF File" is the printer of a machine without any; "Print" asks for
  // the file.
  const zk::test::XSearch saveDialog = ByName("^Print to File");
  const std::string save = ClickForWindow(
      x, [&] { return ClickIn(x, dlg, kPreviewPrint.x, kPreviewPrint.y); }, saveDialog);
  ASSERT_FALSE(save.empty());
  const fs::path pdf = home / "every_tab.pdf";
  ASSERT_TRUE(TypeIntoFileDialog(x, save, saveDialog, pdf.string()));
  // The pages are written while the dialog waits: the file is whole once
  // poppler reads its page count.
  std::string pages;
  ASSERT_TRUE(WaitUntil(
      [&] {
        pages = CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null | awk '/^Pages:/ { print $2 }'");
        return !pages.empty();
      },
      60s, 200ms))
      << "no PDF was written";
  EXPECT_EQ(pages, std::to_string(kPages.size()));
  EXPECT_NE(CommandOutput("pdfinfo '" + pdf.string() + "'").find(portrait ? "595 x 842 pts" : "842 x 595 pts"),
            std::string::npos);

  // The preview closes; the program ends as at a logout.
  ASSERT_TRUE(WaitForReadyWindow(x, dlg));
  ASSERT_TRUE(x.xdo("key Escape"));
  EXPECT_TRUE(WaitForNoWindow(x.display, preview));
  EXPECT_EQ(EndWithSigterm(run), 0);
  EXPECT_EQ(QtWarnings(run.log), "");

  for (size_t i = 0; i < kPages.size(); ++i) {
    const TExpectedPage& want = kPages[i];
    const int page = int(i) + 1;
    SCOPED_TRACE(std::string("page ") + std::to_string(page) + " \"" + want.title + "\"");
    const std::string n = std::to_string(page);

    // The text: the title first, the note "Page N/M" last, the chart's
    // labels between them.
    const std::string text = CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' -");
    EXPECT_EQ(text.rfind(want.title, 0), 0u) << text;
    EXPECT_NE(text.find("Page " + n + "/" + std::to_string(kPages.size())), std::string::npos) << text;
    EXPECT_NE(text.find("Date:"), std::string::npos) << text;
    for (const char* t : want.texts) EXPECT_NE(text.find(t), std::string::npos) << t << " in:\n" << text;

    // The picture, named by the title for the people who look at it.
    std::string slug = n + "_" + want.title;
    std::replace(slug.begin(), slug.end(), ' ', '_');
    const fs::path prefix = x.dir.path() / ("page" + n);
    CommandOutput("pdftoppm -r " + std::to_string(kDpi) + " -f " + n + " -l " + n + " -singlefile -png '" +
                  pdf.string() + "' '" + prefix.string() + "'");
    const fs::path png = prefix.string() + ".png";
    const TPicture pic = LoadPicture(png);
    ASSERT_TRUE(pic.ok()) << png;
    fs::copy_file(png, snaps / ((portrait ? "portrait_" : "") + slug + ".png"), fs::copy_options::overwrite_existing);

    const std::vector<TPdfWord> words = PageWords(pdf, page);
    ASSERT_FALSE(words.empty());
    // The chart lies between the page's header (title and information
    // table) and its note: the lowest header word and the note's top.
    double headerBottom = 0, noteTop = 1e9;
    for (const TPdfWord& w : words) {
      if (w.text == "Date:" || w.text == "Scan") headerBottom = std::max(headerBottom, w.y1);
      if (w.text == "Page") noteTop = std::min(noteTop, w.y0);
    }
    ASSERT_LT(headerBottom + 100, noteTop);
    // A chart that printed fills most of that with its plot, its frame and
    // its labels; a page without one is white there.
    const double ink = InkShare(pic, int((headerBottom + 20) * kPxPerPt), int(noteTop * kPxPerPt));
    EXPECT_GT(ink, 0.3) << "the page is empty below its header";
    // The chart, its background wider than half the page, fills that room:
    // no white paper wider than a line of the header above or below it.
    // (Its background: ten rows on end wider than half the page, where a
    // table's border is one.)
    const int top = int(headerBottom * kPxPerPt) + 1, bottom = int(noteTop * kPxPerPt);
    int first = -1, last = -1, run = 0;
    for (int y = top; y < bottom; ++y) {
      run = InkShare(pic, y, y + 1) > 0.5 ? run + 1 : 0;
      if (run < 10) continue;
      if (first < 0) first = y - 9;
      last = y;
    }
    ASSERT_GE(first, 0) << "no chart";
    // What stands above the chart: the header, or a legend below it.
    double above = headerBottom;
    for (const TPdfWord& w : words)
      if (w.y1 <= first / kPxPerPt) above = std::max(above, w.y1);
    constexpr double kSlackPt = 12 / 25.4 * 72;
    EXPECT_LT(first / kPxPerPt - above, kSlackPt)
        << "white paper above the chart, from " << above << " pt to " << first / kPxPerPt << " pt";
    EXPECT_LT(noteTop - (last + 1) / kPxPerPt, kSlackPt)
        << "white paper below the chart, from " << (last + 1) / kPxPerPt << " pt to " << noteTop << " pt";

    // No word at a size no tab shows: a chart printed from a small size
    // and scaled up would blow its labels up.
    std::string blownUp;
    for (const TPdfWord& w : words)
      if (std::min(w.width(), w.height()) >= 16.0) blownUp += " \"" + w.text + "\"";
    EXPECT_EQ(blownUp, "");

    // The logo: the ring and the name in its blue, in the plot's top right
    // corner, three times as wide as high.
    const TPixelBox logo = ColourBox(pic, 0, 90, 170);
    ASSERT_GT(logo.w(), 0) << "no logo";
    EXPECT_NEAR(double(logo.w()) / logo.h(), 3.0, 0.6);
    EXPECT_GT(logo.x0, pic.w / 2);
    const double lx0 = logo.x0 / kPxPerPt, ly0 = logo.y0 / kPxPerPt, lx1 = (logo.x1 + 1) / kPxPerPt,
                 ly1 = (logo.y1 + 1) / kPxPerPt;
    std::string overLogo, overEachOther;
    for (size_t a = 0; a < words.size(); ++a) {
      const TPdfWord& wa = words[a];
      if (Overlap(wa.x0, wa.y0, wa.x1, wa.y1, lx0, ly0, lx1, ly1) > 0) overLogo += " \"" + wa.text + "\"";
      // Glyph boxes reach into the line gap: a point is allowed.
      for (size_t b = a + 1; b < words.size(); ++b) {
        const TPdfWord& wb = words[b];
        if (Overlap(wa.x0, wa.y0, wa.x1, wa.y1, wb.x0, wb.y0, wb.x1, wb.y1) >= 1.0)
          overEachOther += " \"" + wa.text + "\"/\"" + wb.text + "\"";
      }
    }
    EXPECT_EQ(overLogo, "") << "words over the logo";
    EXPECT_EQ(overEachOther, "") << "words over each other";

    // A time axis (the graphs' and the MPX power's): the span up to the
    // print's time (its "Date:" cell, the time first), not a window at
    // midnight of 1899 nor an old one, nor the span after the first value
    // of a history younger than it (the program has just started). Every
    // time on the chart lies in it.
    const auto timed = std::find_if(std::begin(kTimeSpans), std::end(kTimeSpans),
                                    [&](const TTimeSpan& t) { return std::string(want.title) == t.title; });
    if (timed != std::end(kTimeSpans)) {
      static const std::regex hms(R"((\d\d):(\d\d):(\d\d),?)");
      auto secondsOf = [](const std::smatch& m) {
        return std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]);
      };
      int printed = -1;
      std::vector<int> times;
      for (size_t w = 0; w < words.size(); ++w) {
        std::smatch m;
        if (words[w].text == "Date:" && w + 1 < words.size() && std::regex_match(words[w + 1].text, m, hms))
          printed = secondsOf(m);
        else if (words[w].y0 > headerBottom && words[w].text.back() != ',' &&
                 std::regex_match(words[w].text, m, hms))
          times.push_back(secondsOf(m));
      }
      ASSERT_GE(printed, 0) << "no time in the date cell";
      EXPECT_GE(times.size(), 3u) << "the time axis has no labels";
      // (Auto Fit by the extremes widens the window by 5 % either side.)
      const int margin = timed->seconds / 20 + 1;
      for (int t : times) {
        // Seconds before the print, across midnight too.
        const int before = ((printed - t) % 86400 + 86400 + 43200) % 86400 - 43200;
        EXPECT_GE(before, -margin) << "a time after the print on the chart";
        EXPECT_LE(before, timed->seconds + margin) << "a time before the printed span on the chart";
      }
    }

    // The band: every station the scan finds (strong enough and not under
    // a stronger neighbour) has its balloon, its frequency on top, within a
    // step of the scan (the program's start scans in steps of 50 kHz).
    if (std::string(want.title) != "BandScan") continue;
    std::vector<double> named;
    for (size_t w = 0; w + 1 < words.size(); ++w)
      if (words[w + 1].text == "MHz" && std::regex_match(words[w].text, std::regex(R"(\d+\.\d\d)")) &&
          words[w].y0 > headerBottom)
        named.push_back(std::stod(words[w].text));
    const std::vector<zk::sim::SignalParams> stations = zk::sim::StationTable::Default().All();
    std::string unnamed;
    for (const zk::sim::SignalParams& s : stations) {
      const double f = s.station.frequencyKHz / 1000.0, level = s.station.levelDbuV;
      const bool shadowed =
          std::any_of(stations.begin(), stations.end(), [&](const zk::sim::SignalParams& o) {
            return o.station.levelDbuV > level && std::abs(o.station.frequencyKHz / 1000.0 - f) < 0.3;
          });
      if (level < 30 || shadowed || f < 87.5 || f > 108) continue;
      if (std::none_of(named.begin(), named.end(), [f](double n) { return std::abs(n - f) <= 0.051; }))
        unnamed += " " + std::to_string(f);
    }
    EXPECT_EQ(unnamed, "") << "stations without their frequency on paper";
  }
}

TEST(ProgramUnderXPrint, EveryTabPrintsItsChartWithoutHavingBeenShown) { CheckEveryTabPrints(false); }

// Portrait chosen in the preview: every chart is laid out again for the
// portrait sheet, filling the room between its page's header and its note.
TEST(ProgramUnderXPrint, EveryTabPrintsItsChartLaidOutForAPortraitSheetChosenInThePreview) {
  CheckEveryTabPrints(true);
}

}  // namespace
