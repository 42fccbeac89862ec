// List reading and writing over a real embedded database: every list's
// round trip, IDs and times written back, failures, cascades, the raw-log row
// cache and the distinct-value lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>

#include "core/datetime.h"
#include "storage/db/db_filter.h"
#include "storage/db/db_records.h"
#include "storage/db/db_schema.h"
#include "test_db_util.h"

namespace zk::db {
namespace {

using namespace zk::db::testing;

// Casts a list entry to the record type the test expects. A mismatch is recorded as a test failure
// and gives null.
template <class R>
std::shared_ptr<R> as(const std::shared_ptr<TDBRecord>& p) {
  auto r = std::dynamic_pointer_cast<R>(p);
  EXPECT_TRUE(r) << "record of another type";
  return r;
}

// Each byte is shown as its decimal value followed by a dot: {0x12, 0x34} gives "18.52." and an
// empty vector gives "". Equal byte vectors therefore compare as equal text.
std::string bytes(const std::vector<uint8_t>& b) {
  std::string s;
  for (uint8_t x : b) s += std::to_string(x) + ".";
  return s;
}
// Shows a coordinate through the bytes store() writes, so every stored field, reserved bytes
// included, is part of a comparison.
std::string coord(const TGPSCoord& c) {
  uint8_t b[TGPSCoord::kSize];
  c.store(b);
  return bytes({b, b + TGPSCoord::kSize});
}
// Times are compared in their database form from DT2DB, at the precision the table keeps, rather
// than as doubles.
int64_t ms(double dt) { return DT2DB(dt); }

class DbLists : public DbFolderTest {
 protected:
  // Each test starts with its own module from seededModule(), already opened.
  void SetUp() override {
    DbFolderTest::SetUp();
    m = seededModule();
    m->OpenDB();
  }
  int64_t count(const std::string& table, const std::string& cond = "") { return countRows(*m, table, cond); }
  // Reads one column of the row with this ID. The statement sits in an inner scope so it is closed
  // before the commit. A missing row is reported as a failure.
  fb::Value column(const std::string& table, const std::string& col, int32_t id) {
    fb::Transaction tr(m->Connection());
    fb::Value v;
    {
      fb::Statement s(tr, "SELECT " + col + " FROM " + table + " WHERE ID = ?");
      s.set(0, id);
      s.execute();
      EXPECT_TRUE(s.next()) << table << " has no row " << id;
      v = s.get(0);
    }
    tr.commit();
    return v;
  }
  // Raw-log rows written fast, in ID order; FREQ cycles through four values.
  void insertRaw(int rows, int64_t firstDtm, int version = 1) {
    fb::Transaction tr(m->Connection());
    {
      fb::Statement s(tr, "INSERT INTO RDSRAWLOG (DTC, DTM, VERSIONID, FREQ, DATAB) VALUES (?, ?, ?, ?, ?)");
      for (int i = 0; i < rows; ++i) {
        // DTC and DTM both get firstDtm + i, so the times of a fresh table grow by one with each
        // ID.
        s.set(0, firstDtm + i);
        s.set(1, firstDtm + i);
        s.set(2, int64_t(version));
        // For i = 0 to 3 this gives 87600, 87700, 87800 and 87900. A filter on 87900 therefore
        // hits IDs 4, 8, 12 and so on.
        s.set(3, int64_t(87600 + (i % 4) * 100));
        // The blob holds i's low byte, then its high byte. Row 5001 of a fresh table (i = 5000) is
        // checked against these bytes in the cache test.
        s.setBlob(4, std::vector<uint8_t>{uint8_t(i), uint8_t(i >> 8)});
        s.execute();
      }
    }
    tr.commit();
  }
  // Writes one campaign through the module and returns the ID that WriteList wrote back into the
  // record.
  int32_t newCampaign(const std::string& name) {
    auto c = std::make_shared<TCampaignRecord>();
    c->CMPNAME = name;
    c->CMPTYPE = TCampaignType::cmptFreq;
    TDBList l{c};
    m->WriteList(LIST_CAMPAIGNS, l);
    return c->ID;
  }

