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
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions_form.h"
#include "app/main_form.h"
#include "app/print_command.h"
#include "app/print_service.h"
#include "app/program.h"
#include "app/settings/settings_form.h"
#include "campaigns/gui/edit_task_form.h"
#include "campaigns/gui/tab_scheduler.h"
#include "core/datetime.h"
#include "data/signal/signal.h"
#include "program_under_x.h"
#include "support/balloon_bounds.h"
#include "support/chart_marks.h"
#include "support/paint_counter.h"
#include "support/printed_pages.h"
#include "support/view_faults.h"
#include "ui/chart/band_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/balloon.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/sky_view.h"
#include "ui/dialogs/chooser.h"
#include "ui/smdi/smdi_form.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_gps.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/tab_band_compare.h"
#include "views/tabs/band/tab_band_scan.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/gps/tab_gps.h"

namespace {

using zk::test::driver::Say;
using zk::app::TMainForm;

// The test station, in the 10 kHz steps the receiver is tuned in.
constexpr uint16_t kStation = 9850;
const std::string kBandInfo = "tab BandScan > Band Info";
const std::string kAnalyzed = " after Start Analyze";
const std::string kMarkerAtLogo = " with Marker 1 at the logo";
const std::string kFitted = " fitted to its new measurement";
const std::string kRetunedAgain = " after another retune";
const std::string kRetuned = " after a retune";
const std::string kDraggedUp = " dragged up";
// A station of the band to tune to and back from.
constexpr uint16_t kOtherStation = 10320;

void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Lets the program run until ready() holds; false when it did not within ms.
bool WaitFor(const std::function<bool()>& ready, int ms) {
  QElapsedTimer t;
  t.start();
  while (!ready()) {
    if (t.elapsed() > ms) return false;
    Pause(100);
  }
  return true;
}

std::string Text(const QString& s) { return s.toStdString(); }

std::string ScreenCentre(QWidget* w, const QRect& r) {
  const QPoint c = w->mapToGlobal(r.center());
  return std::to_string(c.x()) + " " + std::to_string(c.y());
}

bool Exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// A tab control's page shown: the control and the index of the page.
using TPath = std::vector<std::pair<QPointer<QTabWidget>, int>>;

// The tab controls under root that no other tab control under root holds.
std::vector<QTabWidget*> OuterTabControls(QWidget* root) {
  std::vector<QTabWidget*> out;
  for (QTabWidget* t : root->findChildren<QTabWidget*>()) {
    bool nested = false;
    for (QWidget* p = t->parentWidget(); p && p != root; p = p->parentWidget())
      if (qobject_cast<QTabWidget*>(p)) nested = true;
    if (!nested) out.push_back(t);
  }
  return out;
}

// The file dialogs as a new user answers them: Save As keeps the name the
// program proposes, in the user's folder, with the type of the extension
// wanted (band data); Add picks the files given.
class TScriptedChooser final : public zk::ui::IChooser {
 public:
  QString folder, suffix;
  QString saved;  // the file the last Save As named
  QStringList open;

  std::optional<zk::TColor> ChooseColor(QWidget*, zk::TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override {
    if (open.isEmpty()) return std::nullopt;
    return open.front();
  }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return open; }
  // The type of the extension wanted among the filter's pairs.
  std::optional<zk::ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString& filter,
                                                         const QString& proposed) override {
    saved = folder + "/" + QFileInfo(proposed).completeBaseName() + "." + suffix;
    const QStringList parts = filter.split('|');
    for (int i = 1; i < parts.size(); i += 2)
      if (parts[i] == "*." + suffix) return zk::ui::TSaveChoice{saved, i / 2};
    return std::nullopt;
  }
};

// The title bar of the window manager the checks run under (openbox with
// its default theme): a bold 8 point title between the window's icon and
// its buttons, each as wide as the bar is high, the title as the platform
// sends it (the application's name after a dash and a window's own title).
std::optional<std::string> CutTitle(QWidget& window) {
  const QString name = QGuiApplication::applicationDisplayName();
  QString title = window.windowTitle();
  if (!name.isEmpty() && !title.endsWith(name)) title += QString::fromUtf8(" \u2014 ") + name;
  QFont font(QStringLiteral("Sans"), 8, QFont::Bold);
  const int need = QFontMetrics(font, &window).horizontalAdvance(title);
  const QRect frame = window.frameGeometry(), inner = window.geometry();
  const int bar = inner.top() - frame.top();
  if (bar <= 0) return std::nullopt;
  const int buttons = window.windowFlags() & Qt::WindowMaximizeButtonHint ? 3 : 1;
  const int room = frame.width() - (buttons + 1) * bar - 2 * (inner.left() - frame.left());
  if (need <= room) return std::nullopt;
  return "title \"" + Text(title) + "\" needs " + std::to_string(need) + " has " + std::to_string(room);
}

// The frame around a window as the window manager draws it, from the frame
// extents it publishes on the window: Qt's own frame geometry may keep the
// extents the window had before it was maximized (the window manager drops
// the edges of a maximized window after the move that Qt reads them on).
QRect FrameOf(const QWidget& w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !w.windowHandle()) return w.frameGeometry();
  xcb_connection_t* c = x11->connection();
  static const char kExtents[] = "_NET_FRAME_EXTENTS";
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kExtents - 1, kExtents), nullptr), &std::free);
  if (!atom) return w.frameGeometry();
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> extents(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w.winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  if (!extents || xcb_get_property_value_length(extents.get()) != 16) return w.frameGeometry();
  const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));  // left, right, top, bottom
  return w.geometry().adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

// Where a window's frame leaves the screen's work area: whole, the frame
// with its title bar and edges (a window that should fit the screen);
// else the title bar alone, by which the user moves the window (a window
// sized for a larger screen may run off the right and bottom edges). ""
// where it stays inside.
std::string FrameOutside(const QWidget& window, bool whole) {
  const QScreen* screen = window.screen();
  if (!screen) return {};
  const QRect work = screen->availableGeometry(), frame = FrameOf(window), client = window.geometry();
  const QRect part = whole ? frame : QRect(frame.left(), frame.top(), frame.width(), client.top() - frame.top());
  // The thin edge of the frame beside and below the window may reach past
  // the screen's edge (the window manager puts a window sized to the screen
  // so); the title bar stays whole on it.
  const int edge = std::max(0, client.left() - frame.left());
  std::string sides;
  const auto side = [&](int by, const char* where) {
    if (by > 0) sides += std::string(sides.empty() ? "" : ", ") + where + " it by " + std::to_string(by);
  };
  side(work.top() - part.top(), "above");
  side(work.left() - part.left() - edge, "left of");
  side((whole ? part.right() : part.left()) - work.right() - (whole ? edge : 0), "right of");
  side(part.bottom() - work.bottom() - (whole ? edge : 0), "below");
  if (sides.empty()) return {};
  const auto box = [](const QRect& r) {
    return std::to_string(r.width()) + "x" + std::to_string(r.height()) + (r.x() < 0 ? "" : "+") +
           std::to_string(r.x()) + (r.y() < 0 ? "" : "+") + std::to_string(r.y());
  };
  return std::string(whole ? "its frame " : "its title bar ") + box(part) + " leaves the screen's work area " +
         box(work) + ": " + sides;
}

