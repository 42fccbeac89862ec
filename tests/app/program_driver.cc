// The whole program (its main routine, RunProgram, against the simulated
// receiver) under a driver that the checks under X talk to: it says
// "ready" once the receiver is live and tuned to the test station, then
// answers commands on its input with lines ending in "done":
//
//   menubar         "item TEXT X Y" for the menu bar's entries (screen points)
//   menu NAME       for the popup menu of that object name while it shows:
//                   "item CHECKABLE CHECKED X Y TEXT" per entry; nothing
//                   while it does not show
//   windows         "window SHOWN X Y W H TITLE" per mini window (surface
//                   pixels), then "view X Y W H", the part of the surface
//                   in view
//   start           "found WHAT" where the main window opened at the first
//                   start beyond the screen's work area
//   prepare         does what a new user does first on the band pages: the
//                   REF line ticked on, a scan of the band, the scan saved
//                   as band data (under the name the program proposes) and
//                   added to the band comparison; "found WHAT" for a step
//                   that did not happen
//   places          "place NAME" for every place the sweep visits: each tab
//                   and each page of the tab controls in it (with the
//                   categories of its side panel open), the band scan's band
//                   info list, the band pages again after an analysis of the
//                   peaks, the band info list dragged up over most of the
//                   chart, the FFT with Marker 1 on its peak moved under
//                   the logo,
//                   the task editor of each campaign page showing the error
//                   of an empty entry, the compact view with each built-in
//                   layout, after Show All and after Tile, the MPX power
//                   after a retune, fitted to its new measurement and after
//                   another retune, and the layout Match Screen picks
//   visit NAME      shows the place (after its user's steps, once), lets it
//                   draw, and says what a user finds wrong there: "found
//                   WHAT" (view_faults.h: cut texts, texts of one window
//                   over each other or run together, texts the screen's
//                   work area cuts, item views cut or elided beside room,
//                   controls over each other, balloons over controls,
//                   charts whose texts or boxes lie over each other, over
//                   their own peaks or under lines and pictures, station
//                   balloons over a trace (a neighbour's peak, its flanks),
//                   stations without a balloon beside room for its first
//                   line or in a plot that could hold one, balloons across
//                   another station's stem, shortened balloons without the
//                   sign of it, charts whose traces hardly show or lie off
//                   their axis, whose axis
//                   reads a label twice, window titles the title bar cuts,
//                   a main window whose frame or title bar leaves the
//                   screen's work area, an empty chart under a range its
//                   readings left; and from prepare on, every chart whose
//                   plot moved while it drew, its first frame too; for a tab
//                   that prints, its pages as paper shows them: chart faults
//                   in the printed pictures, station balloons left out or
//                   shortened there, elements left below their place), then
//                   "visited NAME" once it showed the place. A dialog stays
//                   open until the next command. Each band file saved is
//                   read back by the band comparison: a row of the band info
//                   list it does not list as the tab did is found too, and a
//                   station whose balloon the comparison lays out otherwise
//                   than the tab (both drawn with plots of one size).
//   columns NAME    for the grid of that object name the user sees, whose
//                   columns take their texts' widths and scroll sideways:
//                   "found NAME WHAT" for each column that cuts a text of
//                   its rows in view or its title although it ends inside
//                   the view (clipped_texts.h, ColumnsCutInsideTheView)
//   look TITLE      scrolls the compact view to the mini window of that
//                   title as it stands (after a visit of a layout, Show All
//                   or Tile), lets it draw and says what a user finds wrong
//                   there, as a visit does: "found WHAT"
//   campaign        runs a campaign on the Scheduler tab as a user does: a
//                   frequency campaign of two tasks (the station and
//                   103.2 MHz), chosen,
//                   started, and stopped once each task was measured; the
//                   command ends once the receiver is back as it was.
//                   "found WHAT" for a step that did not happen
//   scheduler define freq MHZ | scheduler define pi CODE
//                   shows the campaign tab and defines a campaign of one
//                   task there (a frequency in MHz or a PI code, as the
//                   task editor takes them, observed 2 s), chosen in the
//                   campaign selector: "at X Y" where its Start button is
//                   (screen point)
//   scheduler state what the campaign tab shows now: "row N TEXT" for the
//                   four rows of the current action, "label NAME TEXT"
//                   for the tuner status' frequency, level, MPX and PI,
//                   "tuned KHZ" for the receiver's confirmed frequency,
//                   "green KHZ" for the band chart's tuned station,
//                   "line TEXT" for the label of the tuned line of the
//                   chart's last drawing, "balloon TEXT" for each station
//                   balloon of that drawing with the lines it showed
//                   (joined by "|"; a compact first line as shown)
//   scheduler axes  "touching WHAT" for each pair of the band chart's axis
//                   labels that touch (chart_marks.h); the chart is drawn
//                   for it once more
//   show NAME       shows the place as visit does, without its user's steps
//                   and without looking for faults: "shown NAME"
//   splitter NAME   "at X Y TOP" for the shown splitter of that name: the
//                   middle of its handle and the top of the pane above it,
//                   screen pixels
//   scales          every meter with a scale brought into view where the
//                   user finds it: on the tabs that hold meters, in the
//                   windows of the compact view after each built-in layout
//                   and Show All, and the sample meter of the settings'
//                   Signal Appearance page with each signal of its list;
//                   "checked WHERE" where it found meters with a scale,
//                   "found WHERE: WHAT" for a scale that leaves out a
//                   number, steps unevenly, or whose labels touch or are
//                   cut, or that labels a coarser step than its room needs
//                   (view_faults.h, LedScaleGaps); "scales FOLDER" also
//                   puts a picture of the screen at each place there
//   where NAME      "at X Y": the screen point at the centre of the shown
//                   widget of that object name (a button to click); nothing
//                   while none shows
//   axis NAME       for the shown chart of that object name: "axis MIN MAX"
//                   its time axis, "trace X" the newest point of its shown
//                   traces (none without one), as date-times; then "now T"
//                   the program's date-time, "record MODE" and "replay MODE
//                   PLAYING" (0 or 1 each)
//
// The end of the input closes the main window as its close button does.
// Usage: program_driver DATAFOLDER STDERRLOG [maximize]
#include "program_driver.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <cstdio>

