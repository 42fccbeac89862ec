/*
 * Constructs the mini-window frame on the layout surface and forwards the static chart autoscale
 * and min/max helpers to the shared chart operations.
 */
#include "ui/frames/sub_smdi_form.h"

#include "data/chart/chart_ops.h"

namespace zk::ui {

TZK2SubSMDIForm::TZK2SubSMDIForm(QWidget* surface, ICustomZK2MainForm* mainForm)
    : TSMDIForm(surface), TZK2SubFormBase(this, mainForm) {}

void TZK2SubSMDIForm::AutoZoom(chart::IChart& chart, double ix, double iy, double valueModifierY,
                               const TMinMaxRect& mm) {
  // The X value modifier is fixed at 1.0, so only Y values are scaled.
  chart::AutoZoom(chart, mm, ix, iy, 1.0, valueModifierY);
}

void TZK2SubSMDIForm::UpdateMinMax(TMinMaxRect& mm, double x, double y) { chart::UpdateMinMax(mm, x, y); }

}  // namespace zk::ui
