#pragma once
// The stored RDS groups a replay walks through: the raw RDS list of the
// database (list 1, in ascending ID order) or a loaded group data file. Both
// hand out one slot per position, empty where nothing is stored or the record
// cannot be read.
#include <memory>
#include <string>
#include <vector>

#include "data/rds/rds_replay_slot.h"
#include "storage/files/custom_data_file.h"

namespace zk::db {
class ICustomDataBaseModule;
}

namespace zk::files {

class TRdsRecordSource {
 public:
  enum class TKind { None, Database, File };

  TKind Kind() const { return kind_; }
  // No source: every read gives an empty list.
  void SelectNone();
  // List 1 of dm; its row count is read now.
  void SelectDatabase(db::ICustomDataBaseModule* dm);
  // The loaded group file (emptied: a file must be loaded again).
  void SelectFile();
  // Loads a group data file. True when its signature is one of the three
  // group kinds; otherwise the file stays emptied. Throws as
  // TCustomDataFile::LoadFromFile does (the file is then emptied too).
  bool LoadFile(const std::string& fileName);
  const std::string& FileSignature() const { return file_.Signature; }

  // Records of the source as counted when it was selected or loaded.
  int Total() const { return total_; }
  // Before + After + 1 slots for the positions Index - Before .. Index + After.
  // The database is asked once for a window inside the list, else once per
  // position; every list it hands out goes back through FreeList.
  std::vector<rds::TRdsRecordSlot> Read(int index, int before, int after);

 private:
  rds::TRdsRecordSlot fileSlot(int pos) const;
  void readDatabase(int first, int count, std::vector<rds::TRdsRecordSlot>& out);

  TKind kind_ = TKind::None;
  db::ICustomDataBaseModule* dm_ = nullptr;
  TCustomDataFile file_;
  int total_ = 0;
};

}  // namespace zk::files
