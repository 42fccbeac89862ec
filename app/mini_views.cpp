#include "app/mini_views.h"

#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_main.h"
#include "watermark/gui/watermark_views.h"

namespace zk::app {

void AddMiniViews(TViewFactories& views) {
  views[static_cast<size_t>(smBandScan)] = FactoryOf<views::TsmdimBandScan>();
  views[static_cast<size_t>(smFFT)] = FactoryOf<views::TsmdimFFT>();
  views[static_cast<size_t>(smMPXHist)] = FactoryOf<views::TsmdimMPXHist>();
  views[static_cast<size_t>(smMPXPower)] = FactoryOf<views::TsmdimMPXPower>();
  views[static_cast<size_t>(smMultipath)] = FactoryOf<views::TsmdimMultipath>();
  views[static_cast<size_t>(smMain)] = FactoryOf<views::TsmdimMain>();
  views[static_cast<size_t>(smWatermark)] = FactoryOf<watermark::TsmdimWatermark>();
}

}  // namespace zk::app
