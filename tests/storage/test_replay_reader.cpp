#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "storage/replay/replay_reader.h"
#include "test_replay_support.h"

namespace {

using namespace zk::replay;
using zk::DirectInvoker;
using zk::QueuedInvoker;
using namespace zk::replay::testing;
using State = TReplayStreamReaderState;

// Waits (in real time, briefly) until cond holds; the reader thread runs on
// its own, so tests poll for what it does.
template <typename F>
bool eventually(F cond, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// What the callbacks saw, collected from whichever thread they ran on.
struct Recorder {
  std::mutex m;
  std::vector<uint32_t> chunks;  // chunk Index of every delivered item, in order
  std::vector<int> asyncBatches, batches;
  int ended = 0;
  std::vector<std::pair<uint32_t, uint32_t>> moves;
  TReplayStreamCallBack callback() {
    return [this](const RSNotification& n) {
      std::lock_guard lk(m);
      switch (n.Type) {
        case RSContextType::Batch:
          batches.push_back(static_cast<int>(n.Batch->size()));
          for (const TRSChunkItem* i : *n.Batch) chunks.push_back(+i->RSCH.Index);
          break;
        case RSContextType::PlaybackEnded: ++ended; break;
        case RSContextType::IndexMoved: moves.emplace_back(n.OldIndex, n.NewIndex); break;
        default: break;
      }
    };
  }
  TReplayStreamCallBack asyncCallback() {
    return [this](const RSNotification& n) {
      std::lock_guard lk(m);
      asyncBatches.push_back(static_cast<int>(n.Batch->size()));
    };
  }
  int endedCount() {
    std::lock_guard lk(m);
    return ended;
  }
  std::vector<uint32_t> delivered() {
    std::lock_guard lk(m);
    return chunks;
  }
};

class ReplayReaderTest : public ::testing::Test {
 protected:
  // Two parts of 2 mandatory + 10 data chunks each: chunks 1-12 and 13-24.
  void makeTwoParts() {
    parts = writeRecording(dir.file("drive.zrs"), rsqChunks(20), partSizeFor(10, 40));
    ASSERT_EQ(parts.size(), 2u);
  }
  void load(TReplayStreamReader& r, const std::string& chosen) {
    TReplayStreamFileList files = r.CheckFiles(chosen);
    for (auto& f : files) ASSERT_TRUE(r.AddFile(f));
  }
  std::vector<uint32_t> range(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    for (uint32_t i = from; i <= to; ++i) v.push_back(i);
    return v;
  }
  TempDir dir;
  std::vector<std::string> parts;
  DirectInvoker direct;
  zk::ManualClock clock{1000};
};

TEST_F(ReplayReaderTest, GlobalIndexOverTwoParts) {
  makeTwoParts();
  TReplayStreamReader r(direct, clock);
  load(r, parts[1]);  // any part finds the whole recording
  ASSERT_EQ(r.FileCount(), 2u);
  EXPECT_EQ(r.FirstIdx(), 1u);
  EXPECT_EQ(r.LastIdx(), 20u);
  const std::vector<std::tuple<uint32_t, int, uint32_t>> toChunk = {
      {1, 0, 3}, {10, 0, 12}, {11, 1, 15}, {20, 1, 24}, {0, -1, 0}, {21, -1, 0}};
  for (auto [index, file, chunk] : toChunk)
    EXPECT_EQ(r.IndexToChunk(index), std::make_pair(file, chunk)) << index;
  const std::vector<std::pair<uint32_t, uint32_t>> toIndex = {{1, 1},  {2, 1},   {3, 1},  {12, 10},
                                                              {13, 11}, {14, 11}, {15, 11}, {24, 20}, {25, 0}};
  for (auto [chunk, index] : toIndex) EXPECT_EQ(r.ChunkToIndex(chunk), index) << chunk;
}

TEST_F(ReplayReaderTest, CheckFilesKeepsOnlyTheChosenRecording) {
  makeTwoParts();
  zk::ManualClock other(0);
  const auto second = writeRecording(dir.file("other.zrs"), rsqChunks(2), kDefaultPartSize,
                                     plusMs(testStart(), 60000));
  writeAll(dir.file("junk.zrs"), std::vector<uint8_t>(300, 7));
  TReplayStreamReader r(direct, clock);
  int examined = 0, finished = 0;
  TReplayStreamFileList files = r.CheckFiles(parts[1], [&](const RSNotification& n) {
    examined += n.Type == RSContextType::FileExamined;
    finished += n.Type == RSContextType::CheckFinished && n.Files->size() == 2;
  });
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]->FileName(), parts[1]);
  EXPECT_EQ(files[1]->FileName(), parts[0]);
  EXPECT_EQ(examined, 3);  // every other file of the folder
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(r.CheckFiles(dir.file("junk.zrs")).empty());
  EXPECT_TRUE(r.CheckFiles(dir.file("nothing.zrs")).empty());
}

