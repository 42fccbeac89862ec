/*
 * Tests the frame automata. TPAZK2 parses ZK2 packet frames from bytes fed through OnData in
 * pieces of any size, reports completed packets through the OnPacket callback, and formats
 * outgoing command frames with a running counter. Sink counts one event per OnData call that
 * completed packets and copies each packet's bytes out, since the automaton reuses its packet
 * objects between batches. The tests cover split and joined frames, noise and broken frames, Reset
 * and Clear, steady-state reuse of the pool and delay line, and a randomized stream. LineAutomaton
 * shows a protocol built on TCustomAutomata by overriding Parse, and the version check the base
 * runs in the constructor.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "link/frame_parser.h"
#include "zk2_frames.h"

namespace zk {
namespace {

using test::Append;
using test::PacketFrame;
using Frames = std::vector<std::vector<uint8_t>>;

// Collects what each Flush delivered.
struct Sink {
  explicit Sink(TCustomAutomata& pa) {
    pa.SetOnPacket([this](TCustomAutomata& a) {
      ++events;
      for (size_t i = 0; i < a.PacketCount(); ++i) {
        const PPack p = a.GetPacket(i);
        // Every delivered packet is marked Used while the callback runs.
        EXPECT_TRUE(p->Used);
        packets.emplace_back(p->Bytes().begin(), p->Bytes().end());
      }
    });
  }
  int events = 0;
  Frames packets;
};

std::vector<uint8_t> Payload(size_t n, uint8_t seed) {
  std::vector<uint8_t> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(seed + i * 7);
  return p;
}

TEST(PAZK2, NamesAndVersionsFollowTheLayering) {
  TPAZK2 pa;
  EXPECT_EQ(pa.Name(), "PA_ZK2_");
  EXPECT_EQ(pa.Ver(), 0x107u);
}

TEST(PAZK2, WholeSplitAndEmptyBatches) {
  TPAZK2 pa;
  Sink sink(pa);
  const auto a = PacketFrame(4, Payload(40, 1), 10);
  const auto b = PacketFrame(0, {}, 11);  // Len 0 is a valid 20-byte packet
  std::vector<uint8_t> both = a;
  Append(both, b);

  pa.OnData(both.data(), both.size());
  // Two complete frames in one OnData call give a single event carrying both.
  EXPECT_EQ(sink.events, 1);  // both packets in one event
  ASSERT_EQ(sink.packets, (Frames{a, b}));
  EXPECT_EQ(sink.packets[1].size(), 20u);

  // Split over three batches: delivered with the third.
  const auto c = PacketFrame(7, Payload(300, 9), 12);
  // The frame arrives in pieces of 5, 200 and the rest; no event fires until the last piece
  // completes it.
  pa.OnData(c.data(), 5);
  pa.OnData(c.data() + 5, 200);
  EXPECT_EQ(sink.events, 1);
  pa.OnData(c.data() + 205, c.size() - 205);
  EXPECT_EQ(sink.events, 2);
  EXPECT_EQ(sink.packets.back(), c);

  // Nothing happens for a null pointer or an empty batch.
  pa.OnData(nullptr, 10);
  pa.OnData(c.data(), 0);
  EXPECT_EQ(sink.events, 2);
  // Nothing is left buffered once the frame is complete.
  EXPECT_EQ(pa.DelayLineBytes(), 0u);
}

TEST(PAZK2, GarbageAndBrokenFramesAreSkipped) {
  const auto good1 = PacketFrame(5, Payload(16, 3), 1);
  const auto good2 = PacketFrame(3, Payload(16, 4), 2);
  auto badStop = PacketFrame(4, Payload(40, 5), 3);
  // Flips the final stop byte, so this frame fails its end check.
  badStop[badStop.size() - 1] ^= 0xFF;
  auto longLen = PacketFrame(4, Payload(8, 6), 4);  // Len corrupted upwards swallows what follows
  // Sets Len to 60, though only 8 payload bytes follow.
  writeLE<uint16_t>(longLen.data() + 8, 60);

  struct Case {
    const char* name;
    Frames pieces;
    Frames expected;
  };
  const std::vector<uint8_t> noise = {0x00, 0xEF, 0xBE, 0xAD, 0x11, 0xEF, 0xEF, 0xBE, 0x42};
  const Case cases[] = {
      {"noise before a frame", {noise, good1}, {good1}},
      {"wrong stop magic, frame right after", {badStop, good1}, {good1}},
      {"corrupt length swallowing the next frames", {longLen, good1, good2}, {good1, good2}},
      {"frame inside noise inside frames", {good1, noise, badStop, noise, good2}, {good1, good2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream;
    for (const auto& p : c.pieces) Append(stream, p);
    // Whole, and byte by byte: the result must not depend on the cuts.
    for (size_t step : {stream.size(), size_t(1)}) {
      TPAZK2 pa;
      Sink sink(pa);
      for (size_t i = 0; i < stream.size(); i += step) pa.OnData(stream.data() + i, std::min(step, stream.size() - i));
      EXPECT_EQ(sink.packets, c.expected);
    }
  }
}

TEST(PAZK2, CommandFramesCarryARunningCounterFromOneAfterReset) {
  TPAZK2 pa;
  const auto f1 = pa.FormatCommand(std::vector<uint8_t>{0x11, 0x7A, 0x26});
  // Four start bytes, then counter 1 and length 3 as 32-bit little-endian values, the three
  // payload bytes, and four stop bytes: 19 in all.
  const std::vector<uint8_t> expected = {0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 0, 0, 3, 0, 0, 0,
                                         0x11, 0x7A, 0x26, 0x55, 0x44, 0xFE, 0xC0};
  EXPECT_EQ(f1, expected);
  // The counter rises with each call whatever form the payload takes, even a null pointer with
  // length 0.
  EXPECT_EQ(readLE<uint32_t>(pa.FormatCommand(std::string("\x00", 1)).data() + 4), 2u);
  EXPECT_EQ(readLE<uint32_t>(pa.FormatCommand(nullptr, 0).data() + 4), 3u);
  pa.Reset();
  const auto f = pa.FormatCommand(std::vector<uint8_t>{0x00});
  EXPECT_EQ(readLE<uint32_t>(f.data() + 4), 1u);
  // 12 header bytes, 1 payload byte and 4 stop bytes.
  EXPECT_EQ(f.size(), 17u);
}

TEST(PAZK2, ResetDropsAPartialFrameAndClearEmptiesThePool) {
  TPAZK2 pa;
  Sink sink(pa);
  const auto f = PacketFrame(4, Payload(40, 1));
  // Only the first 30 bytes arrive, leaving the frame cut part way.
  pa.OnData(f.data(), 30);
  pa.Reset();
  pa.OnData(f.data() + 30, f.size() - 30);  // the tail alone is no frame
  EXPECT_TRUE(sink.packets.empty());
  pa.OnData(f.data(), f.size());
  EXPECT_EQ(sink.packets.size(), 1u);
  // One packet has been created, so the pool holds one.
  EXPECT_EQ(pa.PoolSize(), 1u);
  pa.Clear();
  EXPECT_EQ(pa.PoolSize(), 0u);
}

TEST(PAZK2, SteadyTrafficReusesPacketsAndDelayLine) {
  TPAZK2 pa;
  Sink sink(pa);
  std::vector<uint8_t> batch;
  for (uint32_t i = 0; i < 3; ++i) Append(batch, PacketFrame(0, Payload(1000, uint8_t(i)), i));
  // Three 1000-byte frames are cut at 1500, so the second frame straddles the two calls.
  pa.OnData(batch.data(), 1500);
  pa.OnData(batch.data() + 1500, batch.size() - 1500);
  const size_t pool = pa.PoolSize();
  // No packet is in use between batches, so GetPacket(0) is null.
  const uint8_t* firstBuffer = pa.GetPacket(0) ? pa.GetPacket(0)->Data() : nullptr;
  EXPECT_EQ(firstBuffer, nullptr);  // nothing in use between batches
  const size_t delayLine = pa.DelayLineSize();
  for (int round = 0; round < 50; ++round) {
    pa.OnData(batch.data(), 1500);
    pa.OnData(batch.data() + 1500, batch.size() - 1500);
  }
  // After 50 more rounds, neither the pool nor the delay line has grown.
  EXPECT_EQ(pa.PoolSize(), pool);
  EXPECT_EQ(pa.DelayLineSize(), delayLine);
  EXPECT_EQ(sink.packets.size(), 3u * 51);
}

// 1000 random frames, some broken, with noise between them, cut at random
// points: every intact frame comes out, in order, and nothing else.
TEST(PAZK2, RandomizedStreamRecoversEveryIntactFrame) {
  // The seed is fixed, so the stream and its cuts are the same on every run.
  std::mt19937 rng(20261214);
  auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<uint8_t> stream;
  Frames expected;
  for (uint32_t i = 0; i < 1000; ++i) {
    // One frame in ten gets a payload of 1000 to 5000 bytes; the rest get 0 to 300.
    const size_t len = rnd(0, 9) == 0 ? size_t(rnd(1000, 5000)) : size_t(rnd(0, 300));
    std::vector<uint8_t> payload(len);
    for (auto& b : payload) b = static_cast<uint8_t>(rnd(0, 255));
    auto frame = PacketFrame(static_cast<uint16_t>(rnd(0, 10)), payload, i, 0, 0);
    // One frame in twenty gets a corrupted stop byte and one in twenty loses 1 to 4 trailing
    // bytes; only the other eighteen are expected back.
    const int fate = rnd(0, 19);
    if (fate == 0) {
      frame[frame.size() - 1 - rnd(0, 3)] ^= 0x5A;  // broken stop magic
    } else if (fate == 1) {
      frame.resize(frame.size() - rnd(1, 4));  // stop magic cut short
    } else {
      expected.push_back(frame);
    }
    Append(stream, frame);
    // A quarter of the gaps get 1 to 40 noise bytes, and about one noise byte in five is 0xEF.
    const int noise = rnd(0, 3) == 0 ? rnd(1, 40) : 0;
    for (int k = 0; k < noise; ++k) stream.push_back(rnd(0, 4) == 0 ? 0xEF : static_cast<uint8_t>(rnd(0, 255)));
  }
  TPAZK2 pa;
  Sink sink(pa);
  for (size_t pos = 0; pos < stream.size();) {
    // Cuts of 1 to 9000 bytes, with the last cut limited to what remains.
    const size_t n = std::min(stream.size() - pos, size_t(rnd(1, 9000)));
    pa.OnData(stream.data() + pos, n);
    pos += n;
  }
  ASSERT_EQ(sink.packets.size(), expected.size());
  EXPECT_TRUE(sink.packets == expected);
}

// A minimal byte-wise protocol on the base: one packet per "\n"-terminated
// line, other control bytes reported as stray bytes.
class LineAutomaton : public TCustomAutomata {
 public:
  // The default version ORs 0x200 into the base's kVersion. CheckAncestorVersion compares it with
  // the base version and throws on a mismatch, as DerivedVersionMustNameItsBase shows.
  explicit LineAutomaton(uint32_t ver = TCustomAutomata::kVersion | 0x200) : ver_(ver) {
    CheckAncestorVersion(GetVer(), TCustomAutomata::kVersion);
  }
  std::string GetName() const override { return TCustomAutomata::GetName() + "LINE_"; }
  uint32_t GetVer() const override { return ver_; }
  // Handles the one byte at cur: a newline closes the line as a new packet, a control byte below
  // 0x20 goes to the stray bytes, and any other byte extends the line.
  void Parse(const uint8_t* cur, const uint8_t*, const uint8_t*, bool&) override {
    if (*cur == '\n') {
      NewPacket()->Assign(line_.data(), line_.size());
      line_.clear();
    } else if (*cur < 0x20) {
      AddUnknownByte(*cur);
    } else {
      line_.push_back(*cur);
    }
  }
  using TCustomAutomata::FormatCommand;
  // Commands go out as their raw bytes, with no framing.
  std::vector<uint8_t> FormatCommand(const uint8_t* c, size_t n) override { return {c, c + n}; }

 private:
  uint32_t ver_;
  std::vector<uint8_t> line_;
};

TEST(CustomAutomata, ByteWiseProtocolWithSkipAndStrayBytes) {
  LineAutomaton pa;
  EXPECT_EQ(pa.Name(), "PA_LINE_");
  std::vector<std::string> lines;
  std::vector<uint8_t> stray;
  pa.SetOnPacket([&](TCustomAutomata& a) {
    for (size_t i = 0; i < a.PacketCount(); ++i) lines.emplace_back(a.GetPacket(i)->Bytes().begin(), a.GetPacket(i)->Bytes().end());
    // Asking for the packet just past PacketCount gives null.
    EXPECT_EQ(a.GetPacket(a.PacketCount()), nullptr);
  });
  pa.SetOnUnknownData([&](TCustomAutomata&, const uint8_t* d, size_t n) { stray.assign(d, d + n); });
  // Skips the two leading '#' bytes, which never reach a line.
  pa.SetDataSkip(2);
  const std::string batch = "##ab\x01" "c\nde\n";
  pa.OnData(batch.data(), batch.size());
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "de"}));
  // The 0x01 between b and c is reported as a stray byte and is not kept in the line.
  EXPECT_EQ(stray, std::vector<uint8_t>{0x01});
  stray.clear();
  pa.OnData("##x", 3);  // no packet, no stray bytes: no events
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_TRUE(stray.empty());
}

TEST(CustomAutomata, DerivedVersionMustNameItsBase) {
  // 0x207 matches the base's version bits; 0x208 does not, and the constructor throws.
  EXPECT_NO_THROW(LineAutomaton(0x207));
  try {
    LineAutomaton bad(0x208);
    FAIL() << "expected the version check to stop construction";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Automata Version Differs");
  }
}

}  // namespace
}  // namespace zk
