#include "ui/chart/chart_widget.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QResizeEvent>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/datetime.h"
#include "data/chart/balloon_place.h"
#include "data/chart/chart_ops.h"
#include "ui/file_writes.h"
#include "ui/qcolor.h"

namespace zk::ui {

namespace {

QColor withTransparency(QColor c, int percent) {
  c.setAlpha(std::clamp(255 * (100 - percent) / 100, 0, 255));
  return c;
}

// A line's lone vertex (a value with no neighbour to join, as the first of a
// history that grows every ten seconds) is a dot wider than the line in the
// painter's pen colour: a point the width of a thin line is lost on screen
// and on paper, while the reading beside the chart states it.
void drawLoneVertex(QPainter& p, const QPoint& at) {
  const QPen pen = p.pen();
  const double r = std::max(2.5, pen.widthF() / 2.0 + 2.0);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(pen.color());
  p.setRenderHint(QPainter::Antialiasing, true);
  p.drawEllipse(QPointF(at), r, r);
  p.restore();
}

// A paint step of the chart on one of the library's layers.
class PaintStep final : public QCPLayerable {
 public:
  PaintStep(QCustomPlot* plot, const QString& layer, std::function<void(QCPPainter*)> fn)
      : QCPLayerable(plot, layer), fn_(std::move(fn)) {}

 protected:
  void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }
  void draw(QCPPainter* painter) override { fn_(painter); }

 private:
  std::function<void(QCPPainter*)> fn_;
};

chart::Rect toRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect toQRect(const chart::Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

// The library's plot widget with the mouse handed to the chart.
class PlotWidget final : public QCustomPlot {
 public:
  PlotWidget(ChartWidget* chart) : QCustomPlot(chart), chart_(chart) {}
  void layoutNow() {
    // An empty viewport gives paint buffers that no painter can open: keep
    // the last real one until the plot has a size again.
    if (!rect().isEmpty() && viewport() != rect()) setViewport(rect());
    updateLayout();
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { chart_->mousePress(e); }
  void mouseMoveEvent(QMouseEvent* e) override { chart_->mouseMove(e); }
  void mouseReleaseEvent(QMouseEvent* e) override { chart_->mouseRelease(e); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { chart_->mouseDoubleClick(e); }
  void wheelEvent(QWheelEvent* e) override { e->ignore(); }
  bool event(QEvent* e) override {
    if (e->type() != QEvent::ToolTip) return QCustomPlot::event(e);
    auto* help = static_cast<QHelpEvent*>(e);
    const QString hint = chart_->hintAt(help->pos());
    if (hint.isEmpty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(help->globalPos(), hint, this);
    }
    return true;
  }
  void resizeEvent(QResizeEvent* e) override {
    // A plot without a size (a page laid out while hidden) has nothing to
    // draw into: it keeps its last viewport, so a replot already queued still
    // has buffers, and draws at its real size once it has one.
    if (e->size().isEmpty()) return;
    QCustomPlot::resizeEvent(e);
  }
  void updateLayout() override {
    // The axes choose their labels for the plot's size before the layout
    // gives it its new one (how many fit without touching): laid out again
    // once it changed, they fit the plot drawn. Coarser labels can narrow
    // the left axis and widen the plot once more.
    for (int pass = 0; pass < 3; ++pass) {
      const QSize before = axisRect()->rect().size();
      QCustomPlot::updateLayout();
      if (axisRect()->rect().size() == before) break;
    }
  }

 private:
  ChartWidget* chart_;
};

// Tick placement and labels of one axis: fixed items, a step, logarithmic
// decades, and labels by callback or date-time pattern. Labels that would
// touch their neighbours along the axis (a chart too short or too narrow for
// its step) take a coarser step: a given step goes to 2, 5, 10, ... times
// itself, a chosen one asks for fewer ticks, until they stand apart.
class ChartTicker final : public QCPAxisTickerLog {
 public:
  explicit ChartTicker(const ChartAxis* a) : a_(a), tickCount_(tickCount()) {}

  void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override {
    coarser_ = 0;
    setTickCount(tickCount_);
    QCPAxisTickerLog::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    // Fixed items and decades are the caller's choice of labels.
    if (!tickLabels || !a_->items_.empty() || a_->log_ || !a_->labelsVisible_) return;
    for (int tries = 0; tries < kMostCoarser && crowded(range, ticks, *tickLabels); ++tries) {
      if (a_->increment_ > 0)
        ++coarser_;
      else if (tickCount() > 1)
        setTickCount(tickCount() - 1);
      else
        break;
      QCPAxisTickerLog::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
    }
  }

 protected:
  double getTickStep(const QCPRange& r) override {
    // Times step as a clock reads them, not by decimal parts of a day nor by
    // a third of a window (21.67 s), also where a step is given.
    const bool clock = !a_->dateTimeFormat_.isEmpty() && !a_->log_;
    if (a_->increment_ > 0 && !a_->log_) {
      const double step = chart::CoarserTickStep(a_->increment_, coarser_);
      return clock ? chart::TimeTickStep(step) : step;
    }
    if (clock) return chart::TimeTickStep(QCPAxisTicker::getTickStep(r));
    return QCPAxisTicker::getTickStep(r);
  }
  int getSubTickCount(double) override { return a_->minorTicks_; }
  QVector<double> createTickVector(double step, const QCPRange& r) override {
    if (!a_->items_.empty()) {
      QVector<double> t;
      const double eps = (r.upper - r.lower) * 1e-9;
      for (const auto& [v, text] : a_->items_)
        if (v >= r.lower - eps && v <= r.upper + eps) t.push_back(v);
      std::sort(t.begin(), t.end());
      return t;
    }
    if (a_->log_) {
      setLogBase(a_->logBase_);
      return QCPAxisTickerLog::createTickVector(step, r);
    }
    return QCPAxisTicker::createTickVector(step, r);
  }
  QVector<double> createSubTickVector(int n, const QVector<double>& ticks) override {
    if (!a_->items_.empty() || n <= 0) return {};
    return QCPAxisTicker::createSubTickVector(n, ticks);
  }
  QString getTickLabel(double tick, const QLocale& locale, QChar f, int precision) override {
    return a_->labelFor(tick, QCPAxisTicker::getTickLabel(tick, locale, f, precision));
  }
  // Numbers the chart writes itself get the digits that tell neighbouring
  // ticks apart (a flat signal fitted by its extremes spans a few
  // millionths); fixed items, callbacks and dates write their own.
  QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale, QChar f,
                                     int precision) override {
    if (a_->items_.empty() && !a_->labelFn_ && a_->dateTimeFormat_.isEmpty())
      precision = chart::DistinctTickPrecision(std::vector<double>(ticks.begin(), ticks.end()), f.toLatin1(),
                                               precision);
    QVector<QString> labels = QCPAxisTickerLog::createLabelVector(ticks, locale, f, precision);
    if (a_->labelsWithinPlot_) keepWithinPlot(ticks, labels);
    return labels;
  }

 private:
  static constexpr int kMostCoarser = 12;

  // Whether the labels within the range come nearer each other than half a
  // blank across (two pixels between their lines down a value axis) at the
  // plot's size: nearer, their numbers read as one.
  bool crowded(const QCPRange& range, const QVector<double>& ticks, const QVector<QString>& labels) const {
    const QCPAxis* axis = a_->axis_;
    const QCPAxisRect* rect = axis->axisRect();
    if (!rect || rect->width() <= 0 || rect->height() <= 0) return false;
    const QFontMetricsF fm(axis->tickLabelFont());
    const double eps = std::fabs(range.upper - range.lower) * 1e-9;
    std::vector<chart::TickLabelSpan> spans;
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
      if (labels[i].isEmpty() || ticks[i] < range.lower - eps || ticks[i] > range.upper + eps) continue;
      const QSizeF size = fm.boundingRect(QRectF(), Qt::TextDontClip, labels[i]).size();
      spans.push_back({axis->coordToPixel(ticks[i]), a_->horizontal_ ? size.width() : size.height()});
    }
    return chart::TickLabelsCrowded(std::move(spans),
                                    a_->horizontal_ ? fm.horizontalAdvance(QLatin1Char(' ')) / 2 : 2.0);
  }

  // Leaves out the labels that, centred on their ticks, would reach past
  // either end of the plot.
  void keepWithinPlot(const QVector<double>& ticks, QVector<QString>& labels) const {
    const QCPAxis* axis = a_->axis_;
    const QCPAxisRect* rect = axis->axisRect();
    if (!rect || rect->width() <= 0 || rect->height() <= 0) return;
    const QFontMetricsF fm(axis->tickLabelFont());
    const double from = a_->horizontal_ ? rect->left() : rect->top();
    const double to = a_->horizontal_ ? rect->right() + 1 : rect->bottom() + 1;
    for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
      if (labels[i].isEmpty()) continue;
      const QSizeF size = fm.boundingRect(QRectF(), Qt::TextDontClip, labels[i]).size();
      const double at = axis->coordToPixel(ticks[i]), half = (a_->horizontal_ ? size.width() : size.height()) / 2;
      if (at - half < from || at + half > to) labels[i].clear();
    }
  }

  const ChartAxis* a_;
  const int tickCount_;  // the library's own choice
  int coarser_ = 0;
};

// Measures with the chart's font always. What the model draws on the chart
// (balloons) goes over everything the chart draws: the calls made while a
// paint pass runs the hooks are kept and played in the labels layer, at the
// end of that pass; elsewhere they draw nothing.
class ChartWidget::Canvas final : public chart::ICanvas {
 public:
  explicit Canvas(ChartWidget& w) : w_(w) {}
  int textWidth(const std::string& text) const override {
    return QFontMetrics(w_.font()).horizontalAdvance(QString::fromStdString(text));
  }
  int textHeight(const std::string&) const override { return QFontMetrics(w_.font()).height(); }
  void setClip(const chart::Rect& r) override {
    later([r](QPainter& p) { p.setClipRect(toQRect(r)); });
  }
  void resetClip() override {
    later([](QPainter& p) { p.setClipping(false); });
  }
  void drawLine(int x1, int y1, int x2, int y2, chart::Color c) override {
    later([=](QPainter& p) {
      p.setPen(QPen(ToQColor(c), 1));
      p.drawLine(x1, y1, x2, y2);
    });
  }
  void fillRect(const chart::Rect& r, chart::Color c) override {
    later([=](QPainter& p) { p.fillRect(toQRect(r), ToQColor(c)); });
  }
  void drawText(int x, int y, const std::string& text, chart::Color c) override {
    const QFont font = w_.font();
    later([=, t = QString::fromStdString(text)](QPainter& p) {
      p.setPen(ToQColor(c));
      p.setFont(font);
      p.drawText(QPoint(x, y + QFontMetrics(font).ascent()), t);
    });
  }
  std::vector<chart::Rect> takenAreas() const override {
    std::vector<chart::Rect> out;
    if (!w_.hookPainter_) return out;
    for (const DrawnLabel& d : w_.drawn_)
      out.push_back(toRect(d.box));
    return out;
  }
  void markTaken(const chart::Rect& r, const std::string& text) override {
    if (w_.hookPainter_)
      w_.drawn_.push_back({toQRect(r), QString::fromStdString(text)});
  }
  void addHint(const chart::Rect& r, const std::string& text) override {
    if (w_.hookPainter_)
      w_.hints_.push_back({toQRect(r), QString::fromStdString(text)});
  }