  std::unique_ptr<TDBMFB> m;
};

// ---------------------------------------------------------------- round trips

// One list's records: how to make one, change it, read its row back and
// show every stored field as text.
struct ListCase {
  // The list number handed to ReadList, WriteList and the other module calls.
  int list;
  // The table name used for the plain-SQL counts and column reads.
  std::string table;
  int version;  // the VERSIONID every write stores, 0 for none
  // Builds a fresh record; its argument is an existing campaign ID, which only the task case uses.
  std::function<std::shared_ptr<TDBRecord>(int32_t campaign)> make;
  // Changes some stored fields for the update pass.
  std::function<void(TDBRecord&)> change;
  // Joins the stored fields with "|" so two records compare as one string.
  std::function<std::string(const TDBRecord&)> show;
  // Gives a reference to the record's ID, so the test can both read it and overwrite it.
  std::function<int32_t&(TDBRecord&)> id;
  std::function<double*(TDBRecord&, bool dtm)> time;  // null for lists without times
  std::function<int32_t(const TDBRecord&)> subPos;  // the position the trigger gives, when it does
  // Names the case in test output instead of dumping its bytes.
  friend void PrintTo(const ListCase& c, std::ostream* os) { *os << "list " << c.list << " (" << c.table << ")"; }
};

// Lists 6 and 8 have no reader: read their rows with plain SQL.
std::shared_ptr<TDBRecord> loadChange(fb::Attachment& att, int32_t id) {
  fb::Transaction tr(att);
  auto r = std::make_shared<TChangeRecord>();
  {
    fb::Statement s(tr, "SELECT ID, DTC, DTM, DCID, DCDATA FROM CHANGES WHERE ID = ?");
    s.set(0, id);
    s.execute();
    // A missing row gives null, which load treats as "no such record".
    if (!s.next()) return nullptr;
    r->ID = int32_t(s.getInt(0));
    // Times come back through DB2DT, the inverse of the DT2DB used to store them.
    r->DTC = DB2DT(s.getInt(1));
    r->DTM = DB2DT(s.getInt(2));
    r->DCID = int32_t(s.getInt(3));
    r->Data = s.getBlob(4);
  }
  tr.commit();
  return r;
}

std::shared_ptr<TDBRecord> loadSummary(fb::Attachment& att, int32_t id) {
  fb::Transaction tr(att);
  auto r = std::make_shared<TRDSSummaryRecord>();
  {
    fb::Statement s(tr,
                    "SELECT ID, DTC, DTM, FLAGS, FREQ, PI, TP, TA, MS, PTY, PS, DI0, DI1, DI2, DI3, RTA, RTB, "
                    "CTDATE, CTTIME, AF FROM RDSSUMMARYLOG WHERE ID = ?");
    s.set(0, id);
    s.execute();
    if (!s.next()) return nullptr;
    // c walks the columns in SELECT-list order, so the reads below must keep exactly that order,
    // field by field.
    unsigned c = 0;
    r->ID = int32_t(s.getInt(c++));
    r->DTC = DB2DT(s.getInt(c++));
    r->DTM = DB2DT(s.getInt(c++));
    // The seven integer columns FLAGS to PTY, in SELECT order.
    for (int32_t* f : {&r->Flags, &r->Freq, &r->PI, &r->TP, &r->TA, &r->MS, &r->PTY}) *f = int32_t(s.getInt(c++));
    r->PS = s.getString(c++);
    // DI is read from DI0 onward, one column per entry.
    for (int32_t& di : r->DI) di = int32_t(s.getInt(c++));
    r->RTA = s.getString(c++);
    r->RTB = s.getString(c++);
    r->CTDate = int32_t(s.getInt(c++));
    r->CTTime = int32_t(s.getInt(c++));
    const auto af = s.getBlob(c++);
    // AF is read as byte pairs, a frequency followed by its region. The i + 1 < size test skips an
    // odd last byte.
    for (size_t i = 0; i + 1 < af.size(); i += 2) r->AF.push_back({af[i], rds::TAFRegion(af[i + 1])});
  }
  tr.commit();
  return r;
}

// Wraps typed lambdas into the type-erased ListCase. Each wrapper uses a reference dynamic_cast to
// R, so a record of another type throws std::bad_cast.
template <class R>
ListCase caseOf(int list, std::string table, int version, std::function<void(R&, int32_t)> fill,
                std::function<void(R&)> change, std::function<void(std::ostream&, const R&)> show) {
  ListCase c;
  c.list = list;
  c.table = std::move(table);
  c.version = version;
  c.make = [fill](int32_t cmp) {
    auto r = std::make_shared<R>();
    fill(*r, cmp);
    return r;
  };
  c.change = [change](TDBRecord& r) { change(dynamic_cast<R&>(r)); };
  c.show = [show](const TDBRecord& r) {
    std::ostringstream o;
    show(o, dynamic_cast<const R&>(r));
    return o.str();
  };
  c.id = [](TDBRecord& r) -> int32_t& { return dynamic_cast<R&>(r).ID; };
  // time is set only when R has a DTM member, checked at compile time. For other records it stays
  // empty and the test skips its time checks.
  if constexpr (requires(R r) { r.DTM; })
    c.time = [](TDBRecord& r, bool dtm) { return dtm ? &dynamic_cast<R&>(r).DTM : &dynamic_cast<R&>(r).DTC; };
  return c;
}

// Eleven cases. Their values reach edges: bytes 0 and 0xFF, non-ASCII and empty text, negative
// numbers, flags with the top bit set, and a 64-bit value above the signed range.
std::vector<ListCase> listCases() {
  std::vector<ListCase> v;
  v.push_back(caseOf<TRDSRawLogRecord>(
      LIST_RDSRAWLOG, "RDSRAWLOG", 1, [](auto& r, int32_t) { r.FREQ = 87600, r.Data = {0x12, 0x34, 0, 0xFF}; },
      [](auto& r) { r.FREQ = 1, r.Data.clear(); },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.FREQ << "|" << bytes(r.Data);
      }));
  v.push_back(caseOf<TPresetRegionRecord>(
      LIST_PRESETREGIONS, "PRESETREGIONS", 0, [](auto& r, int32_t) { r.SubPos = 3, r.Name = "Süd"; },
      [](auto& r) { r.SubPos = 9, r.Name = ""; },
      [](std::ostream& o, const auto& r) { o << r.ID << "|" << r.SubPos << "|" << r.Name; }));
  v.push_back(caseOf<TPresetRecord>(
      LIST_PRESETS, "PRESETS", 0, [](auto& r, int32_t) { r.RegID = 1, r.SubPos = 2, r.Name = "Radio 1", r.Freq = 99100; },
      [](auto& r) { r.RegID = 5, r.Freq = 104400, r.Name = "Klassik"; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << r.RegID << "|" << r.SubPos << "|" << r.Name << "|" << r.Freq;
      }));
  v.push_back(caseOf<TVVBRecord>(
      LIST_VISUALVALUES, "VISUALVALUES", 2,
      [](auto& r, int32_t) { r.DTC = EncodeDateTime(2026, 1, 2, 3, 4, 5, 6), r.VVID = 17, r.VVName = "Level", r.Data = {1, 2, 3}; },
      [](auto& r) { r.VVID = 18, r.Data = {9}; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.VVID << "|" << r.VVName << "|" << bytes(r.Data);
      }));
  v.push_back(caseOf<TLayoutRecord>(
      LIST_LAYOUTS, "LAYOUTS", 2,
      [](auto& r, int32_t) {
        // FLAGS has its top bit set, here and in the change to 0xFFFFFFFF, so unsigned values past
        // the int32 range must round-trip. X is negative.
        r.PID = 4, r.DTC = EncodeDateTime(2025, 5, 6, 7, 8, 9), r.DTM = EncodeDateTime(2025, 6, 7), r.LTYPE = 2,
        r.X = -10, r.Y = 20, r.WIDTH = 300, r.HEIGHT = 400, r.SUBPOS = 5, r.FLAGS = 0xF0000001u, r.LAYOUTNAME = "Main";
      },
      [](auto& r) { r.X = 11, r.FLAGS = 0xFFFFFFFFu, r.LAYOUTNAME = "Main 2"; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << r.PID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.LTYPE << "|" << r.X << "|" << r.Y
          << "|" << r.WIDTH << "|" << r.HEIGHT << "|" << r.SUBPOS << "|" << r.FLAGS << "|" << r.LAYOUTNAME;
      }));
  v.push_back(caseOf<TChangeRecord>(
      LIST_CHANGES, "CHANGES", 0, [](auto& r, int32_t) { r.DCID = 256, r.Data = {7, 7}; },
      [](auto& r) { r.DCID = 4097; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.DCID << "|" << bytes(r.Data);
      }));
  v.push_back(caseOf<TRDSSummaryRecord>(
      LIST_RDSSUMMARYLOG, "RDSSUMMARYLOG", 1,
      [](auto& r, int32_t) {
        r.Flags = 3, r.Freq = 98500, r.PI = 0xD3C2, r.TP = 1, r.TA = 0, r.MS = 1, r.PTY = 10, r.PS = "RADIO  1";
        // DI[1] and DI[2] stay at their defaults and RTB is empty, so unset and empty fields are
        // compared too.
        r.DI[0] = 1, r.DI[3] = 1, r.RTA = "Now playing", r.RTB = "", r.CTDate = 61000, r.CTTime = 750;
        r.AF = {{10, rds::TAFRegion::afrSame}, {205, rds::TAFRegion::afrRegional}};
      },
      [](auto& r) { r.PS = "CHANGED", r.AF.clear(); },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.Flags << "|" << r.Freq << "|" << r.PI << "|"
          << r.TP << r.TA << r.MS << "|" << r.PTY << "|" << r.PS << "|" << r.DI[0] << r.DI[1] << r.DI[2] << r.DI[3]
          << "|" << r.RTA << "|" << r.RTB << "|" << r.CTDate << "|" << r.CTTime << "|";
        for (const auto& a : r.AF) o << int(a.Freq) << "/" << int(a.Reg) << " ";
      }));
  v.push_back(caseOf<TCampaignRecord>(
      LIST_CAMPAIGNS, "CAMPAIGNS", 0, [](auto& r, int32_t) { r.CMPNAME = "Tour", r.CMPTYPE = TCampaignType::cmptPI; },
      [](auto& r) { r.SUBPOS = 100, r.CMPNAME = "Tour B"; },
      [](std::ostream& o, const auto& r) { o << r.ID << "|" << r.SUBPOS << "|" << r.CMPNAME << "|" << int(r.CMPTYPE); }));
  // Only the campaign and task cases set subPos, so the check that the position equals the new ID
  // runs for them alone.
  v.back().subPos = [](const TDBRecord& r) { return dynamic_cast<const TCampaignRecord&>(r).SUBPOS; };
  v.push_back(caseOf<TCampaignTaskRecord>(
      LIST_TASKS, "TASKS", 0,
      [](auto& r, int32_t cmp) {
        // CMPID is the campaign the test created first, so every task has an existing owner.
        r.CMPID = cmp, r.FREQ = 90100, r.TASKNAME = "Task", r.OBSERVE = 30, r.SWITCHMODE = TTaskSwitchMode::tsmPIAF;
      },
      [](auto& r) { r.TSUBPOS = 50, r.FREQ = 90200, r.SWITCHMODE = TTaskSwitchMode::tsmAF; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << r.CMPID << "|" << r.FREQ << "|" << r.TSUBPOS << "|" << r.TASKNAME << "|" << r.OBSERVE << "|"
          << int(r.SWITCHMODE);
      }));
  v.back().subPos = [](const TDBRecord& r) { return dynamic_cast<const TCampaignTaskRecord&>(r).TSUBPOS; };
  v.push_back(caseOf<TCampaignLogRecord>(
      LIST_CAMPAIGNLOG, "CAMPAIGNLOG", 0,
      [](auto& r, int32_t) {
        r.G_LAT.dd = 52, r.G_LAT.mm = 31, r.G_LAT.ss = 7, r.G_LAT.ms = 1234, r.G_LAT.dir = 'N';
        // G_LON.ms = 65535 and a reserved byte of 0xFF must survive, because coord compares the
        // stored bytes.
        r.G_LON.dd = 13, r.G_LON.mm = 24, r.G_LON.ms = 65535, r.G_LON.dir = 'W', r.G_LON.reserved[1] = 0xFF;
        r.CNAME = "Tour", r.CIDENT = "T-1", r.CTYPE = TCampaignType::cmptFreq, r.TNAME = "Task";
        r.TFREQ = 90100, r.TOBSERVE = 30, r.TSWTYPE = TTaskSwitchType::tswtRFLow, r.TSWFROM = 89000;
        // 0.5 and -12.25 are exact binary fractions, so their printed text compares exactly after
        // the round trip.
        r.CFG_LEVEL = 0.5, r.CFG_BUFF = 12, r.CLID = 3, r.CLDATA = {5, 4, 3, 2, 1};
      },
      [](auto& r) { r.TNAME = "Other", r.CFG_LEVEL = -12.25, r.CLDATA.clear(); },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << coord(r.G_LAT) << "|" << coord(r.G_LON) << "|"
          << r.CNAME << "|" << r.CIDENT << "|" << int(r.CTYPE) << "|" << r.TNAME << "|" << r.TFREQ << "|"
          << r.TOBSERVE << "|" << int(r.TSWTYPE) << "|" << r.TSWFROM << "|" << r.CFG_LEVEL << "|" << r.CFG_BUFF << "|"
          << r.CLID << "|" << bytes(r.CLDATA);
      }));
  v.push_back(caseOf<TACRDLOGRecord>(
      LIST_ACRDLOG, "ACRDLOG", 1,
      [](auto& r, int32_t) {
        // TimeStamp is an exact binary fraction. RefTime has the top bit set, so it is above the
        // int64 range. Offset is negative.
        r.FREQ = 1, r.MessageID = 42, r.Status = "OK", r.CID = "C-9", r.Tech = "WM", r.TimeStamp = 1234.5625,
        r.RefTime = 0xFEDCBA9876543210ull, r.Offset = -7;
      },
      [](auto& r) { r.Status = "LOST", r.RefTime = 1; },
      [](std::ostream& o, const auto& r) {
        o << r.ID << "|" << ms(r.DTC) << "|" << ms(r.DTM) << "|" << r.FREQ << "|" << r.MessageID << "|" << r.Status
          << "|" << r.CID << "|" << r.Tech << "|" << r.TimeStamp << "|" << r.RefTime << "|" << r.Offset;
      }));
  return v;
}

