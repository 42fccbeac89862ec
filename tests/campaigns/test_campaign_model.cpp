// The campaign model (ordering, look-ups, the "[id]" rule, events) and its
// store over a real embedded database.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "campaign_test_util.h"
#include "campaigns/campaign_model.h"
#include "campaigns/campaign_store.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {
namespace {

using T = TCampaignType;
using testing::TempDb;

// "F Name#id@pos(task#id@pos freq,...)" per campaign, in list order.
std::string dump(const TCampaignManager& m) {
  // Builds one text line per campaign in list order, so a single string comparison checks both the
  // ordering and every field. The letter is F for cmptFreq, P for cmptPI and N for any other type.
  std::string s;
  for (int i = 0; i < m.CampaignCount(); ++i) {
    const TCampaign* c = m.GetCampaign(i);
    // Campaigns are joined by "; " and tasks by ",", so an empty manager dumps as the empty string
    // and a campaign with no tasks as "()".
    if (!s.empty()) s += "; ";
    s += (c->CType == T::cmptFreq ? "F " : c->CType == T::cmptPI ? "P " : "N ") + c->Name + "#" +
         std::to_string(c->ID) + "@" + std::to_string(c->SubPos) + "(";
    for (int k = 0; k < c->TaskCount(); ++k) {
      const TCampaignTask* t = c->GetTask(k);
      // Each task prints as name#ID@SubPos followed by its frequency, for example "a#12@1 99000".
      s += (k ? "," : "") + t->Name + "#" + std::to_string(t->ID) + "@" + std::to_string(t->SubPos) + " " +
           std::to_string(t->Freq);
    }
    s += ")";
  }
  return s;
}

// Records every add and delete event of a manager as a short text, in firing order, so a case can
// compare the whole sequence at once.
struct Recorder {
  std::vector<std::string> events;
  // Replaces the manager's four handlers with lambdas that capture this, so every event fired
  // later lands in this recorder's list.
  void attach(TCampaignManager& m) {
    m.OnCampaignAdd = [this](TCampaign& c) { events.push_back("+C " + c.Name); };
    m.OnCampaignDel = [this](TCampaign& c) { events.push_back("-C " + c.Name); };
    m.OnTaskAdd = [this](TCampaignTask& t) { events.push_back("+T " + t.Name); };
    m.OnTaskDel = [this](TCampaignTask& t) {
      // The task is still whole while its event runs.
      events.push_back("-T " + t.Name + (t.Owner() ? "" : " (orphan)"));
    };
  }
  std::string text() const {
    std::string s;
    // Joins the events with commas, for example "+C Drive,+C DRIVE[7]".
    for (const auto& e : events) s += (s.empty() ? "" : ",") + e;
    return s;
  }
};

// A table of cases: each one builds on a fresh manager with a fresh recorder, then compares the
// events and the dump with the expected texts.
TEST(CampaignModel, EdgeCases) {
  struct Case {
    const char* name;
    // Builds on an empty manager; what it answers is appended to the dump.
    std::function<std::string(TCampaignManager&, Recorder&)> act;
    const char* events;
    const char* model;
  };
  const Case cases[] = {
      {"names differing only in case get the id of the later one",
       [](TCampaignManager& m, Recorder&) {
         m.AddCampaign(3, 0, "Drive", T::cmptFreq);
         // This name matches "Drive" when case is ignored, and both are frequency campaigns, so it
         // is listed as "DRIVE[7]" and its add event already carries that name.
         m.AddCampaign(7, 1, "DRIVE", T::cmptFreq);
         // Same letters as the first campaign but of type cmptPI, so there is no clash and the
         // name stays unchanged.
         m.AddCampaign(9, 2, "Drive", T::cmptPI);
         return std::string();
       },
       "+C Drive,+C DRIVE[7],+C Drive", "F Drive#3@0(); F DRIVE[7]#7@1(); P Drive#9@2()"},
      {"the type sorts before the position",
       [](TCampaignManager& m, Recorder&) {
         m.AddCampaign(1, 0, "Pi", T::cmptPI);
         // Fm has position 5 and Pi has position 0, yet Fm lists first because the frequency type
         // sorts ahead of the PI type.
         m.AddCampaign(2, 5, "Fm", T::cmptFreq);
         return std::string();
       },
       "+C Pi,+C Fm", "F Fm#2@5(); P Pi#1@0()"},
      {"tasks sort by position",
       [](TCampaignManager& m, Recorder&) {
         TCampaign* c = m.AddCampaign(1, 0, "C", T::cmptFreq);
         c->AddTask(11, 2, "b", 98000, 10, TTaskSwitchMode::tsmNone);
         // Added second but at position 1, so "a" lists before "b", and the look-up by 99000 finds
         // it.
         c->AddTask(12, 1, "a", 99000, 10, TTaskSwitchMode::tsmNone);
         return std::string(" first by freq: ") + c->FindTaskByFreq(99000)->Name;
       },
       "+C C,+T b,+T a", "F C#1@0(a#12@1 99000,b#11@2 98000) first by freq: a"},
      {"deleting a campaign deletes its tasks first, each with its event",
       [](TCampaignManager& m, Recorder& r) {
         TCampaign* c = m.AddCampaign(1, 0, "C", T::cmptFreq);
         m.AddCampaign(2, 1, "Other", T::cmptFreq);
         for (int i = 0; i < 3; ++i) c->AddTask(10 + i, i, std::string(1, char('a' + i)), 1, 1, TTaskSwitchMode::tsmNone);
         // Drops the events from the build-up, so only the deletion's events are compared.
         r.events.clear();
         // The expected events carry no " (orphan)" mark, so each task is deleted, while still
         // owned, before the campaign's own event fires.
         m.DelCampaign(c);
         return std::string();
       },
       "-T a,-T b,-T c,-C C", "F Other#2@1()"},
      {"out-of-range indices and unknown keys answer null",
       [](TCampaignManager& m, Recorder&) {
         TCampaign* c = m.AddCampaign(1, 0, "C", T::cmptFreq);
         c->AddTask(5, 0, "a", 98000, 1, TTaskSwitchMode::tsmNone);
         // Checks both ends of each range: -1 and the count itself. With a single campaign, index
         // 1 is already out of range.
         const bool nulls = !c->GetTask(-1) && !c->GetTask(c->TaskCount()) && !m.GetCampaign(-1) &&
                            !m.GetCampaign(1) && !c->FindTaskByID(6) && !c->FindTaskByFreq(1) &&
                            !m.FindCampaignByID(2) && !m.FindCampaignByName("c", T::cmptPI);
         return std::string(nulls ? " nulls" : " not null") + " found:" + m.FindCampaignByName("c", T::cmptFreq)->Name;
       },
       "+C C,+T a", "F C#1@0(a#5@0 98000) nulls found:C"},
      {"an edited task stored again stays one entry and fires again",
       [](TCampaignManager& m, Recorder&) {
         TCampaign* c = m.AddCampaign(1, 0, "C", T::cmptFreq);
         TCampaignTask* t = c->AddTask(5, 0, "a", 98000, 1, TTaskSwitchMode::tsmNone);
         t->Name = "a2";
         // Storing the same pointer again keeps a single entry but fires a second add event with
         // the new name.
         c->AddTask(t);
         c->AddTask(5, 0, "a3", 98100, 1, TTaskSwitchMode::tsmNone);  // the field form finds it by ID
         return std::string();
       },
       "+C C,+T a,+T a2,+T a3", "F C#1@0(a3#5@0 98100)"},
      {"unstored objects (ID -1) are never found by ID: a second new one is a new object",
       [](TCampaignManager& m, Recorder&) {
         TCampaign* c = m.AddCampaign(-1, -1, "New", T::cmptFreq);
         // A second unstored campaign is not matched by ID -1, so it is added as a new object and
         // takes the suffix "[-1]" from its name clash.
         m.AddCampaign(-1, -1, "New", T::cmptFreq);
         // Both tasks keep ID -1 and both stay listed; neither replaces the other.
         c->AddTask(-1, -1, "t1", 98000, 1, TTaskSwitchMode::tsmNone);
         c->AddTask(-1, -1, "t2", 98100, 1, TTaskSwitchMode::tsmNone);
         return std::string();
       },
       "+C New,+C New[-1],+T t1,+T t2", "F New#-1@-1(t1#-1@-1 98000,t2#-1@-1 98100); F New[-1]#-1@-1()"},
      {"a task moved to another campaign leaves the first and is added to the second",
       [](TCampaignManager& m, Recorder&) {
         TCampaign* a = m.AddCampaign(1, 0, "A", T::cmptFreq);
         TCampaign* b = m.AddCampaign(2, 1, "B", T::cmptFreq);
         TCampaignTask* t = a->AddTask(5, 0, "t", 98000, 1, TTaskSwitchMode::tsmNone);
         // Moving the task fires only an add event on B, with no delete event on A, and SetOwner
         // answers null here.
         const bool kept = t->SetOwner(b) == nullptr && t->Owner() == b;
         return std::string(kept ? " moved" : " lost");
       },
       "+C A,+C B,+T t,+T t", "F A#1@0(); F B#2@1(t#5@0 98000) moved"},
      {"a campaign without owner fires nothing; deleting what is not listed does nothing",
       [](TCampaignManager& m, Recorder&) {
         // This campaign belongs to no manager, so the task added to it fires no recorded event.
         TCampaign loose;
         loose.AddTask(std::make_unique<TCampaignTask>());
         TCampaign* c = m.AddCampaign(1, 0, "C", T::cmptFreq);
         TCampaignTask stray;
         // A task that was never added to c is ignored, with no event and no change to the model.
         c->DelTask(&stray);
         // A campaign the manager does not list is left alone; it still holds its one task
         // afterwards.
         m.DelCampaign(&loose);
         return " loose tasks:" + std::to_string(loose.TaskCount());
       },
       "+C C", "F C#1@0() loose tasks:1"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the name of its case.
    SCOPED_TRACE(c.name);
    TCampaignManager m;
    Recorder r;
    // Handlers are attached before the action runs, so the events fired while building are counted
    // too.
    r.attach(m);
    const std::string extra = c.act(m, r);
    EXPECT_EQ(r.text(), c.events);
    EXPECT_EQ(dump(m) + extra, c.model);
  }
}

// A bare task starts with ID, SubPos and Freq at -1 and no info. A new TTaskInfo starts with PI 0
// and an empty AFS list.
TEST(CampaignModel, TaskOwnsItsInfo) {
  TCampaign c;
  TCampaignTask* t = c.AddTask(std::make_unique<TCampaignTask>());
  EXPECT_EQ(t->ID, -1);
  EXPECT_EQ(t->SubPos, -1);
  EXPECT_EQ(t->Freq, -1);
  EXPECT_EQ(t->Info(), nullptr);
  auto info = std::make_unique<TTaskInfo>();
  EXPECT_EQ(info->PI, 0);
  EXPECT_TRUE(info->AFS.empty());
  t->SetInfo(std::move(info));
  t->SetInfo(std::make_unique<TTaskInfo>());  // the first is freed (the leak checker watches)
  EXPECT_NE(t->Info(), nullptr);
}

// --- store over the embedded database ---

std::vector<std::shared_ptr<db::TCampaignRecord>> campaignRows(db::ICustomDataBaseModule& dm) {
  std::vector<std::shared_ptr<db::TCampaignRecord>> out;
  // Reads every campaign row, with no filter. The dynamic cast gives null for any row of another
  // record type.
  for (auto& r : dm.ReadList(db::LIST_CAMPAIGNS, nullptr))
    out.push_back(std::dynamic_pointer_cast<db::TCampaignRecord>(r));
  return out;
}
std::vector<std::shared_ptr<db::TCampaignTaskRecord>> taskRows(db::ICustomDataBaseModule& dm) {
  std::vector<std::shared_ptr<db::TCampaignTaskRecord>> out;
  // The same read as above, over the task list.
  for (auto& r : dm.ReadList(db::LIST_TASKS, nullptr))
    out.push_back(std::dynamic_pointer_cast<db::TCampaignTaskRecord>(r));
  return out;
}

TEST(CampaignStore, NewObjectsGetTheirIdsAndPositionsAndEditsAreUpdates) {
  TempDb db;
  TCampaignManager m;
  // Binds the store to this manager, so adds and deletes on the model are written to the database.
  TCampaignStore store(m, db.module.get());
  int refills = 0;
  store.OnCampaignsChanged = [&] { ++refills; };
  // The store loads before any campaign is added; over an empty database the model stays empty.
  store.Load();
  // An ID of -1 marks a new object: the store writes the row and sets the real ID, at least 1.
  TCampaign* c = m.AddCampaign(-1, -1, "Route 9", T::cmptFreq);
  ASSERT_GE(c->ID, 1);
  EXPECT_EQ(c->SubPos, c->ID);  // a new row's position is its id
  TCampaignTask* t = c->AddTask(-1, -1, "Radio 1", 98500, 30, TTaskSwitchMode::tsmNone);
  ASSERT_GE(t->ID, 1);
  EXPECT_GE(t->SubPos, 1);
  // Exactly one change notice fires over the load and both adds.
  EXPECT_EQ(refills, 1);

  c->Name = "Route 10";
  c->SubPos = 4;
  // Re-adding the edited campaign updates its row: still one row with the same ID, the new name
  // and position 4.
  m.AddCampaign(c);
  t->Observe = 45;
  // Likewise the task row is updated in place, and the new Observe value of 45 is stored.
  c->AddTask(t);
  const auto rows = campaignRows(*db.module);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->ID, c->ID);
  EXPECT_EQ(rows[0]->CMPNAME, "Route 10");
  EXPECT_EQ(rows[0]->SUBPOS, 4);
  const auto tasks = taskRows(*db.module);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]->CMPID, c->ID);
  EXPECT_EQ(tasks[0]->FREQ, 98500);
  EXPECT_EQ(tasks[0]->OBSERVE, 45);
  EXPECT_EQ(tasks[0]->TASKNAME, "Radio 1");
}