 private:
  void later(std::function<void(QPainter&)> f) {
    if (w_.hookPainter_) w_.topDrawing_.push_back(std::move(f));
  }
  ChartWidget& w_;
};

// ---------------------------------------------------------------- series

void ChartSeries::setActive(bool a) {
  if (a == active_) return;
  active_ = a;
  changed();
}

void ChartSeries::clear() {
  xs_.clear();
  ys_.clear();
  labels_.clear();
  colors_.clear();
  sorted_ = true;
  changed();
}

const std::string& ChartSeries::label(size_t i) const {
  static const std::string none;
  if (i >= xs_.size()) throw std::out_of_range("ChartSeries::label");
  return i < labels_.size() ? labels_[i] : none;
}

void ChartSeries::endUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) changed();
}

size_t ChartSeries::addXY(double x, double y, const std::string& label, chart::Color color) {
  if (!xs_.empty() && x < xs_.back()) sorted_ = false;
  xs_.push_back(x);
  ys_.push_back(y);
  if (!label.empty() || !labels_.empty()) {
    labels_.resize(xs_.size());
    labels_.back() = label;
  }
  if (color != chart::kSeriesColor || !colors_.empty()) {
    colors_.resize(xs_.size(), chart::kSeriesColor);
    colors_.back() = color;
  }
  changed();
  return xs_.size() - 1;
}

void ChartSeries::addXYs(const double* xs, const double* ys, size_t n) {
  ++updateDepth_;
  const size_t at = xs_.size();
  xs_.insert(xs_.end(), xs, xs + n);
  ys_.insert(ys_.end(), ys, ys + n);
  if (!labels_.empty()) labels_.resize(xs_.size());
  if (!colors_.empty()) colors_.resize(xs_.size(), chart::kSeriesColor);
  for (size_t i = at == 0 ? 1 : at; i < xs_.size() && sorted_; ++i)
    if (xs_[i] < xs_[i - 1]) sorted_ = false;
  --updateDepth_;
  changed();
}

std::optional<chart::ColumnMap> ChartSeries::columnMap() {
  if (kind_ == SeriesKind::Points) return std::nullopt;
  return chart_->columnMap();
}

void ChartSeries::setColor(const QColor& c) {
  pen_.setColor(c);
  changed();
}
void ChartSeries::setPen(const QPen& p) {
  pen_ = p;
  changed();
}
void ChartSeries::setFillColor(const QColor& c) {
  fill_ = c;
  changed();
}
void ChartSeries::setTransparency(int percent) {
  transparency_ = std::clamp(percent, 0, 100);
  changed();
}
void ChartSeries::setPointSize(int px) {
  pointSize_ = std::max(1, px);
  changed();
}
void ChartSeries::setZ(int z) {
  z_ = z;
  changed();
}

void ChartSeries::copyFrom(const ChartSeries& other) {
  ChartWidget* const chart = chart_;
  *this = other;
  chart_ = chart;
  updateDepth_ = 0;
}

void ChartSeries::changed() {
  if (updateDepth_ == 0) chart_->seriesChanged();
}

// ---------------------------------------------------------------- axes

ChartAxis::ChartAxis(ChartWidget* chart, QCPAxis* axis, bool horizontal)
    : chart_(chart), axis_(axis), horizontal_(horizontal) {
  axis_->setTicker(QSharedPointer<QCPAxisTicker>(new ChartTicker(this)));
  axis_->setSubTicks(false);
  axis_->grid()->setVisible(true);
}

double ChartAxis::minimum() const { return axis_->range().lower; }
double ChartAxis::maximum() const { return axis_->range().upper; }

void ChartAxis::setMinMax(double min, double max) {
  automatic_ = false;
  if (min > max) std::swap(min, max);
  if (!(max > min)) {
    // The library refuses an empty range; keep a hair of width around it.
    const double d = std::max(std::fabs(min) * 1e-9, 1e-12);
    min -= d, max += d;
  }
  axis_->setRange(min, max);
  chart_->toolChanged();
}

int ChartAxis::calcPosValue(double value) const {
  chart_->ensureLayout();
  const double p = axis_->coordToPixel(value);
  if (!std::isfinite(p)) return p < 0 ? INT_MIN / 2 : INT_MAX / 2;
  return static_cast<int>(std::lround(std::clamp(p, double(INT_MIN / 2), double(INT_MAX / 2))));
}

double ChartAxis::calcPosPoint(int pixel) const {
  chart_->ensureLayout();
  return axis_->pixelToCoord(pixel);
}

