#pragma once
// The program's chart: fast series for hour-long histories, two axes (left
// and bottom), cursors, colour bands and colour lines, drawing hooks, mouse
// zoom and pan, printing and image export. It implements the chart facade
// the measurement model talks to; it is the only user of the chart library,
// which stays behind this header.
#include <QColor>
#include <QFont>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "data/chart/chart.h"

class QCustomPlot;
class QCPAxis;
class QIODevice;
class QPainter;
class QRubberBand;

namespace zk::chart {
class TraceTops;
}

namespace zk::ui {

class ChartWidget;

enum class SeriesKind {
  FastLine,  // a line in insertion order, NaN Y a gap
  Area,      // the line filled down to the bottom of the plot
  Points,    // a mark per point, each in its own colour
  Curve,     // a closed outline through the points
};

class ChartSeries final : public chart::ISeries {
 public:
  SeriesKind kind() const { return kind_; }
  int tag() const override { return tag_; }
  void setTag(int t) { tag_ = t; }
  bool active() const override { return active_; }
  void setActive(bool a);
  size_t count() const override { return xs_.size(); }
  double xValue(size_t i) const override { return xs_.at(i); }
  double yValue(size_t i) const override { return ys_.at(i); }
  const std::string& label(size_t i) const;
  chart::Color pointColor(size_t i) const { return i < colors_.size() ? colors_[i] : chart::kSeriesColor; }
  // The points' own colours, one per point, once some point has one (empty
  // while none has).
  const std::vector<chart::Color>& pointColours() const { return colors_; }
  void clear() override;
  void beginUpdate() override { ++updateDepth_; }
  void endUpdate() override;
  size_t addXY(double x, double y, const std::string& label = {},
               chart::Color color = chart::kSeriesColor) override;
  void addXYs(const double* xs, const double* ys, size_t n) override;
  std::optional<chart::ColumnMap> columnMap() override;
  // X never decreased so far: drawn by pixel column, else point by point.
  bool xNonDecreasing() const { return sorted_; }

  QColor color() const { return pen_.color(); }
  void setColor(const QColor& c);
  const QPen& pen() const { return pen_; }
  void setPen(const QPen& p);
  QColor fillColor() const { return fill_; }
  void setFillColor(const QColor& c);
  // 0 opaque .. 100 invisible, for the area fill.
  int transparency() const { return transparency_; }
  void setTransparency(int percent);
  int pointSize() const { return pointSize_; }
  void setPointSize(int px);
  // Higher z draws later (on top); equal z keeps creation order.
  int z() const { return z_; }
  void setZ(int z);

  const std::vector<double>& xs() const { return xs_; }
  const std::vector<double>& ys() const { return ys_; }

 private:
  friend class ChartWidget;
  ChartSeries(ChartWidget* chart, SeriesKind kind) : chart_(chart), kind_(kind) {}
  void changed();
  // Everything but the chart it belongs to: points and look.
  void copyFrom(const ChartSeries& other);

  ChartWidget* chart_;
  SeriesKind kind_;
  int tag_ = 0;
  bool active_ = true;
  int updateDepth_ = 0;
  bool sorted_ = true;
  std::vector<double> xs_, ys_;
  // Kept only once a point has a label or a colour of its own: long
  // histories have neither.
  std::vector<std::string> labels_;
  std::vector<chart::Color> colors_;
  QPen pen_{QColor(Qt::red), 1};
  QColor fill_;  // invalid: the line colour
  int transparency_ = 0;
  int pointSize_ = 3;
  int z_ = 0;
};

class ChartAxis final : public chart::IAxis {
 public:
  double minimum() const override;
  double maximum() const override;
  // Sets the range and switches automatic off.
  void setMinMax(double min, double max) override;
  int calcPosValue(double value) const override;
  double calcPosPoint(int pixel) const override;