class DbListRoundTrip : public DbLists, public ::testing::WithParamInterface<ListCase> {
 protected:
  // The row of ID as the list's record, null when there is none.
  std::shared_ptr<TDBRecord> load(const ListCase& c, int32_t id) {
    // These two lists have no reader, so their rows are loaded with plain SQL.
    if (c.list == LIST_CHANGES) return loadChange(m->Connection(), id);
    if (c.list == LIST_RDSSUMMARYLOG) return loadSummary(m->Connection(), id);
    // Other lists are read whole and searched by ID.
    TDBList all = m->ReadList(c.list, nullptr);
    for (auto& r : all)
      if (c.id(*r) == id) return r;
    return nullptr;
  }
};

TEST_P(DbListRoundTrip, InsertsUpdatesAndWritesBack) {
  const ListCase& c = GetParam();
  // Every case gets an owning campaign first. For CAMPAIGNS, rowsBefore therefore already counts
  // "Owner".
  const int32_t cmp = newCampaign("Owner");
  const int64_t rowsBefore = count(c.table);

  // A new record: the trigger's ID (and position) come back into it.
  auto rec = c.make(cmp);
  // The times the record carries before the write, so kept times can be told apart from times the
  // module stamps.
  const double givenDtc = c.time ? *c.time(*rec, false) : 0.0;
  const double givenDtm = c.time ? *c.time(*rec, true) : 0.0;
  TDBList l{rec};
  m->WriteList(c.list, l);
  const int32_t id = c.id(*rec);
  // WriteList must have written a trigger-made ID back into the record.
  ASSERT_GE(id, 1);
  if (c.subPos) {
    EXPECT_EQ(c.subPos(*rec), id);
  }
  if (c.time) {
    const double dtc = *c.time(*rec, false), dtm = *c.time(*rec, true);
    // Layouts store the times they are given. Other lists get DTM from the module's clock. DTC is
    // kept when one was given (the visual-values case) and otherwise equals DTM (for example the
    // raw-log case, which gives none).
    if (c.list == LIST_LAYOUTS) {
      EXPECT_EQ(dtc, givenDtc);
      EXPECT_EQ(dtm, givenDtm);
    } else {
      EXPECT_GT(ms(dtm), ms(EncodeDateTime(2026, 12, 13)));  // the module's clock
      EXPECT_EQ(ms(dtc), givenDtc == 0.0 ? ms(dtm) : ms(givenDtc));
    }
  }
  if (c.version) {
    // VERSIONID comes back as an int64_t and must equal the case's version.
    EXPECT_EQ(std::get<int64_t>(column(c.table, "VERSIONID", id)), c.version);
  }
  auto back = load(c, id);
  ASSERT_TRUE(back);
  // The stored row shows exactly like the record, which now holds its written-back ID and times.
  EXPECT_EQ(c.show(*back), c.show(*rec));
  EXPECT_EQ(count(c.table), rowsBefore + 1);

  // Written again after a change: the same row; DTC kept, DTM refreshed; the
  // item itself stays as it was.
  c.change(*rec);
  const std::string sent = c.show(*rec);
  m->WriteList(c.list, l);
  // An ID that has a row means an update in place, not a new row.
  EXPECT_EQ(c.id(*rec), id);
  EXPECT_EQ(c.show(*rec), sent);
  back = load(c, id);
  ASSERT_TRUE(back);
  EXPECT_EQ(count(c.table), rowsBefore + 1);
  if (c.time) {
    EXPECT_EQ(ms(*c.time(*back, false)), ms(*c.time(*rec, false)));
    // The row's DTM is strictly later than the DTM the record still holds. Copying the record's
    // DTM into back then lets the final comparison ignore only that field.
    EXPECT_GT(ms(*c.time(*back, true)), ms(*c.time(*rec, true)));
    *c.time(*back, true) = *c.time(*rec, true);
  }
  EXPECT_EQ(c.show(*back), sent);

  // An ID without a row is never used as a key: a new row, a new ID.
  auto stray = c.make(cmp);
  // id + 1000 is beyond any row this test made, so it has no row.
  c.id(*stray) = id + 1000;
  TDBList l2{stray};
  m->WriteList(c.list, l2);
  EXPECT_NE(c.id(*stray), id + 1000);
  EXPECT_GT(c.id(*stray), id);
  EXPECT_EQ(count(c.table), rowsBefore + 2);
  // No row was given the stray ID.
  EXPECT_EQ(count(c.table, "ID = " + std::to_string(id + 1000)), 0);
}