void ChartAxis::setAutomatic(bool on) {
  automatic_ = on;
  chart_->toolChanged();
}
void ChartAxis::setIncrement(double step) {
  increment_ = step > 0 ? step : 0;
  chart_->toolChanged();
}
void ChartAxis::setLogarithmic(bool on) {
  log_ = on;
  axis_->setScaleType(on ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
  chart_->toolChanged();
}
void ChartAxis::setLogBase(double base) {
  if (base > 1) logBase_ = base;
  chart_->toolChanged();
}
void ChartAxis::addItem(double value, const QString& text) {
  items_.emplace_back(value, text);
  chart_->toolChanged();
}
void ChartAxis::clearItems() {
  items_.clear();
  chart_->toolChanged();
}
void ChartAxis::setLabelCallback(LabelWriter fn) {
  labelTake_ = {};
  labelFn_ = std::move(fn);
  chart_->toolChanged();
}
void ChartAxis::setLabelTake(std::function<LabelWriter()> take) {
  labelTake_ = std::move(take);
  labelFn_ = labelTake_ ? labelTake_() : LabelWriter();
  chart_->toolChanged();
}
void ChartAxis::setDateTimeFormat(const QString& pattern) {
  dateTimeFormat_ = pattern;
  chart_->toolChanged();
}
void ChartAxis::setTitle(const QString& t) {
  title_ = t;
  chart_->toolChanged();
}
void ChartAxis::setTitleVisible(bool on) {
  titleVisible_ = on;
  chart_->toolChanged();
}
void ChartAxis::setLabelsVisible(bool on) {
  labelsVisible_ = on;
  chart_->toolChanged();
}
void ChartAxis::setLabelsWithinPlot(bool on) {
  labelsWithinPlot_ = on;
  chart_->toolChanged();
}
void ChartAxis::setMinorTickCount(int n) {
  minorTicks_ = std::max(0, n);
  chart_->toolChanged();
}
void ChartAxis::setGridVisible(bool on) {
  axis_->grid()->setVisible(on);
  chart_->toolChanged();
}
void ChartAxis::setMinorGridVisible(bool on) {
  axis_->grid()->setSubGridVisible(on);
  chart_->toolChanged();
}
void ChartAxis::setAxisColor(const QColor& c) {
  axisColor_ = c;
  chart_->toolChanged();
}
void ChartAxis::setLabelColor(const QColor& c) {
  labelColor_ = c;
  chart_->toolChanged();
}
void ChartAxis::setTitleColor(const QColor& c) {
  titleColor_ = c;
  chart_->toolChanged();
}
void ChartAxis::setGridColor(const QColor& c) {
  gridColor_ = c;
  chart_->toolChanged();
}

QStringList ChartAxis::tickLabels() const { return axis_->tickVectorLabels(); }

QFont ChartAxis::labelFont() const { return axis_->tickLabelFont(); }

QString ChartAxis::labelFor(double v, const QString& computed) const {
  if (!items_.empty()) {
    for (const auto& [value, text] : items_)
      if (std::fabs(value - v) <= std::fabs(v) * 1e-9 + 1e-300) return text;
    return {};
  }
  if (labelFn_) return labelFn_(v);
  // Day numbers outside years 1..9999 (a wild zoom) are no dates.
  if (!dateTimeFormat_.isEmpty() && v > -693593.0 && v < 2958466.0)
    return QString::fromStdString(FormatDateTime(dateTimeFormat_.toStdString(), v, UserFormatSettings()));
  return computed;
}

void ChartAxis::copyFrom(const ChartAxis& other) {
  ChartWidget* const chart = chart_;
  QCPAxis* const axis = axis_;
  *this = other;
  chart_ = chart;
  axis_ = axis;
  labelFn_ = other.labelTake_ ? other.labelTake_() : other.labelFn_;
  labelTake_ = {};
  axis_->setScaleType(other.axis_->scaleType());
  axis_->setRange(other.axis_->range());
  axis_->grid()->setVisible(other.axis_->grid()->visible());
  axis_->grid()->setSubGridVisible(other.axis_->grid()->subGridVisible());
}

void ChartAxis::applyLook(bool mono) {
  const QColor line = mono ? QColor(Qt::black) : axisColor_;
  axis_->setBasePen(QPen(line, 0));
  axis_->setTickPen(QPen(line, 0));
  axis_->setSubTickPen(QPen(line, 0));
  axis_->setTickLabelColor(mono ? QColor(Qt::black) : labelColor_);
  axis_->setLabelColor(mono ? QColor(Qt::black) : titleColor_);
  const QColor grid = mono ? QColor(160, 160, 160) : gridColor_;
  axis_->grid()->setPen(QPen(grid, 0, Qt::DotLine));
  axis_->grid()->setSubGridPen(QPen(grid.lighter(120), 0, Qt::DotLine));
  axis_->grid()->setZeroLinePen(Qt::NoPen);
  axis_->setSubTicks(minorTicks_ > 0);
  axis_->setTickLabels(labelsVisible_);
  axis_->setLabel(titleVisible_ ? title_ : QString());
  const QFont f = chart_->font();
  axis_->setTickLabelFont(f);
  axis_->setLabelFont(f);
}

// ---------------------------------------------------------------- tools

void ChartTool::setActive(bool a) {
  active_ = a;
  changed();
}
void ChartTool::setPen(const QPen& p) {
  pen_ = p;
  changed();
}
void ChartTool::changed() { chart_->toolChanged(); }

void CursorTool::setStyle(Style s) {
  style_ = s;
  ChartTool::changed();
}
void CursorTool::setPosition(double x, double y) {
  x_ = x;
  y_ = y;
  ChartTool::changed();
}

void ColorBandTool::setAxis(bool bottom) {
  bottom_ = bottom;
  changed();
}
void ColorBandTool::setRange(double start, double end) {
  start_ = start;
  end_ = end;
  changed();
}
void ColorBandTool::setColor(const QColor& c) {
  color_ = c;
  changed();
}
void ColorBandTool::setTransparency(int percent) {
  transparency_ = std::clamp(percent, 0, 100);
  changed();
}

void ColorLineTool::setAxis(bool bottom) {
  bottom_ = bottom;
  changed();
}
void ColorLineTool::setValue(double v) {
  value_ = v;
  changed();
}

// ---------------------------------------------------------------- chart

ChartWidget::ChartWidget(QWidget* parent, bool frozen) : QWidget(parent), frozen_(frozen) {
  auto* plot = new PlotWidget(this);
  plot_ = plot;
  plot_->setObjectName(QStringLiteral("chartPlot"));
  plot_->setNoAntialiasingOnDrag(true);
  plot_->setPlottingHint(QCP::phCacheLabels, true);
  plot_->addLayer(QStringLiteral("zkbands"), plot_->layer(QStringLiteral("grid")), QCustomPlot::limAbove);
  // The series over the axis lines: a reading at the end of a range (a
  // silent input at the floor of its scale, a deviation of 0) lies on the
  // plot's edge, and under the line it would not show at all.
  plot_->addLayer(QStringLiteral("zkseries"), plot_->layer(QStringLiteral("axes")), QCustomPlot::limAbove);
  plot_->addLayer(QStringLiteral("zktools"), plot_->layer(QStringLiteral("zkseries")), QCustomPlot::limAbove);
  plot_->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
  bottom_.reset(new ChartAxis(this, plot_->xAxis, true));
  left_.reset(new ChartAxis(this, plot_->yAxis, false));
  canvas_ = std::make_unique<Canvas>(*this);
  plot_->xAxis->setRange(0, 1);
  plot_->yAxis->setRange(0, 1);

  const QString bands = QStringLiteral("zkbands");
  new PaintStep(plot_, bands, [this](QCPPainter* p) {
    beginLabels();
    drawBands(*p);
  });
  new PaintStep(plot_, bands, [this](QCPPainter* p) { runHook(*p, true); });
  new PaintStep(plot_, QStringLiteral("zkseries"), [this](QCPPainter* p) { drawSeries(*p); });
  new PaintStep(plot_, QStringLiteral("zktools"), [this](QCPPainter* p) { drawTools(*p); });
  new PaintStep(plot_, QStringLiteral("overlay"), [this](QCPPainter* p) { runHook(*p, false); });
  new PaintStep(plot_, QStringLiteral("overlay"), [this](QCPPainter* p) { drawLabels(*p); });
  connect(plot_, &QCustomPlot::beforeReplot, this, [this] { prepareReplot(); });
  setBackgroundColor(background_);
  resize(400, 300);
  // The chart library queues a drawing of its own when it is made; a frozen
  // copy draws only into the pictures asked of it.
  if (frozen_) QCoreApplication::removePostedEvents(plot_, QEvent::MetaCall);
}

ChartWidget::~ChartWidget() {
  // The tickers point at the axes: drop the plot first.
  delete plot_;
  plot_ = nullptr;
}

QWidget* ChartWidget::plotWidget() const { return plot_; }

ChartSeries& ChartWidget::addSeries(SeriesKind kind, int tag) {
  series_.emplace_back(new ChartSeries(this, kind));
  ChartSeries& s = *series_.back();
  s.tag_ = tag;
  static const QColor palette[] = {Qt::red,         Qt::darkGreen, Qt::blue,       QColor(255, 128, 0),
                                   Qt::darkMagenta, Qt::darkCyan,  Qt::darkYellow, Qt::black};
  s.pen_.setColor(palette[(series_.size() - 1) % std::size(palette)]);
  seriesChanged();
  return s;
}

void ChartWidget::removeSeries(ChartSeries& s) {
  for (auto& t : tools_)
    if (t->kind() == ToolKind::Cursor) {
      auto& c = static_cast<CursorTool&>(*t);
      if (c.series_ == &s) c.series_ = nullptr;
    }
  series_.erase(std::remove_if(series_.begin(), series_.end(), [&](const auto& p) { return p.get() == &s; }),
                series_.end());
  seriesChanged();
}

CursorTool& ChartWidget::addCursor() {
  auto* c = new CursorTool(this);
  c->pen_ = QPen(Qt::blue, 1, Qt::DashLine);
  tools_.emplace_back(c);
  toolChanged();
  return *c;
}

ColorBandTool& ChartWidget::addColorBand() {
  auto* b = new ColorBandTool(this);
  tools_.emplace_back(b);
  toolChanged();
  return *b;
}

ColorLineTool& ChartWidget::addColorLine() {
  auto* l = new ColorLineTool(this);
  l->pen_ = QPen(Qt::red, 1);
  tools_.emplace_back(l);
  toolChanged();
  return *l;
}

void ChartWidget::invalidate() {
  // Changes made by the hooks during a paint pass are drawn by that pass. A
  // chart on a hidden page of a shown window, or one without a size, draws
  // nothing: it catches up when it shows. (A window never shown is still
  // drawn, for pictures taken of it.)
  // A frozen copy draws only when asked to (renderTo).
  if (!plot_ || painting_ || frozen_) return;
  if ((!isVisible() && window()->isVisible()) || plot_->rect().isEmpty()) {
    stale_ = true;
    return;
  }
  stale_ = false;
  plot_->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWidget::ensureLayout() {
  // While a picture is drawn the plot is laid out for the picture's size:
  // laying it out for the widget halfway (a hook or the bands asking for
  // the plot's place) would draw the axes, series and hooks at other places
  // than the grid drawn before them.
  if (rendering_) return;
  const QRect want = rect().marginsRemoved(margins_);
  if (laidOut_ && plot_->geometry() == want && plot_->viewport() == plot_->rect()) return;
  plot_->setGeometry(want);
  static_cast<PlotWidget*>(plot_)->layoutNow();
  laidOut_ = true;
}

void ChartWidget::seriesChanged() {
  if (autoRepaint_) invalidate();
}

void ChartWidget::toolChanged() { invalidate(); }

void ChartWidget::setMonochrome(bool on) {
  monochrome_ = on;
  invalidate();
}

chart::Rect ChartWidget::plotRect() const {
  const QRect r = plotQRect();
  return chart::Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QRect ChartWidget::plotQRect() const {
  const_cast<ChartWidget*>(this)->ensureLayout();
  return plot_->axisRect()->rect();
}

chart::ICanvas& ChartWidget::canvas() { return *canvas_; }

void ChartWidget::setBackgroundColor(const QColor& c) {
  background_ = c;
  invalidate();
  update();
}

void ChartWidget::setChartMargins(const QMargins& m) {
  if (painting_) {
    // A drawing hook asks for room (its legend's rows): the layout may not
    // change while the chart draws (what follows in the pass would be drawn
    // where the old layout put it, the bottom axis under the scroll bar), so
    // it is applied right after the pass, which draws the chart again.
    const bool queued = pendingMargins_.has_value() || pendingPlotTop_ >= 0;
    pendingMargins_ = m;
    if (!queued) QTimer::singleShot(0, this, [this] { settleLayout(); });
    return;
  }
  pendingMargins_.reset();
  if (m != margins_) ++layoutChanges_;
  margins_ = m;
  plot_->setGeometry(rect().marginsRemoved(margins_));
  invalidate();
  update();
}

void ChartWidget::setPlotTopMargin(int px) {
  pendingPlotTop_ = -1;
  if (px == plotTop_) return;
  ++layoutChanges_;
  plotTop_ = px;
  plot_->axisRect()->setMinimumMargins(QMargins(0, px, 0, 0));
  laidOut_ = false;
  invalidate();
}

void ChartWidget::requestPlotTopMargin(int px) {
  if (!painting_) {
    setPlotTopMargin(px);
    return;
  }
  const bool queued = pendingMargins_.has_value() || pendingPlotTop_ >= 0;
  pendingPlotTop_ = px;
  if (!queued) QTimer::singleShot(0, this, [this] { settleLayout(); });
}

bool ChartWidget::settleLayout() {
  if (pendingMargins_) setChartMargins(*pendingMargins_);
  if (pendingPlotTop_ >= 0) setPlotTopMargin(pendingPlotTop_);
  return layoutChanges_ != layoutChangesAtDraw_;
}

void ChartWidget::setChartFont(const QFont& f) {
  setFont(f);
  invalidate();
}

void ChartWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  plot_->setGeometry(rect().marginsRemoved(margins_));
  if (stale_) invalidate();
}

void ChartWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (stale_) invalidate();
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), monochrome_ ? QColor(Qt::white) : background_);
}

