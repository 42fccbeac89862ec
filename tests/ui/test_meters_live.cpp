// LED meters set up from their definitions and fed from the live statistics
// headers of the whole receiver chain (simulated receiver, virtual time):
// smoothed levels as values, held peaks as peak marks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <cmath>

#include "dsp/data_buffer.h"
#include "app/core/host_chain.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"

namespace zk {
namespace {

using namespace zk::ui;

// An amplitude of 1 gives 0 dB and 0.1 gives -20 dB. Zero or negative input yields -INFINITY
// instead of taking the log of a non-positive number.
double Db(double amplitude) { return amplitude > 0 ? 20 * std::log10(amplitude) : -INFINITY; }

TEST(MetersLive, LevelsAndLoudnessFromTheReceiverChain) {
  test::qtApp();
  const TVisualValueList defs = CopyDefaultVisualValues();
  QWidget panel;
  panel.resize(5 * 110 + 10, 240);
  // This pairs a definition id with its LED and caption. updates counts how many values feed
  // delivered to that meter.
  struct Meter {
    int id;
    TLedMatrix32* led = nullptr;
    QLabel* caption = nullptr;
    int updates = 0;
  } meters[] = {{109}, {110}, {122}, {123}, {124}};
  for (int i = 0; i < 5; ++i) {
    const TVisualValueB& def = *FindVisualValue(&defs, meters[i].id);
    auto* m = new TLedMatrix32(&panel);
    m->setObjectName(QString("led%1").arg(def.ID));
    m->setGeometry(10 + 110 * i, 30, 90, 200);
    m->SetCellWidth(14);
    FitLedMatrixRows(*m, 4, 6);
    m->SetValueFormat("%.0f");
    m->SetUnits(QString::fromStdString(def.UnitsText()));
    ApplyVisualValue(*m, def);
    // Every meter starts at its minimum, so a Position() above 0 afterwards shows that the feed
    // moved it.
    m->SetValue(m->Min());
    meters[i].led = m;
    meters[i].caption = new QLabel(QString::fromStdString(def.NameText()), &panel);
    meters[i].caption->setGeometry(10 + 110 * i, 8, 108, 18);
  }
  // A value goes to every meter with a matching id. A NaN value skips the meter entirely without
  // counting an update, and a NaN peak leaves that peak mark as it was.
  auto feed = [&](int id, double value, double peakMin, double peakMax) {
    for (auto& m : meters) {
      if (m.id != id || std::isnan(value)) continue;
      m.led->SetValue(value);
      if (!std::isnan(peakMin)) m.led->SetPeakMin(peakMin);
      if (!std::isnan(peakMax)) m.led->SetPeakMax(peakMax);
      ++m.updates;
    }
  };

  THostChainOptions o;
  o.Shell.FreqKHz = 98500;
  o.Shell.Input = THostInput::Antenna;
  o.Shell.IFBandwidth = ifbw100;
  THostChain chain(o);
  TDestBufferSet stats;
  // Only the dbDmphL, dbDmphR and dbLoudness statistics are requested; the data buffer set passed
  // to AddView is empty.
  stats.set(dbDmphL);
  stats.set(dbDmphR);
  stats.set(dbLoudness);
  int bad = 0;
  chain.AddView(ListenerHandle(21), TDestBufferSet(), stats, [&](const TConnAMessage& m) {
    // Messages with any other SubID are ignored. A stat message is parsed as a posted stream, one
    // callback per buffer, and every failed parse adds one to bad.
    if (m.SubID != kCustomDSPStatBuffers) return;
    const auto r = readPostedStream(m.Data(), m.DataSize(), false, [&](const TDataBuffer& b) {
      switch (b.Dest) {
        // Channel meters show the averaged amplitude in dB as the value and the held peak in dB as
        // the peak maximum.
        case dbDmphL: feed(109, Db(b.FAvgValue), NAN, Db(b.FPeakMax)); break;
        case dbDmphR: feed(110, Db(b.FAvgValue), NAN, Db(b.FPeakMax)); break;
        case dbLoudness:
          // The loudness buffer drives three meters, with the average, PeakMin and PeakMax each
          // shown as a plain value without dB conversion.
          feed(122, b.FAvgValue, NAN, NAN);
          feed(123, b.FPeakMin, NAN, NAN);
          feed(124, b.FPeakMax, NAN, NAN);
          break;
      }
    });
    bad += !r.ok;
  });
  chain.Start();
  // The chain runs 4000 units of virtual time. Ready is asserted before Stop, so a chain that
  // never got ready fails here.
  chain.RunFor(4000);
  ASSERT_TRUE(chain.Shell().Ready());
  chain.Stop();

  EXPECT_EQ(bad, 0);
  for (const auto& m : meters) {
    EXPECT_GT(m.updates, 0) << m.id;
    // A broadcast signal lights the meter above its minimum.
    EXPECT_GT(m.led->Position(), 0) << m.id;
  }
  // The channels' held peaks arrived and lie on their scales.
  for (int i = 0; i < 2; ++i) {
    // Only meters 109 and 110 receive held peaks, and each must lie strictly inside its scale.
    EXPECT_GT(meters[i].led->PeakMax(), meters[i].led->Min());
    EXPECT_LT(meters[i].led->PeakMax(), meters[i].led->Max());
  }
  EXPECT_FALSE(test::saveSnapshot(panel, "meters", "live_receiver_meters").empty());
}

}  // namespace
}  // namespace zk