TEST(CampaignStore, LoadingSuffixesDuplicateNamesSkipsOrphansAndStoresTheSuffix) {
  TempDb db;
  int drive = 0, upper = 0;
  {
    TCampaignManager m;
    TCampaignStore store(m, db.module.get());
    store.Load();
    TCampaign* a = m.AddCampaign(-1, -1, "Drive", T::cmptFreq);
    // Stored directly, so the model's name rule does not rename it first.
    auto rec = std::make_shared<db::TCampaignRecord>();
    rec->CMPNAME = "DRIVE";
    rec->CMPTYPE = T::cmptFreq;
    db::TDBList l{rec};
    // The record is written straight to the database; its ID, which is read back as upper, comes
    // from this write.
    db.module->WriteList(db::LIST_CAMPAIGNS, l);
    m.AddCampaign(-1, -1, "Drive", T::cmptPI)->AddTask(-1, -1, "pi", 0xD3C2, 20, TTaskSwitchMode::tsmPIAF);
    a->AddTask(-1, -1, "f", 99100, 10, TTaskSwitchMode::tsmNone);
    drive = a->ID, upper = rec->ID;
  }
  // A task row whose campaign, 777, does not exist is handed to the next load.
  auto orphan = std::make_shared<db::TCampaignTaskRecord>();
  orphan->ID = 999;
  orphan->CMPID = 777;
  orphan->TASKNAME = "orphan";
  db.module->extraTaskRow = orphan;

  TCampaignManager m;
  TCampaignStore store(m, db.module.get());
  store.Load();
  // On reload the clashing name takes its row ID in brackets, for example "DRIVE[12]" for ID 12.
  const std::string suffixed = "DRIVE[" + std::to_string(upper) + "]";
  ASSERT_EQ(m.CampaignCount(), 3);
  EXPECT_EQ(m.FindCampaignByID(drive)->Name, "Drive");
  EXPECT_EQ(m.FindCampaignByID(upper)->Name, suffixed);
  // Index 2 is the PI campaign, since both frequency campaigns sort ahead of it.
  EXPECT_EQ(m.GetCampaign(2)->Name, "Drive");  // the PI campaign keeps its name
  int tasks = 0;
  for (int i = 0; i < m.CampaignCount(); ++i) {
    tasks += m.GetCampaign(i)->TaskCount();
    EXPECT_EQ(m.GetCampaign(i)->FindTaskByID(999), nullptr);
  }
  // Only f and pi are loaded; task 999 is not attached to any campaign.
  EXPECT_EQ(tasks, 2);
  bool stored = false;
  // The suffixed name is also written back to the campaign row.
  for (const auto& r : campaignRows(*db.module)) stored |= r->CMPNAME == suffixed;
  EXPECT_TRUE(stored);
  EXPECT_EQ(m.GetCampaign(2)->GetTask(0)->SwitchMode, TTaskSwitchMode::tsmPIAF);
}