class TDriver {
 public:
  TDriver(TMainForm& form, bool maximize, QString files) : form_(form), maximize_(maximize), files_(files) {}

  // Waits for the live receiver, tunes to the station and says "ready".
  void Start() {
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
        if (const std::string f = FrameOutside(form_, true); !f.empty()) startFaults_.push_back("main window: " + f);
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

 private:
  void Command(const std::string& line) {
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

  // --- the campaign tab ---------------------------------------------------------------------------

  void Scheduler(const std::string& arg) {
    auto* tab = Find<zk::campaigns::TtbScheduler>();
    if (!tab) return Say("found no campaign tab");
    if (arg.rfind("define ", 0) == 0) {
      ShowTabOf(tab);
      std::istringstream in(arg.substr(7));
      std::string kind, value;
      in >> kind >> value;
      const bool pi = kind == "pi";
      tab->pcCampaigns->setCurrentIndex(pi ? 1 : 0);
      const QString name = pi ? QStringLiteral("PI drive") : QStringLiteral("Freq drive");
      // The task editor filled as a user fills it, and closed with OK.
      auto shown = tab->ShowEditor;
      tab->ShowEditor = [&](zk::campaigns::TEditTaskForm& e) {
        e.cbCampaigns->setEditText(name);
        e.edName->setText(QString::fromStdString(kind + " " + value));
        if (pi)
          e.edPI->setText(QString::fromStdString(value));
        else
          e.edFreq->setValue(QString::fromStdString(value).toDouble());
        e.edObserve->setValue(2);
        return true;
      };
      Click(Button(tab, pi ? "btnNewPI" : "btnNewFR"));
      tab->ShowEditor = shown;
      const int item = tab->cbCampaign->findText(QStringLiteral("[%1] %2").arg(pi ? "PI" : "FR", name));
      if (item < 0) return Say("found the campaign was not defined");
      tab->cbCampaign->setCurrentIndex(item);
      QCoreApplication::processEvents();
      return Say("at " + ScreenCentre(tab->btnStart, tab->btnStart->rect()));
    }
    if (arg == "axes") {
      for (const std::string& f : zk::test::TouchingAxisLabels(*tab->chBand, zk::test::ChartMarks(*tab->chBand)))
        Say("touching " + f);
      return;
    }
    if (arg != "state") return;
    for (int r = 0; r < tab->lbActions->count(); ++r)
      Say("row " + std::to_string(r) + " " + Text(tab->lbActions->item(r)->text()));
    using L = zk::campaigns::TCampaignLabel;
    for (const auto& [label, name] : {std::pair{L::lbFreq, "lbFreq"}, std::pair{L::lbLevel, "lbLevel"},
                                      std::pair{L::lbMPX, "lbMPX"}, std::pair{L::lbPI, "lbPI"}})
      Say(std::string("label ") + name + " " + Text(tab->Label(label)->text()));
    Say("tuned " + std::to_string(form_.GetLastFreq() * 10));
    const zk::TCustomPeakFinder& pf = tab->Controller().PeakFinder();
    Say("green " + std::to_string(pf.CurrXRef()));
    if (const std::optional<zk::chart::Rect> box = tab->TunedLabelBox())
      for (const zk::ui::DrawnLabel& d : tab->chBand->drawnLabels())
        if (d.box.left() == box->left && d.box.top() == box->top) Say("line " + Text(d.text));
    if (pf.BalloonChart() == static_cast<const zk::chart::IChart*>(tab->chBand))
      for (const auto& b : pf.DrawnBalloons()) {
        QStringList lines = QString::fromStdString(b.text).split('\n').mid(0, b.fit.lines);
        // A compact first line: the frequency without its unit and the sign.
        if (b.fit.compact && !lines.isEmpty())
          lines[0] = lines[0].section(' ', 0, 0) + QString::fromUtf8(zk::chart::kShortenedSign);
        Say("balloon " + Text(lines.join('|')));
      }
  }

  void Menu(const std::string& name) {
    QMenu* menu = form_.findChild<QMenu*>(QString::fromStdString(name));
    if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed()) return;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      Say("item " + std::to_string(a->isCheckable()) + " " + std::to_string(a->isChecked()) + " " +
          ScreenCentre(menu, menu->actionGeometry(a)) + " " + Text(a->text()));
    }
  }

  QWidget* Surface() const { return form_.findChild<QWidget*>("LayoutSurface"); }

