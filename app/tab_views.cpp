#include "app/tab_views.h"

#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "ui/frames/form_life.h"

namespace zk::app {

void TGraphsTab::AddRDSData(rds::TRDSDataCollector& c) { TtbGraphs::AddRDSData(c); }
void TMainTab::AddRDSData(rds::TRDSDataCollector& c) { TtbMain::AddRDSData(c); }
void TTunerStrip::AddRDSData(rds::TRDSDataCollector& c) { TtbControl::AddRDSData(c); }
void TGPSTab::AddGPSData(TGPSDataCollector& c) { TtbGPS::AddGPSData(c); }

namespace {
template <typename T>
TViewFactory FactoryOf() {
  return [](QWidget* parent, ui::ICustomZK2MainForm& mainForm) -> QWidget* {
    return ui::makeForm<T>(parent, &mainForm);
  };
}
}  // namespace

void AddTabViews(std::array<TViewFactory, kViewSlotCount>& views) {
  views[static_cast<size_t>(tbControl)] = FactoryOf<TTunerStrip>();
  views[static_cast<size_t>(tbGraphs)] = FactoryOf<TGraphsTab>();
  views[static_cast<size_t>(tbMain)] = FactoryOf<TMainTab>();
  views[static_cast<size_t>(tbGPS)] = FactoryOf<TGPSTab>();
}

}  // namespace zk::app
