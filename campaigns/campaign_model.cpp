/*
 * Keeps the campaign model's ownership and order. The manager and each campaign hold their
 * children in vectors of unique_ptr and sort them again after every add. Adds and deletes go
 * through the manager's four event handlers. Each AddTask and AddCampaign overload ends in the
 * owning form or the pointer form, so one call fires at most one add event. Delete paths fire the
 * event before erasing, then look the object up again. Lookups by ID, frequency or name are linear
 * scans in sorted order, so the first match wins.
 */
#include "campaigns/campaign_model.h"

#include <algorithm>

namespace zk::campaigns {

namespace {

// Names compare with ASCII letters folded; other characters as they are.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only a to z are folded, so "Radio" matches "RADIO", but accented letters must match byte for
    // byte. Strings of different lengths never match.
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

template <class T>
auto findOwned(std::vector<std::unique_ptr<T>>& v, const T* p) {
  // Compares raw pointers, so this is a membership test: a pointer this vector does not own gives
  // end().
  return std::find_if(v.begin(), v.end(), [p](const std::unique_ptr<T>& u) { return u.get() == p; });
}

// The type first, so every frequency campaign comes before every PI campaign.
void sortCampaigns(std::vector<std::unique_ptr<TCampaign>>& v) {
  // A stable sort keeps the insertion order among campaigns of the same type and SubPos, so two
  // campaigns at SubPos 3 stay in the order they were added.
  std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    if (a->CType != b->CType) return a->CType < b->CType;
    return a->SubPos < b->SubPos;
  });
}

}  // namespace

// --- TCampaignTask ---

std::unique_ptr<TCampaignTask> TCampaignTask::SetOwner(TCampaign* campaign) {
  // A task without an owner is held by its caller and is left as it is.
  if (campaign == owner_ || !owner_) return nullptr;
  std::unique_ptr<TCampaignTask> self = owner_->RemoveTask(this);
  // With a null target the removed task's ownership passes to the caller.
  if (!campaign) return self;
  campaign->AddTask(std::move(self));
  return nullptr;
}

// --- TCampaign ---

TCampaignTask* TCampaign::AddTask(std::unique_ptr<TCampaignTask> task) {
  if (!task) return nullptr;
  TCampaignTask* t = task.get();
  if (findOwned(tasks_, t) == tasks_.end()) tasks_.push_back(std::move(task));
  // The owner is set before sorting and before the event, so the handler already sees Owner()
  // pointing here.
  t->owner_ = this;
  Sort();
  if (owner_ && owner_->OnTaskAdd) owner_->OnTaskAdd(*t);
  return t;
}

TCampaignTask* TCampaign::AddTask(TCampaignTask* task) {
  if (!task || findOwned(tasks_, task) == tasks_.end()) return nullptr;
  Sort();
  if (owner_ && owner_->OnTaskAdd) owner_->OnTaskAdd(*task);
  return task;
}

TCampaignTask* TCampaign::AddTask(int32_t AID, int32_t APos, const std::string& AName, int32_t AFreq,
                                  int32_t AObserve, TTaskSwitchMode AMode) {
  // An unstored task (ID -1) is never "found": a second new task must not
  // overwrite the first.
  TCampaignTask* t = AID >= 1 ? FindTaskByID(AID) : nullptr;
  std::unique_ptr<TCampaignTask> fresh;
  if (!t) {
    fresh = std::make_unique<TCampaignTask>();
    t = fresh.get();
  }
  t->ID = AID;
  t->SubPos = APos;
  t->Name = AName;
  t->Freq = AFreq;
  t->Observe = AObserve;
  t->SwitchMode = AMode;
  // A new task goes through the owning form. A found task goes through the pointer form, which
  // sorts again because SubPos may have changed.
  return fresh ? AddTask(std::move(fresh)) : AddTask(t);
}

std::unique_ptr<TCampaignTask> TCampaign::RemoveTask(TCampaignTask* task) {
  auto it = findOwned(tasks_, task);
  if (it == tasks_.end()) return nullptr;
  std::unique_ptr<TCampaignTask> out = std::move(*it);
  tasks_.erase(it);
  // The detached task has no owner, so a later SetOwner on it returns null and leaves it with its
  // holder.
  out->owner_ = nullptr;
  return out;
}

void TCampaign::DelTask(TCampaignTask* task) {
  if (findOwned(tasks_, task) == tasks_.end()) return;
  // The handler runs while the task is still listed and alive.
  if (owner_ && owner_->OnTaskDel) owner_->OnTaskDel(*task);
  // The handler may have changed the list; look the task up again.
  auto it = findOwned(tasks_, task);
  if (it != tasks_.end()) tasks_.erase(it);
}

