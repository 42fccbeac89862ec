// The program driver's sweep over the places of the main window: the places
// listed and visited, what a user finds wrong there (on screen and on paper),
// and the frame the window manager draws around a window.

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QFontMetrics>
#include <QScreen>
#include <QStatusBar>
#include <cmath>
#include <cstdlib>

#include "app/actions_form.h"
#include "app/print_command.h"
#include "app/print_service.h"
#include "campaigns/gui/tab_scheduler.h"
#include "core/datetime.h"
#include "data/signal/signal.h"
#include "program_driver.h"
#include "support/paint_counter.h"
#include "support/printed_pages.h"
#include "ui/chart/band_chart.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/sky_view.h"
#include "ui/smdi/smdi_form.h"
#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_gps.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/gps/tab_gps.h"

namespace zk::test::program_driver {

namespace {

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

}  // namespace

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
          c,
          xcb_get_property(c, 0, static_cast<xcb_window_t>(w.winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 4),
          nullptr),
      &std::free);
  if (!extents || xcb_get_property_value_length(extents.get()) != 16) return w.frameGeometry();
  const auto* e =
      static_cast<const uint32_t*>(xcb_get_property_value(extents.get()));  // left, right, top, bottom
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
  const QRect part =
      whole ? frame : QRect(frame.left(), frame.top(), frame.width(), client.top() - frame.top());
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
  return std::string(whole ? "its frame " : "its title bar ") + box(part) +
         " leaves the screen's work area " + box(work) + ": " + sides;
}

void TDriver::AddPages(const std::string& name, QWidget* root, const TPath& path) {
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

void TDriver::Places() {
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
    if (auto* scan = Find<zk::views::TtbBandScan>();
        scan && page->isAncestorOf(Find<zk::views::TtbBandCompare>())) {
      places_.emplace_back("tab BandScan" + kAnalyzed, TKind::Page, TabPath(scan),
                           [this] { return Analyze(); });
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
    for (QAction* a : actions->LayoutActions())
      places_.emplace_back("layout " + Text(a->text()), TKind::Layout);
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
zk::test::TBalloonFinderOf TDriver::BalloonFinderOf() {
  return [this](const zk::ui::ChartWidget& c) -> const zk::TCustomPeakFinder* {
    zk::TsigBandScan* sig = form_.GetSigBandScan();
    if (auto* t = Find<zk::views::TtbBandScan>(); t && sig && t->Chart() == &c) return &sig->PeakFinder();
    if (auto* t = Find<zk::views::TtbBandCompare>(); t && t->Chart() == &c) return &t->PeakFinder();
    if (auto* t = Find<zk::campaigns::TtbScheduler>(); t && t->chBand == &c)
      return &t->Controller().PeakFinder();
    for (auto* m : form_.findChildren<zk::views::TsmdimBandScan*>())
      if (sig && m->Chart() == &c) return &sig->PeakFinder();
    return nullptr;
  };
}

// The main tab of w and the pages of the tab controls down to it.
TPath TDriver::TabPath(QWidget* w) {
  TPath p;
  for (QWidget* c = w; c && c->parentWidget(); c = c->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(c->parentWidget()->parentWidget()); t && t->indexOf(c) >= 0)
      p.insert(p.begin(), {t, t->indexOf(c)});
  return p;
}

std::string TDriver::PathName(const TPath& path) {
  std::string s = "tab";
  for (const auto& [t, i] : path) s += (s == "tab" ? " " : " > ") + Text(t->tabText(i));
  return s;
}

// Shows the place and, with check, says what is wrong there; false when
// its answer comes later (a dialog).
bool TDriver::Visit(const std::string& name, bool check) {
  const auto it =
      std::find_if(places_.begin(), places_.end(), [&](const TPlace& p) { return p.name == name; });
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
      for (auto* p : form_.Pages()->currentWidget()->findChildren<zk::ui::TCategoryPanel*>())
        p->SetCollapsed(false);
      // The band scan's own panel: the comparison has one of that name too.
      if (name.rfind(kBandInfo, 0) == 0)
        if (auto* b = form_.Pages()->currentWidget()->findChild<QAbstractButton*>("btnBandInfo");
            b && !form_.Pages()->currentWidget()->findChild<QWidget*>("pnBandInfo")->isVisible())
          b->click();
      break;
  }
  if (it->kind == TKind::Dialog) {
    OpenDialog(name,
               form_.Pages()->currentWidget()->findChild<QPushButton*>(QString::fromStdString(it->button)));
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
std::vector<std::string> TDriver::PrintedFaults() {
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
void TDriver::SettleFrame(QWidget& w) {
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
std::vector<std::string> TDriver::EmptyChartsMoved() {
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
      out.push_back(root.name + ": " +
                    (c->objectName().isEmpty() ? std::string("chart") : Text(c->objectName())) +
                    ": shows no trace under its left axis " + num(now.first) + "…" + num(now.second) +
                    " (with none before it showed " + num(lo) + "…" + num(hi) + ")");
    }
  }
  return out;
}

void TDriver::WatchCharts() {
  for (auto* c : form_.findChildren<zk::ui::ChartWidget*>()) drawWatch_.Watch(*c);
}

// The plots that moved while their charts drew, by the tab or mini window
// that holds them.
void TDriver::SayMovedWhileDrawn() {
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

// The sky views paint their labels into a picture first: their layout
// says where.
zk::test::TPictureTexts TDriver::PictureTexts() {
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
std::vector<zk::test::TViewRoot> TDriver::Roots() {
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
void TDriver::Settle() {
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

}  // namespace zk::test::program_driver
