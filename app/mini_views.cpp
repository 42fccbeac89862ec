/*
 * Fills the view factory table with the factory of each mini window. Each factory goes into the
 * index its slot value converts to, and the slots are independent of each other. All windows
 * except the watermark window come from the views namespace.
 */
#include "app/mini_views.h"

#include "views/mini/mini_band_scan.h"
#include "views/mini/mini_fft.h"
#include "views/mini/mini_gps.h"
#include "views/mini/mini_history.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_main.h"
#include "watermark/gui/watermark_views.h"
#include "views/mini/mini_monitor.h"
#include "views/mini/mini_mpx_cumul.h"
#include "views/mini/mini_stereo_qual.h"
#include "views/mini/mini_rds.h"

namespace zk::app {

// Each assignment replaces any factory the slot already held, so the order of the lines does not
// matter. A slot named here gets its mini window whatever a caller put there before, for example a
// tab view filler called earlier.
void AddMiniViews(TViewFactories& views) {
  views[static_cast<size_t>(smBandScan)] = FactoryOf<views::TsmdimBandScan>();
  views[static_cast<size_t>(smFFT)] = FactoryOf<views::TsmdimFFT>();
  views[static_cast<size_t>(smRDS)] = FactoryOf<views::TsmdimRDS>();
  views[static_cast<size_t>(smGPS)] = FactoryOf<views::TsmdimGPS>();
  views[static_cast<size_t>(smMPXHist)] = FactoryOf<views::TsmdimMPXHist>();
  views[static_cast<size_t>(smMPXPower)] = FactoryOf<views::TsmdimMPXPower>();
  views[static_cast<size_t>(smMultipath)] = FactoryOf<views::TsmdimMultipath>();
  views[static_cast<size_t>(smMain)] = FactoryOf<views::TsmdimMain>();
  views[static_cast<size_t>(smWatermark)] = FactoryOf<watermark::TsmdimWatermark>();
  views[static_cast<size_t>(smMPXCumul)] = FactoryOf<views::TsmdimMPXCumul>();
  views[static_cast<size_t>(smStereoQual)] = FactoryOf<views::TsmdimStereoQual>();
  views[static_cast<size_t>(smStereoMon)] = FactoryOf<views::TsmdimStereoMon>();
  views[static_cast<size_t>(smMPXMon)] = FactoryOf<views::TsmdimMPXMon>();
  views[static_cast<size_t>(smLoudness)] = FactoryOf<views::TsmdimLoudness>();
}

}  // namespace zk::app
