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
//   places          "place NAME" for every place the sweep visits: each tab
//                   and each page of the tab controls in it (with the
//                   categories of its side panel open), the band scan's band
//                   info list, the compact view with each built-in layout,
//                   and after Show All
//   visit NAME      shows the place, lets it draw, and says what a user
//                   finds wrong there: "found WHAT" (view_faults.h: cut
//                   texts, controls over each other, charts whose texts or
//                   boxes lie over each other or under lines and pictures)
//
// The end of the input closes the main window as its close button does.
// Usage: program_driver DATAFOLDER STDERRLOG [maximize]
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/actions_form.h"
#include "app/main_form.h"
#include "app/program.h"
#include "program_under_x.h"
#include "support/paint_counter.h"
#include "support/view_faults.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/category_panels.h"
#include "ui/smdi/smdi_form.h"

namespace {

using zk::test::driver::Say;
using zk::app::TMainForm;

// The test station, in the 10 kHz steps the receiver is tuned in.
constexpr uint16_t kStation = 9850;
const std::string kBandInfo = "tab BandScan > Band Info";

void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

std::string Text(const QString& s) { return s.toStdString(); }

std::string ScreenCentre(QWidget* w, const QRect& r) {
  const QPoint c = w->mapToGlobal(r.center());
  return std::to_string(c.x()) + " " + std::to_string(c.y());
}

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

class TDriver {
 public:
  TDriver(TMainForm& form, bool maximize) : form_(form), maximize_(maximize) {}

  // Waits for the live receiver, tunes to the station and says "ready".
  void Start() {
    auto* poll = new QTimer(&form_);
    QObject::connect(poll, &QTimer::timeout, &form_, [this, poll] {
      if (!form_.windowHandle() || !form_.windowHandle()->isExposed()) return;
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
    } else if (verb == "places") {
      Places();
    } else if (verb == "visit") {
      Visit(arg);
    } else if (verb == "quit") {
      form_.close();
    }
    Say("done");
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

  // --- the sweep --------------------------------------------------------------------------------

  void AddPages(const std::string& name, QWidget* root, const TPath& path) {
    const std::vector<QTabWidget*> tabs = OuterTabControls(root);
    if (tabs.empty()) {
      places_.emplace_back(name, path);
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
    places_.emplace_back("tab " + Text(pages->tabText(0)), TPath{{pages, 0}});
    for (int i = 1; i < pages->count(); ++i) {
      AddPages("tab " + Text(pages->tabText(i)), pages->widget(i), TPath{{pages, i}});
      // The band scan's band info list opens below its chart.
      if (pages->widget(i)->findChild<QAbstractButton*>("btnBandInfo")) places_.emplace_back(kBandInfo, TPath{{pages, i}});
    }
    // Then the compact view with each built-in layout (which sizes the main
    // window as it says), and with every window shown.
    if (auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm")) {
      for (QAction* a : actions->LayoutActions()) places_.emplace_back("layout " + Text(a->text()), TPath{});
      places_.emplace_back("show all", TPath{});
    }
    for (const auto& p : places_) Say("place " + p.first);
  }

  void Visit(const std::string& name) {
    const auto it = std::find_if(places_.begin(), places_.end(), [&](const auto& p) { return p.first == name; });
    if (it == places_.end()) {
      Say("found no place " + name);
      return;
    }
    auto* actions = form_.findChild<zk::app::TActionsForm*>("ActionsForm");
    if (name.rfind("layout ", 0) == 0 && actions) {
      form_.Pages()->setCurrentIndex(0);
      for (QAction* a : actions->LayoutActions())
        if ("layout " + Text(a->text()) == name) a->trigger();
    } else if (name == "show all" && actions) {
      form_.Pages()->setCurrentIndex(0);
      actions->_ac_ViewAll->trigger();
    } else {
      for (const auto& [tabs, index] : it->second)
        if (tabs) tabs->setCurrentIndex(index);
      // What the side panels of the page hold shows too.
      for (auto* p : form_.Pages()->currentWidget()->findChildren<zk::ui::TCategoryPanel*>()) p->SetCollapsed(false);
      if (name == kBandInfo)
        if (auto* b = form_.Pages()->currentWidget()->findChild<QAbstractButton*>("btnBandInfo");
            b && !form_.findChild<QWidget*>("pnBandInfo")->isVisible())
          b->click();
    }
    Settle();
    for (const std::string& f : zk::test::ViewFaults(Roots())) Say("found " + f);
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
  bool tuned_ = false;
  std::unique_ptr<zk::test::driver::TCommands> commands_;
  std::vector<std::pair<std::string, TPath>> places_;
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
    driver = std::make_unique<TDriver>(form, maximize);
    driver->Start();
  };
  const int rc = zk::app::RunProgram(app, o);
  driver.reset();
  return rc;
}
