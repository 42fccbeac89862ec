/*
 * Keeps the database's layout rows in step with a TLayoutManager. Connect routes the manager's add
 * and update events to Write and its delete event to Remove; Load reads the stored rows and hands
 * them to LoadLayouts. stored_ mirrors each row by ID as read or last written, so Write skips a
 * row whose columns all match it. Write and Remove each send one row through oneRow_, which is
 * cleared before and after use, and log a failure instead of passing it on.
 */
#include "app/core/layout_store.h"

#include <exception>
#include <memory>

namespace zk::app {

namespace {
// The stored columns of a row (the version is the module's own).
bool SameRow(const db::TLayoutRecord& a, const db::TLayoutRecord& b) {
  // Covers every column AssignTo fills, so any change, such as a moved X, makes Write store the
  // row again.
  return a.ID == b.ID && a.PID == b.PID && a.LTYPE == b.LTYPE && a.DTC == b.DTC && a.DTM == b.DTM && a.X == b.X &&
         a.Y == b.Y && a.WIDTH == b.WIDTH && a.HEIGHT == b.HEIGHT && a.SUBPOS == b.SUBPOS && a.FLAGS == b.FLAGS &&
         a.LAYOUTNAME == b.LAYOUTNAME;
}
}  // namespace

void TLayoutStore::Connect(TLayoutManager& mgr) {
  mgr.OnLayoutAdd = [this](TCustomLayout* l) { Write(l); };
  mgr.OnLayoutUpdate = [this](TCustomLayout* l) { Write(l); };
  mgr.OnLayoutDel = [this](TCustomLayout* l) { Remove(l); };
}

TCustomLayout* TLayoutStore::Load(TLayoutManager& mgr, const QByteArray& builtIn, DateTime now) {
  std::vector<const db::TLayoutRecord*> rows;
  db::TDBList list;
  // A failed read leaves list empty, so the start goes on as if nothing were stored.
  try {
    list = db_.ReadList(db::LIST_LAYOUTS, nullptr);
  } catch (const std::exception& e) {
    if (log_) log_(std::string("Reading the layouts failed: ") + e.what());
  }
  for (const auto& r : list)
    if (auto* row = dynamic_cast<const db::TLayoutRecord*>(r.get())) {
      rows.push_back(row);
      stored_[row->ID] = *row;
    }
  return LoadLayouts(mgr, rows, builtIn, now);
}

void TLayoutStore::Write(TCustomLayout* layout) {
  if (!layout) return;
  oneRow_.clear();
  auto rec = std::make_shared<db::TLayoutRecord>();
  layout->AssignTo(*rec);
  // An ID of 0 or below is never compared, so such a layout is always written and takes the ID the
  // write gives back.
  if (rec->ID > 0)
    if (auto it = stored_.find(rec->ID); it != stored_.end() && SameRow(it->second, *rec)) return;
  oneRow_.push_back(rec);
  try {
    db_.WriteList(db::LIST_LAYOUTS, oneRow_);
    // Only after a successful write: on failure the ID and stored_ stay as they were, and the next
    // Write tries again.
    layout->ID = rec->ID;
    stored_[rec->ID] = *rec;
  } catch (const std::exception& e) {
    if (log_) log_("Storing layout \"" + layout->Name + "\" failed: " + e.what());
  }
  oneRow_.clear();
}

void TLayoutStore::Remove(TCustomLayout* layout) {
  if (!layout || layout->ID < 0) return;
  oneRow_.clear();
  auto rec = std::make_shared<db::TLayoutRecord>();
  layout->AssignTo(*rec);
  oneRow_.push_back(rec);
  // Erased before the database call, so after a failed removal a later Write of that ID is not
  // skipped.
  stored_.erase(rec->ID);
  try {
    db_.RemoveList(db::LIST_LAYOUTS, oneRow_, nullptr);
  } catch (const std::exception& e) {
    if (log_) log_("Removing layout \"" + layout->Name + "\" failed: " + e.what());
  }
  oneRow_.clear();
}

}  // namespace zk::app
