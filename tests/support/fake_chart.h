#pragma once
// A recording chart for tests of the measurement model: series keep every
// point added, axes are linear, the canvas has fixed text metrics (6 px per
// byte, 10 px per line) and records what was drawn.
#include <memory>
#include <string>
#include <vector>

#include "data/chart/chart.h"

namespace zk::testing {

class FakeAxis final : public chart::IAxis {
 public:
  // A horizontal axis maps min..max to startPx..endPx; a vertical one is
  // built with startPx > endPx (pixels grow downwards).
  FakeAxis(double min, double max, int startPx, int endPx) : min_(min), max_(max), start_(startPx), end_(endPx) {}
  double minimum() const override { return min_; }
  double maximum() const override { return max_; }
  void setMinMax(double min, double max) override {
    min_ = min;
    max_ = max;
    ++setCalls;
  }
  int calcPosValue(double value) const override;
  double calcPosPoint(int pixel) const override;
  int setCalls = 0;

 private:
  double min_, max_;
  int start_, end_;
};

struct FakePoint {
  double x, y;
  std::string label;
  chart::Color color;
};

class FakeSeries final : public chart::ISeries {
 public:
  explicit FakeSeries(int tag, bool active = true) : tag_(tag), active_(active) {}
  int tag() const override { return tag_; }
  bool active() const override { return active_; }
  size_t count() const override { return points.size(); }
  double xValue(size_t i) const override { return points.at(i).x; }
  double yValue(size_t i) const override { return points.at(i).y; }
  void clear() override {
    points.clear();
    ++clears;
  }
  void beginUpdate() override { ++updateDepth, ++begins; }
  void endUpdate() override { --updateDepth; }
  size_t addXY(double x, double y, const std::string& label, chart::Color color) override;
  void setActive(bool a) { active_ = a; }

  std::vector<FakePoint> points;
  int clears = 0;
  int begins = 0;
  int updateDepth = 0;
  // Points added outside a begin/end update.
  int addsOutsideUpdate = 0;

 private:
  int tag_;
  bool active_;
};

struct FakeDraw {
  enum Kind { Line, Fill, Text } kind;
  chart::Rect rect;  // Line: (x1, y1, x2, y2); Text: top left in left/top
  chart::Color color;
  std::string text;
  chart::Rect clip;
};

class FakeCanvas final : public chart::ICanvas {
 public:
  int textWidth(const std::string& text) const override { return 6 * static_cast<int>(text.size()); }
  int textHeight(const std::string&) const override { return 10; }
  void setClip(const chart::Rect& r) override { clip_ = r; }
  void resetClip() override { clip_ = {}; }
  void drawLine(int x1, int y1, int x2, int y2, chart::Color c) override {
    draws.push_back({FakeDraw::Line, {x1, y1, x2, y2}, c, {}, clip_});
  }
  void fillRect(const chart::Rect& r, chart::Color c) override { draws.push_back({FakeDraw::Fill, r, c, {}, clip_}); }
  void drawText(int x, int y, const std::string& text, chart::Color c) override {
    draws.push_back({FakeDraw::Text, {x, y, x, y}, c, text, clip_});
  }
  void addHint(const chart::Rect& r, const std::string& text) override { hints.push_back({r, text}); }
  std::vector<FakeDraw> draws;
  struct Hint {
    chart::Rect rect;
    std::string text;
  };
  std::vector<Hint> hints;

 private:
  chart::Rect clip_{};
};

class FakeChart final : public chart::IChart {
 public:
  // Plot area 1000 x 500 pixels at (10, 20); bottom axis 0..1000 (1 px per
  // unit), left axis 0..100 (5 px per unit, upwards).
  FakeChart();
  FakeSeries& addSeries(int tag, bool active = true);
  size_t seriesCount() const override { return series_.size(); }
  chart::ISeries& series(size_t index) override { return *series_.at(index); }
  FakeSeries& fake(size_t index) { return *series_.at(index); }
  bool autoRepaint() const override { return autoRepaint_; }
  void setAutoRepaint(bool on) override {
    autoRepaint_ = on;
    if (!on) ++repaintOffCalls;
  }
  void invalidate() override { ++invalidates; }
  bool monochrome() const override { return monochrome_; }
  void setMonochrome(bool m) { monochrome_ = m; }
  chart::Rect plotRect() const override { return plot_; }
  chart::ICanvas& canvas() override { return canvas_; }
  chart::IAxis& leftAxis() override { return left_; }
  chart::IAxis& bottomAxis() override { return bottom_; }
  FakeCanvas& fakeCanvas() { return canvas_; }
  FakeAxis& fakeLeft() { return left_; }
  FakeAxis& fakeBottom() { return bottom_; }
  // Another plot area: the axes keep their ranges and span it.
  void setPlot(const chart::Rect& plot) {
    plot_ = plot;
    left_ = FakeAxis(left_.minimum(), left_.maximum(), plot.bottom, plot.top);
    bottom_ = FakeAxis(bottom_.minimum(), bottom_.maximum(), plot.left, plot.right);
  }

  int invalidates = 0;
  int repaintOffCalls = 0;

 private:
  std::vector<std::unique_ptr<FakeSeries>> series_;
  chart::Rect plot_{10, 20, 1010, 520};
  FakeAxis left_{0, 100, 520, 20};
  FakeAxis bottom_{0, 1000, 10, 1010};
  FakeCanvas canvas_;
  bool autoRepaint_ = true;
  bool monochrome_ = false;
};

}  // namespace zk::testing
