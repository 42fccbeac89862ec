#pragma once
// A receiver connection on the scripted driver in virtual time, with one
// window listening to everything, and fakes of the audio output and the
// watermark pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/endian.h"
#include "fake_poster.h"
#include "link/receiver_connection.h"
#include "platform/ftdi/scripted_driver.h"
#include "virtual_time.h"

namespace zk::test {

class FakeAudioOutput final : public IConnAudioOutput {
 public:
  bool Active() const override { return active; }
  void SetInSampleRate(uint32_t rate) override { inRates.push_back(rate); }
  void WriteData(const void*, int32_t size, bool doPlay) override {
    written.push_back(size);
    played = played && doPlay;
  }
  void CopyBuffer(TDataBuffer* dst) override { copiedTo.push_back(dst->Dest); }
  TConnAudioStats Stats() override { return stats; }

  bool active = false;
  bool played = true;
  std::vector<uint32_t> inRates;
  std::vector<int32_t> written;
  std::vector<int> copiedTo;
  TConnAudioStats stats;
};

class FakeWatermarkPool final : public IConnWatermarkPool {
 public:
  void WriteData(const void* data, int32_t size) override {
    sizes.push_back(size);
    if (data && size > 0) last.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  }
  std::vector<int32_t> sizes;
  std::vector<uint8_t> last;
};

// A received message, copied out of its record.
struct Msg {
  TMessageType type;
  int32_t sub;
  std::vector<uint8_t> data;
  int64_t position = -1;  // the record's place in the sample stream
  std::string text() const { return std::string(data.begin(), data.end()); }
};

class ConnFixture : public ::testing::Test {
 protected:
  static constexpr ListenerHandle kWindow = 7;
  static constexpr double kNow = 46000.5;  // the arrival stamp of live packets

  ConnFixture() : clock_(1000) {
    conn_ = std::make_unique<TFTDIConnA>(driver_, true, clock_);
    conn_->SetPoster(&poster_);
    conn_->SetDateTimeSource([] { return kNow; });
    poster_.AddTarget(kWindow);
    conn_->AddWindowListener(kWindow, 0x7F, {kAllIds}, {kAllIds});
  }
  ~ConnFixture() override { conn_->Shutdown(); }

  void RunFor(int64_t ms) {
    std::vector<TWorkerWait*> ws{&conn_->Waiter()};
    if (conn_->HasCQA()) ws.push_back(&conn_->CQA().Waiter());
    RunUntil(clock_, ws, clock_.nowMs() + ms);
  }
  void AddReceiver() {
    ftdi::DeviceInfoNode n;
    n.ID = ftdi::kReceiverId;
    n.SerialNumber = "RX1";
    driver_.AddDevice(n, {"maker", "MK", "FM receiver", "RX1"});
  }
  // Live on the scripted driver, or offline; connected either way.
  void ConnectLive() {
    AddReceiver();
    conn_->Start();
    ASSERT_TRUE(conn_->Connect());
    RunFor(200);
    ASSERT_EQ(conn_->GetConnected(), TConnAStatus::stConnected);
    Take();
  }
  void ConnectOffline() {
    conn_->SetOffLine(true);
    conn_->Start();
    ASSERT_TRUE(conn_->Connect());
    RunFor(200);
    ASSERT_EQ(conn_->GetConnected(), TConnAStatus::stConnected);
    Take();
  }
  // Everything queued for a window, released.
  std::vector<Msg> Take(ListenerHandle w = kWindow) {
    std::vector<Msg> out;
    for (auto& p : poster_.Take(w)) {
      out.push_back({p.record->MsgType,
                     p.record->SubID,
                     {p.record->Bytes().begin(), p.record->Bytes().end()},
                     p.record->StreamPosition});
      p.record->ReleasePosted();
    }
    return out;
  }
  static std::vector<std::string> DebugTexts(const std::vector<Msg>& msgs) {
    std::vector<std::string> out;
    for (const auto& m : msgs)
      if (m.type == TMessageType::mtDebugMessage) out.push_back(m.text());
    return out;
  }
  static std::vector<Msg> Of(const std::vector<Msg>& msgs, TMessageType t, int32_t sub) {
    std::vector<Msg> out;
    for (const auto& m : msgs)
      if (m.type == t && m.sub == sub) out.push_back(m);
    return out;
  }

  ManualClock clock_;
  ftdi::ScriptedDriver driver_;
  FakePoster poster_;
  std::unique_ptr<TFTDIConnA> conn_;
};

// 10 ms of antenna samples (6500 I then 6500 Q, int16) of a carrier 10 kHz off.
inline std::vector<uint8_t> IQPayload(int block = 0) {
  std::vector<uint8_t> p(26000);
  for (int i = 0; i < 6500; ++i) {
    const double ph = 2 * 3.14159265358979 * 10000.0 * (block * 6500 + i) / 650000.0;
    const auto iv = static_cast<int16_t>(8000 * std::cos(ph));
    const auto qv = static_cast<int16_t>(8000 * std::sin(ph));
    writeLE<int16_t>(&p[2 * i], iv);
    writeLE<int16_t>(&p[13000 + 2 * i], qv);
  }
  return p;
}

// 10 ms of MPX samples (1920 int32 at 192 kHz) of a 1 kHz tone.
inline std::vector<uint8_t> MPXPayload(int block = 0) {
  std::vector<uint8_t> p(7680);
  for (int i = 0; i < 1920; ++i) {
    const auto v = static_cast<int32_t>(1e8 * std::sin(2 * 3.14159265358979 * 1000.0 * (block * 1920 + i) / 192000.0));
    writeLE<int32_t>(&p[4 * i], v);
  }
  return p;
}

}  // namespace zk::test
