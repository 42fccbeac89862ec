/*
 * Builds the settings dialog as a tab control of twelve pages that share `pages_` and `services_`.
 * The dialog holds its own working copies of the preset manager, the antenna manager and the meter
 * list. `PopulateFrom` fills the working copies, `pages_` and then every page from a config
 * record, and `CollectInto` writes them back. `FormCreate` fills the dialog from the built-in
 * defaults after the pages exist. The remaining methods pass calls through to the pages that own
 * the sample widgets and lists.
 */
#include "app/settings/settings_form.h"

#include <QMessageBox>
#include <QTabWidget>

#include "app/core/settings_lists.h"
#include "app/settings/page_antenna_profiles.h"
#include "app/settings/page_band_scan.h"
#include "app/settings/page_common_visuals.h"
#include "app/settings/page_date_time.h"
#include "app/settings/page_general.h"
#include "app/settings/page_logs.h"
#include "app/settings/page_output.h"
#include "app/settings/page_presets.h"
#include "app/settings/page_scheduler.h"
#include "app/settings/page_signal_appearance.h"
#include "app/settings/page_tuner.h"
#include "app/settings/page_units_modes.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/image_list.h"

namespace zk::app {

namespace {
constexpr int kDesignedWidth = 864;
constexpr int kDesignedHeight = 491;
}  // namespace

TSettingsForm::TSettingsForm(QWidget* parent, ui::IChooser* chooser)
    : TCustomSettingsForm(parent),
      pmgr_(std::make_unique<TPresetManager>()),
      antMgr_(std::make_unique<TAntennaManager>()) {
  // A null chooser falls back to the library's default one.
  services_.chooser = chooser ? chooser : &ui::DefaultChooser();
  services_.now = [] { return NowLocal(); };
  ShowMessage = [this](const std::string& m) { QMessageBox::information(this, windowTitle(), Q(m)); };
  ShowError = [this](const std::string& m) { QMessageBox::critical(this, "Error", Q(m), QMessageBox::Ok); };
  // Until `SetMainForm` replaces it, a file failure is shown as a plain error box.
  FileFailure = [this](const std::string& m) {
    if (ShowError) ShowError(m);
  };
  AskYesNo = [this](const std::string& m) {
    return QMessageBox::question(this, "Confirm", Q(m), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
  };
  setWindowTitle("Settings");
  setObjectName("SettingsForm");
  pcSettings = new QTabWidget(this);
  pcSettings->setObjectName("pcSettings");
  TSettingsPages& p = pages_;
  TSettingsServices& s = services_;
  // Page order is the order of the page control (and of SetPage's index).
  auto* general = new TPageGeneral(pcSettings, p, s);
  visuals_ = new TPageCommonVisuals(pcSettings, p, s);
  signals_ = new TPageSignalAppearance(pcSettings, p, s, visualValues_);
  auto* units = new TPageUnitsModes(pcSettings, p, s);
  auto* bandScan = new TPageBandScan(pcSettings, p, s);
  // The profiles page is given the units page. Its calibration group is placed on that page right
  // away, so the units page must be built first.
  profiles_ = new TPageAntennaProfiles(pcSettings, p, s, *antMgr_, units);
  units->PlaceCalibration(profiles_->CalibrationGroup());
  auto* tuner = new TPageTuner(pcSettings, p, s);
  presets_ = new TPagePresets(pcSettings, p, s, *pmgr_);
  output_ = new TPageOutput(pcSettings, p, s, devices_);
  auto* logs = new TPageLogs(pcSettings, p, s);
  dateTime_ = new TPageDateTime(pcSettings, p, s);
  auto* scheduler = new TPageScheduler(pcSettings, p, s);
  // The value pages first, then the list pages over the working copies.
  showOrder_ = {general,  output_,   logs,     dateTime_, tuner,    units,
                bandScan, scheduler, visuals_, signals_,  presets_, profiles_};
  resize(kDesignedWidth, kDesignedHeight);
}

void TSettingsForm::SetMainForm(ui::ICustomZK2MainForm* mainForm) {
  FileFailure = [this, mainForm](const std::string& m) {
    ui::ReportFileFailure(mainForm, this, QString::fromStdString(m));
  };
}

TSettingsForm::~TSettingsForm() = default;

// Previews are created first, then every page is filled from the defaults, and only then does the
// sample meter start animating.
void TSettingsForm::FormCreate() {
  visuals_->CreatePreviews();
  PopulateFrom(kDefaultConfigData);
  signals_->StartAnimation();
}

void TSettingsForm::SetupPageButtonImages(const ui::ImageList& list) {
  ui::ForEachControl(pcSettings, [&list](QWidget* w) { ui::SetupButtonImages(w, list); });
}

void TSettingsForm::SetOutputDevices(std::vector<TOutputDevice> devices) {
  devices_ = std::move(devices);
  output_->ShowDevices();
}

// `DateTimeClick` runs after the clock is swapped, so the page works from the new clock.
void TSettingsForm::SetExampleClock(std::function<DateTime()> now) {
  services_.now = std::move(now);
  dateTime_->DateTimeClick();
}

ui::TMultiDisplay& TSettingsForm::ActiveDisplay() { return visuals_->ActiveDisplay(); }
ui::TMultiDisplay& TSettingsForm::InactiveDisplay() { return visuals_->InactiveDisplay(); }
ui::ChartWidget& TSettingsForm::SampleChart() { return visuals_->SampleChart(); }
ui::CursorTool& TSettingsForm::SampleCursor() { return visuals_->SampleCursor(); }
void TSettingsForm::SetRandomSource(std::function<double()> random) {
  signals_->SetRandomSource(std::move(random));
}
void TSettingsForm::LedTimerTimer() { signals_->LedTimerTimer(); }
ui::TLedMatrix32& TSettingsForm::SampleMeter() { return signals_->SampleMeter(); }
int32_t TSettingsForm::ChosenCalibrationID() const { return profiles_->ChosenCalibrationID(); }

void TSettingsForm::SetEditButtonImages(const ui::ImageList& list) {
  presets_->SetEditButtonImages(&list);
  profiles_->SetEditButtonImages(&list);
}

// ---- Protocol ------------------------------------------------------------

void TSettingsForm::PopulateSettings(TConfigData& config) {
  TCustomSettingsForm::PopulateSettings(config);
  PopulateFrom(config);
}

void TSettingsForm::CollectSettings(TConfigData& config) {
  TCustomSettingsForm::CollectSettings(config);
  CollectInto(config);
}

// A record with no preset manager, antenna manager or meter list leaves the matching working copy
// unchanged.
void TSettingsForm::PopulateFrom(const TConfigData& c) {
  // The working copies; a record without a manager or list leaves them.
  if (c.PresetManager) pmgr_->Assign(*c.PresetManager);
  if (c.AntennaManager) antMgr_->Assign(c.AntennaManager);
  if (c.VisualValues) visualValues_ = *static_cast<const TVisualValueList*>(c.VisualValues);
  // Every page's `Populate` runs before any page's `Show`.
  PopulatePages(c, devices_, pages_);
  for (TSettingsPage* page : showOrder_) page->Populate(c);
  for (TSettingsPage* page : showOrder_) page->Show();
}

void TSettingsForm::CollectInto(TConfigData& c) const {
  CollectPages(pages_, c);
  // The shared `pages_` record is written first, then each page's own part, in `showOrder_`.
  for (const TSettingsPage* page : showOrder_) page->Collect(c);
  // The record's managers take the working copies through their own
  // operations, so their events store every change.
  if (c.PresetManager) {
    const int32_t active = MergePresets(*pmgr_, *c.PresetManager);
    // A result of -1 leaves the record's active preset region as it was.
    if (active != -1) c.ActivePresetRegionID = active;
  }
  if (c.AntennaManager) c.AntennaManager->Assign(antMgr_.get());
  if (c.VisualValues) CollectVisualValues(visualValues_, *static_cast<TVisualValueList*>(c.VisualValues));
}

void TSettingsForm::DefaultSettings(int pageIndex) {
  // The dialog's present state, with the page's defaults laid over it, is
  // shown again: every other page keeps what the user left there, and the
  // record the caller passed stays untouched.
  TConfigData scratch = LastPopulated() ? *LastPopulated() : kDefaultConfigData;
  // With these set to null, the guards in `CollectInto` skip the caller's managers and list, so
  // the record the caller passed is not touched.
  scratch.PresetManager = nullptr;
  scratch.AntennaManager = nullptr;
  scratch.VisualValues = nullptr;
  CollectInto(scratch);
  TVisualValueList defaultMeters;
  // Only the signal appearance page gets a default meter list; for any other page, null is passed
  // in its place.
  if (pageIndex == spSigApp) defaultMeters = CopyDefaultVisualValues();
  RestorePageDefaults(pageIndex, kDefaultConfigData, scratch, CurrentPresetManager, CurrentAntennaManager,
                      pageIndex == spSigApp ? &defaultMeters : nullptr);
  // The scratch record, now holding the page's defaults, is shown again on every page.
  PopulateFrom(scratch);
}

}  // namespace zk::app
