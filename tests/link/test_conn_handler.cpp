// The receiver connection's packet handler, offline input and queue checks.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "conn_fixture.h"
#include "core/endian.h"
#include "dsp/data_buffer.h"
#include "link/zk2_commands.h"
#include "zk2_frames.h"

namespace zk {
namespace {

using test::Msg;
using M = TMessageType;

// Adds two static helpers to the connection fixture, one that reads a posted DSP stream back into
// its buffer kinds and one that builds a request set.
class ConnHandlerTest : public test::ConnFixture {
 protected:
  // The Dest of every record in a posted DSP stream, and their time stamps.
  static std::vector<int> Dests(const Msg& m, bool withSamples, std::vector<double>* stamps = nullptr) {
    std::vector<int> out;
    // readPostedStream walks the records and hands each one to the lambda; a bad stream fails the
    // test through r.ok but still returns the Dest values read before the failure.
    const auto r = readPostedStream(m.data.data(), m.data.size(), withSamples, [&](const TDataBuffer& b) {
      out.push_back(b.Dest);
      if (stamps) stamps->push_back(b.TimeStamp);
    });
    EXPECT_TRUE(r.ok) << r.error;
    return out;
  }
  // Each listed buffer sets one bit, so a buffer listed twice is still requested once.
  static TDestBufferSet Set(std::initializer_list<TDestBuffer> bs) {
    TDestBufferSet s;
    for (auto b : bs) s.set(b);
    return s;
  }
};

// Counts 40, 41, 43, 44 with fail counts 0, 0, 3, 3 give three texts. The first frame starts the
// count, 43 after 41 shows that 42 is missing, and the fail count changes only at 43, so 44 adds
// no text. All four frames are still posted.
TEST_F(ConnHandlerTest, CounterGapAndFailCountAreReportedAndEveryPacketIsPosted) {
  ConnectLive();
  struct F {
    uint32_t count;
    uint16_t fail;
  };
  std::vector<uint8_t> stream;
  for (const F f : {F{40, 0}, F{41, 0}, F{43, 3}, F{44, 3}})
    test::Append(stream, test::PacketFrame(zk2pt::RSQ, std::vector<uint8_t>(40, 1), f.count, 1200, f.fail));
  driver_.PushIncoming(stream);
  RunFor(100);
  const auto msgs = Take();
  EXPECT_EQ(DebugTexts(msgs),
            (std::vector<std::string>{"Starting Packet:40", "Packet Number:43, Expecting:42", "New Fail Count: 3"}));
  EXPECT_EQ(Of(msgs, M::mtPacket, zk2pt::RSQ).size(), 4u);
  const TFTDIInfo info = conn_->FTDIInfo();
  // The info keeps the last frame's values: count 44, fail count 3 and the voltage of 1200 passed
  // to every frame.
  EXPECT_EQ(+info.Counter, 44u);
  EXPECT_EQ(+info.LastFailCount, 3u);
  EXPECT_EQ(+info.Voltage, 1200);

  // A new connection starts counting afresh.
  conn_->Disconnect(TConnAStatus::stDisconnecting);
  RunFor(300);
  ASSERT_TRUE(conn_->Connect());
  RunFor(300);
  // Drops the messages of the reconnect so that only the new frame's texts are checked.
  Take();
  driver_.PushIncoming(test::PacketFrame(zk2pt::RSQ, std::vector<uint8_t>(40, 1), 7, 1200, 3));
  RunFor(100);
  EXPECT_EQ(DebugTexts(Take()), (std::vector<std::string>{"Starting Packet:7"}));
}

// Live sample types passed with a zero stamp take the fixture clock's time, and replay types keep
// their recorded stamp; every header in the statistics message must carry that one time.
TEST_F(ConnHandlerTest, SamplePacketsCarryTheArrivalOrTheRecordedTime) {
  ConnectOffline();
  conn_->ReqDSPSTATBuffers(kWindow, Set({dbANT_Raw, dbMPX_Raw, dbLRdi}));
  constexpr double kRecorded = 45123.75;
  struct Case {
    uint8_t cmd;
    double ts;
    double expected;
  };
  const auto iq = test::IQPayload();
  const auto mpx = test::MPXPayload();
  for (const Case c : {Case{zk2pt::IQ, 0, kNow}, Case{zk2pt::ReplayIQ, kRecorded, kRecorded},
                       Case{zk2pt::MPX, 0, kNow}, Case{zk2pt::ReplayMPX, kRecorded, kRecorded}}) {
    const auto& payload = (c.cmd == zk2pt::IQ || c.cmd == zk2pt::ReplayIQ) ? iq : mpx;
    conn_->PutData(c.cmd, payload.data(), int32_t(payload.size()), c.ts);
    RunFor(20);
    const auto msgs = Take();
    const auto stats = Of(msgs, M::mtCustom, kCustomDSPStatBuffers);
    ASSERT_EQ(stats.size(), 1u) << int(c.cmd);
    std::vector<double> stamps;
    EXPECT_EQ(Dests(stats[0], false, &stamps), (std::vector<int>{dbANT_Raw, dbMPX_Raw, dbLRdi}));
    for (double s : stamps) EXPECT_EQ(s, c.expected) << int(c.cmd);
    // The packet goes out with its own type, recorded ones included.
    EXPECT_EQ(Of(msgs, M::mtPacket, c.cmd).size(), 1u) << int(c.cmd);
  }
  // All four sample packets, live and replay, reached the engine.
  EXPECT_EQ(conn_->EnginePackets(), 4u);
}

// A receiver's RDS record carries no time of its own: it goes to the
// windows with its place in the stream, the samples the engine had taken
// before it (1625 a block, on either input), -1 before the first.
TEST_F(ConnHandlerTest, PacketsCarryTheSamplesTakenBeforeThem) {
  // Seven frames with one batch push: RDS, IQ, RDS, IQ, MPX, RDS, RDS. The four RDS records should
  // lie at -1, 1625, about 3 × 1625 and, with no samples between the last two, that same place
  // again.
  ConnectLive();
  std::vector<uint8_t> rds(16, 0);
  rds[2] = 0x02;
  const uint16_t order[] = {zk2pt::RDS, zk2pt::IQ, zk2pt::RDS, zk2pt::IQ, zk2pt::MPX, zk2pt::RDS, zk2pt::RDS};
  std::vector<uint8_t> stream;
  uint32_t count = 1;
  for (const uint16_t type : order) {
    const std::vector<uint8_t> payload = type == zk2pt::RDS  ? rds
                                         : type == zk2pt::IQ ? test::IQPayload()
                                                             : test::MPXPayload();
    test::Append(stream, test::PacketFrame(type, payload, count++));
  }
  driver_.PushIncoming(stream);
  RunFor(100);
  std::vector<int64_t> places;
  for (const Msg& m : Of(Take(), M::mtPacket, zk2pt::RDS)) places.push_back(m.position);
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0], -1);
  EXPECT_EQ(places[1], 1625);
  // The MPX block goes through a resampler, so the place may be off by up to two samples.
  EXPECT_NEAR(double(places[2]), 3 * 1625.0, 2.0);  // the MPX block through its resampler
  EXPECT_EQ(places[3], places[2]);
}

