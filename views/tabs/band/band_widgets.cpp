/*
 * Builds the band tabs' side controls (markers, balloons, zoom) from plain Qt widgets and moves
 * their state to and from settings fields and chart cursor tools. Colour buttons keep their colour
 * in a "zkColor" property that PaintSwatch sets, and SwatchColor, CollectBandSide and
 * ApplyBandLines all read it from there. KeepBandChartRoom ties a chart's drawing to its splitter
 * pane: after a draw it measures the chart with MeasureBandChartRoom, turns that into a least
 * height with BandChartMinimumHeight and sets it on the pane.
 */
#include "views/tabs/band/band_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "data/chart/balloon_place.h"
#include "data/signal/peak_finder.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/qcolor.h"

namespace zk::views {

QPushButton* MakeBandButton(QWidget* parent, const char* name, const QString& text, int tag) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // A tag of 0 leaves the button untagged.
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
  // A 26 by 26 icon holding the colour, a gray border and a gray cross through the middle.
  QPixmap pm(26, 26);
  pm.fill(ui::ToQColor(color));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 25, 25);
  p.drawLine(13, 0, 13, 25);
  p.drawLine(0, 13, 25, 13);
  p.end();
  button->setIcon(QIcon(pm));
  // The colour lives only in this property; an unpainted button reads back as 0, since an invalid
  // QVariant converts to 0.
  button->setProperty("zkColor", static_cast<uint>(color));
}

TColor SwatchColor(const QAbstractButton* button) {
  return static_cast<TColor>(button->property("zkColor").toUInt());
}

