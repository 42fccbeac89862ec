/*
 * Base edit dialog: a fixed-size modal window whose constructor creates one balloon and its text
 * label, plus an optional OK/Cancel strip. Accepting asks CanCloseOK before closing. SetOKCancel
 * grows or shrinks the fixed client size by the strip, so it has to run after the heir sets its
 * own size. ShowBalloon lays out the message, names the controls the balloon must keep clear of,
 * and aims it at the refused control; hideEvent hides the balloon along with the dialog.
 */
#include "ui/dialogs/custom_edit_form.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/controls/balloon.h"

namespace zk::ui {

namespace {
// Button size and spacing, in pixels.
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kBalloonDurationMs = 5000;
// Message text wider than this wraps at this width.
constexpr int kBalloonTextWidth = 220;
}  // namespace

TCustomEditForm::TCustomEditForm(QWidget* owner, bool withButtons) : QDialog(owner) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(11);
  setFont(f);
  FBalloon = new TBalloon(this);
  FBalloon->setObjectName(QStringLiteral("FBalloon"));
  FBalloon->SetCaption(QString());
  FBalloon->SetAlignV(blnTop);
  FBalloon->SetAlignH(blnCenter);
  FBalloon->LoadIcon(QStringLiteral("ERROR"), QStringLiteral("BLN_"));
  FBalloon->SetDuration(kBalloonDurationMs);
  FInfoLabel = new QLabel(this);
  FInfoLabel->setObjectName(QStringLiteral("FInfoLabel"));
  FBalloon->Adopt(FInfoLabel);
  // The strip is added at the current size, before any heir has sized the dialog.
  if (withButtons) SetOKCancel(true);
}

TCustomEditForm::~TCustomEditForm() = default;

void TCustomEditForm::SetClientSize(int w, int h) { setFixedSize(w, h); }

void TCustomEditForm::SetOKCancel(bool on) {
  // A non-null btnOk means a strip exists. It is removed, and the client shrinks by its real
  // height plus the gap, so repeated calls never stack strips.
  if (btnOk) {
    const int strip = btnOk->height() + kButtonGap;
    delete btnOk;
    btnOk = nullptr;
    delete btnCancel;
    btnCancel = nullptr;
    SetClientSize(width(), height() - strip);
  }
  if (!on) return;
  const int w = width();
  const int h = height();
  btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // For example, with a 300x200 client, Cancel starts at (217,167). The later move puts it at
  // (217,200) in a 300x233 client, leaving an 8 px gap below.
  btnCancel->setGeometry(w - kButtonGap - kButtonWidth, h - kButtonGap - kButtonHeight, kButtonWidth,
                         kButtonHeight);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnOk = new QPushButton(tr("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // OK goes to the left of Cancel, on the same row.
  btnOk->setGeometry(btnCancel->x() - kButtonGap - kButtonWidth, btnCancel->y(), kButtonWidth, kButtonHeight);
  // Enter triggers accept, which goes through done and therefore CanCloseOK.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  // Growing the client area moves the bottom-anchored buttons into a strip
  // of their own below the existing controls.
  const int strip = kButtonHeight + kButtonGap;
  btnCancel->move(btnCancel->x(), btnCancel->y() + strip);
  btnOk->move(btnOk->x(), btnOk->y() + strip);
  SetClientSize(w, h + strip);
  btnOk->show();
  btnCancel->show();
}

void TCustomEditForm::SetEditMode(TFormEditMode mode) {
  FEditMode = mode;
  // A mode not listed leaves the icon as it is.
  const char* name = nullptr;
  switch (mode) {
    case TFormEditMode::demNew: name = "N_EF_NEW"; break;
    case TFormEditMode::demEdit: name = "N_EF_EDIT"; break;
    case TFormEditMode::demRemove: name = "N_EF_DEL"; break;
  }
  if (!name) return;
  // The program carries none of these icons yet; without one the dialog
  // shows no icon of its own.
  const QString path = QStringLiteral(":/zk/artwork/") + QLatin1String(name);
  if (QFile::exists(path)) setWindowIcon(QIcon(path));
}

// The kind is ignored, so all kinds share one context slot.
void TCustomEditForm::SetEditContext(int, void* value) { FEditContext = value; }

void* TCustomEditForm::GetEditContext(int) const { return FEditContext; }

void TCustomEditForm::ShowBalloon(const QString& caption, const QString& message, QWidget* control) {
  FBalloon->SetCaption(caption);
  FInfoLabel->setText(message);
  // A long message goes on in more lines, so that the balloon finds room
  // beside the dialog's fields on a small screen.
  FInfoLabel->setMinimumSize(0, 0);
  // Limits left by an earlier message are cleared so that adjustSize measures the new text
  // unwrapped.
  FInfoLabel->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  FInfoLabel->setWordWrap(false);
  FInfoLabel->adjustSize();
  // Only text wider than kBalloonTextWidth wraps. It wraps at that width, with the height the
  // wrapped text needs.
  if (FInfoLabel->width() > kBalloonTextWidth) {
    FInfoLabel->setWordWrap(true);
    FInfoLabel->setFixedSize(kBalloonTextWidth, FInfoLabel->heightForWidth(kBalloonTextWidth));
  }
  // The balloon points at the control and leaves the dialog's other fields
  // and its buttons free to read and use.
  std::vector<QPointer<QWidget>> others;
  // The list takes buttons, line edits, combo boxes and spin boxes. It skips those inside the
  // balloon, the target control and its children, and the inner parts of spin and combo boxes,
  // which count through their parent. QPointer turns null if a widget is destroyed.
  for (QWidget* w : findChildren<QWidget*>())
    if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
         qobject_cast<QAbstractSpinBox*>(w)) &&
        !FBalloon->isAncestorOf(w) && w != control && !(control && control->isAncestorOf(w)) &&
        !(w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) &&
        !(w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())))
      others.emplace_back(w);
  FBalloon->SetKeepClear(std::move(others));
  FBalloon->SetAlignControl(control);
  FBalloon->show();
}

void TCustomEditForm::done(int r) {
  // Only an accept is vetoed; reject and other results always close.
  if (r == QDialog::Accepted && !CanCloseOK()) return;
  QDialog::done(r);
}

void TCustomEditForm::hideEvent(QHideEvent* e) {
  FBalloon->hide();
  QDialog::hideEvent(e);
}

}  // namespace zk::ui
