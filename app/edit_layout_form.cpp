/*
 * Builds the layout dialog by hand, and the edit mode then reconfigures its caption, its first
 * label, whether the combo can be typed in, and whether the name row is shown. SetEditContext
 * fills the combo from the layout manager, storing each layout's pointer as item data.
 * SelectedLayout and cbLayoutChange read those pointers back. CanCloseOK checks the choice and the
 * name for the current mode and shows an error balloon when it refuses.
 */
#include "app/edit_layout_form.h"

#include <QComboBox>
#include <QFontMetrics>

#include <algorithm>
#include <QLabel>
#include <QLineEdit>

#include "core/text_format.h"

namespace zk::app {

namespace {
QString LayoutQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TEditLayoutForm::TEditLayoutForm(QWidget* owner) : ui::TCustomEditForm(owner, false) {
  setObjectName(QStringLiteral("EditLayoutForm"));
  setWindowTitle(QStringLiteral("Edit Layout"));
  SetClientSize(426, 65);
  Label1 = new QLabel(QStringLiteral("Layout Name:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbLayout = new QComboBox(this);
  cbLayout->setObjectName(QStringLiteral("cbLayout"));
  cbLayout->setGeometry(77, 8, 341, 21);
  Label2 = new QLabel(QStringLiteral("Name:"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setGeometry(77, 36, 341, 21);
  // Picking an item copies that layout's name into edName, so a rename starts from the current
  // name.
  connect(cbLayout, &QComboBox::currentIndexChanged, this, &TEditLayoutForm::cbLayoutChange);
  SetOKCancel(true);
  // This runs ArrangeLabels, so the label and box geometry set above is recomputed from the actual
  // font.
  SetEditMode(ui::TFormEditMode::demNew);
}

void TEditLayoutForm::SetEditMode(ui::TFormEditMode mode) {
  ui::TCustomEditForm::SetEditMode(mode);
  const char* caption = nullptr;
  const char* label = nullptr;
  bool editable = false;
  bool nameShown = false;
  switch (mode) {
    case ui::TFormEditMode::demNew: caption = "Save Layout", label = "Layout Name:", editable = true; break;
    case ui::TFormEditMode::demEdit: caption = "Edit Layout", label = "Layout:", nameShown = true; break;
    case ui::TFormEditMode::demRemove: caption = "Remove Layout", label = "Select Layout:"; break;
  }
  // A mode outside these three leaves the caption null, so only the base class sees the change.
  if (!caption) return;
  setWindowTitle(QString::fromStdString(LocalizeText(caption)));
  // Unlike the caption, the label text is not passed through LocalizeText.
  Label1->setText(QString::fromLatin1(label));
  ArrangeLabels();
  cbLayout->setEditable(editable);
  Label2->setVisible(nameShown);
  edName->setVisible(nameShown);
}

// The labels end 4 pixels before the boxes; a font wider than the designed
// one moves the boxes right (and narrows them) rather than clip a label.
void TEditLayoutForm::ArrangeLabels() {
  const QFontMetrics fm(Label1->font());
  const int textW = std::max(fm.horizontalAdvance(Label1->text()), fm.horizontalAdvance(Label2->text()));
  // With textW=60, 8+60+4=72 is below 77, so the boxes stay at x=77 and width 341. With textW=80,
  // boxX=92 and boxW=326, and the labels start at x=8.
  const int boxX = std::max(77, 8 + textW + 4);
  const int boxW = 418 - boxX;
  Label1->setGeometry(boxX - 4 - textW, 8, textW, 21);
  Label2->setGeometry(boxX - 4 - textW, 36, textW, 21);
  cbLayout->setGeometry(boxX, 8, boxW, 21);
  edName->setGeometry(boxX, 36, boxW, 21);
}

void TEditLayoutForm::SetEditContext(int kind, void* value) {
  ui::TCustomEditForm::SetEditContext(kind, value);
  if (kind != kContextLayoutManager) return;
  FLayMgr = static_cast<TLayoutManager*>(value);
  // Blocking signals keeps clear() and addItem() from firing cbLayoutChange and overwriting
  // edName.
  const QSignalBlocker block(cbLayout);
  cbLayout->clear();
  if (!FLayMgr) return;
  for (int i = 0; i < FLayMgr->LayoutCount(); ++i) {
    TCustomLayout* l = FLayMgr->GetLayout(i);
    // Lists only top-level layouts with a positive LTYPE and PID 0 that are visible and not
    // read-only.
    if (l->LTYPE > 0 && !l->Parent() && l->PID == 0 && (l->Flags & kLayoutVisible) && !(l->Flags & kLayoutReadOnly))
      cbLayout->addItem(LayoutQ(l->Name), QVariant::fromValue(static_cast<void*>(l)));
  }
  // Starting with no item and empty text makes the user choose; until then SelectedLayout is null.
  cbLayout->setCurrentIndex(-1);
  cbLayout->setEditText(QString());
}

TCustomLayout* TEditLayoutForm::SelectedLayout() const {
  const int i = cbLayout->currentIndex();
  if (i < 0) return nullptr;
  // In the typing style the text may since have moved away from the item.
  if (cbLayout->isEditable() && cbLayout->currentText() != cbLayout->itemText(i)) return nullptr;
  return static_cast<TCustomLayout*>(cbLayout->itemData(i).value<void*>());
}

QString TEditLayoutForm::LayoutText() const { return cbLayout->currentText(); }

QString TEditLayoutForm::NameText() const { return edName->text(); }

void TEditLayoutForm::cbLayoutChange(int index) {
  if (index < 0) return;
  // Items whose data holds a null pointer leave edName unchanged.
  if (auto* l = static_cast<TCustomLayout*>(cbLayout->itemData(index).value<void*>())) edName->setText(LayoutQ(l->Name));
}

bool TEditLayoutForm::CanCloseOK() {
  auto refuse = [this](const char* message, QWidget* control) {
    ShowBalloon(QStringLiteral("Error"), QString::fromLatin1(message), control);
    return false;
  };
  switch (EditMode()) {
    case ui::TFormEditMode::demNew:
      // A new name is only checked for being non-empty; this mode does not test for duplicates.
      if (cbLayout->currentText().isEmpty()) return refuse("Please Specify Layout Name", cbLayout);
      return true;
    case ui::TFormEditMode::demEdit: {
      TCustomLayout* chosen = SelectedLayout();
      if (!chosen) return refuse("Please Select Layout", cbLayout);
      const QString name = edName->text();
      if (name.isEmpty()) return refuse("Please Specify Layout Name", edName);
      // Any other screen layout of that name, listed here or not ("Current
      // Layout", a read-only built-in one), makes the name taken.
      if (FLayMgr) {
        const std::string n = name.toStdString();
        for (int i = 0; i < FLayMgr->LayoutCount(); ++i) {
          const TCustomLayout* l = FLayMgr->GetLayout(i);
          // The chosen layout itself is skipped, so keeping its current name passes; child layouts
          // are never compared.
          if (l != chosen && !l->Parent() && SameLayoutName(l->Name, n))
            return refuse("Layout with this Name already exist!", edName);
        }
      }
      return true;
    }
    case ui::TFormEditMode::demRemove:
      if (!SelectedLayout()) return refuse("Please Select Layout", cbLayout);
      return true;
  }
  // Reached only for a mode outside the three cases, which is accepted.
  return true;
}

}  // namespace zk::app
