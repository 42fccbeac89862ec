// View > Panels in the running program, through the real menu: it lists the
// fourteen mini windows in their fixed order; an entry clicked once hides
// its window, clicked again shows it, and every entry's check mark follows
// its window. Then Show All brings the windows hidden by the layout back
// where a user sees them: in view, clear of every other window. Each click
// goes once to a menu the driver says is up. Skipped where Xvfb, openbox or
// xdotool is missing.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {

using namespace zk::test::program;
using zk::test::WaitUntil;

// The entries after Tile and Cascade, as the menu shows them ("&" doubled).
const std::vector<std::string> kWindowEntries = {
    "Main Readings",  "BandScan",         "FFT",      "Deviation History",         "MPX Power",
    "Deviation Histogram", "MPX Oscilloscope", "Multipath", "Loudness", "Stereo Quality",
    "L && R Audio Oscilloscope", "RDS",        "GPS",      "Watermark"};

struct TEntry {
  bool checkable = false, checked = false;
  ScreenPoint at{-1, -1};
  std::string text;
};

struct TWindow {
  bool shown = false;
  int x = 0, y = 0, w = 0, h = 0;
};

// "CHECKABLE CHECKED X Y TEXT" and "TEXT X Y" (menu bar) lines.
std::vector<TEntry> Entries(const std::vector<std::string>& lines) {
  std::vector<TEntry> out;
  for (const std::string& l : lines) {
    std::istringstream in(l);
    TEntry e;
    int checkable = 0, checked = 0;
    in >> checkable >> checked >> e.at.x >> e.at.y;
    std::getline(in >> std::ws, e.text);
    e.checkable = checkable != 0;
    e.checked = checked != 0;
    out.push_back(e);
  }
  return out;
}

class PanelsMenu {
 public:
  explicit PanelsMenu(TDrivenProgram& zk) : zk_(zk) {
    for (const std::string& l : zk_.answered("menubar", "item")) {
      const size_t a = l.rfind(' '), b = l.rfind(' ', a - 1);
      if (l.substr(0, b) == "View") view_ = {std::stoi(l.substr(b + 1, a - b - 1)), std::stoi(l.substr(a + 1))};
    }
  }

  // The menu's entries once it is up; the View menu is clicked once, and
  // "Panels" once the View menu is up.
  std::vector<TEntry> open() {
    if (view_.x < 0 || !zk_.x->click(view_)) return {};
    const std::vector<TEntry> view = waitFor("mnView");
    const auto panels = std::find_if(view.begin(), view.end(), [](const TEntry& e) { return e.text == "Panels"; });
    if (panels == view.end() || !zk_.x->click(panels->at)) return {};
    return waitFor("mnPanels");
  }
  // Clicks an entry of the open menu once; whether the menu closed.
  bool click(const TEntry& e) {
    return zk_.x->click(e.at) &&
           WaitUntil([&] { return zk_.answered("menu mnPanels", "item").empty(); }, zk::test::kXDeadline, 100ms);
  }

  std::map<std::string, TWindow> windows() {
    std::map<std::string, TWindow> out;
    for (const std::string& l : zk_.answered("windows", "window")) {
      std::istringstream in(l);
      TWindow w;
      int shown = 0;
      std::string title;
      in >> shown >> w.x >> w.y >> w.w >> w.h;
      std::getline(in >> std::ws, title);
      w.shown = shown != 0;
      out[title] = w;
    }
    return out;
  }
  TWindow view() {
    TWindow v;
    for (const std::string& l : zk_.answered("windows", "view")) std::istringstream(l) >> v.x >> v.y >> v.w >> v.h;
    return v;
  }

 private:
  std::vector<TEntry> waitFor(const std::string& menu) {
    std::vector<TEntry> entries;
    WaitUntil(
        [&] {
          entries = Entries(zk_.answered("menu " + menu, "item"));
          return !entries.empty();
        },
        zk::test::kXDeadline, 100ms);
    return entries;
  }

  TDrivenProgram& zk_;
  ScreenPoint view_{-1, -1};
};