  bool horizontal() const { return horizontal_; }
  // Automatic: the range follows the active series at every redraw.
  bool automatic() const { return automatic_; }
  void setAutomatic(bool on);
  // Label step; 0 chooses one.
  double increment() const { return increment_; }
  void setIncrement(double step);
  bool logarithmic() const { return log_; }
  void setLogarithmic(bool on);
  double logBase() const { return logBase_; }
  void setLogBase(double base);  // 10 or e
  // Fixed labels replace the computed ones while there are any.
  void addItem(double value, const QString& text);
  void clearItems();
  int itemCount() const { return static_cast<int>(items_.size()); }
  // A callback that writes the label of a value (empty function: off).
  using LabelWriter = std::function<QString(double)>;
  void setLabelCallback(LabelWriter fn);
  // A label writer that reads its view's state: take gives the writer as
  // that state is now. The axis takes one before each drawing; a frozen
  // copy of the chart keeps the one taken when it was made.
  void setLabelTake(std::function<LabelWriter()> take);
  // Values are day numbers labelled with a date-time pattern (empty: off).
  void setDateTimeFormat(const QString& pattern);
  QString dateTimeFormat() const { return dateTimeFormat_; }
  QString title() const { return title_; }
  void setTitle(const QString& t);
  bool titleVisible() const { return titleVisible_; }
  void setTitleVisible(bool on);
  bool labelsVisible() const { return labelsVisible_; }
  void setLabelsVisible(bool on);
  // Only labels that stand whole within the plot's length along the axis:
  // one centred near the plot's end would reach under the other axis's
  // labels (a time that wanders with the window under the lowest level).
  void setLabelsWithinPlot(bool on);
  void setMinorTickCount(int n);  // 0: no minor ticks
  void setGridVisible(bool on);
  void setMinorGridVisible(bool on);
  // Axis line, ticks and fixed item frames.
  QColor axisColor() const { return axisColor_; }
  void setAxisColor(const QColor& c);
  QColor labelColor() const { return labelColor_; }
  void setLabelColor(const QColor& c);
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& c);
  QColor gridColor() const { return gridColor_; }
  void setGridColor(const QColor& c);
  // The labels the axis shows now (after a redraw), for checks and printing.
  QStringList tickLabels() const;
  QFont labelFont() const;

 private:
  friend class ChartWidget;
  friend class ChartTicker;
  ChartAxis(ChartWidget* chart, QCPAxis* axis, bool horizontal);
  void applyLook(bool monochrome);
  QString labelFor(double v, const QString& computed) const;
  // The range, scale and settings of other, with the label writer it would
  // take now; the chart and the library's axis stay this one's.
  void copyFrom(const ChartAxis& other);

  ChartWidget* chart_;
  QCPAxis* axis_;
  bool horizontal_;
  bool automatic_ = true;
  double increment_ = 0;
  bool log_ = false;
  double logBase_ = 10;
  std::vector<std::pair<double, QString>> items_;
  LabelWriter labelFn_;
  std::function<LabelWriter()> labelTake_;
  QString dateTimeFormat_;
  QString title_;
  bool titleVisible_ = true, labelsVisible_ = true, labelsWithinPlot_ = false;
  int minorTicks_ = 0;
  QColor axisColor_{Qt::black}, labelColor_{Qt::black}, titleColor_{Qt::black}, gridColor_{200, 200, 200};
};

enum class ToolKind { Cursor, ColorBand, ColorLine };

class ChartTool {
 public:
  virtual ~ChartTool() = default;
  virtual ToolKind kind() const = 0;
  bool active() const { return active_; }
  void setActive(bool a);
  const QPen& pen() const { return pen_; }
  void setPen(const QPen& p);
  ChartWidget* chart() const { return chart_; }

 protected:
  friend class ChartWidget;
  explicit ChartTool(ChartWidget* chart) : chart_(chart) {}
  void changed();
  ChartWidget* chart_;
  bool active_ = true;
  QPen pen_{QColor(Qt::black), 1};
};

class CursorTool final : public QObject, public ChartTool {
  Q_OBJECT
 public:
  enum Style { Vertical, Horizontal, Both };
  ToolKind kind() const override { return ToolKind::Cursor; }
  Style style() const { return style_; }
  void setStyle(Style s);
  // The series the cursor snaps to when dragged (none: free).
  ChartSeries* series() const { return series_; }
  void setSeries(ChartSeries* s) { series_ = s; }
  double xValue() const { return x_; }
  double yValue() const { return y_; }
  // From code: repaints, never fires changed().
  void setPosition(double x, double y);

 signals:
  // The user dragged the cursor to (x, y) (axis units).
  void changed(double x, double y);

 private:
  friend class ChartWidget;
  explicit CursorTool(ChartWidget* chart) : QObject(nullptr), ChartTool(chart) {}
  Style style_ = Vertical;
  ChartSeries* series_ = nullptr;
  double x_ = 0, y_ = 0;
};