// A live connection fed one stream of frames: the places in the stream of
// the receiver's RDS records that came of it.
class RecordPlaces : public test::ConnFixture {
 public:
  struct F {
    uint16_t type;
    uint32_t count;
  };
  // testing::Test's TestBody is pure virtual, so this empty override lets a test build the rig
  // directly and build more than one per test.
  void TestBody() override {}
  // Connects live, sends all the frames in one push with the counts given, and returns the stream
  // places of the RDS records in order of arrival.
  std::vector<int64_t> Of(std::initializer_list<F> frames) {
    ConnectLive();
    std::vector<uint8_t> rds(16, 0);
    rds[2] = 0x02;
    std::vector<uint8_t> stream;
    for (const F f : frames)
      test::Append(stream, test::PacketFrame(f.type,
                                             f.type == zk2pt::RDS  ? rds
                                             : f.type == zk2pt::IQ ? test::IQPayload()
                                                                   : test::MPXPayload(),
                                             f.count));
    driver_.PushIncoming(stream);
    RunFor(100);
    std::vector<int64_t> places;
    // Qualified because this class's own Of hides the fixture's filter of the same name.
    for (const Msg& m : ConnFixture::Of(Take(), M::mtPacket, zk2pt::RDS)) places.push_back(m.position);
    return places;
  }
};