TZoomPanel BuildBandZoomPanel(QWidget* z) {
  using ui::TCommInter;
  TZoomPanel panel;
  // A two-column grid: single controls span both columns, and each span's minus and plus buttons
  // share one row.
  auto* g = new QGridLayout(z);
  g->setContentsMargins(2, 0, 2, 2);
  panel.autoFit = MakeBandCheck(z, "cbBSAutoFit", "Auto Fit", false);
  ui::SetTag(panel.autoFit, TCommInter::kAutoFit);
  panel.mode = new QComboBox(z);
  panel.mode->setObjectName("cbBSZoomMode");
  // The item order matters, because the index is what gets stored: 0 is Predefined, 1 is Extremes.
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

TBalloonsPanel BuildBalloonsPanel(QWidget* b, const char* const (&names)[3]) {
  auto* l = new QVBoxLayout(b);
  l->setContentsMargins(2, 0, 2, 2);
  TBalloonsPanel panel;
  // names are taken in the order PI, PS, level.
  panel.pi = MakeBandCheck(b, names[0], "PI / CALL", true);
  panel.ps = MakeBandCheck(b, names[1], "PS", true);
  panel.level = MakeBandCheck(b, names[2], "Level", false);
  for (QCheckBox* c : {panel.pi, panel.ps, panel.level}) l->addWidget(c);
  return panel;
}

TBalloonLines BalloonLinesShown(const TBalloonsPanel& panel) {
  return {panel.pi->isChecked(), panel.ps->isChecked(), panel.level->isChecked()};
}

QGridLayout* AddBandPanel(ui::TCategoryPanelGroup& group, const char* name, const QString& title,
                          ui::TCategoryPanel*& panel) {
  panel = group.AddPanel(name, title);
  auto* g = new QGridLayout(panel->Content());
  g->setContentsMargins(2, 0, 2, 2);
  return g;
}

TBandSidePanels BuildBandSidePanels(QWidget* parent, const TBandSideNames& names,
                                    const std::function<void(ui::TCategoryPanelGroup&)>& between) {
  TBandSidePanels side;
  side.toggle = new ui::TColorButton(parent);
  side.toggle->setObjectName("btnHideOpts");
  side.toggle->setFixedSize(16, 16);
  side.group = new ui::TCategoryPanelGroup(parent);
  side.group->setObjectName("cpg1");
  side.group->SetPanelWidth(190);
  side.markersPanel = side.group->AddPanel("cpMarkers", "Markers");
  side.markers = BuildMarkersPanel(side.markersPanel->Content(), names.mkr, names.ref);
  // Panels that between adds land after Markers and before Balloons; an empty function adds none.
  if (between) between(*side.group);
  side.balloonsPanel = side.group->AddPanel("cpBalloons", "Balloons");
  side.balloons = BuildBalloonsPanel(side.balloonsPanel->Content(), names.balloons);
  side.zoomPanel = side.group->AddPanel("cpZoom", names.zoomTitle);
  side.zoom = BuildBandZoomPanel(side.zoomPanel->Content());
  return side;
}

void CollectBandSide(const TBandSidePanels& side, const TBandSideFields& f) {
  // Mirrors ShowBandSide field for field.
  f.pi = side.balloons.pi->isChecked();
  f.ps = side.balloons.ps->isChecked();
  f.level = side.balloons.level->isChecked();
  f.mkr = side.markers.mkr->isChecked();
  f.mkrColor = SwatchColor(side.markers.mkrColor);
  f.ref = side.markers.ref->isChecked();
  f.refColor = SwatchColor(side.markers.refColor);
  f.autoFit = side.zoom.autoFit->isChecked();
  f.zoomMode = side.zoom.mode->currentIndex();
}

void ShowBandSide(const TBandSidePanels& side, const TBandSideFields& f) {
  side.balloons.pi->setChecked(f.pi);
  side.balloons.ps->setChecked(f.ps);
  side.balloons.level->setChecked(f.level);
  side.markers.mkr->setChecked(f.mkr);
  PaintSwatch(side.markers.mkrColor, f.mkrColor);
  side.markers.ref->setChecked(f.ref);
  PaintSwatch(side.markers.refColor, f.refColor);
  {
    // Blocked so that restoring the check emits no toggled signal to the handlers connected to it.
    const QSignalBlocker block(side.zoom.autoFit);
    side.zoom.autoFit->setChecked(f.autoFit);
  }
  // An index the combo does not have leaves its current item unchanged.
  if (f.zoomMode >= 0 && f.zoomMode < side.zoom.mode->count()) side.zoom.mode->setCurrentIndex(f.zoomMode);
}

void ApplyBandLines(const TMarkersPanel& markers, ui::CursorTool& mkr, ui::CursorTool& ref) {
  mkr.setActive(markers.mkr->isChecked());
  ref.setActive(markers.ref->isChecked());
  // Keeps each tool's pen width and draws the line dashed in its swatch's colour.
  mkr.setPen(QPen(ui::ToQColor(SwatchColor(markers.mkrColor)), mkr.pen().widthF(), Qt::DashLine));
  ref.setPen(QPen(ui::ToQColor(SwatchColor(markers.refColor)), ref.pen().widthF(), Qt::DashLine));
}

TBandChartRoom MeasureBandChartRoom(ui::ChartWidget& chart, const TCustomPeakFinder* pf, int most) {
  TBandChartRoom room;
  const QRect plot = chart.plotQRect();
  // All of the chart's height outside the plot rectangle; a negative plot height counts as 0.
  room.aroundPlot = chart.height() - std::max(plot.height(), 0);
  const ui::ChartAxis& level = chart.leftAxis();
  // The title runs along the vertical axis, so its horizontal advance is the height it needs.
  if (level.titleVisible()) room.leftTitle = QFontMetrics(level.labelFont()).horizontalAdvance(level.title());
  for (const ui::DrawnLabel& l : chart.drawnLabels()) {
    const chart::Rect r{l.box.left(), l.box.top(), l.box.left() + l.box.width(),
                        l.box.top() + l.box.height()};
    // A drawn label counts as a balloon when its box equals a balloon box grown by one pixel;
    // balloons are covered by balloonLine instead.
    const auto balloon = [&r](const chart::Rect& b) { return b.grown(1) == r; };
    if (pf && std::any_of(pf->BalloonBoxes().begin(), pf->BalloonBoxes().end(), balloon)) continue;
    // The logo keeps the room above it below it as well.
    const int around = l.text == QStringLiteral("logo") ? 2 * std::max(l.box.top() - plot.top(), 0) : 0;
    // Example: a logo 30 high whose top is 5 below the plot's top counts as 40.
    room.tallestLabel = std::max(room.tallestLabel, l.box.height() + around);
  }
  room.balloonLine =
      chart::BalloonLineRoom(QFontMetrics(chart.font()).height(), TCustomPeakFinder::kBalloonGap, 1);
  const double span = level.maximum() - level.minimum();
  // Example: a level axis from 0 to 100 with traces reaching 80 gives shareAbove 0.2; with no
  // finite highest value or no span, it stays NaN.
  if (const double highest = ui::ShownValueRange(chart).second; std::isfinite(highest) && span > 0)
    room.shareAbove = (level.maximum() - highest) / span;
  room.most = most;
  return room;
}

void KeepBandChartRoom(ui::ChartWidget& chart, QSplitter& splitter,
                       std::function<const TCustomPeakFinder*()> finder) {
  // Shared by the draw handler and the queued call, so several draws before the call runs queue it
  // only once.
  auto pending = std::make_shared<bool>(false);
  const auto keep = [&chart, &splitter, finder, pending] {
    *pending = false;
    QWidget* pane = splitter.widget(0);
    QWidget* other = splitter.count() > 1 ? splitter.widget(1) : nullptr;
    if (!pane || !chart.isVisible()) return;
    // What the pane holds under and beside the chart, and the least room
    // of the other pane where it shows.
    const int beside = std::max(pane->height() - chart.height(), 0);
    const int otherLeast =
        other && other->isVisibleTo(&splitter)
            ? std::max(other->minimumHeight(), other->minimumSizeHint().height()) + splitter.handleWidth()
            : 0;
    // Example: a splitter 700 high, an other pane needing 125 and 30 beside the chart give most =
    // 545.
    const int most = splitter.height() - otherLeast - beside;
    const int least = BandChartMinimumHeight(MeasureBandChartRoom(chart, finder(), most)) + beside;
    // Set only when it changes, so a chart that stays the same does not touch the layout after
    // each draw.
    if (least != pane->minimumHeight()) pane->setMinimumHeight(least);
  };
  // The handler lives on the chart with the splitter as its context, so it ends when either one is
  // destroyed; keep captures both by reference and relies on that.
  QObject::connect(&chart, &ui::ChartWidget::afterDraw, &splitter, [&splitter, keep, pending] {
    // The layout may not change while the chart draws.
    if (*pending) return;
    *pending = true;
    // Because the call is queued, keep runs from the event loop after the draw has finished.
    QMetaObject::invokeMethod(&splitter, keep, Qt::QueuedConnection);
  });
}

}  // namespace zk::views
