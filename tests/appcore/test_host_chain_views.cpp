// A view registered with the headless chain for what it asks: connection
// states, system messages and the answer packets, and nothing else; after
// its removal, nothing at all.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "app/core/host_chain.h"

namespace zk {
namespace {

TEST(HostChainViews, AViewGetsTheStatesSystemMessagesAndPacketTypeItAsksFor) {
  THostChain chain{THostChainOptions{}};
  std::map<std::pair<TMessageType, int32_t>, int> got;
  const app::TListenSpec spec{
      MessageSet({TMessageType::mtStatus, TMessageType::mtSystem, TMessageType::mtPacket}), 5, 0};
  chain.AddView(77, spec, {}, {}, [&](const TConnAMessage& m) { ++got[{m.MsgType, m.SubID}]; });
  chain.Start();
  chain.RunFor(3000);
  ASSERT_TRUE(chain.Shell().Ready());
  int states = 0, system = 0, answers = 0, other = 0;
  for (const auto& [key, n] : got) {
    if (key.first == TMessageType::mtStatus)
      states += n;
    else if (key.first == TMessageType::mtSystem)
      system += n;
    else if (key.first == TMessageType::mtPacket && key.second == 5)
      answers += n;
    else
      other += n;
  }
  EXPECT_GT(states, 0);
  EXPECT_GT(system, 0);   // the start-up's queue markers
  EXPECT_GT(answers, 5);  // the start-up's answers
  EXPECT_EQ(other, 0);    // no sample packets, no custom messages

  chain.RemoveView(77);
  got.clear();
  chain.Shell().ResetDevice();  // answers and states again
  chain.RunFor(3000);
  EXPECT_TRUE(got.empty());
  chain.Stop();
}

}  // namespace
}  // namespace zk
