#pragma once
// Keeps the campaign model in the database lists 9 (CAMPAIGNS) and 10
// (TASKS): it installs the manager's four events, maps each object to its row
// record, writes the new ID and position back, and loads the model at start.
//
// A failed write is never taken for stored: the message goes to OnError and
// the object stays in the model as it was (a new one keeps ID -1), so
// nothing typed is lost silently.
#include <functional>
#include <string>
#include <vector>

#include "campaigns/campaign_model.h"
#include "storage/db/custom_db_module.h"

namespace zk::campaigns {

class TScheduler;

class TCampaignStore {
 public:
  // dm may be null (no database: nothing is stored). With a scheduler, a
  // campaign or task is unbound from it before it is deleted.
  TCampaignStore(TCampaignManager& manager, db::ICustomDataBaseModule* dm, TScheduler* scheduler = nullptr);
  TCampaignStore(const TCampaignStore&) = delete;
  TCampaignStore& operator=(const TCampaignStore&) = delete;

  // Installs the four event handlers on the manager.
  void Connect();
  // Connects, then reads both lists into the model. Every loaded object is
  // written back (a name that got an id suffix is stored with it); task rows
  // of a campaign that is not there are skipped.
  void Load();

  // Until EndBatch, rows that are stored already (ID 1 or more) are only
  // noted; EndBatch writes the noted rows of each list in one go, as they
  // are then (reordering writes every row again). New rows are written at
  // once: their tasks need the ID. Each list that fails is reported.
  void BeginBatch();
  void EndBatch();

  // After a campaign was stored or deleted: the tab refills its selector.
  std::function<void()> OnCampaignsChanged;
  // A database failure, with what was being done.
  std::function<void(const std::string& message)> OnError;

 private:
  void storeCampaign(TCampaign& c);
  void removeCampaign(TCampaign& c);
  void storeTask(TCampaignTask& t);
  void removeTask(TCampaignTask& t);
  void report(const std::string& what, const std::exception& e);

  TCampaignManager& manager_;
  db::ICustomDataBaseModule* dm_;
  TScheduler* scheduler_;
  db::TDBList list_;  // reused for every write
  bool batching_ = false;
  bool batchChanged_ = false;
  std::vector<TCampaign*> batchCampaigns_;
  std::vector<TCampaignTask*> batchTasks_;
};

}  // namespace zk::campaigns