// Frames missing from the receiver's count were sent, and their signal took
// its time: the stream position moves on by a sample packet's samples (10 ms
// of the stereo decoder's input, 1625 samples, on either input) for every
// frame missing, before the frame that shows the gap is posted. A count that
// runs backwards (the receiver started anew) moves nothing, nor does a gap
// before the first sample packet (the stream has no place yet).
TEST(ConnLostFrames, FramesMissingFromTheCountMoveTheStreamOnByTheirSignal) {
  // Tracing the frames: R1 and R3 come before any sample packet, so both stay at -1 even though 2
  // is missing. Two sample packets then put R6 near 2 × 1625. Frames 7 to 11 are missing, so R12
  // lies exactly 5 × 1625 later. One more sample packet moves R14 on by about 1625. R15 and the
  // backwards count 3 leave the place as it is. That gives seven places.
  for (const uint16_t type : {zk2pt::IQ, zk2pt::MPX}) {
    SCOPED_TRACE(type == zk2pt::IQ ? "antenna" : "MPX input");
    RecordPlaces rig;
    constexpr uint16_t R = zk2pt::RDS;
    // Frames 2 and 7 to 11 never arrive; after frame 15 the count starts at 3 again.
    const auto places =
        rig.Of({{R, 1}, {R, 3}, {type, 4}, {type, 5}, {R, 6}, {R, 12}, {type, 13}, {R, 14}, {R, 15}, {R, 3}});
    ASSERT_EQ(places.size(), 7u);
    EXPECT_EQ(places[0], -1);
    EXPECT_EQ(places[1], -1);
    EXPECT_NEAR(double(places[2]), 2 * 1625.0, 2.0);
    EXPECT_EQ(places[3] - places[2], 5 * 1625);
    EXPECT_NEAR(double(places[4] - places[3]), 1625.0, 2.0);
    EXPECT_EQ(places[5], places[4]);
    EXPECT_EQ(places[6], places[5]);
  }
}

// kOther listens only for the sample-buffer sub-id, so the statistics message for its own request
// is read from kWindow below.
TEST_F(ConnHandlerTest, TwoWindowsGetTheUnionOfTheirRequestsInBufferOrder) {
  constexpr ListenerHandle kOther = 9;
  poster_.AddTarget(kOther);
  conn_->AddWindowListener(kOther, MessageSet({M::mtCustom}), {}, {kCustomDSPBuffers});
  ConnectOffline();
  conn_->ReqDSPBuffers(kWindow, Set({dbLRdi}));
  conn_->ReqDSPBuffers(kOther, Set({dbDmphR, dbDmphL}));
  conn_->ReqDSPSTATBuffers(kOther, Set({dbDummy, dbLoudness}));
  // One entry per window that made requests; the statistics request of kOther joins its existing
  // entry.
  EXPECT_EQ(conn_->DSPListenerCount(), 2u);
  const auto iq = test::IQPayload();
  for (int i = 0; i < 2; ++i) conn_->PutData(zk2pt::IQ, iq.data(), int32_t(iq.size()), 0);
  RunFor(20);
  for (ListenerHandle w : {kWindow, kOther}) {
    const auto got = Of(Take(w), M::mtCustom, kCustomDSPBuffers);
    ASSERT_EQ(got.size(), 2u) << w;
    // dbDmphR was requested before dbDmphL, yet both windows get the union in this fixed order,
    // whatever the request order or the window.
    for (const auto& m : got) EXPECT_EQ(Dests(m, true), (std::vector<int>{dbDmphL, dbDmphR, dbLRdi})) << w;
  }
  // Headers only: dbDummy is never posted.
  conn_->PutData(zk2pt::IQ, iq.data(), int32_t(iq.size()), 0);
  RunFor(20);
  const auto stat = Of(Take(), M::mtCustom, kCustomDSPStatBuffers);
  ASSERT_EQ(stat.size(), 1u);
  // dbDummy is requested but never posted, so only dbLoudness comes out.
  EXPECT_EQ(Dests(stat[0], false), (std::vector<int>{dbLoudness}));
}