// Each instance is named after its table.
INSTANTIATE_TEST_SUITE_P(EveryList, DbListRoundTrip, ::testing::ValuesIn(listCases()),
                         [](const auto& info) { return info.param.table; });

// ---------------------------------------------------------------- reads and writes

TEST_F(DbLists, ListsWithoutTablesOrReadersDoNothing) {
  // 0 and 13 are no lists. CHANGES, SYSTEMEVENTS and RDSSUMMARYLOG give nothing on read, although
  // they do have tables.
  for (int list : std::initializer_list<int>{0, LIST_CHANGES, LIST_SYSTEMEVENTS, LIST_RDSSUMMARYLOG, 13})
    EXPECT_TRUE(m->ReadList(list, nullptr).empty()) << list;
  // List 7 writes nothing and only drops empty entries.
  TDBList l{nullptr, std::make_shared<TChangeRecord>(), nullptr};
  m->WriteList(LIST_SYSTEMEVENTS, l);
  // Both null entries are removed and the record stays, with no CHANGES row written.
  EXPECT_EQ(l.size(), 1u);
  EXPECT_EQ(count("CHANGES"), 0);
  // An empty table gives an empty list.
  EXPECT_TRUE(m->ReadList(LIST_RDSRAWLOG, nullptr).empty());
  EXPECT_TRUE(m->ReadList(LIST_CAMPAIGNS, nullptr).empty());
}

