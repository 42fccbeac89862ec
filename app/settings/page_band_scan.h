#pragma once
// The "BandScan" page: the band info window and the band scan at start-up.
#include "app/settings/settings_page.h"

namespace zk::app {

class TPageBandScan : public TSettingsPage {
 public:
  TPageBandScan(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;

 private:
  QCheckBox *cbInfoAutoOpen, *cbBSStartup;
  QComboBox* cbBSStartStep;
};

}  // namespace zk::app
