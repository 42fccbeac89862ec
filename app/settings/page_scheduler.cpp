/*
 * Builds the Scheduler tab: the buffering time, the low-level threshold, and the band scan's
 * start, end, step and fast mode, each bound to pages_.scheduler. The Full Range button copies the
 * Tuner page's range into the scheduler fields through SchedulerFullRange and then shows the new
 * values. Show refreshes every control from pages_.scheduler with populating_ raised, so handlers
 * that test the flag ignore the refresh.
 */
#include "app/settings/page_scheduler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>

namespace zk::app {

TPageScheduler::TPageScheduler(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabScheduler", "Scheduler", pages, services) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  auto* top = new QFormLayout;
  top->addRow("Buffering Time", edSchBuffering = Spin(page, "edSchBuffering", kSchBufferingRange, " sec"));
  top->addRow("Low Level Threshold",
              edSchLowLevel = DSpin(page, "edSchLowLevel", kSchLowLevelRange, " dBµV", 0.1));
  grid->addLayout(top, 0, 0);

  QGroupBox* band = Group(page, "BandScan Parameters");
  auto* bl = new QGridLayout(band);
  bl->addWidget(new QLabel("Start", band), 0, 0);
  // Start and end share kTuningRange, the same limits as tuning. Nothing here keeps the start
  // below the end.
  bl->addWidget(edSchFrom = DSpin(band, "edSchFrom", kTuningRange, "", 0.1), 0, 1);
  bl->addWidget(new QLabel("End", band), 1, 0);
  bl->addWidget(edSchTo = DSpin(band, "edSchTo", kTuningRange, "", 0.1), 1, 1);
  btnSchFullRange = new QToolButton(band);
  btnSchFullRange->setObjectName("btnSchFullRange");
  btnSchFullRange->setText("Full Range");
  btnSchFullRange->setToolTip("Full range: the tuning range of the Tuner page");
  // The button spans rows 0 and 1, so it sits beside both the start and end boxes.
  bl->addWidget(btnSchFullRange, 0, 2, 2, 1);
  bl->addWidget(new QLabel("Step", band), 2, 0);
  bl->addWidget(cbSchScanStep = Combo(band, "cbSchScanStep", StepChoices()), 2, 1);
  bl->addWidget(cbFastBS = Check(band, "cbFastBS", "Perform Fast (but less accurate)"), 3, 0, 1, 3);
  bl->setColumnStretch(3, 1);
  grid->addWidget(band, 1, 0);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(1, 1);

  TSchedulerPage& sch = pages_.scheduler;
  Bind(edSchBuffering, sch.buffering);
  Bind(edSchLowLevel, sch.lowLevel);
  Bind(edSchFrom, sch.fromMHz);
  Bind(edSchTo, sch.toMHz);
  Bind(cbSchScanStep, sch.step);
  Bind(cbFastBS, sch.fast);
  // SchedulerFullRange writes pages_.scheduler itself. The spin boxes are then updated with
  // populating_ raised, so their handlers do not write the same values back.
  connect(btnSchFullRange, &QToolButton::clicked, this, [this] {
    SchedulerFullRange(pages_.tuner, pages_.scheduler);
    populating_ = true;
    edSchFrom->setValue(pages_.scheduler.fromMHz);
    edSchTo->setValue(pages_.scheduler.toMHz);
    populating_ = false;
  });
}

void TPageScheduler::Show() {
  populating_ = true;
  const TSchedulerPage& s = pages_.scheduler;
  edSchBuffering->setValue(s.buffering);
  edSchLowLevel->setValue(s.lowLevel);
  edSchFrom->setValue(s.fromMHz);
  edSchTo->setValue(s.toMHz);
  // The step is stored as an index into StepChoices and is selected by that index.
  SelectIndex(cbSchScanStep, s.step);
  cbFastBS->setChecked(s.fast);
  populating_ = false;
}

}  // namespace zk::app
