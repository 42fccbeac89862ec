// The list operations of the Firebird module: row records to and from the
// tables, the raw-log row cache and the distinct-value lists of the log
// viewer's filters. Every value and every filter reaches SQL as a bound
// parameter; the only names put into SQL text are our own table and column
// names or names checked against the schema.
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/datetime.h"
#include "core/endian.h"
#include "storage/db/db_filter.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "storage/files/log_file_formats.h"

namespace zk::db {

namespace {

using Params = std::vector<fb::Value>;

// Parameter values of one row, in the order of a list's columns.
struct Out {
  // Holds one value per kCols entry, pushed by put() in the same order. writeItems binds them by
  // position, so a put() that skips or adds a value shifts every later parameter.
  Params v;
  void i(int64_t x) { v.emplace_back(x); }
  void d(double x) { v.emplace_back(x); }
  void s(const std::string& x) { v.emplace_back(x); }
  // Bytes go in as fb::Blob, which Statement::execute writes into a new blob of the transaction
  // before it binds the blob's id.
  void b(const std::vector<uint8_t>& x) { v.emplace_back(fb::Blob(x)); }
};

// The columns of one result row, read in order.
struct In {
  const fb::Statement& st;
  // Advances on every read, so get() must read in kCols order; readRow takes ID first, which
  // leaves col at 1 when get() starts.
  unsigned col = 0;
  int32_t i32() { return int32_t(st.getInt(col++)); }
  int64_t i64() { return st.getInt(col++); }
  double d() { return st.getDouble(col++); }
  // Time columns hold integers; DB2DT turns them back into the double date-time that DT2DB made on
  // the write.
  double dt() { return DB2DT(st.getInt(col++)); }
  std::string s() { return st.getString(col++); }
  std::vector<uint8_t> b() { return st.getBlob(col++); }
};

// Stores the coordinate in its kSize-byte form and keeps the little-endian 8 bytes after the first
// byte as the column value; files::CoordFromColumn reads it back.
int64_t coordColumn(const TGPSCoord& c) {
  uint8_t b[TGPSCoord::kSize];
  c.store(b);
  return readLE<int64_t>(b + 1);
}

// Two bytes per entry, frequency then region, so three entries give a 6-byte AF blob and an empty
// list gives an empty one.
std::vector<uint8_t> afBytes(const rds::TAFList& af) {
  std::vector<uint8_t> out;
  out.reserve(af.size() * 2);
  for (const auto& e : af) {
    out.push_back(e.Freq);
    out.push_back(uint8_t(e.Reg));
  }
  return out;
}

// Each list's table, columns and record mapping. kCols are the columns that
// a write stores, in the order put() gives and get() takes them; a read
// selects ID and then the same columns. Lists 6 and 8 are only written.
//   kVersion    the VERSIONID that a read selects (0: every row)
//   kFiltered   whether a read takes the caller's filter
//   kOrder      the sort of a read
//   kReadable   whether ReadList serves the list
//   kInsertSkip a column that an insert leaves to the trigger
template <class R>
struct Def;

template <>
struct Def<TRDSRawLogRecord> {
  static constexpr int kList = LIST_RDSRAWLOG;
  static constexpr const char* kTable = "RDSRAWLOG";
  static constexpr std::array kCols = {"DTC", "DTM", "VERSIONID", "FREQ", "DATAB"};
  static constexpr int kVersion = 1;
  static constexpr bool kFiltered = true;
  static constexpr const char* kOrder = "";
  static constexpr bool kReadable = true;
  // A group's DTM is when it went out (its time in the signal, on the wall
  // clock), which the writer knows better than the moment of the write.
  static constexpr bool kGivenDTM = true;
  // VERSIONID is written as 1, the kVersion that a read selects; a different constant here would
  // hide new rows from ReadList and GetRecords.
  static void put(Out& o, const TRDSRawLogRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(1), o.i(r.FREQ), o.b(r.Data);
  }
  // Reads back in kCols order, after readRow has taken ID.
  static void get(In& c, TRDSRawLogRecord& r) {
    r.DTC = c.dt(), r.DTM = c.dt(), r.VERSIONID = c.i32(), r.FREQ = c.i32(), r.Data = c.b();
  }
};

template <>
struct Def<TPresetRegionRecord> {
  static constexpr int kList = LIST_PRESETREGIONS;
  static constexpr const char* kTable = "PRESETREGIONS";
  static constexpr std::array kCols = {"SUBPOS", "REGNAME"};
  static constexpr int kVersion = 0;
  static constexpr bool kFiltered = false;
  // Appended after the WHERE text, hence the leading space; an empty kOrder leaves the order to
  // the engine.
  static constexpr const char* kOrder = " ORDER BY SUBPOS";
  static constexpr bool kReadable = true;
  // The table has no time columns, so put() drops the times that writeItems passes.
  static void put(Out& o, const TPresetRegionRecord& r, int64_t, int64_t) { o.i(r.SubPos), o.s(r.Name); }
  static void get(In& c, TPresetRegionRecord& r) { r.SubPos = c.i32(), r.Name = c.s(); }
};

template <>
struct Def<TPresetRecord> {
  static constexpr int kList = LIST_PRESETS;
  static constexpr const char* kTable = "PRESETS";
  static constexpr std::array kCols = {"REGID", "SUBPOS", "FREQ", "PRENAME"};
  static constexpr int kVersion = 0;
  static constexpr bool kFiltered = false;
  static constexpr const char* kOrder = " ORDER BY SUBPOS";
  static constexpr bool kReadable = true;
  static void put(Out& o, const TPresetRecord& r, int64_t, int64_t) {
    o.i(r.RegID), o.i(r.SubPos), o.i(r.Freq), o.s(r.Name);
  }
  static void get(In& c, TPresetRecord& r) { r.RegID = c.i32(), r.SubPos = c.i32(), r.Freq = c.i32(), r.Name = c.s(); }
};

template <>
struct Def<TVVBRecord> {
  static constexpr int kList = LIST_VISUALVALUES;
  static constexpr const char* kTable = "VISUALVALUES";
  static constexpr std::array kCols = {"DTC", "DTM", "VERSIONID", "VVID", "VVNAME", "DATAB"};
  static constexpr int kVersion = 2;
  static constexpr bool kFiltered = true;
  static constexpr const char* kOrder = "";
  static constexpr bool kReadable = true;
  // Writes VERSIONID 2 to match kVersion; get() puts that column into VID.
  static void put(Out& o, const TVVBRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(2), o.i(r.VVID), o.s(r.VVName), o.b(r.Data);
  }
  static void get(In& c, TVVBRecord& r) {
    r.DTC = c.dt(), r.DTM = c.dt(), r.VID = c.i32(), r.VVID = c.i32(), r.VVName = c.s(), r.Data = c.b();
  }
};

template <>
struct Def<TLayoutRecord> {
  static constexpr int kList = LIST_LAYOUTS;
  static constexpr const char* kTable = "LAYOUTS";
  static constexpr std::array kCols = {"PARENTID", "VERSIONID", "LTYPE", "DTC",    "DTM",   "X",
                                       "Y",        "WIDTH",     "HEIGHT", "SUBPOS", "FLAGS", "LAYOUTNAME"};
  static constexpr int kVersion = 2;
  static constexpr bool kFiltered = true;
  static constexpr const char* kOrder = " ORDER BY PARENTID, SUBPOS";
  static constexpr bool kReadable = true;
  // A saved layout carries its own times, also when it is new.
  static constexpr bool kKeepTimes = true;
  // The times sit in the middle of this table's columns, so put and get follow the kCols order,
  // not the record's. FLAGS goes out through int32_t and comes back through uint32_t: 0x80000000
  // is stored as -2147483648 and read back as 0x80000000.
  static void put(Out& o, const TLayoutRecord& r, int64_t dtc, int64_t dtm) {
    o.i(r.PID), o.i(2), o.i(r.LTYPE), o.i(dtc), o.i(dtm), o.i(r.X), o.i(r.Y), o.i(r.WIDTH), o.i(r.HEIGHT),
        o.i(r.SUBPOS), o.i(int32_t(r.FLAGS)), o.s(r.LAYOUTNAME);
  }
  static void get(In& c, TLayoutRecord& r) {
    r.PID = c.i32(), r.VID = c.i32(), r.LTYPE = c.i32(), r.DTC = c.dt(), r.DTM = c.dt(), r.X = c.i32(),
    r.Y = c.i32(), r.WIDTH = c.i32(), r.HEIGHT = c.i32(), r.SUBPOS = c.i32(), r.FLAGS = uint32_t(c.i32()),
    r.LAYOUTNAME = c.s();
  }
};

template <>
struct Def<TChangeRecord> {
  static constexpr int kList = LIST_CHANGES;
  static constexpr const char* kTable = "CHANGES";
  static constexpr std::array kCols = {"DTC", "DTM", "DCID", "DCDATA"};
  // This list has no kVersion, kFiltered, kOrder or get(). It compiles only because ReadList tests
  // kReadable with if constexpr before it uses them.
  static constexpr bool kReadable = false;
  static void put(Out& o, const TChangeRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(r.DCID), o.b(r.Data);
  }
};

template <>
struct Def<TRDSSummaryRecord> {
  static constexpr int kList = LIST_RDSSUMMARYLOG;
  static constexpr const char* kTable = "RDSSUMMARYLOG";
  static constexpr std::array kCols = {"DTC", "DTM", "VERSIONID", "FLAGS", "FREQ", "PI",  "TP",  "TA",
                                       "MS",  "PTY", "PS",        "DI0",   "DI1",  "DI2", "DI3", "RTA",
                                       "RTB", "CTDATE", "CTTIME", "AF"};
  static constexpr bool kReadable = false;
  // kCols has 20 columns. The 11 values before DI and the 5 after it leave four for the DI loop,
  // one each for DI0 to DI3; any other count shifts or overruns the insert parameters.
  static void put(Out& o, const TRDSSummaryRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(1), o.i(r.Flags), o.i(r.Freq), o.i(r.PI), o.i(r.TP), o.i(r.TA), o.i(r.MS), o.i(r.PTY),
        o.s(r.PS);
    for (int32_t di : r.DI) o.i(di);
    o.s(r.RTA), o.s(r.RTB), o.i(r.CTDate), o.i(r.CTTime), o.b(afBytes(r.AF));
  }
};

template <>
struct Def<TCampaignRecord> {
  static constexpr int kList = LIST_CAMPAIGNS;
  static constexpr const char* kTable = "CAMPAIGNS";
  static constexpr std::array kCols = {"CSUBPOS", "CMPNAME", "CMPTYPE"};
  static constexpr int kVersion = 0;
  static constexpr bool kFiltered = false;
  static constexpr const char* kOrder = " ORDER BY CSUBPOS";
  static constexpr bool kReadable = true;
  // The insert leaves CSUBPOS out and reads it back through RETURNING; writeItems hands the value
  // to setSubPos after the commit. An update still writes the record's own value.
  static constexpr std::string_view kInsertSkip = "CSUBPOS";
  static void put(Out& o, const TCampaignRecord& r, int64_t, int64_t) {
    o.i(r.SUBPOS), o.s(r.CMPNAME), o.i(int(r.CMPTYPE));
  }
  static void get(In& c, TCampaignRecord& r) {
    r.SUBPOS = c.i32(), r.CMPNAME = c.s(), r.CMPTYPE = TCampaignType(uint8_t(c.i32()));
  }
  // Called only by writeItems, with the value the insert returned.
  static void setSubPos(TCampaignRecord& r, int32_t v) { r.SUBPOS = v; }
};

template <>
struct Def<TCampaignTaskRecord> {
  static constexpr int kList = LIST_TASKS;
  static constexpr const char* kTable = "TASKS";
  static constexpr std::array kCols = {"CMPID", "FREQ", "TSUBPOS", "TASKNAME", "OBSERVE", "SWITCHMODE"};
  static constexpr int kVersion = 0;
  static constexpr bool kFiltered = false;
  static constexpr const char* kOrder = " ORDER BY TSUBPOS";
  static constexpr bool kReadable = true;
  // As for campaigns: TSUBPOS comes from the engine on an insert and from the record on an update.
  static constexpr std::string_view kInsertSkip = "TSUBPOS";
  static void put(Out& o, const TCampaignTaskRecord& r, int64_t, int64_t) {
    o.i(r.CMPID), o.i(r.FREQ), o.i(r.TSUBPOS), o.s(r.TASKNAME), o.i(r.OBSERVE), o.i(int(r.SWITCHMODE));
  }
  static void get(In& c, TCampaignTaskRecord& r) {
    r.CMPID = c.i32(), r.FREQ = c.i32(), r.TSUBPOS = c.i32(), r.TASKNAME = c.s(), r.OBSERVE = c.i32(),
    r.SWITCHMODE = TTaskSwitchMode(uint8_t(c.i32()));
  }
  static void setSubPos(TCampaignTaskRecord& r, int32_t v) { r.TSUBPOS = v; }
};

template <>
struct Def<TCampaignLogRecord> {
  static constexpr int kList = LIST_CAMPAIGNLOG;
  static constexpr const char* kTable = "CAMPAIGNLOG";
  static constexpr std::array kCols = {"DTC",      "DTM",      "G_LAT",    "G_LON",   "CNAME",     "CIDENT",
                                       "CTYPE",    "TNAME",    "TFREQ",    "TOBSERVE", "TSWTYPE",  "TSWFROM",
                                       "CFG_LEVEL", "CFG_BUFF", "CLID",     "CLDATA"};
  static constexpr int kVersion = 0;
  static constexpr bool kFiltered = true;
  static constexpr const char* kOrder = "";
  static constexpr bool kReadable = true;
  // Coordinates are stored as the integers of coordColumn; CFG_LEVEL is this list's only double.
  static void put(Out& o, const TCampaignLogRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(coordColumn(r.G_LAT)), o.i(coordColumn(r.G_LON)), o.s(r.CNAME), o.s(r.CIDENT),
        o.i(int(r.CTYPE)), o.s(r.TNAME), o.i(r.TFREQ), o.i(r.TOBSERVE), o.i(int(r.TSWTYPE)), o.i(r.TSWFROM),
        o.d(r.CFG_LEVEL), o.i(r.CFG_BUFF), o.i(r.CLID), o.b(r.CLDATA);
  }
  static void get(In& c, TCampaignLogRecord& r) {
    r.DTC = c.dt(), r.DTM = c.dt(), r.G_LAT = files::CoordFromColumn(c.i64()),
    r.G_LON = files::CoordFromColumn(c.i64()), r.CNAME = c.s(), r.CIDENT = c.s(),
    r.CTYPE = TCampaignType(uint8_t(c.i32())), r.TNAME = c.s(), r.TFREQ = c.i32(), r.TOBSERVE = c.i32(),
    r.TSWTYPE = TTaskSwitchType(uint8_t(c.i32())), r.TSWFROM = c.i32(), r.CFG_LEVEL = c.d(),
    r.CFG_BUFF = c.i32(), r.CLID = c.i32(), r.CLDATA = c.b();
  }
};

template <>
struct Def<TACRDLOGRecord> {
  static constexpr int kList = LIST_ACRDLOG;
  static constexpr const char* kTable = "ACRDLOG";
  static constexpr std::array kCols = {"DTC",  "DTM", "VERSIONID", "FREQ",    "MESSAGEID", "STATUS",
                                       "CID",  "TECH", "TS",       "REFTIME", "TMOFFSET"};
  static constexpr int kVersion = 1;
  static constexpr bool kFiltered = true;
  static constexpr const char* kOrder = "";
  static constexpr bool kReadable = true;
  // RefTime is unsigned but bound as int64_t. The cast in get() restores values above the int64_t
  // range from their negative stored form.
  static void put(Out& o, const TACRDLOGRecord& r, int64_t dtc, int64_t dtm) {
    o.i(dtc), o.i(dtm), o.i(1), o.i(r.FREQ), o.i(r.MessageID), o.s(r.Status), o.s(r.CID), o.s(r.Tech),
        o.d(r.TimeStamp), o.i(int64_t(r.RefTime)), o.i(r.Offset);
  }
  static void get(In& c, TACRDLOGRecord& r) {
    r.DTC = c.dt(), r.DTM = c.dt(), r.VID = c.i32(), r.FREQ = c.i32(), r.MessageID = c.i32(), r.Status = c.s(),
    r.CID = c.s(), r.Tech = c.s(), r.TimeStamp = c.d(), r.RefTime = uint64_t(c.i64()), r.Offset = c.i32();
  }
};

template <class R>
concept HasTimes = requires(R r) {
  r.DTC = 0.0;
  r.DTM = 0.0;
};
template <class R>
concept HasInsertSkip = requires { Def<R>::kInsertSkip; };
template <class R>
constexpr bool keepsTimes() {
  if constexpr (requires { Def<R>::kKeepTimes; })
    return Def<R>::kKeepTimes;
  else
    return false;
}
// Whether an insert takes the record's DTM when it has one (not 0).
template <class R>
constexpr bool givenDTM() {
  if constexpr (requires { Def<R>::kGivenDTM; })
    return Def<R>::kGivenDTM;
  else
    return false;
}

// Calls f with a null pointer of the list's record type; false for a list id
// without records.
template <class F>
bool withList(int listId, F&& f) {
  // The null pointer only carries the type for the generic lambda's R and is never used. Every
  // case instantiates f, so a caller's body must compile for all eleven record types; this is why
  // the callers guard Def members with if constexpr.
  switch (listId) {
    case LIST_RDSRAWLOG: f(static_cast<TRDSRawLogRecord*>(nullptr)); return true;
    case LIST_PRESETREGIONS: f(static_cast<TPresetRegionRecord*>(nullptr)); return true;
    case LIST_PRESETS: f(static_cast<TPresetRecord*>(nullptr)); return true;
    case LIST_VISUALVALUES: f(static_cast<TVVBRecord*>(nullptr)); return true;
    case LIST_LAYOUTS: f(static_cast<TLayoutRecord*>(nullptr)); return true;
    case LIST_CHANGES: f(static_cast<TChangeRecord*>(nullptr)); return true;
    case LIST_RDSSUMMARYLOG: f(static_cast<TRDSSummaryRecord*>(nullptr)); return true;
    case LIST_CAMPAIGNS: f(static_cast<TCampaignRecord*>(nullptr)); return true;
    case LIST_TASKS: f(static_cast<TCampaignTaskRecord*>(nullptr)); return true;
    case LIST_CAMPAIGNLOG: f(static_cast<TCampaignLogRecord*>(nullptr)); return true;
    case LIST_ACRDLOG: f(static_cast<TACRDLOGRecord*>(nullptr)); return true;
    // Callers ignore the result, so an unknown list id reads, writes and removes nothing.
    default: return false;
  }
}

template <class R>
std::string selectSql() {
  // ID comes first so that readRow can take it before get(). For presets this builds "SELECT ID,
  // REGID, SUBPOS, FREQ, PRENAME FROM PRESETS".
  std::string sql = "SELECT ID";
  for (const char* c : Def<R>::kCols) sql += std::string(", ") + c;
  return sql + " FROM " + Def<R>::kTable;
}

// " WHERE ..." of the version test and the filter, or "" when there is none.
std::string whereSql(int version, const TDBFilter* filter) {
  std::string cond;
  // The version test comes first because bindWhere binds it at index 0, before the filter's
  // parameters. Version 1 with a filter condition C gives " WHERE VERSIONID = ? AND C".
  if (version) cond = "VERSIONID = ?";
  if (filter && !filter->Empty()) cond += (cond.empty() ? "" : " AND ") + filter->SqlCondition();
  return cond.empty() ? cond : " WHERE " + cond;
}

// Returns the next free parameter index, which GetRecords uses for its ROWS bounds.
unsigned bindWhere(fb::Statement& s, int version, const TDBFilter* filter) {
  unsigned i = 0;
  if (version) s.set(i++, int64_t(version));
  if (filter) i = filter->Bind(s, i);
  return i;
}

// A filter must be one over the list's own table: its columns were checked
// against that table only.
void checkFilterTable(const TDBFilter* filter, std::string_view table, const char* op) {
  // A null filter passes. A filter for another table throws before any SQL is built.
  if (filter && filter->Table() != table)
    throw DbError(std::string(op) + ": a filter on " + filter->Table() + " does not fit table " + std::string(table));
}

template <class R>
std::shared_ptr<R> readRow(const fb::Statement& s) {
  // ID is always column 0 and is read as int32 before the list's own columns.
  auto r = std::make_shared<R>();
  In in{s};
  r->ID = in.i32();
  Def<R>::get(in, *r);
  return r;
}

template <class R>
std::string insertSql() {
  // For campaigns this builds "INSERT INTO CAMPAIGNS (CMPNAME, CMPTYPE) VALUES (?, ?) RETURNING
  // ID, CSUBPOS".
  std::string cols, vals;
  for (const char* c : Def<R>::kCols) {
    // Comparing a string_view with a const char* compares the text, not the pointer.
    if constexpr (HasInsertSkip<R>)
      if (Def<R>::kInsertSkip == c) continue;
    cols += (cols.empty() ? "" : ", ") + std::string(c);
    vals += vals.empty() ? "?" : ", ?";
  }
  std::string sql = std::string("INSERT INTO ") + Def<R>::kTable + " (" + cols + ") VALUES (" + vals + ") RETURNING ID";
  // The skipped column comes back as the second returned value, which writeItems reads at index 1.
  if constexpr (HasInsertSkip<R>) sql += ", " + std::string(Def<R>::kInsertSkip);
  return sql;
}

template <class R>
std::string updateSql() {
  std::string sets;
  // Every kCols column is set, the insert-skipped one too. ID is the last parameter, bound at
  // index kCols.size().
  for (const char* c : Def<R>::kCols) sets += (sets.empty() ? "" : ", ") + std::string(c) + " = ?";
  return std::string("UPDATE ") + Def<R>::kTable + " SET " + sets + " WHERE ID = ?";
}

// The records of a list as the list's type; throws before anything is done
// when an entry is null or of another type.
template <class R>
std::vector<R*> typedItems(const TDBList& list, const char* op) {
  // Every entry is checked before writeItems or RemoveList starts a transaction, so one bad entry
  // means nothing is written.
  std::vector<R*> out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    R* r = dynamic_cast<R*>(list[i].get());
    if (!r)
      throw DbError(std::string(op) + " of list " + std::to_string(Def<R>::kList) + ": entry " + std::to_string(i) +
                    (list[i] ? " is a record of another list" : " is empty"));
    out.push_back(r);
  }
  return out;
}

template <class R>
void writeItems(fb::Attachment& conn, TDBList& list, const std::function<double()>& now) {
  const std::vector<R*> items = typedItems<R>(list, "WriteList");
  // One timestamp covers the whole call: every row updated by this write gets the same DTM, while
  // inserts read the clock for each item.
  const int64_t t0 = DT2DB(now());
  // What an insert gives back to its item. Items are changed only once their
  // rows are committed, so a failed write leaves no ID of a row that is gone.
  struct Back {
    R* r;
    int32_t id;
    int32_t subPos;
    double dtc;
    double dtm;
  };
  std::vector<Back> backs;
  auto giveBack = [&] {
    for (const Back& b : backs) {
      b.r->ID = b.id;
      if constexpr (HasInsertSkip<R>) Def<R>::setSubPos(*b.r, b.subPos);
      if constexpr (HasTimes<R>) b.r->DTC = b.dtc, b.r->DTM = b.dtm;
    }
  };

  fb::Transaction tr(conn);
  try {
    fb::Statement find(tr, std::string("SELECT ID FROM ") + Def<R>::kTable + " WHERE ID = ?");
    fb::Statement ins(tr, insertSql<R>());
    fb::Statement upd(tr, updateSql<R>());
    for (R* r : items) {
      bool exists = false;
      // IDs below 1 mark new records and skip the lookup.
      if (r->ID >= 1) {
        find.set(0, r->ID);
        find.execute();
        exists = find.next();
      }
      Out o;
      if (exists) {
        // An update keeps the record's DTC and sets DTM to t0. The record's own DTM in memory is
        // left as it was, also for layouts.
        if constexpr (HasTimes<R>)
          Def<R>::put(o, *r, DT2DB(r->DTC), t0);
        else
          Def<R>::put(o, *r, 0, 0);
        unsigned i = 0;
        for (const auto& v : o.v) upd.set(i++, v);
        // ID follows the column values, matching the WHERE ID = ? at the end of updateSql.
        upd.set(i, r->ID);
        upd.execute();
        continue;
      }
      Back b{r, 0, 0, 0.0, 0.0};
      if constexpr (HasTimes<R>) {
        // Layouts store their times unchanged, even 0.
        if (keepsTimes<R>()) {
          b.dtc = r->DTC, b.dtm = r->DTM;
        } else {
          const double t = now();
          // A DTC of 0 means unset and takes the clock. DTM also takes the clock unless the list
          // has kGivenDTM and the record holds a DTM: a raw-log group with DTM set keeps it, while
          // a VISUALVALUES row never does.
          b.dtc = r->DTC == 0.0 ? t : r->DTC;
          b.dtm = givenDTM<R>() && r->DTM != 0.0 ? r->DTM : t;
        }
        Def<R>::put(o, *r, DT2DB(b.dtc), DT2DB(b.dtm));
      } else {
        Def<R>::put(o, *r, 0, 0);
      }
      unsigned i = 0;
      // k walks kCols and o.v together, which holds because put() gives one value per column. The
      // skipped column's value is dropped while i stays dense: for tasks, 6 values become 5
      // parameters, with TSUBPOS at k = 2 left out.
      for (size_t k = 0; k < o.v.size(); ++k) {
        if constexpr (HasInsertSkip<R>)
          if (Def<R>::kInsertSkip == Def<R>::kCols[k]) continue;
        ins.set(i++, o.v[k]);
      }
      ins.execute();
      // With RETURNING the insert yields one row, which next() hands out from the executed
      // message.
      if (!ins.next()) throw DbError(std::string("insert into ") + Def<R>::kTable + " returned no ID");
      b.id = int32_t(ins.getInt(0));
      if constexpr (HasInsertSkip<R>) b.subPos = int32_t(ins.getInt(1));
      // The returned values wait in backs until a commit succeeds.
      backs.push_back(b);
    }
  } catch (...) {
    // The rows before the failing item stay written: the engine undid only the
    // failing statement.
    try {
      // The statements were destroyed on leaving the try, so this commit runs with no open cursor.
      // If the commit also fails, giveBack is skipped, the destructor rolls back and the first
      // error still propagates.
      tr.commit();
      giveBack();
    } catch (...) {
    }
    throw;
  }
  // Items get their IDs, sub-positions and times only after this commit succeeds; a failing commit
  // leaves them unchanged.
  tr.commit();
  giveBack();
}

// Distinct values keep every digit a double holds, so no two look alike.
std::string valueText(const fb::Value& v) { return fb::ValueText(v, 15); }

}  // namespace

