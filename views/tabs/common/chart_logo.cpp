#include "views/tabs/common/chart_logo.h"

#include <QPainter>

#include "ui/chart/chart_widget.h"
#include "ui/frames/main_form_intf.h"

namespace zk::views {

namespace {
constexpr int kAlignTopRight = 1, kStretchFit = 2;
const QRect kPadding(3, 3, 3, 3), kLogoBox(0, 0, 149, 31);
}  // namespace

void ShowChartLogo(ui::ChartWidget& chart, std::function<ui::ICustomZK2MainForm*()> mainForm) {
  ui::ChartWidget* c = &chart;
  chart.setLogo(
      [c, mainForm](const QRect& plot) {
        ui::ICustomZK2MainForm* mf = mainForm();
        return mf ? mf->LogoBox(plot, c->chartTag(), kAlignTopRight, kStretchFit, kPadding, kLogoBox)
                  : QRect();
      },
      [c, mainForm](QPainter& p, const QRect& plot) {
        if (ui::ICustomZK2MainForm* mf = mainForm())
          mf->DrawLogo(p, plot, c->chartTag(), kAlignTopRight, kStretchFit, kPadding, kLogoBox);
      });
}

}  // namespace zk::views