void ChartWidget::prepareReplot() {
  emit beforeLayout();
  for (ChartAxis* a : {bottom_.get(), left_.get()})
    if (a->labelTake_) a->labelFn_ = a->labelTake_();
  // A hidden widget gets its resize events late: lay out from the geometry.
  plot_->setGeometry(rect().marginsRemoved(margins_));
  plot_->setBackground(QBrush(monochrome_ ? QColor(Qt::white) : background_));
  bottom_->applyLook(monochrome_);
  left_->applyLook(monochrome_);
  for (ChartAxis* a : {bottom_.get(), left_.get()}) {
    if (!a->automatic_) continue;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& s : series_) {
      if (!s->active_) continue;
      const std::vector<double>& v = a->horizontal_ ? s->xs_ : s->ys_;
      for (double d : v) {
        if (std::isnan(d) || (a->log_ && d <= 0)) continue;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
      }
    }
    if (!(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi)) continue;
    if (hi == lo) {
      const double d = lo == 0 ? 1 : std::fabs(lo) * 0.1;
      lo -= d, hi += d;
      if (a->log_ && lo <= 0) lo = hi / 100;
    }
    a->axis_->setRange(lo, hi);
  }
  static_cast<PlotWidget*>(plot_)->layoutNow();
  laidOut_ = true;
}

void ChartWidget::addDrawing(DrawStage stage, QObject* owner, TakeDrawing take) {
  hooks_.push_back({stage, owner, std::move(take)});
  invalidate();
}