double TDBMFB::nowDateTime() const { return LocalDateTimeOf(now()); }

TDBList TDBMFB::ReadList(int AListID, const TDBFilter* AWhere) {
  TDBList out;
  // Lists with kReadable false, and unknown ids, give an empty list without touching the database.
  withList(AListID, [&]<class R>(R*) {
    using D = Def<R>;
    if constexpr (D::kReadable) {
      requireOpen("ReadList");
      // Unfiltered lists drop AWhere before the table check, so a filter passed for them is
      // ignored, not rejected.
      const TDBFilter* filter = D::kFiltered ? AWhere : nullptr;
      checkFilterTable(filter, D::kTable, "ReadList");
      fb::Transaction tr(conn_);
      {
        fb::Statement s(tr, selectSql<R>() + whereSql(D::kVersion, filter) + D::kOrder);
        bindWhere(s, D::kVersion, filter);
        s.execute();
        while (s.next()) out.push_back(readRow<R>(s));
      }
      tr.commit();
    }
  });
  return out;
}

void TDBMFB::WriteList(int AListID, TDBList& AList) {
  withList(AListID, [&]<class R>(R*) {
    // The open check sits inside the lambda, so an unknown list id returns without it.
    requireOpen("WriteList");
    constexpr int list = Def<R>::kList;
    // The five log lists pass an extra compatibility check before anything is written.
    if constexpr (list == LIST_RDSRAWLOG || list == LIST_CHANGES || list == LIST_RDSSUMMARYLOG ||
                  list == LIST_CAMPAIGNLOG || list == LIST_ACRDLOG)
      requireCompatibleForLogs(list);
    writeItems<R>(conn_, AList, [this] { return nowDateTime(); });
  });
  // Reached only when the write did not throw. For a known list, a null entry would already have
  // made typedItems throw, so the erase has an effect only for an id that withList does not know.
  std::erase(AList, nullptr);
}

