#pragma once
// The "Scheduler" page: buffering, the low-level threshold and the band scan
// the scheduler runs.
#include "app/settings/settings_page.h"

namespace zk::app {

class TPageScheduler : public TSettingsPage {
 public:
  TPageScheduler(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;

 private:
  QSpinBox* edSchBuffering;
  QDoubleSpinBox *edSchLowLevel, *edSchFrom, *edSchTo;
  QToolButton* btnSchFullRange;
  QComboBox* cbSchScanStep;
  QCheckBox* cbFastBS;
};

}  // namespace zk::app