std::unique_ptr<ChartWidget> ChartWidget::frozenCopy() {
  std::unique_ptr<ChartWidget> copy(new ChartWidget(nullptr, true));
  ChartWidget& c = *copy;
  c.copyLook(*this);
  c.bottom_->copyFrom(*bottom_);
  c.left_->copyFrom(*left_);
  for (const auto& s : series_) {
    ChartSeries& cs = c.addSeries(s->kind_, s->tag_);
    cs.copyFrom(*s);
    c.seriesCopies_.emplace_back(s.get(), &cs);
  }
  c.copyTools(*this);
  for (const Hook& h : hooks_)
    if (h.owner) c.frozenDrawings_.emplace_back(h.stage, h.take(c));
  // Found by same() only while the copy is made: the chart's parts may go
  // and others take their places afterwards.
  c.seriesCopies_.clear();
  c.toolCopies_.clear();
  return copy;
}

void ChartWidget::copyLook(const ChartWidget& other) {
  setFont(other.font());
  resize(other.size());
  background_ = other.background_;
  monochrome_ = other.monochrome_;
  margins_ = other.chartMargins();
  setPlotTopMargin(other.pendingPlotTop_ >= 0 ? other.pendingPlotTop_ : other.plotTop_);
  chartTag_ = other.chartTag_;
  logoPlace_ = other.logoPlace_;
  logoPaint_ = other.logoPaint_;
  zoomEnabled_ = other.zoomEnabled_;
  pan_ = other.pan_;
  autoRepaint_ = other.autoRepaint_;
}

void ChartWidget::copyTools(const ChartWidget& other) {
  auto seriesCopy = [this](const ChartSeries* s) -> ChartSeries* {
    for (const auto& [from, to] : seriesCopies_)
      if (from == s) return to;
    return nullptr;
  };
  for (const auto& t : other.tools_) {
    ChartTool* made = nullptr;
    switch (t->kind()) {
      case ToolKind::Cursor: {
        const auto& from = static_cast<const CursorTool&>(*t);
        CursorTool& to = addCursor();
        to.setObjectName(from.objectName());
        to.style_ = from.style_;
        to.series_ = seriesCopy(from.series_);
        to.x_ = from.x_;
        to.y_ = from.y_;
        made = &to;
        break;
      }
      case ToolKind::ColorBand: {
        ColorBandTool& to = addColorBand();
        to = static_cast<const ColorBandTool&>(*t);
        made = &to;
        break;
      }
      case ToolKind::ColorLine: {
        ColorLineTool& to = addColorLine();
        to = static_cast<const ColorLineTool&>(*t);
        made = &to;
        break;
      }
    }
    made->chart_ = this;
    made->active_ = t->active_;
    made->pen_ = t->pen_;
    toolCopies_.emplace_back(t.get(), made);
  }
}

ChartSeries& ChartWidget::same(const ChartSeries& s) {
  if (s.chart_ == this) return const_cast<ChartSeries&>(s);
  for (const auto& [from, to] : seriesCopies_)
    if (from == &s) return *to;
  throw std::invalid_argument("ChartWidget::same: a series of another chart");
}

CursorTool& ChartWidget::same(const CursorTool& t) {
  if (t.chart_ == this) return const_cast<CursorTool&>(t);
  for (const auto& [from, to] : toolCopies_)
    if (from == &t) return static_cast<CursorTool&>(*to);
  throw std::invalid_argument("ChartWidget::same: a cursor of another chart");
}

void ChartWidget::replotNow() {
  static_cast<PlotWidget*>(plot_)->layoutNow();
  if (plot_->rect().isEmpty()) {
    stale_ = true;
    return;
  }
  plot_->replot(QCustomPlot::rpImmediateRefresh);
}

