// The dataset filter over fake list controls, and the log viewer's rules
// for conditions and value lists.
#include <gtest/gtest.h>

#include <map>

#include "logview/filter/dataset_filter.h"
#include "logview/filter/log_filter_rules.h"
#include "storage/db/db_error.h"

namespace zk::logview {
namespace {

// A list control in memory; Pick is the user's click.
class FakeList : public IListControl {
 public:
  // The log is optional; when set, ClearItems records "clear <name>", so tests see when and in
  // what order each list was emptied.
  explicit FakeList(std::string name, std::vector<std::string>* log = nullptr)
      : name_(std::move(name)), log_(log) {}
  int Count() const override { return int(items.size()); }
  // An index out of range gives empty text and a null object rather than touching the vectors.
  std::string ItemText(int i) const override { return i >= 0 && i < Count() ? items[size_t(i)] : ""; }
  const db::TValueObject* ItemObject(int i) const override {
    return i >= 0 && i < Count() ? objects[size_t(i)].get() : nullptr;
  }
  void AddItem(const std::string& t, std::shared_ptr<db::TValueObject> o) override {
    items.push_back(t);
    objects.push_back(std::move(o));
  }
  // Clearing also drops the pick to -1, so every refill must pick again.
  void ClearItems() override {
    if (log_) log_->push_back("clear " + name_);
    items.clear();
    objects.clear();
    index = -1;
  }
  int ItemIndex() const override { return index; }
  // An index past the end becomes -1.
  void SetItemIndex(int i) override { index = i < Count() ? i : -1; }
  bool Enabled() const override { return enabled; }
  void SetEnabled(bool e) override { enabled = e; }
  THandler OnChange() const override { return handler; }
  void SetOnChange(THandler h) override { handler = std::move(h); }

  // Sets the index without checking and then runs whatever handler is installed, as a user's click
  // would.
  void Pick(int i) {
    index = i;
    if (handler) handler(this);
  }

