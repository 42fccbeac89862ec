#pragma once
// The RF-level alert panel's tick: it blinks red/yellow, and a pointer resting
// on it hides it for four ticks out of five so the controls beneath stay
// reachable.
#include <QPoint>
#include <QSize>

namespace zk::app {

class TAlertPanelBlink {
 public:
  struct State {
    bool visible;
    bool redPanel;  // red panel with yellow caption; else the reverse
  };
  // One 500 ms tick; pointerInside: the pointer is within the panel (edges included).
  State Tick(bool pointerInside);
  int MouseOver() const { return mouseOver_; }
  int Phase() const { return phase_; }

 private:
  int mouseOver_ = 0;
  int phase_ = 0;
};

// The panel's top-left that centres it in the window's outer size.
inline QPoint CentredPanelPos(QSize window, QSize panel) {
  return {(window.width() - panel.width()) / 2, (window.height() - panel.height()) / 2};
}

}  // namespace zk::app
