/*
 * Shows the main readings strip, a horizontal row of LED bar forms with one bar per definition
 * whose id is in kMainStripIds, each fed from the main form's averagers. ConfigChanged unbinds and
 * hides every bar. It then binds bars to the current definitions in the order of kMainStripIds,
 * reusing the bar that showed the same id before, and sets each bar's units and value factor from
 * the signal store. UpdateSignals reads each bar's averager through MeterReading and writes the
 * exponential average; it is throttled unless instant. Resets and replay steps refresh at once,
 * and signal-quality records refresh only on the antenna input.
 */
#include "views/mini/mini_main.h"

#include <QHBoxLayout>
#include <cmath>

#include "data/settings/config_data.h"
#include "views/mini/mini_rules.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {

namespace {
// True only for a config whose tuner source is the antenna; a null config counts as not antenna,
// so those meters are greyed.
bool antennaInput(const TConfigData* cfg) { return cfg && cfg->TUNER_Source == TTunerSource::tsrcAntenna; }
}  // namespace

TsmdimMain::TsmdimMain(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm, {ui::kMiniClientWidth, ui::TMiniClearRule::None, true, std::nullopt},
                  clock) {
  setObjectName("smdimMain");
  setWindowTitle("Main Readings");
  // MakeLedRow builds the scroll box, the inner row widget and its layout. formFor parents new
  // bars to row_, and ConfigChanged places them through rowLayout_.
  const TLedRow r = MakeLedRow(this, 3);
  sbLEDS_ = r.box;
  sbLEDS_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  row_ = r.row;
  rowLayout_ = r.layout;
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sbLEDS_);
}

void TsmdimMain::Init() { TMiniWindow::Init(); }

void TsmdimMain::CleanUp() {
  // Each bar's click handler captures this; clearing it means a click after cleanup calls nothing
  // on this window.
  for (TLedSignalFormMini* f : forms_) f->OnLedClick = nullptr;
}

// A bar unbound by ConfigChanged has no definition and is skipped, even though it still remembers
// its id.
TLedSignalFormMini* TsmdimMain::FindLedFormByID(int id) const {
  for (TLedSignalFormMini* f : forms_)
    if (f->VVB() && f->VVB()->ID == id) return f;
  return nullptr;
}

TLedSignalFormMini* TsmdimMain::formFor(TVisualValueB& vvb) {
  // The bar that showed this id before takes the definition again: the
  // settings may have replaced the records since.
  for (TLedSignalFormMini* f : forms_)
    if (!f->VVB() && f->BoundID() == vvb.ID) {
      f->SetVVB(&vvb);
      return f;
    }
  // No hidden bar matched this id, so a new one is made. ConfigChanged hides bars instead of
  // deleting them, so forms_ only grows by ids not seen before.
  TLedSignalFormMini* f = ui::makeForm<TLedSignalFormMini>(row_);
  // Side by side at the left, as high as the strip.
  f->setFixedWidth(TLedSignalFormMini::kWidth);
  f->setMinimumHeight(4 * TLedSignalFormMini::kLabelHeight);
  f->setAutoFillBackground(true);
  f->setPalette(sbLEDS_->palette());
  // A click on any bar raises a configuration-change alert through the main form; which definition
  // was clicked is ignored.
  f->OnLedClick = [this](TVisualValueB*) { ledFormClick(); };
  forms_.push_back(f);
  f->SetVVB(&vvb);
  return f;
}

void TsmdimMain::ConfigChanged() {
  // Every bar is first unbound, taken out of the layout and hidden, so a definition no longer
  // listed leaves no bar on screen.
  for (TLedSignalFormMini* f : forms_) {
    f->Unbind();
    rowLayout_->removeWidget(f);
    f->hide();
  }
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  // When Definitions yields no list, every bar stays hidden and the refresh below finds none.
  if (TVisualValueList* list = TSignalStore::Definitions(cfg)) {
    int at = 0;
    // The outer loop fixes the on-screen order. The inner loop binds every definition with that
    // id, so a duplicate id gets a second bar at the next position.
    for (int id : kMainStripIds)
      for (TVisualValueB& d : *list) {
        if (d.ID != id) continue;
        TLedSignalFormMini* f = formFor(d);
        // The strip always shows its seven meters, whatever the LED flags say.
        f->setVisible(IsMainStripId(d.ID));
        const TSignalStore::UnitView u = TSignalStore::UnitsFor(d.ID, cfg);
        // The store's unit for the id wins, and an empty one falls back to the definition's own
        // text; the factor scales readings into that unit.
        f->Units(u.units.empty() ? d.UnitsText() : u.units);
        f->ValueModifier(u.factor);
        rowLayout_->insertWidget(at++, f);
      }
  }
  UpdateSignals(true);
}

void TsmdimMain::UpdateSignals(bool instant) {
  // MayRedraw refuses a throttled refresh unless instant, and MarkRedrawn starts the next throttle
  // period.
  if (!MayRedraw(instant)) return;
  MarkRedrawn();
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  const TConfigData* cfg = mf->GetAppConfig();
  const bool antenna = antennaInput(cfg);
  // Meters of the antenna input: on the MPX input they read zero, greyed;
  // an average left from before the switch is no reading of this input.
  for (int id : {113, 100}) {
    TLedSignalFormMini* f = FindLedFormByID(id);
    if (!f) continue;
    // Off the antenna these two bars are zeroed here and greyed. The show calls below skip them in
    // that case, so the zero stays.
    if (!antenna) f->Values(0, 0, 0, 0, 0, "%.1f");
    f->EnableIndicators(antenna);
  }
  auto show = [&](int id, double k) {
    TLedSignalFormMini* f = FindLedFormByID(id);
    TAvgPeak* ap = mf->FindAP(id);
    if (!f || !ap) return;
    // MeterReading gets the EMA average, the peak minimum and maximum and the current value, with
    // the unit factor k. An empty result means no usable reading, and the bar shows its no-value
    // state.
    const auto r = MeterReading({ap->GetAverage(TAverageType::avgEMA), ap->PeakMin(), ap->PeakMax(), ap->Value()}, k);
    if (!r) {
      f->EnableIndicators(false);
      f->NoValue();
      return;
    }
    const double a = r->average;
    f->EnableIndicators(true);
    // All five slots get the average, so the bar shows the average alone, without separate peaks.
    f->Values(a, a, a, a, a, "%.1f");
  };
  // These ids take their unit factor from the store; the antenna pair below is shown unscaled with
  // factor 1.
  for (int id : {104, 107, 106, 109, 110}) show(id, TSignalStore::UnitsFor(id, cfg).factor);
  if (antenna)
    for (int id : {100, 113}) show(id, 1.0);
}

void TsmdimMain::ControlsUpdated(TAlertFlagSet flags) {
  // Only measurement resets and replay steps force an instant refresh; other alerts leave the bars
  // to the next throttled update.
  if (flags.intersects(kMeasurementResetFlags) || flags.contains(afgReplayStep)) UpdateSignals(true);
}

void TsmdimMain::Do_RSQ(const TZK2_RSQ&, double) {
  // Signal-quality records matter only while the antenna is the input, and the refresh they cause
  // is throttled.
  if (MainForm() && antennaInput(MainForm()->GetAppConfig())) UpdateSignals(false);
}

void TsmdimMain::ledFormClick() {
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
}

}  // namespace zk::views