TEST(CampaignStore, DeletionsRemoveRowsAndFailuresAreReportedNotStored) {
  TempDb db;
  TCampaignManager m;
  TCampaignStore store(m, db.module.get());
  std::vector<std::string> errors;
  store.OnError = [&](const std::string& e) { errors.push_back(e); };
  store.Load();
  TCampaign* keep = m.AddCampaign(-1, -1, "Keep", T::cmptFreq);
  TCampaign* gone = m.AddCampaign(-1, -1, "Gone", T::cmptFreq);
  keep->AddTask(-1, -1, "k", 98000, 5, TTaskSwitchMode::tsmNone);
  TCampaignTask* t1 = gone->AddTask(-1, -1, "g1", 98000, 5, TTaskSwitchMode::tsmNone);
  gone->AddTask(-1, -1, "g2", 98100, 5, TTaskSwitchMode::tsmNone);
  // Deleting a task removes its row, leaving k and g2.
  gone->DelTask(t1);
  EXPECT_EQ(taskRows(*db.module).size(), 2u);
  // Deleting a campaign also removes the rows of its remaining tasks.
  m.DelCampaign(gone);
  ASSERT_EQ(campaignRows(*db.module).size(), 1u);
  ASSERT_EQ(taskRows(*db.module).size(), 1u);
  EXPECT_EQ(taskRows(*db.module)[0]->TASKNAME, "k");
  EXPECT_TRUE(errors.empty());

  db.module->failWrites = true;
  // With writes failing, the add reports one error that names the campaign and gives the cause.
  TCampaign* lost = m.AddCampaign(-1, -1, "Typed", T::cmptFreq);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Typed"), std::string::npos);
  EXPECT_NE(errors[0].find("the disk is full"), std::string::npos);
  EXPECT_EQ(lost->ID, -1);  // kept in the model, not claimed as stored
  db.module->failWrites = false;
  // The unstored "Typed" keeps ID -1 and is not found by that ID, so this add creates a third
  // campaign.
  TCampaign* next = m.AddCampaign(-1, -1, "Second", T::cmptFreq);
  EXPECT_NE(next, lost);
  EXPECT_EQ(lost->Name, "Typed");
  EXPECT_GE(next->ID, 1);
  EXPECT_EQ(m.CampaignCount(), 3);
}

