/*
 * Holds the version-10 schema as DDL text and turns it into statements. Each TableDef's column
 * text feeds CREATE TABLE, and TableColumns parses the same text back into names and kinds.
 * BuildSchema creates every table with its generator, primary key on ID and before-insert trigger,
 * then the TASKS constraints and log indexes, and finally commits the two starting rows together.
 * UpgradeSchema9To10 and EnsureLogIndexes look in the system tables first and create only what is
 * missing.
 */
#include "storage/db/db_schema.h"

#include <cctype>
#include <set>

#include "storage/db/db_types.h"

namespace zk::db {

namespace {

// Every VARCHAR takes the database's default character set (UTF8), so its
// length counts characters. Blobs hold untyped bytes.
#define ZK_BLOB "BLOB SUB_TYPE 0 SEGMENT SIZE 80"

// TableColumns splits each column string at every comma and takes the text before the first space
// as the name, so no type here may contain a comma. The extraTrigger text goes inside the trigger
// after the ID step, so NEW.ID is already set when CAMPAIGNS and TASKS copy it into CSUBPOS and
// TSUBPOS.
const std::vector<TableDef> kTables = {
    {"CONFIG",
     "ID INTEGER NOT NULL, CFGROLE INTEGER NOT NULL, DATAI INTEGER, DATAI64 BIGINT, DATAD DOUBLE PRECISION, "
     "DATAS VARCHAR(255), DATAB " ZK_BLOB,
     ""},
    {"RDSRAWLOG",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, VERSIONID INTEGER, FREQ INTEGER, "
     "DATAB " ZK_BLOB,
     ""},
    {"PRESETREGIONS", "ID INTEGER NOT NULL, SUBPOS INTEGER, REGNAME VARCHAR(255)", ""},
    {"PRESETS",
     "ID INTEGER NOT NULL, REGID INTEGER NOT NULL, SUBPOS INTEGER, FREQ INTEGER, PRENAME VARCHAR(255)", ""},
    {"VISUALVALUES",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, VVID INTEGER, VERSIONID INTEGER, "
     "VVNAME VARCHAR(255), DATAB " ZK_BLOB,
     ""},
    {"LAYOUTS",
     "ID INTEGER NOT NULL, PARENTID INTEGER NOT NULL, VERSIONID INTEGER, DTC BIGINT NOT NULL, "
     "DTM BIGINT NOT NULL, LTYPE INTEGER NOT NULL, X INTEGER, Y INTEGER, WIDTH INTEGER, HEIGHT INTEGER, "
     "SUBPOS INTEGER, FLAGS INTEGER, LAYOUTNAME VARCHAR(255)",
     ""},
    {"CHANGES",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, DCID INTEGER, DCDATA " ZK_BLOB, ""},
    {"RDSSUMMARYLOG",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, VERSIONID INTEGER, FLAGS INTEGER, "
     "FREQ INTEGER, PI INTEGER, TP INTEGER, TA INTEGER, MS INTEGER, PTY INTEGER, PS VARCHAR(64), "
     "DI0 INTEGER, DI1 INTEGER, DI2 INTEGER, DI3 INTEGER, RTA VARCHAR(64), RTB VARCHAR(64), "
     "CTDATE INTEGER, CTTIME INTEGER, AF " ZK_BLOB,
     ""},
    {"CAMPAIGNS", "ID INTEGER NOT NULL, CSUBPOS INTEGER, CMPNAME VARCHAR(255), CMPTYPE INTEGER",
     " IF (NEW.CSUBPOS IS NULL) THEN NEW.CSUBPOS = NEW.ID;"},
    {"TASKS",
     "ID INTEGER NOT NULL, CMPID INTEGER NOT NULL, FREQ INTEGER NOT NULL, TSUBPOS INTEGER, "
     "TASKNAME VARCHAR(255), OBSERVE INTEGER, SWITCHMODE INTEGER",
     " IF (NEW.TSUBPOS IS NULL) THEN NEW.TSUBPOS = NEW.ID;"},
    {"CAMPAIGNLOG",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, G_LAT BIGINT, G_LON BIGINT, "
     "CNAME VARCHAR(255), CIDENT VARCHAR(255), CTYPE INTEGER, TNAME VARCHAR(255), TFREQ INTEGER, "
     "TOBSERVE INTEGER, TSWTYPE INTEGER, TSWFROM INTEGER, CFG_LEVEL FLOAT, CFG_BUFF INTEGER, CLID INTEGER, "
     "CLDATA " ZK_BLOB,
     ""},
    {"ACRDLOG",
     "ID INTEGER NOT NULL, DTC BIGINT NOT NULL, DTM BIGINT NOT NULL, VERSIONID INTEGER, FREQ INTEGER, "
     "MESSAGEID INTEGER, STATUS VARCHAR(255), CID VARCHAR(255), TECH VARCHAR(255), TS DOUBLE PRECISION, "
     "REFTIME BIGINT, TMOFFSET INTEGER",
     ""},
};

#undef ZK_BLOB

// The order columns match the log datasets' fixed orders, ID last, so the
// engine walks an index instead of sorting the whole log; the descending
// twin serves the reversed order (the last rows) and MAX(DTM).
const std::vector<IndexDef> kLogIndexes = {
    {"IX_RDSRAWLOG_ORDER", "RDSRAWLOG", "DTM, FREQ, ID", false},
    {"IX_RDSRAWLOG_ORDER_D", "RDSRAWLOG", "DTM, FREQ, ID", true},
    {"IX_RDSRAWLOG_FREQ", "RDSRAWLOG", "FREQ", false},
    {"IX_CHANGES_ORDER", "CHANGES", "DTM, ID", false},
    {"IX_CHANGES_ORDER_D", "CHANGES", "DTM, ID", true},
    {"IX_RDSSUMMARYLOG_ORDER", "RDSSUMMARYLOG", "DTM, ID", false},
    {"IX_RDSSUMMARYLOG_ORDER_D", "RDSSUMMARYLOG", "DTM, ID", true},
    {"IX_RDSSUMMARYLOG_FREQ", "RDSSUMMARYLOG", "FREQ", false},
    {"IX_CAMPAIGNLOG_ORDER", "CAMPAIGNLOG", "DTM, ID", false},
    {"IX_CAMPAIGNLOG_ORDER_D", "CAMPAIGNLOG", "DTM, ID", true},
    {"IX_ACRDLOG_ORDER", "ACRDLOG", "DTM, FREQ, ID", false},
    {"IX_ACRDLOG_ORDER_D", "ACRDLOG", "DTM, FREQ, ID", true},
    {"IX_ACRDLOG_FREQ", "ACRDLOG", "FREQ", false},
};

// Runs a one-parameter system-table query in its own transaction and answers true when at least
// one row comes back. The name is bound as given, so it must match the stored spelling.
bool exists(fb::Attachment& att, const char* sql, std::string_view name) {
  fb::Transaction tr(att);
  fb::Statement s(tr, sql);
  s.set(0, name);
  s.execute();
  return s.next();
}

}  // namespace

const std::vector<TableDef>& SchemaTables() { return kTables; }

// Only the argument is upper-cased, which is enough because every name in kTables is upper case.
// For example, "tasks" matches TASKS, and a name of another length is skipped before any character
// is compared.
const TableDef* FindSchemaTable(std::string_view name) {
  for (const auto& t : kTables) {
    if (t.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = t.name[i] == std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return &t;
  }
  return nullptr;
}

// For example, "ID INTEGER NOT NULL" gives name ID, kind Integer and notNull true. "DATAB BLOB
// SUB_TYPE 0 ..." gives Blob. A VARCHAR column matches no prefix and stays Text.
std::vector<ColumnDef> TableColumns(const TableDef& t) {
  std::vector<ColumnDef> out;
  std::string_view rest = t.columns;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    // When no comma is left, substr(0, npos) takes the whole remainder as the last item and rest
    // empties, which ends the loop.
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    const size_t sp = item.find(' ');
    const std::string_view type = item.substr(sp + 1);
    ColumnKind kind = ColumnKind::Text;
    // Matched on the start of the type text only. DOUBLE PRECISION becomes Double and FLOAT
    // becomes Float.
    if (type.starts_with("INTEGER"))
      kind = ColumnKind::Integer;
    else if (type.starts_with("BIGINT"))
      kind = ColumnKind::BigInt;
    else if (type.starts_with("DOUBLE"))
      kind = ColumnKind::Double;
    else if (type.starts_with("FLOAT"))
      kind = ColumnKind::Float;
    else if (type.starts_with("BLOB"))
      kind = ColumnKind::Blob;
    // notNull is true when "NOT NULL" appears anywhere after the name.
    out.push_back({std::string(item.substr(0, sp)), kind, type.find("NOT NULL") != std::string_view::npos});
  }
  return out;
}

// An exact, case-sensitive match, unlike FindSchemaTable. An unknown name throws DbError instead
// of returning null.
const TableDef& SchemaTable(std::string_view name) {
  for (const auto& t : kTables)
    if (t.name == name) return t;
  throw DbError("no table " + std::string(name) + " in the schema");
}

std::string CreateTableSql(const TableDef& t) {
  return "CREATE TABLE " + std::string(t.name) + " (" + std::string(t.columns) + ")";
}

std::string PrimaryKeySql(const TableDef& t) {
  return "ALTER TABLE " + std::string(t.name) + " ADD CONSTRAINT PK_" + std::string(t.name) +
         " PRIMARY KEY (ID)";
}

std::string GeneratorName(const TableDef& t) { return "GEN_" + std::string(t.name) + "_ID"; }
std::string TriggerName(const TableDef& t) { return std::string(t.name) + "_BI0"; }

// For TASKS this gives "CREATE TRIGGER TASKS_BI0 FOR TASKS ACTIVE BEFORE INSERT POSITION 0 AS
// BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_TASKS_ID,1); IF (NEW.TSUBPOS IS NULL) THEN
// NEW.TSUBPOS = NEW.ID; END". An insert that supplies its own ID keeps it and leaves the generator
// where it is.
std::string CreateTriggerSql(const TableDef& t) {
  return "CREATE TRIGGER " + TriggerName(t) + " FOR " + std::string(t.name) +
         " ACTIVE BEFORE INSERT POSITION 0 AS BEGIN IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(" +
         GeneratorName(t) + ",1);" + std::string(t.extraTrigger) + " END";
}

const std::vector<IndexDef>& LogIndexes() { return kLogIndexes; }

std::string CreateIndexSql(const IndexDef& ix) {
  return std::string(ix.descending ? "CREATE DESCENDING INDEX " : "CREATE INDEX ") + std::string(ix.name) +
         " ON " + std::string(ix.table) + " (" + std::string(ix.columns) + ")";
}

// If the names cannot be listed, no index is attempted. After that each index has its own try, so
// one failure does not stop the rest. The transparent comparator lets contains() take the
// string_view name without building a string.
int EnsureLogIndexes(fb::Attachment& att, const std::function<void(const std::string&)>& report) {
  // One read of the index names at every open; creating is the rare case.
  std::set<std::string, std::less<>> have;
  try {
    fb::Transaction tr(att);
    fb::Statement s(tr, "SELECT RDB$INDEX_NAME FROM RDB$INDICES");
    s.execute();
    while (s.next()) have.insert(s.getString(0));
  } catch (const std::exception& e) {
    if (report) report(std::string("the log indexes could not be listed, so none was created: ") + e.what());
    return 0;
  }
  int created = 0;
  for (const auto& ix : kLogIndexes) {
    try {
      if (have.contains(ix.name)) continue;
      att.executeImmediate(CreateIndexSql(ix));
      ++created;
    } catch (const std::exception& e) {
      // The rows are untouched: a failed CREATE INDEX is rolled back whole.
      if (report)
        report("index " + std::string(ix.name) + " on " + std::string(ix.table) + " (" +
               std::string(ix.columns) +
               ") could not be created, so the log viewer reads this log more slowly: " + e.what());
    }
  }
  return created;
}

// The order matters. Each generator exists before the trigger that calls GEN_ID on it. The TASKS
// foreign key is added only after CAMPAIGNS exists, and the indexes only after their tables exist.
void BuildSchema(fb::Attachment& att) {
  for (const auto& t : kTables) {
    att.executeImmediate("CREATE GENERATOR " + GeneratorName(t));
    att.executeImmediate("SET GENERATOR " + GeneratorName(t) + " TO 0");
    att.executeImmediate(CreateTableSql(t));
    att.executeImmediate(PrimaryKeySql(t));
    att.executeImmediate(CreateTriggerSql(t));
  }
  // Deleting a campaign deletes its tasks, and changing its ID carries the new ID into their
  // CMPID.
  att.executeImmediate(
      "ALTER TABLE TASKS ADD CONSTRAINT FK_TASKS FOREIGN KEY (CMPID) REFERENCES CAMPAIGNS (ID) "
      "ON UPDATE CASCADE ON DELETE CASCADE");
  // Two tasks of one campaign cannot share a frequency.
  att.executeImmediate("ALTER TABLE TASKS ADD CONSTRAINT UNQ_TASKS UNIQUE (CMPID, FREQ)");
  for (const auto& ix : kLogIndexes) att.executeImmediate(CreateIndexSql(ix));

  // The two rows of an empty database; the triggers give each ID 1 and move
  // their generators to 1.
  fb::Transaction tr(att);
  {
    // The version goes into DATAI, DATAD and DATAS, while DATAI64 stays null. The upgrade later
    // sets all four.
    fb::Statement s(tr, "INSERT INTO CONFIG (CFGROLE, DATAI, DATAD, DATAS) VALUES (?, ?, ?, ?)");
    s.set(0, int64_t(CFGROLE_SCHEMAVERSION));
    s.set(1, int64_t(kSchemaVersion));
    s.set(2, double(kSchemaVersion));
    s.set(3, std::to_string(kSchemaVersion));
    s.execute();
  }
  {
    fb::Statement s(tr, "INSERT INTO PRESETREGIONS (SUBPOS, REGNAME) VALUES (?, ?)");
    s.set(0, int64_t(0));
    s.set(1, "General");
    s.execute();
  }
  tr.commit();
}

// The version row is written only after every ACRDLOG object exists, so an upgrade stopped part
// way still leaves 9 in CONFIG.
void UpgradeSchema9To10(fb::Attachment& att) {
  const TableDef& t = SchemaTable("ACRDLOG");
  if (!GeneratorExists(att, GeneratorName(t))) {
    att.executeImmediate("CREATE GENERATOR " + GeneratorName(t));
    att.executeImmediate("SET GENERATOR " + GeneratorName(t) + " TO 0");
  }
  if (!RelationExists(att, t.name)) att.executeImmediate(CreateTableSql(t));
  if (!ConstraintExists(att, "PK_" + std::string(t.name))) att.executeImmediate(PrimaryKeySql(t));
  if (!TriggerExists(att, TriggerName(t))) att.executeImmediate(CreateTriggerSql(t));

  fb::Transaction tr(att);
  // Also fills DATAI64, which BuildSchema leaves null.
  fb::Statement s(tr, "UPDATE CONFIG SET DATAI = ?, DATAI64 = ?, DATAD = ?, DATAS = ? WHERE CFGROLE = ?");
  s.set(0, int64_t(10));
  s.set(1, int64_t(10));
  s.set(2, 10.0);
  s.set(3, "10");
  s.set(4, int64_t(CFGROLE_SCHEMAVERSION));
  s.execute();
  tr.commit();
}

bool RelationExists(fb::Attachment& att, std::string_view name) {
  return exists(att, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", name);
}
bool GeneratorExists(fb::Attachment& att, std::string_view name) {
  return exists(att, "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?", name);
}
bool ConstraintExists(fb::Attachment& att, std::string_view name) {
  return exists(att, "SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = ?", name);
}
bool TriggerExists(fb::Attachment& att, std::string_view name) {
  return exists(att, "SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = ?", name);
}
}  // namespace zk::db
