#pragma once
// Setting an LED bar meter up: its look from an LED theme, its cell count
// from its size, and everything a meter definition says about it. Every view
// goes through these, so meters look the same everywhere.
#include "core/enums.h"
#include "data/meters/visual_value.h"
#include "ui/controls/led_matrix.h"

namespace zk::ui {

// Gutter and ColorFader of a theme: ltSharp 1/on, ltSemiSharp 0/on,
// ltSemiClear 1/off, ltClear 0/off; unknown values as ltSharp.
void ApplyLedTheme(TLedMatrix32& meter, TLedTheme theme);

// NumCells from the meter's height (rows) or width (cols), see FitCells.
void FitLedMatrixRows(TLedMatrix32& meter, int minPitch, int maxPitch);
void FitLedMatrixCols(TLedMatrix32& meter, int minPitch, int maxPitch);

// Scale step, gutter colour, theme, colour ranges, range and peak colours
// of a definition.
void ApplyVisualValue(TLedMatrix32& meter, const TVisualValueB& def);

}  // namespace zk::ui
