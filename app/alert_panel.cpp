/*
 * Each tick counts how long the pointer has rested and flips the colour phase.
 */
#include "app/alert_panel.h"

namespace zk::app {

TAlertPanelBlink::State TAlertPanelBlink::Tick(bool pointerInside) {
  mouseOver_ = pointerInside ? mouseOver_ + 1 : 0;
  // While the pointer stays inside, the count runs 1 to 4 (hidden), then wraps to 0 (visible), so
  // one tick in five shows the panel.
  if (mouseOver_ == 5) mouseOver_ = 0;
  State s{mouseOver_ == 0, phase_ == 0};
  phase_ = phase_ == 0 ? 1 : 0;
  return s;
}

}  // namespace zk::app