TEST_F(DbLists, ReadsSortedAndOfItsOwnVersion) {
  // Layout nodes come back by parent, then position.
  TDBList nodes;
  // Parent and position pairs are given out of order, so the sort of the read can be seen.
  for (auto [pid, pos] : {std::pair{2, 1}, {1, 2}, {2, 0}, {1, 1}}) {
    auto n = std::make_shared<TLayoutRecord>();
    n->PID = pid, n->SUBPOS = pos;
    nodes.push_back(n);
  }
  m->WriteList(LIST_LAYOUTS, nodes);
  std::vector<std::pair<int, int>> order;
  for (auto& r : m->ReadList(LIST_LAYOUTS, nullptr)) order.emplace_back(as<TLayoutRecord>(r)->PID, as<TLayoutRecord>(r)->SUBPOS);
  // Sorted by PID, then by SUBPOS.
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 0}, {2, 1}}));
  // New nodes keep the times they carry, even none at all.
  const int32_t nodeId = as<TLayoutRecord>(nodes[0])->ID;
  EXPECT_EQ(std::get<int64_t>(column("LAYOUTS", "DTC", nodeId)), DT2DB(0.0));
  EXPECT_EQ(std::get<int64_t>(column("LAYOUTS", "DTM", nodeId)), DT2DB(0.0));
  EXPECT_EQ(as<TLayoutRecord>(nodes[0])->DTC, 0.0);
  // Index 3 of the sorted read is nodes[0], the (2, 1) node, so a time of none comes back as 0.0.
  EXPECT_EQ(as<TLayoutRecord>(m->ReadList(LIST_LAYOUTS, nullptr)[3])->DTM, 0.0);

  // Campaigns by position: a moved one keeps the position it was given.
  const int32_t a = newCampaign("A"), b = newCampaign("B");
  TDBList cmps = m->ReadList(LIST_CAMPAIGNS, nullptr);
  ASSERT_EQ(cmps.size(), 2u);
  as<TCampaignRecord>(cmps[0])->SUBPOS = b + 1;
  m->WriteList(LIST_CAMPAIGNS, cmps);
  cmps = m->ReadList(LIST_CAMPAIGNS, nullptr);
  ASSERT_EQ(cmps.size(), 2u);
  EXPECT_EQ(as<TCampaignRecord>(cmps[0])->ID, b);
  EXPECT_EQ(as<TCampaignRecord>(cmps[1])->ID, a);
  EXPECT_EQ(as<TCampaignRecord>(cmps[1])->SUBPOS, b + 1);

  // Raw-log rows of another version are neither read nor counted; a filter
  // narrows the read.
  insertRaw(8, 1000);
  insertRaw(3, 5000, 2);
  EXPECT_EQ(m->ReadList(LIST_RDSRAWLOG, nullptr).size(), 8u);
  // Only version-1 rows are counted. CHANGES has no rows.
  EXPECT_EQ(m->GetRecordsCount(LIST_RDSRAWLOG), 8);
  EXPECT_EQ(m->GetRecordsCount(LIST_CHANGES), 0);
  TDBFilter f("RDSRAWLOG");
  // 87700 is i % 4 == 1, that is rows i = 1 and 5, so exactly two hits.
  f.Add("FREQ", TFilterOp::Equal, int64_t(87700));
  TDBList some = m->ReadList(LIST_RDSRAWLOG, &f);
  ASSERT_EQ(some.size(), 2u);
  for (auto& r : some) EXPECT_EQ(as<TRDSRawLogRecord>(r)->FREQ, 87700);
  // A filter over another table does not fit.
  TDBFilter other("CHANGES");
  other.Add("DCID", TFilterOp::Equal, int64_t(1));
  // A filter must be over the list's own table.
  EXPECT_THROW(m->ReadList(LIST_RDSRAWLOG, &other), DbError);
}

// A raw RDS row's DTM is when its group went out, which the shell knows from
// the signal better than the moment of the write; a row without one takes
// the write's time, and the other logs' DTM stays the module's.
TEST_F(DbLists, RawGroupRowKeepsTheTimeItWasSentAt) {
  const double sent = EncodeDateTime(2026, 3, 4, 5, 6, 7, 89);
  // The group is handed over a quarter second after it went out (0.25 seconds as a fraction of a
  // day).
  const double handedOver = sent + 0.25 / 86400.0;
  auto timed = std::make_shared<TRDSRawLogRecord>();
  timed->DTC = handedOver;
  timed->DTM = sent;
  timed->FREQ = 98500;
  timed->Data = {0, 0, 2};
  // A copy whose DTM is cleared, to show the fallback to the write's time.
  auto untimed = std::make_shared<TRDSRawLogRecord>(*timed);
  untimed->DTM = 0;
  TDBList raw{timed, untimed};
  m->WriteList(LIST_RDSRAWLOG, raw);
  // Both the given DTM and the given DTC are stored unchanged.
  EXPECT_EQ(std::get<int64_t>(column("RDSRAWLOG", "DTM", timed->ID)), DT2DB(sent));
  EXPECT_EQ(std::get<int64_t>(column("RDSRAWLOG", "DTC", timed->ID)), DT2DB(handedOver));
  EXPECT_EQ(timed->DTM, sent);
  EXPECT_GT(std::get<int64_t>(column("RDSRAWLOG", "DTM", untimed->ID)), ms(EncodeDateTime(2026, 12, 13)));

  // A change record's given DTM is ignored in favour of the clock.
  auto change = std::make_shared<TChangeRecord>();
  change->DTM = sent;
  change->DCID = 256;
  TDBList changes{change};
  m->WriteList(LIST_CHANGES, changes);
  EXPECT_GT(std::get<int64_t>(column("CHANGES", "DTM", change->ID)), ms(EncodeDateTime(2026, 12, 13)));
}