class ColorBandTool final : public ChartTool {
 public:
  ToolKind kind() const override { return ToolKind::ColorBand; }
  // The axis the band lies on: a band on the bottom axis spans the plot's
  // height between start and end.
  bool onBottomAxis() const { return bottom_; }
  void setAxis(bool bottom);
  double start() const { return start_; }
  double end() const { return end_; }
  void setRange(double start, double end);
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  int transparency() const { return transparency_; }  // 0 .. 100
  void setTransparency(int percent);

 private:
  friend class ChartWidget;
  explicit ColorBandTool(ChartWidget* chart) : ChartTool(chart) {}
  bool bottom_ = true;
  double start_ = 0, end_ = 0;
  QColor color_{Qt::yellow};
  int transparency_ = 50;
};

class ColorLineTool final : public ChartTool {
 public:
  ToolKind kind() const override { return ToolKind::ColorLine; }
  // On the bottom axis the line is vertical.
  bool onBottomAxis() const { return bottom_; }
  void setAxis(bool bottom);
  double value() const { return value_; }
  void setValue(double v);

 private:
  friend class ChartWidget;
  explicit ColorLineTool(ChartWidget* chart) : ChartTool(chart) {}
  bool bottom_ = true;
  double value_ = 0;
};

// A framed text over the plot. The label routines queue it while the chart
// draws; the chart draws it at the end of that drawing, above the traces,
// the lines and the logo, inside the plot and clear of the places taken
// before it (the logo, the balloons, the labels placed earlier).
struct ChartLabel {
  QString text;
  QColor border, fill, ink;
  // A line's label at an edge of the plot: its framed box where it would
  // stand, and the step it moves by along its line to get clear.
  QRect box;
  QPoint step;
  // A reading beside a point (callout): the point, the framed box's size
  // (in box), the side preferred; a leader joins point and box.
  bool callout = false;
  QPoint anchor;
  bool left = false, up = false;
  // A reading's box stands above these traces where the plot has room, so
  // that it hides no peak (none: anywhere clear of the other labels).
  std::shared_ptr<const chart::TraceTops> traces;
};

// A text drawn over the plot in the last drawing, where it was drawn.
struct DrawnLabel {
  QRect box;
  QString text;
};

class ChartWidget : public QWidget, public chart::IChart {
  Q_OBJECT
 public:
  enum Pan { PanNone, PanHorizontal, PanVertical, PanBoth };

  explicit ChartWidget(QWidget* parent = nullptr) : ChartWidget(parent, false) {}
  ~ChartWidget() override;

  // Series
  ChartSeries& addSeries(SeriesKind kind, int tag = 0);
  void removeSeries(ChartSeries& s);
  size_t seriesCount() const override { return series_.size(); }
  ChartSeries& series(size_t index) override { return *series_.at(index); }

  // Tools
  CursorTool& addCursor();
  ColorBandTool& addColorBand();
  ColorLineTool& addColorLine();
  size_t toolCount() const { return tools_.size(); }
  ChartTool& tool(size_t index) { return *tools_.at(index); }

  // Facade
  bool autoRepaint() const override { return autoRepaint_; }
  void setAutoRepaint(bool on) override { autoRepaint_ = on; }
  // Queues one redraw; many calls before it runs cost one.
  void invalidate() override;
  bool monochrome() const override { return monochrome_; }
  void setMonochrome(bool on);
  chart::Rect plotRect() const override;
  chart::ICanvas& canvas() override;
  ChartAxis& leftAxis() override { return *left_; }
  ChartAxis& bottomAxis() override { return *bottom_; }

