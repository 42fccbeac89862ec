/*
 * Runs the filter's refill cycle. A user pick arrives through FieldChange; selectionChanged
 * remembers every pick, lets the owner compose and set Where, then restores the picks by text and
 * reapplies the cascade. SetWhere refills each list through OnGetFieldValues, and Refresh does the
 * same under an unchanged condition. The filter installs its own change handler on each control,
 * keeps the previous one to call after its own work, and hands it back in Release.
 */
#include "logview/filter/dataset_filter.h"

namespace zk::logview {

std::vector<std::string> TControlAdapter::Items() const {
  std::vector<std::string> r;
  for (int i = 0; i < control_.Count(); ++i) r.push_back(control_.ItemText(i));
  return r;
}

// Saves the control's current handler before AddField replaces it, so Release can put it back.
TFilterField::TFilterField(TDataSetFilter& owner, IListControl* control) : owner_(owner) {
  if (control) {
    control_ = std::make_unique<TControlAdapter>(*control);
    OldOnChange = control_->OnChange();
  }
}

TFilterField::~TFilterField() { Release(); }

std::string TFilterField::Selection() const {
  // Index 0 is the first entry and -1 means no pick; both read as empty.
  if (!control_ || control_->ItemIndex() <= 0) return {};
  return control_->Control().ItemText(control_->ItemIndex());
}

std::string TFilterField::Value() const {
  if (!control_ || control_->ItemIndex() <= 0) return {};
  const db::TValueObject* o = control_->Control().ItemObject(control_->ItemIndex());
  return o ? o->Value : std::string();
}

void TFilterField::KeepSelection() { keep_ = Selection(); }

void TFilterField::RestoreSelection() {
  if (!control_) return;
  // The search starts at 1, and the first entry is the fallback when the kept text is empty or no
  // longer listed.
  int found = 0;
  if (!keep_.empty()) {
    // Exact text: two entries that differ only in case are different values.
    const IListControl& c = control_->Control();
    for (int i = 1; i < c.Count(); ++i)
      if (c.ItemText(i) == keep_) {
        found = i;
        break;
      }
  }
  control_->SetItemIndex(found);
}

void TFilterField::ResetItems() {
  if (!control_) return;
  control_->Clear();
  control_->AddItem(EmptyValue, nullptr);
}

// Called by both the field destructor and TDataSetFilter::Clear; a second call just resets the
// list again and reinstalls the same old handler.
void TFilterField::Release() {
  if (!control_) return;
  control_->SetOnChange(OldOnChange);
  ResetItems();
  control_->SetItemIndex(0);
}

TDataSetFilter::~TDataSetFilter() { Clear(); }

TFilterField* TDataSetFilter::Field(int index) const {
  return index >= 0 && index < FieldCount() ? fields_[size_t(index)].get() : nullptr;
}

TFilterField* TDataSetFilter::AddField(const std::string& name, IListControl* control,
                                       const std::string& rule, const std::string& emptyValue) {
  auto owned = std::make_unique<TFilterField>(*this, control);
  TFilterField* f = owned.get();
  fields_.push_back(std::move(owned));
  f->FieldName = name;
  f->Rule = rule;
  f->EmptyValue = emptyValue;
  if (f->Control()) {
    // The handler captures this, so it must not fire after the filter is gone; Release replaces it
    // with the old one.
    f->Control()->SetOnChange([this](IListControl* sender) { FieldChange(sender); });
    f->ResetItems();
  }
  // The new field is filled once here, and then Reset refills every field, this one included.
  if (OnGetFieldValues) OnGetFieldValues(*this, *f);
  if (f->Control()) f->Control()->SetItemIndex(0);
  Reset();
  return f;
}

// Assumes OnGetFieldValues is set; every caller checks it first.
void TDataSetFilter::fill(TFilterField& f) {
  f.ResetItems();
  OnGetFieldValues(*this, f);
}

void TDataSetFilter::Reset() {
  where_.clear();
  // Order matters: Where is emptied, the lists are refilled with nothing picked, the owner
  // recomposes the condition from no picks, and then the cascade is applied.
  if (OnGetFieldValues)
    for (auto& f : fields_)
      if (f->Control()) {
        fill(*f);
        f->Control()->SetItemIndex(0);
      }
  if (OnChangeSelection) OnChangeSelection(*this);
  applyCascade();
}

void TDataSetFilter::SetWhere(const std::string& value) {
  // An unchanged text returns early, so an owner that sets the same condition again causes no
  // refill.
  if (value == where_) return;
  where_ = value;
  if (!OnGetFieldValues) return;
  for (auto& f : fields_)
    if (f->Control()) {
      fill(*f);
      // A refilled control that reports no pick gets the first entry; any other index is left as
      // the control holds it.
      if (f->Control()->ItemIndex() == -1) f->Control()->SetItemIndex(0);
    }
}

void TDataSetFilter::Refresh() {
  // Picks are kept before the refill empties the lists and restored by text afterwards.
  // selectionChanged then lets the owner recompose Where from the picks that survived.
  for (auto& f : fields_) f->KeepSelection();
  if (OnGetFieldValues)
    for (auto& f : fields_)
      if (f->Control()) fill(*f);
  for (auto& f : fields_) f->RestoreSelection();
  selectionChanged();
}

void TDataSetFilter::selectionChanged() {
  // When OnChangeSelection calls SetWhere, the lists are refilled; keeping and restoring around
  // that call carries the picks across the refill.
  for (auto& f : fields_) f->KeepSelection();
  if (OnChangeSelection) OnChangeSelection(*this);
  for (auto& f : fields_) f->RestoreSelection();
  applyCascade();
}

void TDataSetFilter::FieldChange(IListControl* sender) {
  selectionChanged();
  // The field is found by matching its underlying control, and its old handler runs after the
  // filter's update. A sender of no field calls nothing.
  for (auto& f : fields_)
    if (f->Control() && &f->Control()->Control() == sender) {
      if (f->OldOnChange) f->OldOnChange(sender);
      break;
    }
}

// Example with three controls whose picks are at 2, 0 and 3: the first stays enabled, the second
// is enabled but sits at 0, and the third is disabled and reset to 0. Fields without a control do
// not break the chain.
void TDataSetFilter::applyCascade() {
  if (!Cascade) return;
  bool enabled = true;
  for (auto& f : fields_) {
    TControlAdapter* c = f->Control();
    if (!c) continue;
    c->SetEnabled(enabled);
    if (!enabled) c->SetItemIndex(0);
    if (c->ItemIndex() == 0) enabled = false;
  }
  // OnCascade runs even when no control changed.
  if (OnCascade) OnCascade(*this);
}

void TDataSetFilter::Clear() {
  // Handlers are restored before the fields are destroyed; each destructor's Release then repeats
  // the same steps.
  for (auto& f : fields_) f->Release();
  fields_.clear();
}

}  // namespace zk::logview