// Only DTC and DTM are set; every other column is null.
TEST_F(DbLists, NullStringsAndTimesReadAsEmptyAndZero) {
  {
    fb::Transaction tr(m->Connection());
    fb::Statement s(tr, "INSERT INTO ACRDLOG (DTC, DTM) VALUES (0, 0)");
    s.execute();
    tr.commit();
  }
  {
    fb::Transaction tr(m->Connection());
    fb::Statement s(tr, "INSERT INTO CAMPAIGNLOG (DTC, DTM) VALUES (0, 0)");
    s.execute();
    tr.commit();
  }
  TDBList none = m->ReadList(LIST_ACRDLOG, nullptr);
  EXPECT_TRUE(none.empty());  // no VERSIONID: not a row of this format
  TDBList l = m->ReadList(LIST_CAMPAIGNLOG, nullptr);
  ASSERT_EQ(l.size(), 1u);
  auto r = as<TCampaignLogRecord>(l[0]);
  // The stored 0 reads back as the time EncodeDateTime gives for 31 December 1899. Null text,
  // blobs, coordinates and numbers read as empty or zero.
  EXPECT_EQ(r->DTC, EncodeDateTime(1899, 12, 31));
  EXPECT_EQ(r->CNAME, "");
  EXPECT_TRUE(r->CLDATA.empty());
  EXPECT_EQ(r->G_LAT.compact, 0);
  EXPECT_EQ(r->TFREQ, 0);
}

TEST_F(DbLists, FailedWriteKeepsTheItemsBeforeIt) {
  const int32_t cmp = newCampaign("C");
  auto task = [&](int freq) {
    auto t = std::make_shared<TCampaignTaskRecord>();
    t->CMPID = cmp, t->FREQ = freq, t->TASKNAME = std::to_string(freq);
    return t;
  };
  // Entries 0 and 2 share 90000 in one campaign, so the third write fails.
  TDBList l{task(90000), task(91000), task(90000), task(92000)};
  EXPECT_THROW(m->WriteList(LIST_TASKS, l), DbError);  // the same frequency twice in one campaign
  // The two writes before the failure got IDs; the failing entry and the one after it did not.
  EXPECT_GE(as<TCampaignTaskRecord>(l[0])->ID, 1);
  EXPECT_GE(as<TCampaignTaskRecord>(l[1])->ID, 1);
  EXPECT_EQ(as<TCampaignTaskRecord>(l[2])->ID, 0);
  EXPECT_EQ(as<TCampaignTaskRecord>(l[3])->ID, 0);
  EXPECT_EQ(count("TASKS"), 2);
  // The rows before the failure are committed: another module sees them.
  m.reset();
  m = module();
  m->OpenDB();
  EXPECT_EQ(m->ReadList(LIST_TASKS, nullptr).size(), 2u);

  // A list with an empty entry or a record of another list writes nothing.
  for (TDBList bad : {TDBList{task(93000), nullptr}, TDBList{task(93000), std::make_shared<TPresetRecord>()}}) {
    EXPECT_THROW(m->WriteList(LIST_TASKS, bad), DbError);
    EXPECT_EQ(as<TCampaignTaskRecord>(bad[0])->ID, 0);
    EXPECT_EQ(bad.size(), 2u);
  }
  EXPECT_EQ(count("TASKS"), 2);
}

TEST_F(DbLists, RemovingCampaignRemovesItsTasks) {
  const int32_t keep = newCampaign("Keep"), drop = newCampaign("Drop");
  TDBList tasks;
  for (int32_t cmp : {keep, drop, drop}) {
    auto t = std::make_shared<TCampaignTaskRecord>();
    // Frequencies 88000, 88100 and 88200, so no two tasks of one campaign clash.
    t->CMPID = cmp, t->FREQ = 88000 + int(tasks.size()) * 100;
    tasks.push_back(t);
  }
  m->WriteList(LIST_TASKS, tasks);
  ASSERT_EQ(m->ReadList(LIST_TASKS, nullptr).size(), 3u);

  auto gone = std::make_shared<TCampaignRecord>();
  gone->ID = drop;
  TDBList l{gone, std::make_shared<TCampaignRecord>()};  // the second has no row: nothing happens
  m->RemoveList(LIST_CAMPAIGNS, l, nullptr);
  // RemoveList leaves the caller's list as it was.
  EXPECT_EQ(l.size(), 2u);
  TDBList left = m->ReadList(LIST_TASKS, nullptr);
  ASSERT_EQ(left.size(), 1u);
  // The dropped campaign's two tasks went with it.
  EXPECT_EQ(as<TCampaignTaskRecord>(left[0])->CMPID, keep);
  EXPECT_EQ(m->ReadList(LIST_CAMPAIGNS, nullptr).size(), 1u);

  // Presets and layouts are removed by ID; logs are not removed at all.
  TDBList presets{std::make_shared<TPresetRecord>(), std::make_shared<TPresetRecord>()};
  m->WriteList(LIST_PRESETS, presets);
  TDBList one{presets[1]};
  // Removes presets[1] by its ID and keeps presets[0].
  m->RemoveList(LIST_PRESETS, one, nullptr);
  TDBList p = m->ReadList(LIST_PRESETS, nullptr);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(as<TPresetRecord>(p[0])->ID, as<TPresetRecord>(presets[0])->ID);
  // FindList gives the list index of the entry with that ID, or -1 when none has it.
  EXPECT_EQ(m->FindList(LIST_PRESETS, presets, as<TPresetRecord>(presets[1])->ID), 1);
  EXPECT_EQ(m->FindList(LIST_PRESETS, presets, 999), -1);
  insertRaw(2, 0);
  TDBList raw = m->ReadList(LIST_RDSRAWLOG, nullptr);
  // The raw-log rows are still there after RemoveList.
  m->RemoveList(LIST_RDSRAWLOG, raw, nullptr);
  EXPECT_EQ(count("RDSRAWLOG"), 2);
}

