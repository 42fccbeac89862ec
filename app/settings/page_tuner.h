#pragma once
// The "Tuner" page: tuning range, stereo mode, step, de-emphasis, IF
// bandwidth, seek thresholds, loudness period and the MPX input reference.
#include "app/settings/settings_page.h"

class QLabel;

namespace zk::app {

class TPageTuner : public TSettingsPage {
 public:
  TPageTuner(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;

 private:
  void UpdateVppLabel();

  QDoubleSpinBox *edTunerMin, *edTunerMax, *edMPXInRef;
  QCheckBox *cbTunerForcedMono, *cbSeekWrap;
  QButtonGroup *deemphasisGroup, *ifbwGroup, *stepGroup;
  QSpinBox *edSeekRSSI, *edSeekSNR, *edLoudnessPeriod;
  QLabel* lbMPXInRefVPP;
};

}  // namespace zk::app
