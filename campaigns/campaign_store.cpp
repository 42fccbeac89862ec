/*
 * Persists the campaign model through the database module. Connect routes the manager's add and
 * delete events for campaigns and tasks to private handlers, which map each object to a one-row
 * record and write or remove it, then copy back the ID and position the write leaves in the
 * record. Between BeginBatch and EndBatch, objects already stored are only collected, and EndBatch
 * writes each list's collected rows in one call. Load connects first, then reads campaigns before
 * tasks, so each task row can find its owner by ID. Errors thrown by the module are caught and
 * passed to OnError with a description of the step.
 */
#include "campaigns/campaign_store.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "campaigns/scheduler.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {

TCampaignStore::TCampaignStore(TCampaignManager& manager, db::ICustomDataBaseModule* dm, TScheduler* scheduler)
    : manager_(manager), dm_(dm), scheduler_(scheduler) {}

void TCampaignStore::Connect() {
  manager_.OnCampaignAdd = [this](TCampaign& c) { storeCampaign(c); };
  manager_.OnCampaignDel = [this](TCampaign& c) { removeCampaign(c); };
  manager_.OnTaskAdd = [this](TCampaignTask& t) { storeTask(t); };
  manager_.OnTaskDel = [this](TCampaignTask& t) { removeTask(t); };
}

void TCampaignStore::report(const std::string& what, const std::exception& e) {
  if (OnError) OnError(what + ": " + e.what());
}

namespace {

// Adds p only when it is not yet in v, keeping first-noted order, so a campaign changed three
// times in one batch is written once.
template <class T>
void noteOnce(std::vector<T*>& v, T* p) {
  if (std::find(v.begin(), v.end(), p) == v.end()) v.push_back(p);
}

std::shared_ptr<db::TCampaignRecord> campaignRecord(const TCampaign& c) {
  auto rec = std::make_shared<db::TCampaignRecord>();
  rec->ID = c.ID;
  rec->SUBPOS = c.SubPos;
  rec->CMPNAME = c.Name;
  rec->CMPTYPE = c.CType;
  return rec;
}

std::shared_ptr<db::TCampaignTaskRecord> taskRecord(const TCampaignTask& t) {
  auto rec = std::make_shared<db::TCampaignTaskRecord>();
  rec->ID = t.ID;
  // A task without an owner is written with CMPID -1, and Load skips such rows like any CMPID
  // below 1.
  rec->CMPID = t.Owner() ? t.Owner()->ID : -1;
  rec->FREQ = t.Freq;
  rec->TSUBPOS = t.SubPos;
  rec->TASKNAME = t.Name;
  rec->OBSERVE = t.Observe;
  rec->SWITCHMODE = t.SwitchMode;
  return rec;
}

}  // namespace

void TCampaignStore::BeginBatch() { batching_ = true; }

void TCampaignStore::EndBatch() {
  // Without a BeginBatch nothing was noted, so a stray call does nothing.
  if (!batching_) return;
  batching_ = false;
  std::vector<TCampaign*> campaigns;
  std::vector<TCampaignTask*> tasks;
  // Swapping empties the member lists before any write, so the next batch starts empty whatever
  // happens below.
  campaigns.swap(batchCampaigns_);
  tasks.swap(batchTasks_);
  // Each list goes out in one WriteList call with every noted row as it is now; a failure is
  // reported for that list, and the other list is still tried.
  if (dm_ && !campaigns.empty()) {
    db::TDBList rows;
    for (const TCampaign* c : campaigns) rows.push_back(campaignRecord(*c));
    try {
      dm_->WriteList(db::LIST_CAMPAIGNS, rows);
    } catch (const std::exception& e) {
      report("Storing the order of the campaigns", e);
    }
  }
  if (dm_ && !tasks.empty()) {
    db::TDBList rows;
    for (const TCampaignTask* t : tasks) rows.push_back(taskRecord(*t));
    try {
      dm_->WriteList(db::LIST_TASKS, rows);
    } catch (const std::exception& e) {
      report("Storing the order of the tasks", e);
    }
  }
  // Only noted campaigns set batchChanged_, so a batch of task changes alone does not refill the
  // selector.
  if (batchChanged_ && OnCampaignsChanged) OnCampaignsChanged();
  batchChanged_ = false;
}

