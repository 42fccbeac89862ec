// The editing rules of the settings dialog's list pages on working copies:
// meter thresholds and order, preset rows and the merge on OK (also through
// a temporary embedded database), antenna profile order and the calibration
// choice.
#include <gtest/gtest.h>

#include <QDomDocument>

#include "app/core/settings_lists.h"
#include "app/core/settings_store.h"
#include "storage/db/db_records.h"
#include "storage/test_db_util.h"

namespace zk::app {
namespace {

// ---- Meter definitions ---------------------------------------------------

TEST(SettingsLists, ThresholdsAddUpToTheLimitAndDeleteKeepsTheOrder) {
  // MinValue seeds each added threshold, so after 32 adds the last mark is −20 with the default
  // colour.
  TVisualValueB v;
  v.MinValue = -20;
  for (int i = 0; i < kMaxThresholds; ++i) ASSERT_TRUE(AddThreshold(v)) << i;
  EXPECT_EQ(v.MarkCount, 32);
  EXPECT_EQ(v.ValMark[31], -20);
  EXPECT_EQ(v.ColMark[31], 0x0000FFu);
  const TVisualValueB full = v;
  // A full list refuses the add and is left exactly as it was.
  EXPECT_FALSE(AddThreshold(v));
  EXPECT_EQ(v, full);
  EXPECT_EQ(MaxThresholdsMessage(), "Maximum Allowed Thresholds is 32");

  TVisualValueB three;
  three.MarkCount = 3;
  three.ValMark = {1, 2, 3};
  three.ColMark = {10, 20, 30};
  // Indexes outside 0..MarkCount−1 are ignored.
  DeleteThreshold(three, 5);  // outside: nothing
  EXPECT_EQ(three.MarkCount, 3);
  // Deleting index 1 shifts the later value and colour down one place and lowers MarkCount.
  DeleteThreshold(three, 1);
  ASSERT_EQ(three.MarkCount, 2);
  EXPECT_EQ(three.ValMark[0], 1);
  EXPECT_EQ(three.ValMark[1], 3);
  EXPECT_EQ(three.ColMark[1], 30u);
  // Values are printed with one decimal, a space and the unit.
  EXPECT_EQ(ThresholdText(3, "dBuV"), "3.0 dBuV");
}

// Builds three definitions with IDs 100–102, SubPos equal to the index and DBIDs 50–52, so moves
// and merges can be traced.
TVisualValueList ListsThreeDefinitions() {
  TVisualValueList l(3);
  for (int i = 0; i < 3; ++i) {
    l[size_t(i)].ID = 100 + i;
    l[size_t(i)].SubPos = i;
    l[size_t(i)].DBID = 50 + i;
  }
  return l;
}

TEST(SettingsLists, SignalsMoveBySwappingSubPosAndStopAtTheEnds) {
  TVisualValueList l = ListsThreeDefinitions();
  const TVisualValueList before = l;
  // MoveSignal returns the definition's new index, and true moves toward index 0. A move past
  // either end returns the same index and changes nothing.
  EXPECT_EQ(MoveSignal(l, 0, true), 0);
  EXPECT_EQ(MoveSignal(l, 2, false), 2);
  EXPECT_EQ(l, before);
  // A move swaps the two entries and their SubPos values, so SubPos stays equal to the index.
  EXPECT_EQ(MoveSignal(l, 2, true), 1);
  EXPECT_EQ(l[1].ID, 102);
  EXPECT_EQ(l[1].SubPos, 1);
  EXPECT_EQ(l[2].ID, 101);
  EXPECT_EQ(l[2].SubPos, 2);
}

TEST(SettingsLists, CollectKeepsDBIDsSortsAndLeavesDefinitionsWithoutACopy) {
  TVisualValueList record = ListsThreeDefinitions();
  record.push_back({});
  record.back().ID = 200;
  record.back().SubPos = 9;
  record.back().DBID = 77;
  // This record definition has no matching copy and must come through Collect unchanged.
  const TVisualValueB untouched = record.back();

  // The copies: the built-in style (no DBIDs), the first moved to the end,
  // one edited field.
  TVisualValueList copies = ListsThreeDefinitions();
  // Copies carry no DBIDs, so Collect must take them from the record by ID.
  for (auto& c : copies) c.DBID = -1;
  // Two downward moves carry ID 100 from index 0 to index 2, giving the order 101, 102, 100.
  MoveSignal(copies, 0, false);
  MoveSignal(copies, 1, false);
  copies[0].ScaleStep = 2.5;  // ID 101
  // Collect matches copies to record entries by ID and takes the copy's fields and SubPos while
  // keeping the record's DBID. It then sorts by SubPos, so ID 200 with SubPos 9 comes last.
  CollectVisualValues(copies, record);
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[0].ID, 101);
  EXPECT_EQ(record[0].DBID, 51);
  EXPECT_EQ(record[0].ScaleStep, 2.5);
  EXPECT_EQ(record[1].ID, 102);
  EXPECT_EQ(record[1].DBID, 52);
  EXPECT_EQ(record[2].ID, 100);
  EXPECT_EQ(record[2].DBID, 50);
  EXPECT_EQ(record[2].SubPos, 2);
  EXPECT_EQ(record[3], untouched);
}

TEST(SettingsLists, TypedNumbers) {
  // The second argument is the decimal separator the text is read with.
  EXPECT_EQ(ReadTypedNumber("2,5", ','), 2.5);
  EXPECT_EQ(ReadTypedNumber("2.5", '.'), 2.5);
  EXPECT_EQ(ReadTypedNumber("-1", '.'), -1);
  // Empty, blank, non-numeric, doubled-separator, out-of-range and NaN text all give no value.
  for (const char* bad : {"", " ", "abc", "1.2.3", "1e999", "nan"})
    EXPECT_FALSE(ReadTypedNumber(bad, '.').has_value()) << bad;
}

// ---- Presets -------------------------------------------------------------

// Region 1 "Home" (87.0, 87.1, 95.0), region 2 "Trip" (99.0).
void ListsFillPresets(TPresetManager& m) {
  // Explicit IDs and SubPos make ListsDump output predictable, and Home ends up selected.
  TPresetRegion* home = m.AddRegion(1, 0, "Home");
  m.AddPreset(10, 0, "A", 87000, home);
  m.AddPreset(11, 1, "B", 87100, home);
  m.AddPreset(12, 2, "C", 95000, home);
  TPresetRegion* trip = m.AddRegion(2, 1, "Trip");
  m.AddPreset(20, 0, "T", 99000, trip);
  m.SetSelectedRegion(home);
}

// Flattens the manager to one string so a whole layout compares in one assertion. Each region
// appears as ID@SubPos:Name, followed by its presets as ID@SubPos=Freq:Name in brackets.
std::string ListsDump(const TPresetManager& m) {
  std::string s;
  for (int i = 0; i < m.RegionCount(); ++i) {
    const TPresetRegion* r = m.GetRegion(i);
    s += std::to_string(r->ID) + "@" + std::to_string(r->SubPos) + ":" + r->Name + "[";
    for (int j = 0; j < r->PresetCount(); ++j) {
      const TPreset* p = r->GetPreset(j);
      s += std::to_string(p->ID) + "@" + std::to_string(p->SubPos) + "=" + std::to_string(p->Freq) + ":" +
           p->Name + " ";
    }
    s += "]";
  }
  return s;
}

TEST(SettingsLists, PresetRowsAddDeleteAndMove) {
  TPresetManager m;
  ListsFillPresets(m);
  // Row 0 is region ID 1, which the delete refuses.
  EXPECT_FALSE(DeleteRegionRow(m, 0));  // region 1 stays
  EXPECT_EQ(m.RegionCount(), 2);
  // The new preset goes to row 3 with ID −1 (not yet stored) and is named after its row count. It
  // gets 87200 kHz, next to 87000 and 87100, which the region already holds.
  EXPECT_EQ(AddPresetRow(m), 3);
  EXPECT_EQ(m.SelectedRegion()->GetPreset(3)->Freq, 87200);
  EXPECT_EQ(m.SelectedRegion()->GetPreset(3)->Name, "Preset 4");
  EXPECT_EQ(m.SelectedRegion()->GetPreset(3)->ID, -1);

  // Row 0 dropped two rows down; icon moves past either end do nothing.
  EXPECT_TRUE(MovePresetRow(*m.SelectedRegion(), 0, 2));
  EXPECT_FALSE(MovePresetRow(*m.SelectedRegion(), 0, -1));
  EXPECT_FALSE(MovePresetRow(*m.SelectedRegion(), 3, 4));
  // After each move, SubPos is renumbered to the new row order.
  EXPECT_EQ(ListsDump(m), "1@0:Home[11@0=87100:B 12@1=95000:C 10@2=87000:A -1@3=87200:Preset 4 ]2@1:Trip[20@0=99000:T ]");
  EXPECT_TRUE(MoveRegionRow(m, 1, 0));
  EXPECT_EQ(m.GetRegion(0)->ID, 2);
  EXPECT_EQ(m.GetRegion(0)->SubPos, 0);

  // Deleting the selected region selects region 1.
  m.SetSelectedRegion(m.FindRegionByID(2));
  // The deleted region was selected, so the selection falls back to region ID 1, and the remaining
  // row's SubPos becomes 0.
  EXPECT_TRUE(DeleteRegionRow(m, 0));
  EXPECT_EQ(m.SelectedRegion()->ID, 1);
  EXPECT_EQ(m.GetRegion(0)->SubPos, 0);

  // The new region is named after the resulting count and selected, so the next AddPresetRow
  // targets it. In an empty region the first frequency is 87000.
  EXPECT_EQ(AddRegionRow(m), 1);
  EXPECT_EQ(m.SelectedRegion()->Name, "Region 2");
  EXPECT_EQ(m.SelectedRegion()->ID, -1);
  EXPECT_EQ(AddPresetRow(m), 0);
  EXPECT_EQ(m.SelectedRegion()->GetPreset(0)->Freq, 87000);
  ClearPresetRows(m);
  EXPECT_EQ(m.SelectedRegion()->PresetCount(), 0);
  EXPECT_FALSE(DeletePresetRow(m, 0));  // an empty grid: nothing

  TPresetManager none;
  // With no selected region no preset can be added, and −1 is returned.
  EXPECT_EQ(AddPresetRow(none), -1);
  // Region 1 exists afterwards, created as "Region 1" when missing.
  ClearRegionRows(none);  // no default region: re-created
  EXPECT_EQ(ListsDump(none), "1@0:Region 1[]");
  EXPECT_EQ(none.SelectedRegion()->ID, 1);
}

TEST(SettingsLists, DuplicateFrequenciesAreRefusedOnlyWithinTheRegion) {
  TPresetManager m;
  ListsFillPresets(m);
  // Frequencies are edited in MHz. Here 87.1 is held by another preset in the selected region, so
  // the edit is refused with a message and the old value is kept.
  auto msg = EditPresetFreq(m, 0, 87.1);
  ASSERT_TRUE(msg.has_value());
  EXPECT_EQ(*msg, "Frequency 87.10 MHz already exists");
  EXPECT_EQ(m.SelectedRegion()->GetPreset(0)->Freq, 87000);
  EXPECT_FALSE(EditPresetFreq(m, 0, 99.0).has_value());  // held only in "Trip"
  EXPECT_EQ(m.SelectedRegion()->GetPreset(0)->Freq, 99000);
  EXPECT_FALSE(EditPresetFreq(m, 0, 64.1).has_value());
  // 64.1 × 1000 is inexact in binary, so the value is rounded to the nearest kHz rather than
  // truncated.
  EXPECT_EQ(m.SelectedRegion()->GetPreset(0)->Freq, 64100);  // nearest kHz
  // The file name takes day, month, year, then hour, minute, second and milliseconds, each
  // zero-padded.
  EXPECT_EQ(PresetExportFileName(EncodeDateTime(2026, 12, 14, 8, 5, 3, 7)),
            "Zentrik_Presets_14122026_080503_007.xml");
}

// The record's manager with every event recorded and IDs handed out as a
// store would.
struct ListsRecordedPresets {
  TPresetManager r;
  std::vector<std::string> events;
  int32_t nextID = 100;
  // Each add callback hands out the next ID from 100, so rows created by a merge can be told apart
  // from the seeded ones.
  ListsRecordedPresets() {
    ListsFillPresets(r);
    r.OnRegionAdd = [this](TPresetRegion& x) {
      x.ID = nextID++;
      events.push_back("region+" + x.Name);
    };
    r.OnRegionUpdate = [this](TPresetRegion& x) { events.push_back("region=" + x.Name); };
    r.OnRegionDel = [this](TPresetRegion& x) { events.push_back("region-" + x.Name); };
    r.OnPresetAdd = [this](TPreset& x) {
      x.ID = nextID++;
      events.push_back("preset+" + x.Name);
    };
    r.OnPresetUpdate = [this](TPreset& x) { events.push_back("preset=" + x.Name); };
    r.OnPresetDel = [this](TPreset& x) { events.push_back("preset-" + x.Name); };
  }
};

TEST(SettingsLists, MergeUpdatesByIDSoSwappedFrequenciesKeepIDsAndNames) {
  ListsRecordedPresets rec;
  TPresetManager copy;
  // The edits are made on a copy of the record, then merged back.
  copy.Assign(rec.r);
  TPresetRegion* home = copy.SelectedRegion();
  // A and B swap frequencies; C is renamed; a new preset and a new region.
  home->GetPreset(0)->Freq = 87100;
  home->GetPreset(1)->Freq = 87000;
  home->GetPreset(2)->Name = "Cee";
  // The new preset lands at 87.2 MHz. AddRegionRow then selects the new "Region 3", so the next
  // AddPresetRow fills that region.
  AddPresetRow(copy);  // 87.2 MHz
  AddRegionRow(copy);
  AddPresetRow(copy);
  // MergePresets returns the selected region's ID after the merge. The new region got its ID from
  // OnRegionAdd, so it is at least 100.
  const int32_t active = MergePresets(copy, rec.r);
  EXPECT_EQ(active, copy.SelectedRegion()->ID);
  EXPECT_GE(active, 100);
  EXPECT_EQ(ListsDump(rec.r), ListsDump(copy));
  // Presets are matched by ID, not by frequency, so A and B keep their names and take each other's
  // frequencies.
  const TPreset* a = rec.r.FindPresetByID(10);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Name, "A");
  EXPECT_EQ(a->Freq, 87100);
  EXPECT_EQ(rec.r.FindPresetByID(11)->Name, "B");
  EXPECT_EQ(rec.r.FindPresetByID(11)->Freq, 87000);
  EXPECT_EQ(rec.r.FindPresetByID(12)->Name, "Cee");
  EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "preset+Preset 4"), rec.events.end());
  EXPECT_NE(std::find(rec.events.begin(), rec.events.end(), "region+Region 3"), rec.events.end());
  // Character 6 follows "preset" or "region" in every event, so a '-' there marks a deletion, and
  // none are expected.
  EXPECT_EQ(std::count_if(rec.events.begin(), rec.events.end(), [](auto& e) { return e[6] == '-'; }), 0);
}

