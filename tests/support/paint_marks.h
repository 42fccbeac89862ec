#pragma once
// What a drawing puts where: a paint device that records, in the order they
// are drawn and in device pixels, every text, filled rectangle, stroke
// (each line segment), filled area and picture, with the clip in force. A
// chart is drawn into it with its own renderTo, a widget with render, so
// checks can ask what lies over what and what an edge cuts without looking
// at pixels.
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <QTransform>
#include <algorithm>
#include <optional>
#include <vector>

namespace zk::test {

struct TPaintMark {
  enum Kind { Text, Fill, Stroke, Area, Picture };
  Kind kind;
  QRectF rect;                 // device pixels: a text's ink, a stroke's segment's bounds
  QLineF line;                 // strokes
  QPolygonF area;              // filled areas (polygons, paths, ellipses)
  QString text;                // texts
  std::optional<QRectF> clip;  // the painter's clip, where one is set
  int call = 0;                // the drawing call it came from: the segments of one polyline share it
  QFont font;                  // texts
};

class TPaintRecorder final : public QPaintDevice {
 public:
  // Measures like the device it stands in for (its resolution), so texts
  // come out at the sizes they have there.
  TPaintRecorder(QSize size, int dpiX, int dpiY) : engine_(*this), size_(size), dpiX_(dpiX), dpiY_(dpiY) {}
  ~TPaintRecorder() override = default;
  QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine_); }
  const std::vector<TPaintMark>& marks() const { return marks_; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / (10 * dpiX_);
      case PdmHeightMM: return size_.height() * 254 / (10 * dpiY_);
      case PdmNumColors: return 1 << 24;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX: return dpiX_;
      case PdmDpiY:
      case PdmPhysicalDpiY: return dpiY_;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine final : public QPaintEngine {
   public:
    explicit Engine(TPaintRecorder& dev) : QPaintEngine(AllFeatures), dev_(dev) {}
    bool begin(QPaintDevice*) override {
      setActive(true);
      return true;
    }
    bool end() override {
      setActive(false);
      return true;
    }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState& s) override {
      if (s.state() & DirtyTransform) t_ = s.transform();
      if (s.state() & DirtyPen) pen_ = s.pen();
      if (s.state() & DirtyBrush) brush_ = s.brush();
    }

    void drawTextItem(const QPointF& p, const QTextItem& ti) override {
      ++call_;
      // The ink of the glyphs, not the line's box: lines of text may sit
      // closer than their boxes and still not touch.
      QRectF r = QFontMetricsF(ti.font(), &dev_).tightBoundingRect(ti.text()).translated(p);
      if (r.isEmpty()) r = QRectF(p.x(), p.y() - ti.ascent(), ti.width(), ti.ascent() + ti.descent());
      TPaintMark m{TPaintMark::Text, t_.mapRect(r), {}, {}, ti.text(), clip(), call_, ti.font()};
      if (!m.text.trimmed().isEmpty()) dev_.marks_.push_back(std::move(m));
    }
    void drawRects(const QRectF* rects, int n) override {
      ++call_;
      for (int i = 0; i < n; ++i) {
        if (filled()) dev_.marks_.push_back({TPaintMark::Fill, t_.mapRect(rects[i]), {}, {}, {}, clip(), call_, {}});
        if (stroked()) strokePolygon(QPolygonF(rects[i]), true);
      }
    }
    void drawRects(const QRect* rects, int n) override {
      for (int i = 0; i < n; ++i) {
        const QRectF r(rects[i]);
        drawRects(&r, 1);
      }
    }
    void drawLines(const QLineF* lines, int n) override {
      ++call_;
      if (!stroked()) return;
      for (int i = 0; i < n; ++i) stroke(lines[i]);
    }
    void drawLines(const QLine* lines, int n) override {
      ++call_;
      if (!stroked()) return;
      for (int i = 0; i < n; ++i) stroke(QLineF(lines[i]));
    }
    void drawPoints(const QPointF* pts, int n) override {
      ++call_;
      if (!stroked()) return;
      for (int i = 0; i < n; ++i) stroke(QLineF(pts[i], pts[i]));
    }
    void drawPoints(const QPoint* pts, int n) override {
      ++call_;
      if (!stroked()) return;
      for (int i = 0; i < n; ++i) stroke(QLineF(QPointF(pts[i]), QPointF(pts[i])));
    }
    void drawPolygon(const QPointF* pts, int n, PolygonDrawMode mode) override {
      ++call_;
      QPolygonF poly;
      for (int i = 0; i < n; ++i) poly << pts[i];
      polygon(poly, mode);
    }
    void drawPolygon(const QPoint* pts, int n, PolygonDrawMode mode) override {
      ++call_;
      QPolygonF poly;
      for (int i = 0; i < n; ++i) poly << QPointF(pts[i]);
      polygon(poly, mode);
    }
    void drawEllipse(const QRectF& r) override {
      QPainterPath path;
      path.addEllipse(r);
      drawPath(path);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPath(const QPainterPath& path) override {
      ++call_;
      for (const QPolygonF& sub : path.toSubpathPolygons()) {
        const bool closed = sub.size() > 2 && sub.isClosed();
        if (filled() && closed) area(sub);
        if (stroked()) strokePolygon(sub, false);
      }
    }
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override {
      ++call_;
      picture(r);
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
      ++call_;
      picture(r);
    }
    void drawTiledPixmap(const QRectF& r, const QPixmap&, const QPointF&) override {
      ++call_;
      picture(r);
    }

   private:
    bool filled() const { return brush_.style() != Qt::NoBrush && brush_.color().alpha() > 0; }
    bool stroked() const { return pen_.style() != Qt::NoPen && pen_.color().alpha() > 0; }
    // The painter's clip in device pixels, where one is set.
    std::optional<QRectF> clip() const {
      const QPainter* p = painter();
      if (!p || !p->hasClipping()) return std::nullopt;
      return p->combinedTransform().mapRect(p->clipBoundingRect());
    }
    void stroke(const QLineF& l) {
      const QLineF d = t_.map(l);
      dev_.marks_.push_back({TPaintMark::Stroke, QRectF(d.p1(), d.p2()).normalized(), d, {}, {}, clip(), call_, {}});
    }
    void strokePolygon(const QPolygonF& poly, bool close) {
      for (int i = 1; i < poly.size(); ++i) stroke(QLineF(poly[i - 1], poly[i]));
      if (close && poly.size() > 2) stroke(QLineF(poly.back(), poly.front()));
    }
    void polygon(const QPolygonF& poly, PolygonDrawMode mode) {
      if (mode == PolylineMode) {
        if (stroked()) strokePolygon(poly, false);
        return;
      }
      if (filled()) area(poly);
      if (stroked()) strokePolygon(poly, true);
    }
    void area(const QPolygonF& poly) {
      const QPolygonF d = t_.map(poly);
      // A rectangle may come as a polygon or a path (a picture played back
      // gives them so): it is a filled rectangle all the same.
      const QRectF b = d.boundingRect();
      const bool rect = (d.size() == 4 || (d.size() == 5 && d.isClosed())) &&
                        std::all_of(d.begin(), d.end(), [&](const QPointF& p) {
                          return (p.x() == b.left() || p.x() == b.right()) && (p.y() == b.top() || p.y() == b.bottom());
                        });
      dev_.marks_.push_back({rect ? TPaintMark::Fill : TPaintMark::Area, b, {}, d, {}, clip(), call_, {}});
    }
    void picture(const QRectF& r) {
      dev_.marks_.push_back({TPaintMark::Picture, t_.mapRect(r), {}, {}, {}, clip(), call_, {}});
    }

    TPaintRecorder& dev_;
    QTransform t_;
    QPen pen_;
    QBrush brush_;
    int call_ = 0;
  };

  Engine engine_;
  QSize size_;
  int dpiX_, dpiY_;
  std::vector<TPaintMark> marks_;
};

}  // namespace zk::test
