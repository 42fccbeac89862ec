// The log viewer's campaign list as a new user meets it: a new database, in
// which no campaign has run yet, the window maximized on a small and a
// large screen. The page's titles ("Campaign Name", "Freq[MHz]/PI/CALL")
// read whole: the driver lists nothing a user finds wrong there (a title
// cut at either end, elided or cut beside room, and the rest of the
// sweep's faults). Skipped where Xvfb, openbox or xdotool is missing.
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

void CheckScreen(const std::string& screen) {
  TDrivenProgram zk(screen, true);
  if (!zk.missing.empty()) GTEST_SKIP() << zk.missing;
  ASSERT_EQ(zk.failure, "");
  const std::vector<std::string> places = zk.answered("places", "place");
  ASSERT_NE(std::find(places.begin(), places.end(), kCampaignList), places.end());
  std::string found;
  bool visited = false;
  for (const std::string& l : zk.answer("visit " + kCampaignList, 120s)) {
    if (l.rfind("found ", 0) == 0) found += l.substr(6) + "\n";
    visited = visited || l == "visited " + kCampaignList;
  }
  zk.x->shot(SnapshotFolder("log_headers") / ("empty_campaign_list_" + screen + ".png"));
  EXPECT_TRUE(visited);
  EXPECT_EQ(found, "");
  EXPECT_TRUE(zk.finish()) << "the program did not end";
}

}  // namespace log_headers

TEST(ProgramUnderXLogHeaders, AnEmptyCampaignListReadsItsTitlesWholeAt1024x700) {
  log_headers::CheckScreen("1024x700");
}

TEST(ProgramUnderXLogHeaders, AnEmptyCampaignListReadsItsTitlesWholeAt1600x1000) {
  log_headers::CheckScreen("1600x1000");
}

}  // namespace
