/*
 * Serves windows of raw RDS record slots from one of three sources: none, the database's raw log
 * list, or a loaded group data file. A Select call or LoadFile sets the kind and the total. Read
 * then returns one slot per requested position, with Present false where no record exists, so
 * callers can index the result by offset from the window start.
 */
#include "storage/files/rds_record_source.h"

#include "storage/db/custom_db_module.h"
#include "storage/db/db_records.h"
#include "storage/db/db_types.h"
#include "storage/files/log_file_formats.h"

namespace zk::files {

namespace {

// A group file's time: milliseconds since 1899-12-31 00:00, one day after
// the date-time origin.
double fileTime(int64_t ms) { return 1.0 + static_cast<double>(ms) / 86400000.0; }

// A file with any of the three signatures loads; a ZKGROUP1 file gets a total but only empty
// slots, since its records do not decode.
bool groupKind(const std::string& sig) {
  return sig == kGroupSignature || sig == kGroupSignature2 || sig == kGroupSignature1;
}

}  // namespace

void TRdsRecordSource::SelectNone() {
  kind_ = TKind::None;
  total_ = 0;
}

void TRdsRecordSource::SelectDatabase(db::ICustomDataBaseModule* dm) {
  kind_ = TKind::Database;
  dm_ = dm;
  // A negative count from the module is clamped to 0; a null module gives 0.
  total_ = dm_ ? std::max(0, dm_->GetRecordsCount(db::LIST_RDSRAWLOG)) : 0;
}

void TRdsRecordSource::SelectFile() {
  kind_ = TKind::File;
  file_.Clear();
  file_.Signature.clear();
  total_ = 0;
}

bool TRdsRecordSource::LoadFile(const std::string& fileName) {
  SelectFile();
  bool loaded = false;
  // An exception leaves an empty file selection before it propagates; a failed load or foreign
  // signature also resets it and returns false.
  try {
    loaded = file_.LoadFromFile(fileName);
  } catch (...) {
    SelectFile();
    throw;
  }
  if (!loaded || !groupKind(file_.Signature)) {
    SelectFile();
    return false;
  }
  total_ = file_.RecCount();
  return true;
}

rds::TRdsRecordSlot TRdsRecordSource::fileSlot(int pos) const {
  rds::TRdsRecordSlot s;
  const TCustomFileRecord* rec = file_.GetRecord(pos);
  TGroupFileRow row;
  // An absent or undecodable record gives a slot with Present false; a decoded slot's ID is its
  // position in the file.
  if (!rec || !DecodeGroupRecord(file_.Signature, rec->Data, row)) return s;
  s.Present = true;
  s.ID = pos;
  s.DTM = fileTime(row.DTM);
  s.FREQ = row.FREQ;
  s.SetRaw(row.Group);
  return s;
}

// Always appends exactly count slots: rows the module did not return become empty slots, and the
// list goes back through FreeList.
void TRdsRecordSource::readDatabase(int first, int count, std::vector<rds::TRdsRecordSlot>& out) {
  db::TDBList rows = dm_->GetRecords(db::LIST_RDSRAWLOG, count, first, nullptr, "");
  for (int i = 0; i < count; ++i) {
    rds::TRdsRecordSlot s;
    const auto* r = i < static_cast<int>(rows.size())
                        ? dynamic_cast<const db::TRDSRawLogRecord*>(rows[size_t(i)].get())
                        : nullptr;
    if (r) {
      s.Present = true;
      s.ID = r->ID;
      s.DTM = r->DTM;
      s.FREQ = r->FREQ;
      s.SetRaw(r->Data);
    }
    out.push_back(s);
  }
  dm_->FreeList(db::LIST_RDSRAWLOG, rows);
}

std::vector<rds::TRdsRecordSlot> TRdsRecordSource::Read(int index, int before, int after) {
  std::vector<rds::TRdsRecordSlot> out;
  if (kind_ == TKind::None || before < 0 || after < 0) return out;
  // E.g. index 5, before 2, after 3 give first 3 and count 6, positions 3 to 8.
  const int first = index - before, count = before + after + 1;
  out.reserve(static_cast<size_t>(count));
  if (kind_ == TKind::File) {
    for (int p = first; p < first + count; ++p) out.push_back(fileSlot(p));
    return out;
  }
  if (!dm_) {
    out.resize(static_cast<size_t>(count));
    return out;
  }
  // One query when the whole window lies in 0..total-1; otherwise positions are read one at a
  // time, negative ones as empty slots.
  if (first >= 0 && index + after <= total_ - 1) {
    readDatabase(first, count, out);
    return out;
  }
  for (int p = first; p < first + count; ++p) {
    if (p < 0)
      out.emplace_back();
    else
      readDatabase(p, 1, out);
  }
  return out;
}

}  // namespace zk::files
