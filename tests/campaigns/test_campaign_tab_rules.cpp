// The campaign tab's decisions without widgets: which campaign a typed name
// means, the task editor's checks, the stored order of the trees (rows read
// back from the database), the PI / call-letter coupling, the key filters,
// the texts and the enabling during a campaign or a replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "campaign_test_util.h"
#include "campaigns/campaign_store.h"
#include "campaigns/campaign_tab_rules.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {
namespace {

// Builds the model most of these tests share: frequency campaigns "Morning" and "Evening" and a PI
// campaign also named "Morning". The shared name lets the tests check that a name is looked up
// within one campaign type only. The optional hook runs before anything is added, so a store
// connected there sees every campaign and task as it is made.
struct RulesModel {
  explicit RulesModel(const std::function<void(TCampaignManager&)>& before = {}) {
    if (before) before(manager);
    fm = manager.AddCampaign(-1, 0, "Morning", TCampaignType::cmptFreq);
    fm->AddTask(-1, 0, "a", 98500, 2, TTaskSwitchMode::tsmNone);
    fm->AddTask(-1, 1, "b", 101100, 2, TTaskSwitchMode::tsmNone);
    fe = manager.AddCampaign(-1, 1, "Evening", TCampaignType::cmptFreq);
    fe->AddTask(-1, 0, "c", 95700, 2, TTaskSwitchMode::tsmNone);
    pm = manager.AddCampaign(-1, 0, "Morning", TCampaignType::cmptPI);
    // PI 0x1000 is the task that later reads back as "1000/KAAA" in the duplicate-PI message and
    // in the tree's PI cell.
    pm->AddTask(-1, 0, "p", 0x1000, 2, TTaskSwitchMode::tsmPIAF);
  }
  TCampaignManager manager;
  TCampaign *fm, *fe, *pm;
};

// Matching ignores case but keeps to the page's type: "MORNING" on the PI page finds pm even
// though the frequency campaign fm has the same name. A name that no campaign of that type has
// gives nullptr.
TEST(CampaignTabRules, TypedNameMeansTheCampaignOfThePageTypeInAnyCase) {
  RulesModel m;
  EXPECT_EQ(ResolveCampaign(m.manager, nullptr, "morning", TCampaignType::cmptFreq), m.fm);
  EXPECT_EQ(ResolveCampaign(m.manager, nullptr, "MORNING", TCampaignType::cmptPI), m.pm);
  EXPECT_EQ(ResolveCampaign(m.manager, nullptr, "Night", TCampaignType::cmptFreq), nullptr);
  // The selected item wins over the text.
  EXPECT_EQ(ResolveCampaign(m.manager, m.fe, "Morning", TCampaignType::cmptFreq), m.fe);
}

TEST(CampaignTabRules, EditorChecksInOrderWithTheirTexts) {
  RulesModel m;
  const TCampaignTask* a = m.fm->GetTask(0);
  const TCampaignTask* p = m.pm->GetTask(0);
  // Each case fails at most one check, so its expected field and message show which check decided
  // it.
  struct Case {
    const char* what;
    TTaskInput in;
    TTaskField field;
    const char* message;
  };
  // The campaign is given only as typed text, and CheckTaskInput resolves it through the manager.
  // When editing, the edited task is passed too, so that its own frequency or PI does not count as
  // a duplicate.
  auto freq = [&](const char* campaign, const char* name, double mhz, bool editing = false,
                  const TCampaignTask* edited = nullptr) {
    TTaskInput in;
    in.type = TCampaignType::cmptFreq;
    in.campaignText = campaign;
    in.name = name;
    in.freqMHz = mhz;
    in.editing = editing;
    in.edited = edited;
    in.manager = &m.manager;
    return in;
  };
  // Reuses the frequency builder with name "t" and frequency 0.0, so only the PI text and the type
  // decide the outcome.
  auto pi = [&](const char* campaign, const char* piText, bool editing = false,
                const TCampaignTask* edited = nullptr) {
    TTaskInput in = freq(campaign, "t", 0.0, editing, edited);
    in.type = TCampaignType::cmptPI;
    in.piText = piText;
    return in;
  };
  // "duplicate PI" writes the campaign as "morning" and still matches pm's 0x1000. The message
  // shows both forms, 1000/KAAA. "Evening" exists only as a frequency campaign, so on the PI page
  // it is a new campaign and PI 1000 is accepted there.
  const Case cases[] = {
      {"empty campaign", freq("", "t", 99.0), TTaskField::campaign, "Please Specify Campaign Name!"},
      {"empty name", freq("Morning", "", 99.0), TTaskField::name, "Please Specify Task Name!"},
      {"PI 0000", pi("Morning", "0000"), TTaskField::pi, "Please Specify Valid PI/CALL!"},
      {"PI ----", pi("Morning", "----"), TTaskField::pi, "Please Specify Valid PI/CALL!"},
      {"PI empty", pi("Morning", ""), TTaskField::pi, "Please Specify Valid PI/CALL!"},
      {"duplicate frequency", freq("Morning", "t", 98.5), TTaskField::freq,
       "Frequency 98.50 MHz Already Exists in this Campaign!"},
      {"duplicate frequency, name in another case", freq("mORNING", "t", 101.1), TTaskField::freq,
       "Frequency 101.10 MHz Already Exists in this Campaign!"},
      {"same frequency in another campaign", freq("Evening", "t", 98.5), TTaskField::none, ""},
      {"same frequency in a new campaign", freq("Night", "t", 98.5), TTaskField::none, ""},
      {"unchanged edit", freq("Morning", "a", 98.5, true, a), TTaskField::none, ""},
      {"edit onto another task's frequency", freq("Morning", "a", 101.1, true, a), TTaskField::freq,
       "Frequency 101.10 MHz Already Exists in this Campaign!"},
      {"duplicate PI", pi("morning", "1000"), TTaskField::pi,
       "PI/CALL 1000/KAAA Already Exists in this Campaign!"},
      {"same PI in a new PI campaign named like a frequency one", pi("Evening", "1000"), TTaskField::none,
       ""},
      {"unchanged PI edit", pi("Morning", "1000", true, p), TTaskField::none, ""},
  };
  // An accepted input comes back as TTaskField::none with an empty message, so both members are
  // compared for every case.
  for (const Case& c : cases) {
    const TTaskRefusal r = CheckTaskInput(c.in);
    EXPECT_EQ(r.field, c.field) << c.what;
    EXPECT_EQ(r.message, c.message) << c.what;
  }
}

// Worked number: 21672 is 0x54A8, and "WAAA" adds nothing to the W base, hence "54A8". K's base
// 4096 is 0x1000.
TEST(CampaignTabRules, PIAndCallLettersFollowEachOther) {
  // The North American call-letter rule: W base 21672. (K base 4096 gives
  // 1000, whose zero nibble and zero low byte the shared conversion moves
  // into its linked form; it must still read back as the same letters.)
  EXPECT_EQ(PIFieldForCall("WAAA"), "54A8");
  // Asserted first because the next line dereferences the optional.
  ASSERT_TRUE(PIFieldForCall("KAAA"));
  EXPECT_EQ(CallFieldForPI(*PIFieldForCall("KAAA")), "KAAA");
  EXPECT_EQ(CallFieldForPI("1000"), "KAAA");
  EXPECT_EQ(PIFieldForCall("waaa"), "54A8");
  // A call that cannot be converted gives the placeholder "----". An empty call gives no value at
  // all.
  EXPECT_EQ(PIFieldForCall("QQ"), "----");
  EXPECT_EQ(PIFieldForCall(""), std::nullopt);
  EXPECT_EQ(CallFieldForPI("54A8"), "WAAA");
  EXPECT_EQ(CallFieldForPI("----"), std::nullopt);
  EXPECT_EQ(CallFieldForPI(""), std::nullopt);
  EXPECT_EQ(CallFieldForPI("XZ"), std::nullopt);
  // PI text is read as hexadecimal in either case. "----" reads as 0, the value the editor refuses
  // in the "PI ----" case.
  EXPECT_EQ(ParsePIText("d3c2"), 0xD3C2);
  EXPECT_EQ(ParsePIText("----"), 0);
  EXPECT_EQ(PIWithCallText(0x54A8), "54A8/WAAA");
}

// The PI field takes backspace and hex digits in either case. The call field also takes the
// letters past F. Dash, space and non-ASCII letters are refused by both.
TEST(CampaignTabRules, KeyFilters) {
  const struct {
    char32_t ch;
    bool pi, call;
  } cases[] = {{U'\b', true, true},  {U'0', true, true},       {U'9', true, true},  {U'a', true, true},
               {U'F', true, true},   {U'g', false, true},      {U'Z', false, true}, {U'-', false, false},
               {U' ', false, false}, {U'\u00E4', false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PIKeyAllowed(c.ch), c.pi) << uint32_t(c.ch);
    EXPECT_EQ(CallKeyAllowed(c.ch), c.call) << uint32_t(c.ch);
  }
}

// Each tree is passed in display order: a row with a null task stands for a campaign and is
// followed by its tasks. Task positions run through the whole tree rather than restarting per
// campaign: b=0, a=1, then Evening's only task c=2. Campaign positions restart for each type.
TEST(CampaignTabRules, SavePositionsNumbersTreeOrderAndStoresIt) {
  testing::TempDb db;
  std::unique_ptr<TCampaignStore> store;
  // Stored as they are made, as the tab does it.
  RulesModel m([&](TCampaignManager& manager) {
    store = std::make_unique<TCampaignStore>(manager, db.module.get());
    store->Connect();
  });
  TCampaign* pe = m.manager.AddCampaign(-1, 1, "Evening", TCampaignType::cmptPI);
  pe->AddTask(-1, 0, "q", 0x54A8, 2, TTaskSwitchMode::tsmPIAF);
  TCampaignTask *a = m.fm->GetTask(0), *b = m.fm->GetTask(1), *c = m.fe->GetTask(0);
  TCampaignTask *p = m.pm->GetTask(0), *q = pe->GetTask(0);
  // The second task moved up; the evening PI campaign moved first.
  // As the tab stores it: one batch; the selector is refilled once.
  int refills = 0;
  // Counts how often the campaign selector would be refilled.
  store->OnCampaignsChanged = [&] { ++refills; };
  // Between BeginBatch and EndBatch the store's change notice is held, so the whole reorder raises
  // exactly one refill.
  store->BeginBatch();
  SavePositions(m.manager, {{m.fm, nullptr}, {m.fm, b}, {m.fm, a}, {m.fe, nullptr}, {m.fe, c}},
                {{pe, nullptr}, {pe, q}, {m.pm, nullptr}, {m.pm, p}});
  store->EndBatch();
  EXPECT_EQ(refills, 1);
  // SavePositions reorders the model as well as the stored rows.
  EXPECT_EQ(m.fm->GetTask(0), b);

  std::map<std::string, int32_t> taskPos, campaignPos;
  // Positions are read back from the database rows, not from the model, so the test proves they
  // were stored.
  for (const auto& r : db.module->ReadList(db::LIST_TASKS, nullptr))
    if (auto* t = dynamic_cast<const db::TCampaignTaskRecord*>(r.get())) taskPos[t->TASKNAME] = t->TSUBPOS;
  for (const auto& r : db.module->ReadList(db::LIST_CAMPAIGNS, nullptr))
    if (auto* t = dynamic_cast<const db::TCampaignRecord*>(r.get()))
      campaignPos[t->CMPNAME + (t->CMPTYPE == TCampaignType::cmptPI ? "/PI" : "/FR")] = t->SUBPOS;
  // In the PI tree, pe is listed first, so q gets 0 and p gets 1. Evening/PI ends before
  // Morning/PI, while the frequency campaigns keep 0 and 1.
  EXPECT_EQ(taskPos, (std::map<std::string, int32_t>{{"a", 1}, {"b", 0}, {"c", 2}, {"p", 1}, {"q", 0}}));
  EXPECT_EQ(campaignPos, (std::map<std::string, int32_t>{
                             {"Morning/FR", 0}, {"Evening/FR", 1}, {"Evening/PI", 0}, {"Morning/PI", 1}}));
}

// With every write failing, the batch reports once per list written. The check shows one error
// naming the campaigns and one carrying the storage's "disk is full" text.
TEST(CampaignTabRules, AFailedBatchIsReportedPerListAndKeepsTheModel) {
  testing::TempDb db;
  std::unique_ptr<TCampaignStore> store;
  RulesModel m([&](TCampaignManager& manager) {
    store = std::make_unique<TCampaignStore>(manager, db.module.get());
    store->Connect();
  });
  std::vector<std::string> errors;
  store->OnError = [&](const std::string& e) { errors.push_back(e); };
  // Set before the batch so that every position write in it fails.
  db.module->failWrites = true;
  TCampaignTask *a = m.fm->GetTask(0), *b = m.fm->GetTask(1);
  store->BeginBatch();
  SavePositions(m.manager, {{m.fm, nullptr}, {m.fm, b}, {m.fm, a}}, {});
  store->EndBatch();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("campaigns"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("disk is full"), std::string::npos) << errors[1];
  // The model has the new order; the rows keep the old one.
  EXPECT_EQ(m.fm->GetTask(0), b);
  // Turned off again only so that the old rows can be read back.
  db.module->failWrites = false;
  std::map<std::string, int32_t> taskPos;
  for (const auto& r : db.module->ReadList(db::LIST_TASKS, nullptr))
    if (auto* t = dynamic_cast<const db::TCampaignTaskRecord*>(r.get())) taskPos[t->TASKNAME] = t->TSUBPOS;
  // The stored order is still a before b, although the model now lists b first.
  EXPECT_LT(taskPos.at("a"), taskPos.at("b"));
}

TEST(CampaignTabRules, CellsColoursAndSelectorTexts) {
  RulesModel m;
  TCampaign none;
  none.Name = "Odd";
  EXPECT_EQ(CampaignSelectorText(*m.fm), "[FR] Morning");
  EXPECT_EQ(CampaignSelectorText(*m.pm), "[PI] Morning");
  EXPECT_EQ(CampaignSelectorText(none), "[??] Odd");
  EXPECT_EQ(CampaignTypeName(TCampaignType::cmptFreq), "Frequency");
  EXPECT_EQ(CampaignTypeName(TCampaignType::cmptPI), "PI");
  EXPECT_EQ(CampaignTypeName(TCampaignType::cmptNone), "None");

  // A campaign row fills only column 0, with its name. A task row leaves column 0 empty and shows
  // its name, then its frequency or PI/call, then the seconds passed to AddTask ("2 sec").
  const TTreeRow freqTask{m.fm, m.fm->GetTask(0)}, piTask{m.pm, m.pm->GetTask(0)}, campaign{m.fm, nullptr};
  const struct {
    TTreeRow row;
    int column;
    const char* text;
  } cells[] = {{campaign, 0, "Morning"}, {campaign, 1, ""},          {freqTask, 0, ""},
               {freqTask, 1, "a"},       {freqTask, 2, "98.50 MHz"}, {freqTask, 3, "2 sec"},
               {piTask, 2, "1000/KAAA"}};
  for (const auto& c : cells) EXPECT_EQ(TreeCellText(c.row, c.column), c.text) << c.column;

  // With false, the rows at 0 and 2 get 0xDDFFFF and the row at 1 gets none. With true, the row at
  // 1 gets 0xFFFFF0.
  EXPECT_EQ(TreeRowColor(false, 0), TColor(0xDDFFFF));
  EXPECT_EQ(TreeRowColor(false, 1), std::nullopt);
  EXPECT_EQ(TreeRowColor(false, 2), TColor(0xDDFFFF));
  EXPECT_EQ(TreeRowColor(true, 1), TColor(0xFFFFF0));
}

// A scheduler run keeps start/status, trees and chart but locks the edit buttons. A replay keeps
// trees, edit buttons and chart but locks start/status. Idle is not restricted at all.
TEST(CampaignTabRules, EnablingDuringACampaignAndAReplay) {
  const TSchedulerEnablePlan idle = PlanSchedulerEnable(false, {afgScheduler});
  EXPECT_FALSE(idle.restricted);
  const TSchedulerEnablePlan run = PlanSchedulerEnable(true, {afgScheduler});
  EXPECT_TRUE(run.restricted && run.startAndStatus && run.trees && run.chart);
  EXPECT_FALSE(run.editButtons);
  const TSchedulerEnablePlan replay = PlanSchedulerEnable(true, {afgReplay});
  EXPECT_TRUE(replay.restricted && replay.trees && replay.editButtons && replay.chart);
  EXPECT_FALSE(replay.startAndStatus);
}

// The MHz inputs 107.99 and 87.6 have no exact binary form, so the kHz result must come out whole
// even for a value slightly off.
TEST(CampaignTabRules, TaskFrequencyIsWholeKHz) {
  EXPECT_EQ(TaskFreqKHz(98.5), 98500);
  EXPECT_EQ(TaskFreqKHz(107.99), 107990);
  EXPECT_EQ(TaskFreqKHz(87.6), 87600);
}

// A station's balloon names its frequency, and once it has an identity the
// PI heard there on a line of its own (empty while none was heard); the
// tuned station's keeps its PI on the frequency's line.
TEST(CampaignTabRules, StationBalloonTexts) {
  // Without an identity the balloon is just the frequency. With one, an untuned station gets a
  // second line after CRLF, even when that line is empty. A tuned station puts its PI after a
  // space on the same line and adds nothing when there is no PI.
  struct Case {
    bool identified;
    const char* pi;
    bool tuned;
    const char* want;
  } cases[] = {
      {false, "", false, "98.50"},       {false, "", true, "98.50"},
      {true, "", false, "98.50\r\n"},   {true, "", true, "98.50"},
      {true, "D3C2", false, "98.50\r\nD3C2"}, {true, "D3C2", true, "98.50 D3C2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StationBalloonText("98.50", c.identified, c.pi, c.tuned), c.want)
        << c.identified << " " << c.pi << " " << c.tuned;
}

}  // namespace
}  // namespace zk::campaigns
