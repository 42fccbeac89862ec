#pragma once
// The "Antenna Profiles" page: the profiles on the dialog's working copy,
// flat or by frequency, their factor points and order, CSV import and export.
// The "Antenna Calibration" group of the Units / Modes page is built here
// too: it chooses the profile, attenuator and cable loss that field-strength
// values use, from the same working copy.
#include <QGroupBox>

#include "app/settings/settings_page.h"
#include "data/settings/antenna.h"

class QListWidget;
class QLineEdit;
class QPainter;
class QTableWidget;

namespace zk::ui {
class ChartSeries;
class ChartWidget;
class CursorTool;
class ImageList;
}  // namespace zk::ui

namespace zk::app {

class TPageAntennaProfiles : public TSettingsPage {
 public:
  // profiles: the dialog's working copy; calibrationParent: the page that
  // shows the calibration group (CalibrationGroup places it).
  TPageAntennaProfiles(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
                       TAntennaManager& profiles, QWidget* calibrationParent);
  void Populate(const TConfigData& c) override;
  void Collect(TConfigData& c) const override;
  // Refills both profile lists from the working copy.
  void Show() override;

  QWidget* CalibrationGroup() const { return grpCalibration; }
  // The chosen calibration profile's ID (0: none) as the page shows it.
  int32_t ChosenCalibrationID() const { return calibrationID_; }
  // The factor grid's icon column takes picture 2 of this list.
  void SetEditButtonImages(const ui::ImageList* list);

 private:
  void BuildCalibration(QWidget* parent);
  TAntenna* SelectedProfile() const;
  TAntenna* CalibrationProfile() const;
  void FillProfileLists();
  void ShowProfile();
  void FillFactorPoints();
  void ImportProfile();
  void ExportProfile();
  void DrawFactorReadout(QPainter& painter, bool calibration);

  TAntennaManager& antMgr_;
  const ui::ImageList* editImages_ = nullptr;
  bool popap = false;
  int32_t calibrationID_ = 0;
  double extAtt_ = 0, cableLoss_ = 0;
  QListWidget* lbProfiles;
  QToolButton *btnAddProfile, *btnDelProfile, *btnUpProfile, *btnDownProfile;
  QGroupBox* grpProfile;
  QLineEdit* edProfileName;
  QComboBox* cbProfileType;
  QDoubleSpinBox* edFactor;
  QTableWidget* ngFactor;
  QPushButton *btnAddFactor, *btnClearFactor, *btnImportFactor, *btnExportFactor;
  ui::ChartWidget *chFactor, *chFactor1;
  ui::ChartSeries *srFactor, *srFactor1;
  ui::CursorTool *ctFactorFreq, *ctFactorFreq1;
  // Antenna Calibration
  QGroupBox* grpCalibration;
  QComboBox* cbProfile;
  QDoubleSpinBox *edExtAtt, *edCableLoss;
};

}  // namespace zk::app
