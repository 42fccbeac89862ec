// The settings store on a temporary embedded database: the records, the
// antenna profiles and the presets, read back by a new store as at the next
// start, and the stored settings cell read by outside tools.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>

#include "app/core/settings_store.h"
#include "core/endian.h"
#include "storage/db/db_records.h"
#include "storage/test_db_util.h"
#include "support/python_runner.h"

namespace zk::app {
namespace {

using db::testing::DbFolderTest;
namespace fs = std::filesystem;

constexpr DateTime kLoadTime = 46370.5;  // what the injected wall clock says

class SettingsStore : public DbFolderTest {
 protected:
  // The store gets a clock that always returns kLoadTime and a sink that gathers each log line
  // into storeLog, so tests can count the messages.
  TSettingsStore::Options options() {
    return {[] { return kLoadTime; }, [this](const std::string& line) { storeLog.push_back(line); }};
  }
  std::vector<std::string> storeLog;
};

TEST_F(SettingsStore, RecordsRoundTripAndFallBackToTheDefaults) {
  auto m = seededModule();
  m->OpenDB();
  TSettingsStore store(*m, options());

  TConfigData cfg{};
  // The record is zero-filled first, so the comparison below shows that LoadConfig fills every
  // field even when it finds no cell.
  EXPECT_FALSE(store.LoadConfig(cfg));  // a new database holds none
  EXPECT_EQ(EncodeConfigData(cfg), [] {
    TConfigData d = kDefaultConfigData;
    // On a miss the defaults take the clock's time as the last clean, so the clean days count from
    // the first load.
    d.MAINT_LastClean = kLoadTime;
    return EncodeConfigData(d);
  }());
  TVisualConfigData vis{};
  EXPECT_FALSE(store.LoadVisualConfig(vis));
  EXPECT_EQ(EncodeVisualConfigData(vis), EncodeVisualConfigData(kDefaultVisualConfigData));

  cfg.TUNER_LastFreq = 10150;
  cfg.TUNER_Space = -200;
  cfg.DISPLAY_Foreground = 0x00123456;
  vis.GR_X_SPAN = 30;
  store.SaveConfig(cfg);
  store.SaveVisualConfig(vis);

  // A second store over the same module reads what the first one wrote, as the next start would.
  TSettingsStore next(*m, options());
  TConfigData back{};
  TVisualConfigData visBack{};
  EXPECT_TRUE(next.LoadConfig(back));
  EXPECT_TRUE(next.LoadVisualConfig(visBack));
  EXPECT_EQ(back.TUNER_LastFreq, 10150);
  EXPECT_EQ(back.TUNER_Space, -200);
  EXPECT_EQ(back.MAINT_LastClean, kLoadTime);
  EXPECT_EQ(back.DISPLAY_Foreground, 0x00123456u);
  EXPECT_EQ(visBack.GR_X_SPAN, 30);

  // A cell of any other size is never partly used.
  for (size_t size : {401, 403}) {
    db::TDBConfig cell(db::CFGROLE_CONFIGDATA);
    cell.VBlob.assign(size, 0x11);
    m->WriteConfig(&cell);
    TConfigData c = back;
    EXPECT_FALSE(next.LoadConfig(c)) << size;
    TConfigData expected = kDefaultConfigData;
    expected.MAINT_LastClean = kLoadTime;
    EXPECT_EQ(EncodeConfigData(c), EncodeConfigData(expected)) << size;
  }
}

TEST_F(SettingsStore, AntennaProfilesRoundTripAndADamagedCellKeepsTheCompleteOnes) {
  auto m = seededModule();
  m->OpenDB();
  TSettingsStore store(*m, options());
  TAntennaManager empty;
  // Without a cell the manager stays empty and its AntennaEnum stays 1.
  store.LoadAntennas(empty);  // no cell: nothing changes
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_EQ(empty.AntennaEnum, 1);

  TAntennaManager antennas;
  TAntenna* a = antennas.AddAntenna();
  a->isFlat = false;
  a->AddPoint(100000, 10000);
  a->AddPoint(102000, 14000);
  antennas.AddAntenna()->Name = "Second";
  store.SaveAntennas(antennas);

  TAntennaManager back;
  store.LoadAntennas(back);
  ASSERT_EQ(back.Count(), 2);
  // 101000 lies midway between the points, whose values 10000 and 14000 average to 12000, returned
  // as 12.0. GetAntennaByID looks up the first profile by its ID, while GetAntenna(1) reads the
  // second one by position.
  EXPECT_DOUBLE_EQ(back.GetAntennaByID(1)->CalcRFStrength(101000), 12.0);
  EXPECT_EQ(back.GetAntenna(1)->Name, "Second");
  EXPECT_TRUE(storeLog.empty());

  db::TDBConfig cell(db::CFGROLE_ANTENNA);
  cell.VBlob = antennas.SaveToStream();
  // Cutting three bytes damages only the last profile, so the first one still loads and a single
  // line in the log names the count.
  cell.VBlob.resize(cell.VBlob.size() - 3);
  m->WriteConfig(&cell);
  TAntennaManager damaged;
  store.LoadAntennas(damaged);
  EXPECT_EQ(damaged.Count(), 1);
  EXPECT_EQ(damaged.AntennaEnum, 4);
  ASSERT_EQ(storeLog.size(), 1u);
  EXPECT_NE(storeLog[0].find("1 complete profile"), std::string::npos) << storeLog[0];
}

TEST_F(SettingsStore, OnlyChangedRecordsAreWritten) {
  auto m = module();
  m->OpenDB();
  TConfigData cfg{};
  TVisualConfigData vis{};
  {
    TSettingsStore first(*m, options());
    // Writing both records in an earlier session makes the ASSERT_TRUE loads below succeed.
    first.LoadConfig(cfg);
    first.LoadVisualConfig(vis);
    first.SaveConfig(cfg);
    first.SaveVisualConfig(vis);
  }
  // A later session reads the records; then a cell changes behind its back,
  // so that a write shows as the cell coming back.
  TSettingsStore store(*m, options());
  ASSERT_TRUE(store.LoadConfig(cfg));
  ASSERT_TRUE(store.LoadVisualConfig(vis));
  // Seven bytes of 0x5A match no encoded record, so a cell still equal to the marker proves that
  // no write happened.
  const std::vector<uint8_t> marker(7, 0x5A);
  auto cellOf = [&](int32_t role) { return m->CreateConfig(role)->VBlob; };
  auto overwrite = [&](int32_t role) {
    db::TDBConfig cell(role);
    cell.VBlob = marker;
    m->WriteConfig(&cell);
  };
  struct Case {
    int32_t role;
    std::function<void()> saveUnchanged, change, save;
    std::function<std::vector<uint8_t>()> expected;
  };
  const std::vector<Case> cases{
      {db::CFGROLE_CONFIGDATA, [&] { store.SaveConfig(cfg); }, [&] { cfg.TUNER_LastFreq = 9000; },
       [&] { store.SaveConfig(cfg); }, [&] { return EncodeConfigData(cfg); }},
      {db::CFGROLE_VISUALCONFIG, [&] { store.SaveVisualConfig(vis); }, [&] { vis.GR_X_SPAN = 45; },
       [&] { store.SaveVisualConfig(vis); }, [&] { return EncodeVisualConfigData(vis); }},
  };
  for (const Case& c : cases) {
    // Each case is a sequence: an unchanged save leaves the marker, a changed save writes the
    // encoded record, and saving the same record again after another overwrite writes nothing.
    overwrite(c.role);
    c.saveUnchanged();
    EXPECT_EQ(cellOf(c.role), marker) << c.role << ": an unchanged record is not written";
    c.change();
    c.save();
    EXPECT_EQ(cellOf(c.role), c.expected()) << c.role << ": a changed record is";
    overwrite(c.role);
    c.save();
    EXPECT_EQ(cellOf(c.role), marker) << c.role << ": nor written twice";
  }
}

std::vector<std::string> presetRows(db::ICustomDataBaseModule& m) {
  std::vector<std::string> rows;
  // Each row of the preset list is formatted as ID:RegID:SubPos:Freq:Name, so a test can look for
  // a whole row as one string. The dynamic_cast assumes that every row is a TPresetRecord.
  for (const auto& row : m.ReadList(db::LIST_PRESETS, nullptr)) {
    const auto* p = dynamic_cast<const db::TPresetRecord*>(row.get());
    rows.push_back(std::to_string(p->ID) + ":" + std::to_string(p->RegID) + ":" + std::to_string(p->SubPos) + ":" +
                   std::to_string(p->Freq) + ":" + p->Name);
  }
  return rows;
}

TEST_F(SettingsStore, PresetEventsBecomeListWritesWithTheIDsWrittenBack) {
  auto m = seededModule();
  m->OpenDB();
  // IDs kept from the first session are how the rows are found again after the reload.
  int32_t keptRegionID = 0, movedID = 0;
  {
    TSettingsStore store(*m, options());
    TPresetManager presets;
    store.LoadPresets(presets);
    ASSERT_EQ(presets.RegionCount(), 1);  // a new database has one region
    EXPECT_EQ(presets.VisiblePresets, 5);
    TPresetRegion* general = presets.GetRegion(0);
    EXPECT_GE(general->ID, 1);

    // -1 asks for a new region; the ID of at least 1 is the one the database wrote back.
    TPresetRegion* added = presets.SaveRegion(4, "Trip", -1);
    EXPECT_GE(added->ID, 1);
    keptRegionID = added->ID;
    TPreset* first = presets.SavePreset(98500, 0, "One", added);
    EXPECT_GE(first->ID, 1);
    TPreset* second = presets.SavePreset(101000, 0, "Two", added);  // displaces "One" to slot 1
    EXPECT_GE(second->ID, 1);
    EXPECT_NE(second->ID, first->ID);
    movedID = first->ID;
    TPreset* doomed = presets.SavePreset(104000, 2, "Gone", general);
    const int32_t doomedID = doomed->ID;
    presets.DelPreset(doomed);
    // The deleted preset's row is gone as soon as DelPreset returns, not at a later save.
    EXPECT_EQ(db::testing::countRows(*m, "PRESETS", "ID = " + std::to_string(doomedID)), 0);
    TPresetRegion* spare = presets.SaveRegion(9, "Spare", -1);
    presets.SavePreset(88000, 0, "S", spare);
    presets.DelRegion(spare);
    // Deleting Spare also took its preset with it: two regions (general and Trip) and two presets
    // (Two and One) remain.
    EXPECT_EQ(db::testing::countRows(*m, "PRESETREGIONS"), 2);
    EXPECT_EQ(db::testing::countRows(*m, "PRESETS"), 2);
    EXPECT_TRUE(storeLog.empty());
  }
  // The next start reads what the events wrote.
  TSettingsStore store(*m, options());
  TPresetManager presets;
  store.LoadPresets(presets);
  ASSERT_EQ(presets.RegionCount(), 2);
  TPresetRegion* trip = presets.FindRegionByID(keptRegionID);
  ASSERT_NE(trip, nullptr);
  EXPECT_EQ(trip->Name, "Trip");
  ASSERT_EQ(trip->PresetCount(), 2);
  EXPECT_EQ(trip->GetPreset(0)->Name, "Two");
  EXPECT_EQ(trip->GetPreset(1)->ID, movedID);
  EXPECT_EQ(trip->GetPreset(1)->SubPos, 1);

  // Updates write the same row again.
  presets.SavePreset(98500, 3, "Renamed", trip);
  const auto rows = presetRows(*m);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(std::find(rows.begin(), rows.end(),
                      std::to_string(movedID) + ":" + std::to_string(keptRegionID) + ":3:98500:Renamed"),
            rows.end());
}

TEST_F(SettingsStore, FailedWritesAreLoggedAndLeaveTheIDsAlone) {
  auto m = seededModule();
  m->OpenDB();
  TSettingsStore store(*m, options());
  TPresetManager presets;
  store.LoadPresets(presets);
  m->CloseDB();  // every write now fails
  // The save still returns a preset, but its ID stays -1, and the failure is logged once.
  TPreset* p = presets.SavePreset(99000, 0, "x", presets.GetRegion(0));
  EXPECT_EQ(p->ID, -1);
  EXPECT_EQ(storeLog.size(), 1u);
}

TEST_F(SettingsStore, OutsideToolsReadTheStoredSettingsCell) {
  fs::path dbFile;
  {
    auto m = seededModule();
    m->OpenDB();
    TSettingsStore store(*m, options());
    TConfigData cfg{};
    store.LoadConfig(cfg);
    store.SaveConfig(cfg);
    dbFile = m->DatabasePath();
  }  // one process per database file: ours closes before the tool opens it
  fs::path isql;
  // When both paths exist, the later one in the list wins.
  for (const char* c : {"/usr/bin/isql-fb", "/usr/lib/firebird/3.0/bin/isql"})
    if (fs::exists(c)) isql = c;
  if (isql.empty()) GTEST_SKIP() << "isql-fb is not installed (firebird3.0-utils)";
  const fs::path script = folder / "role2.sql";
  // Casting the blob to octets makes isql print the cell with role 2 as hex after CELL, which the
  // script below searches for.
  std::ofstream(script) << "SET LIST ON;\n"
                           "SELECT CAST(DATAB AS VARCHAR(8000) CHARACTER SET OCTETS) AS CELL "
                           "FROM CONFIG WHERE CFGROLE = 2;\n";
  std::string out;
  {
    // Single quotes keep paths with spaces as one argument, and 2>&1 puts isql's errors into out
    // so a failing pclose shows them.
    const std::string cmd = "'" + isql.string() + "' -user SYSDBA -q -i '" + script.string() + "' '" +
                            dbFile.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ASSERT_EQ(::pclose(p), 0) << out;
  }
  std::ofstream(folder / "cell.txt") << out;
  int rc = -1;
  // Finds the hex after CELL, decompresses it with zlib, and prints the length with little-endian
  // values read at fixed byte offsets.
  const std::string seen = test::RunPython(folder, R"(
import re, struct, sys, zlib
text = open(sys.argv[1]).read()
m = re.search(r'CELL\s+([0-9A-Fa-f]+)', text)
raw = zlib.decompress(bytes.fromhex(m.group(1)))
print(len(raw), struct.unpack_from('<i', raw, 113)[0], struct.unpack_from('<i', raw, 178)[0],
      hex(struct.unpack_from('<I', raw, 343)[0]), raw[84:87], struct.unpack_from('<d', raw, 15)[0])
)",
                                           {(folder / "cell.txt").string()}, rc);
  if (rc < 0 || rc == 127) GTEST_SKIP() << "python3 is not available";
  ASSERT_EQ(rc, 0) << seen << out;
  // The length of 402 is the size LoadConfig accepts, and the double at offset 15 is kLoadTime,
  // the last-clean time that the first load filled in.
  EXPECT_EQ(seen, "402 8700 108000 0xe4ff b'\\x02, ' 46370.5\n");
}

}  // namespace
}  // namespace zk::app