std::string Title(std::string entry) {
  for (size_t p = entry.find("&&"); p != std::string::npos; p = entry.find("&&", p + 1)) entry.erase(p, 1);
  return entry;
}

// Each entry's mark against its window; "" when all agree.
std::string MarksAgainstWindows(const std::vector<TEntry>& entries, const std::map<std::string, TWindow>& windows) {
  std::string wrong;
  for (const TEntry& e : entries) {
    if (!e.checkable) continue;
    const auto w = windows.find(Title(e.text));
    if (w == windows.end())
      wrong += e.text + ": no window\n";
    else if (w->second.shown != e.checked)
      wrong += e.text + (e.checked ? " is checked, its window hidden\n" : " is not checked, its window shown\n");
  }
  return wrong;
}

bool Overlap(const TWindow& a, const TWindow& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(ProgramUnderXPanels, EachWindowEntryHidesAndShowsItsWindowAndShowAllBringsThemIntoView) {
  TDrivenProgram zk("1280x1024", false);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const fs::path snaps = SnapshotFolder("panels");
  PanelsMenu menu(zk);

  std::vector<TEntry> entries = menu.open();
  zk.x->shot(snaps / "panels_menu.png");
  std::vector<std::string> texts;
  for (const TEntry& e : entries) texts.push_back((e.checkable ? "[x] " : "") + e.text);
  std::vector<std::string> want = {"Show All", "Tile", "Cascade"};
  for (const std::string& e : kWindowEntries) want.push_back("[x] " + e);
  ASSERT_EQ(texts, want) << "the Panels menu";
  std::map<std::string, TWindow> windows = menu.windows();
  EXPECT_EQ(MarksAgainstWindows(entries, windows), "");

  // Each entry twice: its window goes and comes back, and the marks follow.
  for (const std::string& name : kWindowEntries)
    for (int turn = 0; turn < 2; ++turn) {
      SCOPED_TRACE(name + (turn ? ", back" : ""));
      if (entries.empty()) entries = menu.open();
      const auto e = std::find_if(entries.begin(), entries.end(), [&](const TEntry& x) { return x.text == name; });
      ASSERT_NE(e, entries.end());
      const bool was = windows[Title(name)].shown;
      ASSERT_TRUE(menu.click(*e)) << "the menu stayed open";
      const std::map<std::string, TWindow> now = menu.windows();
      for (const auto& [title, w] : now)
        EXPECT_EQ(w.shown, title == Title(name) ? !was : windows[title].shown) << title;
      windows = now;
      entries = menu.open();
      EXPECT_EQ(MarksAgainstWindows(entries, windows), "");
    }

  // The layout hides some windows; Show All brings them into view, clear of
  // the others.
  std::vector<std::string> hidden;
  for (const auto& [title, w] : windows)
    if (!w.shown) hidden.push_back(title);
  EXPECT_FALSE(hidden.empty()) << "the layout hides no window";
  if (entries.empty()) entries = menu.open();
  const auto all = std::find_if(entries.begin(), entries.end(), [](const TEntry& x) { return x.text == "Show All"; });
  ASSERT_NE(all, entries.end());
  ASSERT_TRUE(menu.click(*all));
  windows = menu.windows();
  const TWindow view = menu.view();
  zk.x->shot(snaps / "show_all.png");
  for (const auto& [title, w] : windows) {
    EXPECT_TRUE(w.shown) << title;
    for (const auto& [other, o] : windows) {
      if (other < title) {
        EXPECT_FALSE(Overlap(w, o)) << title << " lies over " << other;
      }
    }
  }
  for (const std::string& title : hidden) {
    const TWindow& w = windows[title];
    EXPECT_TRUE(w.x >= view.x && w.y >= view.y && w.x + w.w <= view.x + view.w && w.y + w.h <= view.y + view.h)
        << title << " at " << w.x << "," << w.y << " outside the view " << view.x << "," << view.y << " " << view.w
        << "x" << view.h;
  }
  EXPECT_TRUE(zk.finish()) << "the program did not end";
  EXPECT_EQ(QtWarnings(zk.log), "");
}

}  // namespace
