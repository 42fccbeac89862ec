#pragma once
// The "Date / Time" page: the system's formats or a custom one, with
// examples of the chosen format.
#include <array>

#include "app/settings/settings_page.h"

class QLineEdit;

namespace zk::app {

class TPageDateTime : public TSettingsPage {
 public:
  TPageDateTime(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;
  // The enabling of the custom groups and the examples, after every change
  // and after the clock of the examples is replaced.
  void DateTimeClick();

 private:
  QButtonGroup *dtSourceGroup, *dtOrderGroup;
  QGroupBox *grpTime, *grpDate;
  std::array<QComboBox*, 12> dtCombos{};
  QLineEdit *edDTSep, *edExTime, *edExDate, *edExDateTime;
};

}  // namespace zk::app
