/*
 * Builds the task editor's widgets at fixed positions, with the frequency row and the PI/CALL row
 * sharing one slot and shown by campaign type. The tab configures the editor through
 * SetEditContext, and the order matters: the type decides which campaigns fill the combo and how a
 * task's Freq is shown, so it comes before the manager and the task. CanCloseOK gathers the fields
 * into a TTaskInput, runs CheckTaskInput and points an error balloon at the refused field. An
 * event filter on edPI and edCall drops characters those fields refuse, upper-cases the rest, and
 * keeps the two fields coupled through the PI and call-letter conversions.
 */
#include "campaigns/gui/edit_task_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cstdio>

#include "campaigns/campaign_tab_rules.h"
#include "ui/controls/balloon.h"
#include "ui/qstring.h"

namespace zk::campaigns {

namespace {

using ui::Q;

// The object name lets the layout code below find the label again with findChild.
QLabel* label(QWidget* parent, const char* name, const char* text, QRect geometry) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(geometry);
  return l;
}

}  // namespace

TEditTaskForm::TEditTaskForm(QWidget* owner) : ui::TCustomEditForm(owner, false) {
  setObjectName(QStringLiteral("EditTaskForm"));
  setWindowTitle(QStringLiteral("Edit Task"));
  SetClientSize(275, 118);
  // Beep is a replaceable member; the key filter calls it when it drops a key.
  Beep = [] { QApplication::beep(); };

  label(this, "lbCampaign", "Campaign Name", {8, 8, 82, 21})->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbCampaigns = new QComboBox(this);
  cbCampaigns->setObjectName(QStringLiteral("cbCampaigns"));
  cbCampaigns->setEditable(true);
  cbCampaigns->setInsertPolicy(QComboBox::NoInsert);
  cbCampaigns->setToolTip(QStringLiteral("Select or Enter Campaign Name"));
  cbCampaigns->setGeometry(96, 8, 171, 21);

  label(this, "lbName", "Task Name", {8, 35, 82, 21})->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->setMaxLength(255);
  edName->setToolTip(QStringLiteral("Enter Task Name Here"));
  edName->setGeometry(96, 35, 171, 21);

  lbFreq_ = label(this, "lbFreq", "Frequency", {8, 62, 82, 21});
  lbFreq_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edFreq = new QDoubleSpinBox(this);
  edFreq->setObjectName(QStringLiteral("edFreq"));
  // Two decimals: a stored frequency is a whole multiple of 10 kHz.
  edFreq->setDecimals(2);
  // The field takes only 87.5 to 108 MHz, and New resets it to 87.5.
  edFreq->setRange(87.5, 108.0);
  edFreq->setSingleStep(0.1);
  edFreq->setGeometry(96, 62, 90, 21);
  lbMHz_ = label(this, "lbMHz", "MHz", {192, 62, 40, 21});

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The PI row sits in the same slot as the frequency row (y 62); SetEditContext shows one of the
  // two by campaign type.
  lbPI_ = label(this, "lbPI", "PI", {8, 62, 82, 21});
  lbPI_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // edPI starts at FFFF and edCall at the placeholder until a task or typed letters replace them.
  edPI = new QLineEdit(QStringLiteral("FFFF"), this);
  edPI->setObjectName(QStringLiteral("edPI"));
  edPI->setMaxLength(4);
  edPI->setFont(fixed);
  edPI->setGeometry(96, 62, 50, 21);
  lbCALL_ = label(this, "lbCALL", "CALL", {152, 62, 32, 21});
  lbCALL_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edCall = new QLineEdit(QStringLiteral("----"), this);
  edCall->setObjectName(QStringLiteral("edCall"));
  edCall->setMaxLength(6);
  edCall->setFont(fixed);
  edCall->setGeometry(188, 62, 79, 21);

  label(this, "lbObserve", "Observe Time", {8, 89, 82, 21})->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  edObserve = new QSpinBox(this);
  edObserve->setObjectName(QStringLiteral("edObserve"));
  // Observe time runs from 2 to 255 seconds, and New resets it to 2.
  edObserve->setRange(2, 255);
  edObserve->setValue(2);
  edObserve->setGeometry(96, 89, 90, 21);
  label(this, "lbSec", "sec", {192, 89, 40, 21});

  // The labels end 6 pixels before the fields; a font wider than the
  // designed one moves the fields right rather than clip a label.
  int textW = 0;
  const QList<QLabel*> rowLabels = {findChild<QLabel*>("lbCampaign"), findChild<QLabel*>("lbName"), lbFreq_,
                                    lbPI_, findChild<QLabel*>("lbObserve")};
  for (QLabel* l : rowLabels) textW = std::max(textW, l->fontMetrics().horizontalAdvance(l->text()));
  // Example: a widest label of 90 pixels needs 8 + 90 + 6 = 104, so shift is 8 and the client area
  // grows to 283 wide.
  const int shift = std::max(0, 8 + textW + 6 - 96);
  if (shift > 0) {
    SetClientSize(275 + shift, 118);
    // Every row label gets the width of the widest one, so all the right-aligned labels end at the
    // same x.
    for (QLabel* l : rowLabels) l->setGeometry(8, l->y(), textW, l->height());
    // Each direct child starting at or right of x 96 moves right by shift; balloon widgets are
    // left where they are.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->x() >= 96 && !qobject_cast<ui::TBalloon*>(w)) w->move(w->x() + shift, w->y());
  }

  // The filter sees keys before the fields do, so it can drop or rewrite them.
  edPI->installEventFilter(this);
  edCall->installEventFilter(this);
  // textChanged fires for typed text and for setText alike, so loading a task's PI, or the PI
  // derived from edCall, also refreshes edCall.
  connect(edPI, &QLineEdit::textChanged, this, [this] { edPIChange(); });
  SetOKCancel(true);
  // Starts on the frequency page, with the PI row hidden until another type is set.
  SetEditContext(kContextType, TypeContext(TCampaignType::cmptFreq));
}

