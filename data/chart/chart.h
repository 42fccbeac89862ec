#pragma once
// What the measurement model needs of a chart. The one real implementation
// lives in ui/ on top of the chart library; nothing below ui/ includes Qt.
// Tests use the recording fake in tests/support/fake_chart.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zk::chart {

// Colours are stored colour words: red in the low byte, blue in the third.
using Color = uint32_t;
// "Use the series' own colour" when adding a point.
inline constexpr Color kSeriesColor = 0x20000000u;
inline constexpr Color kGreen = 0x008000u;
inline constexpr Color kDarkGray = 0x808080u;

// Pixel rectangle; right and bottom are exclusive edges.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool intersects(const Rect& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
  Rect intersected(const Rect& o) const {
    Rect r{left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
           bottom < o.bottom ? bottom : o.bottom};
    if (r.empty()) return Rect{};
    return r;
  }
  Rect united(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return Rect{left < o.left ? left : o.left, top < o.top ? top : o.top, right > o.right ? right : o.right,
                bottom > o.bottom ? bottom : o.bottom};
  }
  Rect grown(int d) const { return Rect{left - d, top - d, right + d, bottom + d}; }
  bool operator==(const Rect&) const = default;
};

// Text metrics and the few drawing calls the model makes on top of a chart
// (balloon labels). Text is UTF-8.
class ICanvas {
 public:
  virtual ~ICanvas() = default;
  virtual int textWidth(const std::string& text) const = 0;
  virtual int textHeight(const std::string& text) const = 0;
  // Clipping for the following drawing calls; resetClip() lifts it.
  virtual void setClip(const Rect& r) = 0;
  virtual void resetClip() = 0;
  virtual void drawLine(int x1, int y1, int x2, int y2, Color c) = 0;
  virtual void fillRect(const Rect& r, Color c) = 0;
  // Text on a transparent background, (x, y) the top left corner.
  virtual void drawText(int x, int y, const std::string& text, Color c) = 0;
  // The places on the chart that texts drawn over it take in this drawing
  // (its logo, the labels placed so far): a label put there would hide them.
  virtual std::vector<Rect> takenAreas() const { return {}; }
  // Marks a place as taken by a text drawn over the chart (its first line
  // names it), so that the labels placed after it stay clear of it.
  virtual void markTaken(const Rect& r, const std::string& text) {}
};

class IAxis {
 public:
  virtual ~IAxis() = default;
  virtual double minimum() const = 0;
  virtual double maximum() const = 0;
  virtual void setMinMax(double min, double max) = 0;
  // Value to pixel (screen coordinates of the chart) and back.
  virtual int calcPosValue(double value) const = 0;
  virtual double calcPosPoint(int pixel) const = 0;
};

// How a chart draws a line series of ascending X: by pixel column of the
// bottom axis, where only each column's first, lowest, highest and last
// point show. Pixel = value * scale + offset (unrounded; the column is its
// floor), for the axis range lower..upper the chart shows.
struct ColumnMap {
  double scale = 1.0;
  double offset = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  double pixel(double value) const { return value * scale + offset; }
};

class ISeries {
 public:
  virtual ~ISeries() = default;
  virtual int tag() const = 0;
  virtual bool active() const = 0;
  virtual size_t count() const = 0;
  // The stored values of point i (i < count()); a null point's Y is NaN.
  virtual double xValue(size_t i) const = 0;
  virtual double yValue(size_t i) const = 0;
  virtual void clear() = 0;
  virtual void beginUpdate() = 0;
  virtual void endUpdate() = 0;
  // A NaN Y is a gap in the curve. Returns the index of the new point.
  virtual size_t addXY(double x, double y, const std::string& label = {}, Color color = kSeriesColor) = 0;
  // Many points at once in the series' own colour.
  virtual void addXYs(const double* xs, const double* ys, size_t n) {
    for (size_t i = 0; i < n; ++i) addXY(xs[i], ys[i]);
  }
  // The columns this series is drawn by in the chart's present ranges and
  // size; nothing where its drawing shows every point or follows the data
  // (points, logarithmic or automatic axes).
  virtual std::optional<ColumnMap> columnMap() { return std::nullopt; }
};

class IChart {
 public:
  virtual ~IChart() = default;
  virtual size_t seriesCount() const = 0;
  virtual ISeries& series(size_t index) = 0;
  virtual bool autoRepaint() const = 0;
  virtual void setAutoRepaint(bool on) = 0;
  virtual void invalidate() = 0;
  virtual bool monochrome() const = 0;
  virtual Rect plotRect() const = 0;
  virtual ICanvas& canvas() = 0;
  virtual IAxis& leftAxis() = 0;
  virtual IAxis& bottomAxis() = 0;
};

// Calls f(series) for every series of the chart with the given tag.
template <typename F>
void forEachTagged(IChart& chart, int tag, F&& f) {
  for (size_t i = 0; i < chart.seriesCount(); ++i) {
    ISeries& s = chart.series(i);
    if (s.tag() == tag) f(s);
  }
}

// Switches auto-repaint off for a scope and restores the previous setting.
class AutoRepaintOff {
 public:
  explicit AutoRepaintOff(IChart& chart) : chart_(chart), was_(chart.autoRepaint()) { chart_.setAutoRepaint(false); }
  ~AutoRepaintOff() { chart_.setAutoRepaint(was_); }
  AutoRepaintOff(const AutoRepaintOff&) = delete;
  AutoRepaintOff& operator=(const AutoRepaintOff&) = delete;

 private:
  IChart& chart_;
  bool was_;
};

}  // namespace zk::chart
