/*
 * Loads and saves the settings record, the visual record, antenna profiles and presets through the
 * database module. Records of the first three kinds live in blob cells keyed by role. stored_
 * keeps the last blob read or written for each role, which lets writeBlob skip writes that change
 * nothing and lets SaveLastFreq patch only the last frequency into what is stored. Presets and
 * regions are read as lists once; later changes reach the database row by row through handlers
 * connected to the manager, and failures go to the log callback.
 */
#include "app/core/settings_store.h"

#include <memory>

#include "storage/db/db_records.h"

namespace zk::app {

// Missing callbacks are replaced with defaults, so later code calls now and log without checking
// them.
TSettingsStore::TSettingsStore(db::ICustomDataBaseModule& db, Options options) : db_(db), opt_(std::move(options)) {
  if (!opt_.now) opt_.now = [] { return NowLocal(); };
  if (!opt_.log) opt_.log = [](const std::string&) {};
}

// A missing or undecodable cell gives the defaults, with the last-clean time set to now, and
// returns false. The cell is remembered even when decoding fails, so saving those same bytes again
// would be skipped.
bool TSettingsStore::LoadConfig(TConfigData& cfg) {
  const auto cell = db_.CreateConfig(db::CFGROLE_CONFIGDATA);
  if (cell) remember(*cell);
  if (cell && DecodeConfigData(cell->VBlob, cfg)) return true;
  cfg = kDefaultConfigData;
  cfg.MAINT_LastClean = opt_.now();
  return false;
}

bool TSettingsStore::LoadVisualConfig(TVisualConfigData& vis) {
  const auto cell = db_.CreateConfig(db::CFGROLE_VISUALCONFIG);
  if (cell) remember(*cell);
  if (cell && DecodeVisualConfigData(cell->VBlob, vis)) return true;
  vis = kDefaultVisualConfigData;
  return false;
}

void TSettingsStore::SaveConfig(const TConfigData& cfg) { writeBlob(db::CFGROLE_CONFIGDATA, EncodeConfigData(cfg)); }

// Keeps every other field as stored and changes only TUNER_LastFreq, so other unsaved edits in cfg
// are not written with it. If nothing is cached, the cell is read once; if nothing can be decoded,
// the whole cfg is written instead.
void TSettingsStore::SaveLastFreq(const TConfigData& cfg) {
  auto it = stored_.find(db::CFGROLE_CONFIGDATA);
  if (it == stored_.end()) {
    if (const auto cell = db_.CreateConfig(db::CFGROLE_CONFIGDATA)) remember(*cell);
    it = stored_.find(db::CFGROLE_CONFIGDATA);
  }
  TConfigData stored;
  if (it == stored_.end() || !DecodeConfigData(it->second, stored)) {
    SaveConfig(cfg);
    return;
  }
  stored.TUNER_LastFreq = cfg.TUNER_LastFreq;
  writeBlob(db::CFGROLE_CONFIGDATA, EncodeConfigData(stored));
}

void TSettingsStore::SaveVisualConfig(const TVisualConfigData& vis) {
  writeBlob(db::CFGROLE_VISUALCONFIG, EncodeVisualConfigData(vis));
}

void TSettingsStore::remember(const db::TDBConfig& cell) {
  // Only a cell as this store writes it (the payload alone) can stand for
  // what a write would leave behind.
  const db::TDBConfig plain(cell.ID());
  // A cell whose int, int64, double or string differs from a freshly made one with the same ID is
  // dropped from the cache, so the next write to it is never skipped.
  if (cell.VInt == plain.VInt && cell.VInt64 == plain.VInt64 && cell.VDouble == plain.VDouble &&
      cell.VString == plain.VString)
    stored_[cell.ID()] = cell.VBlob;
  else
    stored_.erase(cell.ID());
}

void TSettingsStore::writeBlob(int32_t role, std::vector<uint8_t> blob) {
  // Every write of these cells goes through this store, so what it read or
  // wrote last is what the database holds: an unchanged record costs no
  // transaction (the shutdown stores every record).
  if (const auto it = stored_.find(role); it != stored_.end() && it->second == blob) return;
  db::TDBConfig cell(role);
  cell.VBlob = std::move(blob);
  stored_.erase(role);  // unknown until the write succeeded
  db_.WriteConfig(&cell);
  // The blob is cached only after WriteConfig returns; if it throws, the role stays absent and the
  // next write goes through.
  stored_[role] = std::move(cell.VBlob);
}

void TSettingsStore::LoadAntennas(TAntennaManager& manager) {
  const auto cell = db_.CreateConfig(db::CFGROLE_ANTENNA);
  if (cell) remember(*cell);
  // An empty blob means there are no stored profiles, and the manager is left as it is.
  if (!cell || cell->VBlob.empty()) return;
  const TAntennaLoadResult r = manager.LoadFromStream(cell->VBlob);
  if (!r.complete) opt_.log(r.error);
}

void TSettingsStore::SaveAntennas(const TAntennaManager& manager) {
  writeBlob(db::CFGROLE_ANTENNA, manager.SaveToStream());
}

void TSettingsStore::LoadPresets(TPresetManager& manager) {
  manager.VisiblePresets = 5;
  {
    // Regions are read before presets, whose rows name their region by RegID.
    db::TDBList regions = db_.ReadList(db::LIST_PRESETREGIONS, nullptr);
    for (const auto& row : regions)
      if (const auto* r = dynamic_cast<const db::TPresetRegionRecord*>(row.get()))
        manager.AddRegion(r->ID, r->SubPos, r->Name);
  }
  {
    db::TDBList presets = db_.ReadList(db::LIST_PRESETS, nullptr);
    for (const auto& row : presets)
      if (const auto* p = dynamic_cast<const db::TPresetRecord*>(row.get()))
        manager.AddPreset(p->ID, p->SubPos, p->Name, p->Freq, p->RegID);
  }
  // Connected only after the loaded rows are added, so the adds above cannot reach these handlers
  // and write the rows straight back.
  ConnectPresetEvents(manager);
}

void TSettingsStore::ConnectPresetEvents(TPresetManager& manager) {
  // The handlers capture this, so the store must outlive the manager's use of them.
  manager.OnPresetAdd = [this](TPreset& p) { writePreset(p); };
  manager.OnPresetUpdate = [this](TPreset& p) { writePreset(p); };
  manager.OnPresetDel = [this](TPreset& p) { deletePreset(p); };
  manager.OnRegionAdd = [this](TPresetRegion& r) { writeRegion(r); };
  manager.OnRegionUpdate = [this](TPresetRegion& r) { writeRegion(r); };
  manager.OnRegionDel = [this](TPresetRegion& r) { deleteRegion(r); };
}

// A failed write is logged and leaves the item's ID as it was, so the next
// change of the item tries again; the manager's own state stays consistent.
void TSettingsStore::report(const std::string& what, const std::exception& e) {
  opt_.log(what + " failed: " + e.what());
}

namespace {

std::shared_ptr<db::TPresetRecord> presetRow(const TPreset& p) {
  auto rec = std::make_shared<db::TPresetRecord>();
  rec->ID = p.ID;
  // A preset without an owner region is stored with RegID -1.
  rec->RegID = p.Owner() ? p.Owner()->ID : -1;
  rec->SubPos = p.SubPos;
  rec->Name = p.Name;
  rec->Freq = p.Freq;
  return rec;
}

std::shared_ptr<db::TPresetRegionRecord> regionRow(const TPresetRegion& r) {
  auto rec = std::make_shared<db::TPresetRegionRecord>();
  rec->ID = r.ID;
  rec->SubPos = r.SubPos;
  rec->Name = r.Name;
  return rec;
}

}  // namespace

void TSettingsStore::writePreset(TPreset& p) {
  const auto rec = presetRow(p);
  // oneRow_ is reused as a one-row list. WriteList may set the record's ID, and that ID is copied
  // back only when the write did not throw.
  oneRow_.assign(1, rec);
  try {
    db_.WriteList(db::LIST_PRESETS, oneRow_);
    p.ID = rec->ID;
  } catch (const std::exception& e) {
    report("Storing preset " + std::to_string(p.Freq) + " kHz", e);
  }
  // Cleared on both paths so the row is not held between calls.
  oneRow_.clear();
}

void TSettingsStore::deletePreset(TPreset& p) {
  oneRow_.assign(1, presetRow(p));
  try {
    db_.RemoveList(db::LIST_PRESETS, oneRow_, nullptr);
  } catch (const std::exception& e) {
    report("Removing preset " + std::to_string(p.Freq) + " kHz", e);
  }
  oneRow_.clear();
}

void TSettingsStore::writeRegion(TPresetRegion& r) {
  const auto rec = regionRow(r);
  oneRow_.assign(1, rec);
  try {
    db_.WriteList(db::LIST_PRESETREGIONS, oneRow_);
    r.ID = rec->ID;
  } catch (const std::exception& e) {
    report("Storing preset region \"" + r.Name + "\"", e);
  }
  oneRow_.clear();
}

void TSettingsStore::deleteRegion(TPresetRegion& r) {
  oneRow_.assign(1, regionRow(r));
  try {
    db_.RemoveList(db::LIST_PRESETREGIONS, oneRow_, nullptr);
  } catch (const std::exception& e) {
    report("Removing preset region \"" + r.Name + "\"", e);
  }
  oneRow_.clear();
}

}  // namespace zk::app
