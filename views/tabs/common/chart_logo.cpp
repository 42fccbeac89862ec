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
  // The tag of the chart drawn on: a frozen copy for a printed page carries
  // the vectored logo's.
  chart.setLogo(
      [mainForm](const ui::ChartWidget& c, const QRect& plot) {
        ui::ICustomZK2MainForm* mf = mainForm();
        return mf ? mf->LogoBox(plot, c.chartTag(), kAlignTopRight, kStretchFit, kPadding, kLogoBox)
                  : QRect();
      },
      [mainForm](const ui::ChartWidget& c, QPainter& p, const QRect& plot) {
        if (ui::ICustomZK2MainForm* mf = mainForm())
          mf->DrawLogo(p, plot, c.chartTag(), kAlignTopRight, kStretchFit, kPadding, kLogoBox);
      });
}

}  // namespace zk::views
