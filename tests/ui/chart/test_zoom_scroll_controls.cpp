#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <limits>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"

namespace zk::ui {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

using AppFirst = test::QtAppFirst;

// A chart with a zoom panel holding every tagged control.
struct Panel : ::testing::Test, AppFirst {
  Panel() {
    window.resize(700, 460);
    auto* layout = new QVBoxLayout(&window);
    chart = new ChartWidget(&window);
    chart->setObjectName("chart");
    layout->addWidget(chart, 1);
    panel = new QWidget(&window);
    panel->setObjectName("zoomPanel");
    auto* row = new QHBoxLayout(panel);
    autoFit = new QCheckBox("Auto", panel);
    SetTag(autoFit, 1000);
    row->addWidget(autoFit);
    mode = new QComboBox(panel);
    mode->addItems({"Predefined", "Extremes"});
    SetTag(mode, 1001);
    row->addWidget(mode);
    const char* names[] = {"+", "o", "-", "x-", "x+", "y-", "y+"};
    for (int t = 1002; t <= 1008; ++t) {
      auto* b = new QPushButton(names[t - 1002], panel);
      b->setObjectName(QString("btn%1").arg(t));
      SetTag(b, t);
      row->addWidget(b);
    }
    layout->addWidget(panel);
    chart->bottomAxis().setMinMax(0, 100);
    chart->leftAxis().setMinMax(0, 50);
    signal.SetPredefinedBounds({10, 90, 5, 45});
  }
  QPushButton* button(int tag) { return window.findChild<QPushButton*>(QString("btn%1").arg(tag)); }

  QWidget window;
  ChartWidget* chart;
  QWidget* panel;
  QCheckBox* autoFit;
  QComboBox* mode;
  TCustomSignal signal{100};
};

TEST_F(Panel, AdoptsControlsTicksAutoFitAndFitsThroughTheSignal) {
  TCommInter inter(chart, panel, true, true);
  EXPECT_EQ(inter.autoFitBox(), autoFit);
  EXPECT_EQ(inter.zoomModeBox(), mode);
  EXPECT_TRUE(autoFit->isChecked());
  // Scroll bars in the grown margins, resting in the middle.
  ASSERT_NE(inter.horizontalBar(), nullptr);
  ASSERT_NE(inter.verticalBar(), nullptr);
  EXPECT_EQ(inter.horizontalBar()->value(), 40);
  EXPECT_EQ(inter.horizontalBar()->pageStep(), 20);
  EXPECT_EQ(chart->chartMargins().bottom(), inter.horizontalBar()->sizeHint().height());
  EXPECT_EQ(chart->chartMargins().right(), inter.verticalBar()->sizeHint().width());

  // No signal yet: ticking does not fit.
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 0);
  inter.SetSignal(&signal);
  autoFit->setChecked(false);
  autoFit->setChecked(true);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 90);
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 1);  // 5..45 widened by 4
  EXPECT_DOUBLE_EQ(chart->leftAxis().maximum(), 49);
  // Another zoom mode while ticked fits again, from the history's extremes.
  signal.History().AddValue(20, 10);
  signal.History().AddValue(30, 20);
  mode->setCurrentIndex(1);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 20);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 30);
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 9);
}

TEST_F(Panel, EveryManualActionUnticksAndSignalsComeInOrder) {
  TCommInter inter(chart, panel, true, false);
  inter.SetSignal(&signal);
  std::vector<QString> log;
  QObject::connect(&inter, &TCommInter::autoFitChanged,
                   [&](bool on) { log.push_back(on ? "fit+" : "fit-"); });
  QObject::connect(&inter, &TCommInter::buttonClicked, [&](int tag) { log.push_back(QString::number(tag)); });
  QObject::connect(&inter, &TCommInter::scrolled, [&] { log.push_back("scrolled"); });
  for (int tag = 1002; tag <= 1008; ++tag) {
    autoFit->setChecked(true);
    log.clear();
    QTest::mouseClick(button(tag), Qt::LeftButton);
    EXPECT_FALSE(autoFit->isChecked()) << tag;
    // The interaction has acted (unticked) before the view hears the click.
    EXPECT_EQ(log, (std::vector<QString>{"fit-", QString::number(tag)})) << tag;
  }
  autoFit->setChecked(true);
  log.clear();
  inter.horizontalBar()->setValue(45);
  EXPECT_EQ(log, (std::vector<QString>{"fit-", "scrolled"}));
  EXPECT_EQ(inter.horizontalBar()->value(), 40);  // sprang back without panning again
  // Ticking again re-fits through the signal.
  chart->bottomAxis().setMinMax(-500, 500);
  autoFit->setChecked(true);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 10);
}