TEST_F(ConnHandlerTest, WithoutRequestsEverySamplePacketStillPostsEmptyDSPMessages) {
  ConnectOffline();
  conn_->ReqDSPBuffers(kWindow, Set({dbLRdi}));
  // Clearing a window's request keeps its listener entry, and the union becomes empty.
  conn_->ReqDSPBuffers(kWindow, {});  // the window stops; its entry stays
  EXPECT_EQ(conn_->DSPListenerCount(), 1u);
  EXPECT_TRUE(conn_->GetRequestDSPBuffers().none());
  const auto iq = test::IQPayload();
  const auto mpx = test::MPXPayload();
  conn_->PutData(zk2pt::IQ, iq.data(), int32_t(iq.size()), 0);
  conn_->PutData(zk2pt::MPX, mpx.data(), int32_t(mpx.size()), 0);
  // Forty bytes of the IQ payload sent as RSQ, so exactly two of each DSP message are expected,
  // from the IQ and MPX packets only.
  conn_->PutData(zk2pt::RSQ, iq.data(), 40, 0);  // not a sample packet
  RunFor(20);
  const auto msgs = Take();
  for (int32_t sub : {kCustomDSPBuffers, kCustomDSPStatBuffers}) {
    const auto got = Of(msgs, M::mtCustom, sub);
    ASSERT_EQ(got.size(), 2u) << sub;
    for (const auto& m : got) EXPECT_TRUE(m.data.empty()) << sub;
  }
}

TEST_F(ConnHandlerTest, OfflineDropsDeviceCommandsAndReportsMarkers) {
  ConnectOffline();
  // Going offline opens no device.
  EXPECT_EQ(driver_.CallCount(ftdi::Call::OpenBySerialNumber), 0);  // no device touched
  conn_->AddCQCommand(zk2cmd::Simple(zk2op::DeviceInfo), kCQExpectAnswer);
  // An offline command that expects an answer is not queued; either no queue exists or it stays
  // empty.
  EXPECT_TRUE(!conn_->HasCQA() || conn_->CQA().QueuedCount() == 0);
  conn_->AddCQSysCommand(1);
  RunFor(300);
  const auto sys = Of(Take(), M::mtSystem, 1);
  EXPECT_EQ(sys.size(), 1u);
  // SendCommand reports success offline, yet nothing reaches the driver and the connection stays
  // up.
  EXPECT_TRUE(conn_->SendCommand(reinterpret_cast<const uint8_t*>("x"), 1));
  RunFor(50);
  EXPECT_TRUE(driver_.Written().empty());
  EXPECT_EQ(conn_->GetConnected(), TConnAStatus::stConnected);
}

