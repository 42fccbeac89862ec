// The oscilloscope tab over a fake main window: drawing a block into the
// traces, the source selection from outside, swap and the stored choices.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cmath>

#include "data/settings/config_data.h"
#include "link/zk2_records.h"
#include "sample_block.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "ui/chart/chart_widget.h"
#include "views/tabs/scope/tab_scope.h"

namespace zk::test {
namespace {

using views::TtbScope;

// Tests for the oscilloscope tab, built over a fake main window that holds a zeroed config, visual
// config and calibration, with the tab alerted of a configuration change before each test. The
// tests set the source from outside the tab and feed sample blocks through DrawBlock, then read
// the traces, axis titles and signal history. They also click the swap and channel controls, and
// round-trip the stored choices through the collect and populate alerts.
struct ScopeFixture : ::testing::Test {
  ScopeFixture() {
    // With every factor at 1/75 the "raw × 75 × K" scaling is the identity: a raw 0.5 draws as 0.5
    // kHz.
    cal.Cal.kMPX = cal.Cal.kLEFT = cal.Cal.kRIGHT = 1.0f / 75;
    mf.appConfig = &cfg;
    mf.appVisConfig = &vis;
    mf.devCalibration = &cal;
    tab = ui::makeFormPtr<TtbScope>(&mf, &mf, clock);
    tab->resize(900, 500);
    tab->AlertForm(TAlertFlagSet{afgConfChange});
  }
  bool app = (qtApp(), true);  // before the first widget
  ManualClock clock{1000};
  TConfigData cfg{};
  TVisualConfigData vis{};
  TDeviceCalibration cal{};
  FakeMainForm mf;
  ui::FormPtr<TtbScope> tab;
};

TEST_F(ScopeFixture, SourceFromOutsideDrawsInItsUnits) {
  auto* src = tab->findChild<QComboBox*>("cbScopeSource");
  EXPECT_EQ(src->currentText(), "MPX");
  tab->SetScopeSource(dbLRdi);
  EXPECT_EQ(src->currentText(), "Stereo");
  EXPECT_EQ(tab->ScopeSource(), dbLRdi);
  tab->SetScopeSource(dbANT_PCM2f);  // not a source: nothing changes
  EXPECT_EQ(src->currentText(), "Stereo");

  std::vector<float> lr;
  // 480 interleaved left/right pairs, read as two channels, give 480 points per trace.
  for (int i = 0; i < 480; ++i) lr.insert(lr.end(), {0.5f, -0.25f});
  SampleBlock b(dbLRdi, lr, 2);
  tab->DrawBlock(b.b);
  // raw × 75 × K: kHz of deviation.
  EXPECT_EQ(tab->Trace(1)->count(), 480u);
  EXPECT_NEAR(tab->Trace(1)->yValue(0), 0.5, 1e-6);
  EXPECT_NEAR(tab->Trace(2)->yValue(0), -0.25, 1e-6);
  // X runs in milliseconds at 48 samples each, so the last point sits at 479 / 48 ≈ 9.98, just
  // inside the MaxX of 10.
  EXPECT_NEAR(tab->Trace(1)->xValue(479), 479 / 48.0, 1e-12);
  EXPECT_EQ(tab->Chart()->leftAxis().title(), "kHz");
  EXPECT_EQ(tab->Sig.History().GetSamplesCount(TSignalType::stRAW), 480);
  EXPECT_EQ(tab->Sig.PredefinedBounds().MaxX, 10);

  // Percent units only for the MPX, pilot and RDS sources.
  cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  tab->SetScopeSource(dbStereoDecoderIN);
  EXPECT_EQ(tab->Sig.History().GetSamplesCount(TSignalType::stRAW), 0);  // cleared by the change
  // One channel at raw 75 is 75 × 75 × 1/75 = 75 kHz, which the percent unit shows as 100.
  SampleBlock mpx(dbStereoDecoderIN, std::vector<float>(960, 75.0f), 1);
  tab->DrawBlock(mpx.b);
  EXPECT_NEAR(tab->Trace(1)->yValue(0), 100.0, 1e-4);
  EXPECT_EQ(tab->Chart()->leftAxis().title(), "%");
}

TEST_F(ScopeFixture, SwapChannelsAndStoredChoices) {
  // Only the stacking order is compared, so the swap is checked without reading any sample values.
  const int z1 = tab->Trace(1)->z(), z2 = tab->Trace(2)->z();
  ASSERT_NE(z1, z2);
  tab->findChild<QPushButton*>("btnSwap")->click();
  EXPECT_EQ(tab->Trace(1)->z(), z2);
  EXPECT_EQ(tab->Trace(2)->z(), z1);

  tab->findChild<QCheckBox*>("cbScopeCh1")->setChecked(false);
  EXPECT_FALSE(tab->Trace(1)->active());
  EXPECT_FALSE(tab->Marker(1)->active());

  tab->AlertForm(TAlertFlagSet{afgCollectVisuals});
  EXPECT_EQ(vis.OSC_Channels, 2u);
  EXPECT_EQ(vis.OSC_Source, dbStereoDecoderIN);
  // These stored values lie outside their lists; populating falls back to the first entry and
  // replaces the source set just before.
  vis.OSC_Source = 300;
  vis.OSC_TRIG_State = 5;
  vis.OSC_Channels = 3;
  vis.OSC_MKR2_Chan_Snap = -1;
  tab->SetScopeSource(dbDmphR);
  tab->AlertForm(TAlertFlagSet{afgPopulateVisuals});
  EXPECT_EQ(tab->findChild<QComboBox*>("cbScopeSource")->currentIndex(), 0);
  EXPECT_EQ(tab->ScopeSource(), dbStereoDecoderIN);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbScopeTrig")->currentIndex(), 0);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbScopeMkr2Snap")->currentIndex(), 0);
  EXPECT_TRUE(tab->Trace(1)->active());
  // A stored value that is a valid source is taken as it stands.
  vis.OSC_Source = dbFIR57;
  tab->AlertForm(TAlertFlagSet{afgPopulateVisuals});
  EXPECT_EQ(tab->findChild<QComboBox*>("cbScopeSource")->currentText(), "RDS");
}

}  // namespace
}  // namespace zk::test