TEST_F(ReplayReaderTest, NavigationNotifiesAndStaysInRange) {
  makeTwoParts();
  TReplayStreamReader r(direct, clock);
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  r.First();
  r.Prev();  // at 1: nothing
  r.Last();
  r.Next();  // at the last: nothing
  r.GotoIndex(11);
  r.GotoChunkIndex(24);
  r.GotoChunkIndex(2);   // a mandatory chunk maps to no position
  r.GotoChunkIndex(99);  // nor does a chunk outside the recording
  r.Prev();
  EXPECT_EQ(rec.moves, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {1, 20}, {20, 11}, {11, 20}, {20, 19}}));
  EXPECT_EQ(r.Idx(), 19u);

  TRSChunkHeader h;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(r.GetChunk(h, data, size, 1));
  EXPECT_EQ(+h.Index, 23u);
  ASSERT_TRUE(r.GetChunk(h, data, size, 1));
  EXPECT_EQ(+h.Index, 24u);
  EXPECT_EQ(r.Idx(), 20u);  // nothing moves past the last index
  r.GotoIndex(10);
  ASSERT_TRUE(r.GetChunk(h, data, size, 0));
  ASSERT_TRUE(r.GetChunk(h, data, size, 1));  // a read without advancing does not skip a chunk
  EXPECT_EQ(+h.Index, 12u);
  ASSERT_TRUE(r.GetChunk(h, data, size, 1));
  EXPECT_EQ(+h.Index, 15u);  // across the part boundary, past its mandatory chunks

  bool found = false;
  EXPECT_EQ(r.GetDeviceInfo(&found)[0], 'A');
  EXPECT_TRUE(found);
  EXPECT_EQ(r.GetDeviceCalibration(&found)[0], 2);
  EXPECT_TRUE(found);
  EXPECT_EQ(r.Idx(), 12u);  // reading the device records leaves the index alone
}

