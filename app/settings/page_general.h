#pragma once
// The "General" page: start-up, maintenance on exit, language, CSV delimiter
// and power options.
#include "app/settings/settings_page.h"

class QComboBox;
class QSpinBox;

namespace zk::app {

class TPageGeneral : public TSettingsPage {
 public:
  TPageGeneral(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;

 private:
  QCheckBox *cbSoftAutoStart, *cbStartMinimized, *cbMinimizeToTray, *cbBackup, *cbClean, *cbArchLogs,
      *cbPower;
  QSpinBox *edCleanDays, *edArchDays;
  QComboBox* cbLanguages;
  QButtonGroup* csvGroup;
};

}  // namespace zk::app
