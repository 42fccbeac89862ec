#include "app/tab_views.h"

#include "views/tabs/control/tab_control.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/main/tab_main.h"
#include "views/tabs/rds/tab_rds.h"

namespace zk::app {

void AddTabViews(TViewFactories& views) {
  views[static_cast<size_t>(tbControl)] = FactoryOf<views::TtbControl>();
  views[static_cast<size_t>(tbGraphs)] = FactoryOf<views::TtbGraphs>();
  views[static_cast<size_t>(tbMain)] = FactoryOf<views::TtbMain>();
  views[static_cast<size_t>(tbGPS)] = FactoryOf<views::TtbGPS>();
  views[static_cast<size_t>(tbRDS)] = FactoryOf<views::TtbRDS>();
}

}  // namespace zk::app
