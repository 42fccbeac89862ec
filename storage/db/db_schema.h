#pragma once
// The database schema, written as DDL. A new database file is built from
// these statements instead of being copied from a stored image.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/db/fb_client.h"

namespace zk::db {

struct TableDef {
  std::string_view name;
  std::string_view columns;  // the column list of CREATE TABLE, in order
  std::string_view extraTrigger;  // statements added to the before-insert trigger
};

enum class ColumnKind { Integer, BigInt, Double, Float, Text, Blob };

struct ColumnDef {
  std::string name;
  ColumnKind kind;
  bool notNull;
};

// The twelve tables of schema version 10, in creation order.
const std::vector<TableDef>& SchemaTables();
const TableDef& SchemaTable(std::string_view name);
// The table by name (case-insensitive), or null when the schema has none.
const TableDef* FindSchemaTable(std::string_view name);
// The columns of a table in order, read from its definition.
std::vector<ColumnDef> TableColumns(const TableDef& t);

std::string CreateTableSql(const TableDef& t);
std::string PrimaryKeySql(const TableDef& t);
std::string GeneratorName(const TableDef& t);
std::string TriggerName(const TableDef& t);
std::string CreateTriggerSql(const TableDef& t);

// An index that is no part of the schema version: the log viewer's orders,
// its first and last rows and its day lists (MIN/MAX of DTM) need one per
// direction over the log's order columns, and its frequency list a FREQ
// index. An older database gets them when opened (EnsureLogIndexes); a file
// with them still opens in a program that does not know them.
struct IndexDef {
  std::string_view name;
  std::string_view table;
  std::string_view columns;
  bool descending;
};
const std::vector<IndexDef>& LogIndexes();
std::string CreateIndexSql(const IndexDef& ix);

// Builds the complete schema of version 10 with its two initial rows into a
// freshly created, empty database.
void BuildSchema(fb::Attachment& att);

// Brings a version-9 database to version 10. Each step first looks in the
// system tables and skips what exists, so an upgrade interrupted half way
// completes on the next run.
void UpgradeSchema9To10(fb::Attachment& att);

// Creates every index of LogIndexes() the database lacks, each in its own
// transaction. An index that cannot be made only slows the log viewer down,
// so a failure is not thrown: it is passed to report (with the engine's
// words) and the next index is tried. Returns how many were created.
int EnsureLogIndexes(fb::Attachment& att, const std::function<void(const std::string&)>& report);

// Whether the system tables hold a relation, generator, constraint or trigger.
bool RelationExists(fb::Attachment& att, std::string_view name);
bool GeneratorExists(fb::Attachment& att, std::string_view name);
bool ConstraintExists(fb::Attachment& att, std::string_view name);
bool TriggerExists(fb::Attachment& att, std::string_view name);

}  // namespace zk::db