TEST(SettingsLists, MergeAfterClearRegionsDeletesEverythingButRegionOne) {
  ListsRecordedPresets rec;
  TPresetManager copy;
  copy.Assign(rec.r);
  ClearRegionRows(copy);
  MergePresets(copy, rec.r);
  // Region 1 survives, emptied of presets.
  EXPECT_EQ(ListsDump(rec.r), "1@0:Home[]");
  std::vector<std::string> dels;
  for (const auto& e : rec.events)
    if (e.find('-') != std::string::npos) dels.push_back(e);
  // Trip's preset is deleted before Trip itself, then Home's presets in row order, while Home
  // remains.
  EXPECT_EQ(dels, (std::vector<std::string>{"preset-T", "region-Trip", "preset-A", "preset-B", "preset-C"}));
}

TEST(SettingsLists, ExportedPresetsReimportToTheSameRegionsAndPresets) {
  TPresetManager m;
  ListsFillPresets(m);
  // Only names and frequencies are compared after reimport, not IDs.
  const std::string xml = PresetsToXML(m);
  TPresetManager back;
  ASSERT_TRUE(PresetsFromXML(back, {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()}).ok);
  ASSERT_EQ(back.RegionCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const TPresetRegion* r = back.GetRegion(i);
    const TPresetRegion* o = m.GetRegion(i);
    EXPECT_EQ(r->Name, o->Name);
    ASSERT_EQ(r->PresetCount(), o->PresetCount());
    for (int j = 0; j < r->PresetCount(); ++j) {
      EXPECT_EQ(r->GetPreset(j)->Freq, o->GetPreset(j)->Freq);
      EXPECT_EQ(r->GetPreset(j)->Name, o->GetPreset(j)->Name);
    }
  }
  // A damaged file changes nothing.
  const std::string bad = xml.substr(0, xml.size() / 2);
  const std::string before = ListsDump(back);
  EXPECT_FALSE(PresetsFromXML(back, {reinterpret_cast<const uint8_t*>(bad.data()), bad.size()}).ok);
  EXPECT_EQ(ListsDump(back), before);
}

