#pragma once
// The frame of every mini window: a framed child window on the layout surface
// with the view hooks of the tab frame.
#include "data/chart/chart.h"
#include "data/signal/history.h"
#include "ui/frames/sub_form.h"
#include "ui/smdi/smdi_form.h"

namespace zk::ui {

class TZK2SubSMDIForm : public TSMDIForm, public TZK2SubFormBase {
  Q_OBJECT
 public:
  // The main window creates mini windows on the layout surface and hands
  // them the interface.
  explicit TZK2SubSMDIForm(QWidget* surface = nullptr, ICustomZK2MainForm* mainForm = nullptr);

  // Forgets what the window shows (the main window clears the RDS window on
  // a confirmed tune, for example).
  virtual void Clear() {}

  // Autoscale of the mini windows' charts: the left axis spans the Y range
  // (times valueModifierY) widened by iy of its height on each side, the
  // bottom axis the X range widened by ix of its width; an axis whose range
  // would be empty, reversed or undefined stays as it is.
  static void AutoZoom(chart::IChart& chart, double ix, double iy, double valueModifierY,
                       const TMinMaxRect& mm);
  // Widens mm to hold the point; a field still NaN takes the point's value.
  static void UpdateMinMax(TMinMaxRect& mm, double x, double y);
};

}  // namespace zk::ui
