#pragma once
// The "Presets" page: regions and their presets on the dialog's working copy,
// reordered by icon or drag, exported and imported as XML.
#include "app/settings/settings_page.h"
#include "data/settings/presets.h"

class QTableWidget;

namespace zk::ui {
class ImageList;
}

namespace zk::app {

class TPagePresets : public TSettingsPage {
 public:
  // presets: the dialog's working copy.
  TPagePresets(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services, TPresetManager& presets);
  void Populate(const TConfigData& c) override;
  void Collect(TConfigData& c) const override;
  // Refills both grids from the working copy.
  void Show() override;
  // The icon columns take pictures 0, 1, 2 of this list.
  void SetEditButtonImages(const ui::ImageList* list);

 private:
  void FillRegionGrid();
  void FillPresetGrid();
  void PresetsCellClick(bool regions, int row, int column);
  void PresetRowDropped(bool regions, int from, int to);
  void ExportPresets();
  void ImportPresets();

  TPresetManager& pmgr_;
  const ui::ImageList* editImages_ = nullptr;
  bool presetsFilling_ = false;
  bool usePS_ = false;
  QCheckBox* cbUsePS;
  QTableWidget *ngRegions, *ngPresets;
  QPushButton *btnAddRegion, *btnClearRegion, *btnAddPreset, *btnClearPreset, *btnExportPresets,
      *btnImportPresets;
};

}  // namespace zk::app
