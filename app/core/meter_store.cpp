/*
 * Moves meter definitions between database rows and the two in-memory lists. Merging looks up each
 * row's signal id in both lists and overwrites any definition of the same version. Writing builds
 * one fresh row per definition, with the definition's DBID as the row ID.
 */
#include "app/core/meter_store.h"

namespace zk::app {

void MergeStoredVisualValues(TVisualValueList& values, TVisualValueList& misc, const db::TDBList& rows) {
  for (const auto& r : rows) {
    const auto* row = dynamic_cast<const db::TVVBRecord*>(r.get());
    if (!row) continue;
    for (TVisualValueList* list : {&values, &misc}) {
      TVisualValueB* def = FindVisualValue(list, row->VVID);
      // A row stored for another version is ignored, and so are bytes that FromStoredBytes cannot
      // read; the built-in definition then stays.
      if (!def || row->VID != def->Version) continue;
      const auto stored = FromStoredBytes(row->Data);
      if (!stored) continue;
      *def = *stored;
      // The copied bytes bring their own DBID, so the row's ID replaces it; VisualValueRows then
      // writes it back as this row's ID.
      def->DBID = row->ID;
    }
  }
  SortVisualValues(values);
}

db::TDBList VisualValueRows(const TVisualValueList& values, const TVisualValueList& misc) {
  db::TDBList rows;
  for (const TVisualValueList* list : {&values, &misc})
    for (const TVisualValueB& v : *list) {
      auto row = std::make_shared<db::TVVBRecord>();
      row->ID = v.DBID;
      row->VID = v.Version;
      row->VVID = v.ID;
      row->VVName = v.NameText().substr(0, 32);
      const auto bytes = ToBytes(v);
      row->Data.assign(bytes.begin(), bytes.end());
      rows.push_back(row);
    }
  return rows;
}

}  // namespace zk::app
