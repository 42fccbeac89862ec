#include "views/tabs/band/band_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <algorithm>
#include <cmath>
#include <memory>

#include "data/chart/balloon_place.h"
#include "data/signal/peak_finder.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/qcolor.h"

namespace zk::views {

QPushButton* MakeBandButton(QWidget* parent, const char* name, const QString& text, int tag) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  if (tag) ui::SetTag(b, tag);
  return b;
}

QCheckBox* MakeBandCheck(QWidget* parent, const char* name, const QString& text, bool checked) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(name);
  c->setChecked(checked);
  return c;
}

void PaintSwatch(QAbstractButton* button, TColor color) {
  QPixmap pm(26, 26);
  pm.fill(ui::ToQColor(color));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 25, 25);
  p.drawLine(13, 0, 13, 25);
  p.drawLine(0, 13, 25, 13);
  p.end();
  button->setIcon(QIcon(pm));
  button->setProperty("zkColor", static_cast<uint>(color));
}

TColor SwatchColor(const QAbstractButton* button) {
  return static_cast<TColor>(button->property("zkColor").toUInt());
}

TZoomPanel BuildBandZoomPanel(QWidget* z) {
  using ui::TCommInter;
  TZoomPanel panel;
  auto* g = new QGridLayout(z);
  g->setContentsMargins(2, 0, 2, 2);
  panel.autoFit = MakeBandCheck(z, "cbBSAutoFit", "Auto Fit", false);
  ui::SetTag(panel.autoFit, TCommInter::kAutoFit);
  panel.mode = new QComboBox(z);
  panel.mode->setObjectName("cbBSZoomMode");
  panel.mode->addItems({"Predefined", "Extremes"});
  ui::SetTag(panel.mode, TCommInter::kZoomMode);
  g->addWidget(panel.autoFit, 0, 0, 1, 2);
  g->addWidget(panel.mode, 1, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnZoomIn", "Zoom In", TCommInter::kZoomIn), 2, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnCenter", "Center", TCommInter::kCentre), 3, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnZoomOut", "Zoom Out", TCommInter::kZoomOut), 4, 0, 1, 2);
  g->addWidget(new QLabel("X Span", z), 5, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnSpanXM", "-", TCommInter::kSpanXMinus), 6, 0);
  g->addWidget(MakeBandButton(z, "btnSpanXP", "+", TCommInter::kSpanXPlus), 6, 1);
  g->addWidget(new QLabel("Y Span", z), 7, 0, 1, 2);
  g->addWidget(MakeBandButton(z, "btnSpanYM", "-", TCommInter::kSpanYMinus), 8, 0);
  g->addWidget(MakeBandButton(z, "btnSpanYP", "+", TCommInter::kSpanYPlus), 8, 1);
  return panel;
}

TMarkersPanel BuildMarkersPanel(QWidget* m, const char* mkrName, const char* refName) {
  TMarkersPanel panel;
  auto* g = new QGridLayout(m);
  g->setContentsMargins(2, 0, 2, 2);
  panel.mkr = MakeBandCheck(m, mkrName, "MKR", true);
  panel.ref = MakeBandCheck(m, refName, "REF", true);
  panel.mkrColor = MakeBandButton(m, "sbMKR", "");
  panel.refColor = MakeBandButton(m, "sbREF", "");
  PaintSwatch(panel.mkrColor, 0x0000FF);
  PaintSwatch(panel.refColor, 0xFF0000);
  g->addWidget(panel.mkr, 0, 0);
  g->addWidget(panel.mkrColor, 0, 1);
  g->addWidget(panel.ref, 1, 0);
  g->addWidget(panel.refColor, 1, 1);
  return panel;
}

TBandChartRoom MeasureBandChartRoom(ui::ChartWidget& chart, const TCustomPeakFinder* pf, int most) {
  TBandChartRoom room;
  const QRect plot = chart.plotQRect();
  room.aroundPlot = chart.height() - std::max(plot.height(), 0);
  const ui::ChartAxis& level = chart.leftAxis();
  if (level.titleVisible()) room.leftTitle = QFontMetrics(level.labelFont()).horizontalAdvance(level.title());
  for (const ui::DrawnLabel& l : chart.drawnLabels()) {
    const chart::Rect r{l.box.left(), l.box.top(), l.box.left() + l.box.width(),
                        l.box.top() + l.box.height()};
    const auto balloon = [&r](const chart::Rect& b) { return b.grown(1) == r; };
    if (pf && std::any_of(pf->BalloonBoxes().begin(), pf->BalloonBoxes().end(), balloon)) continue;
    // The logo keeps the room above it below it as well.
    const int around = l.text == QStringLiteral("logo") ? 2 * std::max(l.box.top() - plot.top(), 0) : 0;
    room.tallestLabel = std::max(room.tallestLabel, l.box.height() + around);
  }
  room.balloonLine =
      chart::BalloonLineRoom(QFontMetrics(chart.font()).height(), TCustomPeakFinder::kBalloonGap, 1);
  const double span = level.maximum() - level.minimum();
  if (const double highest = ui::ShownValueRange(chart).second; std::isfinite(highest) && span > 0)
    room.shareAbove = (level.maximum() - highest) / span;
  room.most = most;
  return room;
}

void KeepBandChartRoom(ui::ChartWidget& chart, QSplitter& splitter,
                       std::function<const TCustomPeakFinder*()> finder) {
  auto pending = std::make_shared<bool>(false);
  const auto keep = [&chart, &splitter, finder, pending] {
    *pending = false;
    QWidget* pane = splitter.widget(0);
    QWidget* other = splitter.count() > 1 ? splitter.widget(1) : nullptr;
    if (!pane || !chart.isVisible()) return;
    // What the pane holds under and beside the chart, and the least room
    // of the other pane where it shows.
    const int beside = std::max(pane->height() - chart.height(), 0);
    const int otherLeast = other && other->isVisibleTo(&splitter)
                               ? other->minimumSizeHint().height() + splitter.handleWidth()
                               : 0;
    const int most = splitter.height() - otherLeast - beside;
    const int least = BandChartMinimumHeight(MeasureBandChartRoom(chart, finder(), most)) + beside;
    if (least != pane->minimumHeight()) pane->setMinimumHeight(least);
  };
  QObject::connect(&chart, &ui::ChartWidget::afterDraw, &splitter, [&splitter, keep, pending] {
    // The layout may not change while the chart draws.
    if (*pending) return;
    *pending = true;
    QMetaObject::invokeMethod(&splitter, keep, Qt::QueuedConnection);
  });
}

}  // namespace zk::views
