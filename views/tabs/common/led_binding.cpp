/*
 * Sizes LED bars, builds the scrolling row that holds them, and keeps one bar and its two labels
 * in step with a bound meter definition. Bind fills the labels and the bar from the definition.
 * Units, ValueModifier and CycleTheme then adjust what Bind set. Apart from Units storing its
 * replacement, they do nothing while no definition is bound.
 */
#include "views/tabs/common/led_binding.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <vector>

#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"

namespace zk::views {

// Pitches are tried in order. For h 19, pitch 3 gives 6 cells with 0 px left over and pitch 4
// gives 4 cells with 2 px left over, so the answer is 4. For h 21 no pitch leaves 1 or 2 px, so
// the answer is 21 / 5 = 4.
int LedCellsForHeight(int h) {
  for (int p : {3, 4, 5}) {
    const int n = h / p;
    const int rest = h - n * p - 1;
    if (rest == 1 || rest == 2) return n;
  }
  return h / 5;
}

TLedRow MakeLedRow(QWidget* owner, int margin) {
  TLedRow r;
  r.box = new QScrollArea(owner);
  r.box->setObjectName("sbLEDS");
  r.box->setFrameShape(QFrame::NoFrame);
  r.box->setWidgetResizable(true);
  r.row = new QWidget;
  r.row->setObjectName("sbLEDSRow");
  r.layout = new QHBoxLayout(r.row);
  r.layout->setContentsMargins(margin, margin, margin, margin);
  r.layout->setSpacing(0);
  r.layout->addStretch(1);
  // The row is sized with the box (widget-resizable), and the box takes it over here.
  r.box->setWidget(r.row);
  return r;
}

void TLedBinding::Bind(TVisualValueB* vvb) {
  if (!vvb) return;
  vvb_ = vvb;
  boundId_ = vvb->ID;
  name_->setText(QString::fromStdString(vvb->NameText()));
  // A fresh binding shows the definition's own units until Units says else.
  showUnits(vvb->UnitsText());
  ui::ApplyVisualValue(*bar_, *vvb);
}

void TLedBinding::Units(const std::string& altUnits) {
  altUnits_ = altUnits;
  if (vvb_) showUnits(UnitsText());
}

std::string TLedBinding::UnitsText() const {
  if (!altUnits_.empty()) return altUnits_;
  return vvb_ ? vvb_->UnitsText() : std::string();
}

void TLedBinding::showUnits(const std::string& u) {
  units_->setText(u.empty() ? QString() : QString::fromStdString("[" + u + "]"));
}

void TLedBinding::ValueModifier(double valMod) {
  if (!vvb_) return;
  const size_t n = vvb_->Marks();
  std::vector<double> marks(n);
  // Marks and range are scaled from the definition's own values on every call, so repeated calls
  // do not compound; with 4/3 a MaxValue of 75 becomes 100.
  for (size_t i = 0; i < n; ++i) marks[i] = vvb_->ValMark[i] * valMod;
  bar_->SetColorsAt(marks, std::vector<TColor>(vvb_->ColMark.begin(), vvb_->ColMark.begin() + n));
  bar_->SetMin(vvb_->MinValue * valMod);
  bar_->SetMax(vvb_->MaxValue * valMod);
}

void TLedBinding::FitName(const QFont& base, int room) {
  QFont f = base;
  const QString& text = name_->text();
  // Each call starts again from base, so a wider room can make the name larger again; pixel sizes
  // shrink by 1 px and point sizes by 0.5 pt.
  if (f.pixelSize() > 0) {
    while (f.pixelSize() > 6 && QFontMetrics(f).horizontalAdvance(text) > room)
      f.setPixelSize(f.pixelSize() - 1);
  } else {
    while (f.pointSizeF() > 6.0 && QFontMetrics(f).horizontalAdvance(text) > room)
      f.setPointSizeF(f.pointSizeF() - 0.5);
  }
  name_->setFont(f);
}

bool TLedBinding::CycleTheme() {
  if (!vvb_) return false;
  // The modulo wraps the fourth theme (3) back to 0.
  vvb_->LedTheme = static_cast<TLedTheme>((static_cast<int>(vvb_->LedTheme) + 1) % 4);
  ui::ApplyLedTheme(*bar_, vvb_->LedTheme);
  return true;
}

}  // namespace zk::views
