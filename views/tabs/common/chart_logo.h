#pragma once
// The program's logo over a tab's chart: in the plot's top right corner,
// 3 px in, fitted into 149 x 31, the picture chosen by the chart's tag (a
// printout sets the tag of the vector logo). The chart draws it over the
// traces and under its labels, which stay clear of it.
#include <functional>

namespace zk::ui {
class ChartWidget;
class ICustomZK2MainForm;
}  // namespace zk::ui

namespace zk::views {

// mainForm is asked at every drawing (the tab may get its main window later).
void ShowChartLogo(ui::ChartWidget& chart, std::function<ui::ICustomZK2MainForm*()> mainForm);

}  // namespace zk::views