class SettingsListsDb : public db::testing::DbFolderTest {};

TEST_F(SettingsListsDb, ClearRegionsThenOkLeavesRegionOneInTheDatabase) {
  auto m = seededModule();
  m->OpenDB();
  // A fixed clock and a log sink that drops its messages.
  TSettingsStore::Options options{[] { return DateTime(46370.5); }, [](const std::string&) {}};
  {
    // The inner scope ends the first store and the live manager before the rows are counted.
    TSettingsStore store(*m, options);
    TPresetManager live;
    store.LoadPresets(live);
    TPresetRegion* home = live.GetRegion(0);
    ASSERT_EQ(home->ID, 1);
    live.SavePreset(88000, 0, "P", home);
    TPresetRegion* extra = live.SaveRegion(1, "Extra", -1);
    live.SavePreset(90000, 0, "Q", extra);
    // The seeded region 1 plus Extra.
    ASSERT_EQ(db::testing::countRows(*m, "PRESETREGIONS"), 2);

    TPresetManager copy;
    copy.Assign(live);
    ClearRegionRows(copy);
    // The merge runs the live manager's handlers, which remove Extra and every preset from the
    // database.
    MergePresets(copy, live);
  }
  EXPECT_EQ(db::testing::countRows(*m, "PRESETREGIONS"), 1);
  EXPECT_EQ(db::testing::countRows(*m, "PRESETS"), 0);
  TSettingsStore store(*m, options);
  TPresetManager back;
  // A new store reloads from the database to confirm that a single, empty region 1 is left.
  store.LoadPresets(back);
  ASSERT_EQ(back.RegionCount(), 1);
  EXPECT_EQ(back.GetRegion(0)->ID, 1);
  EXPECT_EQ(back.GetRegion(0)->PresetCount(), 0);
}

