/*
 * Builds one narrow meter column, keeps it laid out and feeds it. The constructor creates the name
 * label, the vertical LED bar and the value and units labels, and hands the name, bar and units to
 * the LED binding. resizeEvent stacks them top to bottom. SetVVB, Values and NoValue route a
 * definition and its readings into them, and a bar click passes through the binding's theme cycle
 * to OnLedClick.
 */
#include "views/mini/led_signal_form_mini.h"

#include <QResizeEvent>
#include <algorithm>

#include "core/delphi_format.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {

namespace {
QLabel* makeLabel(QWidget* parent, const char* name, const QFont& font) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  l->setFont(font);
  return l;
}
}  // namespace

QFont TLedSignalFormMini::labelFont() {
  QFont f("Tahoma");
  f.setPixelSize(8);
  return f;
}

TLedSignalFormMini::TLedSignalFormMini(QWidget* parent) : QWidget(parent) {
  setObjectName("LedSignalFormMini");
  resize(kWidth, kHeight);
  const QFont small = labelFont();
  lbSignalName_ = makeLabel(this, "lbSignalName", small);
  lmSignal_ = new ui::TLedMatrix32(this);
  lmSignal_->setObjectName("lmSignal");
  lmSignal_->SetVertical(true);
  lmSignal_->SetNumCells(20);
  lmSignal_->SetMin(-128);
  lmSignal_->SetMax(127);
  lmSignal_->SetScaleStep(2);
  lmSignal_->SetScaleLineSize(0);
  lmSignal_->SetValueFormat("%.0f");
  lmSignal_->SetPeakHoldCalc(false);
  // No room for a scale beside a bar this narrow.
  lmSignal_->SetShowScale(false);
  lbNow_ = makeLabel(this, "lbNow", small);
  lbSignalUnits_ = makeLabel(this, "lbSignalUnits", small);
  binding_ = TLedBinding(lbSignalName_, lmSignal_, lbSignalUnits_);
  connect(lmSignal_, &ui::TLedMatrix32::clicked, this, [this] { lmSignalClick(); });
}

void TLedSignalFormMini::Init() {
  // Only the label texts are cleared; the bar keeps its value.
  for (QLabel* l : {lbSignalName_, lbNow_, lbSignalUnits_}) l->clear();
}

void TLedSignalFormMini::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = width(), h = height();
  lbSignalName_->setGeometry(0, 0, w, kLabelHeight);
  binding_.FitName(labelFont(), w);
  const int barTop = kLabelHeight + 1;
  // Rows stack as name (12), a 1-pixel gap, bar, gap, value (12), units (12); at the default
  // height of 170 the bar is 170 - 13 - 24 - 1 = 132 high, the value label sits at 146 and the
  // units label at 158.
  const int barH = std::max(0, h - barTop - 2 * kLabelHeight - 1);
  lmSignal_->setGeometry(1, barTop, w - 2, barH);
  // The cell count follows the bar's height and stays at least 1, even for a bar with no height.
  lmSignal_->SetNumCells(std::max(1, LedCellsForHeight(barH)));
  lbNow_->setGeometry(0, barTop + barH + 1, w, kLabelHeight);
  lbSignalUnits_->setGeometry(0, h - kLabelHeight, w, kLabelHeight);
}

void TLedSignalFormMini::SetVVB(TVisualValueB* vvb) {
  // A null definition leaves the current binding as it is.
  if (!vvb) return;
  binding_.Bind(vvb);
  binding_.FitName(labelFont(), width());
  setVisible(vvb->Visible && vvb->LedVisible);
}

void TLedSignalFormMini::Values(double, double, double vNow, double pMin, double pMax, const char* fmt) {
  lmSignal_->SetValue(vNow);
  lmSignal_->SetPeakMin(pMin);
  lmSignal_->SetPeakMax(pMax);
  lbNow_->setText(QString::fromStdString(DelphiFormat(fmt, {vNow, binding_.UnitsText()})));
}

void TLedSignalFormMini::NoValue() {
  lmSignal_->SetNoValue();
  lbNow_->setText(kNoReadingText);
}

void TLedSignalFormMini::EnableIndicators(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbSignalName_, lmSignal_, lbNow_, lbSignalUnits_})
    w->setEnabled(enabled);
}

// The bar's disabled attribute stands for all four widgets, as EnableIndicators switches them
// together.
bool TLedSignalFormMini::IndicatorsEnabled() const { return !lmSignal_->testAttribute(Qt::WA_Disabled); }

void TLedSignalFormMini::lmSignalClick() {
  // OnLedClick runs only when the binding reports that the theme moved on and a handler is set.
  if (binding_.CycleTheme() && OnLedClick) OnLedClick(VVB());
}

}  // namespace zk::views
