// The real receiver chain (simulated receiver, connection, DSP engine) in
// virtual time feeding two views through their frames' dispatchers: each view
// gets exactly the buffers it asked for, though the connection posts the
// union of all requests to every listener, and every record is released.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "link/host_chain.h"
#include "support/dsp_stream_builder.h"
#include "support/qt_app.h"
#include "ui/frames/sub_form.h"

namespace zk::ui {
namespace {

class CountingView : public TZK2SubForm {
 public:
  std::map<int, int> samples, stats;
  int emptySamples = 0, statsWithData = 0;
  void AddDSPData(const TDataBuffer& b) override {
    ++samples[b.Dest];
    if (b.DataSize <= 0 || !b.Data) ++emptySamples;
  }
  void AddDSPStatData(const TDataBuffer& b) override {
    ++stats[b.Dest];
    if (b.Data) ++statsWithData;
  }
};

using test::setOf;

std::set<int> keys(const std::map<int, int>& m) {
  std::set<int> k;
  for (const auto& [d, n] : m) k.insert(d);
  return k;
}

TEST(DispatchEngine, ViewsGetExactlyTheBuffersTheyRequested) {
  test::qtApp();
  THostChainOptions o;
  o.Script.FreqKHz = 98500;
  THostChain chain(o);
  FormPtr<CountingView> a = makeFormPtr<CountingView>();
  FormPtr<CountingView> b = makeFormPtr<CountingView>();
  const TDestBufferSet aWith = setOf({dbLRdi, dbPlaySource}), aStats = setOf({dbLoudness});
  const TDestBufferSet bWith = setOf({dbStereoDecoderIN}), bStats = setOf({dbStereoDecoderIN, dbDmphL});
  const auto wire = [&chain](ListenerHandle h, CountingView* v, TDestBufferSet with, TDestBufferSet stats) {
    chain.AddView(h, with, stats, [v, with, stats](const TConnAMessage& m) {
      v->DispatchDSPData(&m, with);
      v->DispatchDSPStatData(&m, stats);
    });
  };
  wire(31, a.get(), aWith, aStats);
  wire(32, b.get(), bWith, bStats);
  chain.Start();
  chain.RunFor(5000);
  chain.Stop();

  EXPECT_EQ(keys(a->samples), (std::set<int>{dbLRdi, dbPlaySource}));
  EXPECT_EQ(keys(a->stats), (std::set<int>{dbLoudness}));
  EXPECT_EQ(keys(b->samples), (std::set<int>{dbStereoDecoderIN}));
  EXPECT_EQ(keys(b->stats), (std::set<int>{dbStereoDecoderIN, dbDmphL}));
  // Streaming ran for a good part of the 5 s (after the device start-up),
  // one buffer of each kind per 10 ms packet.
  EXPECT_GT(a->samples[dbLRdi], 100);
  EXPECT_EQ(a->samples[dbLRdi], a->samples[dbPlaySource]);
  EXPECT_EQ(a->samples[dbLRdi], b->samples[dbStereoDecoderIN]);
  EXPECT_EQ(a->stats[dbLoudness], b->stats[dbDmphL]);
  EXPECT_EQ(a->emptySamples + b->emptySamples, 0);
  EXPECT_EQ(a->statsWithData + b->statsWithData, 0);
  EXPECT_EQ(a->BadStreams() + b->BadStreams(), 0);
  EXPECT_EQ(chain.Conn().Messages().PendingCount(), 0u);
}

}  // namespace
}  // namespace zk::ui