#include "app/program.h"
#include "core/datetime.h"
#include "ui/smdi/smdi_form.h"

namespace zk::test::program_driver {

// Waits for the live receiver, tunes to the station and says "ready".
void TDriver::Start() {
  auto* poll = new QTimer(&form_);
  QObject::connect(poll, &QTimer::timeout, &form_, [this, poll] {
    if (!form_.windowHandle() || !form_.windowHandle()->isExposed()) return;
    // Where the window opens at the first start, before the user does
    // anything: once the window manager has framed it and it holds still.
    if (!startSeen_) {
      const QRect frame = FrameOf(form_);
      const bool framed = frame != form_.geometry();
      steadyPolls_ = frame == lastFrame_ ? steadyPolls_ + 1 : 0;
      lastFrame_ = frame;
      if ((!framed || steadyPolls_ < 5) && ++startPolls_ < 100) return;
      startSeen_ = true;
      if (const std::string f = FrameOutside(form_, true); !f.empty())
        startFaults_.push_back("main window: " + f);
    }
    if (!form_.DeviceReady() || form_.GetLastFreq() == 0) return;
    if (!tuned_) {
      tuned_ = true;
      if (maximize_) form_.showMaximized();
      form_.SetFreq(kStation);
      return;
    }
    if (form_.GetLastFreq() != kStation || !form_.GetDataSettled()) return;
    poll->stop();
    poll->deleteLater();
    // The station's RDS comes in after the tune.
    Pause(2000);
    commands_ = std::make_unique<zk::test::driver::TCommands>([this](const std::string& c) { Command(c); });
    Say("ready");
  });
  poll->start(100);
}

void TDriver::Command(const std::string& line) {
  // A dialog the last visit opened closes first; its modal loop ends
  // once this command is answered.
  if (dialog_) {
    dialog_->reject();
    dialog_.clear();
  }
  const size_t sp = line.find(' ');
  const std::string verb = line.substr(0, sp), arg = sp == std::string::npos ? "" : line.substr(sp + 1);
  if (verb == "menubar") {
    if (auto* bar = form_.findChild<QMenuBar*>("ammb1"))
      for (QAction* a : bar->actions())
        Say("item " + Text(a->text()) + " " + ScreenCentre(bar, bar->actionGeometry(a)));
  } else if (verb == "menu") {
    Menu(arg);
  } else if (verb == "windows") {
    Windows();
  } else if (verb == "start") {
    for (const std::string& f : startFaults_) Say("found " + f);
  } else if (verb == "prepare") {
    WatchCharts();
    if (const std::string why = Prepare(); !why.empty()) Say("found the sweep could not prepare: " + why);
    SayMovedWhileDrawn();
  } else if (verb == "places") {
    Places();
  } else if (verb == "visit") {
    // A dialog's visit answers once the dialog shows.
    if (!Visit(arg)) return;
  } else if (verb == "look") {
    Look(arg);
  } else if (verb == "columns") {
    for (QTableView* grid : form_.findChildren<QTableView*>(QString::fromStdString(arg)))
      if (grid->isVisible())
        for (const std::string& f : zk::test::ColumnsCutInsideTheView(*grid)) Say("found " + arg + " " + f);
  } else if (verb == "campaign") {
    if (const std::string why = RunCampaign(); !why.empty()) Say("found the campaign did not run: " + why);
  } else if (verb == "show") {
    Visit(arg, false);
  } else if (verb == "splitter") {
    Splitter(arg);
  } else if (verb == "scales") {
    // The settings dialog's part answers from the dialog's own loop.
    Scales(arg);
    return;
  } else if (verb == "scheduler") {
    Scheduler(arg);
  } else if (verb == "where") {
    for (QWidget* w : form_.findChildren<QWidget*>(QString::fromStdString(arg)))
      if (w->isVisible()) {
        Say("at " + ScreenCentre(w, w->rect()));
        break;
      }
  } else if (verb == "axis") {
    Axis(arg);
  } else if (verb == "quit") {
    form_.close();
  }
  Say("done");
}

void TDriver::Menu(const std::string& name) {
  QMenu* menu = form_.findChild<QMenu*>(QString::fromStdString(name));
  if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    Say("item " + std::to_string(a->isCheckable()) + " " + std::to_string(a->isChecked()) + " " +
        ScreenCentre(menu, menu->actionGeometry(a)) + " " + Text(a->text()));
  }
}

