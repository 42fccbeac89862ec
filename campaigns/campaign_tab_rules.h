#pragma once
// What the campaign tab and its task editor decide without a widget: which
// campaign a typed name means, the editor's checks before it closes, the
// stored order of the trees, the texts of the trees and the selector, the
// editor's key filters and PI / call-letter coupling, and which controls a
// running campaign or replay leaves enabled.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "campaigns/campaign_model.h"
#include "core/alert_flags.h"
#include "core/colors.h"

namespace zk::campaigns {

// --- campaigns by name ---

// The campaign the editor's combo means: the selected item when there is
// one, else the campaign of the type whose name is the typed text in any
// letter case; null when the text names none (a new campaign).
TCampaign* ResolveCampaign(const TCampaignManager& manager, TCampaign* selected, const std::string& text,
                           TCampaignType type);

// --- the task editor's checks ---

enum class TTaskField : uint8_t { none, campaign, name, freq, pi };

struct TTaskInput {
  bool editing = false;  // an edit (the edited task does not count as a duplicate)
  TCampaignType type = TCampaignType::cmptFreq;
  TCampaign* selected = nullptr;          // the combo's selected item
  std::string campaignText;               // the combo's text
  std::string name;                       // edName
  double freqMHz = 0.0;                   // edFreq
  std::string piText;                     // edPI
  const TCampaignTask* edited = nullptr;  // the task of an edit
  const TCampaignManager* manager = nullptr;
};

struct TTaskRefusal {
  TTaskField field = TTaskField::none;  // none: accepted
  std::string message;
  bool refused() const { return field != TTaskField::none; }
};

// The first failing check in the editor's order, with its balloon text.
TTaskRefusal CheckTaskInput(const TTaskInput& in);

// edFreq (MHz) as the stored frequency, rounded to whole kHz.
int32_t TaskFreqKHz(double mhz);
// edPI read as hexadecimal; 0 when it is not a hexadecimal number.
int32_t ParsePIText(const std::string& text);
// "%.4X/%s": the PI and its call letters.
std::string PIWithCallText(int32_t pi);

// --- key filters and PI / call letters ---

// Backspace, digits and A-F in either case reach edPI; the rest is dropped.
bool PIKeyAllowed(char32_t ch);
// Backspace, digits and A-Z in either case reach edCall.
bool CallKeyAllowed(char32_t ch);
// edPI's text for call letters typed into edCall: four hexadecimal digits,
// or "----" when the letters give no code. Nothing for an empty text.
std::optional<std::string> PIFieldForCall(const std::string& call);
// edCall's text for a PI typed into edPI: its call letters; nothing for an
// empty text, "----" or a text that is no hexadecimal number.
std::optional<std::string> CallFieldForPI(const std::string& pi);

// --- trees ---

// One row of a tree in tree order: a campaign (task null) or a task.
struct TTreeRow {
  TCampaign* campaign = nullptr;
  TCampaignTask* task = nullptr;
};

// The tree order becomes the stored order: campaigns and tasks of each tree
// are numbered in tree order (the task counter runs on across campaigns,
// each tree from 0), every row is stored again, then the manager sorts.
void SavePositions(TCampaignManager& manager, const std::vector<TTreeRow>& freqTree,
                   const std::vector<TTreeRow>& piTree);

// A cell of a tree row: column 0 campaign name, 1 task name, 2 frequency
// ("%.2f MHz") or PI with call letters, 3 "%d sec".
std::string TreeCellText(const TTreeRow& row, int column);
// A row's fill: even campaign rows $DDFFFF, task rows $FFFFF0, odd campaign
// rows the tree's own colour (none).
std::optional<TColor> TreeRowColor(bool isTask, int siblingIndex);

// --- selector ---

// "[FR] name", "[PI] name" or "[??] name".
std::string CampaignSelectorText(const TCampaign& campaign);
// "None", "Frequency" or "PI".
std::string CampaignTypeName(TCampaignType type);

// --- enabling ---

// What the tab enables after a broadcast while a campaign or a replay runs;
// with neither, every control keeps what the base reaction gave it.
struct TSchedulerEnablePlan {
  bool restricted = false;      // a campaign or replay runs: all off, then the rest
  bool startAndStatus = false;  // btnStart and the "Status" group
  bool trees = false;           // the page control and its controls
  bool editButtons = false;     // New, Edit, Remove, Up, Down
  bool chart = false;
};
TSchedulerEnablePlan PlanSchedulerEnable(bool schedulerOrReplay, TAlertFlagSet flags);

// --- band chart ---

// The text of a station's balloon on the band chart, lines joined by CR LF:
// its frequency ("98.50") and, once the station has an identity, a line
// with the PI heard there (empty while none was heard). The tuned station's
// balloon (the green one over the tuned line) carries its PI on the
// frequency's line ("98.50 D3C2"): one line finds room above the station
// where two often do not (a chart as short as in a window of 1024 x 700,
// the tuned line's label beside it, a neighbour close by), and the tuned
// station is the one whose identity the user watches.
std::string StationBalloonText(const std::string& freqText, bool identified, const std::string& piText,
                               bool tuned);

}  // namespace zk::campaigns
