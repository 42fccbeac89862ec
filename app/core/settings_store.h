#pragma once
// The database side of the settings: the two settings records (roles 2 and
// 6), the antenna profiles (role 3) and the presets (lists 2 and 3). The
// shell loads everything at start-up, connects the preset manager's events so
// that every change becomes a list write, and stores the rest at shutdown.
// GUI thread only, like the database module.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "data/settings/antenna.h"
#include "data/settings/config_data.h"
#include "data/settings/presets.h"
#include "storage/db/custom_db_module.h"

namespace zk::app {

class TSettingsStore {
 public:
  struct Options {
    std::function<DateTime()> now;                 // wall clock; NowLocal when empty
    std::function<void(const std::string&)> log;  // the system log
  };

  TSettingsStore(db::ICustomDataBaseModule& db, Options options);
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // A stored record of exactly the right size is taken (with the decoding
  // rules of the records); any other size, or none, gives the defaults, and
  // for the application record MAINT_LastClean := now. Object references are
  // left for the caller to fill. Returns whether the stored record was used.
  bool LoadConfig(TConfigData& cfg);
  bool LoadVisualConfig(TVisualConfigData& vis);
  // Writes the whole record, unless the database holds it unchanged.
  void SaveConfig(const TConfigData& cfg);
  // Writes the tuned frequency of cfg into the stored application record and
  // leaves its other fields as stored: a campaign's passing settings must not
  // outlive a crash. Without a stored record of the right size, writes cfg.
  // Nothing is written when the stored frequency is that one already.
  void SaveLastFreq(const TConfigData& cfg);
  void SaveVisualConfig(const TVisualConfigData& vis);

  // Reads the profile stream when the role holds any bytes. A damaged stream
  // keeps the complete profiles and is reported once through the log.
  void LoadAntennas(TAntennaManager& manager);
  void SaveAntennas(const TAntennaManager& manager);

  // Fills the manager from lists 2 and 3 (5 visible presets) and connects its
  // add, update and delete events to list writes.
  void LoadPresets(TPresetManager& manager);
  void ConnectPresetEvents(TPresetManager& manager);

 private:
  void writePreset(TPreset& p);
  void deletePreset(TPreset& p);
  void writeRegion(TPresetRegion& r);
  void deleteRegion(TPresetRegion& r);
  void report(const std::string& what, const std::exception& e);
  // Keeps the payload of a cell read from the database.
  void remember(const db::TDBConfig& cell);
  void writeBlob(int32_t role, std::vector<uint8_t> blob);

  db::ICustomDataBaseModule& db_;
  Options opt_;
  db::TDBList oneRow_;  // the single record of every preset write, reused
  std::map<int32_t, std::vector<uint8_t>> stored_;  // by role: the payload the database holds
};

}  // namespace zk::app
