#pragma once
// The layouts in the database (list 5): the manager's add, update and delete
// events write one row each through a single reused row list, and the start
// reads the stored rows before the built-in layouts are refreshed. A row the
// database already holds as it is is not written again: the manager hands
// over all 141 nodes at the start and at the end, each write is a commit of
// its own, and rewriting unchanged rows made closing the program take seconds.
#include <functional>
#include <string>
#include <unordered_map>

#include "app/core/layout_manager.h"
#include "storage/db/custom_db_module.h"

namespace zk::app {

class TLayoutStore {
 public:
  using TLog = std::function<void(const std::string&)>;
  TLayoutStore(db::ICustomDataBaseModule& db, TLog log) : db_(db), log_(std::move(log)) {}

  // Routes the manager's layout events to the database.
  void Connect(TLayoutManager& mgr);
  // The start: stored rows, built-in layouts, "Current Layout", all written.
  // Returns "Current Layout".
  TCustomLayout* Load(TLayoutManager& mgr, const QByteArray& builtIn, DateTime now = NowLocal());

  void Write(TCustomLayout* layout);   // insert or update by ID; the layout takes the new ID
  void Remove(TCustomLayout* layout);  // by ID; a layout never stored has no row

 private:
  db::ICustomDataBaseModule& db_;
  TLog log_;
  db::TDBList oneRow_;
  // What the database holds of each row by ID, as read or last written.
  std::unordered_map<int32_t, db::TLayoutRecord> stored_;
};

}  // namespace zk::app
