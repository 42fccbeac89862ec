// Presets and regions: slot displacement, deletion and selection fallback,
// the controls, the deep copy and the XML exchange file.
#include <gtest/gtest.h>

#include <QDomDocument>

#include <cstdlib>
#include <fstream>

#include "data/settings/presets.h"
#include "preset_fakes.h"
#include "support/temp_dir.h"

namespace zk {
namespace {

using test::EventLog;
using test::FakeMoreList;
using test::FakePresetButton;
using test::FakeRegionSelector;

// Slots 0..4 of region "EU" (ID 1) hold 90.0 .. 94.0 MHz.
struct PresetFixture : ::testing::Test {
  // m owns the regions and presets. log records the manager's events as "Kind:value" strings.
  TPresetManager m;
  EventLog log;
  TPresetRegion* eu = nullptr;
  // Region EU gets ID 1 at SubPos 1. Its presets have IDs 10..14, slots 0..4 and frequencies
  // 90000..94000. The trailing 1 in AddPreset selects the region by ID. log is attached after the
  // setup, so the setup additions never show up in log.lines.
  void SetUp() override {
    eu = m.AddRegion(1, 1, "EU");
    for (int i = 0; i < 5; ++i) m.AddPreset(10 + i, i, "P" + std::to_string(i), 90000 + 1000 * i, 1);
    log.attach(m);
  }
  // Lists each preset of the region in list order as "MHz@slot". The integer division truncates,
  // so 98500 shows as 98.
  std::string positions(TPresetRegion* r) const {
    std::string s;
    for (int i = 0; i < r->PresetCount(); ++i)
      s += std::to_string(r->GetPreset(i)->Freq / 1000) + "@" + std::to_string(r->GetPreset(i)->SubPos) + " ";
    return s;
  }
};

// Slot 2 holds 92000. Saving 98500 there creates a new, unsaved preset (ID -1) in slot 2, and
// 92000 moves to slot 5, the first slot not in use. The update event of the displaced preset comes
// before the add event. The list stays ordered by slot.
TEST_F(PresetFixture, SavingANewFrequencyOnATakenSlotMovesTheOldPresetToTheFirstFreeSlot) {
  TPreset* p = m.SavePreset(98500, 2, "NEW", eu);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ID, -1);
  EXPECT_EQ(p->SubPos, 2);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Update:92000", "Add:98500"}));
  EXPECT_EQ(positions(eu), "90@0 91@1 98@2 93@3 94@4 92@5 ");
}

// 92000 moves from slot 2 to slot 4. 94000, which held slot 4, takes the vacated slot 2, so no
// preset is added and both fire an update.
TEST_F(PresetFixture, SavingAHeldFrequencyOnAnotherSlotSwapsIntoTheVacatedSlot) {
  TPreset* p = m.SavePreset(92000, 4, "", eu);
  EXPECT_EQ(p->SubPos, 4);
  EXPECT_EQ(p->Name, "P2");  // an empty name keeps the old one
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Update:92000", "Update:94000"}));
  EXPECT_EQ(eu->FindPresetByFreq(94000)->SubPos, 2);  // the slot just vacated
  EXPECT_EQ(eu->PresetCount(), 5);

  log.lines.clear();
  m.SavePreset(92000, 4, "Renamed", eu);  // same slot: nothing displaced
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Update:92000"}));
  EXPECT_EQ(eu->FindPresetByFreq(92000)->Name, "Renamed");
  // Without a region there is nothing to save into, and the call returns null.
  EXPECT_EQ(m.SavePreset(92000, 1, "x", nullptr), nullptr);
}

// After the selected region is deleted, the selection falls back to the region with ID 0 if one
// exists, else to ID 1, else to none. Its presets are deleted first, one event each in list order,
// and then the region event fires.
TEST_F(PresetFixture, DeletingRegionsFiresEventsAndFallsBackToRegionZeroOrOne) {
  struct Case {
    std::vector<int> otherIDs;  // besides the deleted one (ID 7)
    const char* selectedAfter;
  };
  for (const auto& c : {Case{{0, 1}, "R0"}, Case{{5, 1}, "R1"}, Case{{5}, "-"}}) {
    TPresetManager pm;
    // AddRegion takes the ID, the SubPos and the name; here the SubPos equals the ID.
    for (int id : c.otherIDs) pm.AddRegion(id, id, "R" + std::to_string(id));
    TPresetRegion* doomed = pm.AddRegion(7, 7, "R7");
    pm.AddPreset(70, 0, "a", 99000, doomed);
    pm.AddPreset(71, 1, "b", 99100, doomed);
    pm.SetSelectedRegion(doomed);
    EventLog events;
    events.attach(pm);
    pm.DelRegion(doomed);
    EXPECT_EQ(pm.RegionCount(), int(c.otherIDs.size()));
    EXPECT_EQ(pm.SelectedRegion() ? pm.SelectedRegion()->Name : std::string("-"), c.selectedAfter);
    EXPECT_EQ(events.lines[0], "Del:99000");
    EXPECT_EQ(events.lines[1], "Del:99100");
    EXPECT_EQ(events.lines[2], "RegionDel:R7");
  }
}

TEST_F(PresetFixture, DeletingAnUnselectedRegionTakesItOutAndKeepsTheSelection) {
  TPresetRegion* us = m.AddRegion(2, 2, "US");
  m.AddPreset(30, 0, "u", 101000, us);
  m.SetSelectedRegion(eu);
  log.lines.clear();
  m.DelRegion(us);
  EXPECT_EQ(m.RegionCount(), 1);
  // Name lookup ignores case (see "ASIA" below), so null here means the region is gone, not a case
  // mismatch.
  EXPECT_EQ(m.FindRegionByName("us"), nullptr);
  EXPECT_EQ(m.FindPresetByID(30), nullptr);
  EXPECT_EQ(m.SelectedRegion(), eu);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Del:101000", "RegionDel:US"}));

  // A region or preset that belongs to another manager is left alone: neither delete removes
  // anything from other.
  TPresetManager other;
  TPresetRegion* foreign = other.AddRegion(3, 0, "X");
  m.DelRegion(foreign);  // not ours: ignored
  m.DelPreset(other.AddPreset(1, 0, "y", 99000, foreign));
  EXPECT_EQ(other.RegionCount(), 1);
  EXPECT_EQ(foreign->PresetCount(), 1);
}

// A button bound to slot 2 shows that slot's frequency in MHz with two decimals, right-aligned in
// six characters. After the preset is deleted, it shows "---.--".
TEST_F(PresetFixture, DeletingAPresetFiresOnceAndRefreshesItsButton) {
  FakePresetButton b2;
  m.SetSelectedRegion(eu);
  m.AddPresetControl(&b2, 2);
  EXPECT_EQ(b2.caption, " 92.00");
  m.DelPreset(eu->FindPresetByPos(2));
  EXPECT_EQ(b2.caption, "---.--");
  EXPECT_EQ(log.lines.back(), "Del:92000");
  EXPECT_EQ(eu->PresetCount(), 4);
}

// With no regions, every button shows the empty caption, and the "More" list holds only its header
// item.
TEST(Presets, AnEmptyManagerShowsNoPresetAndOnlyMore) {
  TPresetManager m;
  FakePresetButton buttons[5];
  FakeMoreList more;
  FakeRegionSelector sel;
  for (int i = 0; i < 5; ++i) m.AddPresetControl(&buttons[i], i);
  m.AddMoreControl(&more);
  m.AddRegionSelectControl(&sel);
  for (const auto& b : buttons) EXPECT_EQ(b.caption, "---.--");
  EXPECT_EQ(more.items, std::vector<std::string>{"More"});
  EXPECT_TRUE(sel.items.empty());
  EXPECT_EQ(m.SelectedRegion(), nullptr);
  m.SetSelectedRegion(nullptr);
  EXPECT_EQ(m.SelectedRegion(), nullptr);
}

// The preset at slot 6 lies beyond the bound buttons, so it appears only in the "More" list, after
// the header.
TEST_F(PresetFixture, ControlsFollowTheSelectionAndReportTheUsersChoice) {
  m.AddPreset(20, 6, "Far", 105500, 1);
  TPresetRegion* us = m.AddRegion(2, 2, "US");
  m.AddPreset(30, 0, "u", 101100, us);
  FakeRegionSelector sel;
  sel.m = &m;
  FakePresetButton b0, b4;
  FakeMoreList more;
  more.m = &m;
  // Attaching the region selector selects the first region, which fires one RegionChange event.
  m.AddRegionSelectControl(&sel);  // picks the first region
  m.AddPresetControl(&b0, 0);
  m.AddPresetControl(&b4, 4);
  m.AddMoreControl(&more);
  EXPECT_EQ(sel.items, (std::vector<std::string>{"EU", "US"}));
  EXPECT_EQ(m.SelectedRegion(), eu);
  EXPECT_EQ(log.lines, std::vector<std::string>{"RegionChange:EU"});
  EXPECT_EQ(b0.caption, " 90.00");
  EXPECT_EQ(more.items, (std::vector<std::string>{"More", "105.50 Far"}));

  log.lines.clear();
  // Clicking the button for slot 4 selects 94000. Picking list index 1 selects the entry after the
  // header, 105500.
  m.PresetButtonClicked(&b4);
  more.SetCurrentMoreIndex(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Select:94000", "Select:105500"}));
  const auto hint = m.HintFor(&more);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->caption, "105.50");
  EXPECT_EQ(hint->text, "Far");

  log.lines.clear();
  // Switching to US redraws every control: slot 0 shows 101.10, slot 4 is empty and "More" holds
  // only its header.
  sel.pick(1);
  EXPECT_EQ(m.SelectedRegion(), us);
  EXPECT_EQ(log.lines, std::vector<std::string>{"RegionChange:US"});
  EXPECT_EQ(b0.caption, "101.10");
  EXPECT_EQ(b4.caption, "---.--");
  EXPECT_EQ(more.items, std::vector<std::string>{"More"});
  EXPECT_FALSE(m.HintFor(&b4));
  // The button's slot is empty, so the click selects nothing and the log keeps its single entry.
  m.PresetButtonClicked(&b4);  // shows nothing: no event
  EXPECT_EQ(log.lines.size(), 1u);

  // A preset saved beyond the buttons is chosen in the "More" list.
  m.SavePreset(107000, 9, "Late", us);
  EXPECT_EQ(more.items, (std::vector<std::string>{"More", "107.00 Late"}));
  EXPECT_EQ(more.current, 1);

  // Deleting the shown region moves every control to the fallback.
  m.DelRegion(us);
  EXPECT_EQ(m.SelectedRegion(), eu);
  EXPECT_EQ(sel.items, std::vector<std::string>{"EU"});
  EXPECT_EQ(sel.currentText(), "EU");
  EXPECT_EQ(b0.caption, " 90.00");
}

// SaveRegion(SubPos, name, ID) adds a region when the ID is -1, and the new region keeps ID -1.
// Otherwise it updates the region with that ID. The regions stay ordered by SubPos, so SubPos 0
// comes first. After EU moves to SubPos 5, the highest position is 5.
TEST_F(PresetFixture, SaveRegionAddsOrUpdatesAndKeepsTheRegionsSorted) {
  TPresetRegion* added = m.SaveRegion(0, "First", -1);
  EXPECT_EQ(added->ID, -1);
  EXPECT_EQ(m.GetRegion(0), added);
  m.SaveRegion(5, "Europe", 1);
  EXPECT_EQ(eu->Name, "Europe");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"RegionAdd:First", "RegionUpdate:Europe"}));
  EXPECT_EQ(m.FindLastPos(), 5);
  // Exchanging two regions swaps both their SubPos values and their places in the list.
  m.ExchangeRegion(added, eu);
  EXPECT_EQ(m.GetRegion(0), eu);
  EXPECT_EQ(eu->SubPos, 0);
  EXPECT_EQ(added->SubPos, 5);
}