QWidget* TDriver::Surface() const { return form_.findChild<QWidget*>("LayoutSurface"); }

// The time axis of a shown chart, its newest point and the program's time.
void TDriver::Axis(const std::string& name) {
  const auto dt = [](double t) { return QString::number(t, 'f', 9).toStdString(); };
  for (auto* c : form_.findChildren<zk::ui::ChartWidget*>(QString::fromStdString(name))) {
    if (!c->isVisible()) continue;
    Say("axis " + dt(c->bottomAxis().minimum()) + " " + dt(c->bottomAxis().maximum()));
    std::optional<double> newest;
    for (size_t i = 0; i < c->seriesCount(); ++i)
      if (const zk::ui::ChartSeries& s = c->series(i); s.active() && s.count() > 0)
        newest = std::max(newest.value_or(s.xValue(s.count() - 1)), s.xValue(s.count() - 1));
    if (newest) Say("trace " + dt(*newest));
    break;
  }
  Say("now " + dt(zk::NowLocal()));
  Say("record " + std::to_string(form_.GetRecordMode()));
  Say("replay " + std::to_string(form_.GetReplayMode()) + " " + std::to_string(form_.GetReplayPlaying()));
}

void TDriver::Windows() {
  QWidget* surface = Surface();
  if (!surface) return;
  for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly)) {
    const QRect g = w->geometry();
    Say("window " + std::to_string(!w->isHidden()) + " " + std::to_string(g.x()) + " " +
        std::to_string(g.y()) + " " + std::to_string(g.width()) + " " + std::to_string(g.height()) + " " +
        Text(w->windowTitle()));
  }
  if (auto* box = form_.findChild<QScrollArea*>("MainScrollBox"))
    Say("view " + std::to_string(-surface->x()) + " " + std::to_string(-surface->y()) + " " +
        std::to_string(box->viewport()->width()) + " " + std::to_string(box->viewport()->height()));
}

// The compact view scrolled to a mini window, then the faults a visit
// finds there.
void TDriver::Look(const std::string& title) {
  QWidget* surface = Surface();
  auto* box = form_.findChild<QScrollArea*>("MainScrollBox");
  if (!surface || !box) return;
  for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly))
    if (!w->isHidden() && Text(w->windowTitle()) == title) box->ensureWidgetVisible(w, 0, 0);
  Settle();
  for (const std::string& f : zk::test::ViewFaults(Roots(), PictureTexts(), std::nullopt)) Say("found " + f);
}

// "at X Y TOP" for the handle of the splitter of that name: its middle
// and the top of the pane above it, on the screen; nothing while it does
// not show.
void TDriver::Splitter(const std::string& name) {
  QSplitter* splitter = nullptr;
  for (auto* s : form_.findChildren<QSplitter*>(QString::fromStdString(name)))
    if (s->isVisible()) splitter = s;
  if (!splitter || splitter->count() < 2) return;
  QSplitterHandle* handle = splitter->handle(1);
  const int top = splitter->widget(0)->mapToGlobal(QPoint(0, 0)).y();
  Say("at " + ScreenCentre(handle, handle->rect()) + " " + std::to_string(top));
}

}  // namespace zk::test::program_driver

using zk::app::TMainForm;
using zk::test::program_driver::TDriver;

int main(int argc, char** argv) {
  zk::app::BlockTerminationSignals();
  if (argc < 3) {
    std::fprintf(stderr, "usage: program_driver DATAFOLDER STDERRLOG [maximize]\n");
    return 2;
  }
  // The program's own messages go to the log; the output is the driver's.
  if (!std::freopen(argv[2], "w", stderr)) return 2;
  const bool maximize = argc > 3 && std::string(argv[3]) == "maximize";
  QApplication app(argc, argv);
  zk::app::TProgramOptions o;
  o.dataFolder = argv[1];
  std::unique_ptr<TDriver> driver;
  o.started = [&](TMainForm& form) {
    driver = std::make_unique<TDriver>(form, maximize, QString::fromLocal8Bit(argv[1]));
    driver->Start();
  };
  const int rc = zk::app::RunProgram(app, o);
  driver.reset();
  return rc;
}
