/*
 * Shows the MPX deviation distribution as a cumulative curve or as an absolute or proportional
 * histogram, chosen in a combo box. A movable dashed vertical marker has its reading drawn over
 * the plot. UpdateSignal takes a TDeviation, sets the axes from MPXCumulAxes, fills the series
 * through ApplyDeviationParts and sets the time label. ConfigChanged sets the deviation unit (kHz
 * or percent, factor valModX_) and the X range from the MPX meter definition. afterDraw clamps the
 * marker, draws its point and readout, and places each axis title where the trace leaves room.
 */
#include "views/mini/mini_mpx_cumul.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/deviation.h"
#include "data/signal/signal_store.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/qcolor.h"
#include "views/mini/measure_rules.h"
#include "views/mini/mini_overlay_font.h"

namespace zk::views {

namespace {
// The marker's default in kHz, multiplied by valModX_ so it marks the same deviation in percent:
// with factor 4/3 it sits at 100.
constexpr double kMarkerKHz = 75.0;

}  // namespace

TsmdimMPXCumul::TsmdimMPXCumul(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm, {}, clock) {
  setObjectName("smdimMPXCumul");
  setWindowTitle("MPX Deviation");
  chMPX_ = new ui::ChartWidget(this);
  chMPX_->setObjectName("chMPX");
  cbMPXDrawType_ = new QComboBox(this);
  cbMPXDrawType_->setObjectName("cbMPXDrawType");
  // The item order is relied on: UpdateSignal compares the index with mctHistAbs and mctHistPct
  // and passes the index minus one for the histograms.
  cbMPXDrawType_->addItems({"Cumulative", "Histogram (absolute)", "Histogram (proportinal)"});
  lbTime_ = new QLabel(this);
  lbTime_->setObjectName("lbTime");
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 2);
  row->addWidget(cbMPXDrawType_);
  row->addWidget(lbTime_, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addWidget(chMPX_, 1);
  l->addLayout(row);
}

void TsmdimMPXCumul::Init() {
  TMiniWindow::Init();
  chMPX_->setChartFont(MiniOverlayFont());
  chMPX_->setZoomEnabled(false);
  chMPX_->setPanMode(ui::ChartWidget::PanNone);
  chMPX_->setChartMargins(QMargins(2, 2, 2, 2));
  chMPX_->bottomAxis().setTitleVisible(false);
  chMPX_->leftAxis().setTitleVisible(false);
  // The titles are set but hidden: drawTitleBoxes draws them as boxes inside the plot, and the
  // marker readout reads them.
  chMPX_->bottomAxis().setTitle(unitsModX_);
  chMPX_->leftAxis().setTitle("%");
  // Starting ranges, kept until ConfigChanged or UpdateSignal sets others.
  chMPX_->bottomAxis().setMinMax(0, 130);
  chMPX_->leftAxis().setMinMax(0, 110);
  // srMPX_ is the series ApplyDeviationParts fills under the same kSeriesTag.
  srMPX_ = ui::GetSeriesByTag(*chMPX_, kSeriesTag, true);
  chMPX_->setAutoRepaint(false);
  tlMPX_ = &chMPX_->addCursor();
  tlMPX_->setObjectName("tlMPX");
  tlMPX_->setStyle(ui::CursorTool::Vertical);
  QPen pen = tlMPX_->pen();
  pen.setStyle(Qt::DashLine);
  tlMPX_->setPen(pen);
  // Moving the marker repaints so the readout follows it.
  connect(tlMPX_, &ui::CursorTool::changed, this, [this](double, double) { invalidateChart(); });
  connect(chMPX_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
  // Clear uses tlMPX_ and srMPX_, so it must run after both exist.
  Clear();
}

void TsmdimMPXCumul::invalidateChart() {
  if (chMPX_->isVisible() && chMPX_->width() > 0 && chMPX_->height() > 0) chMPX_->invalidate();
}

void TsmdimMPXCumul::UpdateSignal(const TDeviation& dev, bool instant) {
  if (!MayRedraw(instant)) return;
  MarkRedrawn();
  const int type = cbMPXDrawType_->currentIndex();
  // When MPXCumulAxes gives no axes, the series and axes keep their last content and only the time
  // label changes.
  if (const auto axes = MPXCumulAxes(dev, type, valModX_)) {
    chMPX_->leftAxis().setTitle(QString::fromStdString(axes->LeftTitle));
    chMPX_->leftAxis().setMinMax(axes->LeftMin, axes->LeftMax);
    chMPX_->bottomAxis().setMinMax(axes->BottomMin, axes->BottomMax);
    // Both histograms pass true with the index minus one (0 absolute, 1 proportional); the
    // cumulative curve passes false and 0. All are downsampled by maximum.
    if (type == mctHistAbs || type == mctHistPct)
      ApplyDeviationParts(&dev, TDownsampleMethod::dmMaximum, *chMPX_, kSeriesTag, true, type - 1, false,
                          valModX_);
    else
      ApplyDeviationParts(&dev, TDownsampleMethod::dmMaximum, *chMPX_, kSeriesTag, false, 0, false, valModX_);
  }
  lbTime_->setText(QString::fromStdString(MPXCumulLabel(dev)));
  invalidateChart();
}

void TsmdimMPXCumul::Clear() {
  lbTime_->clear();
  // Clearing puts the marker back at the default deviation in the current unit.
  tlMPX_->setPosition(kMarkerKHz * valModX_, 0);
  srMPX_->clear();
  invalidateChart();
}

void TsmdimMPXCumul::ConfigChanged() {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (!cfg) return;
  ui::StyleChart(*chMPX_, *cfg);
  srMPX_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  const bool percent = cfg->APP_MPXUnits == TMPXUnit::mpxuPERC;
  // Changing units moves the marker back to its default instead of leaving a position given in the
  // old unit.
  valModX_ = percent ? kPercentPerKHz : 1.0;
  unitsModX_ = percent ? "%" : "kHz";
  chMPX_->bottomAxis().setTitle(unitsModX_);
  // The X range follows the meter definition in the chosen unit; without one it stays as it was.
  if (const TVisualValueB* def = FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter))
    chMPX_->bottomAxis().setMinMax(def->MinValue * valModX_, def->MaxValue * valModX_);
  tlMPX_->setPosition(kMarkerKHz * valModX_, 0);
  invalidateChart();
}

void TsmdimMPXCumul::CollectVisuals(TVisualConfigData& vis) {
  vis.MPX_Mini_Represent = cbMPXDrawType_->currentIndex();
}

void TsmdimMPXCumul::PopulateVisuals(const TVisualConfigData& vis) {
  // A stored index outside the combo's items is ignored, leaving the current choice.
  if (vis.MPX_Mini_Represent >= 0 && vis.MPX_Mini_Represent < cbMPXDrawType_->count())
    cbMPXDrawType_->setCurrentIndex(vis.MPX_Mini_Represent);
}

void TsmdimMPXCumul::drawTitleBoxes() {
  // The trace as drawn, in the plot's pixels.
  const ui::ChartAxis &bx = chMPX_->bottomAxis(), &lx = chMPX_->leftAxis();
  std::vector<TTracePoint> trace;
  trace.reserve(srMPX_->count());
  for (size_t i = 0; i < srMPX_->count(); ++i) {
    const double y = srMPX_->yValue(i);
    // Non-finite values become NaN points, so the trace keeps one entry per series point.
    trace.push_back(std::isfinite(y) ? TTracePoint{double(bx.calcPosValue(srMPX_->xValue(i))), double(lx.calcPosValue(y))}
                                     : TTracePoint{NAN, NAN});
  }
  // Each title in the first corner beside its axis that the trace leaves
  // free (a cumulative curve runs along the top from the left and along the
  // bottom to the right, under the corners a title usually takes); where it
  // runs through all of them, the title is left out rather than hide it
  // (the marker's reading names the units).
  using ui::TitleCorner;
  std::optional<TitleCorner> taken;
  // place tries the wanted corners in order, skipping the one the left title took. It draws the
  // title in the first box clear of the trace and returns that corner, or none when every box is
  // crossed.
  const auto place = [&](bool leftAxis, std::initializer_list<TitleCorner> wanted) -> std::optional<TitleCorner> {
    std::vector<TitleCorner> corners;
    std::vector<chart::Rect> boxes;
    for (const TitleCorner c : wanted) {
      // Comparing with an empty optional never matches, so nothing is skipped for the left title.
      if (c == taken) continue;
      const QRect r = ui::AxisTitleBox(*chMPX_, leftAxis, c);
      corners.push_back(c);
      boxes.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    }
    const std::optional<size_t> k = FirstBoxClearOfTrace(boxes, trace);
    if (!k) return std::nullopt;
    ui::DrawAxisTitleBox(*chMPX_, leftAxis, corners[*k]);
    return corners[*k];
  };
  taken = place(true, {TitleCorner::TopLeft, TitleCorner::BottomLeft});
  // The bottom title is placed second, so it avoids the left title's corner: if that took
  // BottomLeft, only BottomRight and TopRight remain.
  place(false, {TitleCorner::BottomRight, TitleCorner::BottomLeft, TitleCorner::TopRight});
}

void TsmdimMPXCumul::afterDraw(QPainter& p) {
  p.setFont(MiniOverlayFont());
  drawTitleBoxes();
  // The plot's top margin is 10 pixels without a readout and 20 when the readout line is drawn
  // above the plot.
  int top = 10;
  const ui::ChartAxis& bx = chMPX_->bottomAxis();
  const double x = ClampMarker(tlMPX_->xValue(), bx.minimum(), bx.maximum());
  // A marker outside the axis range is moved back onto it, so the marker, its point and the
  // readout agree with the drawn range.
  if (x != tlMPX_->xValue()) tlMPX_->setPosition(x, 0);
  readout_.clear();
  // When InterpolateAt gives no value at x, readout_ stays empty, nothing is drawn and the margin
  // stays 10.
  if (const auto y = InterpolateAt(srMPX_->xs(), srMPX_->ys(), x)) {
    const QColor mc = tlMPX_->pen().color();
    const int px = bx.calcPosValue(x), py = chMPX_->leftAxis().calcPosValue(*y);
    // A 4x4 square in the marker's colour marks where the curve crosses the marker.
    p.fillRect(QRect(px - 2, py - 2, 4, 4), mc);
    top = 20;
    readout_ = QString::fromStdString(
        MarkerReadout(x, bx.title().toStdString(), *y, chMPX_->leftAxis().title().toStdString()));
    p.setPen(chMPX_->leftAxis().axisColor());
    p.setBrush(Qt::NoBrush);
    p.drawText(QPoint(2, 2 + QFontMetrics(p.font()).ascent()), readout_);
  }
  // The margin is set only when it changes, so a paint with the same margin does not reset it
  // again.
  if (chMPX_->plotTopMargin() != top) chMPX_->setPlotTopMargin(top);
}

}  // namespace zk::views