TEST_F(ConnHandlerTest, PutDataFrameSizes) {
  const std::vector<uint8_t> data(100, 0x5A);
  // Live, PutData leaves nothing for the offline reader.
  conn_->PutData(zk2pt::RSQ, data.data(), 100, 0);  // ignored while live
  EXPECT_EQ(conn_->OfflineBytesWaiting(), 0u);
  conn_->SetOffLine(true);
  struct Case {
    int32_t size;
    double ts;
    size_t frame;
    uint16_t len;
  };
  uint32_t expectedCount = 0;
  // The three cases fit a frame 20 bytes longer than Len, with the payload at byte 16. A nonzero
  // stamp adds 8 bytes in front of the payload, so 100 bytes become Len 108 and a frame of 128. An
  // empty payload still gives a 20-byte frame.
  for (const Case c : {Case{100, 0, 120, 100}, Case{100, 45000.5, 128, 108}, Case{0, 0, 20, 0}}) {
    conn_->PutData(zk2pt::ReplayRSQ, data.data(), c.size, c.ts);
    std::vector<uint8_t> out;
    size_t got = 0;
    int delay = 5;
    ASSERT_EQ(conn_->DoRead(out, got, delay), TConnAStatus::stConnected);
    ASSERT_EQ(got, c.frame) << c.size;
    const auto h = DecodePacketHeader({out.data(), got});
    ASSERT_TRUE(h) << c.size;
    EXPECT_EQ(h->Len, c.len);
    EXPECT_EQ(h->Type, zk2pt::ReplayRSQ);
    // Offline frames are counted 0, 1, 2 in the order of PutData, with no voltage and no fail
    // count.
    EXPECT_EQ(h->Count, expectedCount++);
    EXPECT_EQ(h->Voltage, 0);
    EXPECT_EQ(h->FailCount, 0);
    if (c.ts != 0) {
      EXPECT_EQ(readLE<double>(out.data() + 16), c.ts);
    }
    EXPECT_EQ(conn_->OfflineBytesWaiting(), 0u);
  }
  // A payload the 16-bit length cannot describe is refused, not cut.
  const std::vector<uint8_t> huge(70000);
  conn_->PutData(zk2pt::IQ, huge.data(), int32_t(huge.size()), 0);
  EXPECT_EQ(conn_->OfflineBytesWaiting(), 0u);
  std::vector<uint8_t> out;
  // got starts nonzero so that the check shows DoRead wrote zero into it.
  size_t got = 1;
  int delay = 5;
  EXPECT_EQ(conn_->DoRead(out, got, delay), TConnAStatus::stConnected);
  EXPECT_EQ(got, 0u);
}

TEST_F(ConnHandlerTest, OffLineRestoresDisconnectInactive) {
  for (bool before : {true, false}) {
    conn_->SetDisconnectInactive(before);
    conn_->SetOffLine(true);
    // Setting offline a second time must not save the forced false as the value to restore.
    conn_->SetOffLine(true);  // the same value again changes nothing
    EXPECT_FALSE(conn_->GetDisconnectInactive()) << before;
    conn_->SetOffLine(false);
    EXPECT_EQ(conn_->GetDisconnectInactive(), before);
    conn_->SetOffLine(false);
    EXPECT_EQ(conn_->GetDisconnectInactive(), before);
  }
}

TEST_F(ConnHandlerTest, AnswerCheckTexts) {
  TPAZK2 pa;
  // Six commands use up counters 1 to 6, so the Tune request gets counter 7.
  for (int i = 0; i < 6; ++i) pa.FormatCommand(zk2cmd::Simple(0));  // the next command gets counter 7
  TCQCommand req;
  req.Data = pa.FormatCommand(zk2cmd::Tune(9850));  // opcode 0x11
  struct Case {
    const char* name;
    uint32_t counter, opcode, status;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"good", 7, 0x11, 0, {}},
      {"status", 7, 0x11, 5, {"Response Fail:Not OK"}},
      {"opcode", 7, 0x12, 0, {"Response Fail:ASK CMD differs - expect 17, received 18"}},
      {"counter", 6, 0x11, 0, {"Response Fail:ASK PID differs - expect 7, received 6"}},
      {"all three: the last set wins", 6, 0x12, 1, {"Response Fail:ASK PID differs - expect 7, received 6"}},
      {"start refused", 7, 128, 301,
       {"Response Fail:ASK CMD differs - expect 17, received 128", "Unable to Start [301]"}},
  };
  for (const auto& c : cases) {
    TCQCommand resp;
    resp.Data = test::PacketFrame(zk2pt::Answer, EncodeAnswer(c.counter, c.opcode, c.status, {}));
    // The check runs directly here, outside any queue, and posts its texts to the fixture's
    // window.
    conn_->CheckAnswerAsync(*conn_, req, &resp);
    EXPECT_EQ(DebugTexts(Take()), c.texts) << c.name;
  }
  // An answer too short to hold its header is reported, never read past.
  TCQCommand shortResp;
  shortResp.Data = test::PacketFrame(zk2pt::Answer, {1, 2, 3});
  conn_->CheckAnswerAsync(*conn_, req, &shortResp);
  const auto texts = DebugTexts(Take());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Response Fail:", 0), 0u);
  conn_->CheckAnswerAsync(*conn_, req, nullptr);  // no answer: nothing to check
  EXPECT_TRUE(Take().empty());
}

