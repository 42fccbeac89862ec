#pragma once
// The driver of the whole program (program_driver.cc) in parts, by what they
// drive: the commands and the main window's queries there; the sweep over the
// places of the window and the frame the window manager draws around it in
// program_driver_window.cc; a user's steps on the tabs (band scan, band
// comparison, FFT, MPX power, campaigns) in program_driver_tabs.cc; the
// dialogs (the task editor, the settings) and the meters' scales in
// program_driver_dialogs.cc.
#include <QAbstractButton>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "program_under_x.h"
#include "support/balloon_bounds.h"
#include "support/chart_marks.h"
#include "support/view_faults.h"
#include "ui/chart/chart_widget.h"
#include "ui/dialogs/chooser.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/tab_band_compare.h"
#include "views/tabs/band/tab_band_scan.h"

namespace zk::test::program_driver {

using zk::app::TMainForm;
using zk::test::driver::Say;

// The test station, in the 10 kHz steps the receiver is tuned in.
inline constexpr uint16_t kStation = 9850;
inline const std::string kBandInfo = "tab BandScan > Band Info";
inline const std::string kAnalyzed = " after Start Analyze";
inline const std::string kMarkerAtLogo = " with Marker 1 at the logo";
inline const std::string kFitted = " fitted to its new measurement";
inline const std::string kRetunedAgain = " after another retune";
inline const std::string kRetuned = " after a retune";
inline const std::string kDraggedUp = " dragged up";
// A station of the band to tune to and back from.
inline constexpr uint16_t kOtherStation = 10320;

inline void Pause(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Lets the program run until ready() holds; false when it did not within ms.
inline bool WaitFor(const std::function<bool()>& ready, int ms) {
  QElapsedTimer t;
  t.start();
  while (!ready()) {
    if (t.elapsed() > ms) return false;
    Pause(100);
  }
  return true;
}

inline std::string Text(const QString& s) { return s.toStdString(); }

inline std::string ScreenCentre(QWidget* w, const QRect& r) {
  const QPoint c = w->mapToGlobal(r.center());
  return std::to_string(c.x()) + " " + std::to_string(c.y());
}

inline bool Exposed(QWidget* w) {
  return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// A tab control's page shown: the control and the index of the page.
using TPath = std::vector<std::pair<QPointer<QTabWidget>, int>>;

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

// How the window manager frames a window (program_driver_window.cc).
std::optional<std::string> CutTitle(QWidget& window);
QRect FrameOf(const QWidget& w);
std::string FrameOutside(const QWidget& window, bool whole);

class TDriver {
 public:
  TDriver(TMainForm& form, bool maximize, QString files) : form_(form), maximize_(maximize), files_(files) {}

  void Start();

 private:
  // --- the commands and the main window's queries (program_driver.cc) ----------------------------
  void Command(const std::string& line);
  void Menu(const std::string& name);
  QWidget* Surface() const;
  void Axis(const std::string& name);
  void Windows();
  void Look(const std::string& title);
  void Splitter(const std::string& name);

  // --- a user's steps on the tabs (program_driver_tabs.cc) ---------------------------------------

  template <class T>
  T* Find(const char* name = nullptr) const {
    return name ? form_.findChild<T*>(QString::fromLatin1(name)) : form_.findChild<T*>();
  }

  void Scheduler(const std::string& arg);
  void ShowTabOf(QWidget* w);
  std::string RunCampaign();
  static QPushButton* Button(QWidget* root, const char* name);
  static bool Click(QAbstractButton* b);
  QPushButton* ScanButton(zk::views::TtbBandScan* tab) const;
  std::string Prepare();
  std::string SaveAndCompare(zk::views::TtbBandScan* scan, zk::views::TtbBandCompare* compare);
  static std::vector<zk::test::TStationBalloon> DrawnAtPlotSize(zk::ui::ChartWidget& chart,
                                                                const zk::TCustomPeakFinder& pf,
                                                                const QSize& plot);
  std::string ChartsApart(const std::vector<zk::test::TStationBalloon>& onTab, const QSize& plot,
                          zk::views::TtbBandCompare* compare);
  static std::vector<std::string> ListRows(zk::views::TBandInfoForm& list);
  std::string Analyze();
  std::string MarkerAtLogo();
  std::string PowerFitted();
  std::string Retune();

  // --- the sweep over the places of the window (program_driver_window.cc) ------------------------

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

  void AddPages(const std::string& name, QWidget* root, const TPath& path);
  void Places();
  zk::test::TBalloonFinderOf BalloonFinderOf();
  static TPath TabPath(QWidget* w);
  static std::string PathName(const TPath& path);
  bool Visit(const std::string& name, bool check = true);
  std::vector<std::string> PrintedFaults();
  static void SettleFrame(QWidget& w);
  std::vector<std::string> EmptyChartsMoved();
  void WatchCharts();
  void SayMovedWhileDrawn();
  static zk::test::TPictureTexts PictureTexts();
  std::vector<zk::test::TViewRoot> Roots();
  void Settle();

  // --- the dialogs and the meters' scales (program_driver_dialogs.cc) ----------------------------
  void OpenDialog(const std::string& name, QPushButton* button);
  void SayScaleFaults(const std::string& where, QWidget* root, std::set<std::string>& said,
                      const std::string& pictures);
  void Scales(const std::string& pictures);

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

}  // namespace zk::test::program_driver
