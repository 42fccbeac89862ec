/*
 * Turns the current row of a log dataset into container records. Typed readers fetch a field by
 * name, throwing DbError when the dataset lacks it and mapping values of another type to 0 or
 * empty. containerHandler wraps a per-row function into an exporter record handler that clears one
 * shared container at start, adds records per row and appends the saved container to the stream at
 * end. The group and campaign handlers are two such wrappers.
 */
#include "storage/files/log_export_handlers.h"

#include <memory>

#include "storage/db/db_error.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_file_formats.h"

namespace zk::files {

namespace {

using db::fb::Value;

// A missing field fails the export with the table and field name instead of writing zeros.
const Value& field(const db::TLogDataSet& ds, const char* name) {
  const int i = ds.FieldIndex(name);
  if (i < 0) throw db::DbError(std::string("export: the log of ") + ds.Table() + " has no field " + name);
  return ds.Value(size_t(i));
}

// A double is truncated toward zero, e.g. 3.9 gives 3; any other value, such as a null, gives 0.
int64_t intOf(const db::TLogDataSet& ds, const char* name) {
  const Value& v = field(ds, name);
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* d = std::get_if<double>(&v)) return int64_t(*d);
  return 0;
}

double doubleOf(const db::TLogDataSet& ds, const char* name) {
  const Value& v = field(ds, name);
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* n = std::get_if<int64_t>(&v)) return double(*n);
  return 0.0;
}

std::string textOf(const db::TLogDataSet& ds, const char* name) {
  const Value& v = field(ds, name);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// For a non-blob value, returns one static empty blob, so the reference stays valid after the
// call.
const db::fb::Blob& blobOf(const db::TLogDataSet& ds, const char* name) {
  static const db::fb::Blob kEmpty;
  const Value& v = field(ds, name);
  if (const auto* b = std::get_if<db::fb::Blob>(&v)) return *b;
  return kEmpty;
}

// The container lives as long as the handler; start clears it, end saves it.
TOnNewRecordEvent containerHandler(const char* sig, const char* ext,
                                   std::function<void(TCustomDataFile&, const db::TLogDataSet&)> addRow) {
  // Held by shared_ptr so every copy of the returned std::function fills the same container;
  // clearing at end as well as start keeps a reused handler from carrying records into the next
  // export.
  auto cdf = std::make_shared<TCustomDataFile>(sig, ext);
  return [cdf, addRow = std::move(addRow)](TDataSetExporterState st, const TSimpleColumns&, db::TLogDataSet& ds,
                                           TExportStream& out) {
    switch (st) {
      case TDataSetExporterState::dseStart:
        cdf->Clear();
        break;
      case TDataSetExporterState::dseProgress:
        addRow(*cdf, ds);
        break;
      case TDataSetExporterState::dseEnd: {
        std::vector<uint8_t> bytes;
        cdf->SaveToStream(bytes);
        cdf->Clear();
        out.insert(out.end(), bytes.begin(), bytes.end());
        break;
      }
      case TDataSetExporterState::dseIdle:
        break;
    }
  };
}

}  // namespace

TOnNewRecordEvent GroupFileRecordHandler() {
  return containerHandler(kGroupSignature, kGroupExtension, [](TCustomDataFile& f, const db::TLogDataSet& ds) {
    const auto& group = blobOf(ds, "DATAB");
    // An empty DATAB skips the row, so the file may hold fewer records than the dataset has rows.
    if (group.empty()) return;
    const auto rec = MakeGroupRecord(intOf(ds, "DTM"), int32_t(intOf(ds, "FREQ")), group);
    f.AddRecord(kGroupRecordID, rec);
  });
}

void CampaignRecordFromRow(const db::TLogDataSet& ds, TCDFCampaignRecordData& r, std::vector<uint8_t>& cldata) {
  // Reset first so any field not set below has its default, not a previous row's value.
  r = TCDFCampaignRecordData{};
  r.DTM = intOf(ds, "DTM");
  r.G_LAT = CoordFromColumn(intOf(ds, "G_LAT"));
  r.G_LON = CoordFromColumn(intOf(ds, "G_LON"));
  r.CNAME.Set(textOf(ds, "CNAME"));
  r.CIDENT.Set(textOf(ds, "CIDENT"));
  r.CTYPE = TCampaignType(uint8_t(intOf(ds, "CTYPE")));
  r.TNAME.Set(textOf(ds, "TNAME"));
  r.TFREQ = int32_t(intOf(ds, "TFREQ"));
  r.TOBSERVE = int32_t(intOf(ds, "TOBSERVE"));
  r.TSWTYPE = TTaskSwitchType(uint8_t(intOf(ds, "TSWTYPE")));
  r.TSWFROM = int32_t(intOf(ds, "TSWFROM"));
  r.CFG_LEVEL = doubleOf(ds, "CFG_LEVEL");
  r.CFG_BUFF = int32_t(intOf(ds, "CFG_BUFF"));
  r.CLID = int32_t(intOf(ds, "CLID"));
  const auto& blob = blobOf(ds, "CLDATA");
  cldata.assign(blob.begin(), blob.end());
  r._clDataSize = int32_t(cldata.size());
}

TOnNewRecordEvent CampaignDataFileRecordHandler() {
  return containerHandler(kCampaignSignature, kCampaignExtension, [](TCustomDataFile& f, const db::TLogDataSet& ds) {
    auto r = std::make_unique<TCDFCampaignRecordData>();
    std::vector<uint8_t> cldata;
    CampaignRecordFromRow(ds, *r, cldata);
    f.AddRecord(kCampaignRecordID, MakeCampaignRecord(*r, cldata));
  });
}

}  // namespace zk::files
