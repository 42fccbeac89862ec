#include "app/mini_views.h"

#include "views/mini/mini_gps.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"
#include "views/mini/mini_rds.h"

namespace zk::app {

void AddMiniViews(TViewFactories& views) {
  views[static_cast<size_t>(smRDS)] = FactoryOf<views::TsmdimRDS>();
  views[static_cast<size_t>(smGPS)] = FactoryOf<views::TsmdimGPS>();
  views[static_cast<size_t>(smMPXHist)] = FactoryOf<views::TsmdimMPXHist>();
  views[static_cast<size_t>(smMPXPower)] = FactoryOf<views::TsmdimMPXPower>();
  views[static_cast<size_t>(smMultipath)] = FactoryOf<views::TsmdimMultipath>();
  views[static_cast<size_t>(smMain)] = FactoryOf<views::TsmdimMain>();
}

}  // namespace zk::app
