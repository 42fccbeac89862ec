#pragma once
// The application settings dialog: twelve pages on the page control
// pcSettings, editing one TConfigData. Each page is a class of its own
// (app/settings/page_*.h) that owns its widgets and shows its slice of a
// TSettingsPages (app/core/settings_pages.h), so Populate and Collect are the
// plain mappings. Presets, antenna profiles and meter definitions are edited
// on working copies owned here, so Cancel leaves the record and its managers
// as they were; the editing rules are plain functions in
// app/core/settings_lists.h.
//
// Use: construct with makeForm, list the output devices, set the current
// managers, PopulateSettings(cfg), SetPage, exec; after OK
// CollectSettings(cfg) and apply. Collect merges the working presets into
// the record's preset manager through its editing operations (its events
// store the changes), hands the record's antenna manager a copy of the
// working profiles and writes the meter definitions back by ID. The dialog
// itself writes no database.
#include <functional>
#include <memory>
#include <vector>

#include "app/core/settings_pages.h"
#include "app/settings/settings_page.h"
#include "data/meters/visual_value.h"
#include "data/settings/antenna.h"
#include "data/settings/presets.h"
#include "ui/dialogs/custom_settings_form.h"

namespace zk::ui {
class ChartWidget;
class CursorTool;
class ICustomZK2MainForm;
class IChooser;
class ImageList;
class TLedMatrix32;
class TMultiDisplay;
}  // namespace zk::ui

namespace zk::app {

class TPageAntennaProfiles;
class TPageCommonVisuals;
class TPageDateTime;
class TPageOutput;
class TPagePresets;
class TPageSignalAppearance;

class TSettingsForm : public ui::TCustomSettingsForm<TConfigData> {
 public:
  // chooser: the colour and file dialogs (the program's own when null).
  explicit TSettingsForm(QWidget* parent = nullptr, ui::IChooser* chooser = nullptr);
  ~TSettingsForm() override;

  void PopulateSettings(TConfigData& config) override;
  void CollectSettings(TConfigData& config) override;
  void DefaultSettings(int pageIndex) override;

  // Every button on the pages that names a picture (its "imageIndex"
  // property) takes it from the program's shared button list.
  void SetupPageButtonImages(const ui::ImageList& list);

  // Files that could not be written or read are told through the main
  // window, as every failed file is.
  void SetMainForm(ui::ICustomZK2MainForm* mainForm);
  // The output device list, filled by the caller before PopulateSettings.
  void SetOutputDevices(std::vector<TOutputDevice> devices);
  const std::vector<TOutputDevice>& OutputDevices() const { return devices_; }

  // The record's live managers; only the Default button reads them.
  TPresetManager* CurrentPresetManager = nullptr;
  TAntennaManager* CurrentAntennaManager = nullptr;
  // The working copies.
  TPresetManager& PMGR() { return *pmgr_; }
  TAntennaManager& AntMgr() { return *antMgr_; }
  TVisualValueList& VisualValues() { return visualValues_; }

  // What the pages hold now.
  const TSettingsPages& Pages() const { return pages_; }
  // The clock of the Date / Time examples (the local wall clock by default).
  void SetExampleClock(std::function<DateTime()> now);
  // The two display previews of the Common Visuals page.
  ui::TMultiDisplay& ActiveDisplay();
  ui::TMultiDisplay& InactiveDisplay();
  // The sample chart of the Common Visuals page and its cursor.
  ui::ChartWidget& SampleChart();
  ui::CursorTool& SampleCursor();

 private:
  // The pages' services; declared before the names below that refer to them.
  TSettingsServices services_;

 public:
  // Messages and questions of the list pages (plain message boxes unless
  // replaced, e.g. by a test).
  std::function<void(const std::string&)>& ShowMessage = services_.ShowMessage;
  std::function<void(const std::string&)>& ShowError = services_.ShowError;
  std::function<void(const std::string&)>& FileFailure = services_.FileFailure;
  std::function<bool(const std::string&)>& AskYesNo = services_.AskYesNo;
  // The random source of the sample meter's animation, values in [0, 1).
  void SetRandomSource(std::function<double()> random);
  // One step of the sample meter's animation (the 250 ms timer runs it).
  void LedTimerTimer();
  ui::TLedMatrix32& SampleMeter();
  // The grids' icon columns take pictures 0, 1, 2 of this list.
  void SetEditButtonImages(const ui::ImageList& list);
  // The chosen calibration profile's ID (0: none) as the page shows it.
  int32_t ChosenCalibrationID() const;

 protected:
  void FormCreate() override;

 private:
  // Record -> working copies and pages; and back.
  void PopulateFrom(const TConfigData& c);
  void CollectInto(TConfigData& c) const;

  std::vector<TOutputDevice> devices_;
  TSettingsPages pages_;
  std::unique_ptr<TPresetManager> pmgr_;
  std::unique_ptr<TAntennaManager> antMgr_;
  TVisualValueList visualValues_;

  QTabWidget* pcSettings = nullptr;
  // Every page, in the order in which they show a populated record.
  std::vector<TSettingsPage*> showOrder_;
  TPageOutput* output_ = nullptr;
  TPageDateTime* dateTime_ = nullptr;
  TPageCommonVisuals* visuals_ = nullptr;
  TPageSignalAppearance* signals_ = nullptr;
  TPagePresets* presets_ = nullptr;
  TPageAntennaProfiles* profiles_ = nullptr;
};

}  // namespace zk::app