void ChartWidget::renderTo(QPainter& painter, const QRect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  layoutChangesAtDraw_ = layoutChanges_;
  prepareReplot();
  const QColor bg = monochrome_ ? QColor(Qt::white) : background_;
  const int dev = painter.device() ? painter.device()->devType() : 0;
  if (dev == QInternal::Image || dev == QInternal::Pixmap) {
    // Pixels anyway: draw them directly.
    QImage image(r.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(bg);
    {
      QCPPainter qp(&image);
      const QScopedValueRollback<bool> laidOutForThePicture(rendering_, true);
      plot_->toPainter(&qp, r.width(), r.height());
    }
    painter.drawImage(r.topLeft(), image);
    static_cast<PlotWidget*>(plot_)->layoutNow();
    invalidate();
    return;
  }
  // The chart library paints into its own painter: record on a picture
  // (vectors and text stay vectors) and play it into the caller's painter.
  QPicture picture;
  {
    QCPPainter qp(&picture);
    qp.setMode(QCPPainter::pmVectorized);
    qp.setMode(QCPPainter::pmNoCaching);
    qp.fillRect(QRect(0, 0, r.width(), r.height()), bg);
    const QScopedValueRollback<bool> laidOutForThePicture(rendering_, true);
    plot_->toPainter(&qp, r.width(), r.height());
  }
  painter.save();
  painter.setClipRect(r);
  painter.drawPicture(r.topLeft(), picture);
  painter.restore();
  // Back to the widget's own layout for value-pixel conversions.
  static_cast<PlotWidget*>(plot_)->layoutNow();
  invalidate();
}

namespace {

QImage chartImage(ChartWidget& chart, const QSize& s) {
  QImage image(s, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  chart.renderTo(p, QRect(QPoint(0, 0), s));
  return image;
}

}  // namespace

bool ChartWidget::saveImage(const QString& file, const char* format, const QSize& size) {
  return WriteFileAtomically(file, [&](QIODevice& d) {
           return saveImage(d, format, size) ? QString() : QStringLiteral("the picture could not be made");
         }).isEmpty();
}

bool ChartWidget::saveImage(QIODevice& device, const char* format, const QSize& size) {
  const QSize s = size.isValid() && !size.isEmpty() ? size : plot_->size();
  if (s.isEmpty()) return false;
  return chartImage(*this, s).save(&device, format);
}

QColor ChartWidget::seriesColor(const ChartSeries& s) const {
  return monochrome_ ? QColor(Qt::black) : s.pen_.color();
}

void ChartWidget::runHook(QPainter& p, bool before) {
  p.save();
  QPainter* was = hookPainter_;
  const bool wasPainting = painting_;
  hookPainter_ = &p;
  painting_ = true;
  if (before)
    emit beforeDrawSeries(p, *canvas_);
  else
    emit afterDraw(p, *canvas_);
  const DrawStage stage = before ? DrawStage::BeforeSeries : DrawStage::AfterDraw;
  auto draw = [&p](const Drawing& d) {
    if (!d) return;
    p.save();
    d(p);
    p.restore();
  };
  if (frozen_) {
    for (const auto& [at, d] : frozenDrawings_)
      if (at == stage) draw(d);
  } else {
    // By index and by value: a take may add a hook.
    for (size_t i = 0; i < hooks_.size(); ++i) {
      const Hook h = hooks_[i];
      if (h.stage == stage && h.owner) draw(h.take(*this));
    }
  }
  hookPainter_ = was;
  painting_ = wasPainting;
  p.restore();
}

void ChartWidget::addLabel(const ChartLabel& label) {
  if (hookPainter_) labels_.push_back(label);
}

void ChartWidget::keepClear(const QRect& r, const QString& what) {
  if (hookPainter_ && r.isValid()) drawn_.push_back({r, what});
}

QString ChartWidget::hintAt(const QPoint& pos) const {
  for (const DrawnLabel& h : hints_)
    if (h.box.contains(pos)) return h.text;
  return {};
}

void ChartWidget::setLogo(LogoPlace place, LogoPaint paint) {
  logoPlace_ = std::move(place);
  logoPaint_ = std::move(paint);
  invalidate();
}

void ChartWidget::beginLabels() {
  labels_.clear();
  topDrawing_.clear();
  drawn_.clear();
  hints_.clear();
  logoBox_ = logoPlace_ ? logoPlace_(*this, plotQRect()) : QRect();
  if (logoBox_.isValid()) drawn_.push_back({logoBox_, QStringLiteral("logo")});
}


void ChartWidget::drawFramed(QPainter& p, const QRect& box, const QString& text, QColor border, QColor fill,
                             QColor ink) const {
  if (monochrome_) border = Qt::black, fill = Qt::white, ink = Qt::black;
  p.fillRect(box, border);
  p.fillRect(box.adjusted(1, 1, -1, -1), fill);
  p.setPen(ink);
  p.setFont(font());
  p.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
}

void ChartWidget::drawLabels(QPainter& p) {
  p.save();
  const QRect plot = plotQRect();
  if (logoBox_.isValid() && logoPaint_) {
    p.save();
    logoPaint_(*this, p, plot);
    p.restore();
  }
  for (const auto& f : topDrawing_) f(p);
  p.setClipping(false);
  std::vector<chart::Rect> taken;
  for (const DrawnLabel& d : drawn_) taken.push_back(toRect(d.box));
  // Every label is placed first, then the callouts' marks and lines are
  // drawn, then the boxes: a line that runs past another label goes behind
  // its box instead of across its text.
  struct Placed {
    const ChartLabel* label;
    QRect box;
  };
  std::vector<Placed> placed;
  for (const ChartLabel& l : labels_) {
    const QColor border = monochrome_ ? QColor(Qt::black) : l.border;
    if (l.callout) {
      p.fillRect(QRect(l.anchor.x() - 2, l.anchor.y() - 2, 4, 4), border);
      if (l.text.isEmpty()) continue;
      static const chart::TraceTops kNoTraces;
      const chart::CalloutPlace c =
          chart::PlaceCallout({l.anchor.x(), l.anchor.y(), l.box.width(), l.box.height(), l.left, l.up},
                              taken, toRect(plot), l.traces ? *l.traces : kNoTraces);
      p.setPen(QPen(border, 1));
      p.drawLine(l.anchor, QPoint(c.cornerX, c.cornerY));
      placed.push_back({&l, toQRect(c.box)});
    } else {
      placed.push_back(
          {&l, toQRect(chart::PlaceEdgeLabel(toRect(l.box), l.step.x(), l.step.y(), taken, toRect(plot)))});
    }
    taken.push_back(toRect(placed.back().box));
  }
  for (const Placed& d : placed) {
    drawFramed(p, d.box, d.label->text, d.label->border, d.label->fill, d.label->ink);
    drawn_.push_back({d.box, d.label->text});
  }
  p.restore();
}

void ChartWidget::drawBands(QPainter& p) {
  const QRect pr = plotQRect();
  p.save();
  p.setClipRect(pr);
  for (const auto& t : tools_) {
    if (!t->active_ || t->kind() != ToolKind::ColorBand) continue;
    const auto& b = static_cast<const ColorBandTool&>(*t);
    QColor c = monochrome_ ? QColor(200, 200, 200) : b.color_;
    c = withTransparency(c, b.transparency_);
    QRectF r;
    if (b.bottom_) {
      const double a = bottom_->axis_->coordToPixel(b.start_), e = bottom_->axis_->coordToPixel(b.end_);
      r = QRectF(QPointF(std::min(a, e), pr.top()), QPointF(std::max(a, e), pr.bottom() + 1));
    } else {
      const double a = left_->axis_->coordToPixel(b.start_), e = left_->axis_->coordToPixel(b.end_);
      r = QRectF(QPointF(pr.left(), std::min(a, e)), QPointF(pr.right() + 1, std::max(a, e)));
    }
    p.fillRect(r.intersected(QRectF(pr)), c);
  }
  p.restore();
}

namespace {

// Value to pixel along one axis; linear axes take a straight line.
struct AxisMap {
  explicit AxisMap(QCPAxis* a) : axis(a), log(a->scaleType() == QCPAxis::stLogarithmic) {
    const double lo = a->range().lower, hi = a->range().upper;
    const double p0 = a->coordToPixel(lo), p1 = a->coordToPixel(hi);
    k = (p1 - p0) / (hi - lo);
    b = p0 - k * lo;
  }
  double operator()(double v) const { return log ? axis->coordToPixel(v) : k * v + b; }
  QCPAxis* axis;
  bool log;
  double k = 1, b = 0;
};

// The runs of one line or area in its points' colours, drawn once the series
// is traced: first every run's fill, then the lines, so that a translucent
// fill never covers the end of the line before it.
class ColourRuns {
 public:
  void clear() {
    fills_.clear();
    lines_.clear();
    fillPts_.clear();
    linePts_.clear();
  }
  // The area below a run's upper edge, down to the pixel row bottom.
  void addFill(chart::Color c, const std::vector<QPoint>& edge, int bottom) {
    fills_.push_back({c, fillPts_.size(), static_cast<int>(edge.size() + 2)});
    fillPts_.insert(fillPts_.end(), edge.begin(), edge.end());
    fillPts_.emplace_back(edge.back().x(), bottom);
    fillPts_.emplace_back(edge.front().x(), bottom);
  }
  // A polyline, or a lone point.
  void addLine(chart::Color c, const std::vector<QPoint>& pts) {
    lines_.push_back({c, linePts_.size(), static_cast<int>(pts.size())});
    linePts_.insert(linePts_.end(), pts.begin(), pts.end());
  }
  // kSeriesColor runs take the series' pen and fill.
  void draw(QPainter& p, const QPen& pen, const QColor& fill, int transparency) const {
    p.setPen(Qt::NoPen);
    for (const Run& r : fills_) {
      p.setBrush(r.color == chart::kSeriesColor ? fill : withTransparency(ToQColor(r.color), transparency));
      p.drawPolygon(&fillPts_[r.begin], r.count);
    }
    p.setBrush(Qt::NoBrush);
    QPen runPen = pen;
    for (const Run& r : lines_) {
      runPen.setColor(r.color == chart::kSeriesColor ? pen.color() : ToQColor(r.color));
      p.setPen(runPen);
      if (r.count == 1)
        drawLoneVertex(p, linePts_[r.begin]);
      else
        p.drawPolyline(&linePts_[r.begin], r.count);
    }
  }

 private:
  struct Run {
    chart::Color color;
    size_t begin;  // the first vertex in its buffer
    int count;
  };
  std::vector<Run> fills_, lines_;
  std::vector<QPoint> fillPts_, linePts_;
};

// Traces series onto the painter, one after another, in the axes' present
// ranges. A points series is a square per point. A line, area or curve is
// traced by pixel column where its X never decreases (per column the entry,
// lowest, highest and exit value: an hour of values costs no more than the
// plot's width) and point by point elsewhere; a gap (NaN) ends a piece, each
// piece is flushed as a polyline (a lone vertex as a dot), an area filled
// below it; points with colours of their own are drawn in runs of a colour.
// The buffers are kept from one series to the next.
class SeriesTracer {
 public:
  SeriesTracer(QPainter& p, QCPAxis* xAxis, QCPAxis* yAxis, int bottomPx, bool monochrome)
      : p_(p), mx_(xAxis), my_(yAxis), bottomPx_(bottomPx), monochrome_(monochrome) {}

  void trace(const ChartSeries& s, const QPen& pen, double lower, double upper) {
    const size_t n = s.count();
    size_t i0 = 0, i1 = n;
    if (s.xNonDecreasing()) {
      const std::vector<double>& xs = s.xs();
      i0 = static_cast<size_t>(std::lower_bound(xs.begin(), xs.end(), lower) - xs.begin());
      i1 = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), upper) - xs.begin());
      if (i0 > 0) --i0;  // the segments entering and leaving the plot
      if (i1 < n) ++i1;
    }
    if (s.kind() == SeriesKind::Points) {
      tracePoints(s, pen.color(), i0, i1);
      return;
    }
    beginPieces(s, pen);
    if (s.xNonDecreasing())
      traceByColumn(s, i0, i1);
    else
      traceByPoint(s);
    if (perPoint_) runs_.draw(p_, pen_, fill_, s.transparency());
  }

 private:
  // A column of pixels and what its values reach.
  struct Column {
    long index = LONG_MIN;  // none yet
    double x = 0, first = 0, lo = 0, hi = 0, last = 0;
    int count = 0;
    chart::Color color = chart::kSeriesColor;
  };

  void tracePoints(const ChartSeries& s, const QColor& seriesColour, size_t i0, size_t i1) {
    const int d = s.pointSize();
    const std::vector<double>&xs = s.xs(), &ys = s.ys();
    for (size_t i = i0; i < i1; ++i) {
      const double y = ys[i];
      if (std::isnan(y)) continue;
      const chart::Color c = s.pointColor(i);
      const QColor col = monochrome_                ? QColor(Qt::black)
                         : c == chart::kSeriesColor ? seriesColour
                                                    : ToQColor(c);
      p_.fillRect(QRectF(mx_(xs[i]) - d / 2.0, my_(y) - d / 2.0, d, d), col);
    }
  }

  // The pen, fill and colour runs of a line, area or curve.
  void beginPieces(const ChartSeries& s, const QPen& pen) {
    s_ = &s;
    pen_ = pen;
    area_ = s.kind() == SeriesKind::Area;
    curve_ = s.kind() == SeriesKind::Curve;
    QColor fill = s.fillColor().isValid() ? s.fillColor() : pen.color();
    if (monochrome_) fill = QColor(190, 190, 190);
    fill_ = withTransparency(fill, s.transparency());
    // Points with colours of their own: the segment leading to a point, and
    // the column below it, take that point's colour; where several points
    // share a pixel column, the column takes the colour of the last of them
    // (no more runs than columns). Each change of colour closes the run so
    // far and starts the next at the previous vertex, so the pieces join.
    // Series without such points never look at a colour.
    perPoint_ = !monochrome_ && !s.pointColours().empty() && !curve_;
    colours_ = perPoint_ ? s.pointColours().data() : nullptr;
    runColor_ = chart::kSeriesColor;
    runs_.clear();
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    pts_.clear();
    top_.clear();
  }

  // Sampled: per pixel column the entry, lowest, highest and exit value.
  void traceByColumn(const ChartSeries& s, size_t i0, size_t i1) {
    const std::vector<double>&xs = s.xs(), &ys = s.ys();
    column_ = Column{};
    for (size_t i = i0; i < i1; ++i) {
      const double yv = ys[i];
      if (std::isnan(yv)) {
        emitColumn();
        flush(false);
        continue;
      }
      const double X = mx_(xs[i]), Y = my_(yv);
      if (!std::isfinite(X) || !std::isfinite(Y)) continue;
      const long c = static_cast<long>(std::floor(X));
      Column& col = column_;
      if (c != col.index) {
        emitColumn();
        col.index = c;
        col.x = X;
        col.first = col.lo = col.hi = col.last = Y;
        col.count = 1;
      } else {
        col.lo = std::min(col.lo, Y);
        col.hi = std::max(col.hi, Y);
        col.last = Y;
        ++col.count;
      }
      if (perPoint_) col.color = colours_[i];
    }
    emitColumn();
    flush(false);
  }

  void traceByPoint(const ChartSeries& s) {
    const std::vector<double>&xs = s.xs(), &ys = s.ys();
    for (size_t i = 0; i < xs.size(); ++i) {
      const double yv = ys[i];
      if (std::isnan(yv)) {
        flush(false);
        continue;
      }
      const double X = mx_(xs[i]), Y = my_(yv);
      if (!std::isfinite(X) || !std::isfinite(Y)) continue;
      if (perPoint_ && colours_[i] != runColor_) recolour(colours_[i]);
      push(pts_, X, Y);
    }
    flush(false);
  }

  // The vertices of the column gathered so far.
  void emitColumn() {
    Column& col = column_;
    if (col.index == LONG_MIN) return;
    if (perPoint_ && col.color != runColor_) recolour(col.color);
    push(pts_, col.x, col.first);
    if (area_) push(top_, col.x, col.lo);
    if (col.count > 1) {
      push(pts_, col.x, col.lo);
      push(pts_, col.x, col.hi);
      push(pts_, col.x, col.last);
    }
    col.index = LONG_MIN;
  }

  // Integer vertices take the painter's fast path for thin lines; far-off
  // points are pulled in where the clip hides the difference.
  static void push(std::vector<QPoint>& v, double x, double y) {
    const auto px = [](double d) { return static_cast<int>(std::lround(std::clamp(d, -16e6, 16e6))); };
    const QPoint q(px(x), px(y));
    if (v.empty() || v.back() != q) v.push_back(q);
  }

  // Ends the piece so far. continued: it goes on in another colour from its
  // last vertex, so a lone vertex needs no dot of its own.
  void flush(bool continued) {
    if (pts_.empty()) return;
    if (perPoint_) {
      if (area_ && pts_.size() >= 2) runs_.addFill(runColor_, s_->xNonDecreasing() ? top_ : pts_, bottomPx_);
      if (pts_.size() >= 2 || !continued) runs_.addLine(runColor_, pts_);
      pts_.clear();
      top_.clear();
      return;
    }
    if (area_ && pts_.size() >= 2) {
      // Sampled lines fill below their upper envelope: a simple polygon
      // fills far faster than the zigzag of every column.
      const std::vector<QPoint>& edge = s_->xNonDecreasing() ? top_ : pts_;
      poly_.assign(edge.begin(), edge.end());
      poly_.emplace_back(poly_.back().x(), bottomPx_);
      poly_.emplace_back(poly_.front().x(), bottomPx_);
      p_.setPen(Qt::NoPen);
      p_.setBrush(fill_);
      p_.drawPolygon(poly_.data(), static_cast<int>(poly_.size()));
      p_.setBrush(Qt::NoBrush);
      p_.setPen(pen_);
    }
    if (pts_.size() == 1)
      drawLoneVertex(p_, pts_.front());
    else if (curve_)
      p_.drawPolygon(pts_.data(), static_cast<int>(pts_.size()));
    else
      p_.drawPolyline(pts_.data(), static_cast<int>(pts_.size()));
    pts_.clear();
    top_.clear();
  }

  // Closes the run so far and goes on from its last vertex in colour c.
  void recolour(chart::Color c) {
    if (!pts_.empty()) {
      const QPoint from = pts_.back();
      flush(true);
      pts_.push_back(from);
      if (area_) top_.push_back(from);
    }
    runColor_ = c;
  }

  QPainter& p_;
  const AxisMap mx_, my_;
  const int bottomPx_;
  const bool monochrome_;
  // The line, area or curve being traced.
  const ChartSeries* s_ = nullptr;
  QPen pen_;
  QColor fill_;
  bool area_ = false, curve_ = false, perPoint_ = false;
  const chart::Color* colours_ = nullptr;  // the points' own, with perPoint_
  chart::Color runColor_ = chart::kSeriesColor;
  Column column_;
  std::vector<QPoint> pts_, top_, poly_;
  ColourRuns runs_;
};

}  // namespace

