#pragma once
// The zoom and scroll controls of a measurement chart: optional scroll bars
// that pan the axes like a joystick, an auto-fit box with a zoom-mode
// choice, zoom in / centre / zoom out buttons, span buttons per axis, and
// bounds the visible ranges must stay inside. The controls are found by tag
// in the view's zoom panel, so every view lays them out freely; the view
// listens to this object's signals (never to the controls), so the
// interaction has always acted first.
#include <QObject>
#include <limits>

#include "data/signal/signal.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QScrollBar;
class QWidget;

namespace zk::ui {

class ChartWidget;
class ChartAxis;

// Left/Right bound the bottom axis, Bottom/Top the left axis (Top is the
// upper limit).
struct TZoomBounds {
  float Left = -std::numeric_limits<float>::infinity();
  float Top = std::numeric_limits<float>::infinity();
  float Right = std::numeric_limits<float>::infinity();
  float Bottom = -std::numeric_limits<float>::infinity();
};

class TCommInter : public QObject {
  Q_OBJECT
 public:
  // Tags of the controls in the zoom panel.
  enum : int {
    kAutoFit = 1000,
    kZoomMode = 1001,
    kZoomIn = 1002,
    kCentre = 1003,
    kZoomOut = 1004,
    kSpanXMinus = 1005,
    kSpanXPlus = 1006,
    kSpanYMinus = 1007,
    kSpanYPlus = 1008,
  };
  // The scroll bars' resting position, page and range (thumb in the middle).
  static constexpr int kBarRest = 40, kBarPage = 20, kBarRange = 100;

  // A child of the chart: it goes with the chart, and Qt drops its
  // connections to the panel's controls whichever goes first.
  TCommInter(ChartWidget* chart, QWidget* zoomContainer, bool horizontalBar, bool verticalBar);

  TCustomSignal* Signal() const { return signal_; }
  void SetSignal(TCustomSignal* s) { signal_ = s; }
  const TZoomBounds& ZoomBounds() const { return bounds_; }
  // Stores the bounds and pulls the axes inside them.
  void SetZoomBounds(const TZoomBounds& b);
  // Pulls each axis end that lies outside the bounds back onto them.
  void ClampAxes();

  QScrollBar* horizontalBar() const { return hbar_; }
  QScrollBar* verticalBar() const { return vbar_; }
  QCheckBox* autoFitBox() const { return autoFit_; }
  QComboBox* zoomModeBox() const { return zoomMode_; }

 signals:
  void autoFitChanged(bool on);
  void zoomModeChanged(int index);
  void buttonClicked(int tag);
  // The user zoomed or panned with the mouse or a scroll bar.
  void zoomed();
  void scrolled();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void placeBars();
  void untick();
  void onAutoFit(bool checked);
  void onZoomMode(int index);
  void onButton(int tag);
  void onBarValue(QScrollBar* bar, int value);
  void restBar(QScrollBar* bar);
  TMinMaxMode mode() const;

  ChartWidget* chart_;
  TCustomSignal* signal_ = nullptr;
  TZoomBounds bounds_;
  QScrollBar* hbar_ = nullptr;
  QScrollBar* vbar_ = nullptr;
  int hpos_ = kBarRest, vpos_ = kBarRest;
  bool resting_ = false;
  QCheckBox* autoFit_ = nullptr;
  QComboBox* zoomMode_ = nullptr;
};

}  // namespace zk::ui