// FindFirstFreePos(start) returns the first unused slot at or after start: 0 gives 5 and 7 gives
// 7. FindFirstFreeFreq(start, step) steps from 90000 in steps of 1000 until it reaches 95000. With
// a step of 0 it returns the start as given, even though 90000 is taken.
TEST_F(PresetFixture, PresetListHelpers) {
  EXPECT_EQ(eu->FindFirstFreePos(0), 5);
  EXPECT_EQ(eu->FindFirstFreePos(7), 7);
  EXPECT_EQ(eu->FindFirstFreeFreq(90000, 1000), 95000);
  EXPECT_EQ(eu->FindFirstFreeFreq(90000, 0), 90000);
  TPreset* a = eu->GetPreset(0);
  TPreset* b = eu->GetPreset(3);
  eu->ExchangePreset(a, b);
  EXPECT_EQ(eu->GetPreset(3), a);
  EXPECT_EQ(a->SubPos, 3);
  EXPECT_EQ(b->SubPos, 0);
  TPresetRegion* us = m.AddRegion(2, 2, "US");
  // Adding a preset to another region takes it out of its old region, and the manager still finds
  // it by ID. None of these helpers fires an event.
  us->AddPreset(a);  // moves between regions
  EXPECT_EQ(a->Owner(), us);
  EXPECT_EQ(eu->PresetCount(), 4);
  EXPECT_EQ(m.FindPresetByID(10), a);
  // "%0:s" is replaced by the frequency in MHz with the given decimal separator, and "%1:s" by the
  // name.
  EXPECT_EQ(PresetText(*a, "%0:s %1:s", '.'), " 90.00 P0");
  EXPECT_EQ(PresetText(*a, "%0:s", ','), " 90,00");
  EXPECT_EQ(log.lines.size(), 0u);
}

