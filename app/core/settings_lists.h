#pragma once
// The editing rules of the settings dialog's three list pages (meter
// definitions, presets, antenna profiles) as plain functions over the
// dialog's working copies, so the widgets only show the copies and call these.
// Nothing here touches the record's live objects except the Collect and
// Merge functions, which run on OK.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/meters/thresholds.h"
#include "data/meters/visual_value.h"
#include "data/settings/antenna.h"
#include "data/settings/presets.h"

namespace zk::app {

// ---- Meter definitions ---------------------------------------------------

// The text of a mark's entry: "%3.1f %s" of its value and the units.
std::string ThresholdText(double value, const std::string& units);
// Swaps entry `index` with the one above (up) or below, and their SubPos.
// Returns the entry's new index (unchanged at either end or outside).
int MoveSignal(TVisualValueList& copies, int index, bool up);
// A number typed in an edit, read with the platform's decimal separator (a
// dot is accepted too); nothing for text that is not a number.
std::optional<double> ReadTypedNumber(const std::string& text, char decimalSeparator);
// On OK: each copy goes into the record's definition with the same ID,
// whose DBID stays; definitions without a copy are left; then the record's
// list is sorted by SubPos.
void CollectVisualValues(const TVisualValueList& copies, TVisualValueList& record);

// ---- Presets -------------------------------------------------------------

// The dialog keeps the rows of each grid in the manager's order, so a row
// index is a region's (or the selected region's preset's) index.
// SubPos of every region and of every preset of every region = its index.
void RenumberPresets(TPresetManager& m);
// The manager's order follows the rows: every row from the last to the first
// goes to the front. Rows not of the manager are skipped.
void ReorderRegions(TPresetManager& m, const std::vector<TPresetRegion*>& rows);
void ReorderPresets(TPresetRegion& region, const std::vector<TPreset*>& rows);
// A row moved from one place to another (icon 1000/1001, a dropped row);
// returns false when the places are equal or outside the rows.
bool MoveRegionRow(TPresetManager& m, int from, int to);
bool MovePresetRow(TPresetRegion& region, int from, int to);
// Icon 1002 on a region row: the default region (ID 1) stays; a deleted
// selected region hands the selection to region 1. False when nothing went.
bool DeleteRegionRow(TPresetManager& m, int row);
bool DeletePresetRow(TPresetManager& m, int row);  // in the selected region
// "Add Region": "Region <n>" at the end, selected. Returns its row.
int AddRegionRow(TPresetManager& m);
// "Add Preset" in the selected region: the first free frequency from
// 87000 kHz in 100 kHz steps, "Preset <n>". -1 without a selected region.
int AddPresetRow(TPresetManager& m);
void ClearPresetRows(TPresetManager& m);
// Empties the manager but for region 1 (its name kept, "Region 1" when it
// was missing), which is selected.
void ClearRegionRows(TPresetManager& m);
// A typed frequency for preset `row` of the selected region: refused (the
// message returned) when another preset of the region holds it.
std::optional<std::string> EditPresetFreq(TPresetManager& m, int row, double mhz);
// "Frequency %.2f MHz already exists".
std::string DuplicateFreqMessage(double mhz);
// "Zentrik_Presets_" + stamp + ".xml".
std::string PresetExportFileName(DateTime now);
// On OK: the record's manager r takes the working copy's regions and presets
// through its editing operations, so its events store every change. Regions
// and presets are matched by ID; presets with ID -1 are added. The copy's new
// regions and presets take the IDs r gave them. Returns the ID of the copy's
// selected region (for ActivePresetRegionID), -1 without one.
int32_t MergePresets(TPresetManager& copy, TPresetManager& r);

// ---- Antenna profiles ----------------------------------------------------

// Typed grid cells: the nearest whole kHz (87000 when the cell does not read
// as a number) and the nearest thousandth of a dB (0 when it does not).
int32_t FactorCellFreq(const std::string& text, char decimalSeparator);
int32_t FactorCellFactor(const std::string& text, char decimalSeparator);
// Swaps profile `index` with its neighbour; returns its new index.
int MoveProfile(TAntennaManager& m, int index, bool up);
// The profile list's row after a refill: the profile with the remembered ID,
// else the first; -1 without profiles.
int ProfileRowAfterRefill(const TAntennaManager& m, int32_t rememberedID);
// The calibration list: "None" and then every profile's ID; the entry of the
// profile with that ID, 0 ("None") when no profile has it.
std::vector<int32_t> CalibrationEntries(const TAntennaManager& m);
int CalibrationIndex(const TAntennaManager& m, int32_t profileID);
// What OK stores for the chosen entry: the profile's ID, 0 for "None" or a
// profile that is gone.
int32_t CalibrationProfileID(const TAntennaManager& m, int32_t chosenID);
// A curve in MHz against dB: flat (64, f), (108, f); else the factor at
// 64 MHz, each point, the factor at 108 MHz.
struct TCurvePoint {
  double mhz, db;
};
std::vector<TCurvePoint> ProfileCurve(const TAntenna& a);
// The factor at a cursor position in MHz.
double ProfileFactorAt(const TAntenna& a, double mhz);
// "Freq:%.2f MHz, Factor:%.2f dB/m".
std::string FactorReadout(double mhz, double db);

}  // namespace zk::app