TCampaignTask* TCampaign::FindTaskByID(int32_t id) const {
  for (const auto& t : tasks_)
    if (t->ID == id) return t.get();
  return nullptr;
}

TCampaignTask* TCampaign::FindTaskByFreq(int32_t freq) const {
  for (const auto& t : tasks_)
    if (t->Freq == freq) return t.get();
  return nullptr;
}

TCampaignTask* TCampaign::GetTask(int index) const {
  // An index below zero or at or past the count gives null; for example, index 3 in a list of 3.
  return index >= 0 && index < int(tasks_.size()) ? tasks_[size_t(index)].get() : nullptr;
}

int TCampaign::IndexOf(const TCampaignTask* task) const {
  for (size_t i = 0; i < tasks_.size(); ++i)
    if (tasks_[i].get() == task) return int(i);
  return -1;
}

void TCampaign::Sort() {
  std::stable_sort(tasks_.begin(), tasks_.end(),
                   [](const auto& a, const auto& b) { return a->SubPos < b->SubPos; });
}

void TCampaign::Clear() { tasks_.clear(); }

// --- TCampaignManager ---

TCampaignManager::~TCampaignManager() = default;

TCampaign* TCampaignManager::AddCampaign(std::unique_ptr<TCampaign> campaign) {
  if (!campaign) return nullptr;
  TCampaign* c = campaign.get();
  if (findOwned(campaigns_, c) == campaigns_.end()) campaigns_.push_back(std::move(campaign));
  c->owner_ = this;
  sortCampaigns(campaigns_);
  if (OnCampaignAdd) OnCampaignAdd(*c);
  return c;
}

TCampaign* TCampaignManager::AddCampaign(TCampaign* campaign) {
  if (!campaign || findOwned(campaigns_, campaign) == campaigns_.end()) return nullptr;
  sortCampaigns(campaigns_);
  if (OnCampaignAdd) OnCampaignAdd(*campaign);
  return campaign;
}

TCampaign* TCampaignManager::AddCampaign(int32_t AID, int32_t APos, const std::string& AName,
                                         TCampaignType AType) {
  TCampaign* c = AID >= 1 ? FindCampaignByID(AID) : nullptr;
  // Looked up before anything changes, so an edited campaign that keeps its
  // own name finds itself.
  const TCampaign* sameName = FindCampaignByName(AName, AType);
  std::unique_ptr<TCampaign> fresh;
  if (!c) {
    fresh = std::make_unique<TCampaign>();
    c = fresh.get();
  }
  c->ID = AID;
  c->SubPos = APos;
  c->CType = AType;
  // For example, if another campaign of this type is already named "news", then AName "News" with
  // AID 7 becomes "News[7]".
  c->Name = sameName ? AName + "[" + std::to_string(AID) + "]" : AName;
  return fresh ? AddCampaign(std::move(fresh)) : AddCampaign(c);
}

std::unique_ptr<TCampaign> TCampaignManager::RemoveCampaign(TCampaign* campaign) {
  auto it = findOwned(campaigns_, campaign);
  if (it == campaigns_.end()) return nullptr;
  std::unique_ptr<TCampaign> out = std::move(*it);
  campaigns_.erase(it);
  out->owner_ = nullptr;
  return out;
}

void TCampaignManager::DelCampaign(TCampaign* campaign) {
  if (findOwned(campaigns_, campaign) == campaigns_.end()) return;
  while (TCampaignTask* first = campaign->GetTask(0)) campaign->DelTask(first);
  if (OnCampaignDel) OnCampaignDel(*campaign);
  auto it = findOwned(campaigns_, campaign);
  if (it != campaigns_.end()) campaigns_.erase(it);
}

TCampaign* TCampaignManager::FindCampaignByID(int32_t id) const {
  for (const auto& c : campaigns_)
    if (c->ID == id) return c.get();
  return nullptr;
}

TCampaign* TCampaignManager::FindCampaignByName(const std::string& name, TCampaignType type) const {
  for (const auto& c : campaigns_)
    if (c->CType == type && sameNameIgnoringCase(c->Name, name)) return c.get();
  return nullptr;
}

TCampaign* TCampaignManager::GetCampaign(int index) const {
  return index >= 0 && index < int(campaigns_.size()) ? campaigns_[size_t(index)].get() : nullptr;
}

void TCampaignManager::Sort() {
  sortCampaigns(campaigns_);
  // The campaigns are ordered first, then the tasks inside each one.
  for (const auto& c : campaigns_) c->Sort();
}

// Frees the campaigns, and with them their tasks, without firing any event.
void TCampaignManager::Clear() { campaigns_.clear(); }

}  // namespace zk::campaigns