  // The time axis of a shown chart, its newest point and the program's time.
  void Axis(const std::string& name) {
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

  void Windows() {
    QWidget* surface = Surface();
    if (!surface) return;
    for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly)) {
      const QRect g = w->geometry();
      Say("window " + std::to_string(!w->isHidden()) + " " + std::to_string(g.x()) + " " + std::to_string(g.y()) +
          " " + std::to_string(g.width()) + " " + std::to_string(g.height()) + " " + Text(w->windowTitle()));
    }
    if (auto* box = form_.findChild<QScrollArea*>("MainScrollBox"))
      Say("view " + std::to_string(-surface->x()) + " " + std::to_string(-surface->y()) + " " +
          std::to_string(box->viewport()->width()) + " " + std::to_string(box->viewport()->height()));
  }

  // The compact view scrolled to a mini window, then the faults a visit
  // finds there.
  void Look(const std::string& title) {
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
  void Splitter(const std::string& name) {
    QSplitter* splitter = nullptr;
    for (auto* s : form_.findChildren<QSplitter*>(QString::fromStdString(name)))
      if (s->isVisible()) splitter = s;
    if (!splitter || splitter->count() < 2) return;
    QSplitterHandle* handle = splitter->handle(1);
    const int top = splitter->widget(0)->mapToGlobal(QPoint(0, 0)).y();
    Say("at " + ScreenCentre(handle, handle->rect()) + " " + std::to_string(top));
  }

  // --- a user's steps ---------------------------------------------------------------------------

  template <class T>
  T* Find(const char* name = nullptr) const {
    return name ? form_.findChild<T*>(QString::fromLatin1(name)) : form_.findChild<T*>();
  }

  // Shows the main tab that holds w.
  void ShowTabOf(QWidget* w) {
    QTabWidget* pages = form_.Pages();
    for (int i = 0; i < pages->count(); ++i)
      if (pages->widget(i)->isAncestorOf(w)) pages->setCurrentIndex(i);
  }

  // A campaign of two tasks at the station, started, and stopped once both
  // were measured; "" once the scheduler is idle again, or what failed.
  std::string RunCampaign() {
    using namespace zk::campaigns;
    auto* tab = Find<TtbScheduler>();
    if (!tab) return "no Scheduler tab";
    ShowTabOf(tab);
    TCampaign* campaign = tab->Manager().AddCampaign(-1, 0, "Frequencies", TCampaignType::cmptFreq);
    if (!campaign) return "the campaign could not be added";
    const int32_t khz[] = {int32_t(kStation) * 10, 103200};
    for (int i = 0; i < 2; ++i)
      campaign->AddTask(-1, i, "Task " + std::to_string(i + 1), khz[i], 1, TTaskSwitchMode::tsmNone);
    TCampaignController& ctl = tab->Controller();
    ctl.SetSelectedCampaign(campaign);
    int tasks = 0;
    bool stopped = false;
    const auto logged = ctl.OnLogged;
    ctl.OnLogged = [&](int32_t code, bool stored) {
      if (logged) logged(code, stored);
      tasks += code == clTask;
      stopped = stopped || code == clManualStop;
    };
    std::string why = ctl.StartClick();
    if (why.empty() && !WaitFor([&] { return tasks >= 2; }, 180000)) why = "its tasks were not measured";
    if (ctl.Running()) ctl.StartClick();
    if (!WaitFor([&] { return stopped && tab->Scheduler().State() == TSchedulerState::ssIdle; }, 60000) && why.empty())
      why = "it did not stop";
    ctl.OnLogged = logged;
    return why;
  }

  // The button of that name the user sees under root (a hidden one may
  // share its name).
  static QPushButton* Button(QWidget* root, const char* name) {
    for (QPushButton* b : root->findChildren<QPushButton*>(QString::fromLatin1(name)))
      if (b->isVisible()) return b;
    return nullptr;
  }

  // The button clicked as the user clicks it, once it can be.
  static bool Click(QAbstractButton* b) {
    if (!b || !WaitFor([b] { return b->isVisible() && b->isEnabled(); }, 10000)) return false;
    b->click();
    return true;
  }

  // The band scan tab's "Start Scan" button: it says "Stop Scan" while the
  // receiver scans.
  QPushButton* ScanButton(zk::views::TtbBandScan* tab) const {
    return tab->findChild<QPushButton*>("btnScanStart");
  }

  // The REF line ticked on, a scan of the whole band to its end, the scan
  // saved as band data and added to the band comparison. What did not
  // happen, "" when all did.
  std::string Prepare() {
    auto* scan = Find<zk::views::TtbBandScan>();
    auto* compare = Find<zk::views::TtbBandCompare>();
    if (!scan || !compare) return "no band scan or band comparison tab";
    ShowTabOf(scan);
    QPushButton* start = ScanButton(scan);
    // A scan the program began at its start ends first.
    if (!start || !WaitFor([start] { return start->text() == "Start Scan"; }, 60000))
      return "the band scan's Start Scan button did not come back";
    auto* ref = scan->findChild<QCheckBox*>("cbBSRef");
    if (ref && !ref->isChecked()) Click(ref);
    if (!ref || !ref->isChecked()) return "REF could not be ticked on the BandScan tab";
    if (!Click(start) || start->text() != "Stop Scan") return "Start Scan started no scan";
    zk::TsigBandScan* sig = form_.GetSigBandScan();
    if (!WaitFor([&] { return start->text() == "Start Scan"; }, 120000)) return "the scan of the band did not end";
    if (!sig || sig->PeakFinder().PeakCount() == 0) return "the scan of the band found no station";
    return SaveAndCompare(scan, compare);
  }

  // "Save As" of the band scan as band data under the name the program
  // proposes, then "Add" of the file on the band comparison: the new band
  // shows selected.
  std::string SaveAndCompare(zk::views::TtbBandScan* scan, zk::views::TtbBandCompare* compare) {
    chooser_.folder = files_;
    chooser_.suffix = "bnd";
    chooser_.saved.clear();
    scan->SetChooser(&chooser_);
    compare->SetChooser(&chooser_);
    ShowTabOf(scan);
    Settle();
    // The tab's balloons as the band is saved.
    const std::vector<zk::test::TStationBalloon> drawn = DrawnAtPlotSize(*scan->Chart(), form_.GetSigBandScan()->PeakFinder(),
                                                                         scan->Chart()->plotQRect().size());
    if (!Click(Button(scan, "btnSave")) || chooser_.saved.isEmpty() || !QFileInfo::exists(chooser_.saved))
      return "Save As wrote no band data file " + Text(chooser_.saved);
    // What the band info list held when it was saved.
    const std::vector<std::string> saved = ListRows(*scan->BIF());
    chooser_.open = QStringList{chooser_.saved};
    const int bands = compare->BandCount();
    ShowTabOf(compare);
    if (!Click(Button(compare, "btnAdd")) || compare->BandCount() != bands + 1)
      return "Add did not load " + Text(chooser_.saved) + " into the band comparison";
    // The band file keeps every field of every row: the comparison lists
    // what the tab listed when it saved the file.
    const std::vector<std::string> loaded = ListRows(*compare->BIF());
    for (const std::string& row : saved)
      if (std::find(loaded.begin(), loaded.end(), row) == loaded.end())
        Say("found the band file " + Text(QFileInfo(chooser_.saved).fileName()) + " lost the row \"" + row +
            "\" of the band info list");
    // The band's balloons read alike on both charts.
    const std::string apart = ChartsApart(drawn, scan->Chart()->plotQRect().size(), compare);
    std::string::size_type from = 0;
    for (auto nl = apart.find('\n'); nl != std::string::npos; from = nl + 1, nl = apart.find('\n', from))
      Say("found the band file " + Text(QFileInfo(chooser_.saved).fileName()) +
          " reads apart on the BandScan tab (here) and in Band Comparison (there): " +
          apart.substr(from, nl - from));
    return {};
  }

  // The balloons of the finder as the chart draws them with a plot of that
  // size: the chart keeps its margins (axes, legend) at any size.
  static std::vector<zk::test::TStationBalloon> DrawnAtPlotSize(zk::ui::ChartWidget& chart,
                                                                 const zk::TCustomPeakFinder& pf, const QSize& plot) {
    const QSize size = chart.plotWidget()->size() + (plot - chart.plotQRect().size());
    if (size.isEmpty()) return {};
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter p(&image);
      chart.renderTo(p, QRect(QPoint(0, 0), size));
    }
    return zk::test::StationBalloons(pf);
  }

  // The band just saved and loaded, laid out on the comparison's chart
  // with a plot of the size the band scan tab's had when it drew the
  // stations' balloons there (the comparison's other bands hidden
  // meanwhile): where a station shows other lines or stands elsewhere than
  // on the tab, one line each.
  std::string ChartsApart(const std::vector<zk::test::TStationBalloon>& onTab, const QSize& plot,
                          zk::views::TtbBandCompare* compare) {
    zk::views::TtbBandCompare::Band* band = compare->SelectedBand();
    if (!band) return "no band selected\n";
    ShowTabOf(compare);
    Settle();
    std::vector<std::pair<zk::ui::ChartSeries*, bool>> hidden;
    for (int i = 0; i < compare->BandCount(); ++i)
      if (zk::views::TtbBandCompare::Band* other = compare->BandAt(i); other != band)
        for (zk::ui::ChartSeries* s : {other->raw, other->smooth}) {
          hidden.emplace_back(s, s->active());
          s->setActive(false);
        }
    const std::vector<zk::test::TStationBalloon> there =
        DrawnAtPlotSize(*compare->Chart(), compare->PeakFinder(), plot);
    for (const auto& [s, active] : hidden) s->setActive(active);
    return zk::test::BalloonsLaidOutApart(onTab, there);
  }

  // The rows of a band info list as it shows them, its cells joined.
  static std::vector<std::string> ListRows(zk::views::TBandInfoForm& list) {
    std::vector<std::string> rows;
    const QAbstractItemModel* m = list.Tree()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < m->columnCount(); ++c) cells << m->index(r, c).data().toString();
      rows.push_back(Text(cells.join(" | ")));
    }
    return rows;
  }

  // "Start Analyze" on the band scan tab: the receiver tunes to each peak
  // in turn and back to the station. Done once the button says so again,
  // the station is back with its RDS, and the band info list shows its
  // RadioText; then the analysed scan is saved and added to the comparison.
  std::string Analyze() {
    auto* scan = Find<zk::views::TtbBandScan>();
    auto* compare = Find<zk::views::TtbBandCompare>();
    if (!scan || !compare) return "no band scan or band comparison tab";
    ShowTabOf(scan);
    auto* analyze = scan->findChild<QPushButton*>("btnBSAnalyze");
    if (!Click(analyze) || analyze->text() != "Stop Analyze") return "Start Analyze started no analysis";
    const int peaks = form_.GetSigBandScan()->PeakFinder().PeakCount();
    if (!WaitFor([&] { return analyze->text() == "Start Analyze"; }, 60000 + peaks * 20000))
      return "the analysis of the peaks did not end";
    zk::views::TBandInfoForm* info = scan->BIF();
    const auto stationRow = [&]() -> const zk::TPeakInfo* {
      const int row = info->FindRow(static_cast<float>(kStation * 10));
      return row >= 0 ? info->RowInfo(row) : nullptr;
    };
    if (!WaitFor(
            [&] {
              const zk::TPeakInfo* i = stationRow();
              return form_.GetLastFreq() == kStation && form_.GetDataSettled() && i && i->PI > 0 &&
                     QString::fromStdString(i->RTA).trimmed().size() > 10;
            },
            60000))
      return "after the analysis the station's row shows no RadioText";
    return SaveAndCompare(scan, compare);
  }

  // On the FFT tab: "Auto Fit" off, the spectrum's highest point moved
  // (the axes panned and zoomed as a user drags them) to the middle of the
  // logo, Marker 1 set on it (its value typed, then "Set") and Marker 2 a
  // little left of it: Marker 1's balloon would go where the logo is.
  std::string MarkerAtLogo() {
    auto* fft = Find<zk::views::TtbFFT>();
    if (!fft) return "no FFT tab";
    ShowTabOf(fft);
    Settle();
    zk::ui::ChartWidget* chart = fft->Chart();
    QRectF logo;
    for (const zk::test::TPaintMark& m : zk::test::ChartMarks(*chart))
      if (m.kind == zk::test::TPaintMark::Picture) logo |= m.rect;
    if (logo.isEmpty()) return "the FFT's chart shows no logo";
    zk::ui::ChartSeries* trace = nullptr;
    for (size_t i = 0; i < chart->seriesCount() && !trace; ++i)
      if (chart->series(i).active() && chart->series(i).count() > 0) trace = &chart->series(i);
    if (!trace) return "the FFT shows no spectrum";
    auto* autoFit = fft->findChild<QCheckBox*>("cbFFTAutoFit");
    if (autoFit && autoFit->isChecked()) Click(autoFit);
    if (!autoFit || autoFit->isChecked()) return "Auto Fit could not be ticked off";
    std::optional<std::pair<double, double>> peak;
    for (size_t i = 0; i < trace->count(); ++i)
      if (const double y = trace->yValue(i); std::isfinite(y) && (!peak || y > peak->second))
        peak = {trace->xValue(i), y};
    zk::ui::ChartAxis &bottom = chart->bottomAxis(), &left = chart->leftAxis();
    if (!peak || peak->second <= left.minimum()) return "the spectrum has no peak in view";
    // The plot in the chart's pixels; the peak to the logo's middle, the
    // spans of the axes kept (the level axis's bottom too).
    const QRectF plot = QRectF(chart->plotQRect().translated(chart->plotWidget()->pos()));
    const double span = bottom.maximum() - bottom.minimum();
    const double x0 = peak->first - span * (logo.center().x() - plot.left()) / plot.width();
    bottom.setMinMax(x0, x0 + span);
    const double lo = left.minimum();
    left.setMinMax(lo, lo + (peak->second - lo) * plot.height() / (plot.bottom() - logo.center().y()));
    for (const auto& [name, x] : {std::pair{"1", peak->first}, std::pair{"2", peak->first - span * 0.25}}) {
      auto* box = fft->findChild<QCheckBox*>(QStringLiteral("cbFFTMkr") + name);
      if (box && !box->isChecked()) Click(box);
      auto* value = fft->findChild<QDoubleSpinBox*>(QStringLiteral("edMkr%1Val").arg(name));
      if (!box || !box->isChecked() || !value) return std::string("Marker ") + name + " could not be switched on";
      value->setValue(x);
      if (!Click(Button(fft, (std::string("btnMkr") + name + "Set").c_str())))
        return std::string("Marker ") + name + "'s Set button could not be clicked";
    }
    return {};
  }

  // --- the sweep --------------------------------------------------------------------------------

  enum class TKind { Page, Layout, ShowAll, Tile, MatchScreen, Dialog };
  struct TPlace {
    TPlace(std::string n, TKind k, TPath p = {}, std::function<std::string()> s = {}, std::string b = {})
        : name(std::move(n)), kind(k), path(std::move(p)), step(std::move(s)), button(std::move(b)) {}
    std::string name;
    TKind kind;
    TPath path;
    std::function<std::string()> step;  // a user's steps before the place shows, once
    std::string button;                 // a dialog: the button that opens it
  };

  void AddPages(const std::string& name, QWidget* root, const TPath& path) {
    const std::vector<QTabWidget*> tabs = OuterTabControls(root);
    if (tabs.empty()) {
      places_.emplace_back(name, TKind::Page, path);
      return;
    }
    for (QTabWidget* t : tabs)
      for (int i = 0; i < t->count(); ++i) {
        TPath p = path;
        p.emplace_back(t, i);
        AddPages(name + " > " + Text(t->tabText(i)), t->widget(i), p);
      }
  }

  void Places() {
    places_.clear();
    QTabWidget* pages = form_.Pages();
    // The compact view first, as the program starts; then every other tab.
    places_.emplace_back("tab " + Text(pages->tabText(0)), TKind::Page, TPath{{pages, 0}});
    auto* power = form_.findChild<QWidget*>("tabPower");
    const TPath powerPath = power ? TabPath(power) : TPath{};
    const std::string powerName = power ? PathName(powerPath) : std::string();
    for (int i = 1; i < pages->count(); ++i) {
      const std::string tab = "tab " + Text(pages->tabText(i));
      const TPath path{{pages, i}};
      QWidget* page = pages->widget(i);
      AddPages(tab, page, path);
      // The MPX power after a retune: its plot stays empty until the new
      // measurement's first minute is over, which the pages after it take.
      if (power && page->isAncestorOf(power))
        places_.emplace_back(powerName + kRetuned, TKind::Page, powerPath, [this] { return Retune(); });
      // The band scan's band info list opens below its chart.
      if (page->findChild<QAbstractButton*>("btnBandInfo")) places_.emplace_back(kBandInfo, TKind::Page, path);
      // The band pages again once the peaks are analysed: every balloon
      // names its station, the band info list holds every peak and the
      // comparison a second band.
      if (auto* scan = Find<zk::views::TtbBandScan>(); scan && page->isAncestorOf(Find<zk::views::TtbBandCompare>())) {
        places_.emplace_back("tab BandScan" + kAnalyzed, TKind::Page, TabPath(scan), [this] { return Analyze(); });
        places_.emplace_back(kBandInfo + kAnalyzed, TKind::Page, TabPath(scan));
        places_.emplace_back(tab + kAnalyzed, TKind::Page, path);
        // The band info list dragged up over most of the chart (the check
        // drags the splitter before the visit): the balloons of a low plot,
        // and the band saved then and compared at that size.
        places_.emplace_back(kBandInfo + kDraggedUp, TKind::Page, TabPath(scan), [this] {
          return SaveAndCompare(Find<zk::views::TtbBandScan>(), Find<zk::views::TtbBandCompare>());
        });
      }
      // The spectrum with Marker 1 on the highest point under the logo, the
      // level axis zoomed so that point sits just below the logo: its
      // balloon goes where the logo is.
      if (auto* fft = Find<zk::views::TtbFFT>(); fft && page->isAncestorOf(fft))
        places_.emplace_back(tab + kMarkerAtLogo, TKind::Page, TabPath(fft), [this] { return MarkerAtLogo(); });
      // The task editor of each campaign page, as New opens it; OK on the
      // empty entry shows its error.
      for (const char* button : {"btnNewFR", "btnNewPI"})
        if (auto* b = page->findChild<QPushButton*>(button)) {
          const TPath p = TabPath(b);
          places_.emplace_back("dialog New Task on " + PathName(p), TKind::Dialog, p, nullptr, button);
        }
    }
    // Then the compact view with each built-in layout (which sizes the main
    // window as it says), with every window shown and with them tiled.
    auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm");
    if (actions) {
      for (QAction* a : actions->LayoutActions()) places_.emplace_back("layout " + Text(a->text()), TKind::Layout);
      places_.emplace_back("show all", TKind::ShowAll);
      places_.emplace_back("tile", TKind::Tile);
    }
    // Then the MPX power fitted to what it measured since the retune, a
    // level that stands still, and after another retune: its plot empty
    // under that fit.
    if (power) {
      places_.emplace_back(powerName + kFitted, TKind::Page, powerPath, [this] { return PowerFitted(); });
      places_.emplace_back(powerName + kRetunedAgain, TKind::Page, powerPath, [this] { return Retune(); });
    }
    // Last the layout Match Screen picks for the screen.
    if (actions) places_.emplace_back("match screen", TKind::MatchScreen);
    for (const TPlace& p : places_) Say("place " + p.name);
  }

  // The finder of each chart with station balloons: the band scan's (its
  // tab and its mini window share it), the band comparison's and the
  // campaign chart's.
  zk::test::TBalloonFinderOf BalloonFinderOf() {
    return [this](const zk::ui::ChartWidget& c) -> const zk::TCustomPeakFinder* {
      zk::TsigBandScan* sig = form_.GetSigBandScan();
      if (auto* t = Find<zk::views::TtbBandScan>(); t && sig && t->Chart() == &c) return &sig->PeakFinder();
      if (auto* t = Find<zk::views::TtbBandCompare>(); t && t->Chart() == &c) return &t->PeakFinder();
      if (auto* t = Find<zk::campaigns::TtbScheduler>(); t && t->chBand == &c) return &t->Controller().PeakFinder();
      for (auto* m : form_.findChildren<zk::views::TsmdimBandScan*>())
        if (sig && m->Chart() == &c) return &sig->PeakFinder();
      return nullptr;
    };
  }

  // The main tab of w and the pages of the tab controls down to it.
  static TPath TabPath(QWidget* w) {
    TPath p;
    for (QWidget* c = w; c && c->parentWidget(); c = c->parentWidget())
      if (auto* t = qobject_cast<QTabWidget*>(c->parentWidget()->parentWidget()); t && t->indexOf(c) >= 0)
        p.insert(p.begin(), {t, t->indexOf(c)});
    return p;
  }
  static std::string PathName(const TPath& path) {
    std::string s = "tab";
    for (const auto& [t, i] : path) s += (s == "tab" ? " " : " > ") + Text(t->tabText(i));
    return s;
  }

  // Shows the place and, with check, says what is wrong there; false when
  // its answer comes later (a dialog).
  bool Visit(const std::string& name, bool check = true) {
    const auto it = std::find_if(places_.begin(), places_.end(), [&](const TPlace& p) { return p.name == name; });
    if (it == places_.end()) {
      Say("found no place " + name);
      return true;
    }
    if (check && it->step) {
      const std::function<std::string()> step = std::move(it->step);
      it->step = nullptr;
      if (const std::string why = step(); !why.empty())
        Say("found the sweep could not show " + name + ": " + why);
    }
    // A chart's first frame too: a plot that moves while its chart draws.
    WatchCharts();
    auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm");
    switch (it->kind) {
      case TKind::Layout:
        form_.Pages()->setCurrentIndex(0);
        for (QAction* a : actions->LayoutActions())
          if ("layout " + Text(a->text()) == name) a->trigger();
        break;
      case TKind::ShowAll:
        form_.Pages()->setCurrentIndex(0);
        actions->_ac_ViewAll->trigger();
        break;
      case TKind::MatchScreen:
        form_.Pages()->setCurrentIndex(0);
        actions->_ac_MatchLayout->trigger();
        break;
      case TKind::Tile:
        // The layouts sized the main window as they say, some beyond the
        // screen: maximized again, as the user has it, the windows tile
        // into the screen's room.
        if (maximize_) {
          form_.showMaximized();
          WaitFor(
              [this] {
                const QScreen* screen = form_.screen();
                return screen && screen->availableGeometry().contains(FrameOf(form_));
              },
              5000);
        }
        form_.Pages()->setCurrentIndex(0);
        actions->_ac_ViewTile->trigger();
        break;
      case TKind::Page:
      case TKind::Dialog:
        for (const auto& [tabs, index] : it->path)
          if (tabs) tabs->setCurrentIndex(index);
        // What the side panels of the page hold shows too.
        for (auto* p : form_.Pages()->currentWidget()->findChildren<zk::ui::TCategoryPanel*>()) p->SetCollapsed(false);
        // The band scan's own panel: the comparison has one of that name too.
        if (name.rfind(kBandInfo, 0) == 0)
          if (auto* b = form_.Pages()->currentWidget()->findChild<QAbstractButton*>("btnBandInfo");
              b && !form_.Pages()->currentWidget()->findChild<QWidget*>("pnBandInfo")->isVisible())
            b->click();
        break;
    }
    if (it->kind == TKind::Dialog) {
      OpenDialog(name, form_.Pages()->currentWidget()->findChild<QPushButton*>(QString::fromStdString(it->button)));
      return false;
    }
    // The mini windows a layout made, from their first frame on.
    WatchCharts();
    Settle();
    if (!check) {
      Say("shown " + name);
      return true;
    }
    // A maximized window and the one Match Screen sizes fit the screen
    // whole; any other layout keeps at least its title bar on it.
    const bool whole = form_.isMaximized() || it->kind == TKind::MatchScreen;
    if (it->kind != TKind::Page) SettleFrame(form_);
    // A frame that leaves the screen is looked at again once it holds still:
    // the window manager may not yet have told the new frame of a window
    // just maximized.
    std::string frame = FrameOutside(form_, whole);
    if (!frame.empty()) {
      SettleFrame(form_);
      frame = FrameOutside(form_, whole);
    }
    if (!frame.empty()) Say("found main window: " + frame);
    const std::optional<QRect> work =
        whole && form_.screen() ? std::optional<QRect>(form_.screen()->availableGeometry()) : std::nullopt;
    for (const std::string& f : zk::test::ViewFaults(Roots(), PictureTexts(), work)) Say("found " + f);
    for (const std::string& f : zk::test::StationBalloonFaults(Roots(), BalloonFinderOf())) Say("found " + f);
    for (const std::string& f : EmptyChartsMoved()) Say("found " + f);
    if (it->kind == TKind::Page)
      for (const std::string& f : PrintedFaults()) Say("found " + f);
    SayMovedWhileDrawn();
    Say("visited " + name);
    return true;
  }

  // The shown tab on paper: printed through the program's Print command
  // (its pages only; the preview is not shown), each chart's picture played
  // at the size its page gives it, each page drawn as it prints. Paper
  // cannot hover: a station's balloon left out there, or shortened, loses
  // what only its hint would show; and an element left in the middle of its
  // room leaves white paper above it. By the page's title.
  std::vector<std::string> PrintedFaults() {
    QWidget* shown = form_.Pages()->currentWidget();
    if (!shown) return {};
    const std::vector<zk::ui::TZK2SubFormBase*> views =
        zk::PrintViews([&](zk::app::TViewSlot slot) -> zk::ui::TZK2SubFormBase* {
          zk::ui::TZK2SubFormBase* v = form_.Views().Frame(slot);
          QWidget* w = v ? v->frameWidget() : nullptr;
          return w && (w == shown || shown->isAncestorOf(w)) ? v : nullptr;
        });
    zk::TPrintPreviewForm1* ppf = views.empty() ? nullptr : form_.GetPPF();
    if (!ppf) return {};
    QString dt;
    form_.OnDateTimeFormat(zk::NowLocal(), true, true, false, dt);
    zk::RunPrintCommand(*ppf, zk::PrintInfoFrom(*form_.GetAppConfig(), form_.GetLastFreq(), dt), views,
                        [](zk::TPrintPreviewForm1&) {});
    // What the band scan's balloons say, one text per station.
    std::vector<std::string> stations;
    auto* scan = Find<zk::views::TtbBandScan>();
    if (scan && std::find(views.begin(), views.end(), scan) != views.end())
      if (zk::TsigBandScan* sig = form_.GetSigBandScan())
        for (int i = 0; i < sig->PeakFinder().PeakCount(); ++i)
          stations.push_back(scan->GetPeakBalloonText(*sig->PeakFinder().GetPeak(i)));
    std::vector<std::string> out;
    const auto lines = [&out](const std::string& prefix, const std::string& text) {
      std::string::size_type from = 0;
      for (auto nl = text.find('\n'); nl != std::string::npos; from = nl + 1, nl = text.find('\n', from))
        out.push_back(prefix + text.substr(from, nl - from));
    };
    for (int i = 0; i < ppf->PageCount(); ++i) {
      zk::TPreviewPage1* page = ppf->GetPage(i);
      const auto* title = dynamic_cast<const zk::TPPCText*>(page->GetComp(0));
      const std::string name = "printed page \"" + (title ? Text(title->Text) : std::string("?")) + "\"";
      for (int k = 0; k < page->Count(); ++k) {
        const auto* chart = dynamic_cast<const zk::TPPCChart*>(page->GetComp(k));
        if (!chart || !chart->HasSnapshot()) continue;
        const std::vector<zk::test::TPaintMark> marks = zk::test::SnapshotMarks(*chart);
        const QRectF all(QPointF(0, 0), QSizeF(chart->SnapshotSize()));
        for (const std::string& f : zk::test::ChartFaults(marks, all, all)) out.push_back(name + ": " + f);
        if (title && title->Text == "BandScan")
          lines(name + ": ", zk::test::BalloonTextsLeftOut(marks, stations));
      }
      const zk::TPageFrame f = zk::test::DrawPrintedPage(*ppf, i);
      lines("", zk::test::ElementsBelowTheirPlace(*page, f, name));
    }
    return out;
  }

  // Until the window manager has placed the window as asked (its frame
  // holds still for a fifth of a second), at most five seconds.
  static void SettleFrame(QWidget& w) {
    QRect last = FrameOf(w);
    int steady = 0;
    WaitFor(
        [&] {
          const QRect now = FrameOf(w);
          steady = now == last ? steady + 1 : 0;
          last = now;
          return steady >= 2;
        },
        5000);
  }

  // A chart with no trace keeps the range it had with none before (its
  // default): an empty plot under the range of readings gone (a retune
  // cleared them) shows nothing a user can place. By the view that holds
  // it.
  std::vector<std::string> EmptyChartsMoved() {
    std::vector<std::string> out;
    for (const zk::test::TViewRoot& root : Roots()) {
      if (!root.widget || !root.widget->isVisible()) continue;
      for (auto* c : root.widget->findChildren<zk::ui::ChartWidget*>()) {
        if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
        bool empty = true;
        for (size_t i = 0; i < c->seriesCount() && empty; ++i)
          empty = !c->series(i).active() || c->series(i).count() == 0;
        if (!empty) continue;
        const std::pair<double, double> now{c->leftAxis().minimum(), c->leftAxis().maximum()};
        const auto [at, first] = emptyRange_.try_emplace(c, now);
        if (first) continue;
        const auto& [lo, hi] = at->second;
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(hi - lo));
        if (std::fabs(now.first - lo) <= tolerance && std::fabs(now.second - hi) <= tolerance) continue;
        const auto num = [](double v) { return QString::number(v, 'g', 6).toStdString(); };
        out.push_back(root.name + ": " + (c->objectName().isEmpty() ? std::string("chart") : Text(c->objectName())) +
                      ": shows no trace under its left axis " + num(now.first) + "…" + num(now.second) +
                      " (with none before it showed " + num(lo) + "…" + num(hi) + ")");
      }
    }
    return out;
  }

  // The MPX power page once its chart shows two seconds of a trace (the
  // measurement's first minute is over); then "Auto Fit" ticked off and on
  // again, as a user makes the chart fit what it measured (by the zoom mode
  // shown, "Extremes").
  std::string PowerFitted() {
    auto* power = form_.findChild<QWidget*>("tabPower");
    auto* chart = power ? power->findChild<zk::ui::ChartWidget*>("chMPXPower") : nullptr;
    auto* autoFit = power ? power->findChild<QCheckBox*>("cbMPXPwrAutoFit") : nullptr;
    if (!chart || !autoFit) return "no MPX power chart with Auto Fit";
    // The seconds the trace holds, -1 without one.
    const auto traced = [chart] {
      double seconds = -1;
      for (size_t i = 0; i < chart->seriesCount(); ++i)
        if (const zk::ui::ChartSeries& s = chart->series(i); s.active() && s.count() > 1)
          seconds = std::max(seconds, (s.xValue(s.count() - 1) - s.xValue(0)) * 86400);
      return seconds;
    };
    ShowTabOf(power);
    if (auto* t = qobject_cast<QTabWidget*>(power->parentWidget()->parentWidget())) t->setCurrentWidget(power);
    if (!WaitFor([&] { return traced() >= 2; }, 120000))
      return "the MPX power chart showed no trace within two minutes";
    if (!autoFit->isChecked() || !Click(autoFit) || !Click(autoFit) || !autoFit->isChecked())
      return "Auto Fit of the MPX power could not be ticked off and on";
    return {};
  }

  // Tuned to another station of the band and back, as a user retunes.
  std::string Retune() {
    for (const uint16_t f : {kOtherStation, kStation}) {
      form_.SetFreq(f);
      if (!WaitFor([&] { return form_.GetLastFreq() == f && form_.GetDataSettled(); }, 30000))
        return "the receiver did not settle on " + std::to_string(f / 100.0) + " MHz";
    }
    return {};
  }

  void WatchCharts() {
    for (auto* c : form_.findChildren<zk::ui::ChartWidget*>()) drawWatch_.Watch(*c);
  }

  // The plots that moved while their charts drew, by the tab or mini window
  // that holds them.
  void SayMovedWhileDrawn() {
    for (const auto& [chart, what] : drawWatch_.taken()) {
      std::string view = "chart";
      QTabWidget* pages = form_.Pages();
      for (int i = 1; i < pages->count(); ++i)
        if (chart && pages->widget(i)->isAncestorOf(chart)) view = "tab " + Text(pages->tabText(i));
      for (QWidget* p = chart; p; p = p->parentWidget())
        if (auto* w = qobject_cast<zk::ui::TSMDIForm*>(p)) view = "mini " + Text(w->windowTitle());
      Say("found " + view + ": " + what);
    }
  }

  // The task editor the button opens (modal: it runs its own loop, so the
  // click comes from the event loop and the rest from a timer in it): once
  // it shows, OK on the empty entry (its error points at the campaign
  // name), then a campaign named and OK again (its error points at the
  // task name); once that error shows, what a user finds wrong. Answers
  // "done" then; the dialog stays until the next command.
  void OpenDialog(const std::string& name, QPushButton* button) {
    if (!button) {
      Say("found the sweep could not show " + name + ": no such button");
      Say("done");
      return;
    }
    QTimer::singleShot(0, button, [button] { button->click(); });
    auto* poll = new QTimer(&form_);
    auto started = std::make_shared<QElapsedTimer>();
    auto step = std::make_shared<int>(0);
    started->start();
    QObject::connect(poll, &QTimer::timeout, &form_, [this, poll, name, started, step] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      const auto end = [&](const std::string& why) {
        poll->stop();
        poll->deleteLater();
        if (!why.empty()) Say("found the sweep could not show " + name + ": " + why);
        if (dialog && why.empty()) {
          std::vector<zk::test::TViewRoot> roots{{"dialog " + Text(dialog->windowTitle()), dialog}};
          SettleFrame(*dialog);
          const std::optional<QRect> work =
              dialog->screen() ? std::optional<QRect>(dialog->screen()->availableGeometry()) : std::nullopt;
          for (const std::string& f : zk::test::ViewFaults(roots, {}, work)) Say("found " + f);
          if (const auto t = CutTitle(*dialog)) Say("found " + roots[0].name + ": " + *t);
          if (const std::string f = FrameOutside(*dialog, true); !f.empty()) Say("found " + roots[0].name + ": " + f);
        }
        dialog_ = dialog;
        if (why.empty()) Say("visited " + name);
        Say("done");
      };
      if (started->elapsed() > 20000) return end("it did not show with the error of its task name");
      if (!dialog || !Exposed(dialog)) return;
      auto* balloon = dialog->findChild<zk::ui::TBalloon*>();
      auto* ok = dialog->findChild<QPushButton*>("btnOk");
      auto* campaign = dialog->findChild<QComboBox*>("cbCampaigns");
      auto* task = dialog->findChild<QWidget*>("edName");
      if (!balloon || !ok || !campaign || !task) return end("it is no task editor with an error balloon");
      const auto showsAt = [&](QWidget* w) { return balloon->AlignControl() == w && Exposed(balloon); };
      if (*step == 0) {
        ok->click();
        ++*step;
      } else if (*step == 1 && showsAt(campaign)) {
        campaign->setEditText("Sweep");
        ok->click();
        ++*step;
      } else if (*step == 2 && showsAt(task)) {
        // The balloon has placed itself and drawn.
        Pause(300);
        end({});
      }
    });
    poll->start(100);
  }

  // --- the meters' scales ------------------------------------------------------------------------

  // The scale faults of the meters in root, each meter brought into view
  // first (a row of meters or the compact view scrolls): "found WHERE: WHAT",
  // each once; "checked WHERE" where it found a meter with a scale. With a
  // folder for pictures, the screen as it shows the place goes there
  // (WHERE.png).
  void SayScaleFaults(const std::string& where, QWidget* root, std::set<std::string>& said,
                      const std::string& pictures) {
    zk::ui::TLedMatrix32* first = nullptr;
    const auto bringIntoView = [root](QWidget* m) {
      for (QWidget* p = m->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(m, 0, 0);
      QCoreApplication::processEvents();
    };
    for (zk::ui::TLedMatrix32* m : root->findChildren<zk::ui::TLedMatrix32*>()) {
      if (!m->ShowScale() || !m->isVisibleTo(root)) continue;
      if (!first) Say("checked " + where);
      if (!first) first = m;
      bringIntoView(m);
      for (const std::string& f : zk::test::LedScaleGaps(*m->parentWidget()))
        if (said.insert(where + ": " + f).second) Say("found " + where + ": " + f);
    }
    if (!first || pictures.empty()) return;
    // The picture from the first meter on (a row of meters scrolls).
    bringIntoView(first);
    root->window()->repaint();
    QCoreApplication::processEvents();
    QString file = QString::fromStdString(where);
    file.replace("+", " plus ").replace("-", " minus ").replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(QString::fromStdString(pictures) + "/" + file + ".png");
  }

  void Scales(const std::string& pictures) {
    std::set<std::string> said;
    QTabWidget* pages = form_.Pages();
    for (int i = 1; i < pages->count(); ++i) {
      if (pages->widget(i)->findChildren<zk::ui::TLedMatrix32*>().isEmpty()) continue;
      pages->setCurrentIndex(i);
      QCoreApplication::processEvents();
      SayScaleFaults("tab " + Text(pages->tabText(i)), pages->widget(i), said, pictures);
    }
    // The windows of the compact view as each layout sizes them.
    auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm");
    QWidget* surface = Surface();
    if (actions && surface) {
      pages->setCurrentIndex(0);
      std::vector<std::pair<std::string, QAction*>> layouts;
      for (QAction* a : actions->LayoutActions()) layouts.emplace_back("layout " + Text(a->text()), a);
      layouts.emplace_back("show all", actions->_ac_ViewAll);
      for (const auto& [name, action] : layouts) {
        action->trigger();
        SettleFrame(form_);
        auto* box = form_.findChild<QScrollArea*>("MainScrollBox");
        for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly)) {
          if (w->isHidden() || w->findChildren<zk::ui::TLedMatrix32*>().isEmpty()) continue;
          w->raise();
          if (box) box->ensureWidgetVisible(w, 0, 0);
          SayScaleFaults(name + ": mini " + Text(w->windowTitle()), w, said, pictures);
        }
      }
      if (maximize_) form_.showMaximized();
    }
    // The settings dialog (modal: it runs its own loop, so it opens from a
    // timer and the rest runs from a timer in it).
    if (!actions) {
      Say("done");
      return;
    }
    QTimer::singleShot(0, actions->_ac_Settings, &QAction::trigger);
    auto* poll = new QTimer(&form_);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, &form_, [this, poll, started, said, pictures]() mutable {
      auto* dialog = dynamic_cast<zk::app::TSettingsForm*>(QApplication::activeModalWidget());
      if (!dialog || !Exposed(dialog)) {
        if (started->elapsed() < 20000) return;
        Say("found the settings dialog did not show");
      } else {
        dialog->SetPage(static_cast<int>(zk::app::spSigApp));
        QCoreApplication::processEvents();
        if (auto* list = dialog->findChild<QListWidget*>("lbSignals"))
          for (int r = 0; r < list->count(); ++r) {
            list->setCurrentRow(r);
            SayScaleFaults("settings Signal Appearance " + Text(list->item(r)->text()), dialog, said, pictures);
          }
        dialog->reject();
      }
      poll->stop();
      poll->deleteLater();
      Say("done");
    });
    poll->start(100);
  }

  // The sky views paint their labels into a picture first: their layout
  // says where.
  static zk::test::TPictureTexts PictureTexts() {
    return [](const QWidget& w) {
      std::vector<std::pair<QRectF, QString>> out;
      if (w.objectName() != "pb32Sats") return out;
      zk::ui::TSkyViewA* sky = nullptr;
      for (QWidget* p = w.parentWidget(); p && !sky; p = p->parentWidget()) {
        if (auto* m = qobject_cast<zk::views::TsmdimGPS*>(p)) sky = &m->SkyView();
        if (auto* t = qobject_cast<zk::views::TtbGPS*>(p)) sky = &t->SkyView();
      }
      if (!sky) return out;
      for (const zk::ui::TSkyLabel& l : sky->Labels(w.size())) out.emplace_back(QRectF(l.Rect), l.Text);
      return out;
    };
  }

  // The views in sight, by name: the page of the tab control or the mini
  // windows of the compact view, and the bars around them.
  std::vector<zk::test::TViewRoot> Roots() {
    std::vector<zk::test::TViewRoot> roots;
    QTabWidget* pages = form_.Pages();
    if (pages->currentIndex() == 0) {
      if (QWidget* surface = Surface())
        for (auto* w : surface->findChildren<zk::ui::TSMDIForm*>(Qt::FindDirectChildrenOnly))
          if (!w->isHidden()) roots.push_back({"mini " + Text(w->windowTitle()), w});
    } else {
      roots.push_back({"tab " + Text(pages->tabText(pages->currentIndex())), pages->currentWidget()});
    }
    roots.push_back({"tuner strip", form_.findChild<QWidget*>("pnControl")});
    roots.push_back({"status bar", form_.statusBar()});
    roots.push_back({"action bar", form_.findChild<QWidget*>("ActionsForm")});
    return roots;
  }

  // Lets the place draw what it shows: each chart in view that follows the
  // readings draws twice more (they arrive ten times a second); a chart that
  // shows what stands still (a band, a finished campaign) has drawn once
  // when it showed. Everything else gets a moment for its readings.
  void Settle() {
    std::vector<std::pair<QPointer<QWidget>, std::unique_ptr<zk::test::PaintCounter>>> counters;
    for (auto* c : form_.findChildren<zk::ui::ChartWidget*>()) {
      if (!c->isVisible() || c->width() <= 0 || c->height() <= 0) continue;
      auto counter = std::make_unique<zk::test::PaintCounter>();
      c->plotWidget()->installEventFilter(counter.get());
      counters.emplace_back(c->plotWidget(), std::move(counter));
    }
    Pause(600);
    for (int waited = 600; waited < 2000; waited += 100) {
      bool all = true;
      for (const auto& [w, n] : counters) all = all && (!w || n->paints >= 2);
      if (all) break;
      Pause(100);
    }
    for (const auto& [w, n] : counters)
      if (w) w->removeEventFilter(n.get());
  }

  TMainForm& form_;
  bool maximize_;
  QString files_;  // where the user's files go
  bool tuned_ = false;
  // The first start: the frame as the window manager placed it.
  bool startSeen_ = false;
  int steadyPolls_ = 0, startPolls_ = 0;
  QRect lastFrame_;
  std::vector<std::string> startFaults_;
  // The left axis range each chart showed while it had no trace yet.
  std::map<const zk::ui::ChartWidget*, std::pair<double, double>> emptyRange_;
  std::unique_ptr<zk::test::driver::TCommands> commands_;
  std::vector<TPlace> places_;
  TScriptedChooser chooser_;
  QPointer<QDialog> dialog_;
  zk::test::TDrawnWhileMoved drawWatch_;
};

}  // namespace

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
