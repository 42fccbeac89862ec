// The headless host's start-up handshake and reactions, against a scripted
// device that answers every command frame it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "core/endian.h"
#include "link/receiver_connection.h"
#include "link/host_script.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "platform/ftdi/scripted_driver.h"
#include "virtual_time.h"
#include "zk2_frames.h"

namespace zk {
namespace {

// Answers each command frame written to the driver: status 0 (or a scripted
// status), the device information for opcode 0, a calibration for opcode 1.
class Responder {
 public:
  // Written into the Mode field of each device information answer; the cases below use 'A' for
  // application mode and 'B' for a boot loader without application.
  char mode = 'A';
  // Each time an opcode arrives, the front status of its list is taken and erased; once the list
  // is empty, or the opcode has none, the answer carries status 0. For example, {DeviceInfo:
  // {201}} answers the first DeviceInfo with 201 and the second with 0.
  std::map<uint8_t, std::vector<uint32_t>> statuses;  // per opcode, used up in order
  std::vector<uint8_t> opcodes;                       // as received
  // Sent as the answer data for ReadCalibration.
  TDeviceCalibration calibration{};

  Responder() {
    calibration.Version = 2;
    calibration.Cal.ANT_Gain = 1.3793f;
    calibration.Cal.MPX_Gain = 0.9f;
    calibration.Cal.ANT_GainValue = 2.0f;
    calibration.Cal.MPX_GainValue = 2.1f;
    calibration.Cal.kLEFT = 0.99f;
    calibration.Cal.kRIGHT = 1.01f;
    calibration.Cal.ANT_FirCompensateLen = 1;
    calibration.Cal.ANT_FirCompensate[0] = 1.0f;
    calibration.Cal.MPX_FirCompensateLen = 2;
    calibration.Cal.MPX_FirCompensate[0] = 0.5f;
    calibration.Cal.MPX_FirCompensate[1] = 0.5f;
    // The CRC is computed after every field is set, so a field changed later would no longer match
    // it.
    calibration.CRC = calibration.ComputeCRC();
  }

  void Attach(ftdi::ScriptedDriver& d) {
    // Poll runs on every driver poll, so an answer is queued as soon as a whole command frame has
    // been written.
    d.SetPollHook([this](ftdi::ScriptedDriver& drv, uint64_t) { Poll(drv); });
  }

 private:
  // Walks the written bytes from seen_ one whole frame at a time. A frame is kZK2CommandOverhead
  // bytes plus a payload whose length is read at offset 8; the counter is read at offset 4 and the
  // opcode is the first payload byte at offset 12.
  void Poll(ftdi::ScriptedDriver& d) {
    const auto w = d.Written();
    while (seen_ + kZK2CommandOverhead <= w.size()) {
      const uint8_t* f = w.data() + seen_;
      const uint32_t counter = readLE<uint32_t>(f + 4);
      const uint32_t len = readLE<uint32_t>(f + 8);
      // Only part of the frame has been written, so seen_ stays put and the frame is read again at
      // the next poll.
      if (seen_ + kZK2CommandOverhead + len > w.size()) break;
      // An empty payload is recorded and answered as opcode 0.
      const uint8_t op = len ? f[12] : 0;
      seen_ += kZK2CommandOverhead + len;
      opcodes.push_back(op);
      uint32_t status = 0;
      if (auto it = statuses.find(op); it != statuses.end() && !it->second.empty()) {
        status = it->second.front();
        it->second.erase(it->second.begin());
      }
      std::vector<uint8_t> data;
      if (op == zk2op::DeviceInfo) {
        TZK2_ANS_INFO info{};
        info.Mode = uint8_t(mode);
        std::strcpy(info.APP_FW1, "1.2.0");
        data = info.ToBytes();
      } else if (op == zk2op::ReadCalibration) {
        data = calibration.ToBytes();
      }
      // count_ starts at 1 and rises by one with each answer, giving the counter of the incoming
      // packet frame.
      d.PushIncoming(test::PacketFrame(zk2pt::Answer, EncodeAnswer(counter, op, status, data), count_++));
    }
  }
  size_t seen_ = 0;
  uint32_t count_ = 1;
};

// One scripted device, connection and host, driven in virtual time.
struct Rig {
  // The virtual clock starts at 1000 ms.
  Rig() : clock(1000) {
    ftdi::DeviceInfoNode n;
    n.ID = ftdi::kReceiverId;
    n.SerialNumber = "RX1";
    driver.AddDevice(n, {"maker", "MK", "FM receiver", "RX1"});
    conn = std::make_unique<TFTDIConnA>(driver, true, clock);
    conn->SetPoster(&poster);
    responder.Attach(driver);
  }
  // The connection is shut down while the script still exists, and the script is destroyed before
  // the other members.
  ~Rig() {
    conn->Shutdown();
    script.reset();
  }
  // The script is built before the connection starts, so it is in place for everything the
  // connection posts from its first step; the script is started last.
  void Start(THostScriptOptions o = {}) {
    script = std::make_unique<THostScript>(*conn, poster, o);
    conn->Start();
    script->Start();
  }
  // The host's loop: the link runs, then the host handles what was posted.
  void Run(int64_t ms) {
    // Works in 10 ms steps, so Run(6000) makes 600 passes. The connection's CQA waiter is added
    // only while it exists.
    for (int64_t t = 0; t < ms; t += 10) {
      std::vector<TWorkerWait*> ws{&conn->Waiter()};
      if (conn->HasCQA()) ws.push_back(&conn->CQA().Waiter());
      test::RunUntil(clock, ws, clock.nowMs() + 10);
      script->Pump();
    }
  }

