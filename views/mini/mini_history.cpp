#include "views/mini/mini_history.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "core/delphi_format.h"
#include "data/chart/time_window.h"
#include "data/settings/config_data.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/qcolor.h"
#include "views/mini/mini_overlay_font.h"

namespace zk::views {

TMiniHistoryWindow::TMiniHistoryWindow(QWidget* surface, ui::ICustomZK2MainForm* mainForm,
                                       const TMiniHistoryDesc& desc, Clock& clock)
    : TMiniWindow(surface, mainForm, {}, clock), desc_(desc) {
  setObjectName(desc.objectName);
  chart_ = new ui::ChartWidget(this);
  chart_->setObjectName(desc.chartName);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(chart_);
}

void TMiniHistoryWindow::Init() {
  TMiniWindow::Init();
  chart_->setChartFont(MiniOverlayFont());
  chart_->setZoomEnabled(false);
  chart_->setPanMode(ui::ChartWidget::PanNone);
  chart_->setAutoRepaint(false);
  chart_->bottomAxis().setDateTimeFormat("hh:mm:ss");
  chart_->bottomAxis().setTitleVisible(false);
  // Four labels fit below a compact plot; until the first values the axis
  // spans the window that ends now, not the default day that would take
  // thousands of labels nor a window at midnight of 1899.
  chart_->bottomAxis().setIncrement(desc_.windowMs / 4 / kDayMs);
  if (const auto w = chart::HistoryTimeWindow(NAN, NowLocal(), desc_.windowMs / kDayMs))
    chart_->bottomAxis().setMinMax(w->start, w->end);
  if (desc_.fixedAxis) chart_->leftAxis().setMinMax(desc_.fixedAxis->first, desc_.fixedAxis->second);
  // The window draws its axis title as a box in the plot instead.
  if (desc_.title != TMiniAxisTitle::None) chart_->leftAxis().setTitleVisible(false);
  chart_->setPlotTopMargin(desc_.topMargin);
  series_ = ui::GetSeriesByTag(*chart_, desc_.seriesTag, true);
  connect(chart_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
  // The room for the power overlay's lines is given before every drawing,
  // from the measurement as it stands then: a drawing that a resize or a
  // show starts (not only a new value) would otherwise put a line that came
  // in since over the plot's top label.
  if (desc_.powerOverlay)
    connect(chart_, &ui::ChartWidget::beforeLayout, this, [this] {
      const int h = powerOverlayHeight(MainForm() ? MainForm()->FindAP(desc_.meterId) : nullptr);
      if (chart_->plotTopMargin() != h) chart_->setPlotTopMargin(h);
    });
}

int32_t TMiniHistoryWindow::GetMinVisualTime() {
  return std::max(TMiniWindow::GetMinVisualTime(), desc_.minVisualTimeMs);
}

bool TMiniHistoryWindow::antenna() const {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  return cfg && cfg->TUNER_Source == TTunerSource::tsrcAntenna;
}

void TMiniHistoryWindow::invalidateChart() {
  // A chart that is not on screen is not replotted; showing it paints it.
  if (chart_->isVisible()) chart_->invalidate();
}

int TMiniHistoryWindow::powerOverlayHeight(const TAvgPeak* ap) const {
  if (!ap) return 0;
  int h = ap->FirstEntry != 0.0 ? 15 : 0;
  if (ap->FirstValidEntry != 0.0 && !std::isnan(ap->GetAverage(TAverageType::avgEMA))) h += 15;
  return h;
}

void TMiniHistoryWindow::UpdateSignal(bool instant) {
  if (desc_.antennaOnly && !antenna()) return;
  // After a reset the first update after it draws at once, whatever the
  // throttle says: the window shows the new measurement's time then, not the
  // last one's for up to the throttle's time.
  if (MayRedraw(instant)) {
    MarkRedrawn();
    if (TCustomSignal* sig = MainForm() ? MainForm()->FindSig(desc_.meterId) : nullptr) {
      ++fetches_;
      const double span = desc_.windowMs / kDayMs;
      TCustomSignalHistory& h = sig->History();
      h.ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmNone, *chart_, false, desc_.seriesTag, span,
                     TPointF{1.0f, static_cast<float>(valModY_)}, 0.0);
      // The window ends at the newest moment of the trace or of the
      // statistics, whichever is later.
      if (const auto w = chart::HistoryTimeWindow(h, MainForm()->FindAP(kMPXPowerMeterId), span)) {
        chart_->bottomAxis().setMinMax(w->start, w->end);
        Refitted();
      }
      if (desc_.fixedAxis) holdDrawnValues();
      invalidateChart();
    }
  }
  // The text overlay moves on every second even while the history waits.
  if (desc_.powerOverlay && (!lastOverlay_ || clock().nowMs() - *lastOverlay_ > kPowerOverlayPeriodMs))
    invalidateChart();
}

void TMiniHistoryWindow::holdDrawnValues() {
  double lo = NAN, hi = NAN;
  for (size_t i = 0; i < series_->count(); ++i) {
    const double y = series_->yValue(i);
    if (!std::isfinite(y)) continue;
    if (!(y >= lo)) lo = y;
    if (!(y <= hi)) hi = y;
  }
  const auto [bottom, top] = AxisHolding(*desc_.fixedAxis, lo, hi);
  chart_->leftAxis().setMinMax(bottom, top);
}

void TMiniHistoryWindow::ClearDisplay() {
  series_->clear();
  // The range stretched for the last station's values goes with them.
  if (desc_.fixedAxis) holdDrawnValues();
  RefitAtNextUpdate();
  invalidateChart();
}

void TMiniHistoryWindow::InputChanged() {
  if (desc_.antennaOnly) CAG().ProcessControl(this, antenna(), false);
}

void TMiniHistoryWindow::ConfigChanged() {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (!cfg) return;
  ui::StyleChart(*chart_, *cfg);
  series_->setColor(ui::ToQColor(desc_.seriesColorB ? cfg->GRAPH_SeriesColorB : cfg->GRAPH_SeriesColorA));
  const TVisualValueB* def = FindVisualValue(TSignalStore::Definitions(cfg), desc_.meterId);
  switch (desc_.title) {
    case TMiniAxisTitle::DeviationUnits: {
      const bool percent = desc_.percentY && cfg->APP_MPXUnits == TMPXUnit::mpxuPERC;
      valModY_ = percent ? 4.0 / 3.0 : 1.0;
      unitsModY_ = percent ? "%" : "kHz";
      chart_->leftAxis().setTitle(unitsModY_);
      if (def) chart_->leftAxis().setMinMax(def->MinValue * valModY_, def->MaxValue * valModY_);
      break;
    }
    case TMiniAxisTitle::MeterUnits:
      if (def) chart_->leftAxis().setTitle(QString::fromStdString(def->UnitsText()));
      break;
    case TMiniAxisTitle::None:
      break;
  }
  if (desc_.powerOverlay) UpdateSignal(true);
  invalidateChart();
}

void TMiniHistoryWindow::afterDraw(QPainter& p) {
  p.setFont(MiniOverlayFont());
  if (desc_.powerOverlay) {
    drawPowerOverlay(p);
    return;
  }
  ui::DrawAxisTitleBox(*chart_, true);
  if (desc_.antennaOnly) drawNotApplicable(p);
}

void TMiniHistoryWindow::drawNotApplicable(QPainter& p) {
  ui::ICustomZK2MainForm* mf = MainForm();
  const TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  if (!mf || !mf->GetAppReady() || !cfg || cfg->TUNER_Source != TTunerSource::tsrcMPX) return;
  QFont f = p.font();
  f.setPointSize(12);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::red);
  const QString text = "Not Applicable";
  const QRect pr = chart_->plotQRect();
  const QFontMetrics fm(f);
  const QRect box(pr.left() + (pr.width() - fm.horizontalAdvance(text)) / 2,
                  pr.top() + (pr.height() - fm.height()) / 2, fm.horizontalAdvance(text), fm.height());
  p.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void TMiniHistoryWindow::drawPowerOverlay(QPainter& p) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TAvgPeak* ap = mf ? mf->FindAP(desc_.meterId) : nullptr;
  int y = 0;
  if (ap) {
    lastOverlay_ = clock().nowMs();
    p.setPen(chart_->leftAxis().axisColor());
    const int w = chart_->width();
    if (ap->FirstEntry != 0.0) {
      const int top = ap->FirstValidEntry == 0.0 ? 2 : 0;
      p.drawText(QRect(4, top, w, 15), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromStdString(PowerStatusLine(ap->FirstEntry, ap->FirstValidEntry, ap->LastEntry)));
      y += 15;
    }
    // Until a power value has come in there is nothing to state: a line of
    // "nan" would read as a measurement.
    const double ema = ap->GetAverage(TAverageType::avgEMA);
    if (ap->FirstValidEntry != 0.0 && !std::isnan(ema)) {
      const TVisualValueB* def =
          FindVisualValue(TSignalStore::Definitions(mf->GetAppConfig()), desc_.meterId);
      const std::string units = def ? def->UnitsText() : std::string();
      // The lowest and highest values, not the peaks of the smoothed one: the
      // average of the whole measurement always lies between them.
      p.drawText(QRect(4, y, w, 15), Qt::AlignLeft | Qt::AlignTop,
                 QString::fromStdString(
                     PowerStatsLine(units, ema, ap->Min(), ap->Max(), ap->GetAverage(TAverageType::avgCMA))));
      y += 15;
      const size_t n = series_->count();
      if (n > 0 && !std::isnan(series_->yValue(n - 1))) {
        const double lx = series_->xValue(n - 1), ly = series_->yValue(n - 1);
        const ui::ChartAxis& bx = chart_->bottomAxis();
        const ui::ChartAxis& lyAx = chart_->leftAxis();
        const TCalloutSide side =
            CalloutSide(lx, ly, bx.minimum(), bx.maximum(), lyAx.minimum(), lyAx.maximum());
        ui::DrawChartPointLabel(*chart_, *series_, lx, ly,
                                QString::fromStdString(DelphiFormat("%.1f%s", {ly, units})), side.left,
                                side.up);
      }
    }
  }
  // Room for the lines where they changed since the drawing began: the
  // chart takes it and draws again right after this pass.
  if (chart_->plotTopMargin() != y) chart_->requestPlotTopMargin(y);
}

}  // namespace zk::views
