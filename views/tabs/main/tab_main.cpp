/*
 * Keeps one LED meter form per meter definition in a row inside a scroll box, and refreshes the
 * forms from the main form's averagers. A configuration-change alert rebuilds the row: every form
 * is unbound, then rebound by id in definition order or created anew, and given the units and
 * factor that MeterBinding works out. UpdateSignals asks PlanMeterRefresh for an ordered list of
 * writes, feeding it samples read through FindAP, and applies each write to the form found by id.
 * The shift buttons reorder the definitions themselves and then request a configuration change, so
 * only a rebuild rearranges the row.
 */
#include "views/tabs/main/tab_main.h"

#include <QHBoxLayout>
#include <optional>

#include "data/changes/data_collector.h"
#include "data/settings/config_data.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {

TtbMain::TtbMain(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbMain");
  setWindowTitle("Main");
  // MakeLedRow supplies the scroll box, the row widget inside it and the row's layout; rebuild
  // places the forms into rowLayout_.
  const TLedRow r = MakeLedRow(this, 0);
  sbLEDS_ = r.box;
  row_ = r.row;
  rowLayout_ = r.layout;
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(sbLEDS_);
}

void TtbMain::Init() {}

void TtbMain::CleanUp() {
  // The forms are children of the row and go with the tab; they must not
  // call back into it meanwhile.
  for (TLedSignalForm* f : forms_) f->OnShiftLeft = f->OnShiftRight = f->OnLedClick = nullptr;
}

void TtbMain::SetButtonStates(ui::ImageList* states) {
  // Kept so that forms created later in GetLedForm get the same pictures.
  states_ = states;
  for (TLedSignalForm* f : forms_)
    for (auto* b : f->findChildren<ui::TColorButton*>()) b->SetStates(states_);
}

TVisualValueList* TtbMain::defs() const {
  return MainForm() ? TSignalStore::Definitions(MainForm()->GetAppConfig()) : nullptr;
}

bool TtbMain::mpxInput() const { return MpxInput(MainForm() ? MainForm()->GetAppConfig() : nullptr); }

bool TtbMain::GetMayUpdateVisuals() {
  // The first refresh always passes; after it, a refresh passes only once more than
  // GetMinVisualTime has elapsed on clock_ since the last one. For example, with a minimum of 200
  // ms, a call 150 ms after the last is dropped.
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everUpdated_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

TLedSignalForm* TtbMain::FindLedForm(int id) const {
  // Unbound forms have no VVB and never match, so a form left over from a removed definition is
  // never written to.
  for (TLedSignalForm* f : forms_)
    if (f->VVB() && f->VVB()->ID == id) return f;
  return nullptr;
}

TLedSignalForm* TtbMain::GetLedForm(TVisualValueB* vvb, bool autoCreate) {
  for (TLedSignalForm* f : forms_)
    if (f->VVB() == vvb) return f;
  if (!autoCreate || !vvb) return nullptr;
  // The new form is a child of the row but not yet in rowLayout_; rebuild inserts it at its
  // position.
  TLedSignalForm* f = ui::makeForm<TLedSignalForm>(row_);
  f->setFixedWidth(TLedSignalForm::kWidth);
  f->setMinimumHeight(120);
  f->OnShiftLeft = [this](TVisualValueB* v) { LedShiftLeft(v); };
  f->OnShiftRight = [this](TVisualValueB* v) { LedShiftRight(v); };
  f->OnLedClick = [this](TVisualValueB* v) { LedClicked(v); };
  // MeterBinding is asked without a configuration here; rebuild sets the light-only flag again
  // from the real one.
  if (MeterBinding(vvb->ID, nullptr).lightOnlyValue) f->Bar()->SetLightOnlyValue(true);
  if (states_)
    for (auto* b : f->findChildren<ui::TColorButton*>()) b->SetStates(states_);
  forms_.push_back(f);
  f->SetVVB(vvb);
  f->setAutoFillBackground(true);
  f->setPalette(sbLEDS_->palette());
  return f;
}

void TtbMain::rebuild() {
  // Every form lets go of its record first: the list may have been replaced,
  // and an old record must never be read. Each definition then takes the
  // form that showed its id before, or a new one.
  for (TLedSignalForm* f : forms_) f->Unbind();
  TVisualValueList* list = defs();
  if (!list) return;
  const TConfigData* cfg = MainForm()->GetAppConfig();
  // Every form leaves the layout, and only forms that get a definition below go back in, so the
  // left-over forms stay hidden and out of the row.
  for (TLedSignalForm* f : forms_) rowLayout_->removeWidget(f);
  int at = 0;
  for (TVisualValueB& d : *list) {
    TLedSignalForm* f = nullptr;
    // Only an unbound form can be taken, so when two definitions share an id, the second does not
    // take the form the first has just rebound.
    for (TLedSignalForm* g : forms_)
      if (!g->VVB() && g->BoundID() == d.ID) {
        f = g;
        break;
      }
    if (f) {
      f->SetVVB(&d);
    } else {
      f = GetLedForm(&d, true);
    }
    // Units and factor follow the current configuration, so they are set anew on every rebuild,
    // for reused forms as well as new ones.
    const TMeterBinding b = MeterBinding(d.ID, cfg);
    f->Bar()->SetLightOnlyValue(b.lightOnlyValue);
    f->Units(b.units);
    f->ValueModifier(b.factor);
    // at follows the list order, so the third definition lands at layout position 2.
    rowLayout_->insertWidget(at++, f);
  }
}

void TtbMain::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // The base is always called as passive, whatever the caller passed.
  TZK2SubForm::AlertForm(flags, resE, true);
  // The group state first: the meters' greying follows their values below,
  // and a later group update would undo it.
  CAG().UpdateControls();
  if (flags.contains(afgConfChange)) {
    // Painting is held off while forms are unbound, moved and refilled, so the row is never drawn
    // half rebuilt.
    sbLEDS_->setUpdatesEnabled(false);
    rebuild();
    UpdateSignals(true);
    sbLEDS_->setUpdatesEnabled(true);
    sbLEDS_->update();
  }
  // The store has just been emptied (its broadcast slot comes first): the
  // last station's figures go now, not with this station's first record,
  // which a settle or a recording not yet played keeps back.
  if (flags.intersects(kMeasurementResetFlags) || flags.contains(afgReplayStep)) UpdateSignals(true);
}

