#pragma once
// The campaign model: the manager owns its campaigns, a campaign owns its
// tasks, a task owns its scheduler result (TTaskInfo). Back pointers (Owner)
// are plain. Every add and delete fires one of the manager's four events,
// through which the campaign tab stores the change (campaign_store.h).
//
// GUI thread only. The scheduler reads campaigns and tasks and writes the
// tasks' Info under its state lock; the tab disables editing while a
// campaign runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "campaigns/scheduler_types.h"

namespace zk::campaigns {

class TCampaign;
class TCampaignManager;

class TCampaignTask {
 public:
  TCampaignTask() = default;
  TCampaignTask(const TCampaignTask&) = delete;
  TCampaignTask& operator=(const TCampaignTask&) = delete;

  int32_t ID = -1;      // database id; -1 until stored
  int32_t SubPos = -1;  // sort position
  std::string Name;
  int32_t Freq = -1;  // kHz, or the PI code in a PI campaign
  int32_t Observe = 0;  // seconds
  TTaskSwitchMode SwitchMode = TTaskSwitchMode::tsmNone;

  TCampaign* Owner() const { return owner_; }
  // Moves a listed task to another campaign (RemoveTask, then the new
  // owner's AddTask with its event). Unchanged owner: nothing. With a null
  // campaign the task leaves its list and the caller gets it. A task without
  // an owner is held by its caller, who adds it with AddTask.
  std::unique_ptr<TCampaignTask> SetOwner(TCampaign* campaign);

  TTaskInfo* Info() const { return info_.get(); }
  // Replaces (and frees) the previous result.
  void SetInfo(std::unique_ptr<TTaskInfo> info) { info_ = std::move(info); }

 private:
  friend class TCampaign;
  TCampaign* owner_ = nullptr;
  std::unique_ptr<TTaskInfo> info_;
};

class TCampaign {
 public:
  TCampaign() = default;
  TCampaign(const TCampaign&) = delete;
  TCampaign& operator=(const TCampaign&) = delete;

  int32_t ID = -1;
  int32_t SubPos = -1;
  std::string Name;
  TCampaignType CType = TCampaignType::cmptNone;

  TCampaignManager* Owner() const { return owner_; }
  int TaskCount() const { return int(tasks_.size()); }

  // Appends the task, becomes its owner, sorts the tasks and fires the
  // manager's OnTaskAdd. Null gives null.
  TCampaignTask* AddTask(std::unique_ptr<TCampaignTask> task);
  // For a listed task (an edited one): sorts again and fires OnTaskAdd, which
  // stores it. A task that is not listed gives null.
  TCampaignTask* AddTask(TCampaignTask* task);
  // The task with ID AID (only looked up when AID >= 1) or a new one, its
  // fields set from the arguments, then the object form.
  TCampaignTask* AddTask(int32_t AID, int32_t APos, const std::string& AName, int32_t AFreq, int32_t AObserve,
                         TTaskSwitchMode AMode);
  // Takes the task out of the list and clears its owner; no event. The
  // caller gets the task (null when it was not listed).
  std::unique_ptr<TCampaignTask> RemoveTask(TCampaignTask* task);
  // For a listed task: fires OnTaskDel (the task is still valid), frees it.
  void DelTask(TCampaignTask* task);

  TCampaignTask* FindTaskByID(int32_t id) const;
  TCampaignTask* FindTaskByFreq(int32_t freq) const;
  TCampaignTask* GetTask(int index) const;
  int IndexOf(const TCampaignTask* task) const;

  void Sort();
  void Clear();

 private:
  friend class TCampaignManager;
  TCampaignManager* owner_ = nullptr;
  std::vector<std::unique_ptr<TCampaignTask>> tasks_;
};

class TCampaignManager {
 public:
  using TCampaignEvent = std::function<void(TCampaign&)>;
  using TTaskEvent = std::function<void(TCampaignTask&)>;

  TCampaignManager() = default;
  TCampaignManager(const TCampaignManager&) = delete;
  TCampaignManager& operator=(const TCampaignManager&) = delete;
  // Events are not fired while the manager goes away.
  ~TCampaignManager();

  TCampaignEvent OnCampaignAdd;
  TCampaignEvent OnCampaignDel;
  TTaskEvent OnTaskAdd;
  TTaskEvent OnTaskDel;

  int CampaignCount() const { return int(campaigns_.size()); }

  // Appends the campaign, becomes its owner, sorts the campaigns and fires
  // OnCampaignAdd. Null gives null.
  TCampaign* AddCampaign(std::unique_ptr<TCampaign> campaign);
  // For a listed campaign: sorts again and fires OnCampaignAdd.
  TCampaign* AddCampaign(TCampaign* campaign);
  // The campaign with ID AID (only looked up when AID >= 1) or a new one.
  // When another campaign of the type already has the name (case aside), the
  // name becomes AName + "[" + AID + "]".
  TCampaign* AddCampaign(int32_t AID, int32_t APos, const std::string& AName, TCampaignType AType);
  std::unique_ptr<TCampaign> RemoveCampaign(TCampaign* campaign);
  // For a listed campaign: deletes its tasks one at a time (OnTaskDel each),
  // then fires OnCampaignDel and frees it.
  void DelCampaign(TCampaign* campaign);

  TCampaign* FindCampaignByID(int32_t id) const;
  TCampaign* FindCampaignByName(const std::string& name, TCampaignType type) const;
  TCampaign* GetCampaign(int index) const;

  void Sort();
  // Frees every campaign without events: a scheduler that still holds one
  // must be unbound (or stopped) first.
  void Clear();

 private:
  friend class TCampaign;
  std::vector<std::unique_ptr<TCampaign>> campaigns_;
};

}  // namespace zk::campaigns
