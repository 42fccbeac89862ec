#include "views/tabs/main/led_signal_form.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <cmath>
#include <vector>

#include "core/delphi_format.h"
#include "ui/controls/meter_setup.h"
#include "ui/widget_builder.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {

namespace {
QString fmt1(const char* fmt, double v) { return QString::fromStdString(DelphiFormat(fmt, {v})); }

QLabel* makeLabel(QWidget* parent, const char* name, Qt::Alignment align) {
  auto* l = ui::MakeNamed<QLabel>(parent, name);
  l->setAlignment(align | Qt::AlignVCenter);
  return l;
}
}  // namespace

TLedSignalForm::TLedSignalForm(QWidget* parent) : QWidget(parent) {
  setObjectName("LedSignalForm");
  resize(kWidth, kHeight);
  btnLeft_ = new ui::TColorButton(this);
  btnLeft_->setObjectName("btnLeft");
  btnLeft_->SetStartIndex(36);
  btnClose_ = new ui::TColorButton(this);
  btnClose_->setObjectName("btnClose");
  btnClose_->SetStartIndex(16);
  btnRight_ = new ui::TColorButton(this);
  btnRight_->setObjectName("btnRight");
  btnRight_->SetStartIndex(32);
  lbSignalName_ = makeLabel(this, "lbSignalName", Qt::AlignHCenter);
  lmSignal_ = new ui::TLedMatrix32(this);
  lmSignal_->setObjectName("lmSignal");
  lmSignal_->SetVertical(true);
  lmSignal_->SetShowScale(true);
  lmSignal_->SetCellWidth(18);
  lbSignalUnits_ = makeLabel(this, "lbSignalUnits", Qt::AlignHCenter);
  Label1_ = makeLabel(this, "Label1", Qt::AlignLeft);
  Label3_ = makeLabel(this, "Label3", Qt::AlignLeft);
  Label2_ = makeLabel(this, "Label2", Qt::AlignLeft);
  lbMax_ = makeLabel(this, "lbMax", Qt::AlignRight);
  lbNow_ = makeLabel(this, "lbNow", Qt::AlignRight);
  lbMin_ = makeLabel(this, "lbMin", Qt::AlignRight);
  binding_ = TLedBinding(lbSignalName_, lmSignal_, lbSignalUnits_);
  connect(btnClose_, &QAbstractButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnLeft_, &QAbstractButton::clicked, this, [this] {
    if (OnShiftLeft && VVB()) OnShiftLeft(VVB());
  });
  connect(btnRight_, &QAbstractButton::clicked, this, [this] {
    if (OnShiftRight && VVB()) OnShiftRight(VVB());
  });
  connect(lmSignal_, &ui::TLedMatrix32::clicked, this, [this] { lmSignalClick(); });
}

void TLedSignalForm::Init() {
  setCaption(Label1_, lbMax_, "Max:");
  setCaption(Label3_, lbNow_, "Now:");
  setCaption(Label2_, lbMin_, "Min:");
  for (QLabel* l : {lbSignalName_, lbSignalUnits_, lbMax_, lbNow_, lbMin_}) l->clear();
}

void TLedSignalForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

void TLedSignalForm::place() {
  const int w = width(), h = height();
  btnLeft_->setGeometry(2, 1, 16, 16);
  btnClose_->setGeometry((w - 16) / 2, 1, 16, 16);
  btnRight_->setGeometry(w - 18, 1, 16, 16);
  lbSignalName_->setGeometry(0, 18, w, 16);
  fitName();
  const int barH = std::max(0, h - kBarTop - kBarBottomGap);
  lmSignal_->setGeometry(2, kBarTop, w - 4, barH);
  lmSignal_->SetNumCells(std::max(1, LedCellsForHeight(barH)));
  int y = kBarTop + barH + 2;
  lbSignalUnits_->setGeometry(0, y, w, 14);
  y += 16;
  for (auto [cap, val] :
       {std::pair{Label1_, lbMax_}, std::pair{Label3_, lbNow_}, std::pair{Label2_, lbMin_}}) {
    // Both span the row (the captions of the loudness meter are long); the
    // labels are transparent, the caption at the left, the number at the right.
    const TStatRowPlace row = StatRowPlace(w);
    cap->setGeometry(row.left, y, row.width, 14);
    val->setGeometry(row.left, y, row.width, 14);
    y += 14;
  }
  fitCaptions();
}