TEST(CampaignStore, DeletingTheBoundCampaignUnbindsItFromTheScheduler) {
  ManualClock clock;
  DirectInvoker invoker;
  TScheduler sch(clock, invoker, false);
  TCampaignManager m;
  // There is no database here; the store only links the model to the scheduler.
  TCampaignStore store(m, nullptr, &sch);
  store.Load();
  TCampaign* c = m.AddCampaign(-1, 0, "C", T::cmptFreq);
  c->AddTask(-1, 0, "a", 98000, 1, TTaskSwitchMode::tsmNone);
  TCampaign* other = m.AddCampaign(-1, 1, "D", T::cmptFreq);
  sch.SetActiveCampaign(c);
  sch.SetActive(true);
  // Bind the current task: ssGetNextTask picks task 0.
  sch.SetOnSchedulerEvent([](TScheduler&, TSchedulerState& next) {
    if (next == TSchedulerState::ssIdle) next = TSchedulerState::ssGetNextTask;
  });
  sch.Step();  // ssIdle -> ssGetNextTask
  sch.Step();  // picks the task
  ASSERT_NE(sch.Task(), nullptr);
  // Deleting a campaign the scheduler is not bound to leaves the binding as it was.
  m.DelCampaign(other);
  EXPECT_EQ(sch.ActiveCampaign(), c);
  m.DelCampaign(c);
  // Deleting the bound campaign clears the campaign, its task and the task index, which becomes
  // -1.
  EXPECT_EQ(sch.ActiveCampaign(), nullptr);
  EXPECT_EQ(sch.Task(), nullptr);
  EXPECT_EQ(sch.TaskIdx(), -1);
}

}  // namespace
}  // namespace zk::campaigns
