// Intentionally small: ui/ gets its real sources with the view framework.
#include <qcustomplot.h>

namespace zk::ui {
// Creating a plot proves the chart library links in the Qt 6 build.
QWidget* createProbePlot(QWidget* parent) { return new QCustomPlot(parent); }
}  // namespace zk::ui