std::optional<chart::ColumnMap> ChartWidget::columnMap() {
  // A logarithmic Y axis skips values at or below zero, and automatic
  // ranges follow every point: there the columns' extremes are not enough.
  if (bottom_->log_ || bottom_->automatic_ || left_->log_ || left_->automatic_) return std::nullopt;
  prepareReplot();
  const AxisMap m(bottom_->axis_);
  return chart::ColumnMap{m.k, m.b, bottom_->minimum(), bottom_->maximum()};
}

void ChartWidget::drawSeries(QPainter& p) {
  const QRect pr = plotQRect();
  std::vector<const ChartSeries*> order;
  for (const auto& s : series_)
    if (s->active_ && !s->xs_.empty()) order.push_back(s.get());
  std::stable_sort(order.begin(), order.end(),
                   [](const ChartSeries* a, const ChartSeries* b) { return a->z_ < b->z_; });
  p.save();
  p.setClipRect(pr.adjusted(0, 0, 1, 1));
  SeriesTracer tracer(p, bottom_->axis_, left_->axis_, pr.bottom() + 1, monochrome_);
  const double lower = bottom_->minimum(), upper = bottom_->maximum();
  for (const ChartSeries* s : order) {
    QPen pen = s->pen_;
    pen.setColor(seriesColor(*s));
    tracer.trace(*s, pen, lower, upper);
  }
  p.restore();
}

