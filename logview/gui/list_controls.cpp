/*
 * Implements the dataset filter's list controls over a list box and a combo box. Each constructor
 * ties the widget's current-item signal to picked, which posts the handler call to the widget's
 * event queue instead of making it inside the signal. AddItem, ClearItems and SetItemIndex run
 * under TOwnCall, so the signals they raise are not passed on as picks. They also keep objects_ in
 * step with the widget's items, index for index.
 */
#include "logview/gui/list_controls.h"

#include "ui/control_walk.h"

namespace zk::logview {

namespace {
// Sets a flag for the length of a scope.
struct TOwnCall {
  // Keeps the previous value and restores it rather than clearing it, so a nested own call leaves
  // the flag set until the outermost one ends.
  explicit TOwnCall(bool& f) : flag(f), old(f) { flag = true; }
  ~TOwnCall() { flag = old; }
  bool& flag;
  bool old;
};
}  // namespace

void TQtListControl::picked(QObject* context) {
  if (own_ || !onChange_) return;
  QMetaObject::invokeMethod(
      context,
      [this, alive = std::weak_ptr<bool>(alive_)] {
        // alive_ dies with the control, so a pick queued before the control was destroyed finds
        // the weak pointer expired and calls nothing.
        if (!alive.expired() && onChange_) onChange_(this);
      },
      Qt::QueuedConnection);
}

TListBoxControl::TListBoxControl(QListWidget& list) : list_(list) {
  connection_ =
      QObject::connect(&list_, &QListWidget::currentRowChanged, &list_, [this](int) { picked(&list_); });
}

std::string TListBoxControl::ItemText(int index) const {
  const QListWidgetItem* it = list_.item(index);
  return it ? it->text().toStdString() : std::string();
}

void TListBoxControl::AddItem(const std::string& text, std::shared_ptr<db::TValueObject> object) {
  TOwnCall own(own_);
  list_.addItem(QString::fromStdString(text));
  objects_.push_back(std::move(object));
}

void TListBoxControl::ClearItems() {
  TOwnCall own(own_);
  list_.clear();
  objects_.clear();
}

void TListBoxControl::SetItemIndex(int index) {
  TOwnCall own(own_);
  list_.setCurrentRow(index);
}

bool TListBoxControl::Enabled() const { return ui::OwnEnabled(&list_); }

void TListBoxControl::SetMultiSelect(bool multi) {
  list_.setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

TComboBoxControl::TComboBoxControl(QComboBox& combo) : combo_(combo) {
  connection_ =
      QObject::connect(&combo_, &QComboBox::currentIndexChanged, &combo_, [this](int) { picked(&combo_); });
}

std::string TComboBoxControl::ItemText(int index) const { return combo_.itemText(index).toStdString(); }

void TComboBoxControl::AddItem(const std::string& text, std::shared_ptr<db::TValueObject> object) {
  TOwnCall own(own_);
  combo_.addItem(QString::fromStdString(text));
  objects_.push_back(std::move(object));
}

void TComboBoxControl::ClearItems() {
  TOwnCall own(own_);
  combo_.clear();
  objects_.clear();
}

void TComboBoxControl::SetItemIndex(int index) {
  TOwnCall own(own_);
  combo_.setCurrentIndex(index);
}

bool TComboBoxControl::Enabled() const { return ui::OwnEnabled(&combo_); }

}  // namespace zk::logview