void TDBMFB::RemoveList(int AListID, TDBList& AList, const TDBFilter* /*AWhere*/) {
  withList(AListID, [&]<class R>(R*) {
    using D = Def<R>;
    // Only these five lists are removed by ID; for every other list the call does nothing. AWhere
    // is ignored.
    constexpr bool removable = D::kList == LIST_PRESETREGIONS || D::kList == LIST_PRESETS ||
                               D::kList == LIST_LAYOUTS || D::kList == LIST_CAMPAIGNS || D::kList == LIST_TASKS;
    if constexpr (removable) {
      // Entries are checked before the open check, so a wrong entry throws even on a closed
      // database.
      const std::vector<R*> items = typedItems<R>(AList, "RemoveList");
      requireOpen("RemoveList");
      fb::Transaction tr(conn_);
      {
        fb::Statement del(tr, std::string("DELETE FROM ") + D::kTable + " WHERE ID = ?");
        // Records stay in AList; an ID with no row deletes nothing.
        for (R* r : items) {
          del.set(0, r->ID);
          del.execute();
        }
      }
      tr.commit();
    }
  });
}

// Makes no database access. Gives the first index whose entry has the list's type and ID FindID,
// or -1 otherwise, also for an unknown id.
int TDBMFB::FindList(int AListID, const TDBList& AList, int FindID) {
  int found = -1;
  withList(AListID, [&]<class R>(R*) {
    for (size_t i = 0; i < AList.size() && found < 0; ++i)
      if (const auto* r = dynamic_cast<const R*>(AList[i].get()); r && r->ID == FindID) found = int(i);
  });
  return found;
}

