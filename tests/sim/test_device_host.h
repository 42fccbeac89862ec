#pragma once
// A scripted host for the simulated receiver: opens it through the simulated
// driver, frames commands with the protocol core, and parses what comes back
// with the same frame parser the connection uses. Time is virtual: Advance()
// moves a ManualClock in 10 ms steps and reads after each step.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/clock.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "sim/receiver_backend.h"

namespace zk::test {

struct RxPacket {
  TZK2PacketHeader header;
  std::vector<uint8_t> payload;
  int64_t atMs = 0;  // virtual time of the read that brought it
};

class DeviceHost {
 public:
  explicit DeviceHost(sim::DeviceModelConfig cfg = {}) {
    cfg.clock = &clock;
    cfg.pacing = sim::Pacing::Clock;
    sim::BackendOptions o;
    o.choice = sim::BackendChoice::Simulated;
    o.device = cfg;
    backend = sim::OpenBackend(o);
    pa.SetOnPacket([this](TCustomAutomata& a) {
      for (size_t i = 0; i < a.PacketCount(); ++i) {
        const auto bytes = a.GetPacket(i)->Bytes();
        const auto h = DecodePacketHeader(bytes);
        EXPECT_TRUE(h.has_value());
        if (!h) continue;
        const auto p = PacketPayload(bytes);
        packets.push_back({*h, std::vector<uint8_t>(p.begin(), p.end()), clock.nowMs()});
      }
    });
    Open();
  }

  sim::DeviceModel& device() { return *backend.device; }
  ftdi::SimDriver& driver() { return *backend.simDriver; }

  void Open() {
    uint32_t n = 0;
    ASSERT_EQ(driver().CreateDeviceInfoList(n), ftdi::kOk);
    std::vector<ftdi::DeviceInfoNode> nodes;
    ASSERT_EQ(driver().GetDeviceInfoList(nodes), ftdi::kOk);
    ASSERT_FALSE(nodes.empty());
    ASSERT_EQ(driver().OpenBySerialNumber(nodes[0].SerialNumber, handle), ftdi::kOk);
    pa.Reset();
  }

  // Frames and writes one command; returns its counter.
  uint32_t Send(const Bytes& payload) {
    const uint32_t counter = pa.NextCounter();
    const std::vector<uint8_t> frame = pa.FormatCommand(payload);
    uint32_t written = 0;
    EXPECT_EQ(driver().Write(handle, frame.data(), static_cast<uint32_t>(frame.size()), written), ftdi::kOk);
    return counter;
  }

  // Reads whatever waits; returns the driver status of the queue query.
  ftdi::Status Pump() {
    for (;;) {
      uint32_t waiting = 0;
      const ftdi::Status s = driver().GetQueueStatus(handle, waiting);
      if (s != ftdi::kOk) return s;
      if (waiting == 0) return ftdi::kOk;
      buf.resize(waiting);
      uint32_t got = 0;
      const ftdi::Status r = driver().Read(handle, buf.data(), waiting, got);
      if (r != ftdi::kOk) return r;
      rawBytes += got;
      pa.OnData(buf.data(), got);
    }
  }

  void Advance(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 10) {
      clock.advanceMs(std::min<int64_t>(10, ms - t));
      Pump();
    }
  }

  std::vector<RxPacket> OfType(int type) const {
    std::vector<RxPacket> out;
    for (const RxPacket& p : packets)
      if (p.header.Type == type) out.push_back(p);
    return out;
  }

  // The answer that echoes `counter`, if it arrived.
  std::optional<TZK2Answer> AnswerFor(uint32_t counter) const {
    for (const RxPacket& p : packets) {
      if (p.header.Type != zk2pt::Answer) continue;
      const auto a = DecodeAnswer(p.payload);
      if (a && a->Counter == counter) return a;
    }
    return std::nullopt;
  }
  // Virtual time at which the answer for `counter` was read.
  int64_t AnswerTimeMs(uint32_t counter) const {
    for (const RxPacket& p : packets) {
      if (p.header.Type != zk2pt::Answer) continue;
      const auto a = DecodeAnswer(p.payload);
      if (a && a->Counter == counter) return p.atMs;
    }
    return -1;
  }

  // Sends and reads until the answer arrives (at most `waitMs`); the answer's
  // data is copied out because packets may be cleared later.
  struct Reply {
    uint32_t opcode = 0, status = 0;
    std::vector<uint8_t> data;
  };
  std::optional<Reply> Call(const Bytes& payload, int64_t waitMs = 100) {
    const uint32_t c = Send(payload);
    for (int64_t t = 0; t <= waitMs; t += 10) {
      Pump();
      if (auto a = AnswerFor(c)) return Reply{a->Opcode, a->Status, {a->Data.begin(), a->Data.end()}};
      clock.advanceMs(10);
    }
    return std::nullopt;
  }

  ManualClock clock{1000};
  sim::Backend backend;
  ftdi::Handle handle = 0;
  TPAZK2 pa;
  std::vector<RxPacket> packets;
  std::vector<uint8_t> buf;
  size_t rawBytes = 0;
};

}  // namespace zk::test