// Assign replaces the copy's own region "old" with copies of m's regions, fires no event in either
// manager and refreshes the copy's region selector. The copy selects its own copy of EU, not m's
// object, and unsaved IDs stay -1.
TEST_F(PresetFixture, AssignCopiesDeeplyWithoutEvents) {
  m.AddRegion(-1, 3, "Unsaved");
  m.SetSelectedRegion(eu);
  m.VisiblePresets = 4;
  log.lines.clear();
  TPresetManager copy;
  FakeRegionSelector sel;
  sel.m = &copy;
  copy.AddRegion(9, 0, "old");
  copy.AddRegionSelectControl(&sel);
  EventLog copyLog;
  copyLog.attach(copy);
  copy.Assign(m);
  EXPECT_TRUE(copyLog.lines.empty());
  EXPECT_EQ(sel.items, (std::vector<std::string>{"EU", "Unsaved"}));
  EXPECT_EQ(sel.currentText(), "EU");
  EXPECT_TRUE(log.lines.empty());
  ASSERT_EQ(copy.RegionCount(), 2);
  EXPECT_EQ(copy.SelectedRegion()->Name, "EU");
  EXPECT_NE(copy.SelectedRegion(), eu);
  EXPECT_EQ(copy.FindPresetByID(12)->Freq, 92000);
  EXPECT_EQ(copy.VisiblePresets, 4);
  EXPECT_EQ(copy.GetRegion(1)->ID, -1);
  // A null selection falls back to the region with ID 1, which is EU again.
  m.SetSelectedRegion(nullptr);  // falls back to ID 1 = EU again: no change
  EXPECT_EQ(m.SelectedRegion(), eu);
}