void TEditTaskForm::showEvent(QShowEvent* event) {
  ui::TCustomEditForm::showEvent(event);
  cbCampaigns->setFocus(Qt::OtherFocusReason);
}

void TEditTaskForm::SetEditMode(ui::TFormEditMode mode) {
  ui::TCustomEditForm::SetEditMode(mode);
  // Only New clears name, frequency and observe time; Edit leaves them for the task context to
  // fill.
  if (mode == ui::TFormEditMode::demNew) {
    setWindowTitle(QStringLiteral("New Task"));
    edName->clear();
    edFreq->setValue(edFreq->minimum());
    edObserve->setValue(edObserve->minimum());
  } else if (mode == ui::TFormEditMode::demEdit) {
    setWindowTitle(QStringLiteral("Edit Task"));
  }
}

void TEditTaskForm::SetEditContext(int kind, void* value) {
  ui::TCustomEditForm::SetEditContext(kind, value);
  switch (kind) {
    case kContextTask: {
      // The fields loaded depend on FCType, so the type has to be set before the task.
      FTask = static_cast<TCampaignTask*>(value);
      if (!FTask) break;
      edName->setText(Q(FTask->Name));
      if (FCType == TCampaignType::cmptFreq) {
        // Freq is kHz on the frequency page (98500 shows as 98.50) and a PI code on the PI page,
        // shown as four hex digits; setting edPI also updates edCall through edPIChange.
        edFreq->setValue(FTask->Freq / 1000.0);
      } else if (FCType == TCampaignType::cmptPI) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.4X", unsigned(FTask->Freq));
        edPI->setText(QString::fromLatin1(buf));
      }
      edObserve->setValue(FTask->Observe);
      break;
    }
    case kContextCampaign: {
      FCampaign = static_cast<TCampaign*>(value);
      int found = -1;
      for (int i = 0; i < cbCampaigns->count(); ++i)
        if (FCampaign && cbCampaigns->itemData(i).value<void*>() == FCampaign) found = i;
      cbCampaigns->setCurrentIndex(found);
      if (found < 0) cbCampaigns->setEditText(QString());
      break;
    }
    case kContextType: {
      // The type travels as an integer inside the pointer, the reverse of TypeContext.
      FCType = TCampaignType(reinterpret_cast<intptr_t>(value));
      const bool freq = FCType == TCampaignType::cmptFreq, pi = FCType == TCampaignType::cmptPI;
      for (QWidget* w :
           {static_cast<QWidget*>(lbFreq_), static_cast<QWidget*>(edFreq), static_cast<QWidget*>(lbMHz_)})
        w->setVisible(freq);
      for (QWidget* w : {static_cast<QWidget*>(lbPI_), static_cast<QWidget*>(edPI),
                         static_cast<QWidget*>(lbCALL_), static_cast<QWidget*>(edCall)})
        w->setVisible(pi);
      break;
    }
    case kContextManager: {
      FCampaignManager = static_cast<TCampaignManager*>(value);
      // The combo is refilled with campaigns of FCType only, so the type must be set before the
      // manager; afterwards no item is selected.
      cbCampaigns->clear();
      cbCampaigns->setEditText(QString());
      if (!FCampaignManager) break;
      for (int i = 0; i < FCampaignManager->CampaignCount(); ++i) {
        TCampaign* c = FCampaignManager->GetCampaign(i);
        if (c->CType == FCType) cbCampaigns->addItem(Q(c->Name), QVariant::fromValue(static_cast<void*>(c)));
      }
      cbCampaigns->setCurrentIndex(-1);
      cbCampaigns->setEditText(QString());
      break;
    }
    default:
      break;
  }
}

