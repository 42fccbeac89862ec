#pragma once
// Ties a group of list controls to the fields of one log: each control lists
// the distinct values of one field below a first entry that restricts
// nothing. A pick tells the owner, which composes the condition and writes
// it back as Where; every list is then refilled with the values left under
// that condition, keeping each pick where it can. The filter never touches a
// dataset or the database: its owner fills the lists (OnGetFieldValues) and
// reacts to a pick (OnChangeSelection). GUI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "storage/db/db_records.h"

namespace zk::logview {

// The small part of a list box or a combo box the filter drives. Every
// item after the first carries one value object; an implementation calls its
// change handler only for the user's own picks, never for its own calls.
class IListControl {
 public:
  using THandler = std::function<void(IListControl* sender)>;
  virtual ~IListControl() = default;

  virtual int Count() const = 0;
  virtual std::string ItemText(int index) const = 0;
  // The item's value object, or null (item 0, or an index outside).
  virtual const db::TValueObject* ItemObject(int index) const = 0;
  virtual void AddItem(const std::string& text, std::shared_ptr<db::TValueObject> object) = 0;
  virtual void ClearItems() = 0;
  // -1 when nothing is selected.
  virtual int ItemIndex() const = 0;
  virtual void SetItemIndex(int index) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual THandler OnChange() const = 0;
  virtual void SetOnChange(THandler handler) = 0;
  // Only combo boxes drop down; lists read as none and ignore a handler.
  virtual THandler OnDropDown() const { return {}; }
  virtual void SetOnDropDown(THandler) {}
  // Only list boxes select several entries.
  virtual void SetMultiSelect(bool) {}
};

// One control as a filter field drives it (not owned).
class TControlAdapter {
 public:
  explicit TControlAdapter(IListControl& control) : control_(control) {}
  IListControl& Control() const { return control_; }
  std::vector<std::string> Items() const;
  IListControl::THandler OnChange() const { return control_.OnChange(); }
  void SetOnChange(IListControl::THandler h) { control_.SetOnChange(std::move(h)); }
  IListControl::THandler OnDropDown() const { return control_.OnDropDown(); }
  void SetOnDropDown(IListControl::THandler h) { control_.SetOnDropDown(std::move(h)); }
  bool Enabled() const { return control_.Enabled(); }
  void SetEnabled(bool e) { control_.SetEnabled(e); }
  int ItemIndex() const { return control_.ItemIndex(); }
  void SetItemIndex(int i) { control_.SetItemIndex(i); }
  void SetMultiSelect(bool m) { control_.SetMultiSelect(m); }
  void AddItem(const std::string& item, std::shared_ptr<db::TValueObject> object) {
    control_.AddItem(item, std::move(object));
  }
  // The value objects are shared with whoever still holds them, so there is
  // nothing to free separately.
  void Clear() { control_.ClearItems(); }

 private:
  IListControl& control_;
};

class TDataSetFilter;

// One field of a filter: a column, a comparison and the first entry's text;
// without a control, a fixed term (column, rule, EmptyValue) of every
// condition.
class TFilterField {
 public:
  TFilterField(TDataSetFilter& owner, IListControl* control);
  ~TFilterField();
  TFilterField(const TFilterField&) = delete;
  TFilterField& operator=(const TFilterField&) = delete;

  TDataSetFilter& Owner() const { return owner_; }
  TControlAdapter* Control() const { return control_.get(); }
  IListControl::THandler OldOnChange;
  std::string FieldName;
  std::string Rule;
  std::string EmptyValue;

  // The picked entry's text, or empty (first entry, no pick, no control).
  std::string Selection() const;
  // The picked entry's value object's Value, or empty.
  std::string Value() const;

  void KeepSelection();
  // Picks the remembered entry again by its exact text; the first entry
  // when it is gone.
  void RestoreSelection();

  // Hands the control back: its old handler, only its first entry.
  void Release();
  // Empties the list down to its first entry (the owner refills it).
  void ResetItems();

 private:
  TDataSetFilter& owner_;
  std::unique_ptr<TControlAdapter> control_;
  std::string keep_;
};

class TDataSetFilter {
 public:
  TDataSetFilter() = default;
  ~TDataSetFilter();
  TDataSetFilter(const TDataSetFilter&) = delete;
  TDataSetFilter& operator=(const TDataSetFilter&) = delete;

  std::function<void(TDataSetFilter&)> OnChangeSelection;
  std::function<void(TDataSetFilter&, TFilterField&)> OnGetFieldValues;
  std::function<void(TDataSetFilter&)> OnCascade;
  // Each control enabled only while every earlier one has a pick.
  bool Cascade = true;

  // A field over control (null: a fixed term); ends in Reset.
  TFilterField* AddField(const std::string& name, IListControl* control, const std::string& rule,
                         const std::string& emptyValue);
  int FieldCount() const { return int(fields_.size()); }
  TFilterField* Field(int index) const;

  // Empties Where, refills every list with nothing picked, tells the owner.
  void Reset();
  const std::string& Where() const { return where_; }
  // A new condition refills every list; the same one does nothing.
  void SetWhere(const std::string& value);
  // Rows came or went under the same condition: every list is read again,
  // each pick kept where its entry is still there, and the owner is told as
  // for a pick (a pick whose entry went drops out of the condition).
  void Refresh();
  // A user's pick on sender.
  void FieldChange(IListControl* sender);
  // Hands every control back and drops every field.
  void Clear();

 private:
  void fill(TFilterField& f);
  // The owner composes the condition from the picks, which survive the refill.
  void selectionChanged();
  void applyCascade();

  std::vector<std::unique_ptr<TFilterField>> fields_;
  std::string where_;
};

}  // namespace zk::logview
