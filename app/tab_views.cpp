#include "app/tab_views.h"

#include "views/tabs/control/tab_control.h"
#include "views/tabs/fft/tab_fft.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/info/tab_device_info.h"
#include "views/tabs/main/tab_main.h"
#include "views/tabs/scope/tab_scope.h"

namespace zk::app {

void AddTabViews(TViewFactories& views) {
  views[static_cast<size_t>(tbControl)] = FactoryOf<views::TtbControl>();
  views[static_cast<size_t>(tbGraphs)] = FactoryOf<views::TtbGraphs>();
  views[static_cast<size_t>(tbFFT)] = FactoryOf<views::TtbFFT>();
  views[static_cast<size_t>(tbScope)] = FactoryOf<views::TtbScope>();
  views[static_cast<size_t>(tbMain)] = FactoryOf<views::TtbMain>();
  views[static_cast<size_t>(tbGPS)] = FactoryOf<views::TtbGPS>();
  views[static_cast<size_t>(tbDeviceInfo)] = FactoryOf<views::TtbDeviceInfo>();
}

}  // namespace zk::app