  // Look
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& c);
  // Pixels between the widget's edges and the chart.
  // Asked for by a drawing hook, they are applied right after the drawing
  // (see requestPlotTopMargin); chartMargins() gives them meanwhile.
  QMargins chartMargins() const { return pendingMargins_.value_or(margins_); }
  void setChartMargins(const QMargins& m);
  // Pixels kept free above the plot inside the chart, for text that the
  // drawing hooks write there (the plot starts at least this far down).
  int plotTopMargin() const { return plotTop_; }
  void setPlotTopMargin(int px);
  // For the drawing hooks, during whose pass the layout may not change: the
  // margin is kept and applied right after the pass (at once outside one).
  void requestPlotTopMargin(int px);
  // Applies at once what the hooks of the last drawing asked for. True when
  // the layout changed since that drawing began, so that what it drew is
  // stale: a picture taken of the chart is then taken again.
  bool settleLayout();
  int chartTag() const { return chartTag_; }
  void setChartTag(int t) { chartTag_ = t; }
  void setChartFont(const QFont& f);

  // Mouse
  bool zoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool on) { zoomEnabled_ = on; }
  Pan panMode() const { return pan_; }
  void setPanMode(Pan p) { pan_ = p; }

  // Drawings over the chart that a frozen copy takes along. A stage of the
  // paint pass: before the series (where the signal beforeDrawSeries runs)
  // or after everything (afterDraw); the signal runs first.
  enum class DrawStage { BeforeSeries, AfterDraw };
  using Drawing = std::function<void(QPainter& painter)>;
  // Reads what a hook shows from its view's state now, for the chart it is
  // given (this chart, or a frozen copy of it, whose parts same() finds),
  // brings that chart's parts (its tools) in line with it, and returns the
  // drawing of it, which reads nothing of the view any more.
  using TakeDrawing = std::function<Drawing(ChartWidget& chart)>;
  // This chart takes anew at each paint pass and draws at once; a frozen
  // copy took once, when it was made, and draws that at every layout.
  // Nothing is taken once owner is gone.
  void addDrawing(DrawStage stage, QObject* owner, TakeDrawing take);
  // A copy of the chart as it stands now, for a printed page: its series,
  // axes, tools, look and logo, the label writers of its axes and the
  // drawings of its hooks as they are taken now. It is never shown and never
  // redraws by itself; renderTo draws it at any size, always as it was at
  // this moment, however the chart and its view go on.
  std::unique_ptr<ChartWidget> frozenCopy();
  bool isFrozenCopy() const { return frozen_; }
  // The series (cursor) of this chart that stands where s stands in its own
  // chart: s itself on its own chart, its copy on a frozen copy being made
  // of that chart. Throws std::invalid_argument for any other.
  ChartSeries& same(const ChartSeries& s);
  CursorTool& same(const CursorTool& t);

  // Drawing now (not queued), into the widget.
  void replotNow();
  // Draws the whole chart into any painter (image, PDF, printer, picture),
  // in the rectangle r; the hooks run as in the widget.
  void renderTo(QPainter& painter, const QRect& r);
  // PNG, JPEG or BMP by the format name ("PNG", "JPG", "BMP"); size 0 keeps
  // the widget's size. False when the file could not be written (then
  // nothing of it is left behind).
  bool saveImage(const QString& file, const char* format, const QSize& size = {});
  // The same picture into an open device.
  bool saveImage(QIODevice& device, const char* format, const QSize& size = {});

  // Labels (see ChartLabel). Queued only while the chart draws; elsewhere
  // nothing happens.
  void addLabel(const ChartLabel& label);
  // A place a hook drew a text over the plot (what names it): the labels
  // placed after it stay clear of it.
  void keepClear(const QRect& r, const QString& what);
  // Every text the last drawing put over the plot, in the order they were
  // placed: the logo, balloons, boxes and labels, for checks that they
  // stay apart and inside the plot.
  const std::vector<DrawnLabel>& drawnLabels() const { return drawn_; }
  // The hint the last drawing gave the place pos (chart pixels) when the
  // pointer rests there, as a tooltip; "" where it gave none.
  QString hintAt(const QPoint& pos) const;
  // The logo over the plot: place gives its box for a plot rectangle (empty:
  // none), paint draws it there. It is drawn under the labels, which stay
  // clear of it.
  // Both are given the chart they draw on (this one or a frozen copy of it,
  // with its own tag).
  using LogoPlace = std::function<QRect(const ChartWidget& chart, const QRect& plot)>;
  using LogoPaint = std::function<void(const ChartWidget& chart, QPainter& painter, const QRect& plot)>;
  void setLogo(LogoPlace place, LogoPaint paint);

  // The painter of the running paint pass (inside the hooks), else none.
  QPainter* hookPainter() const { return hookPainter_; }
  // The plot's rectangle in the chart's pixel coordinates.
  QRect plotQRect() const;
  // The chart library's widget (tests drive the mouse on it).
  QWidget* plotWidget() const;

 signals:
  // Every paint pass, before the series and after everything; the painter
  // draws in chart pixels and the canvas works only during these calls.
  void beforeDrawSeries(QPainter& painter, zk::chart::ICanvas& canvas);
  void afterDraw(QPainter& painter, zk::chart::ICanvas& canvas);
  // Before each drawing (on screen or into a picture) is laid out: room a
  // hook's drawing needs from the state it will draw (setPlotTopMargin) is
  // given here, so the frame drawn never has less than its texts take.
  void beforeLayout();
  void userZoomed();
  void userScrolled();
  // Asked before a pan moves an axis: set *allow to false to refuse.
  void allowScroll(zk::ui::ChartAxis* axis, double newMin, double newMax, bool* allow);
  // A click (press and release in place) in axis units.
  void chartClicked(double x, double y, Qt::MouseButton button);
  // A left double click inside the plot, in units of the bottom and left
  // axes; outside the plot (on the axes, in the margins) none.
  void doubleClicked(double x, double y);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // frozen: a frozen copy, which never queues a drawing of its own.
  ChartWidget(QWidget* parent, bool frozen);
  friend class ChartSeries;
  friend class ChartTool;
  friend class ChartAxis;
  friend class PlotWidget;
  friend class CursorTool;
  class Canvas;
  void seriesChanged();
  void toolChanged();
  // The bottom axis's columns as the next paint lays them out, where the
  // line series are sampled by column with fixed linear ranges.
  std::optional<chart::ColumnMap> columnMap();
  // Lays the plot out from the widget's geometry when that has not been
  // done yet (a chart filled before it was ever shown).
  void ensureLayout();
  void prepareReplot();
  void drawBands(QPainter& p);
  void drawSeries(QPainter& p);
  void drawTools(QPainter& p);
  void runHook(QPainter& p, bool before);
  // The look of other: colours, margins, plot top, font, tag, logo, mouse.
  void copyLook(const ChartWidget& other);
  // Copies of other's tools, each cursor on the copy of its series.
  void copyTools(const ChartWidget& other);
  // The labels layer: begun before the bands, drawn after every hook.
  void beginLabels();
  void drawLabels(QPainter& p);
  void drawFramed(QPainter& p, const QRect& box, const QString& text, QColor border, QColor fill,
                  QColor ink) const;
  void mousePress(QMouseEvent* e);
  void mouseMove(QMouseEvent* e);
  void mouseRelease(QMouseEvent* e);
  void mouseDoubleClick(QMouseEvent* e);
  CursorTool* cursorAt(const QPoint& pos) const;
  void dragCursor(CursorTool& c, const QPoint& pos);
  bool panAxis(ChartAxis& a, double deltaPx);
  QColor seriesColor(const ChartSeries& s) const;

  QCustomPlot* plot_;
  std::unique_ptr<ChartAxis> left_, bottom_;
  std::vector<std::unique_ptr<ChartSeries>> series_;
  std::vector<std::unique_ptr<ChartTool>> tools_;
  std::unique_ptr<Canvas> canvas_;
  QPainter* hookPainter_ = nullptr;
  bool painting_ = false;
  bool rendering_ = false;  // in renderTo: the plot is laid out for the picture
  bool laidOut_ = false;
  bool stale_ = false;  // a replot was skipped while hidden or empty
  bool autoRepaint_ = true;
  bool monochrome_ = false;
  QColor background_{Qt::white};
  QMargins margins_;
  int plotTop_ = 0;
  int pendingPlotTop_ = -1;  // asked for by a hook; -1 none
  std::optional<QMargins> pendingMargins_;  // the same
  unsigned layoutChanges_ = 0, layoutChangesAtDraw_ = 0;
  int chartTag_ = 0;
  // The labels layer of the running (or last) drawing.
  std::vector<ChartLabel> labels_;
  std::vector<std::function<void(QPainter&)>> topDrawing_;  // the canvas's, above the traces
  std::vector<DrawnLabel> drawn_;
  std::vector<DrawnLabel> hints_;  // the texts the model gave places to show
  LogoPlace logoPlace_;
  LogoPaint logoPaint_;
  QRect logoBox_;
  bool zoomEnabled_ = true;
  Pan pan_ = PanBoth;
  struct Hook {
    DrawStage stage;
    QPointer<QObject> owner;
    TakeDrawing take;
  };
  std::vector<Hook> hooks_;
  // A frozen copy: the drawings taken when it was made, and while it is
  // made, the parts of the chart it copies with their copies.
  bool frozen_ = false;
  std::vector<std::pair<DrawStage, Drawing>> frozenDrawings_;
  std::vector<std::pair<const ChartSeries*, ChartSeries*>> seriesCopies_;
  std::vector<std::pair<const ChartTool*, ChartTool*>> toolCopies_;

  // Mouse state
  enum Drag { DragNone, DragZoom, DragPan, DragCursor } drag_ = DragNone;
  QPoint pressPos_, lastPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  CursorTool* dragged_ = nullptr;
  QRubberBand* band_ = nullptr;
  bool zoomed_ = false;
  double unzoom_[4] = {};
  bool unzoomAuto_[2] = {};
};

}  // namespace zk::ui