  ManualClock clock;
  ftdi::ScriptedDriver driver;
  THostPoster poster;
  Responder responder;
  std::unique_ptr<TFTDIConnA> conn;
  std::unique_ptr<THostScript> script;
};

class HostScriptTest : public ::testing::Test {
 protected:
  void Start(THostScriptOptions o = {}) { rig_->Start(o); }
  void Run(int64_t ms) { rig_->Run(ms); }

  // rig_ is declared first, so it is built before the references below bind to its members.
  std::unique_ptr<Rig> rig_ = std::make_unique<Rig>();
  ftdi::ScriptedDriver& driver_ = rig_->driver;
  Responder& responder_ = rig_->responder;
  std::unique_ptr<TFTDIConnA>& conn_ = rig_->conn;
  std::unique_ptr<THostScript>& script_ = rig_->script;
};

// Flattens groups of encoded commands into the opcode list the responder records, taking the first
// byte of each command. at(0) throws on an empty command.
std::vector<uint8_t> Opcodes(std::initializer_list<std::vector<std::vector<uint8_t>>> groups) {
  std::vector<uint8_t> out;
  for (const auto& g : groups)
    for (const auto& c : g) out.push_back(c.at(0));
  return out;
}

TEST_F(HostScriptTest, StartUpHandshakeInApplicationMode) {
  THostScriptOptions o;
  o.FreqKHz = 98500;
  o.Input = THostInput::Antenna;
  Start(o);
  Run(6000);
  ASSERT_TRUE(script_->Ready());
  EXPECT_EQ(script_->Mode(), 'A');
  EXPECT_EQ(script_->Markers(), (std::vector<int32_t>{8, 4, 1, 3}));
  // The six GPS pass-through commands expected between the burst end and the tune.
  const std::vector<std::vector<uint8_t>> ubx(6, std::vector<uint8_t>{zk2op::GpsPassThrough});
  const auto expected = Opcodes({{{zk2op::DeviceInfo}}, zk2cmd::FirstBurst(), {{zk2op::BurstEnd}}, ubx,
                                 {{zk2op::Tune}}, zk2cmd::AntennaInputSequence()});
  EXPECT_EQ(responder_.opcodes, expected);
  EXPECT_EQ(script_->Log(), (std::vector<std::string>{"Device Connected"}));
  EXPECT_TRUE(conn_->GetDisconnectInactive());
  EXPECT_EQ(script_->CommandTimeouts(), 0);
  // The calibration went into the DSP settings and filter slots.
  ASSERT_TRUE(script_->CalibrationApplied());
  const TFTDIConfig c = conn_->Config();
  EXPECT_FLOAT_EQ(c.ANT_GainIN, 1.3793f);
  EXPECT_FLOAT_EQ(c.ANT_GainValue, 2.0f);
  EXPECT_FLOAT_EQ(c.MPX_GainValue, 2.1f);
  EXPECT_FLOAT_EQ(c.kLeft, 0.99f);
  EXPECT_FLOAT_EQ(c.kRight, 1.01f);
  EXPECT_EQ(c.IFBandwidth, ifbw100);
  EXPECT_EQ(c.Deemphasis, dmph50);
  EXPECT_FALSE(c.ProcessRDS);  // the receiver decodes RDS on the antenna input
  EXPECT_EQ(conn_->GetCoeff(fpCompensate), std::vector<float>{1.0f});
  EXPECT_EQ(conn_->GetCoeff(fpMPXCompensate), (std::vector<float>{0.5f, 0.5f}));
}

TEST_F(HostScriptTest, BootLoaderAnswersAndBusyDevice) {
  struct Case {
    const char* name;
    char mode;
    std::map<uint8_t, std::vector<uint32_t>> statuses;
    std::vector<uint8_t> opcodes;
    std::vector<std::string> log;
  };
  // 301 is 0x012D, the code shown in the boot loader's log line. In the busy case, status 201 on
  // the first DeviceInfo makes the host stop the band scan and then ask for the device information
  // again.
  const std::vector<Case> cases = {
      {"boot loader without application", 'B', {{zk2op::StartApplication, {301}}},
       {zk2op::DeviceInfo, zk2op::StartApplication},
       {"Device Connected", "Error Code 0x012D [Unable to start]! Please check Firmware."}},
      {"busy with a scan", 'A', {{zk2op::DeviceInfo, {201}}},
       {zk2op::DeviceInfo, zk2op::BandScanStop, zk2op::DeviceInfo},
       {"Device Connected"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.responder.mode = c.mode;
    rig.responder.statuses = c.statuses;
    rig.Start();
    rig.Run(700);
    const auto& ops = rig.responder.opcodes;
    // Only the leading commands are compared; whatever the host sends after them is not checked.
    ASSERT_GE(ops.size(), c.opcodes.size());
    EXPECT_EQ(std::vector<uint8_t>(ops.begin(), ops.begin() + long(c.opcodes.size())), c.opcodes);
    EXPECT_EQ(rig.script->Log(), c.log);
    // Disconnect on inactivity ends up enabled only when the device reports mode 'A'.
    EXPECT_EQ(rig.conn->GetDisconnectInactive(), c.mode == 'A');
  }
}

TEST_F(HostScriptTest, ReconnectsAfterTheDeviceDropsAndStartsOver) {
  Start();
  Run(3000);
  ASSERT_TRUE(script_->Ready());
  // One failed GetQueueStatus call drops the device. The host must then report the disconnect
  // once, reconnect and run the whole handshake again, which is why Tune is sent twice.
  driver_.FailNext(ftdi::Call::GetQueueStatus, ftdi::kIoError);
  Run(3000);
  const auto& s = script_->Statuses();
  using S = TConnAStatus;
  EXPECT_NE(std::find(s.begin(), s.end(), S::stDisconnectedFromDevice), s.end());
  EXPECT_GE(script_->Reconnects(), 1);
  EXPECT_EQ(std::count(s.begin(), s.end(), S::stConnected), 2);
  EXPECT_EQ(std::count(script_->Log().begin(), script_->Log().end(), "Device Caused Disconnect"), 1);
  EXPECT_EQ(std::count(script_->Log().begin(), script_->Log().end(), "Device Connected"), 2);
  EXPECT_TRUE(script_->Ready());  // the handshake ran again
  EXPECT_EQ(std::count(responder_.opcodes.begin(), responder_.opcodes.end(), zk2op::Tune), 2);
}

TEST_F(HostScriptTest, CommandTimeoutIsLoggedWithItsCode) {
  Start();
  Run(3000);
  ASSERT_TRUE(script_->Ready());
  // With the hook cleared, the responder no longer answers. Inactivity disconnects are turned off,
  // so the silence shows up as an unanswered command.
  driver_.SetPollHook({});  // the device stops answering
  conn_->SetDisconnectInactive(false);
  script_->Tune(100000);
  Run(5300);
  EXPECT_EQ(script_->CommandTimeouts(), 1);
  ASSERT_FALSE(script_->Log().empty());
  const std::string& last = script_->Log().back();
  // counter, payload length 3, first payload word 0x1011 (opcode 0x11, then the frequency's low byte 0x10).
  EXPECT_EQ(last.rfind("Timeout with code 0x", 0), 0u) << last;
  EXPECT_NE(last.find("00000003"), std::string::npos) << last;
  EXPECT_NE(last.find("1011 occured"), std::string::npos) << last;
}

}  // namespace
}  // namespace zk
