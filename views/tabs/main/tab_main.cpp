#include "views/tabs/main/tab_main.h"

#include <QHBoxLayout>
#include <array>
#include <cmath>
#include <string>

#include "data/changes/data_collector.h"
#include "data/settings/config_data.h"
#include "ui/artwork/image_lists.h"
#include "ui/control_walk.h"
#include "ui/controls/control_helpers.h"

namespace zk::views {

namespace {
constexpr int kSpeedMeter = 116;  // frequency offset: only the cell at the value is lit
}  // namespace

TtbMain::TtbMain(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbMain");
  setWindowTitle("Main");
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
  states_ = states;
  for (TLedSignalForm* f : forms_)
    for (auto* b : f->findChildren<ui::TColorButton*>()) b->SetStates(states_);
}

TVisualValueList* TtbMain::defs() const {
  return MainForm() ? TSignalStore::Definitions(MainForm()->GetAppConfig()) : nullptr;
}

bool TtbMain::mpxInput() const {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  return cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX;
}

bool TtbMain::GetMayUpdateVisuals() {
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everUpdated_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

TLedSignalForm* TtbMain::FindLedForm(int id) const {
  for (TLedSignalForm* f : forms_)
    if (f->VVB() && f->VVB()->ID == id) return f;
  return nullptr;
}

TLedSignalForm* TtbMain::GetLedForm(TVisualValueB* vvb, bool autoCreate) {
  for (TLedSignalForm* f : forms_)
    if (f->VVB() == vvb) return f;
  if (!autoCreate || !vvb) return nullptr;
  TLedSignalForm* f = ui::makeForm<TLedSignalForm>(row_);
  f->setFixedWidth(TLedSignalForm::kWidth);
  f->setMinimumHeight(120);
  f->OnShiftLeft = [this](TVisualValueB* v) { LedShiftLeft(v); };
  f->OnShiftRight = [this](TVisualValueB* v) { LedShiftRight(v); };
  f->OnLedClick = [this](TVisualValueB* v) { LedClicked(v); };
  if (vvb->ID == kSpeedMeter) f->Bar()->SetLightOnlyValue(true);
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
  for (TLedSignalForm* f : forms_) rowLayout_->removeWidget(f);
  int at = 0;
  for (TVisualValueB& d : *list) {
    TLedSignalForm* f = nullptr;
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
    f->Bar()->SetLightOnlyValue(d.ID == kSpeedMeter);
    const TSignalStore::UnitView u = TSignalStore::UnitsFor(d.ID, cfg);
    f->Units(u.units);
    f->ValueModifier(u.factor);
    rowLayout_->insertWidget(at++, f);
  }
}

void TtbMain::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubForm::AlertForm(flags, resE, true);
  // The group state first: the meters' greying follows their values below,
  // and a later group update would undo it.
  CAG().UpdateControls();
  if (flags.contains(afgConfChange)) {
    sbLEDS_->setUpdatesEnabled(false);
    rebuild();
    UpdateSignals(true);
    sbLEDS_->setUpdatesEnabled(true);
    sbLEDS_->update();
  }
  if (flags.contains(afgReplayStep)) UpdateSignals(true);
}

void TtbMain::UpdateSignals(bool instant) {
  if (!instant && !GetMayUpdateVisuals()) return;
  lastVisUpdate_ = clock_.nowMs();
  everUpdated_ = true;
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  const TConfigData* cfg = mf->GetAppConfig();
  const bool mpx = mpxInput();
  auto ema = [](const TAvgPeak* ap) { return ap->GetAverage(TAverageType::avgEMA); };

  for (int id : {113, 100, 101, 108, 114, 115, 116, 121}) {
    TLedSignalForm* f = FindLedForm(id);
    if (!f || !mf->FindAP(id)) continue;
    if (mpx) f->Values(0, 0, 0, 0, 0, "%.1f");
    f->EnableIndicators(!mpx);
  }
  for (int id : {102, 103, 104, 105, 107, 106, 109, 110, 111, 112, 121}) {
    if (id == 121 && mpx) continue;
    TLedSignalForm* f = FindLedForm(id);
    TAvgPeak* ap = mf->FindAP(id);
    if (!f || !ap) continue;
    const double a = ema(ap);
    if (std::isnan(a)) {
      f->EnableIndicators(false);
      continue;
    }
    f->EnableIndicators(true);
    const double k = TSignalStore::UnitsFor(id, cfg).factor;
    f->Values(ap->PeakMin() * k, ap->PeakMax() * k, a * k, ap->PeakMin() * k, ap->PeakMax() * k, "%.1f");
  }
  static const std::array<std::string, 3> kLoudNames = {"Moment", "Short", "Long"};
  for (int id : {122, 123, 124}) {
    TLedSignalForm* f = FindLedForm(id);
    TAvgPeak* ap = mf->FindAP(id);
    if (!f || !ap) continue;
    ap->SetShowAverage(TAverageType::avgNone);
    if (std::isnan(ap->Value())) {
      f->EnableIndicators(false);
      continue;
    }
    f->EnableIndicators(true);
    const double moment = ap->PeakMax(), shortTerm = ap->PeakMin(), integrated = ap->Value();
    std::array<double, 3> led{};
    if (id == 122)
      led = {moment, moment, integrated};
    else if (id == 123)
      led = {shortTerm, shortTerm, shortTerm};
    else
      led = {moment, moment, moment};
    const std::array<double, 3> labels = {moment, shortTerm, integrated};
    f->ValuesLabels(led, labels, kLoudNames, "%.1f");
  }
  for (int id : {108, 100, 101, 116, 114, 115, 113, 117}) {
    // On the MPX input these show the zeros above, whatever their averagers
    // still hold from before the switch.
    if (mpx && id != 117) continue;
    TLedSignalForm* f = FindLedForm(id);
    TAvgPeak* ap = mf->FindAP(id);
    if (!f || !ap) continue;
    const double a = ema(ap);
    if (std::isnan(a)) {
      f->EnableIndicators(false);
      continue;
    }
    // 117 has no part in the input rule above: without this it would stay
    // grey for good after its first missing value.
    f->EnableIndicators(!mpx);
    f->Values(ap->PeakMin(), ap->PeakMax(), a, ap->PeakMin(), ap->PeakMax(), id == 108 ? "%.5f" : "%.1f");
  }
}

void TtbMain::Do_RSQ(const TZK2_RSQ&, double) {
  if (!mpxInput()) UpdateSignals(false);
}

void TtbMain::SetImageLists(ui::TImageLists* lists) {
  SetButtonStates(lists ? &lists->ilPanelButtons : nullptr);
}

void TtbMain::AddRDSData(const IDataCollector& rdsc) {
  const int n = rdsc.GetChangeCount();
  for (int i = 0; i < n; ++i) {
    const DataChangePtr c = rdsc.GetChange(i);
    if (c && (c->GetID() == kRdsAnalyzeChange || c->GetID() == kRdsNoRdsChange)) UpdateSignals(false);
  }
}

void TtbMain::shift(TVisualValueB* vvb, int dir) {
  TVisualValueList* list = defs();
  if (!list || !vvb || vvb < list->data() || vvb >= list->data() + list->size()) return;
  const int i = static_cast<int>(vvb - list->data());
  for (int j = i + dir; j >= 0 && j < static_cast<int>(list->size()); j += dir) {
    TVisualValueB& other = (*list)[j];
    if (!(other.Visible && other.LedVisible)) continue;
    std::swap((*list)[i], other);
    std::swap((*list)[i].SubPos, other.SubPos);
    requestConfChange();
    return;
  }
}

void TtbMain::LedShiftLeft(TVisualValueB* vvb) { shift(vvb, -1); }
void TtbMain::LedShiftRight(TVisualValueB* vvb) { shift(vvb, +1); }
void TtbMain::LedClicked(TVisualValueB*) { requestConfChange(); }

void TtbMain::requestConfChange() {
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
}

}  // namespace zk::views