void TtbMain::UpdateSignals(bool instant) {
  // An instant refresh skips the throttle but still records the time, so the next throttled
  // refresh waits a full interval after it.
  if (!instant && !GetMayUpdateVisuals()) return;
  lastVisUpdate_ = clock_.nowMs();
  everUpdated_ = true;
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  // A bar is sampled only if a form shows its id and an averager exists for it; PlanMeterRefresh
  // skips the others, so every step below names an id that FindLedForm finds.
  auto sample = [this, mf](int id) -> std::optional<TMeterSample> {
    TAvgPeak* ap = mf->FindAP(id);
    if (!FindLedForm(id) || !ap) return std::nullopt;
    if (const auto shown = MeterShowAverage(id)) ap->SetShowAverage(*shown);
    return TMeterSample{ap->GetAverage(TAverageType::avgEMA), ap->PeakMin(), ap->PeakMax(), ap->Value()};
  };
  // Steps are applied in plan order: an enable comes before the values of the same bar, and a bar
  // listed in two groups is written twice, with the later group winning.
  for (const TMeterStep& s : PlanMeterRefresh(mf->GetAppConfig(), sample)) {
    TLedSignalForm* f = FindLedForm(s.id);
    switch (s.kind) {
      case TMeterStep::kEnable:
        f->EnableIndicators(s.enabled);
        break;
      case TMeterStep::kValues:
        f->Values(s.values[0], s.values[1], s.values[2], s.values[3], s.values[4], s.format);
        break;
      case TMeterStep::kLabels:
        f->ValuesLabels(s.led, s.labels, s.labelNames, s.format);
        break;
      case TMeterStep::kNone:
        f->NoValue();
        break;
    }
  }
}

void TtbMain::Do_RSQ(const TZK2_RSQ&, double) {
  // On the MPX input the RSQ readings mean nothing, so they trigger no refresh.
  if (!mpxInput()) UpdateSignals(false);
}

void TtbMain::SetImageLists(ui::TImageLists* lists) {
  SetButtonStates(lists ? &lists->ilPanelButtons : nullptr);
}

void TtbMain::AddRDSData(const IDataCollector& rdsc) {
  const int n = rdsc.GetChangeCount();
  // Each matching change requests a throttled refresh, so a batch with several such changes
  // refreshes no more often than the throttle allows.
  for (int i = 0; i < n; ++i) {
    const DataChangePtr c = rdsc.GetChange(i);
    if (c && (c->GetID() == kRdsAnalyzeChange || c->GetID() == kRdsNoRdsChange)) UpdateSignals(false);
  }
}

void TtbMain::shift(TVisualValueB* vvb, int dir) {
  TVisualValueList* list = defs();
  // Only a record inside the current list's storage can be shifted; a pointer into a replaced list
  // is ignored.
  if (!list || !vvb || vvb < list->data() || vvb >= list->data() + list->size()) return;
  const int i = static_cast<int>(vvb - list->data());
  // The walk starts at the neighbour in dir and skips definitions that are not both Visible and
  // LedVisible, so shifting index 3 left while 2 is hidden swaps it with 1. At either end nothing
  // changes.
  for (int j = i + dir; j >= 0 && j < static_cast<int>(list->size()); j += dir) {
    TVisualValueB& other = (*list)[j];
    if (!(other.Visible && other.LedVisible)) continue;
    std::swap((*list)[i], other);
    // The record swap carried SubPos along, so swapping SubPos back leaves each slot its own
    // SubPos and only the records move. The forms' pointers now address the other record until the
    // requested rebuild rebinds them.
    std::swap((*list)[i].SubPos, other.SubPos);
    requestConfChange();
    return;
  }
}

void TtbMain::LedShiftLeft(TVisualValueB* vvb) { shift(vvb, -1); }
void TtbMain::LedShiftRight(TVisualValueB* vvb) { shift(vvb, +1); }
// The form cycles the theme itself; the tab only requests the configuration change that rebuilds
// the row.
void TtbMain::LedClicked(TVisualValueB*) { requestConfChange(); }

void TtbMain::requestConfChange() {
  // The rebuild happens when this afgConfChange alert reaches the tab's AlertForm.
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
}

}  // namespace zk::views