// An answer with counter 2 to command 1 is reported as a PID mismatch, yet the answer frame is
// still posted as a packet.
TEST_F(ConnHandlerTest, FailedAnswerIsStillDeliveredAndSilenceTimesOut) {
  ConnectLive();
  conn_->AddCQCommand(zk2cmd::Simple(zk2op::DeviceInfo), kCQExpectAnswer);  // counter 1
  RunFor(50);
  const auto sent = driver_.Written();
  ASSERT_EQ(CommandFrameCounter(sent), 1u);
  driver_.PushIncoming(test::PacketFrame(zk2pt::Answer, EncodeAnswer(2, 0, 0, {}), 1));
  RunFor(150);
  auto msgs = Take();
  EXPECT_EQ(DebugTexts(msgs), (std::vector<std::string>{"Starting Packet:1",
                                                        "Response Fail:ASK PID differs - expect 1, received 2"}));
  EXPECT_EQ(Of(msgs, M::mtPacket, zk2pt::Answer).size(), 1u);

  // A command without an answer: after the queue's time-out its frame is posted.
  conn_->AddCQCommand(zk2cmd::Tune(9850), kCQExpectAnswer);
  RunFor(100);
  const auto all = driver_.Written();
  // Only the bytes written after the first command, which should be the Tune frame.
  const std::vector<uint8_t> frame(all.begin() + sent.size(), all.end());
  ASSERT_EQ(CommandFrameOpcode(frame), zk2op::Tune);
  // Five seconds of silence would otherwise count as inactivity.
  conn_->SetDisconnectInactive(false);
  RunFor(5000);
  const auto timeouts = Of(Take(), M::mtSystem, kSysCommandTimeout);
  ASSERT_EQ(timeouts.size(), 1u);
  // The time-out message carries the whole command frame that went unanswered.
  EXPECT_EQ(timeouts[0].data, frame);
}

