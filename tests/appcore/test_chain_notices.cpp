// The error window over the whole simulated receiver chain in virtual time:
// a notice of the shell's own is on screen when a command times out, and the
// device is still reset once the window closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/core/host_chain.h"
#include "shell_fakes.h"

namespace zk {
namespace {

// Views whose next signal-quality handler fails.
class FailingRsqViews final : public app::testing::FakeViews {
 public:
  using FakeViews::FakeViews;
  bool failNext = false;
  void Do_RSQ(app::TViewSlot, const TZK2_RSQ&, double) override {
    if (!failNext) return;
    failNext = false;
    throw std::runtime_error("view failed");
  }
};

bool ShellLogged(const THostShell& s, const std::string& text) {
  return std::find(s.Log().begin(), s.Log().end(), text) != s.Log().end();
}

TEST(ChainNotices, ACommandTimeoutWhileANoticeShowsResetsTheDevice) {
  app::testing::Journal journal;
  FailingRsqViews views(journal);
  THostChainOptions o;
  o.PlayAudio = false;
  o.Device.sampleStreams = false;  // the commands and answers are what matter
  o.Shell.Views = &views;
  THostChain chain(o);
  chain.Start();
  for (int64_t t = 0; t < 5000 && !chain.Shell().Ready(); t += 50) chain.RunFor(50);
  ASSERT_TRUE(chain.Shell().Ready());
  chain.RunFor(500);

  views.failNext = true;  // the next record's handler fails: its notice shows, nobody waits for it
  chain.RunFor(300);
  ASSERT_TRUE(ShellLogged(chain.Shell(), "message: Packet: view failed"));
  const int reconnects = chain.Shell().Reconnects();

  // The receiver hangs briefly and loses the tune command: the queue times
  // out five seconds later, well inside the notice's count-down.
  chain.Device().StallFor(300);
  chain.Shell().Tune(100600);
  chain.RunFor(6000);
  ASSERT_EQ(chain.Shell().CommandTimeouts(), 1);
  EXPECT_TRUE(ShellLogged(chain.Shell(), "Device Reset"));
  EXPECT_GT(chain.Shell().Reconnects(), reconnects);
  // The reset device comes back running its application.
  for (int64_t t = 0; t < 10000 && !chain.Shell().Ready(); t += 50) chain.RunFor(50);
  EXPECT_TRUE(chain.Shell().Ready());
  EXPECT_EQ(chain.Shell().Mode(), 'A');
  EXPECT_EQ(chain.Shell().Core().FStayInMode, 0);
  chain.Stop();
}

}  // namespace
}  // namespace zk
