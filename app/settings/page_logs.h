#pragma once
// The "Logs" page: which logs are written and which RDS changes are logged.
#include <array>

#include "app/settings/settings_page.h"

namespace zk::app {

class TPageLogs : public TSettingsPage {
 public:
  TPageLogs(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;

 private:
  QCheckBox *cbSaveRAWLog, *cbSaveACRDLog, *cbSaveEXTLog, *cbDataChange;
  QSpinBox* edLogTime;
  std::array<QCheckBox*, 11> changeBoxes{};
};

}  // namespace zk::app