void TLedSignalForm::setCaption(QLabel* caption, const QLabel* value, const QString& text) {
  caption->setProperty("caption", text);
  const QFontMetrics fm(caption->font());
  const int room = caption->width() - value->fontMetrics().horizontalAdvance(value->text()) - kStatGap;
  const QString shown = fm.horizontalAdvance(text) <= room ? text : fm.elidedText(text, Qt::ElideRight, room);
  caption->setText(shown);
  // Values come ten times a second; a hint that stays is not set again
  // (every setting notifies the label).
  const QString hint = shown == text ? QString() : text;
  if (caption->toolTip() != hint) caption->setToolTip(hint);
}

void TLedSignalForm::fitCaptions() {
  // A row that needs more than the form's width widens the form (never
  // narrows it again, so the row of meters does not move with every
  // value): captions and numbers show whole.
  int need = width();
  for (auto [cap, val] : {std::pair{Label1_, lbMax_}, std::pair{Label3_, lbNow_}, std::pair{Label2_, lbMin_}})
    need = std::max(
        need,
        StatFormWidth(width(), cap->fontMetrics().horizontalAdvance(cap->property("caption").toString()),
                      val->fontMetrics().horizontalAdvance(val->text())));
  if (need > width()) {
    // A hidden form gets its resize event only when shown: its rows are
    // laid out at the new width now, which comes back here.
    setFixedWidth(need);
    place();
    return;
  }
  for (auto [cap, val] :
       {std::pair{Label1_, lbMax_}, std::pair{Label3_, lbNow_}, std::pair{Label2_, lbMin_}})
    setCaption(cap, val, cap->property("caption").toString());
}

void TLedSignalForm::SetVVB(TVisualValueB* vvb) {
  if (!vvb) {
    binding_.Unbind();
    return;
  }
  binding_.Units({});
  binding_.Bind(vvb);
  setVisible(vvb->Visible && vvb->LedVisible);
  fitName();
}

void TLedSignalForm::fitName() { binding_.FitName(font(), width() - 2); }

void TLedSignalForm::Units(const std::string& altUnits) { binding_.Units(altUnits); }

void TLedSignalForm::ValueModifier(double valMod) { binding_.ValueModifier(valMod); }

void TLedSignalForm::Values(double vMin, double vMax, double vNow, double pMin, double pMax,
                            const char* fmt) {
  lmSignal_->SetValue(vNow);
  lmSignal_->SetPeakMin(pMin);
  lmSignal_->SetPeakMax(pMax);
  lbMax_->setText(fmt1(fmt, vMax));
  lbNow_->setText(fmt1(fmt, vNow));
  lbMin_->setText(fmt1(fmt, vMin));
  fitCaptions();
}

void TLedSignalForm::ValuesLabels(std::span<const double> vLed, std::span<const double> vLabel,
                                  std::span<const std::string> vLabelName, const char* fmt) {
  if (vLed.size() > 2 && std::isnan(vLed[2])) {
    // A reading without a value empties the bar: the last one would stay lit.
    lmSignal_->SetNoValue();
  } else {
    // A peak without a value (NaN) marks no cell.
    if (vLed.size() > 0) lmSignal_->SetPeakMin(vLed[0]);
    if (vLed.size() > 1) lmSignal_->SetPeakMax(vLed[1]);
    if (vLed.size() > 2) lmSignal_->SetValue(vLed[2]);
  }
  QLabel* values[] = {lbMax_, lbNow_, lbMin_};
  QLabel* captions[] = {Label1_, Label3_, Label2_};
  const char* defaults[] = {"Max:", "Now:", "Min:"};
  for (size_t i = 0; i < 3; ++i) {
    // Only the loudness bars have labels: a loudness without a value reads as such.
    if (i < vLabel.size())
      values[i]->setText(QString::fromStdString(ReadingText(fmt, vLabel[i])));
    captions[i]->setProperty("caption", i < vLabelName.size() ? QString::fromStdString(vLabelName[i] + ":")
                                                              : QString(defaults[i]));
  }
  fitCaptions();
}

void TLedSignalForm::NoValue() {
  lmSignal_->SetNoValue();
  for (QLabel* l : {lbMax_, lbNow_, lbMin_}) l->setText(kNoReadingText);
  fitCaptions();
}

void TLedSignalForm::EnableIndicators(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbSignalName_, lmSignal_, lbSignalUnits_, Label1_,
                                                    Label3_, Label2_, lbMax_, lbNow_, lbMin_})
    w->setEnabled(enabled);
}

bool TLedSignalForm::IndicatorsEnabled() const { return !lmSignal_->testAttribute(Qt::WA_Disabled); }

void TLedSignalForm::btnCloseClick() {
  if (!VVB()) return;
  VVB()->LedVisible = 0;
  hide();
}

void TLedSignalForm::lmSignalClick() {
  if (binding_.CycleTheme() && OnLedClick) OnLedClick(VVB());
}

}  // namespace zk::views
