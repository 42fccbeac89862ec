#pragma once
// The dataset filter's list controls over Qt's list box and combo box. A
// user's pick reaches the filter after the control's own event is over, so
// the filter may refill the control that changed.
#include <QComboBox>
#include <QListWidget>
#include <memory>
#include <vector>

#include "logview/filter/dataset_filter.h"

namespace zk::logview {

// What the two controls share: the value objects beside the items, the
// handler and the guard that keeps the control's own calls from counting
// as picks.
class TQtListControl : public IListControl {
 public:
  ~TQtListControl() override { QObject::disconnect(connection_); }
  int Count() const override { return int(objects_.size()); }
  const db::TValueObject* ItemObject(int index) const override {
    return index >= 0 && index < Count() ? objects_[size_t(index)].get() : nullptr;
  }
  THandler OnChange() const override { return onChange_; }
  void SetOnChange(THandler handler) override { onChange_ = std::move(handler); }

 protected:
  // Called from the control's signal; passes a user's pick on, queued.
  void picked(QObject* context);
  std::vector<std::shared_ptr<db::TValueObject>> objects_;
  THandler onChange_;
  bool own_ = false;  // inside one of our own calls
  QMetaObject::Connection connection_;
  // Queued picks that arrive after the control went are dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TListBoxControl final : public TQtListControl {
 public:
  explicit TListBoxControl(QListWidget& list);
  std::string ItemText(int index) const override;
  void AddItem(const std::string& text, std::shared_ptr<db::TValueObject> object) override;
  void ClearItems() override;
  int ItemIndex() const override { return list_.currentRow(); }
  void SetItemIndex(int index) override;
  bool Enabled() const override;
  void SetEnabled(bool enabled) override { list_.setEnabled(enabled); }
  void SetMultiSelect(bool multi) override;

 private:
  QListWidget& list_;
};

class TComboBoxControl final : public TQtListControl {
 public:
  explicit TComboBoxControl(QComboBox& combo);
  std::string ItemText(int index) const override;
  void AddItem(const std::string& text, std::shared_ptr<db::TValueObject> object) override;
  void ClearItems() override;
  int ItemIndex() const override { return combo_.currentIndex(); }
  void SetItemIndex(int index) override;
  bool Enabled() const override;
  void SetEnabled(bool enabled) override { combo_.setEnabled(enabled); }

 private:
  QComboBox& combo_;
};

}  // namespace zk::logview
