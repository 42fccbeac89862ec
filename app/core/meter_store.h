#pragma once
// The meter definitions in database list 4: stored rows are merged over the
// built-in definitions at start, and every definition is stored at shutdown.
#include "data/meters/visual_value.h"
#include "storage/db/db_records.h"

namespace zk::app {

// A row replaces the built-in definition of its signal id only when it was
// stored for that definition's version; it then carries the row's ID. Rows
// too short to name a definition are skipped. Sorts the readings by SubPos.
void MergeStoredVisualValues(TVisualValueList& values, TVisualValueList& misc, const db::TDBList& rows);

// One row per definition, readings first, then the further definitions.
db::TDBList VisualValueRows(const TVisualValueList& values, const TVisualValueList& misc);

}  // namespace zk::app