void TDBMFB::FreeList(int, TDBList& AList) {
  // Records are shared: a cached raw-log record stays with the cache.
  AList.clear();
}

// Counts only raw-log rows of the version that GetRecords selects, without any filter; every other
// list gives 0.
int TDBMFB::GetRecordsCount(int AListID) {
  if (AListID != LIST_RDSRAWLOG) return 0;
  requireOpen("GetRecordsCount");
  // The same rows that GetRecords pages through.
  fb::Transaction tr(conn_);
  int64_t n = 0;
  {
    fb::Statement s(tr, "SELECT COUNT(*) FROM RDSRAWLOG WHERE VERSIONID = ?");
    s.set(0, int64_t(Def<TRDSRawLogRecord>::kVersion));
    s.execute();
    if (s.next()) n = s.getInt(0);
  }
  tr.commit();
  return int(n);
}

// Serves raw-log rows from a window of kCacheRows rows that begins at cacheStart_. A request that
// fits the window is answered without a query, whatever AWhere and AOrder are; a miss reloads the
// window around Offset. ClearCache forces the next call to reload.
TDBList TDBMFB::GetRecords(int AListID, int Limit, int Offset, const TDBFilter* AWhere, const std::string& AOrder) {
  TDBList out;
  if (AListID != LIST_RDSRAWLOG || Limit <= 0 || Offset < 0) return out;
  // The inclusive index of the last row wanted, computed in 64 bits so that Offset + Limit cannot
  // overflow int.
  const int64_t last = int64_t(Offset) + Limit - 1;
  // With an empty cache, cacheStart_ is -1, so windowEnd is -2 and the test misses.
  const int64_t windowEnd = int64_t(cacheStart_) + int64_t(rawCache_.size()) - 1;
  if (rawCache_.empty() || Offset < cacheStart_ || last > windowEnd) {
    requireOpen("GetRecords");
    checkFilterTable(AWhere, "RDSRAWLOG", "GetRecords");
    const std::string order = CheckedOrderBy("RDSRAWLOG", AOrder);
    // The cache is cleared before the query, so if the query throws the cache is left empty, not
    // stale.
    ClearCache(LIST_RDSRAWLOG);
    // The window starts kCacheRows / 2 rows before Offset, clamped at 0, so paging both back and
    // forth hits the cache.
    const int start = std::max(Offset - kCacheRows / 2, 0);
    using D = Def<TRDSRawLogRecord>;
    TDBList rows;
    rows.reserve(kCacheRows);
    fb::Transaction tr(conn_);
    {
      fb::Statement s(tr, selectSql<TRDSRawLogRecord>() + whereSql(D::kVersion, AWhere) + " ORDER BY ID" +
                              (order.empty() ? "" : ", " + order) + " ROWS ? TO ?");
      unsigned i = bindWhere(s, D::kVersion, AWhere);
      // ROWS m TO n is inclusive: a start of 0 with kCacheRows N asks for rows 1 to N.
      s.set(i++, int64_t(start) + 1);  // ROWS counts from 1
      s.set(i, int64_t(start) + kCacheRows);
      s.execute();
      while (s.next()) rows.push_back(readRow<TRDSRawLogRecord>(s));
    }
    tr.commit();
    // Padding to kCacheRows with nulls keeps the window arithmetic right near the table's end;
    // slices there return null entries.
    rows.resize(kCacheRows);  // null entries past the table's end
    rawCache_ = std::move(rows);
    cacheStart_ = start;
  }
  // The window begins up to kCacheRows / 2 rows before Offset. Away from the table start, a
  // request therefore fits only when its Limit is at most about half the window; a larger one
  // returns empty.
  if (Offset < cacheStart_ || last > int64_t(cacheStart_) + kCacheRows - 1) return out;
  // Copies the shared pointers, so the caller and the cache hold the same records.
  out.assign(rawCache_.begin() + (Offset - cacheStart_), rawCache_.begin() + (last - cacheStart_ + 1));
  return out;
}