TEST_F(Panel, ZoomSpanAndCentreArithmetic) {
  TCommInter inter(chart, panel, false, false);
  inter.SetSignal(&signal);
  QTest::mouseClick(button(1002), Qt::LeftButton);  // zoom in: 100 -> 80
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 10);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 90);
  QTest::mouseClick(button(1006), Qt::LeftButton);  // x span narrower
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 18);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 82);
  QTest::mouseClick(button(1007), Qt::LeftButton);  // y span wider: 5..45 by 4
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 1);
  EXPECT_DOUBLE_EQ(chart->leftAxis().maximum(), 49);
  chart->bottomAxis().setMinMax(200, 300);
  QTest::mouseClick(button(1003), Qt::LeftButton);  // centre 10..90 in a span of 100
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 100);
}

TEST_F(Panel, BoundsRefuseDragsAndClampZoomOut) {
  TCommInter inter(chart, panel, true, true);
  inter.SetZoomBounds({0, inf, inf, 0});
  window.show();
  chart->replotNow();
  // Dragging the chart to the right would start the bottom axis below 0.
  QWidget* plot = chart->plotWidget();
  const QPoint a(chart->bottomAxis().calcPosValue(50), chart->leftAxis().calcPosValue(25));
  const QPoint b(chart->bottomAxis().calcPosValue(60), chart->leftAxis().calcPosValue(25));
  QTest::mousePress(plot, Qt::RightButton, {}, a);
  QTest::mouseMove(plot, b);
  QTest::mouseRelease(plot, Qt::RightButton, {}, b);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 100);
  // The other way is allowed.
  QTest::mousePress(plot, Qt::RightButton, {}, b);
  QTest::mouseMove(plot, a);
  QTest::mouseRelease(plot, Qt::RightButton, {}, a);
  EXPECT_NEAR(chart->bottomAxis().minimum(), 10, 0.5);
  // Zoom out clamps the minima at 0 and leaves the open ends.
  chart->bottomAxis().setMinMax(5, 105);
  QTest::mouseClick(button(1004), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 115);
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->leftAxis().maximum(), 55);
  // A scroll-bar pan out of the bounds is dropped as a whole.
  chart->leftAxis().setMinMax(0, 50);
  inter.verticalBar()->setValue(30);  // would pan the left axis below 0
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 0);
  EXPECT_DOUBLE_EQ(chart->leftAxis().maximum(), 50);
  EXPECT_EQ(inter.verticalBar()->value(), 40);
  test::saveSnapshot(window, "chart", "zoom_panel_with_bars");
}

TEST_F(Panel, ThumbPansHalfASpanAndReleaseRestsWithoutPanning) {
  TCommInter inter(chart, panel, true, true);
  QScrollBar* h = inter.horizontalBar();
  h->setValue(65);  // h = 50: 25 positions are half a span, towards smaller values
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), -50);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 50);
  EXPECT_EQ(h->value(), 40);
  // While the thumb is held each move pans by its step; letting go rests it.
  h->setSliderDown(true);
  h->setValue(50);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), -70);
  h->setValue(45);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), -60);
  EXPECT_EQ(h->value(), 45);
  h->setSliderDown(false);
  EXPECT_EQ(h->value(), 40);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().minimum(), -60);
  // The vertical thumb moved down pans towards larger values.
  inter.verticalBar()->setValue(50);
  EXPECT_DOUBLE_EQ(chart->leftAxis().minimum(), 10);
}

TEST_F(Panel, ButtonUnderTheAutoFitTagIsIgnored) {
  QWidget other;
  auto* row = new QHBoxLayout(&other);
  auto* fake = new QPushButton("not a box", &other);
  SetTag(fake, 1000);
  row->addWidget(fake);
  auto* box = new QCheckBox("not a button", &other);
  SetTag(box, 1002);
  row->addWidget(box);
  auto inter = std::make_unique<TCommInter>(chart, &other, false, false);
  EXPECT_EQ(inter->autoFitBox(), nullptr);
  int clicks = 0;
  QObject::connect(inter.get(), &TCommInter::buttonClicked, [&](int) { ++clicks; });
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(clicks, 0);
  EXPECT_DOUBLE_EQ(chart->bottomAxis().maximum(), 100);
  // Destroying the panel first leaves nothing dangling.
  inter.reset();
}

}  // namespace
}  // namespace zk::ui
