#pragma once
// A horizontal two-thumb slider that selects SelStart..SelEnd of Min..Max:
// the track across the middle, the selected block on it, the start thumb
// above pointing down and the end thumb below pointing up. Each end has an
// on/off switch, toggled by double-clicking its thumb and shown as a
// coloured label beside the thumb. The log viewer picks a stretch of the GPS
// track with it.
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace zk::ui {

enum TRangeSelectorState {
  rssNormal,
  rssDisabled,
  rssThumb1Hover,
  rssThumb1Down,
  rssThumb2Hover,
  rssThumb2Down,
  rssBlockHover,
  rssBlockDown
};

// The thumb keeps this size whatever the style, so layouts do not depend
// on the desktop.
inline constexpr QSize kRangeThumbSize{12, 20};

// Rectangles as left, top and exclusive right, bottom.
struct RangeRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  // Edges count as inside.
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  QRect toQRect() const { return QRect(left, top, width(), height()); }
  bool operator==(const RangeRect&) const = default;
};

struct RangeGeometry {
  RangeRect track, sel, thumb1, thumb2;
};

// Whether values map to pixels at all: a span and room beyond the thumb.
bool RangeMappable(double min, double max, int width, int thumbWidth);
// The pixel of v; the track's left end when the range cannot be mapped.
double RangeValueToPixel(double v, double min, double max, int width, int thumbWidth);
// The value change for a mouse move of dx pixels; 0 when unmappable.
double RangePixelToDelta(int dx, double min, double max, int width, int thumbWidth);
RangeGeometry RangeSelectorGeometry(QSize size, QSize thumb, double min, double max, double selStart,
                                    double selEnd);
TRangeSelectorState RangeHitTest(const RangeGeometry& g, QPoint p, bool enabled, bool leftDown);
// A label's left edge: 4 pixels right of its thumb, or 4 pixels left of it
// when it would pass the client width.
int RangeLabelLeft(const RangeRect& thumb, int textWidth, int clientWidth);

class TRangeSelector : public QWidget {
  Q_OBJECT
 public:
  explicit TRangeSelector(QWidget* parent = nullptr);

  double Min() const { return min_; }
  void SetMin(double v);
  double Max() const { return max_; }
  void SetMax(double v);
  double SelStart() const { return selStart_; }
  // Ignored when outside Min..Max; drags SelEnd along when above it.
  void SetSelStart(double v);
  double SelEnd() const { return selEnd_; }
  // Ignored when outside Min..Max; drags SelStart along when below it.
  void SetSelEnd(double v);
  double SelLength() const { return selEnd_ - selStart_; }
  bool StartOn() const { return startOn_; }
  void SetStartOn(bool on);
  bool EndOn() const { return endOn_; }
  void SetEndOn(bool on);
  bool ShowLabels() const { return showLabels_; }
  void SetShowLabels(bool on);
  QString LabelStartON() const { return labels_[0]; }
  QString LabelStartOFF() const { return labels_[1]; }
  QString LabelEndON() const { return labels_[2]; }
  QString LabelEndOFF() const { return labels_[3]; }
  void SetLabelStartON(const QString& s) { SetLabel(0, s); }
  void SetLabelStartOFF(const QString& s) { SetLabel(1, s); }
  void SetLabelEndON(const QString& s) { SetLabel(2, s); }
  void SetLabelEndOFF(const QString& s) { SetLabel(3, s); }
  // Kept for the caller; not drawn.
  QString Units() const { return units_; }
  void SetUnits(const QString& s) { units_ = s; }

  // Fired once for every change of the selection, the limits or a switch.
  std::function<void(TRangeSelector*)> OnChange;

  TRangeSelectorState State() const { return state_; }
  // Of the current size (a hidden widget gets no resize events).
  const RangeGeometry& Geometry() const;
  // Where the two labels are drawn now (empty when hidden).
  QRect StartLabelRect() const;
  QRect EndLabelRect() const;
  // The back buffer as last painted.
  const QPixmap& Buffer() const { return buffer_; }

  QSize sizeHint() const override { return {200, 2 * kRangeThumbSize.height() + 8}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void changeEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void SetLabel(int i, const QString& s);
  void Recompute();
  void Changed();
  void SetState(TRangeSelectorState s);
  void PaintBuffer();
  QRect LabelRect(bool start) const;

  double min_ = 0, max_ = 100, selStart_ = 20, selEnd_ = 80;
  bool startOn_ = false, endOn_ = true, showLabels_ = true;
  QString labels_[4] = {QStringLiteral("ON"), QStringLiteral("OFF"), QStringLiteral("ON"),
                        QStringLiteral("OFF")};
  QString units_;
  QPixmap buffer_;
  mutable RangeGeometry geo_;
  mutable QSize geoSize_;
  TRangeSelectorState state_ = rssNormal;
  bool down_ = false, dblClicked_ = false;
  int prevX_ = -1, prevY_ = -1;
};

}  // namespace zk::ui
