#pragma once
// The layout dialog: saves the arrangement under a new or existing name,
// renames a saved layout, or picks one to remove. It lists the screen
// layouts the user may change (visible, not read-only) and refuses, with the
// error balloon, a missing choice or name and a name another screen layout
// already has.
#include "app/core/layout_manager.h"
#include "ui/dialogs/custom_edit_form.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace zk::app {

class TEditLayoutForm : public ui::TCustomEditForm {
  Q_OBJECT
 public:
  static constexpr int kContextLayoutManager = 1;

  explicit TEditLayoutForm(QWidget* owner = nullptr);

  void SetEditMode(ui::TFormEditMode mode) override;
  void SetEditContext(int kind, void* value) override;

  // The layout of the chosen item; null when the text names none of them.
  TCustomLayout* SelectedLayout() const;
  QString LayoutText() const;
  QString NameText() const;

  QComboBox* cbLayout = nullptr;
  QLineEdit* edName = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;

 protected:
  bool CanCloseOK() override;

 private:
  void cbLayoutChange(int index);
  void ArrangeLabels();
  TLayoutManager* FLayMgr = nullptr;
};

}  // namespace zk::app
