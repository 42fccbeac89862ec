/*
 * Drives TconnAFTDI, the FTDI receiver connection, against a scripted driver and a manual clock,
 * and checks the statuses it reports, when each comes, and what it writes and posts. The fixture
 * wires the connection to the driver, the ZK2 automaton and a fake poster. It records every async
 * status with its virtual time under a mutex, because that callback runs on the connection's
 * thread. Most tests call Start before Connect so the thread sits in its idle loop, then advance
 * time with RunFor, which hands test::RunUntil the connection's waiter and, when one exists, the
 * command queue's. ReadBatching and ReadBufferGivenBack instead call DoConnect and DoRead on the
 * test thread with no loop running.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <random>
#include <thread>

#include "core/endian.h"
#include "fake_poster.h"
#include "link/usb_transport.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "platform/ftdi/scripted_driver.h"
#include "virtual_time.h"
#include "zk2_frames.h"

namespace zk {
namespace {

using S = TConnAStatus;
using ftdi::Call;
using Statuses = std::vector<S>;

class ConnectionTest : public ::testing::Test {
 protected:
  // The clock starts at 1000 ms, and the times recorded by the status callback are absolute
  // readings of it.
  ConnectionTest() : clock_(1000) {
    conn_ = std::make_unique<TconnAFTDI>(driver_, false, clock_);
    conn_->SetVID(ftdi::kReceiverVid);
    conn_->SetPID(ftdi::kReceiverPid);
    conn_->SetPA(std::make_unique<TPAZK2>());
    // This runs on the connection's thread, so the mutex keeps statuses_ and times_ in step with
    // each other and with the test thread's reads.
    conn_->SetOnAsyncStatus([this](TCustomConnectionA&, S s) {
      std::lock_guard lk(m_);
      statuses_.push_back(s);
      times_.push_back(clock_.nowMs());
    });
    // Counts answer time-outs of queued commands; QueuedCommandIsDiscardedByANewConnection expects
    // none.
    conn_->SetOnAsyncCQTimeout([this](TCustomConnectionA&, TCQCommand&, const TCQCommand*) { ++timeouts_; });
    conn_->SetPoster(&poster_);
    poster_.AddTarget(kWindow);
  }
  // Shuts the connection down while the fields its callbacks use are still alive.
  ~ConnectionTest() override { conn_->Shutdown(); }

  void AddReceiver(const std::string& serial = "RX1") {
    ftdi::DeviceInfoNode n;
    n.ID = ftdi::kReceiverId;
    n.SerialNumber = serial;
    driver_.AddDevice(n, {"maker", "MK", "FM receiver", serial});
  }
  void Start() {
    conn_->Start();
    RunFor(0);  // the thread sits in its idle loop
  }
  void RunUntil(int64_t ms) {
    std::vector<TWorkerWait*> ws{&conn_->Waiter()};
    // HasCQA guards the call to CQA(), so the queue's waiter is added only when there is a queue.
    if (conn_->HasCQA()) ws.push_back(&conn_->CQA().Waiter());
    test::RunUntil(clock_, ws, ms);
  }
  void RunFor(int64_t ms) { RunUntil(clock_.nowMs() + ms); }
  // Swaps the list out, so each call returns just the statuses since the previous call; times_ is
  // left whole, so an index into Times() counts from the very first status.
  Statuses TakeStatuses() {
    std::lock_guard lk(m_);
    Statuses s;
    s.swap(statuses_);
    return s;
  }
  std::vector<int64_t> Times() {
    std::lock_guard lk(m_);
    return times_;
  }
  void ConnectNow() {
    AddReceiver();
    Start();
    ASSERT_TRUE(conn_->Connect());
    RunFor(200);  // the idle loop notices within 100 ms
    // The first stConnecting comes from Connect on the test thread, the second from the connect
    // attempt on the connection's thread.
    ASSERT_EQ(TakeStatuses(), (Statuses{S::stConnecting, S::stConnecting, S::stConnected}));
  }

  static constexpr ListenerHandle kWindow = 7;
  ManualClock clock_;
  ftdi::ScriptedDriver driver_;
  test::FakePoster poster_;
  std::unique_ptr<TconnAFTDI> conn_;
  std::mutex m_;
  Statuses statuses_;
  std::vector<int64_t> times_;
  std::atomic<int> timeouts_{0};
};

TEST_F(ConnectionTest, NamesVersionAndThreadName) {
  EXPECT_EQ(conn_->Name(), "ConnA_FTDI_Client_");
  EXPECT_EQ(conn_->Ver(), 0x102u);
  EXPECT_EQ(conn_->ThreadName(), "ConnA_FTDI_Client_:102");
  EXPECT_EQ(conn_->GetConnected(), S::stDisconnected);
}

// No receiver is added, so every attempt fails. The first stConnecting comes from Connect itself
// and the next six from the attempts, after which the loop gives up with the five closing
// statuses.
TEST_F(ConnectionTest, NoDeviceSixAttemptsThenGivesUp) {
  Start();
  ASSERT_TRUE(conn_->Connect());
  RunFor(20000);
  const Statuses expected = {S::stConnecting, S::stConnecting, S::stConnecting, S::stConnecting, S::stConnecting,
                             S::stConnecting, S::stConnecting, S::stUnableToConnect, S::stConnectTimeout,
                             S::stNotConnected, S::stDisconnecting, S::stDisconnected};
  EXPECT_EQ(TakeStatuses(), expected);
  const auto t = Times();
  // Index 1 is the first attempt, so these are the gaps between attempts two to six, each 1200 ms
  // of virtual time; 20000 ms leaves room for all six plus the closing steps.
  for (size_t i = 2; i <= 6; ++i) EXPECT_EQ(t[i] - t[i - 1], 1200) << i;  // pause, idle pause, wait in the attempt
  EXPECT_EQ(conn_->GetConnected(), S::stDisconnected);
}

TEST_F(ConnectionTest, ConnectRefusals) {
  Start();
  struct Case {
    const char* name;
    uint16_t vid, pid;
    int device;
  };
  // Each case leaves one field invalid. Connect refuses at once on the calling thread, so the
  // statuses can be taken with no RunFor.
  for (const Case& c : {Case{"no vendor id", 0, 0x6015, 0}, Case{"no product id", 0x0403, 0, 0},
                        Case{"no device number", 0x0403, 0x6015, -1}}) {
    conn_->SetVID(c.vid);
    conn_->SetPID(c.pid);
    conn_->SetDeviceNumber(c.device);
    EXPECT_FALSE(conn_->Connect()) << c.name;
    EXPECT_EQ(TakeStatuses(), (Statuses{S::stConnecting, S::stInvalidConnectionParams})) << c.name;
  }
  // Valid parameters are restored; with no receiver present Connect is still accepted, since only
  // the attempts look for a device.
  conn_->SetVID(0x0403);
  conn_->SetPID(0x6015);
  conn_->SetDeviceNumber(0);
  EXPECT_TRUE(conn_->Connect());
  EXPECT_FALSE(conn_->Connect());  // attempts pending
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stConnecting, S::stAlreadyConnected}));
}

TEST_F(ConnectionTest, ConnectForgetsEarlierMessageDrops) {
  Start();
  conn_->AddWindowListener(kWindow, MessageSet({TMessageType::mtDebugMessage}), {}, {});
  // A 10-byte limit against a 64-byte text: the first message still goes in, and the second is
  // refused and counted as discarded.
  conn_->Messages().SetMemoryLimit(10);
  const std::string text(64, 'x');
  conn_->AddMessage(text);  // held by the window: over the limit now
  EXPECT_FALSE(conn_->AddMessage(text));
  EXPECT_EQ(conn_->Messages().Info().mdiscarded, 1);
  conn_->Messages().SetMemoryLimit(kMessageMemoryLimit);
  // The limit is restored first; Connect then sets both the discard count and the discard-error
  // counter back to zero.
  conn_->Connect();
  EXPECT_EQ(conn_->Messages().Info().mdiscarded, 0);
  EXPECT_EQ(conn_->Messages().Info().mdiscarderrorsent, 0.0);
}

TEST_F(ConnectionTest, DisconnectWhileNotConnected) {
  Start();
  RunFor(10);
  // No connection exists, yet Disconnect still runs the closing steps and ends with
  // stDisconnected.
  conn_->Disconnect(S::stDisconnecting);
  RunFor(200);
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stNotConnected, S::stDisconnecting, S::stNotConnected, S::stDisconnecting,
                                      S::stDisconnected}));
}

TEST_F(ConnectionTest, ConnectConfiguresTheDriverAndDisconnectCloses) {
  ConnectNow();
  // LastConfig holds the settings the connection gave the driver when it opened the receiver.
  const auto cfg = driver_.LastConfig();
  EXPECT_EQ(cfg.InTransferSize, 4096u);
  EXPECT_EQ(cfg.OutTransferSize, 4096u);
  EXPECT_EQ(cfg.Flow, ftdi::FlowControl::None);
  EXPECT_EQ(cfg.Latency, 5);
  EXPECT_EQ(cfg.ReadTimeout, 100u);
  EXPECT_EQ(cfg.WriteTimeout, 100u);
  // The serial number and manufacturer ID come from the descriptor that AddReceiver registered.
  EXPECT_EQ(conn_->SerialNumber(), "RX1");
  EXPECT_EQ(conn_->ManufacturerID(), "MK");
  EXPECT_EQ(conn_->GetConnected(), S::stConnected);
  EXPECT_FALSE(conn_->Connect());
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stAlreadyConnected}));

  driver_.FailNext(Call::Close, ftdi::kIoError);  // the close result is reported
  conn_->Disconnect(S::stDisconnecting);
  RunFor(10);
  // The failed close shows as stError between stDisconnecting and stDisconnected.
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stDisconnecting, S::stError, S::stDisconnected}));
  // A plain disconnect does not cycle the port, unlike the write failure below.
  EXPECT_EQ(driver_.CallCount(Call::CyclePort), 0);
}

TEST_F(ConnectionTest, OpenFailureGivesUpAtOnce) {
  AddReceiver();
  // Only this one open fails, yet the sequence holds a single attempt. No retry follows, unlike
  // the six attempts made when no device is present.
  driver_.FailNext(Call::OpenBySerialNumber, ftdi::kDeviceNotOpened);
  Start();
  conn_->Connect();
  RunFor(5000);
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stConnecting, S::stConnecting, S::stUnableToConnect, S::stUnableToConnect,
                                      S::stNotConnected, S::stDisconnecting, S::stDisconnected}));
}

TEST_F(ConnectionTest, SilenceEndsTheConnectionAfterTheNoDataTimeout) {
  ConnectNow();
  // Times() keeps every status, so back() is the time of stConnected.
  const int64_t connectedAt = Times().back();
  // At 20 ms short of the 5000 ms no-data timeout, nothing has been reported yet.
  RunUntil(connectedAt + 4980);
  EXPECT_TRUE(TakeStatuses().empty());
  RunFor(100);
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stReadTimeout, S::stDisconnecting, S::stDisconnected}));
  const auto t = Times();
  // t.size() - 3 picks stReadTimeout, the first of the three new statuses. It must land within 20
  // ms after the 5000 ms mark.
  EXPECT_GE(t[t.size() - 3] - connectedAt, 5000);
  EXPECT_LT(t[t.size() - 3] - connectedAt, 5000 + 20);
}

TEST_F(ConnectionTest, ReadFailureDisconnects) {
  ConnectNow();
  // Every queue-status poll now fails, so the loop's next read ends the connection.
  driver_.FailAlways(Call::GetQueueStatus, ftdi::kIoError);
  RunFor(20);
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stDisconnectedFromDevice, S::stDisconnecting, S::stDisconnected}));
}

TEST_F(ConnectionTest, WriteFailureResetsTheDeviceWithAPortCycle) {
  // With buffered send, SendCommand only stores the bytes. It returns true, and the failure
  // surfaces later on the connection thread's flush.
  conn_->SetBufferedSend(true);
  ConnectNow();
  driver_.FailNext(Call::Write, ftdi::kIoError);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_TRUE(conn_->SendCommand(bytes, 3));
  RunFor(20);
  EXPECT_EQ(TakeStatuses(), (Statuses{S::stError, S::stDisconnected, S::stDisconnecting, S::stDisconnected}));
  // The write failure resets the device with exactly one port cycle and leaves the driver closed.
  EXPECT_EQ(driver_.CallCount(Call::CyclePort), 1);
  EXPECT_FALSE(driver_.IsOpen());
  EXPECT_FALSE(conn_->SendCommand(bytes, 3));  // not connected
  EXPECT_EQ(driver_.Written(), (std::vector<uint8_t>{1, 2, 3}));  // the closing flush wrote them
}

TEST_F(ConnectionTest, WritesThatKeepFailingEndInOneDisconnect) {
  conn_->SetBufferedSend(true);
  ConnectNow();
  // Every write fails from here on, including the flush made while closing.
  driver_.FailAlways(Call::Write, ftdi::kIoError);
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_TRUE(conn_->SendCommand(bytes, 3));
  RunFor(2000);
  // The closing sequence's last flush fails too; it is still one disconnect.
  EXPECT_EQ(TakeStatuses(),
            (Statuses{S::stError, S::stDisconnected, S::stError, S::stDisconnecting, S::stDisconnected}));
  // Despite two stError reports, the port is cycled only once.
  EXPECT_EQ(driver_.CallCount(Call::CyclePort), 1);
}

TEST_F(ConnectionTest, SendCommandDirectAndBuffered) {
  ConnectNow();
  const uint8_t bytes[] = {9, 8, 7};
  // A zero-length command is refused.
  EXPECT_FALSE(conn_->SendCommand(bytes, 0));
  EXPECT_TRUE(conn_->SendCommand(bytes, 3));  // unbuffered: written at once
  EXPECT_EQ(driver_.Written(), (std::vector<uint8_t>{9, 8, 7}));
  conn_->SetBufferedSend(true);
  // Only two of the three bytes are buffered; the driver holds just the three direct bytes until
  // the thread flushes.
  EXPECT_TRUE(conn_->SendCommand(bytes, 2));
  EXPECT_EQ(driver_.Written().size(), 3u);
  RunFor(20);  // the connection thread flushes
  EXPECT_EQ(driver_.Written(), (std::vector<uint8_t>{9, 8, 7, 9, 8}));
}

TEST_F(ConnectionTest, DirectSendCarriesOnAfterShortWritesAndGivesUpOnAStalledDevice) {
  ConnectNow();
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  const int before = driver_.CallCount(Call::Write);
  driver_.LimitWrites(2);  // each write times out after two bytes
  EXPECT_TRUE(conn_->SendCommand(bytes, 5));
  EXPECT_EQ(driver_.Written(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  // Five bytes at two per write take three writes: 2, 2 and 1.
  EXPECT_EQ(driver_.CallCount(Call::Write), before + 3);

  driver_.LimitWrites(0);  // the device stopped reading
  EXPECT_FALSE(conn_->SendCommand(bytes, 5));
  // With no progress at all, SendCommand stops after kMaxStalledWrites writes and returns false.
  EXPECT_EQ(driver_.CallCount(Call::Write), before + 3 + TconnAFTDI::kMaxStalledWrites);
  RunFor(20);
  const Statuses st = TakeStatuses();
  ASSERT_FALSE(st.empty());
  // The stalled send is reported as stError on the connection thread, and the port is cycled once.
  EXPECT_EQ(st.front(), S::stError);
  EXPECT_EQ(driver_.CallCount(Call::CyclePort), 1);
}

TEST_F(ConnectionTest, QueuedCommandIsDiscardedByANewConnection) {
  Start();
  conn_->AddCQCommand(zk2cmd::Simple(zk2op::DeviceInfo), kCQExpectAnswer);  // refused: not connected
  RunFor(500);
  AddReceiver();
  // Keeps the silent link open past the 5000 ms no-data timeout that
  // SilenceEndsTheConnectionAfterTheNoDataTimeout shows, so the 6000 ms run below still ends
  // connected.
  conn_->SetDisconnectInactive(false);
  conn_->Connect();
  RunFor(6000);  // past the refused command's answer time-out
  EXPECT_EQ(conn_->GetConnected(), S::stConnected);
  // The refused command never reaches the driver and raises no time-out, so the new connection
  // starts with an empty queue.
  EXPECT_TRUE(driver_.Written().empty());
  EXPECT_EQ(timeouts_.load(), 0);
  // A command queued on the connection goes out, framed with counter 1.
  conn_->AddCQCommand(zk2cmd::TuneKHz(98500), kCQExpectAnswer);
  RunFor(10);
  // A fresh automaton's first command frame carries counter 1, so equality checks both the bytes
  // and the counter.
  TPAZK2 reference;
  EXPECT_EQ(driver_.Written(), reference.FormatCommand(zk2cmd::TuneKHz(98500)));
}

TEST_F(ConnectionTest, PacketsAndMarkersArePosted) {
  conn_->AddWindowListener(kWindow, MessageSet({TMessageType::mtPacket, TMessageType::mtSystem,
                                                TMessageType::mtInfo, TMessageType::mtStatus}),
                           {kAllIds}, {});
  // Sets each packet record's type from the decoded packet header, which is the number passed
  // first to PacketFrame. The records below show it as SubID 4 and 7.
  conn_->SetOnAsyncPacket([](TCustomConnectionA&, PPack p, int& type) {
    type = DecodePacketHeader(p->Bytes())->Type;
  });
  ConnectNow();
  // ReleaseAll is applied to what the connect posted, so the Take below sees only the records that
  // follow.
  poster_.ReleaseAll(kWindow);
  std::vector<uint8_t> stream = test::PacketFrame(4, std::vector<uint8_t>(40, 1), 1);
  test::Append(stream, test::PacketFrame(7, {'$', 'G'}, 2));
  driver_.PushIncoming(stream);
  // Queued after the bytes were pushed but before the thread runs; the expected order still has
  // this marker first.
  conn_->AddCQSysCommand(8);
  RunFor(200);
  std::vector<std::pair<TMessageType, int32_t>> got;
  for (auto& p : poster_.Take(kWindow)) {
    got.emplace_back(p.record->MsgType, p.record->SubID);
    if (p.record->MsgType == TMessageType::mtInfo) {
      TCCAInfo info;
      ASSERT_EQ(p.record->DataSize(), sizeof info);
      std::memcpy(&info, p.record->Data(), sizeof info);
      EXPECT_EQ(info.NumPackets, 2);
    }
    p.record->ReleasePosted();
  }
  const std::vector<std::pair<TMessageType, int32_t>> expected = {
      {TMessageType::mtSystem, 8}, {TMessageType::mtPacket, 4}, {TMessageType::mtPacket, 7}, {TMessageType::mtInfo, 0}};
  EXPECT_EQ(got, expected);
}

TEST_F(ConnectionTest, ReadBatching) {
  AddReceiver();
  ASSERT_EQ(conn_->DoConnect(), S::stConnected);  // on the test thread: no loop running
  struct Case {
    const char* name;
    int delay;  // countdown before the first poll
    uint32_t waiting;
    int readOnPoll;
  };
  // delay is a countdown that DoRead keeps between calls. At 5, a small backlog waits until the
  // sixth poll; at -20, after a quiet period, the first poll reads; and a backlog over 8192 bytes
  // is read at once whatever the countdown.
  const Case cases[] = {{"trickle right after a read", 5, 100, 6},
                        {"first bytes after a quiet period", -20, 100, 1},
                        {"a burst above 8192 bytes", 5, 9000, 1}};
  std::vector<uint8_t> buffer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    driver_.PushIncoming(std::vector<uint8_t>(c.waiting, 0x42));
    int delay = c.delay;
    size_t size = 0;
    int poll = 0;
    // Polls until something is read, at most 10 times; size stays 0 on polls that do not read.
    while (size == 0 && poll < 10) {
      ++poll;
      ASSERT_EQ(conn_->DoRead(buffer, size, delay), S::stConnected);
    }
    EXPECT_EQ(poll, c.readOnPoll);
    EXPECT_EQ(size, c.waiting);
    EXPECT_EQ(driver_.ReadRequests().back(), 4 * c.waiting);  // four times what waits
    // After each read the countdown is back at 5, which the next case relies on.
    EXPECT_EQ(delay, 5);
  }
}

// A backlog grows the read buffer to four times what waited; once the stream
// is back to its usual size the buffer shrinks again, and every byte of both
// reads arrives.
TEST_F(ConnectionTest, ReadBufferGivenBackAfterABacklog) {
  AddReceiver();
  ASSERT_EQ(conn_->DoConnect(), S::stConnected);
  std::vector<uint8_t> buffer;
  const struct {
    uint32_t waiting;
    size_t atMost;
  } reads[] = {{400000, 1600000}, {9000, TconnAFTDI::kKeptReadBytes}, {9000, TconnAFTDI::kKeptReadBytes}};
  // A new fill value per read makes leftover bytes from an earlier read show up in the count.
  uint8_t fill = 1;
  for (const auto& r : reads) {
    driver_.PushIncoming(std::vector<uint8_t>(r.waiting, fill));
    int delay = 0;
    size_t size = 0;
    ASSERT_EQ(conn_->DoRead(buffer, size, delay), S::stConnected);
    ASSERT_EQ(size, r.waiting);
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + std::ptrdiff_t(size), fill), std::ptrdiff_t(size));
    EXPECT_GE(buffer.size(), 4 * size_t{r.waiting});
    EXPECT_LE(buffer.size(), r.atMost);
    ++fill;
  }
}

// The device streams many frames while three windows release their records
// at random moments on their own threads and markers are queued meanwhile:
// every record is released exactly once and every frame arrives.
TEST_F(ConnectionTest, StressManyPacketsThreeListenersRandomReleases) {
  const ListenerHandle ws[] = {kWindow, 8, 9};
  poster_.AddTarget(8);
  poster_.AddTarget(9);
  conn_->AddWindowListener(kWindow, MessageSet({TMessageType::mtPacket, TMessageType::mtInfo}), {kAllIds}, {});
  // Window 8 takes only ids 0 and 4 and window 9 only id 3, so the windows see different subsets.
  // kWindow takes every id and is the window that counts packets.
  conn_->AddWindowListener(8, MessageSet({TMessageType::mtPacket, TMessageType::mtSystem}), {0, 4}, {});
  conn_->AddWindowListener(9, MessageSet({TMessageType::mtPacket, TMessageType::mtStatus}), {3}, {});
  conn_->SetDisconnectInactive(false);
  std::atomic<int> framesPushed{0};
  // Runs on each driver poll. For the first 300 polls it pushes three frames, 900 in total, with
  // ids cycling 0 to 4 and payloads of 100 to 1913 bytes.
  driver_.SetPollHook([&](ftdi::ScriptedDriver& d, uint64_t poll) {
    if (poll >= 300) return;
    std::vector<uint8_t> batch;
    for (int k = 0; k < 3; ++k) {
      const int n = framesPushed++;
      test::Append(batch, test::PacketFrame(static_cast<uint16_t>(n % 5), std::vector<uint8_t>(100 + 37 * (n % 50), 1),
                                            static_cast<uint32_t>(n)));
    }
    d.PushIncoming(batch);
  });
  std::atomic<bool> done{false};
  std::atomic<int> packetsAtMain{0};
  std::vector<std::thread> receivers;
  for (ListenerHandle h : ws) {
    // Each receiver seeds its generator with its handle and yields at random while releasing, so
    // releases interleave differently on each thread.
    receivers.emplace_back([&, h] {
      std::mt19937 rng(static_cast<unsigned>(h));
      for (;;) {
        // done is read before taking, so the pass that sees it set still drains everything posted
        // up to then before the loop ends.
        const bool last = done.load();
        for (auto& p : poster_.Take(h)) {
          if (h == kWindow && p.record->MsgType == TMessageType::mtPacket) ++packetsAtMain;
          if (rng() % 3 == 0) std::this_thread::yield();
          p.record->ReleasePosted();
        }
        if (last) break;
        std::this_thread::yield();
      }
    });
  }
  ConnectNow();
  // Fifty system markers are queued from a second thread, alongside the frames.
  std::thread commander([&] {
    for (int i = 0; i < 50; ++i) conn_->AddCQSysCommand(1);
  });
  commander.join();
  RunFor(5000);
  // Set only after the 5000 ms run, once the hook has stopped pushing.
  done = true;
  for (auto& t : receivers) t.join();
  EXPECT_EQ(packetsAtMain.load(), framesPushed.load());
  EXPECT_EQ(framesPushed.load(), 900);
  // A PendingCount of 0 shows that every posted record was released.
  EXPECT_EQ(conn_->Messages().PendingCount(), 0u);
}

}  // namespace
}  // namespace zk
