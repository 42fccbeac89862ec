/*
 * Applies a meter definition's look and data to a TLedMatrix32. A theme becomes a gutter width and
 * colour fading, and the widget's height or width becomes a cell count through FitCells.
 * ApplyVisualValue sets scale, colours, range and peak colours, and calls ApplyLedTheme for the
 * theme.
 */
#include "ui/controls/meter_setup.h"

#include <vector>

namespace zk::ui {

void ApplyLedTheme(TLedMatrix32& meter, TLedTheme theme) {
  switch (theme) {
    case TLedTheme::ltSemiSharp:
      meter.SetGutter(0);
      meter.SetColorFader(true);
      break;
    case TLedTheme::ltSemiClear:
      meter.SetGutter(1);
      meter.SetColorFader(false);
      break;
    case TLedTheme::ltClear:
      meter.SetGutter(0);
      meter.SetColorFader(false);
      break;
    case TLedTheme::ltSharp:
    // Any theme value not named above falls through to the ltSharp settings.
    default:
      meter.SetGutter(1);
      meter.SetColorFader(true);
      break;
  }
}

void FitLedMatrixRows(TLedMatrix32& meter, int minPitch, int maxPitch) {
  meter.SetNumCells(FitCells(meter.height(), minPitch, maxPitch));
}

void FitLedMatrixCols(TLedMatrix32& meter, int minPitch, int maxPitch) {
  meter.SetNumCells(FitCells(meter.width(), minPitch, maxPitch));
}

void ApplyVisualValue(TLedMatrix32& meter, const TVisualValueB& def) {
  meter.SetScaleStep(def.ScaleStep);
  meter.SetGridColor(def.LedGutColor);
  ApplyLedTheme(meter, def.LedTheme);
  // Marks() gives how many entries of ValMark and ColMark are used; both arrays must hold at least
  // that many, since the first n of each are copied out.
  const size_t n = def.Marks();
  meter.SetColorsAt(std::vector<double>(def.ValMark.begin(), def.ValMark.begin() + static_cast<std::ptrdiff_t>(n)),
                    std::vector<TColor>(def.ColMark.begin(), def.ColMark.begin() + static_cast<std::ptrdiff_t>(n)));
  meter.SetMin(def.MinValue);
  meter.SetMax(def.MaxValue);
  // When individual peaks are on, the two peak flags choose which peak colours apply.
  if (def.HasFlags(vvfIndividualPeaks)) {
    meter.SetIndividualPeakMinColor(def.HasFlags(vvfPeakMinColor));
    meter.SetIndividualPeakMaxColor(def.HasFlags(vvfPeakMaxColor));
    meter.SetPeakMinColor(def.PeakMinColor);
    meter.SetPeakMaxColor(def.PeakMaxColor);
  } else {
    meter.SetIndividualPeakMinColor(false);
    meter.SetIndividualPeakMaxColor(false);
  }
}

}  // namespace zk::ui
