/*
 * Edits the threshold marks of visual-value definitions on a working copy (copy_) of the config's
 * MiscVisualValues. The left list picks a definition by the ID in each item; the threshold list
 * shows that definition's marks; the value box, colour button and Striped box change the selected
 * mark or the definition's flag. populate() is the single refresh path: it rebuilds or re-sorts
 * the threshold list, loads the editors and redraws the gradient preview. isPopulating keeps the
 * signals populate itself fires from calling back into it. PopulateSettings fills copy_, and
 * CollectSettings writes it back into the config by ID.
 */
#include "logview/gui/gps_settings_form.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/delphi_format.h"
#include "data/meters/thresholds.h"
#include "ui/controls/control_helpers.h"
#include "ui/controls/gradient_paint.h"
#include "ui/dialogs/chooser.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"

namespace zk::logview {

namespace {

using ui::Q;

// Row height in pixels of a threshold item. With uniform item sizes, every row uses it.
constexpr int kItemHeight = 13;

// Hands all item painting to the form's lbSigThrDrawItem. The form is its parent, so the reference
// it holds lives as long as the delegate.
class TThresholdDelegate : public QStyledItemDelegate {
 public:
  explicit TThresholdDelegate(TGPSSettingsForm& form) : QStyledItemDelegate(&form), form_(form) {}
  void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const override {
    form_.lbSigThrDrawItem(*p, index.row(), o.rect, o.state & QStyle::State_Selected);
  }
  QSize sizeHint(const QStyleOptionViewItem& o, const QModelIndex& i) const override {
    return {QStyledItemDelegate::sizeHint(o, i).width(), kItemHeight};
  }