// ---- Antenna profiles ----------------------------------------------------

TEST(SettingsLists, FactorCellsRoundAndFallBack) {
  // Cell text in MHz becomes kHz. Empty or unreadable text falls back to 87000.
  EXPECT_EQ(FactorCellFreq("64,1", ','), 64100);
  EXPECT_EQ(FactorCellFreq("", '.'), 87000);
  EXPECT_EQ(FactorCellFreq("x", '.'), 87000);
  // Factor text becomes thousandths, with halves rounded away from zero: −1.2345 → −1235 and
  // 0.0015 → 2. Empty text gives 0.
  EXPECT_EQ(FactorCellFactor("-1.2345", '.'), -1235);
  EXPECT_EQ(FactorCellFactor("0.0015", '.'), 2);
  EXPECT_EQ(FactorCellFactor("", '.'), 0);
}

TEST(SettingsLists, ProfilesMoveCalibrationChoiceAndCurves) {
  TAntennaManager m;
  // Entry 0 stands for no profile, so with no antennas it is the only entry, and a refill finds no
  // row (−1).
  EXPECT_EQ(CalibrationEntries(m), (std::vector<int32_t>{0}));
  EXPECT_EQ(ProfileRowAfterRefill(m, 1), -1);
  TAntenna* a = m.AddAntenna();
  TAntenna* b = m.AddAntenna();
  // MoveProfile returns the new row, and true moves up. A move past either end returns the row
  // unchanged.
  EXPECT_EQ(MoveProfile(m, 0, true), 0);
  EXPECT_EQ(MoveProfile(m, 1, false), 1);
  EXPECT_EQ(m.GetAntenna(0), a);
  EXPECT_EQ(MoveProfile(m, 1, true), 0);
  EXPECT_EQ(m.GetAntenna(0), b);
  // The entries after 0 follow list order: b, then a.
  EXPECT_EQ(CalibrationEntries(m), (std::vector<int32_t>{0, b->ID(), a->ID()}));
  EXPECT_EQ(CalibrationIndex(m, a->ID()), 2);
  // An unknown ID maps to entry 0, just as ProfileRowAfterRefill maps it to row 0.
  EXPECT_EQ(CalibrationIndex(m, 99), 0);
  EXPECT_EQ(ProfileRowAfterRefill(m, a->ID()), 1);
  EXPECT_EQ(ProfileRowAfterRefill(m, 99), 0);
  const int32_t gone = a->ID();
  m.RemoveAntenna(a);
  // A removed profile's ID resolves to 0.
  EXPECT_EQ(CalibrationProfileID(m, gone), 0);
  EXPECT_EQ(CalibrationProfileID(m, b->ID()), b->ID());

  b->FlatFactor = 3.5;
  // A flat profile gives two points carrying its factor, the last at 108 MHz.
  auto flat = ProfileCurve(*b);
  ASSERT_EQ(flat.size(), 2u);
  EXPECT_EQ(flat[1].mhz, 108);
  EXPECT_EQ(flat[1].db, 3.5);
  b->isFlat = false;
  // Points are given in kHz and thousandths of dB: 88 MHz at 10 dB and 98 MHz at 20 dB, a slope of
  // 1 dB per MHz.
  b->AddPoint(88000, 10000);
  b->AddPoint(98000, 20000);
  // The end points continue that slope: −14 lies 24 MHz below 88, and 30 lies 10 MHz above 98.
  auto curve = ProfileCurve(*b);
  ASSERT_EQ(curve.size(), 4u);
  EXPECT_DOUBLE_EQ(curve[0].db, -14.0);  // extended from the first two points
  EXPECT_DOUBLE_EQ(curve[3].db, 30.0);
  // Between points the factor is interpolated, so 93 MHz, midway, gives 15 dB.
  EXPECT_DOUBLE_EQ(ProfileFactorAt(*b, 93.0), 15.0);
  b->isFlat = true;  // flat and back keeps the points
  b->isFlat = false;
  EXPECT_EQ(b->PointCount(), 2);
  // The readout shows both frequency and factor with two decimals.
  EXPECT_EQ(FactorReadout(93, 15), "Freq:93.00 MHz, Factor:15.00 dB/m");
}

}  // namespace
}  // namespace zk::app