TEST_F(DbLists, QuotesInValuesAreStoredAndFilteredAsText) {
  const std::vector<std::string> names = {"O'Brien", "'; DROP TABLE CAMPAIGNS; --", "x' OR '1'='1"};
  TDBList cmps, logs;
  for (const auto& n : names) {
    auto c = std::make_shared<TCampaignRecord>();
    c->CMPNAME = n;
    cmps.push_back(c);
    auto g = std::make_shared<TCampaignLogRecord>();
    // Both name fields carry the text, so a filter on CNAME can be checked against TNAME.
    g->CNAME = n, g->TNAME = n;
    logs.push_back(g);
  }
  m->WriteList(LIST_CAMPAIGNS, cmps);
  m->WriteList(LIST_CAMPAIGNLOG, logs);
  EXPECT_TRUE(RelationExists(m->Connection(), "CAMPAIGNS"));
  TDBList back = m->ReadList(LIST_CAMPAIGNS, nullptr);
  ASSERT_EQ(back.size(), names.size());
  // Read back in insert order, each name unchanged.
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(as<TCampaignRecord>(back[i])->CMPNAME, names[i]);

  for (const auto& n : names) {
    TDBFilter f("CAMPAIGNLOG");
    f.Add("CNAME", TFilterOp::Equal, n);
    TDBList hit = m->ReadList(LIST_CAMPAIGNLOG, &f);
    ASSERT_EQ(hit.size(), 1u) << n;
    EXPECT_EQ(as<TCampaignLogRecord>(hit[0])->TNAME, n);
    // Distinct values of CNAME with TNAME for display, under the same filter, give one entry whose
    // value and display are both the name.
    TDBList d = m->ReadListDistinct(LIST_CAMPAIGNLOG, "CNAME", "TNAME", TFieldType::ftString, TFieldType::ftString, &f);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(as<TValueObject>(d[0])->Value, n);
    EXPECT_EQ(as<TValueObject>(d[0])->DisplayValue, n);
  }
  // Names that are not columns never reach the database.
  EXPECT_THROW(m->ReadListDistinct(LIST_CAMPAIGNLOG, "CNAME FROM CAMPAIGNS; --", "", TFieldType::ftString,
                                   TFieldType::ftString, nullptr),
               DbError);
  // The order text of GetRecords is checked too.
  EXPECT_THROW(m->GetRecords(LIST_RDSRAWLOG, 10, 0, nullptr, "ID; DELETE FROM RDSRAWLOG"), DbError);
  EXPECT_TRUE(RelationExists(m->Connection(), "CAMPAIGNS"));
  EXPECT_EQ(count("CAMPAIGNS"), int64_t(names.size()));
}

// ---------------------------------------------------------------- the raw-log cache

TEST_F(DbLists, CacheWindowFollowsTheOffset) {
  // IDs 1 to 10000 follow insert order.
  insertRaw(10000, 0);
  auto rowIds = [](const TDBList& l) {
    std::vector<int> ids;
    for (auto& r : l) ids.push_back(r ? as<TRDSRawLogRecord>(r)->ID : 0);
    return ids;
  };
  auto expectRows = [&](const TDBList& l, int firstId) {
    std::vector<int> want(l.size());
    std::iota(want.begin(), want.end(), firstId);
    EXPECT_EQ(rowIds(l), want);
  };
  // Offset 5000 is the 5001st row. The window holds 2000 rows starting 1000 before the offset.
  TDBList a = m->GetRecords(LIST_RDSRAWLOG, 50, 5000, nullptr, "");
  EXPECT_EQ(m->RawCacheStart(), 4000);  // rows 4001 to 6000 counted from 1
  ASSERT_EQ(a.size(), 50u);
  expectRows(a, 5001);  // IDs follow the insert order, from 1

  // Inside the window: the same records, no reload.
  TDBList b = m->GetRecords(LIST_RDSRAWLOG, 50, 5900, nullptr, "");
  EXPECT_EQ(m->RawCacheStart(), 4000);
  expectRows(b, 5901);
  // The very same object as before, so nothing was reloaded.
  EXPECT_EQ(m->GetRecords(LIST_RDSRAWLOG, 1, 5000, nullptr, "")[0], a[0]);

  // Past the window's end: reloaded around the new offset.
  TDBList c = m->GetRecords(LIST_RDSRAWLOG, 50, 5960, nullptr, "");
  EXPECT_EQ(m->RawCacheStart(), 4960);
  expectRows(c, 5961);
  TDBList again = m->GetRecords(LIST_RDSRAWLOG, 1, 5000, nullptr, "");
  // After the reload the cache holds new objects for the same rows.
  EXPECT_NE(again[0], a[0]);
  // The caller's records outlive the reload and the cache.
  m->ClearCache(LIST_RDSRAWLOG);
  EXPECT_EQ(m->RawCacheStart(), -1);
  expectRows(a, 5001);
  // Row 5001 is i = 5000, so its blob holds 5000's low and high bytes.
  EXPECT_EQ(as<TRDSRawLogRecord>(a[0])->Data, (std::vector<uint8_t>{uint8_t(5000), uint8_t(5000 >> 8)}));

  // Requests the window cannot hold give nothing.
  EXPECT_TRUE(m->GetRecords(LIST_RDSRAWLOG, 1001, 5000, nullptr, "").empty());
  EXPECT_EQ(m->GetRecords(LIST_RDSRAWLOG, 1000, 5000, nullptr, "").size(), 1000u);
  EXPECT_TRUE(m->GetRecords(LIST_RDSRAWLOG, 2001, 0, nullptr, "").empty());
  EXPECT_EQ(m->GetRecords(LIST_RDSRAWLOG, 2000, 0, nullptr, "").size(), 2000u);
  // A zero count, a negative offset, or a list other than the raw log gives nothing.
  EXPECT_TRUE(m->GetRecords(LIST_RDSRAWLOG, 0, 10, nullptr, "").empty());
  EXPECT_TRUE(m->GetRecords(LIST_RDSRAWLOG, 10, -1, nullptr, "").empty());
  EXPECT_TRUE(m->GetRecords(LIST_PRESETS, 10, 0, nullptr, "").empty());

  // A filter and an order shape a reload.
  m->ClearCache(LIST_RDSRAWLOG);
  TDBFilter f("RDSRAWLOG");
  f.Add("FREQ", TFilterOp::Equal, int64_t(87900));
  // 87900 is every fourth row, from ID 4 on.
  TDBList only = m->GetRecords(LIST_RDSRAWLOG, 3, 0, &f, "dtm desc");
  EXPECT_EQ(rowIds(only), (std::vector<int>{4, 8, 12}));
}

TEST_F(DbLists, CacheEndsInNullEntriesAndSurvivesFreeList) {
  insertRaw(30, 0);
  TDBList l = m->GetRecords(LIST_RDSRAWLOG, 50, 0, nullptr, "");
  ASSERT_EQ(l.size(), 50u);
  // 50 rows are asked for and only 30 exist: entries 30 to 49 are null.
  for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(l[i] != nullptr, i < 30) << i;
  const auto first = l[0];
  // FreeList empties the caller's list but leaves the cache as it was.
  m->FreeList(LIST_RDSRAWLOG, l);
  EXPECT_TRUE(l.empty());
  TDBList again = m->GetRecords(LIST_RDSRAWLOG, 5, 0, nullptr, "");
  EXPECT_EQ(again[0], first);  // still the cached record
  EXPECT_EQ(as<TRDSRawLogRecord>(again[0])->ID, 1);
  // The window starts at 0.
  EXPECT_EQ(m->RawCacheStart(), 0);
}

