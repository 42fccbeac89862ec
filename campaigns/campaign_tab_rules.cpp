/*
 * Decisions of the campaign tab and task editor that need no widget. The parsing helpers turn the
 * editor's MHz and hexadecimal text into the values a task stores in Freq, and CheckTaskInput
 * chains them with ResolveCampaign to find the first refusal. SavePositions turns tree order into
 * stored positions. The rest format tree cells, selector items and band-chart balloons, and plan
 * which controls stay enabled.
 */
#include "campaigns/campaign_tab_rules.h"

#include <cmath>
#include <cstdio>

#include "data/rds/rds_codes.h"

namespace zk::campaigns {

TCampaign* ResolveCampaign(const TCampaignManager& manager, TCampaign* selected, const std::string& text,
                           TCampaignType type) {
  if (selected) return selected;
  // Free text naming an existing campaign of the page's type is that
  // campaign: a second one of the same name would only be stored as
  // "Name[-1]" beside it.
  return manager.FindCampaignByName(text, type);
}

// lround rounds to the nearest kHz, so 98.5 MHz gives 98500 even when the double lies slightly
// below 98.5.
int32_t TaskFreqKHz(double mhz) { return int32_t(std::lround(mhz * 1000.0)); }

int32_t ParsePIText(const std::string& text) {
  // Empty text or text longer than 8 characters gives 0.
  if (text.empty() || text.size() > 8) return 0;
  uint32_t v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return 0;
    // Shifts in one hex digit at a time: "1A" gives 1*16 + 10 = 26. "0" also gives 0, so the
    // result alone cannot tell it from text that is no number.
    v = v * 16 + uint32_t(d);
  }
  return int32_t(v);
}

std::string PIWithCallText(int32_t pi) {
  char buf[64];
  // %.4X pads to four digits, so 26 prints as "001A"; the call letters are looked up from the low
  // 16 bits.
  std::snprintf(buf, sizeof buf, "%.4X/%s", unsigned(pi), rds::PIToCallLetters(uint16_t(pi)).c_str());
  return buf;
}

TTaskRefusal CheckTaskInput(const TTaskInput& in) {
  // Checks run in this order, and the first failing one is returned: campaign text, task name, a
  // nonzero PI on the PI page, then duplicates.
  if (in.campaignText.empty()) return {TTaskField::campaign, "Please Specify Campaign Name!"};
  if (in.name.empty()) return {TTaskField::name, "Please Specify Task Name!"};
  const bool pi = in.type == TCampaignType::cmptPI;
  const int32_t piCode = pi ? ParsePIText(in.piText) : 0;
  if (pi && piCode == 0) return {TTaskField::pi, "Please Specify Valid PI/CALL!"};
  // Without a manager, or when the text names no existing campaign (a new one), there is nothing
  // to compare against, so the input is accepted.
  if (!in.manager) return {};
  const TCampaign* c = ResolveCampaign(*in.manager, in.selected, in.campaignText, in.type);
  if (!c) return {};
  // On the PI page a task's Freq holds its PI code, so duplicates compare PI with PI there and kHz
  // with kHz on the frequency page.
  const int32_t freq = pi ? piCode : TaskFreqKHz(in.freqMHz);
  for (int i = 0; i < c->TaskCount(); ++i) {
    const TCampaignTask* t = c->GetTask(i);
    // In an edit, the edited task is skipped, so saving it unchanged is not refused as its own
    // duplicate.
    if (t->Freq != freq || (in.editing && t == in.edited)) continue;
    char buf[96];
    if (pi)
      return {TTaskField::pi, "PI/CALL " + PIWithCallText(piCode) + " Already Exists in this Campaign!"};
    // The message shows the typed MHz value: 98.5 becomes "98.50 MHz".
    std::snprintf(buf, sizeof buf, "%.2f MHz", in.freqMHz);
    return {TTaskField::freq, std::string("Frequency ") + buf + " Already Exists in this Campaign!"};
  }
  return {};
}

bool PIKeyAllowed(char32_t ch) {
  return ch == U'\b' || (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'F') ||
         (ch >= U'a' && ch <= U'f');
}

bool CallKeyAllowed(char32_t ch) {
  return ch == U'\b' || (ch >= U'0' && ch <= U'9') || (ch >= U'A' && ch <= U'Z') ||
         (ch >= U'a' && ch <= U'z');
}