void TCampaignStore::storeCampaign(TCampaign& c) {
  if (batching_ && c.ID >= 1) {
    noteOnce(batchCampaigns_, &c);
    // While batching, OnCampaignsChanged is held back and fired once by EndBatch.
    batchChanged_ = true;
    return;
  }
  if (dm_) {
    auto rec = campaignRecord(c);
    // list_ holds just this record for the call and is cleared afterwards, so no record outlives
    // the write.
    list_.assign(1, rec);
    try {
      dm_->WriteList(db::LIST_CAMPAIGNS, list_);
      // Reached only when the write did not throw; on failure the campaign keeps its old ID and
      // position.
      c.ID = rec->ID;
      c.SubPos = rec->SUBPOS;
    } catch (const std::exception& e) {
      report("Storing campaign \"" + c.Name + "\"", e);
    }
    list_.clear();
  }
  if (OnCampaignsChanged) OnCampaignsChanged();
}

void TCampaignStore::removeCampaign(TCampaign& c) {
  // Unbinding and dropping the pointer from the batch come first, so no later EndBatch writes a
  // campaign that was deleted.
  if (scheduler_) scheduler_->Unbind(&c);
  std::erase(batchCampaigns_, &c);
  // A campaign never stored (ID below 1) has no row to remove, but the selector is still told to
  // refill.
  if (dm_ && c.ID >= 1) {
    auto rec = std::make_shared<db::TCampaignRecord>();
    rec->ID = c.ID;
    list_.assign(1, rec);
    try {
      dm_->RemoveList(db::LIST_CAMPAIGNS, list_, nullptr);
    } catch (const std::exception& e) {
      report("Deleting campaign \"" + c.Name + "\"", e);
    }
    list_.clear();
  }
  if (OnCampaignsChanged) OnCampaignsChanged();
}

void TCampaignStore::storeTask(TCampaignTask& t) {
  // Unlike campaigns, tasks do nothing at all without a database, and storing a task never fires
  // OnCampaignsChanged.
  if (!dm_) return;
  if (batching_ && t.ID >= 1) {
    noteOnce(batchTasks_, &t);
    return;
  }
  auto rec = taskRecord(t);
  list_.assign(1, rec);
  try {
    dm_->WriteList(db::LIST_TASKS, list_);
    t.ID = rec->ID;
    t.SubPos = rec->TSUBPOS;
  } catch (const std::exception& e) {
    report("Storing task \"" + t.Name + "\"", e);
  }
  list_.clear();
}

void TCampaignStore::removeTask(TCampaignTask& t) {
  if (scheduler_) scheduler_->Unbind(&t);
  std::erase(batchTasks_, &t);
  // A task never stored has no row to remove.
  if (!dm_ || t.ID < 1) return;
  auto rec = std::make_shared<db::TCampaignTaskRecord>();
  rec->ID = t.ID;
  list_.assign(1, rec);
  try {
    dm_->RemoveList(db::LIST_TASKS, list_, nullptr);
  } catch (const std::exception& e) {
    report("Deleting task \"" + t.Name + "\"", e);
  }
  list_.clear();
}

void TCampaignStore::Load() {
  // Connecting first makes each AddCampaign and AddTask below pass through storeCampaign and
  // storeTask.
  Connect();
  if (!dm_) return;
  db::TDBList rows;
  try {
    rows = dm_->ReadList(db::LIST_CAMPAIGNS, nullptr);
  } catch (const std::exception& e) {
    report("Reading the campaigns", e);
    // If the campaigns cannot be read, the tasks are not read either, since none could find an
    // owner.
    return;
  }
  for (const auto& row : rows)
    if (const auto* r = dynamic_cast<const db::TCampaignRecord*>(row.get()))
      manager_.AddCampaign(r->ID, r->SUBPOS, r->CMPNAME, r->CMPTYPE);
  // The rows go back to the module before the same variable receives the task list.
  dm_->FreeList(db::LIST_CAMPAIGNS, rows);

  try {
    rows = dm_->ReadList(db::LIST_TASKS, nullptr);
  } catch (const std::exception& e) {
    report("Reading the campaign tasks", e);
    return;
  }
  for (const auto& row : rows) {
    const auto* r = dynamic_cast<const db::TCampaignTaskRecord*>(row.get());
    // Rows of another record type, without an owner, or whose campaign ID is not in the manager
    // are skipped.
    if (!r || r->CMPID < 1) continue;
    if (TCampaign* c = manager_.FindCampaignByID(r->CMPID))
      c->AddTask(r->ID, r->TSUBPOS, r->TASKNAME, r->FREQ, r->OBSERVE, r->SWITCHMODE);
  }
  dm_->FreeList(db::LIST_TASKS, rows);
}

}  // namespace zk::campaigns
