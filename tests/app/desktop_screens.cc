// The main window on a desktop of three screens as Qt reports them (the
// offscreen platform set up with desktop_screens.json: the first screen,
// one to its right and one below it): a layout stored on a screen opens on
// it whichever screen the window is on when the layout is applied, a
// centred one on the window's own screen, and the place a user left the
// window in on another screen comes back there.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <set>
#include <string>

#include "app/core/layout_manager.h"
#include "app/layout_windows.h"
#include "support/qt_app.h"

namespace zk::app {
namespace {

// Before the first test makes the application (the test main chose the
// plain offscreen platform, one screen).
struct DesktopOfScreens : ::testing::Environment {
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ZK_SOURCE_DIR "/tests/app/desktop_screens.json", 1);
  }
};
[[maybe_unused]] ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new DesktopOfScreens);

struct DesktopFixture : ::testing::Test, test::QtAppFirst {
  DesktopFixture() {
    window.setMinimumSize(1008, 690);
    window.setGeometry(100, 100, 1264, 690);
    window.show();
    main = std::make_unique<TMainLayoutWindow>(&window);
    mgr.AddLControl(main.get(), kLTypeMainWindow);
    layout = mgr.AddLayout(1);
  }
  // The window moved by the user (or left there by a layout before): its
  // client area's top left corner.
  void moveTo(int x, int y) {
    window.setGeometry(QRect(QPoint(x, y), window.size()));
    QCoreApplication::processEvents();
  }
  std::string screenName() const { return window.screen() ? window.screen()->name().toStdString() : ""; }

  QMainWindow window;
  std::unique_ptr<TMainLayoutWindow> main;
  TLayoutManager mgr;
  TCustomLayout* layout = nullptr;
};

TEST_F(DesktopFixture, TheDesktopHasThreeScreens) {
  std::set<std::string> names;
  for (const QScreen* s : QGuiApplication::screens()) names.insert(s->name().toStdString());
  EXPECT_EQ(names, (std::set<std::string>{"first", "right", "below"}));
  EXPECT_EQ(DesktopWorkAreas(&window).size(), 3u);
}

TEST_F(DesktopFixture, AStoredPlaceOpensOnTheScreenThatShowsIt) {
  const struct Case {
    const char* what;
    QPoint from;   // where the window is when the layout is applied
    QPoint place;  // the layout's (the client area's top left corner)
    const char* screen;
  } cases[] = {
      {"saved on the right screen", {100, 100}, {1605, 100}, "right"},
      {"saved on the screen below", {100, 100}, {10, 1300}, "below"},
      {"saved on the first screen, applied on the right one", {1605, 200}, {300, 200}, "first"},
      {"saved on the right screen, applied below", {10, 1300}, {1610, 300}, "right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    moveTo(c.from.x(), c.from.y());
    layout->X = c.place.x(), layout->Y = c.place.y();
    layout->Width = 1264 + kLayoutFrameWidth, layout->Height = 690 + kLayoutFrameHeight;
    mgr.UpdateLayout(layout, TWindowFit::kTitleBar);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry(), QRect(c.place, QSize(1264, 690)));
    EXPECT_EQ(screenName(), c.screen);
  }
}

TEST_F(DesktopFixture, ACentredLayoutAndMatchScreenOpenOnTheWindowsScreen) {
  moveTo(1605, 100);
  ASSERT_EQ(screenName(), "right");
  layout->X = layout->Y = -1;
  layout->Width = 1264 + kLayoutFrameWidth, layout->Height = 690 + kLayoutFrameHeight;
  for (const TWindowFit fit : {TWindowFit::kTitleBar, TWindowFit::kWholeFrame}) {
    mgr.UpdateLayout(layout, fit);
    QCoreApplication::processEvents();
    const QRect right = window.screen()->availableGeometry(), frame = window.frameGeometry();
    EXPECT_EQ(screenName(), "right");
    EXPECT_TRUE(right.contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(frame.center().x() - right.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - right.center().y()), 1);
  }
}

TEST_F(DesktopFixture, ThePlaceLeftOnAnotherScreenComesBack) {
  moveTo(1605, 150);
  mgr.CollectLayout(layout);
  EXPECT_EQ(layout->X, 1605);
  EXPECT_EQ(layout->Y, 150);
  // The next start opens the window on the first screen before the
  // layout is applied.
  moveTo(100, 100);
  mgr.UpdateLayout(layout, TWindowFit::kTitleBar);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.geometry().topLeft(), QPoint(1605, 150));
  EXPECT_EQ(screenName(), "right");
}

}  // namespace
}  // namespace zk::app