 private:
  TGPSSettingsForm& form_;
};

}  // namespace

TGPSSettingsForm::TGPSSettingsForm(QWidget* parent) : TCustomSettingsForm(parent) {
  setObjectName("GPSSettingsForm");
  setWindowTitle("GPS Log View Settings");
  // Messages go to an information box by default; ShowMessage is a member, so the default can be
  // replaced.
  ShowMessage = [this](const std::string& m) { QMessageBox::information(this, windowTitle(), Q(m)); };
  // The preview gradient uses 64 steps and shows the mark values.
  grad_.SetSteps(64);
  grad_.SetShowValues(true);

  auto* pc = new QTabWidget(this);
  pc->setObjectName("PageControl1");
  auto* page = new QWidget;
  page->setObjectName("tsSignalAppearance");
  pc->addTab(page, "Signal Appearance");
  auto* pl = new QVBoxLayout(page);
  pl->setContentsMargins(4, 4, 4, 4);
  auto* box = new QGroupBox("Signal Appearance", page);
  pl->addWidget(box);
  auto* g = new QGridLayout(box);
  g->setContentsMargins(6, 4, 6, 4);
  g->setVerticalSpacing(2);

  lbSignal = new QListWidget(box);
  lbSignal->setObjectName("lbSignal");
  g->addWidget(lbSignal, 0, 0, 6, 1);
  g->addWidget(new QLabel("Thresholds", box), 0, 1);
  lbSigThr = new QListWidget(box);
  lbSigThr->setObjectName("lbSigThr");
  lbSigThr->setItemDelegate(new TThresholdDelegate(*this));
  lbSigThr->setUniformItemSizes(true);
  g->addWidget(lbSigThr, 1, 1, 5, 1);
  g->addWidget(new QLabel("Value", box), 0, 2, 1, 2);
  edSigThrVal = new QDoubleSpinBox(box);
  edSigThrVal->setObjectName("edSigThrVal");
  edSigThrVal->setRange(-1e6, 1e6);
  edSigThrVal->setDecimals(2);
  edSigThrVal->setSingleStep(0.1);
  g->addWidget(edSigThrVal, 1, 2, 1, 2);
  g->addWidget(new QLabel("Color", box), 2, 2);
  sbSigThrColor = new QToolButton(box);
  sbSigThrColor->setObjectName("sbSigThrColor");
  sbSigThrColor->setFixedSize(18, 18);
  sbSigThrColor->setIconSize(QSize(12, 12));
  g->addWidget(sbSigThrColor, 2, 3);
  btnSigAddThr = new QPushButton("Add", box);
  btnSigAddThr->setObjectName("btnSigAddThr");
  btnSigAddThr->setProperty(ui::kImageIndexProperty, 40);
  btnSigDelThr = new QPushButton("Del", box);
  btnSigDelThr->setObjectName("btnSigDelThr");
  btnSigDelThr->setProperty(ui::kImageIndexProperty, 44);
  g->addWidget(btnSigAddThr, 3, 2, 1, 2);
  g->addWidget(btnSigDelThr, 4, 2, 1, 2);
  cbGradStriped = new QCheckBox("Striped", box);
  cbGradStriped->setObjectName("cbGradStriped");
  g->addWidget(cbGradStriped, 5, 2, 1, 2);
  Image1 = new QLabel(box);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(417, 40);
  g->addWidget(Image1, 6, 0, 1, 4);
  g->setColumnStretch(0, 1);
  g->setColumnStretch(1, 1);
  resize(455 + 130, 273 + 40);

  // Row changes made while populate runs (its clear and setCurrentRow) are ignored; otherwise
  // populate would call itself again.
  connect(lbSignal, &QListWidget::currentRowChanged, this, [this] {
    if (!isPopulating) populate();
  });
  connect(lbSigThr, &QListWidget::currentRowChanged, this, [this] {
    if (!isPopulating) populate();
  });
  // The value box, the Striped box and the colour button share one handler, which tells them apart
  // by sender.
  connect(edSigThrVal, &QDoubleSpinBox::textChanged, this, [this] { ColorButtonClick(edSigThrVal); });
  connect(cbGradStriped, &QCheckBox::clicked, this, [this] { ColorButtonClick(cbGradStriped); });
  connect(btnSigAddThr, &QPushButton::clicked, this, [this] { btnSigAddThrClick(btnSigAddThr); });
  connect(btnSigDelThr, &QPushButton::clicked, this, [this] { btnSigAddThrClick(btnSigDelThr); });
}

// The definition ID goes into UserRole, where selectedDefinition reads it back.
void TGPSSettingsForm::AddSignal(const QString& text, int32_t definitionID) {
  auto* it = new QListWidgetItem(text, lbSignal);
  it->setData(Qt::UserRole, definitionID);
}

// Selects a row without triggering populate. The earlier flag value is restored, so a call made
// during populate leaves its guard on.
void TGPSSettingsForm::SelectSignal(int index) {
  const bool was = isPopulating;
  isPopulating = true;
  lbSignal->setCurrentRow(index);
  isPopulating = was;
}

// Returns null when no row is selected or when copy_ holds no definition with that ID.
TVisualValueB* TGPSSettingsForm::selectedDefinition() {
  QListWidgetItem* it = lbSignal->currentItem();
  return it ? FindVisualValue(&copy_, it->data(Qt::UserRole).toInt()) : nullptr;
}

// Only the units output of FGME is used. The result is empty when no callback is set or no row is
// selected.
std::string TGPSSettingsForm::units() {
  double value = 0, modifier = 1;
  std::string name, units, fmt;
  if (FGME && lbSignal->currentRow() >= 0) FGME(lbSignal->currentRow(), value, modifier, name, units, fmt);
  return units;
}

void TGPSSettingsForm::PopulateSettings(TConfigData& config) {
  TConfigData* c = &config;
  // copy_ is reloaded only for a different config object, so calling again with the same config
  // keeps unsaved edits. If that config has no MiscVisualValues, copy_ keeps its old content.
  if (c != FInnerCFG) {
    FInnerCFG = c;
    if (const auto* list = static_cast<const TVisualValueList*>(c->MiscVisualValues)) copy_ = *list;
    lbSigThr->clear();
  }
  TCustomSettingsForm::PopulateSettings(config);
  populate();
}

void TGPSSettingsForm::CollectSettings(TConfigData& config) {
  TCustomSettingsForm::CollectSettings(config);
  // With no list in the config, the edits are not written anywhere.
  if (!config.MiscVisualValues) return;
  auto& record = *static_cast<TVisualValueList*>(config.MiscVisualValues);
  // Definitions keep their places, so whoever holds one still finds it.
  for (const TVisualValueB& edited : copy_) {
    if (TVisualValueB* target = FindVisualValue(&record, edited.ID))
      *target = edited;
    else
      record.push_back(edited);
  }
}

// Only page 0 resets copy_ to the defaults; other pages just refresh.
void TGPSSettingsForm::DefaultSettings(int pageIndex) {
  if (pageIndex == 0) {
    copy_ = CopyDefaultMiscVisualValues();
    lbSigThr->clear();
  }
  populate();
}

void TGPSSettingsForm::populate() {
  isPopulating = true;
  btnSigAddThr->setEnabled(false);
  btnSigDelThr->setEnabled(false);
  TVisualValueB* v = selectedDefinition();
  if (!v) {
    edSigThrVal->setEnabled(false);
    sbSigThrColor->setEnabled(false);
    isPopulating = false;
    return;
  }
  const std::string u = units();
  btnSigAddThr->setEnabled(true);
  btnSigDelThr->setEnabled(true);
  const size_t n = v->Marks();
  auto text = [&](size_t i) { return Q(DelphiFormat("%.2f %s", {v->ValMark[i], u})); };
  // The list is rebuilt when it is empty, when its first item carries another definition's ID, or
  // when its count differs from Marks(). Otherwise the marks are re-sorted and the texts rewritten
  // in place, so the rows match the sorted marks.
  if (lbSigThr->count() == 0 || lbSigThr->item(0)->data(Qt::UserRole).toInt() != v->ID ||
      size_t(lbSigThr->count()) != n) {
    lbSigThr->clear();
    for (size_t i = 0; i < n; ++i) {
      auto* it = new QListWidgetItem(text(i), lbSigThr);
      it->setData(Qt::UserRole, v->ID);
    }
  } else {
    // SortPVAMarks receives the current row, and that row is selected again after sorting.
    int s = lbSigThr->currentRow();
    SortPVAMarks(v, s);
    lbSigThr->setCurrentRow(s);
    for (size_t i = 0; i < n; ++i) lbSigThr->item(int(i))->setText(text(i));
  }
  // The editors are enabled only when the selected row indexes an existing mark.
  const int sel = lbSigThr->currentRow();
  const bool has = sel >= 0 && size_t(sel) < n;
  edSigThrVal->setEnabled(has);
  sbSigThrColor->setEnabled(has);
  if (has) {
    edSigThrVal->setValue(v->ValMark[size_t(sel)]);
    ui::SetButtonColor(
        sbSigThrColor, v->ColMark[size_t(sel)], [this] { ColorButtonClick(sbSigThrColor); }, true);
  }
  // The gradient is rebuilt from all marks on every refresh, and the Striped box follows the flag.
  grad_.Clear();
  for (size_t i = 0; i < n; ++i) grad_.AddPoint(v->ValMark[i], v->ColMark[i]);
  grad_.SetStriped(v->HasFlags(vvfStriped));
  cbGradStriped->setChecked(v->HasFlags(vvfStriped));
  drawPreview();
  // Repaints the list so the delegate draws the current colours and texts.
  lbSigThr->viewport()->update();
  isPopulating = false;
}

// The preview is drawn into an image the size of Image1, filled with the window colour under the
// gradient.
void TGPSSettingsForm::drawPreview() {
  QImage img(Image1->size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(palette().window().color());
  QPainter p(&img);
  ui::DrawGradientA(grad_, p, img.rect());
  p.end();
  Image1->setPixmap(QPixmap::fromImage(img));
}

// Works on the selected definition and does nothing when none is selected.
void TGPSSettingsForm::btnSigAddThrClick(QObject* sender) {
  TVisualValueB* v = selectedDefinition();
  if (!v) return;
  if (sender == btnSigAddThr) {
    if (!AddThreshold(*v)) {
      ShowMessage(MaxThresholdsMessage());
      return;
    }
    isPopulating = true;
    // The new item first shows MinValue without units; populate then either rewrites or rebuilds
    // the list.
    auto* it = new QListWidgetItem(Q(DelphiFormat("%.2f", {v->MinValue})), lbSigThr);
    it->setData(Qt::UserRole, v->ID);
    lbSigThr->setCurrentRow(lbSigThr->count() - 1);
    isPopulating = false;
    populate();
  } else if (sender == btnSigDelThr) {
    const int sel = lbSigThr->currentRow();
    if (sel < 0) return;
    DeleteThreshold(*v, sel);
    isPopulating = true;
    // After a delete, the list is emptied so populate rebuilds it from the remaining marks.
    lbSigThr->clear();
    isPopulating = false;
    populate();
  }
}

// Ignored while populating, because populate's setValue fires textChanged. Changes go to copy_
// only.
void TGPSSettingsForm::ColorButtonClick(QObject* sender) {
  if (isPopulating) return;
  TVisualValueB* v = selectedDefinition();
  const int sel = lbSigThr->currentRow();
  const bool hasMark = v && sel >= 0 && size_t(sel) < v->Marks();
  if (sender == sbSigThrColor) {
    // The colour comes from chooser_ when one is set, otherwise from the default chooser. The
    // button shows the picked colour even when no mark is selected, but a mark's colour changes
    // only when one is.
    ui::IChooser& ch = chooser_ ? *chooser_ : ui::DefaultChooser();
    if (auto c = ch.ChooseColor(this, ui::FromQColor(ui::ButtonColor(sbSigThrColor)))) {
      ui::SetButtonColor(
          sbSigThrColor, *c, [this] { ColorButtonClick(sbSigThrColor); }, true);
      if (hasMark) v->ColMark[size_t(sel)] = *c;
    }
  }
  // The Striped flag belongs to the definition, so it is set even when no mark is selected.
  if (sender == cbGradStriped && v)
    v->Flags = cbGradStriped->isChecked() ? (v->Flags | vvfStriped) : (v->Flags & ~vvfStriped);
  if (sender == edSigThrVal) {
    // Empty text returns without a refresh. Text the widget's locale cannot read leaves the mark
    // unchanged.
    if (edSigThrVal->cleanText().trimmed().isEmpty()) return;
    if (hasMark) {
      bool ok = false;
      const double value = locale().toDouble(edSigThrVal->cleanText(), &ok);
      if (ok) v->ValMark[size_t(sel)] = value;
    }
  }
  // populate re-sorts the marks, so changing a value can move the selected mark to another row.
  populate();
}

// Paints one threshold row. The definition is found from the item's own ID, and rows beyond
// Marks() show only the background.
void TGPSSettingsForm::lbSigThrDrawItem(QPainter& p, int index, const QRect& rect, bool selected) {
  p.fillRect(rect, selected ? lbSigThr->palette().highlight() : lbSigThr->palette().base());
  QListWidgetItem* it = lbSigThr->item(index);
  const TVisualValueB* v = it ? FindVisualValue(&copy_, it->data(Qt::UserRole).toInt()) : nullptr;
  if (!v || size_t(index) >= v->Marks()) return;
  const int h = rect.height();
  // The colour swatch is a square inset 2 px, so a 13 px row gives a 9 px swatch, and the text
  // starts one row height from the left.
  p.fillRect(QRect(rect.left() + 2, rect.top() + 2, h - 4, h - 4), ui::ToQColor(v->ColMark[size_t(index)]));
  p.setPen(selected ? lbSigThr->palette().highlightedText().color() : lbSigThr->palette().text().color());
  p.drawText(QRect(rect.left() + h, rect.top(), rect.width() - h, h), Qt::AlignLeft | Qt::AlignVCenter,
             Q(DelphiFormat("%.2f %s", {v->ValMark[size_t(index)], units()})));
}

}  // namespace zk::logview
