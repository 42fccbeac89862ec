#include "ui/frames/sub_smdi_form.h"

namespace zk::ui {

TZK2SubSMDIForm::TZK2SubSMDIForm(QWidget* surface, ICustomZK2MainForm* mainForm)
    : TSMDIForm(surface), TZK2SubFormBase(this, mainForm) {}

void TZK2SubSMDIForm::AutoZoom(chart::IChart& chart, double ix, double iy, double valueModifierY,
                               const TMinMaxRect& mm) {
  const double lo = mm.MinY * valueModifierY, hi = mm.MaxY * valueModifierY;
  const double d = (hi - lo) * iy;
  if (hi + d > lo - d) chart.leftAxis().setMinMax(lo - d, hi + d);
  const double e = (mm.MaxX - mm.MinX) * ix;
  if (mm.MinX - e < mm.MaxX + e) chart.bottomAxis().setMinMax(mm.MinX - e, mm.MaxX + e);
}

void TZK2SubSMDIForm::UpdateMinMax(TMinMaxRect& mm, double x, double y) {
  // NaN compares false, so a NaN field takes the value.
  if (!(mm.MinX <= x)) mm.MinX = x;
  if (!(mm.MaxX >= x)) mm.MaxX = x;
  if (!(mm.MinY <= y)) mm.MinY = y;
  if (!(mm.MaxY >= y)) mm.MaxY = y;
}

}  // namespace zk::ui