  std::vector<std::string> items;
  std::vector<std::shared_ptr<db::TValueObject>> objects;
  int index = -1;
  bool enabled = true;
  THandler handler;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

std::shared_ptr<db::TValueObject> value(const std::string& v, const std::string& shown) {
  auto o = std::make_shared<db::TValueObject>(v);
  o->DisplayValue = shown;
  return o;
}

// An owner as the log viewer is one: lists from a table of values per
// field under a condition, the condition composed from the picks.
struct Owner {
  // The callbacks capture this, so the Owner must not be moved or copied once built.
  explicit Owner(std::string table) : table(std::move(table)) {
    // Each fill logs the Where in force at that moment, so tests see the condition each refill ran
    // under.
    filter.OnGetFieldValues = [this](TDataSetFilter& f, TFilterField& field) {
      log.push_back("fill " + field.FieldName + " [" + f.Where() + "]");
      for (auto& [v, shown] : values[field.FieldName]) field.Control()->AddItem(shown, value(v, shown));
    };
    filter.OnChangeSelection = [this](TDataSetFilter& f) {
      log.push_back("change");
      // The picks, this table and the excluded DCIDs are composed into one condition, whose text
      // becomes the new Where.
      f.SetWhere(ComposeFilter(this->table, f, excluded).Text());
    };
  }
  std::string table;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> values;
  std::vector<int> excluded;
  std::vector<std::string> log;
  TDataSetFilter filter;
};

TEST(DataSetFilter, AddFieldFillsPicksFirstEntryAndResetsInOrder) {
  Owner o("RDSRAWLOG");
  o.values["FREQ"] = {{"98500", "98.50"}};
  o.values["DTM"] = {{"1000", "01.01.2024"}};
  FakeList freq("freq", &o.log), from("from", &o.log);
  o.filter.AddField("FREQ", &freq, "=", "Any Freq");
  // The field is filled once for itself, once by the Reset it ends in.
  EXPECT_EQ(o.log,
            (std::vector<std::string>{"clear freq", "fill FREQ []", "clear freq", "fill FREQ []", "change"}));
  o.log.clear();
  // The new field is filled for itself; Reset then refills every field in order and ends with a
  // single change.
  o.filter.AddField("DTM", &from, ">=", "Any Date");
  EXPECT_EQ(o.log, (std::vector<std::string>{"clear from", "fill DTM []", "clear freq", "fill FREQ []",
                                             "clear from", "fill DTM []", "change"}));
  // The caption is entry 0 and the values follow it.
  EXPECT_EQ(freq.items, (std::vector<std::string>{"Any Freq", "98.50"}));
  EXPECT_EQ(freq.index, 0);
  EXPECT_EQ(from.index, 0);
  // Picks on captions add no terms, so the condition is empty.
  EXPECT_EQ(o.filter.Where(), "");
  EXPECT_EQ(o.filter.FieldCount(), 2);
  // Fields are indexed from 0, and indices out of range give null.
  EXPECT_EQ(o.filter.Field(2), nullptr);
  EXPECT_EQ(o.filter.Field(-1), nullptr);
  o.filter.Clear();  // the lists go before the owner
}

TEST(DataSetFilter, PickComposesBoundConditionAndSameWhereRefillsNothing) {
  FakeList freq("freq");
  Owner o("RDSRAWLOG");
  o.values["FREQ"] = {{"98500", "98.50"}, {"101100", "101.10"}};
  // With Cascade off, every list stays enabled whatever the earlier picks are.
  o.filter.Cascade = false;
  o.filter.AddField("FREQ", &freq, "=", "Any Freq");
  o.log.clear();
  // Index 2 is the second value after the caption, 101100.
  freq.Pick(2);
  EXPECT_EQ(o.filter.Where(), "FREQ = 101100");
  EXPECT_EQ(freq.index, 2);  // kept through the refill
  // The pick composes the condition first, and the refill then runs under it.
  EXPECT_EQ(o.log, (std::vector<std::string>{"change", "fill FREQ [FREQ = 101100]"}));
  o.log.clear();
  // Setting a Where equal to the current one refills nothing.
  o.filter.SetWhere("FREQ = 101100");
  EXPECT_TRUE(o.log.empty());
}

TEST(DataSetFilter, ValueGoneAfterRefillRevertsToFirstEntryAndItsTermGoes) {
  FakeList freq("freq"), from("from");
  Owner o("RDSRAWLOG");
  o.values["FREQ"] = {{"98500", "98.50"}, {"101100", "101.10"}};
  o.values["DTM"] = {{"45000000", "day 1"}, {"46000000", "day 2"}};
  o.filter.Cascade = false;
  o.filter.AddField("FREQ", &freq, "=", "Any Freq");
  o.filter.AddField("DTM", &from, ">=", "Any Date");
  from.Pick(2);
  freq.Pick(1);
  // Terms follow the field order, not the pick order: DTM was picked first but comes second.
  EXPECT_EQ(o.filter.Where(), "FREQ = 98500 AND DTM >= 46000000");
  // The day disappears under the next condition: its pick falls back, and
  // the composition after that drops its term.
  o.values["DTM"] = {{"45000000", "day 1"}};
  freq.Pick(2);
  // The condition is composed before the refill, so it still holds the day term that has just
  // vanished from the list.
  EXPECT_EQ(o.filter.Where(), "FREQ = 101100 AND DTM >= 46000000");
  EXPECT_EQ(from.index, 0);
  EXPECT_EQ(from.items, (std::vector<std::string>{"Any Date", "day 1"}));
  EXPECT_EQ(freq.index, 2);
  // The next pick composes with DTM back at its caption, so its term is gone.
  freq.Pick(2);
  EXPECT_EQ(o.filter.Where(), "FREQ = 101100");
}

TEST(DataSetFilter, RefreshReadsTheListsAgainUnderTheSameConditionKeepingPicks) {
  FakeList freq("freq", nullptr);
  Owner o("RDSRAWLOG");
  o.values["FREQ"] = {{"98500", "98.50"}};
  o.filter.Cascade = false;
  o.filter.AddField("FREQ", &freq, "=", "Any Freq");
  freq.Pick(1);
  // Rows at a new frequency came: the list offers it, the pick stays and
  // the owner is told, under the condition it had.
  o.values["FREQ"] = {{"98500", "98.50"}, {"104600", "104.60"}};
  o.log.clear();
  // Refresh refills under the current condition, keeps a pick whose text is still listed and then
  // reports a change.
  o.filter.Refresh();
  EXPECT_EQ(o.log, (std::vector<std::string>{"fill FREQ [FREQ = 98500]", "change"}));
  EXPECT_EQ(freq.items, (std::vector<std::string>{"Any Freq", "98.50", "104.60"}));
  EXPECT_EQ(freq.index, 1);
  EXPECT_EQ(o.filter.Where(), "FREQ = 98500");
  // The picked frequency's rows went: its term goes with it.
  o.values["FREQ"] = {{"104600", "104.60"}};
  // With 98.50 gone, the pick falls back to the caption and the condition empties.
  o.filter.Refresh();
  EXPECT_EQ(freq.index, 0);
  EXPECT_EQ(o.filter.Where(), "");
}

TEST(DataSetFilter, CascadeEnablesEachListOnlyAfterEarlierPicks) {
  FakeList type("type"), name("name"), id("id");
  Owner o("CAMPAIGNLOG");
  o.values["CTYPE"] = {{"1", "Frequency"}};
  o.values["CNAME"] = {{"Tour", "Tour"}};
  o.values["CIDENT"] = {{"A", "A"}};
  int cascades = 0;
  o.filter.OnCascade = [&](TDataSetFilter&) { ++cascades; };
  // Under Cascade, each list is enabled only once every earlier list has a real pick.
  o.filter.AddField("CTYPE", &type, "=", "Any Type");
  o.filter.AddField("CNAME", &name, "=", "Any Name");
  o.filter.AddField("CIDENT", &id, "=", "Any ID");
  EXPECT_TRUE(type.enabled);
  EXPECT_FALSE(name.enabled);
  EXPECT_FALSE(id.enabled);
  // Picking a type enables only the next list; the one after it stays at its caption.
  type.Pick(1);
  EXPECT_TRUE(name.enabled);
  EXPECT_FALSE(id.enabled);
  EXPECT_EQ(id.index, 0);
  name.Pick(1);
  EXPECT_TRUE(id.enabled);
  id.Pick(1);
  EXPECT_EQ(o.filter.Where(), "CTYPE = 1 AND CNAME = 'Tour' AND CIDENT = 'A'");
  // Back to any type: the later lists are locked and reset, their terms gone.
  type.Pick(0);
  EXPECT_FALSE(name.enabled);
  EXPECT_EQ(name.index, 0);
  EXPECT_EQ(id.index, 0);
  EXPECT_GT(cascades, 0);
  const int before = cascades;
  o.filter.Cascade = false;
  // With Cascade off, OnCascade does not fire.
  type.Pick(1);
  EXPECT_EQ(cascades, before);  // no cascade, no event
}

TEST(DataSetFilter, FixedTermStaysAndExclusionsFollow) {
  FakeList from("from");
  Owner o("CHANGES");
  o.values["DTM"] = {{"45000000", "day 1"}};
  o.filter.Cascade = false;
  // A field with no control uses its caption "256" as a fixed value, and its term leads every
  // condition.
  o.filter.AddField("DCID", nullptr, "<>", "256");
  o.filter.AddField("DTM", &from, ">=", "Any Date");
  EXPECT_EQ(o.filter.Where(), "DCID <> 256");
  from.Pick(1);
  EXPECT_EQ(o.filter.Where(), "DCID <> 256 AND DTM >= 45000000");
  o.excluded = {4098, 257};
  // Reset puts the DTM pick back to its caption, and the new composition appends the excluded
  // codes in their given order as <> terms.
  o.filter.Reset();
  EXPECT_EQ(o.filter.Where(), "DCID <> 256 AND DCID <> 4098 AND DCID <> 257");
  EXPECT_EQ(from.index, 0);
}

TEST(DataSetFilter, RestoreFindsTheExactTextAmongCaseVariants) {
  FakeList name("name");
  Owner o("CAMPAIGNLOG");
  o.values["CNAME"] = {{"Tour", "Tour"}, {"tour", "tour"}};
  o.filter.Cascade = false;
  o.filter.AddField("CNAME", &name, "=", "Any Name");
  // After the refill the pick is found again by exact text, so "tour" is not confused with "Tour".
  name.Pick(2);
  EXPECT_EQ(name.index, 2);
  EXPECT_EQ(o.filter.Where(), "CNAME = 'tour'");
  name.Pick(1);
  EXPECT_EQ(name.index, 1);
  EXPECT_EQ(o.filter.Where(), "CNAME = 'Tour'");
}

TEST(DataSetFilter, ClearHandsControlsBackWithTheirOldHandler) {
  int oldCalls = 0;
  FakeList freq("freq");
  freq.handler = [&](IListControl*) { ++oldCalls; };
  {
    Owner o("RDSRAWLOG");
    o.values["FREQ"] = {{"98500", "98.50"}};
    o.filter.AddField("FREQ", &freq, "=", "Any Freq");
    freq.Pick(1);
    EXPECT_EQ(oldCalls, 1);  // the old handler still runs after the filter's
    EXPECT_EQ(o.filter.Where(), "FREQ = 98500");
    o.filter.Clear();
    EXPECT_EQ(o.filter.FieldCount(), 0);
  }
  // The filter leaves only the caption, picked, in the list it handed back.
  EXPECT_EQ(freq.items, std::vector<std::string>{"Any Freq"});
  EXPECT_EQ(freq.index, 0);
  freq.Pick(0);
  EXPECT_EQ(oldCalls, 2);  // only the old handler is left
}

TEST(LogFilterRules, ValueInTheColumnsKindOrAClearError) {
  FakeList type("type");
  FakeList name("name");
  Owner o("CAMPAIGNLOG");
  // A CTYPE value that is not a number must be rejected, not written into the condition.
  o.values["CTYPE"] = {{"x' OR '1'='1", "bad"}};
  o.filter.OnChangeSelection = nullptr;
  o.filter.Cascade = false;
  o.filter.AddField("CTYPE", &type, "=", "Any Type");
  // The index is set directly, without the handler, so the test composes the condition itself.
  type.index = 1;
  EXPECT_THROW(ComposeFilter("CAMPAIGNLOG", o.filter), db::DbError);
  // LIKE is not among the accepted operators.
  EXPECT_THROW(RuleOp("LIKE"), db::DbError);
  // A name goes in as it is, as a bound value.
  o.values["CNAME"] = {{"O'Brien", "O'Brien"}};
  TFilterField* f = o.filter.AddField("CNAME", &name, "=", "Any Name");
  type.index = 0;
  name.index = 1;
  // CTYPE is back at its caption and adds no term, so only CNAME remains.
  const db::TDBFilter c = ComposeFilter("CAMPAIGNLOG", o.filter);
  ASSERT_EQ(c.Terms().size(), 1u);
  // The name goes in as a parameter with its quote intact, not into the SQL text.
  EXPECT_EQ(c.SqlCondition(), "CNAME = ?");
  EXPECT_EQ(std::get<std::string>(c.Params()[0]), "O'Brien");
  EXPECT_EQ(f->Value(), "O'Brien");
}

TEST(LogFilterRules, ValueListsOrderAndWording) {
  auto list = [](std::vector<std::pair<std::string, std::string>> rows) {
    std::vector<std::shared_ptr<db::TValueObject>> l;
    for (auto& [v, d] : rows) l.push_back(value(v, d));
    return l;
  };
  auto shown = [](const std::vector<std::shared_ptr<db::TValueObject>>& l) {
    std::vector<std::string> r;
    for (auto& o : l) r.push_back(o->DisplayValue);
    return r;
  };
  auto freqs = list(
      {{"101100", "101100"}, {"0", "000000"}, {"1", "000001"}, {"98500", "098500"}, {"87600", "087600"}});
  // For FREQ, 0 becomes "MPX Mode", the value 1 yields no entry, and the rest turn from kHz into
  // MHz with two decimals, sorted by number.
  ShapeValueList("FREQ", freqs);
  EXPECT_EQ(shown(freqs), (std::vector<std::string>{"MPX Mode", "87.60", "98.50", "101.10"}));
  auto comma = list({{"98500", "098500"}});
  // The third argument sets the decimal separator.
  ShapeValueList("FREQ", comma, ",");
  EXPECT_EQ(shown(comma), std::vector<std::string>{"98,50"});

  auto types = list({{"7", "000007"}, {"2", "000002"}, {"0", "000000"}, {"1", "000001"}});
  // Types 0, 1 and 2 get names, 7 is kept as a number, and the list is sorted by value.
  ShapeValueList("CTYPE", types);
  EXPECT_EQ(shown(types), (std::vector<std::string>{"None", "Frequency", "PI", "7"}));

  // Days stay in date order whatever their text says.
  auto days = list({{"1", "31.01.2024"}, {"2", "01.02.2024"}});
  ShapeValueList("DTM", days);
  EXPECT_EQ(shown(days), (std::vector<std::string>{"31.01.2024", "01.02.2024"}));

  // Names by exact text; Flag comes first.
  auto names = list({{"b", "b"}, {"B", "B"}, {"a", "a"}});
  names[0]->Flag = -1;
  // The entry with Flag -1 comes first; the rest are in byte order, so "B" comes before "a".
  ShapeValueList("CNAME", names);
  EXPECT_EQ(shown(names), (std::vector<std::string>{"b", "B", "a"}));
}

TEST(LogFilterRules, ListsAndQueriesPerPage) {
  EXPECT_EQ(ValueListOf(db::DATASET_RDSRAWLOG), db::LIST_RDSRAWLOG);
  EXPECT_EQ(ValueListOf(db::DATASET_RDSSUMMARYLOG), db::LIST_RDSSUMMARYLOG);
  // The system events page shares the value list of the changes page.
  EXPECT_EQ(ValueListOf(db::DATASET_SYSTEMEVENTS), db::LIST_CHANGES);
  EXPECT_EQ(ValueListOf(db::DATASET_CHANGES), db::LIST_CHANGES);
  EXPECT_EQ(ValueListOf(db::DATASET_CAMPAIGNLOG), db::LIST_CAMPAIGNLOG);
  EXPECT_EQ(ValueListOf(db::DATASET_ACRDLOG), db::LIST_ACRDLOG);
  // A page with no value list maps to 0.
  EXPECT_EQ(ValueListOf(7), 0);
  // A DTM field shows DTFROM under >= and DTTO under <=.
  EXPECT_EQ(ValueListQuery("DTM", ">=").displayField, "DTFROM");
  EXPECT_EQ(ValueListQuery("DTM", "<=").displayField, "DTTO");
  EXPECT_EQ(ValueListQuery("CNAME", "=").displayTransform, db::TFieldType::ftString);
  EXPECT_EQ(ValueListQuery("FREQ", "=").displayTransform, db::TFieldType::ftInteger);
  // On the campaign page most columns are the computed "c" forms; only the three names are shown
  // raw.
  EXPECT_EQ(GridColumns(db::DATASET_CAMPAIGNLOG),
            (std::vector<std::string>{"cDTM", "cCTYPE", "CNAME", "CIDENT", "TNAME", "cTFREQ", "cTSWTYPE",
                                      "cTSWFROM", "cCLID"}));
  EXPECT_EQ(GridColumns(db::DATASET_SYSTEMEVENTS), (std::vector<std::string>{"cDTM", "cEVENT"}));
}

}  // namespace
}  // namespace zk::logview
