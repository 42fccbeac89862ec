// The action list's settings command on the real settings dialog: the page
// of the active tab, nothing applied on Cancel, the dialog's values
// collected and applied on OK.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>

#include "app/actions_form.h"
#include "app/core/layout_manager.h"
#include "app/main_actions_host.h"
#include "app/settings/settings_form.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"

namespace zk::app {
namespace {

// presets, antennas and meters are declared before cfg, so the pointers set into it in the body
// refer to members that are already built. host and form are declared last, so they are destroyed
// first, before the objects they point to.
struct MainActionsHostFixture : ::testing::Test, test::QtAppFirst {
  MainActionsHostFixture() {
    cfg.PresetManager = &presets;
    cfg.AntennaManager = &antennas;
    cfg.VisualValues = &meters;
    main.appConfig = &cfg;
    // Index 2 gets "&Log View", whose access key the host has to drop from the caption.
    for (const char* t : {"Main", "BandScan", "&Log View", "Scheduler"}) pages.addTab(new QWidget, t);
    host = std::make_unique<TMainActionsHost>(
        TMainActionsHost::Parts{&main, &main, &scroll, &pages, nullptr, {}, {}});
    form = std::make_unique<TActionsForm>(nullptr, *host, layouts);
  }
  TPresetManager presets;
  TAntennaManager antennas;
  TVisualValueList meters = CopyDefaultVisualValues();
  TConfigData cfg = kDefaultConfigData;
  test::FakeMainForm main;
  QScrollArea scroll;
  QTabWidget pages;
  TLayoutManager layouts;
  std::unique_ptr<TMainActionsHost> host;
  std::unique_ptr<TActionsForm> form;
};

TEST_F(MainActionsHostFixture, CancelLeavesTheRecordAsCollectedAndOKApplies) {
  pages.setCurrentIndex(2);  // "Log View" (its access key is not part of the caption)
  EXPECT_EQ(host->ActiveTabCaption(), "Log View");
  // The flag is cleared and the config encoded, so a change made by the dialog would show as a
  // byte difference.
  cfg.LOG_RDSRAW = 0;
  const std::vector<uint8_t> before = EncodeConfigData(cfg);
  int shownPage = -1;
  // Replacing execSettings stops a modal dialog from running. The lambda records the page shown,
  // ticks the RAW log box and cancels.
  host->execSettings = [&](TSettingsForm& dlg) {
    shownPage = dlg.PageControl()->currentIndex();
    dlg.findChild<QCheckBox*>("cbSaveRAWLog")->setChecked(true);
    return static_cast<int>(QDialog::Rejected);
  };
  form->_ac_Settings->trigger();
  // Tab index 2 opens settings page 9. On Cancel the config stays unchanged, and only
  // CollectSettings was called.
  EXPECT_EQ(shownPage, 9);
  EXPECT_EQ(EncodeConfigData(cfg), before);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"CollectSettings"}));

  main.calls.clear();
  pages.setCurrentIndex(1);
  host->execSettings = [&](TSettingsForm& dlg) {
    shownPage = dlg.PageControl()->currentIndex();
    dlg.findChild<QCheckBox*>("cbSaveRAWLog")->setChecked(true);
    return static_cast<int>(QDialog::Accepted);
  };
  form->_ac_Settings->trigger();
  EXPECT_EQ(shownPage, 4);
  // After OK, bit 0 of LOG_RDSRAW is set and PopulateSettings follows CollectSettings.
  EXPECT_EQ(cfg.LOG_RDSRAW & 1u, 1u);
  EXPECT_EQ(main.calls, (std::vector<std::string>{"CollectSettings", "PopulateSettings"}));

  // The About action is passed on to the main form's handler.
  form->_ac_About->trigger();
  EXPECT_EQ(main.calls.back(), "_ac_AboutExecute");
}

}  // namespace
}  // namespace zk::app