void TDBMFB::ClearCache(int AListID) {
  if (AListID != LIST_RDSRAWLOG) return;
  // Lists handed out keep their records.
  rawCache_.clear();
  // -1 keeps any Offset from matching an empty cache.
  cacheStart_ = -1;
}

TDBList TDBMFB::ReadListDistinct(int AListID, const std::string& AResField, const std::string& ADispField,
                                 TFieldType /*AResTransform*/, TFieldType ADispTransform, const TDBFilter* AWhere) {
  TDBList out;
  int version = 0;
  // The raw, summary and ACRD logs select VERSIONID 1 rows only. Changes and the campaign log have
  // no version test. Every other list gives an empty result.
  switch (AListID) {
    case LIST_RDSRAWLOG:
    case LIST_RDSSUMMARYLOG:
    case LIST_ACRDLOG: version = 1; break;
    case LIST_CHANGES:
    case LIST_CAMPAIGNLOG: break;
    default: return out;
  }
  const std::string table(ListTable(AListID));
  requireOpen("ReadListDistinct");
  checkFilterTable(AWhere, table, "ReadListDistinct");
  // Built once and reused by every statement below; each of them binds it again through bindWhere.
  const std::string where = whereSql(version, AWhere);

  // DTM is not listed row by row. The result has one entry per calendar day, from the earliest to
  // the latest DTM under the filter.
  if (AResField == "DTM") {
    int64_t minMs = 0, maxMs = 0;
    {
      // One aggregate per statement: the engine answers a lone MAX or MIN
      // from the end of a DTM index, but both together by reading every row.
      fb::Transaction tr(conn_);
      auto one = [&](const char* aggregate) -> int64_t {
        fb::Statement s(tr, std::string("SELECT ") + aggregate + "(DTM) FROM " + table + where);
        bindWhere(s, version, AWhere);
        s.execute();
        return s.next() ? s.getInt(0) : 0;
      };
      maxMs = one("MAX");
      minMs = one("MIN");
      tr.commit();
    }
    if (minMs <= 0 || maxMs <= 0) return out;  // an empty table gives null for both
    double first = DB2DT(minMs), last = DB2DT(maxMs);
    // The last millisecond of a day as a fraction of the day, 86399999 / 86400000.
    const double dayEnd = double(86400000 - 1) / 86400000.0;
    // DTFROM gives day starts, DTTO gives day ends, and anything else keeps the earliest row's
    // time of day. With min 45000.3 and max 45002.7, DTFROM gives 45000, 45001 and 45002.
    // Otherwise the entries are 45000.3, 45001.3 and 45002.3, and 45003.3 stops the loop because
    // it exceeds 45002.7.
    if (ADispField == "DTFROM") {
      first = std::floor(first), last = std::floor(last);
    } else if (ADispField == "DTTO") {
      first = std::floor(first) + dayEnd, last = std::floor(last) + dayEnd;
    }
    if (!odtf_) throw DbError("ReadListDistinct: no date-time format is installed");
    for (int64_t day = 0; first + double(day) <= last; ++day) {
      const double t = first + double(day);
      // The value is the day's time in the stored integer form, as decimal text, ready to compare
      // with the DTM column; odtf_ writes the display text.
      auto item = std::make_shared<TValueObject>(std::to_string(DT2DB(t)));
      odtf_(t, true, false, false, item->DisplayValue);
      out.push_back(std::move(item));
    }
    return out;
  }

  // Both names are checked against the table before they enter the SQL text.
  const std::string res = CheckedColumn(table, AResField);
  const std::string disp = ADispField.empty() ? std::string() : CheckedColumn(table, ADispField);
  fb::Transaction tr(conn_);
  {
    fb::Statement s(tr, "SELECT DISTINCT " + res + (disp.empty() ? "" : ", " + disp) + " FROM " + table + where);
    bindWhere(s, version, AWhere);
    s.execute();
    // Without a display column the value shows itself.
    const unsigned dispCol = disp.empty() ? 0 : 1;
    while (s.next()) {
      auto item = std::make_shared<TValueObject>(valueText(s.get(0)));
      // %.6d pads to at least six digits: 42 shows as "000042" and -5 as "-000005".
      if (ADispTransform == TFieldType::ftInteger) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%.6d", int(s.getInt(dispCol)));
        item->DisplayValue = buf;
      } else {
        // Otherwise the display text is the value's own text, with 15 significant digits for
        // doubles.
        item->DisplayValue = valueText(s.get(dispCol));
      }
      out.push_back(std::move(item));
    }
  }
  tr.commit();
  return out;
}

}  // namespace zk::db
