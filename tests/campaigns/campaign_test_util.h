#pragma once
// Shared pieces of the campaign tests: a database module on a fresh folder,
// and a module that fails its writes on request.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "storage/db/db_error.h"
#include "storage/db/dbm_fb.h"
#include "support/db_seed.h"
#include "support/temp_dir.h"

namespace zk::campaigns::testing {

// The real embedded module; writes fail while failWrites is set, and
// extraTaskRow (when set) is appended to every read of list 10.
class TestDbModule : public db::TDBMFB {
 public:
  using TDBMFB::TDBMFB;
  void WriteList(int AListID, db::TDBList& AList) override {
    if (failWrites) throw db::DbError("WriteList: the disk is full");
    TDBMFB::WriteList(AListID, AList);
  }
  db::TDBList ReadList(int AListID, const db::TDBFilter* AWhere) override {
    db::TDBList l = TDBMFB::ReadList(AListID, AWhere);
    if (AListID == db::LIST_TASKS && extraTaskRow) l.push_back(extraTaskRow);
    return l;
  }
  bool failWrites = false;
  std::shared_ptr<db::TDBRecord> extraTaskRow;
};

struct TempDb {
  TempDb() {
    db::TDBMFB::Options o;
    o.log = [](const std::string&) {};
    zk::test::SeedDatabase(dir.path());
    module = std::make_unique<TestDbModule>(dir.path(), o);
    module->OpenDB();
  }
  test::TempDir dir;
  std::unique_ptr<TestDbModule> module;
};

}  // namespace zk::campaigns::testing