std::optional<std::string> PIFieldForCall(const std::string& call) {
  if (call.empty()) return std::nullopt;
  std::string upper = call;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const uint16_t pi = rds::CallLettersToPI(upper);
  // A code of 0 means the letters give no PI and shows as the placeholder "----".
  if (pi == 0) return std::string("----");
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.4X", unsigned(pi));
  return std::string(buf);
}

std::optional<std::string> CallFieldForPI(const std::string& pi) {
  // "----" is what PIFieldForCall writes for unknown letters, so it is not read back as a PI.
  if (pi.empty() || pi == "----") return std::nullopt;
  const int32_t code = ParsePIText(pi);
  // "0" is a number; only text that is none leaves the call letters alone.
  if (code == 0 && pi.find_first_not_of('0') != std::string::npos) return std::nullopt;
  return rds::PIToCallLetters(uint16_t(code));
}

void SavePositions(TCampaignManager& manager, const std::vector<TTreeRow>& freqTree,
                   const std::vector<TTreeRow>& piTree) {
  // Both trees are numbered the same way, each from 0; rows without a campaign are skipped.
  for (const std::vector<TTreeRow>* tree : {&freqTree, &piTree}) {
    int32_t campaigns = 0, tasks = 0;
    for (const TTreeRow& row : *tree) {
      if (!row.campaign) continue;
      if (row.task) {
        // SubPos is set before the row goes back to its owner, so the re-added task carries its
        // new position.
        row.task->SubPos = tasks++;
        row.campaign->AddTask(row.task);
      } else {
        row.campaign->SubPos = campaigns++;
        manager.AddCampaign(row.campaign);
      }
    }
  }
  // Sorting last orders the manager by the positions just set.
  manager.Sort();
}

std::string TreeCellText(const TTreeRow& row, int column) {
  if (!row.campaign) return {};
  // A campaign row has text only in column 0; a task row has none there.
  if (!row.task) return column == 0 ? row.campaign->Name : std::string();
  char buf[64];
  switch (column) {
    case 1:
      return row.task->Name;
    case 2:
      if (row.campaign->CType == TCampaignType::cmptPI) return PIWithCallText(row.task->Freq);
      // Freq is in kHz here: 98500 shows as "98.50 MHz".
      std::snprintf(buf, sizeof buf, "%.2f MHz", row.task->Freq / 1000.0);
      return buf;
    case 3:
      std::snprintf(buf, sizeof buf, "%d sec", int(row.task->Observe));
      return buf;
    default:
      return {};
  }
}

std::optional<TColor> TreeRowColor(bool isTask, int siblingIndex) {
  if (isTask) return TColor(0xFFFFF0);
  // Campaign rows with an even sibling index get the fill; odd ones keep the tree's colour.
  if (siblingIndex % 2 == 0) return TColor(0xDDFFFF);
  return std::nullopt;
}

std::string CampaignSelectorText(const TCampaign& campaign) {
  const char* prefix = "??";
  if (campaign.CType == TCampaignType::cmptFreq) prefix = "FR";
  if (campaign.CType == TCampaignType::cmptPI) prefix = "PI";
  return std::string("[") + prefix + "] " + campaign.Name;
}

std::string CampaignTypeName(TCampaignType type) {
  switch (type) {
    case TCampaignType::cmptFreq:
      return "Frequency";
    case TCampaignType::cmptPI:
      return "PI";
    default:
      return "None";
  }
}

TSchedulerEnablePlan PlanSchedulerEnable(bool schedulerOrReplay, TAlertFlagSet flags) {
  // With no campaign and no replay running, every flag of the plan stays false.
  if (!schedulerOrReplay) return {};
  TSchedulerEnablePlan p;
  p.restricted = true;
  // A replay turns off the start button and status, and a scheduler turns off the edit buttons;
  // trees and chart stay on with either.
  p.startAndStatus = !flags.contains(afgReplay);
  p.trees = true;
  p.editButtons = !flags.contains(afgScheduler);
  p.chart = true;
  return p;
}

std::string StationBalloonText(const std::string& freqText, bool identified, const std::string& piText,
                               bool tuned) {
  if (!identified) return freqText;
  // With no PI heard, the tuned balloon shows only the frequency, with no trailing space; an
  // identified station that is not tuned gets an empty second line.
  if (tuned) return piText.empty() ? freqText : freqText + " " + piText;
  return freqText + "\r\n" + piText;
}

}  // namespace zk::campaigns
