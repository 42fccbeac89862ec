/*
 * Runs TConsecutiveQueueA on a manual clock and logs each callback it makes as an Event with the
 * virtual time, under a mutex because the callbacks run on the queue's thread. Unless autoAnswer_
 * is cleared, the send callback answers each non-marker command at once with a frame echoing its
 * counter; otherwise tests add answers by hand with AddResponse. Commands are framed by pa_, whose
 * counter starts at 1 and rises by one per command, and Id reads that counter back so sends,
 * answers and time-outs can be matched. The tests pin the queue's timing: a 100 ms gap between
 * sends, a 5000 ms answer time-out, retries, and markers that pass without waiting.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "core/endian.h"
#include "link/consecutive_queue.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "virtual_time.h"
#include "zk2_frames.h"

namespace zk {
namespace {

// What the queue reported, with the virtual time of each report.
struct Event {
  // answerCounter stays 0 for every kind but Answer, and the defaulted == compares it too.
  enum Kind { Send, Answer, Marker, Timeout, Debug } kind;
  int64_t at;
  uint32_t id;  // command counter, or marker value
  uint32_t answerCounter = 0;
  bool operator==(const Event&) const = default;
};

class QueueTest : public ::testing::Test {
 protected:
  QueueTest() : clock_(1000), q_(clock_) {
    q_.SetOnCommandAsync([this](TConsecutiveQueueA&, TCQCommand& c) {
      const uint32_t id = Id(c);
      Log({Event::Send, clock_.nowMs(), id});
      // AddResponse is called from inside the send callback, so the answer is logged in the same
      // millisecond as the send.
      if (autoAnswer_ && !(c.Flags & kCQMarker)) q_.AddResponse(AnswerTo(id));
    });
    q_.SetOnResponseAsync([this](TConsecutiveQueueA&, TCQCommand& req, const TCQCommand* resp) {
      // A null response means the request was a marker.
      if (!resp) {
        Log({Event::Marker, clock_.nowMs(), Id(req)});
        return;
      }
      // Records the counter the answer echoes, or 0 when the payload does not decode.
      const auto a = DecodeAnswer(PacketPayload(resp->Data));
      Log({Event::Answer, clock_.nowMs(), Id(req), a ? a->Counter : 0});
    });
    q_.SetOnTimeoutAsync([this](TConsecutiveQueueA&, TCQCommand& req, const TCQCommand* resp) {
      EXPECT_EQ(resp, nullptr);
      Log({Event::Timeout, clock_.nowMs(), Id(req)});
    });
    q_.SetOnDebugAsync([this](TConsecutiveQueueA&, const std::string& text) {
      Log({Event::Debug, clock_.nowMs(), 0});
      std::lock_guard lk(m_);
      debug_.push_back(text);
    });
  }
  ~QueueTest() override { q_.DetachEvents(); }

  static uint32_t Id(const TCQCommand& c) {
    // A marker's data is its 4-byte little-endian value; any other length gives 0.
    if (c.Flags & kCQMarker) return c.Data.size() == 4 ? readLE<uint32_t>(c.Data.data()) : 0;
    return CommandFrameCounter(c.Data).value_or(0);
  }
  static std::vector<uint8_t> AnswerTo(uint32_t counter, uint32_t opcode = 0) {
    // The answer rides in a packet frame of type 5 and echoes the given counter and opcode.
    return test::PacketFrame(5, EncodeAnswer(counter, opcode, 0, {}));
  }
  // Queues a framed command and returns its counter.
  uint32_t Command(uint8_t opcode = 0) {
    const auto frame = pa_.FormatCommand(std::vector<uint8_t>{opcode});
    q_.AddCommand(frame, kCQExpectAnswer);
    // pa_ numbers frames 1, 2, 3 and so on, so the first Command in a test returns 1.
    return *CommandFrameCounter(frame);
  }
  void Marker(uint32_t value) {
    uint8_t b[4];
    writeLE<uint32_t>(b, value);
    q_.AddCommand(b, 4, kCQMarker | kCQExpectAnswer);  // a marker never waits for an answer
  }
  void Log(const Event& e) {
    std::lock_guard lk(m_);
    events_.push_back(e);
  }
  std::vector<Event> Events() {
    std::lock_guard lk(m_);
    return events_;
  }
  std::vector<Event> EventsOf(Event::Kind k) {
    std::vector<Event> out;
    for (const auto& e : Events())
      if (e.kind == k) out.push_back(e);
    return out;
  }
  void RunFor(int64_t ms) { test::RunFor(clock_, {&q_.Waiter()}, ms); }

  ManualClock clock_;
  TPAZK2 pa_;
  std::mutex m_;
  std::vector<Event> events_;
  std::vector<std::string> debug_;
  std::atomic<bool> autoAnswer_{true};
  TConsecutiveQueueA q_;  // last: its thread stops before the rest goes
};

TEST_F(QueueTest, CommandsGoOutInOrderAtLeastTheGapApart) {
  const uint32_t a = Command(), b = Command(), c = Command();
  RunFor(1000);
  // Sends happen at 1000, 1100 and 1200. Each command goes out 100 ms after the previous one, with
  // its answer in the same millisecond.
  const std::vector<Event> expected = {
      {Event::Send, 1000, a},      {Event::Answer, 1000, a, a}, {Event::Send, 1100, b},
      {Event::Answer, 1100, b, b}, {Event::Send, 1200, c},      {Event::Answer, 1200, c, c},
  };
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(q_.QueuedCount(), 0u);
  EXPECT_EQ(q_.State(), TCQState::cqsIdle);
}

TEST_F(QueueTest, MarkerIsReportedAfterTheAnswersBeforeItAndReleasesTheNextAtOnce) {
  const uint32_t a = Command(), b = Command();
  Marker(4);
  const uint32_t c = Command();
  RunFor(1000);
  // The marker goes out at 1200, after b's answer, and is reported at once. c follows in the same
  // millisecond, without the 100 ms gap.
  const std::vector<Event> expected = {
      {Event::Send, 1000, a}, {Event::Answer, 1000, a, a}, {Event::Send, 1100, b}, {Event::Answer, 1100, b, b},
      {Event::Send, 1200, 4}, {Event::Marker, 1200, 4},    {Event::Send, 1200, c}, {Event::Answer, 1200, c, c},
  };
  EXPECT_EQ(Events(), expected);
}

TEST_F(QueueTest, UnansweredCommandTimesOutOnceThenTheNextGoesOut) {
  autoAnswer_ = false;
  const uint32_t a = Command(), b = Command();
  // a goes out at 1000; by 5999 its 5000 ms answer time is not yet up.
  RunFor(4999);
  EXPECT_TRUE(EventsOf(Event::Timeout).empty());
  RunFor(1000);
  // The time-out is reported once, at exactly 1000 + 5000, and only then is b sent.
  EXPECT_EQ(EventsOf(Event::Timeout), (std::vector<Event>{{Event::Timeout, 6000, a}}));
  const auto sends = EventsOf(Event::Send);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1].id, b);
  EXPECT_GE(sends[1].at, 6000);
  q_.AddResponse(AnswerTo(b));
  RunFor(10);
  EXPECT_EQ(EventsOf(Event::Answer).size(), 1u);
  // b was answered, so no second time-out comes however long the queue runs.
  RunFor(20000);
  EXPECT_EQ(EventsOf(Event::Timeout).size(), 1u);
}

TEST_F(QueueTest, RetriesResendBeforeTheTimeoutIsReported) {
  autoAnswer_ = false;
  // Two retries mean three sends of the same command, each 5000 ms after the one before, and a
  // single time-out 5000 ms after the last.
  q_.SetRetries(2);
  const uint32_t a = Command();
  RunFor(30000);
  const auto sends = EventsOf(Event::Send);
  ASSERT_EQ(sends.size(), 3u);
  for (const auto& s : sends) EXPECT_EQ(s.id, a);
  const auto timeouts = EventsOf(Event::Timeout);
  ASSERT_EQ(timeouts.size(), 1u);
  EXPECT_GE(timeouts[0].at, sends[2].at + 5000);
  EXPECT_GE(sends[1].at, sends[0].at + 5000);
}

TEST_F(QueueTest, AnswersArePairedByCounter) {
  autoAnswer_ = false;
  // An answer held while the queue is empty goes to the next command it echoes,
  // even with another opcode (the owner's answer check reports that).
  q_.AddResponse(AnswerTo(1, 0x11));
  RunFor(10);
  // a has counter 1, so the held answer pairs with it as soon as it is sent, at 1010.
  const uint32_t a = Command();
  RunFor(200);
  const uint32_t b = Command();
  RunFor(200);
  ASSERT_EQ(EventsOf(Event::Send).back().id, b);
  q_.AddResponse(AnswerTo(a));  // a duplicate for a, already answered: discarded
  q_.AddResponse(AnswerTo(b));
  RunFor(10);
  const auto answers = EventsOf(Event::Answer);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], (Event{Event::Answer, 1010, a, a}));
  EXPECT_EQ(answers[1].id, b);
  EXPECT_EQ(answers[1].answerCounter, b);
  EXPECT_TRUE(EventsOf(Event::Timeout).empty());
  std::lock_guard lk(m_);
  ASSERT_EQ(debug_.size(), 1u);
  // The duplicate for a arrives while b (counter 2) waits, and is reported through the debug
  // callback.
  EXPECT_NE(debug_[0].find("counter 1, expecting 2"), std::string::npos) << debug_[0];
}

TEST_F(QueueTest, LateAnswerAfterATimeoutDoesNotShiftLaterPairings) {
  autoAnswer_ = false;
  const uint32_t a = Command(), b = Command(), c = Command();
  RunFor(5000);  // a, sent at 1000, times out at 6000
  ASSERT_EQ(EventsOf(Event::Timeout), (std::vector<Event>{{Event::Timeout, 6000, a}}));
  q_.AddResponse(AnswerTo(a));  // arrives after a's time-out
  // The late answer for a is dropped; b's and c's answers are still paired with their own
  // commands.
  q_.AddResponse(AnswerTo(b));
  RunFor(200);
  q_.AddResponse(AnswerTo(c));
  RunFor(200);
  const auto answers = EventsOf(Event::Answer);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].id, b);
  EXPECT_EQ(answers[0].answerCounter, b);
  EXPECT_EQ(answers[1].id, c);
  EXPECT_EQ(answers[1].answerCounter, c);
}

TEST_F(QueueTest, ClearDiscardsWithoutReportAndKeepsWhatComesAfter) {
  autoAnswer_ = false;
  Command();
  Command();
  RunFor(50);
  ASSERT_EQ(EventsOf(Event::Send).size(), 1u);  // the first waits for its answer
  // Clear drops both the command awaiting its answer and the queued one, and neither is reported
  // as a time-out.
  q_.Clear();
  autoAnswer_ = true;
  const uint32_t fresh = Command();
  RunFor(20000);
  EXPECT_TRUE(EventsOf(Event::Timeout).empty());
  auto sends = EventsOf(Event::Send);
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[1].id, fresh);

  // A held answer goes too: otherwise it would be taken for the next command.
  autoAnswer_ = false;
  q_.AddResponse(AnswerTo(99));
  RunFor(10);
  q_.Clear();
  autoAnswer_ = true;
  const uint32_t next = Command();
  RunFor(1000);
  const auto answers = EventsOf(Event::Answer);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].answerCounter, fresh);
  EXPECT_EQ(answers[1].answerCounter, next);
  EXPECT_EQ(q_.QueuedCount(), 0u);
  // Nothing stays queued and no held answer remains.
  EXPECT_EQ(q_.ResponseCount(), 0u);
}

TEST_F(QueueTest, DetachedEventsAreNotCalled) {
  // With the callbacks detached, the queue still sends, waits and times out; it just reports
  // nothing.
  q_.DetachEvents();
  Command();
  RunFor(6000);  // sent, never answered, timed out: all without a call
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(q_.QueuedCount(), 0u);
}

}  // namespace
}  // namespace zk
