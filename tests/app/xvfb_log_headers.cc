// The log viewer's campaign list as a new user meets it, the window
// maximized on a small and a large screen: in a new database, in which no
// campaign has run yet, the page's titles ("Campaign Name",
// "Freq[MHz]/PI/CALL") read whole; after a campaign its rows' texts do, also
// when the list was looked at before the campaign ran. The driver lists
// nothing a user finds wrong there (a title or cell cut at either end,
// elided or cut beside room, a column short of its texts that ends inside
// the grid, and the rest of the sweep's faults). Skipped where Xvfb,
// openbox or xdotool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driven_program.h"

namespace {
namespace log_headers {

using namespace std::chrono_literals;
using namespace zk::test::program;

const std::string kCampaignList = "tab Log View > Campaigns > List View";

// held: the scenario of a campaign whose run the database holds ("": none,
// a new database). run: a campaign runs in the program after a first look
// at the list, while the user is on the Scheduler tab, and the list is
// looked at again.
void CheckScreen(const std::string& screen, const std::string& held, bool run = false) {
  TDrivenProgram zk(screen, true, held);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const std::vector<std::string> places = zk.answered("places", "place");
  ASSERT_NE(std::find(places.begin(), places.end(), kCampaignList), places.end());
  const std::string name = held.empty() ? (run ? "campaign_run_" : "empty_") : "campaign_" + held + "_";
  const auto look = [&](const std::string& shot) {
    std::string found;
    bool visited = false;
    for (const std::string& l : zk.answer("visit " + kCampaignList, 120s)) {
      if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
      visited = visited || l == "visited " + kCampaignList;
    }
    // The grid takes its texts' widths and scrolls sideways: only the
    // column its right edge cuts may end short of its texts.
    for (const std::string& l : zk.answer("columns dbgehCAMP"))
      if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
    zk.x->shot(SnapshotFolder("log_headers") / (shot + "campaign_list_" + screen + ".png"));
    EXPECT_TRUE(visited);
    return found;
  };
  EXPECT_EQ(look(run ? "before_" + name : name), "");
  if (run) {
    std::string found;
    for (const std::string& l : zk.answer("campaign", 300s))
      if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
    ASSERT_EQ(found, "");
    EXPECT_EQ(look(name), "");
  }
  EXPECT_TRUE(zk.finish()) << "the program did not end";
}

}  // namespace log_headers

// After a campaign the list's cells (its date and time, the campaign's
// name and identifier, the task's name) read whole where the grid has room
// for them, or scroll sideways: none is elided beside room. So they do when
// the list was first looked at empty, before the campaign ran.
TEST(ProgramUnderXLogHeaders, ACampaignListReadsItsCellsWholeAt1024x700) {
  log_headers::CheckScreen("1024x700", "freq_basic");
}

TEST(ProgramUnderXLogHeaders, ACampaignListReadsItsCellsWholeAt1600x1000) {
  log_headers::CheckScreen("1600x1000", "freq_basic");
}

TEST(ProgramUnderXLogHeaders, AListLookedAtEmptyReadsTheCellsOfTheCampaignRunSinceAt1024x700) {
  log_headers::CheckScreen("1024x700", "", true);
}

TEST(ProgramUnderXLogHeaders, AListLookedAtEmptyReadsTheCellsOfTheCampaignRunSinceAt1600x1000) {
  log_headers::CheckScreen("1600x1000", "", true);
}

TEST(ProgramUnderXLogHeaders, AnEmptyCampaignListReadsItsTitlesWholeAt1024x700) {
  log_headers::CheckScreen("1024x700", "");
}

TEST(ProgramUnderXLogHeaders, AnEmptyCampaignListReadsItsTitlesWholeAt1600x1000) {
  log_headers::CheckScreen("1600x1000", "");
}

}  // namespace
