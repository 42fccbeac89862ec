#pragma once
// The "Units / Modes" page: RDS mode and the units of MPX, pilot, RDS,
// speed, coordinates and loudness. Its "Antenna Calibration" group belongs to
// the antenna profiles page, which places it here.
#include "app/settings/settings_page.h"

class QGridLayout;

namespace zk::app {

class TPageUnitsModes : public TSettingsPage {
 public:
  TPageUnitsModes(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services);
  void Show() override;
  // Places the calibration group below the unit groups.
  void PlaceCalibration(QWidget* group);

 private:
  QGridLayout* grid_;
  QButtonGroup *rdsModeGroup, *mpxUnitsGroup, *pilotUnitsGroup, *rdsUnitsGroup, *speedGroup, *coordGroup,
      *loudnessGroup;
};

}  // namespace zk::app