void* TEditTaskForm::GetEditContext(int kind) const {
  switch (kind) {
    case kContextTask:
      return FTask;
    case kContextCampaign:
      return FCampaign;
    case kContextType:
      // The type goes back out in the same integer-in-pointer form it came in.
      return TypeContext(FCType);
    case kContextManager:
      return FCampaignManager;
    default:
      return nullptr;
  }
}

void TEditTaskForm::SetFreqStep(double mhz) { edFreq->setSingleStep(mhz); }

TCampaign* TEditTaskForm::SelectedCampaign() const {
  const int i = cbCampaigns->currentIndex();
  if (i < 0) return nullptr;
  // Typing moves the text away from the item without changing the index.
  if (cbCampaigns->currentText() != cbCampaigns->itemText(i)) return nullptr;
  return static_cast<TCampaign*>(cbCampaigns->itemData(i).value<void*>());
}

QString TEditTaskForm::CampaignText() const { return cbCampaigns->currentText(); }

int32_t TEditTaskForm::TaskFreq() const {
  // On the PI page the PI code stands where the frequency would, as the task stores it in Freq.
  if (FCType == TCampaignType::cmptPI) return ParsePIText(edPI->text().toStdString());
  return TaskFreqKHz(edFreq->value());
}

bool TEditTaskForm::CanCloseOK() {
  TTaskInput in;
  // Only an edit excludes FTask from the duplicate check.
  in.editing = EditMode() == ui::TFormEditMode::demEdit;
  in.type = FCType;
  in.selected = SelectedCampaign();
  in.campaignText = CampaignText().toStdString();
  in.name = edName->text().toStdString();
  in.freqMHz = edFreq->value();
  in.piText = edPI->text().toStdString();
  in.edited = FTask;
  in.manager = FCampaignManager;
  const TTaskRefusal r = CheckTaskInput(in);
  if (!r.refused()) return true;
  // The name field is the balloon's target unless the refusal names another field.
  QWidget* at = edName;
  switch (r.field) {
    case TTaskField::campaign:
      at = cbCampaigns;
      break;
    case TTaskField::freq:
      at = edFreq;
      break;
    case TTaskField::pi:
      at = edPI;
      break;
    default:
      break;
  }
  ShowBalloon(QStringLiteral("Error"), Q(r.message), at);
  return false;
}

bool TEditTaskForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit && (edit == edPI || edit == edCall)) {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      // Keys without a character (arrows, Home, Delete) and shortcuts keep
      // their meaning; only typed characters are filtered.
      const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
      // Backspace and keys that type nothing go on to the field untouched.
      if (key->key() == Qt::Key_Backspace || !typed) return false;
      const char32_t ch = text.at(0).unicode();
      const bool allowed = edit == edPI ? PIKeyAllowed(ch) : CallKeyAllowed(ch);
      if (!allowed) {
        if (Beep) Beep();
        // A refused character is swallowed after the beep, so the field never sees it.
        return true;
      }
      // Both fields hold upper case only.
      edit->insert(text.toUpper());
      // Returning true stops the original key, which would otherwise also insert its own, possibly
      // lower-case, character.
      return true;
    }
    // Each key release in edCall recomputes edPI from the letters typed so far; the event still
    // goes on to the base filter.
    if (event->type() == QEvent::KeyRelease && edit == edCall) edCallKeyUp();
  }
  return ui::TCustomEditForm::eventFilter(watched, event);
}

void TEditTaskForm::edCallKeyUp() {
  // An empty edCall yields nothing, so edPI keeps its text.
  if (const auto pi = PIFieldForCall(edCall->text().toStdString())) edPI->setText(Q(*pi));
}

void TEditTaskForm::edPIChange() {
  const auto call = CallFieldForPI(edPI->text().toStdString());
  // edCall is written only when its text differs, so it is left as it is while it already shows
  // these letters, for instance when the edPI change came from edCall itself.
  if (call && edCall->text() != Q(*call)) edCall->setText(Q(*call));
}

}  // namespace zk::campaigns
