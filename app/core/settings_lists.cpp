/*
 * Carries out the settings dialog's list edits on working copies. Meter entries move by swapping
 * SubPos. Regions and presets are reordered by rebuilding a row vector and sending each row to the
 * front, last row first; most preset edits then renumber SubPos to match each item's index. Typed
 * numbers go through ReadTypedNumber and are scaled to thousandths. On OK, CollectVisualValues and
 * MergePresets carry the copies into the record.
 */
#include "app/core/settings_lists.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/datetime.h"

namespace zk::app {

namespace {

// Output longer than the 64-byte buffer is cut short by snprintf rather than overflowing it.
std::string Format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

// ---- Meter definitions ---------------------------------------------------

std::string ThresholdText(double value, const std::string& units) {
  // For example, 12.34 with "dB" gives "12.3 dB", and 5 gives "5.0 dB".
  return Format("%3.1f", value) + " " + units;
}

int MoveSignal(TVisualValueList& copies, int index, bool up) {
  const int n = static_cast<int>(copies.size());
  const int other = up ? index - 1 : index + 1;
  // Both the entry and its neighbour must lie inside the list; index 0 moving up gives other -1,
  // and 0 comes back unchanged.
  if (index < 0 || index >= n || other < 0 || other >= n) return index;
  auto& a = copies[static_cast<size_t>(index)];
  auto& b = copies[static_cast<size_t>(other)];
  // SubPos is swapped first and then the whole entries, so each position keeps its own SubPos
  // while the entries change places. A later sort by SubPos keeps the new order.
  std::swap(a.SubPos, b.SubPos);
  std::swap(a, b);
  return other;
}

std::optional<double> ReadTypedNumber(const std::string& text, char decimalSeparator) {
  std::string s;
  // Spaces are dropped and the given separator becomes a dot, so "1 234,5" with ',' reads as
  // 1234.5. A typed dot stays a dot.
  for (char c : text) {
    if (c == ' ') continue;
    s.push_back(c == decimalSeparator ? '.' : c);
  }
  if (s.empty()) return std::nullopt;
  const char* first = s.data();
  // from_chars takes a leading minus but not a plus, so one plus is stepped over.
  if (*first == '+') ++first;
  double v = 0;
  const auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
  // The whole text must be used and the value must be finite: "12abc", "inf" and "1e400" all give
  // nothing.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

void CollectVisualValues(const TVisualValueList& copies, TVisualValueList& record) {
  for (const auto& copy : copies) {
    TVisualValueB* target = FindVisualValue(&record, copy.ID);
    if (!target) continue;
    // DBID is saved before the whole definition is overwritten, so the record keeps the database
    // row it came from.
    const int32_t dbid = target->DBID;
    *target = copy;
    target->DBID = dbid;
  }
  SortVisualValues(record);
}

// ---- Presets -------------------------------------------------------------

void RenumberPresets(TPresetManager& m) {
  // Afterwards each SubPos equals its index: regions A, B, C get 0, 1, 2, and each region's
  // presets count again from 0.
  for (int i = 0; i < m.RegionCount(); ++i) {
    TPresetRegion* r = m.GetRegion(i);
    r->SubPos = i;
    for (int j = 0; j < r->PresetCount(); ++j) r->GetPreset(j)->SubPos = j;
  }
}

void ReorderRegions(TPresetManager& m, const std::vector<TPresetRegion*>& rows) {
  // Rows [C,A,B]: B goes to the front, then A, then C, leaving C, A, B. Rows the manager does not
  // hold are skipped.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (m.Contains(*it)) m.ExchangeRegion(*it, nullptr);
  RenumberPresets(m);
}

void ReorderPresets(TPresetRegion& region, const std::vector<TPreset*>& rows) {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (region.Contains(*it)) region.ExchangePreset(*it, nullptr);
  // Only this region's presets are renumbered; other regions keep their SubPos.
  for (int j = 0; j < region.PresetCount(); ++j) region.GetPreset(j)->SubPos = j;
}

namespace {

template <class T>
bool MoveRow(std::vector<T*>& rows, int from, int to) {
  const int n = static_cast<int>(rows.size());
  // With [A,B,C,D], moving from 1 to 3 erases B to give [A,C,D], then inserts it at 3 to give
  // [A,C,D,B].
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return false;
  T* item = rows[static_cast<size_t>(from)];
  rows.erase(rows.begin() + from);
  rows.insert(rows.begin() + to, item);
  return true;
}

std::vector<TPresetRegion*> RegionRows(const TPresetManager& m) {
  std::vector<TPresetRegion*> rows;
  for (int i = 0; i < m.RegionCount(); ++i) rows.push_back(m.GetRegion(i));
  return rows;
}

std::vector<TPreset*> PresetRows(const TPresetRegion& r) {
  std::vector<TPreset*> rows;
  for (int i = 0; i < r.PresetCount(); ++i) rows.push_back(r.GetPreset(i));
  return rows;
}

}  // namespace

// The rows are built from the current order, one is moved, and the manager is then reordered to
// match and renumbered.
bool MoveRegionRow(TPresetManager& m, int from, int to) {
  auto rows = RegionRows(m);
  if (!MoveRow(rows, from, to)) return false;
  ReorderRegions(m, rows);
  return true;
}

bool MovePresetRow(TPresetRegion& region, int from, int to) {
  auto rows = PresetRows(region);
  if (!MoveRow(rows, from, to)) return false;
  ReorderPresets(region, rows);
  return true;
}

bool DeleteRegionRow(TPresetManager& m, int row) {
  TPresetRegion* r = m.GetRegion(row);
  // A missing row or the region with ID 1 is refused.
  if (!r || r->ID == 1) return false;
  // The selection is checked before DelRegion, so r is not used after the deletion.
  const bool wasSelected = m.SelectedRegion() == r;
  m.DelRegion(r);
  if (wasSelected) m.SetSelectedRegion(m.FindRegionByID(1));
  RenumberPresets(m);
  return true;
}

bool DeletePresetRow(TPresetManager& m, int row) {
  // The row indexes the selected region's presets, as the grid shows them.
  TPresetRegion* r = m.SelectedRegion();
  TPreset* p = r ? r->GetPreset(row) : nullptr;
  if (!p) return false;
  m.DelPreset(p);
  RenumberPresets(m);
  return true;
}

int AddRegionRow(TPresetManager& m) {
  // Renumbering first keeps SubPos in step with rows: with three regions, the new one gets row 3
  // and the name "Region 4".
  RenumberPresets(m);
  const int row = m.RegionCount();
  TPresetRegion* r = m.AddRegion(-1, row, "Region " + std::to_string(row + 1));
  m.SetSelectedRegion(r);
  return row;
}

int AddPresetRow(TPresetManager& m) {
  TPresetRegion* r = m.SelectedRegion();
  if (!r) return -1;
  RenumberPresets(m);
  // Two presets give row 2 and the name "Preset 3".
  const int row = r->PresetCount();
  r->NewPreset(-1, "Preset " + std::to_string(row + 1), row, r->FindFirstFreeFreq(87000, 100));
  return row;
}

void ClearPresetRows(TPresetManager& m) {
  TPresetRegion* r = m.SelectedRegion();
  if (!r) return;
  while (r->PresetCount() > 0) m.DelPreset(r->GetPreset(r->PresetCount() - 1));
}

void ClearRegionRows(TPresetManager& m) {
  // The name is read before Clear, which also empties region 1; it is then added again with ID 1
  // at position 0.
  const TPresetRegion* first = m.FindRegionByID(1);
  const std::string name = first ? first->Name : "Region 1";
  m.Clear();
  m.SetSelectedRegion(m.AddRegion(1, 0, name));
}

std::string DuplicateFreqMessage(double mhz) { return Format("Frequency %.2f MHz already exists", mhz); }

std::optional<std::string> EditPresetFreq(TPresetManager& m, int row, double mhz) {
  TPresetRegion* r = m.SelectedRegion();
  TPreset* p = r ? r->GetPreset(row) : nullptr;
  if (!p) return std::nullopt;
  // MHz is rounded to the nearest whole kHz, so 98.1 gives 98100.
  const int32_t khz = static_cast<int32_t>(std::llround(mhz * 1000.0));
  for (int i = 0; i < r->PresetCount(); ++i)
    if (r->GetPreset(i) != p && r->GetPreset(i)->Freq == khz) return DuplicateFreqMessage(khz / 1000.0);
  p->Freq = khz;
  return std::nullopt;
}

std::string PresetExportFileName(DateTime now) { return "Zentrik_Presets_" + FileNameStamp(now) + ".xml"; }

int32_t MergePresets(TPresetManager& copy, TPresetManager& r) {
  // The copy is renumbered so the SubPos values carried into r follow the grid order.
  RenumberPresets(copy);
  // 1. What the copy no longer has goes, regions first.
  std::vector<TPresetRegion*> goneRegions;
  std::vector<TPreset*> gonePresets;
  for (int i = 0; i < r.RegionCount(); ++i) {
    TPresetRegion* rr = r.GetRegion(i);
    // A gone region's presets are not collected one by one; only the region itself is passed to
    // DelRegion.
    if (!copy.FindRegionByID(rr->ID)) {
      goneRegions.push_back(rr);
      continue;
    }
    for (int j = 0; j < rr->PresetCount(); ++j)
      if (!copy.FindPresetByID(rr->GetPreset(j)->ID)) gonePresets.push_back(rr->GetPreset(j));
  }
  // Deletions happen after the walk, since deleting during an index walk would shift the later
  // entries.
  for (TPresetRegion* g : goneRegions) r.DelRegion(g);
  for (TPreset* g : gonePresets) r.DelPreset(g);

  // 2. Regions by ID; new ones take the ID the record's add event gave.
  std::vector<std::pair<TPresetRegion*, TPresetRegion*>> regions;  // copy's, record's
  for (int i = 0; i < copy.RegionCount(); ++i) {
    TPresetRegion* c = copy.GetRegion(i);
    TPresetRegion* target = r.SaveRegion(c->SubPos, c->Name, c->ID);
    // A region SaveRegion does not return is left out of the pairs, so its presets are neither
    // updated nor saved.
    if (!target) continue;
    c->ID = target->ID;
    regions.emplace_back(c, target);
  }
  // 3. Stored presets are updated in place by ID, moved into their region if
  // needed, before any new preset is saved: saving by frequency would
  // otherwise find a preset whose frequency is about to change.
  for (auto [c, target] : regions) {
    for (int j = 0; j < c->PresetCount(); ++j) {
      const TPreset* p = c->GetPreset(j);
      TPreset* stored = r.FindPresetByID(p->ID);
      if (!stored) continue;
      stored->Freq = p->Freq;
      stored->SubPos = p->SubPos;
      stored->Name = p->Name;
      // A preset that moved to another region is added to its new one; a preset that stayed is
      // only re-sorted after its SubPos change.
      if (stored->Owner() != target) target->AddPreset(stored);
      else target->SortPresets();
      // The fields above were set directly, outside r's editing operations, so OnPresetUpdate
      // reports the change.
      if (r.OnPresetUpdate) r.OnPresetUpdate(*stored);
    }
  }
  // 4. The new presets.
  for (auto [c, target] : regions) {
    for (int j = 0; j < c->PresetCount(); ++j) {
      TPreset* p = c->GetPreset(j);
      // Presets found by ID were handled in step 3. The rest are saved, and the copy takes the ID
      // that SavePreset returns.
      if (r.FindPresetByID(p->ID)) continue;
      if (TPreset* saved = r.SavePreset(p->Freq, p->SubPos, p->Name, target)) p->ID = saved->ID;
    }
  }
  const TPresetRegion* sel = copy.SelectedRegion();
  return sel ? sel->ID : -1;
}

// ---- Antenna profiles ----------------------------------------------------

int32_t FactorCellFreq(const std::string& text, char decimalSeparator) {
  const auto v = ReadTypedNumber(text, decimalSeparator);
  // Values beyond ±1e6 are refused before scaling, so 1e6 × 1000 = 1e9 still fits int32. "98,5"
  // with ',' gives 98500.
  if (!v || std::fabs(*v) > 1e6) return 87000;
  return static_cast<int32_t>(std::llround(*v * 1000.0));
}

int32_t FactorCellFactor(const std::string& text, char decimalSeparator) {
  const auto v = ReadTypedNumber(text, decimalSeparator);
  if (!v || std::fabs(*v) > 1e6) return 0;
  // "-2,345" with ',' gives -2345 thousandths of a dB.
  return static_cast<int32_t>(std::llround(*v * 1000.0));
}

int MoveProfile(TAntennaManager& m, int index, bool up) {
  const int other = up ? index - 1 : index + 1;
  TAntenna* a = m.GetAntenna(index);
  TAntenna* b = m.GetAntenna(other);
  // If either profile is missing, the index comes back unchanged.
  if (!a || !b) return index;
  m.Exchange(a, b);
  return other;
}

int ProfileRowAfterRefill(const TAntennaManager& m, int32_t rememberedID) {
  for (int i = 0; i < m.Count(); ++i)
    if (m.GetAntenna(i)->ID() == rememberedID) return i;
  return m.Count() > 0 ? 0 : -1;
}

std::vector<int32_t> CalibrationEntries(const TAntennaManager& m) {
  // Entry 0 stands for "None", so profile i sits at entry i+1, which is what CalibrationIndex
  // returns.
  std::vector<int32_t> ids{0};
  for (int i = 0; i < m.Count(); ++i) ids.push_back(m.GetAntenna(i)->ID());
  return ids;
}

int CalibrationIndex(const TAntennaManager& m, int32_t profileID) {
  for (int i = 0; i < m.Count(); ++i)
    if (m.GetAntenna(i)->ID() == profileID) return i + 1;
  return 0;
}

int32_t CalibrationProfileID(const TAntennaManager& m, int32_t chosenID) {
  // An ID of 0 or below is never looked up, and an ID no profile holds gives 0.
  const TAntenna* a = chosenID > 0 ? m.GetAntennaByID(chosenID) : nullptr;
  return a ? a->ID() : 0;
}

std::vector<TCurvePoint> ProfileCurve(const TAntenna& a) {
  if (a.isFlat) return {{64, a.FlatFactor}, {108, a.FlatFactor}};
  std::vector<TCurvePoint> c;
  // Both ends are computed by CalcRFStrength. The points between are stored in kHz and thousandths
  // of a dB, so (98000, -2500) becomes (98.0, -2.5).
  c.push_back({64, a.CalcRFStrength(64000)});
  for (int i = 0; i < a.PointCount(); ++i) {
    const TFactorPoint* p = a.GetFactorPoint(i);
    c.push_back({p->Freq / 1000.0, p->Factor / 1000.0});
  }
  c.push_back({108, a.CalcRFStrength(108000)});
  return c;
}

double ProfileFactorAt(const TAntenna& a, double mhz) {
  if (a.isFlat) return a.FlatFactor;
  // MHz is cut toward zero to kHz here, not rounded as in EditPresetFreq.
  return a.CalcRFStrength(static_cast<int32_t>(mhz * 1000.0));
}

std::string FactorReadout(double mhz, double db) {
  char buf[96];
  // For example, 98.1 and -2.5 give "Freq:98.10 MHz, Factor:-2.50 dB/m".
  std::snprintf(buf, sizeof buf, "Freq:%.2f MHz, Factor:%.2f dB/m", mhz, db);
  return buf;
}

}  // namespace zk::app