TEST_F(ConnHandlerTest, AudioIsHandedOverWhilePlayingOnBothInputs) {
  test::FakeAudioOutput audio;
  test::FakeWatermarkPool pool;
  audio.stats.OutSR = 48000;
  audio.stats.BufferUnsent = 9600;
  // Statistics values that the output reports; they should reach the connection info after any
  // packet.
  audio.stats.StretchFactor = 0.2954;
  conn_->SetDSRA(&audio);
  conn_->SetACRDP(&pool);
  ConnectOffline();
  const auto iq = test::IQPayload();
  const auto mpx = test::MPXPayload();
  struct Case {
    uint8_t cmd;
    bool active;
  };
  for (const Case c : {Case{zk2pt::IQ, false}, Case{zk2pt::IQ, true}, Case{zk2pt::MPX, false}, Case{zk2pt::MPX, true}}) {
    audio.active = c.active;
    audio.written.clear();
    audio.inRates.clear();
    audio.copiedTo.clear();
    pool.sizes.clear();
    const auto& payload = c.cmd == zk2pt::IQ ? iq : mpx;
    conn_->PutData(c.cmd, payload.data(), int32_t(payload.size()), 0);
    RunFor(20);
    Take();
    const std::string name = std::to_string(c.cmd) + (c.active ? " active" : " idle");
    // The watermark pool always gets the play source, float32 stereo.
    ASSERT_EQ(pool.sizes.size(), 1u) << name;
    // Play source as float32 stereo is 8 bytes a frame; 1625 frames × 8 = 13000.
    EXPECT_EQ(pool.sizes[0] % 8, 0) << name;
    EXPECT_NEAR(pool.sizes[0], 13000, 1500) << name;  // the MPX resampler starts a little short
    if (!c.active) {
      EXPECT_TRUE(audio.written.empty()) << name;
      continue;
    }
    ASSERT_EQ(audio.written.size(), 1u) << name;
    EXPECT_EQ(audio.written[0], pool.sizes[0]) << name;
    // frames x 100: every packet is 10 ms.
    EXPECT_EQ(audio.inRates, (std::vector<uint32_t>{uint32_t(audio.written[0] / 8 * 100)})) << name;
    EXPECT_EQ(audio.copiedTo, (std::vector<int>{dbSampleRateConv})) << name;
    // InSamples counts float values, 4 bytes each, so it is half the frame count × 8 / 4.
    EXPECT_EQ(+conn_->FTDIInfo().InSamples, audio.written[0] / 4) << name;
  }
  EXPECT_TRUE(audio.played);
  // The output's statistics are copied after every packet, whatever its type.
  audio.stats.BufferCount = 11;
  // An RSQ packet with no samples still copies the output's statistics, BufferCount 11 included.
  conn_->PutData(zk2pt::RSQ, iq.data(), 40, 0);
  RunFor(20);
  const TFTDIInfo info = conn_->FTDIInfo();
  EXPECT_EQ(+info.OutSR, 48000u);
  EXPECT_EQ(+info.BufferUnsent, 9600u);
  EXPECT_EQ(+info.BufferCount, 11u);
  EXPECT_DOUBLE_EQ(+info.StretchFactor, 0.2954);
  conn_->SetDSRA(nullptr);
  conn_->SetACRDP(nullptr);
}

TEST_F(ConnHandlerTest, OneShotSettingsAreConsumedByTheNextPacket) {
  ConnectOffline();
  TFTDIConfig cfg = conn_->Config();
  cfg.SetCoeff = fpCompensate;
  cfg.Coeff = {0.5f};
  cfg.resetLoudness = true;
  cfg.IFBandwidth = ifbw100;
  const std::vector<float> initial = conn_->GetCoeff(fpCompensate);
  conn_->SetConfig(cfg);
  // SetConfig only stores the one-shot coefficients; the engine takes them with the next packet.
  EXPECT_EQ(conn_->GetCoeff(fpCompensate), initial);  // not before a packet
  const auto iq = test::IQPayload();
  conn_->PutData(zk2pt::IQ, iq.data(), int32_t(iq.size()), 0);
  RunFor(20);
  const TFTDIConfig after = conn_->Config();
  // After that packet the one-shot fields are back to their cleared values.
  EXPECT_EQ(after.SetCoeff, fpDummy);
  EXPECT_TRUE(after.Coeff.empty());
  EXPECT_FALSE(after.resetLoudness);
  EXPECT_EQ(after.IFBandwidth, ifbw100);  // persistent fields stay
  EXPECT_EQ(conn_->GetCoeff(fpCompensate), std::vector<float>{0.5f});
  EXPECT_EQ(conn_->DSPE().IFBW(), ifbw100);
  // The delays are the engine's, whatever was written.
  EXPECT_EQ(after.Delay15, conn_->DSPE().Delay15());
  EXPECT_EQ(after.Delay2353, conn_->DSPE().Delay2353());
  // SetCoeff outside the config applies at once, with no packet needed.
  EXPECT_TRUE(conn_->GetCoeff(fpDummy).empty());
  conn_->SetCoeff(fpCompensate, {0.25f, 0.25f});
  EXPECT_EQ(conn_->GetCoeff(fpCompensate), (std::vector<float>{0.25f, 0.25f}));
}

