/*
 * Builds the bit-error graph display over the given area: sized like the area, the area added at
 * 0, 0, and enabled before it is returned.
 */
#include "views/tabs/rds/ber_graph.h"

#include "ui/display/custom_display.h"
#include "ui/display/graph_display.h"

namespace zk::views {

std::unique_ptr<ui::TGraphDisplay> MakeBERGraph(ui::TDisplayArea& area) {
  auto g = std::make_unique<ui::TGraphDisplay>();
  g->SetWidth(area.width());
  g->SetHeight(area.height());
  g->AddArea(&area, 0, 0);
  g->SetHStep(2);
  g->SetMargins(QMargins(2, 2, 2, 2));
  g->SetMaxVSteps(52);
  g->SetBG(0x1C3717);
  g->SetFG(0x00FF00);
  g->SetEnabled(true);
  return g;
}

}  // namespace zk::views