void ChartWidget::drawTools(QPainter& p) {
  const QRect pr = plotQRect();
  p.save();
  p.setClipRect(pr.adjusted(0, 0, 1, 1));
  for (const auto& t : tools_) {
    if (!t->active_ || t->kind() == ToolKind::ColorBand) continue;
    QPen pen = t->pen_;
    if (monochrome_) pen.setColor(Qt::black);
    p.setPen(pen);
    auto vline = [&](double x) {
      const double px = std::round(bottom_->axis_->coordToPixel(x));
      p.drawLine(QPointF(px, pr.top()), QPointF(px, pr.bottom()));
    };
    auto hline = [&](double y) {
      const double py = std::round(left_->axis_->coordToPixel(y));
      p.drawLine(QPointF(pr.left(), py), QPointF(pr.right(), py));
    };
    if (t->kind() == ToolKind::ColorLine) {
      const auto& l = static_cast<const ColorLineTool&>(*t);
      l.bottom_ ? vline(l.value_) : hline(l.value_);
    } else {
      const auto& c = static_cast<const CursorTool&>(*t);
      if (c.style_ != CursorTool::Horizontal) vline(c.x_);
      if (c.style_ != CursorTool::Vertical) hline(c.y_);
    }
  }
  p.restore();
}

// ---------------------------------------------------------------- mouse

CursorTool* ChartWidget::cursorAt(const QPoint& pos) const {
  if (!plotQRect().adjusted(-3, -3, 3, 3).contains(pos)) return nullptr;
  for (auto it = tools_.rbegin(); it != tools_.rend(); ++it) {
    if (!(*it)->active_ || (*it)->kind() != ToolKind::Cursor) continue;
    auto* c = static_cast<CursorTool*>(it->get());
    if (c->style_ != CursorTool::Horizontal && std::abs(bottom_->calcPosValue(c->x_) - pos.x()) <= 3)
      return c;
    if (c->style_ != CursorTool::Vertical && std::abs(left_->calcPosValue(c->y_) - pos.y()) <= 3) return c;
  }
  return nullptr;
}

void ChartWidget::dragCursor(CursorTool& c, const QPoint& pos) {
  double x = c.x_, y = c.y_;
  const double mx = bottom_->calcPosPoint(pos.x()), my = left_->calcPosPoint(pos.y());
  if (c.style_ != CursorTool::Horizontal) x = mx;
  if (c.style_ != CursorTool::Vertical) y = my;
  if (const ChartSeries* s = c.series_; s && !s->xs_.empty()) {
    // Snap to the point nearest in x (in y for a horizontal-only cursor).
    const bool byY = c.style_ == CursorTool::Horizontal;
    size_t best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < s->xs_.size(); ++i) {
      if (std::isnan(s->ys_[i])) continue;
      const double d = byY ? std::fabs(s->ys_[i] - my) : std::fabs(s->xs_[i] - mx);
      if (d < bestD) bestD = d, best = i;
    }
    if (std::isfinite(bestD)) x = s->xs_[best], y = s->ys_[best];
  }
  if (x == c.x_ && y == c.y_) return;
  c.x_ = x;
  c.y_ = y;
  replotNow();
  emit c.changed(x, y);
}

bool ChartWidget::panAxis(ChartAxis& a, double deltaPx) {
  if (deltaPx == 0) return false;
  QCPAxis* ax = a.axis_;
  const double lo = ax->pixelToCoord(ax->coordToPixel(ax->range().lower) - deltaPx);
  const double hi = ax->pixelToCoord(ax->coordToPixel(ax->range().upper) - deltaPx);
  const double nlo = std::min(lo, hi), nhi = std::max(lo, hi);
  if (!std::isfinite(nlo) || !std::isfinite(nhi)) return false;
  bool allow = true;
  emit allowScroll(&a, nlo, nhi, &allow);
  if (!allow) return false;
  a.automatic_ = false;
  ax->setRange(nlo, nhi);
  return true;
}

void ChartWidget::mousePress(QMouseEvent* e) {
  pressPos_ = lastPos_ = e->pos();
  pressButton_ = e->button();
  drag_ = DragNone;
  if (e->button() == Qt::LeftButton) {
    if (CursorTool* c = cursorAt(e->pos())) {
      drag_ = DragCursor;
      dragged_ = c;
    } else if (zoomEnabled_) {
      drag_ = DragZoom;
      if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, plot_);
      band_->setGeometry(QRect(pressPos_, QSize()));
      band_->show();
    }
  } else if (e->button() == Qt::RightButton && pan_ != PanNone) {
    drag_ = DragPan;
  }
  e->accept();
}

void ChartWidget::mouseMove(QMouseEvent* e) {
  switch (drag_) {
    case DragCursor:
      if (dragged_) dragCursor(*dragged_, e->pos());
      break;
    case DragZoom:
      band_->setGeometry(QRect(pressPos_, e->pos()).normalized());
      break;
    case DragPan: {
      const QPoint d = e->pos() - lastPos_;
      lastPos_ = e->pos();
      bool moved = false;
      if (pan_ == PanHorizontal || pan_ == PanBoth) moved |= panAxis(*bottom_, d.x());
      if (pan_ == PanVertical || pan_ == PanBoth) moved |= panAxis(*left_, d.y());
      if (moved) {
        replotNow();
        emit userScrolled();
      }
      break;
    }
    case DragNone:
      break;
  }
  e->accept();
}

void ChartWidget::mouseRelease(QMouseEvent* e) {
  const Drag drag = drag_;
  drag_ = DragNone;
  dragged_ = nullptr;
  if (band_) band_->hide();
  const QPoint d = e->pos() - pressPos_;
  const bool inPlace = std::abs(d.x()) < 3 && std::abs(d.y()) < 3;
  if (inPlace && drag != DragCursor) {
    emit chartClicked(bottom_->calcPosPoint(e->pos().x()), left_->calcPosPoint(e->pos().y()), pressButton_);
  } else if (drag == DragZoom) {
    if (d.x() < 0 && d.y() < 0) {
      // Up and left: back to the ranges before the first zoom.
      if (zoomed_) {
        bottom_->axis_->setRange(unzoom_[0], unzoom_[1]);
        left_->axis_->setRange(unzoom_[2], unzoom_[3]);
        bottom_->automatic_ = unzoomAuto_[0];
        left_->automatic_ = unzoomAuto_[1];
        zoomed_ = false;
      }
    } else {
      if (!zoomed_) {
        unzoom_[0] = bottom_->minimum(), unzoom_[1] = bottom_->maximum();
        unzoom_[2] = left_->minimum(), unzoom_[3] = left_->maximum();
        unzoomAuto_[0] = bottom_->automatic_, unzoomAuto_[1] = left_->automatic_;
        zoomed_ = true;
      }
      const QRect r = QRect(pressPos_, e->pos()).normalized();
      bottom_->setMinMax(bottom_->calcPosPoint(r.left()), bottom_->calcPosPoint(r.right()));
      left_->setMinMax(left_->calcPosPoint(r.bottom()), left_->calcPosPoint(r.top()));
    }
    replotNow();
    emit userZoomed();
  }
  e->accept();
}

// The second press of a double click arrives as this event alone: the
// first click already ran its press and release, and the release that
// follows finds no drag, so zoom, pan and cursor drags are left alone.
void ChartWidget::mouseDoubleClick(QMouseEvent* e) {
  e->accept();
  if (e->button() != Qt::LeftButton || !plotQRect().contains(e->pos())) return;
  emit doubleClicked(bottom_->calcPosPoint(e->pos().x()), left_->calcPosPoint(e->pos().y()));
}

}  // namespace zk::ui