TEST_F(ConnHandlerTest, ReplayPacketShorterThanItsStampIsDropped) {
  ConnectOffline();
  const uint8_t four[4] = {1, 2, 3, 4};
  // Four bytes cannot hold the 8-byte stamp at the start of a replay payload.
  for (uint8_t cmd : {zk2pt::ReplayIQ, zk2pt::ReplayMPX, zk2pt::ReplayRSQ}) {
    conn_->PutData(cmd, four, 4, 0);
    RunFor(20);
    auto texts = DebugTexts(Take());
    // The count's start text may come with the first frame; only the drop text is checked.
    std::erase_if(texts, [](const std::string& t) { return t.starts_with("Starting Packet:"); });
    ASSERT_EQ(texts.size(), 1u) << int(cmd);
    EXPECT_EQ(texts[0].rfind("Replay packet dropped:", 0), 0u) << texts[0];
  }
  // None of the dropped packets reached the engine.
  EXPECT_EQ(conn_->EnginePackets(), 0u);
}

TEST_F(ConnHandlerTest, StatisticsRecordIsLinkedIntoTheInfoMessage) {
  ConnectOffline();
  conn_->PutData(zk2pt::RSQ, "abcd", 4, 0);
  RunFor(20);
  const auto infos = Of(Take(), M::mtInfo, 0);
  ASSERT_FALSE(infos.empty());
  TCCAInfo info;
  // The info message carries a TCCAInfo whose CustomInfo holds the address of the connection's
  // live TFTDIInfo, copied here while the connection still exists.
  ASSERT_EQ(infos.back().data.size(), sizeof info);
  std::memcpy(&info, infos.back().data.data(), sizeof info);
  EXPECT_NE(+info.CustomInfo, 0u);
  TFTDIInfo live;
  std::memcpy(&live, reinterpret_cast<const void*>(info.CustomInfo), sizeof live);
  EXPECT_EQ(+live.Counter, +conn_->FTDIInfo().Counter);
}

// The GUI thread changes settings, requests and the engine state while
// packets flow; the listener lock keeps the engine to one thread at a time.
TEST_F(ConnHandlerTest, SettingsAndRequestsFromAnotherThreadWhilePacketsFlow) {
  ConnectOffline();
  std::atomic<bool> stop{false};
  std::thread gui([&] {
    int i = 0;
    while (!stop.load()) {
      TFTDIConfig c = conn_->Config();
      c.PlayMono = (i & 1) != 0;
      c.resetLoudness = (i % 7) == 0;
      conn_->SetConfig(c);
      conn_->ReqDSPBuffers(kWindow, (i & 2) ? Set({dbLRdi, dbMPX_Raw}) : TDestBufferSet{});
      // Handles 100, 101 and 102 each add a listener entry, so with kWindow there are four entries
      // at the end.
      conn_->ReqDSPSTATBuffers(100 + (i % 3), Set({dbLoudness}));
      if (i % 5 == 0) conn_->ResetDSPE();
      if (i % 11 == 0) conn_->SetCoeff(fpCompensate, {1.0f});
      (void)conn_->GetCoeff(fpCompensate);
      (void)conn_->FTDIInfo();
      ++i;
      std::this_thread::yield();
    }
  });
  const auto iq = test::IQPayload();
  const auto mpx = test::MPXPayload();
  for (int k = 0; k < 30; ++k) {
    conn_->PutData(zk2pt::IQ, iq.data(), int32_t(iq.size()), 0);
    conn_->PutData(zk2pt::MPX, mpx.data(), int32_t(mpx.size()), 0);
    RunFor(10);
    Take();
  }
  stop.store(true);
  gui.join();
  // Thirty rounds of one IQ and one MPX packet: every one reached the engine despite the other
  // thread.
  EXPECT_EQ(conn_->EnginePackets(), 60u);
  EXPECT_EQ(conn_->DSPListenerCount(), 4u);
}

}  // namespace
}  // namespace zk