TEST_F(ReplayReaderTest, ThrottledPlaybackDeliversEachChunkOnceThenIdles) {
  makeTwoParts();
  TReplayStreamReader r(direct, clock);
  Recorder rec;
  r.SetOnChange(rec.callback());
  r.SetOnChangeAsync(rec.asyncCallback());
  load(r, parts[0]);
  r.GotoIndex(8);
  r.Play(true);
  ASSERT_TRUE(eventually([&] { return rec.endedCount() == 1; }));
  ASSERT_TRUE(eventually([&] { return r.State() == State::rsrsIdle; }));
  const std::vector<uint32_t> expect = {10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  EXPECT_EQ(rec.delivered(), expect);
  EXPECT_EQ(rec.asyncBatches, rec.batches);  // the same batches, first on the reader thread
  EXPECT_EQ(rec.batches, std::vector<int>(expect.size(), 1));
  EXPECT_EQ(rec.endedCount(), 1);
}

TEST_F(ReplayReaderTest, NavigationIsRefusedWhilePlaying) {
  makeTwoParts();
  zk::QueuedInvoker gui;  // nobody runs the GUI calls: playback holds in its first batch
  TReplayStreamReader r(gui, clock);
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  r.First();
  r.Play(true);
  ASSERT_TRUE(eventually([&] { return gui.pending() == 1; }));
  EXPECT_TRUE(r.IsPlaying());
  const uint32_t at = r.Idx();
  r.Last();
  r.GotoIndex(5);
  r.Play(false);
  EXPECT_EQ(r.Idx(), at);
  EXPECT_TRUE(r.IsPlaying());
  r.StopPlay();
  EXPECT_EQ(r.State(), State::rsrsWillStop);
  r.First();
  EXPECT_EQ(r.Idx(), at);
  r.Terminate();  // breaks the pending GUI call
  EXPECT_EQ(gui.pending(), 0u);
}

// Real-time playback in virtual time: chunks 10 ms apart, then a 15 s gap.
TEST_F(ReplayReaderTest, RealTimePlaybackEndsAtALongGap) {
  std::vector<ChunkSpec> chunks = rsqChunks(5);
  const double later = plusMs(testStart(), 40 + 15000);
  for (auto& c : rsqChunks(3, 9850, later)) chunks.push_back(c);
  parts = writeRecording(dir.file("gap.zrs"), chunks);
  TReplayStreamReader r(direct, clock);
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  r.First();
  r.Play(false);
  for (int i = 0; i < 20000 && rec.endedCount() == 0; ++i) {
    clock.advanceMs(2);
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  ASSERT_EQ(rec.endedCount(), 1);
  // Chunks 3-7 in real time, then the first chunk after the gap is taken, and
  // the 15 s jump ends playback.
  EXPECT_EQ(rec.delivered(), range(3, 8));
  ASSERT_TRUE(eventually([&] { return r.State() == State::rsrsIdle; }));
}

TEST_F(ReplayReaderTest, RealTimePlaybackFollowsTheRecordedTimeAndEndsOnce) {
  makeTwoParts();
  TReplayStreamReader r(direct, clock);
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  r.First();
  r.Play(false);
  // Nothing before time moves: the first pass only pairs the clocks.
  ASSERT_TRUE(eventually([&] { return clock.sleepers() == 0; }));
  for (int i = 0; i < 100000 && rec.endedCount() == 0; ++i) {
    clock.advanceMs(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  ASSERT_EQ(rec.endedCount(), 1);
  std::vector<uint32_t> expect = range(3, 12);
  for (uint32_t c : range(15, 24)) expect.push_back(c);
  EXPECT_EQ(rec.delivered(), expect);
  ASSERT_TRUE(eventually([&] { return r.State() == State::rsrsIdle; }));
  EXPECT_EQ(rec.endedCount(), 1);
}

TEST_F(ReplayReaderTest, CallbacksMayCallTheReaderBackWithoutDeadlock) {
  makeTwoParts();
  QueuedInvoker gui;
  TReplayStreamReader r(gui, clock);
  std::atomic<int> batches{0}, ended{0};
  r.SetOnChange([&](const RSNotification& n) {
    // Runs on the "GUI thread" below, while the player waits for it.
    if (n.Type == RSContextType::Batch) {
      ++batches;
      EXPECT_EQ(r.LastIdx(), 20u);
      EXPECT_FALSE(r.GetEvents().empty());
      (void)r.Idx();
      r.Next();  // refused while playing, but must not block
      if (batches == 3) r.StopPlay();
    }
    if (n.Type == RSContextType::PlaybackEnded) {
      ++ended;
      r.First();  // not idle yet: refused
    }
  });
  load(r, parts[0]);
  r.First();
  r.Play(true);
  ASSERT_TRUE(eventually([&] {
    gui.runPending();
    return ended == 1 && r.State() == State::rsrsIdle;
  }));
  EXPECT_EQ(batches, 3);
  r.First();
  EXPECT_EQ(r.Idx(), 1u);
}

TEST_F(ReplayReaderTest, ClearIsExcludedFromARunningPass) {
  makeTwoParts();
  TReplayStreamReader r(direct, clock);
  std::atomic<int> delivered{0};
  r.SetOnChange([&](const RSNotification& n) {
    if (n.Type == RSContextType::Batch)
      for (const TRSChunkItem* i : *n.Batch) delivered += i->DataSize == 40;
  });
  for (int round = 0; round < 200; ++round) {
    r.Clear();
    load(r, parts[round % 2]);
    r.GotoIndex(1 + round % 20);
    r.Play(true);
    std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 50));
  }
  r.Clear();
  EXPECT_GT(delivered.load(), 0);
  EXPECT_EQ(r.FileCount(), 0u);
  EXPECT_EQ(r.LastIdx(), 0u);
}

TEST_F(ReplayReaderTest, DamagedPartsAndChunksAreReportedAndSkipped) {
  makeTwoParts();
  // Cut the second part inside its last chunk, and spoil chunk 5's data.
  std::vector<uint8_t> b = readAll(parts[1]);
  b.resize(b.size() - 10);
  writeAll(parts[1], b);
  b = readAll(parts[0]);
  const size_t chunk5 = mandatoryBytes() + 2 * (40 + kChunkOverhead);
  zk::writeLE<uint32_t>(b.data() + chunk5 + 87, 2 * 1024 * 1024);  // framing now disagrees: part 0 ends at 6
  writeAll(parts[0], b);

  TReplayStreamReader r(direct, clock);
  std::vector<std::string> reports;
  r.SetOnReport([&](const std::string& t) { reports.push_back(t); });
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  EXPECT_EQ(reports.size(), 2u);  // once per damaged part
  EXPECT_EQ(r.LastIdx(), 2u + 9u);
  r.First();
  r.Play(true);
  ASSERT_TRUE(eventually([&] { return rec.endedCount() == 1; }));
  std::vector<uint32_t> expect = {3, 4};
  for (uint32_t c : range(15, 23)) expect.push_back(c);
  EXPECT_EQ(rec.delivered(), expect);
}

// A recording cut short (a copy that broke off): opening it says which file
// and that it is cut short; playing it says so again when the replay reaches
// the cut, once, after the last complete chunk; stepping onto that chunk
// says so too.
TEST_F(ReplayReaderTest, ACutRecordingIsNamedAndTheReplaySaysWhenItReachesTheCut) {
  parts = writeRecording(dir.file("drive.zrs"), rsqChunks(10));
  std::vector<uint8_t> b = readAll(parts[0]);
  const size_t chunk12 = b.size() - (40 + kChunkOverhead);
  b.resize(b.size() - 30);  // inside the data of chunk 12, the last
  writeAll(parts[0], b);

  TReplayStreamReader r(direct, clock);
  std::mutex m;
  std::vector<std::string> reports;
  r.SetOnReport([&](const std::string& t) {
    std::lock_guard lk(m);
    reports.push_back(t);
  });
  auto taken = [&] {
    std::lock_guard lk(m);
    return std::exchange(reports, {});
  };
  Recorder rec;
  r.SetOnChange(rec.callback());
  load(r, parts[0]);
  std::vector<std::string> said = taken();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Cannot read all of '" + parts[0] +
                         "': the file is cut short (it ends inside chunk 12, which starts at byte " +
                         std::to_string(chunk12) +
                         "). It plays up to the last complete chunk before that place.");
  EXPECT_EQ(r.LastIdx(), 9u);

  const std::string notice = "The replay has reached the end of what is left of '" + parts[0] +
                             "': the file was cut short or damaged after this point, and what followed is missing.";
  r.First();
  r.Play(true);
  ASSERT_TRUE(eventually([&] { return rec.endedCount() == 1; }));
  EXPECT_EQ(rec.delivered(), range(3, 11));
  EXPECT_EQ(taken(), std::vector<std::string>{notice});

  // Stepping onto the last chunk that is left says it as well.
  ASSERT_TRUE(eventually([&] { return r.State() == State::rsrsIdle; }));
  r.Last();
  TRSChunkHeader h;
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(r.GetChunk(h, data, size, 0));
  EXPECT_EQ(+h.Index, 11u);
  EXPECT_EQ(taken(), std::vector<std::string>{notice});
  r.Prev();
  ASSERT_TRUE(r.GetChunk(h, data, size, 0));
  EXPECT_TRUE(taken().empty());
}

TEST(ReplaySynthetic, RoundTripThroughTheDumpTool) {
  TempDir dir;
  SynthOptions o;
  o.seconds = 2.0;
  o.partSize = 256 * 1024;
  const SynthResult w = writeSyntheticRecording(dir.file("synth.zrs"), o);
  ASSERT_GE(w.parts.size(), 2u);

  std::ostringstream out;
  EXPECT_EQ(dumpRecording(w.parts.back(), out), kRSValid);
  const std::string text = out.str();
  EXPECT_NE(text.find("Parts: " + std::to_string(w.parts.size())), std::string::npos);
  EXPECT_NE(text.find("Device: SIM00001"), std::string::npos);
  EXPECT_EQ(text.find("DAMAGED"), std::string::npos);
  EXPECT_EQ(text.find("Problem"), std::string::npos);

  DirectInvoker direct;
  TReplayStreamReader r(direct);
  for (auto& f : r.CheckFiles(w.parts[0])) ASSERT_TRUE(r.AddFile(f));
  EXPECT_EQ(r.LastIdx(), w.chunks - 2 * w.parts.size());
  // Part boundaries aside (each part restates its antenna input, and where
  // the parts split depends on how well the samples compress), the
  // recording tells its story in order.
  std::vector<std::string> story;
  for (const TRSEvent* e : r.GetEvents()) {
    if (e->EventType == TRSEventType::BeginOfPart || e->EventType == TRSEventType::EndOfPart) continue;
    if (e->EventType == TRSEventType::SourceChange && e->Source == 0) continue;
    std::string s = eventTypeName(e->EventType);
    if (e->EventType == TRSEventType::FreqChange) s += " " + std::to_string(e->Value);
    if (e->EventType == TRSEventType::SourceChange) s += e->Source ? " MPX" : " antenna";
    if (story.empty() || story.back() != s) story.push_back(s);
  }
  EXPECT_EQ(story, (std::vector<std::string>{"Freq Change 9850", "Freq Change 10270", "Source Change MPX",
                                             "BandScan Start", "BandScan End", "Freq Change 9850"}));
  EXPECT_NE(text.find("BandScan Start start 8750 step 10"), std::string::npos);
}

}  // namespace