// Runs the shell command and returns everything it writes to stdout. rc is -1 if the command could
// not start, otherwise the status from pclose, which is 0 only on success.
std::string runTool(const std::string& cmd, int& rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    rc = -1;
    return out;
  }
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  rc = ::pclose(p);
  return out;
}

// Names with '&', '<' and quotes must be escaped in the file, and the XML file must carry no IDs.
// xmllint must accept the file, count 6 presets (5 in EU, 1 in US) and read the second region's
// name back unescaped. Without xmllint the remaining checks are skipped.
TEST_F(PresetFixture, ExportPassesXmllintAndCountsEveryPreset) {
  TPresetRegion* us = m.AddRegion(2, 2, "U&S <\"x\">");
  m.AddPreset(30, 0, "Caf\xC3\xA9", 101100, us);
  const std::string xml = PresetsToXML(m);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  EXPECT_EQ(xml.find(" ID="), std::string::npos);
  // Attributes in their fixed order, so files compare line by line.
  EXPECT_NE(xml.find("<Region RName=\"EU\" Pos=\"1\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Preset PName=\"Caf\xC3\xA9\" Freq=\"101100\" Pos=\"0\"/>"), std::string::npos) << xml;

  test::TempDir dir;
  const std::string path = dir.str("Zentrik_Presets.xml");
  std::ofstream(path, std::ios::binary) << xml;
  int rc = -1;
  runTool("xmllint --version >/dev/null 2>&1", rc);
  if (rc != 0) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  runTool("xmllint --noout '" + path + "' 2>&1", rc);
  EXPECT_EQ(rc, 0);
  const std::string count = runTool("xmllint --xpath 'count(//Region/Preset)' '" + path + "'", rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(std::atoi(count.c_str()), 6);
  const std::string name = runTool("xmllint --xpath 'string(//Region[2]/@RName)' '" + path + "'", rc);
  // xmllint ends its output with a newline, so trailing newlines are cut before comparing.
  EXPECT_EQ(name.substr(0, name.find_last_not_of('\n') + 1), "U&S <\"x\">");

  // And back into an empty manager.
  TPresetManager back;
  // Reading the exported text into an empty manager must give back both regions, their names,
  // including the escaped ones, and the preset counts.
  const auto r = PresetsFromXML(back, {reinterpret_cast<const uint8_t*>(xml.data()), xml.size()});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(back.RegionCount(), 2);
  EXPECT_EQ(back.GetRegion(1)->Name, "U&S <\"x\">");
  EXPECT_EQ(back.GetRegion(1)->GetPreset(0)->Name, "Caf\xC3\xA9");
  EXPECT_EQ(back.GetRegion(0)->PresetCount(), 5);
}

// Regions match by name regardless of case, so "eu" merges into EU. Presets are skipped when they
// lie outside 87000..108000 kHz or lack a name, a position or a numeric frequency. A region
// without a name is skipped. A known frequency gets only its name replaced. New presets are
// unsaved (ID -1) and keep the file's slot even when it is taken, so EU grows from 5 to 8.
TEST_F(PresetFixture, ImportMergesByNameAndSkipsWhatIsIncompleteOrOutOfBand) {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZENTRIK2_Presets>
  <Region RName="eu" Pos="99">
    <Preset PName="Low" Freq="86999" Pos="7"/>
    <Preset PName="Edge" Freq="87000" Pos="7"/>
    <Preset PName="Top" Freq="108000" Pos="8"/>
    <Preset PName="High" Freq="108001" Pos="9"/>
    <Preset PName="Renamed" Freq="91000" Pos="3"/>
    <Preset PName="" Freq="99000" Pos="1"/>
    <Preset PName="NoPos" Freq="99100"/>
    <Preset PName="Junk" Freq="x" Pos="1"/>
    <Preset PName="Same slot" Freq="100000" Pos="0"/>
  </Region>
  <Region RName="">
    <Preset PName="Lost" Freq="99000" Pos="0"/>
  </Region>
  <Region RName="Asia"><Preset PName="A" Freq="99000" Pos="$2"/></Region>
</ZENTRIK2_Presets>)";
  const auto r = PresetsFromXML(m, {reinterpret_cast<const uint8_t*>(xml), std::strlen(xml)});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(log.lines.empty());  // no events: the merge into the live manager writes
  ASSERT_EQ(m.RegionCount(), 2);
  EXPECT_EQ(eu->SubPos, 1);  // the file's Pos is not read
  EXPECT_EQ(eu->FindPresetByFreq(86999), nullptr);
  EXPECT_EQ(eu->FindPresetByFreq(108001), nullptr);
  ASSERT_NE(eu->FindPresetByFreq(87000), nullptr);
  EXPECT_EQ(eu->FindPresetByFreq(87000)->ID, -1);
  EXPECT_EQ(eu->FindPresetByFreq(108000)->SubPos, 8);
  EXPECT_EQ(eu->FindPresetByFreq(91000)->Name, "Renamed");
  EXPECT_EQ(eu->FindPresetByFreq(91000)->SubPos, 1);  // only the name is replaced
  EXPECT_EQ(eu->FindPresetByFreq(99000), nullptr);
  EXPECT_EQ(eu->FindPresetByFreq(99100), nullptr);
  EXPECT_EQ(eu->FindPresetByFreq(100000)->SubPos, 0);  // positions as they stand
  EXPECT_EQ(eu->PresetCount(), 8);
  // The new region is placed after the last one (EU at 1). Its preset's "$2" is read as
  // hexadecimal 2.
  TPresetRegion* asia = m.FindRegionByName("ASIA");
  ASSERT_NE(asia, nullptr);
  EXPECT_EQ(asia->ID, -1);
  EXPECT_EQ(asia->SubPos, 2);  // after the last region
  EXPECT_EQ(asia->GetPreset(0)->SubPos, 2);

  TPresetManager other;
  // Malformed XML fails the import. A well-formed file with another root element succeeds but
  // imports nothing.
  EXPECT_FALSE(PresetsFromXML(other, {reinterpret_cast<const uint8_t*>("<a><b></a>"), 10}).ok);
  const char* wrongRoot = "<Other><Region RName='X'/></Other>";
  EXPECT_TRUE(PresetsFromXML(other, {reinterpret_cast<const uint8_t*>(wrongRoot), std::strlen(wrongRoot)}).ok);
  EXPECT_EQ(other.RegionCount(), 0);
}

}  // namespace
}  // namespace zk