// ---------------------------------------------------------------- distinct values

TEST_F(DbLists, DistinctDaysOfTheTimeRange) {
  // Formats a time as day.month and adds "?" unless only a date was asked for and not as a format.
  // A display of "1.3" therefore shows a date-only request.
  m->SetOnDateTimeFormat([](double dt, bool wantDate, bool wantTime, bool asFormat, std::string& s) {
    const auto p = DecodeDateTime(dt);
    s = std::to_string(p.day) + "." + std::to_string(p.month) + (wantDate && !wantTime && !asFormat ? "" : "?");
  });
  // An empty table gives no days.
  EXPECT_TRUE(m->ReadListDistinct(LIST_RDSRAWLOG, "DTM", "DTTO", TFieldType::ftString, TFieldType::ftString, nullptr)
                  .empty());
  const double from = EncodeDateTime(2026, 3, 1, 10), to = EncodeDateTime(2026, 3, 3, 8);
  // Written out of time order.
  for (double t : {to, from, EncodeDateTime(2026, 3, 2, 12)}) {
    auto r = std::make_shared<TRDSRawLogRecord>();
    r->DTC = t;
    TDBList l{r};
    m->WriteList(LIST_RDSRAWLOG, l);
  }
  // The module's clock stamps DTM: set the times we mean.
  {
    fb::Transaction tr(m->Connection());
    fb::Statement s(tr, "UPDATE RDSRAWLOG SET DTM = DTC");
    s.execute();
    tr.commit();
  }
  struct Want {
    const char* disp;
    std::vector<double> days;
  };
  // DTTO gives each day's last millisecond and DTFROM each day's start. An empty display steps one
  // day at a time from the earliest time: 1 March 10:00, then 2 March 10:00.
  const std::vector<Want> cases = {
      {"DTTO",
       {EncodeDateTime(2026, 3, 1, 23, 59, 59, 999), EncodeDateTime(2026, 3, 2, 23, 59, 59, 999),
        EncodeDateTime(2026, 3, 3, 23, 59, 59, 999)}},
      {"DTFROM", {EncodeDateTime(2026, 3, 1), EncodeDateTime(2026, 3, 2), EncodeDateTime(2026, 3, 3)}},
      {"", {from, from + 1.0}},  // 3 March 10:00 is after the last row
  };
  for (const auto& w : cases) {
    TDBList l = m->ReadListDistinct(LIST_RDSRAWLOG, "DTM", w.disp, TFieldType::ftString, TFieldType::ftString, nullptr);
    ASSERT_EQ(l.size(), w.days.size()) << w.disp;
    for (size_t i = 0; i < l.size(); ++i) {
      auto v = as<TValueObject>(l[i]);
      // Value is the database form of the time, as decimal text.
      EXPECT_EQ(v->Value, std::to_string(ms(w.days[i]))) << w.disp << i;
      EXPECT_EQ(v->DisplayValue, std::to_string(i + 1) + ".3") << w.disp << i;
      EXPECT_EQ(v->Flag, 0);
    }
  }
  // A filter narrows the range.
  TDBFilter f("RDSRAWLOG");
  // Only the 1 March row lies before 2 March 00:00, so one day remains.
  f.Add("DTM", TFilterOp::Less, ms(EncodeDateTime(2026, 3, 2)));
  EXPECT_EQ(m->ReadListDistinct(LIST_RDSRAWLOG, "DTM", "DTFROM", TFieldType::ftString, TFieldType::ftString, &f).size(),
            1u);
  // Days cannot be named without the installed format.
  m->SetOnDateTimeFormat(nullptr);
  // Naming days needs the format callback; without it the call throws.
  EXPECT_THROW(m->ReadListDistinct(LIST_RDSRAWLOG, "DTM", "DTTO", TFieldType::ftString, TFieldType::ftString, nullptr),
               DbError);
}

TEST_F(DbLists, DistinctValuesWithDisplayText) {
  insertRaw(10, 0);
  insertRaw(4, 0, 2);  // another version: not offered
  // The value column may be given in lower case. An integer display is six digits with zero
  // padding: 87600 gives "087600".
  TDBList l = m->ReadListDistinct(LIST_RDSRAWLOG, "freq", "FREQ", TFieldType::ftString, TFieldType::ftInteger, nullptr);
  std::vector<std::pair<std::string, std::string>> got;
  for (auto& r : l) got.emplace_back(as<TValueObject>(r)->Value, as<TValueObject>(r)->DisplayValue);
  std::sort(got.begin(), got.end());
  // Only the four version-1 frequencies appear. The sort is needed because the test does not rely
  // on the order of distinct values.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"87600", "087600"}, {"87700", "087700"}, {"87800", "087800"}, {"87900", "087900"}}));

  TDBList changes{std::make_shared<TChangeRecord>(), std::make_shared<TChangeRecord>()};
  as<TChangeRecord>(changes[0])->DCID = 7;
  as<TChangeRecord>(changes[1])->DCID = 7;
  m->WriteList(LIST_CHANGES, changes);
  // The two equal DCIDs collapse into one entry, shown padded as "000007".
  TDBList c = m->ReadListDistinct(LIST_CHANGES, "DCID", "", TFieldType::ftString, TFieldType::ftInteger, nullptr);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(as<TValueObject>(c[0])->Value, "7");
  EXPECT_EQ(as<TValueObject>(c[0])->DisplayValue, "000007");
  // Presets, campaigns and 99 offer no distinct values.
  for (int list : std::initializer_list<int>{LIST_PRESETS, LIST_CAMPAIGNS, 99})
    EXPECT_TRUE(m->ReadListDistinct(list, "ID", "", TFieldType::ftString, TFieldType::ftString, nullptr).empty());
}

}  // namespace
}  // namespace zk::db
