#pragma once
// The database schema, written as DDL. A new database file is built from
// these statements instead of being copied from a stored image.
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

// Builds the complete schema of version 10 with its two initial rows into a
// freshly created, empty database.
void BuildSchema(fb::Attachment& att);

// Brings a version-9 database to version 10. Each step first looks in the
// system tables and skips what exists, so an upgrade interrupted half way
// completes on the next run.
void UpgradeSchema9To10(fb::Attachment& att);

// Whether the system tables hold a relation, generator, constraint or trigger.
bool RelationExists(fb::Attachment& att, std::string_view name);
bool GeneratorExists(fb::Attachment& att, std::string_view name);
bool ConstraintExists(fb::Attachment& att, std::string_view name);
bool TriggerExists(fb::Attachment& att, std::string_view name);

}  // namespace zk::db
