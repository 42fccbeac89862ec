// The marked stations of the simulated receiver through the whole chain (FM
// at 650 kHz, demodulation, de-emphasis, the 162.5 kHz play source),
// resampled to 48 kHz 16-bit stereo and pushed through the bridge to the kit,
// as the watermark pool does it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "dsp/audio_decoder.h"
#include "dsp/data_buffer.h"
#include "dsp/resampler.h"
#include "link/host_chain.h"
#include "platform/wmkit/acr_detection.h"
#include "sim/station_table.h"
#include "wmbridge/wmbridge.h"

namespace zk {
namespace {

struct Seen {
  int32_t type;
  int64_t number;
  double timeStamp;
  uint64_t referenceTime;
  int32_t offset;
  uint64_t position;
};
std::mutex gSeenMu;
std::vector<Seen> gSeen;

void OnEvent(void*, int32_t kind, void* arg) {
  if (kind != 1 || !arg) return;
  const auto* r = static_cast<const wmkit::ACRDetectionResult*>(arg);
  std::lock_guard lock(gSeenMu);
  gSeen.push_back({r->type, r->contentIdNumber, r->timeStamp, r->referenceTime, r->offset, r->position});
}

// Play-source blocks to 48 kHz PCM, pushed to one detector.
class PoolSide {
 public:
  PoolSide() {
    initDataBuffer(in_, dbPlaySource);
    initDataBuffer(out_, dbSampleRateConv);
    initDataBuffer(pcm_, dbf2PCM);
    listener_ = CreateListenerA();
    RegisterListenerCallback(listener_, OnEvent);
    detector_ = CreateDetectorA();
    wmkit::ACRDetection::WatermarkDetectorConfiguration c;
    std::memset(&c, 0, sizeof c);
    c.sampleRate = 48000;
    c.bitsPerSample = 16;
    c.channels = 2;
    c.listener = static_cast<wmkit::ACRDetectionListener*>(listener_);
    const char *result = nullptr, *error = nullptr;
    InitDetectorA(detector_, &c, &result, &error);
    ok_ = result && *result;
  }
  ~PoolSide() {
    DeleteDetectorA(detector_);
    DeleteListenerA(listener_);
    FreeBuffer(&in_);
    FreeBuffer(&out_);
    FreeBuffer(&pcm_);
  }
  bool ok() const { return ok_; }
  void Write(const TDataBuffer& b) {
    std::memcpy(floatSamples(in_, sampleCount(b)), b.Data, size_t(b.DataSize));
    in_.Channels = 2;
    ASSERT_TRUE(TAudioDecoder::SampleRateConvertorLib0_P(&in_, &out_, src_, 2, 48000.0 / 162500.0, {}));
    TAudioDecoder::f2pcm_P(&out_, &pcm_);
    if (pcm_.DataSize > 0) {
      EXPECT_TRUE(PushAudioBuffer(detector_, reinterpret_cast<const int16_t*>(pcm_.Data), pcm_.DataSize));
    }
  }

 private:
  TDataBuffer in_, out_, pcm_;
  TSRCStream src_;
  void* listener_ = nullptr;
  void* detector_ = nullptr;
  bool ok_ = false;
};

// Tunes the default table's station with a mark of this type and checks
// what the kit finds in its play-source audio.
void DecodeMarkedStation(wm::FrameType type) {
  const auto stations = sim::StationTable::Default().All();
  int tried = 0;
  for (const auto& s : stations) {
    if (!s.programme.watermark.enabled || s.programme.watermark.code.type != type) continue;
    ++tried;
    SCOPED_TRACE(s.station.frequencyKHz);
    const auto& mark = s.programme.watermark;
    ASSERT_EQ(mark.levelDb, -20.0);  // 20 dB below the programme tone
    gSeen.clear();
    PoolSide pool;
    ASSERT_TRUE(pool.ok());
    THostChainOptions o;
    o.Script.FreqKHz = s.station.frequencyKHz;
    o.Script.Input = THostInput::Antenna;
    o.PlayAudio = false;
    THostChain chain(o);
    TDestBufferSet with, none;
    with.set(dbPlaySource);
    chain.AddView(ListenerHandle(30), with, none, [&](const TConnAMessage& m) {
      if (m.SubID != kCustomDSPBuffers) return;
      readPostedStream(m.Data(), m.DataSize(), true, [&](const TDataBuffer& b) {
        if (b.Dest == dbPlaySource && b.Channels == 2) pool.Write(b);
      });
    });
    chain.Start();
    // The handshake, then audio until the first detection (3 s of it at most).
    auto seen = [] {
      std::lock_guard lock(gSeenMu);
      return !gSeen.empty();
    };
    for (int i = 0; i < 40 && !seen(); ++i) chain.RunFor(100);
    ASSERT_TRUE(chain.Script().Ready());
    // Give the kit's worker time to catch up (real time, not virtual).
    for (int i = 0; i < 200 && !seen(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    chain.Stop();
    std::lock_guard lock(gSeenMu);
    ASSERT_FALSE(gSeen.empty()) << "no detection";
    const Seen& d = gSeen.front();
    EXPECT_EQ(d.type, 0);
    EXPECT_LE(double(d.position) / 48000.0, 3.0) << "first detection later than 3 s into the audio";
    for (const Seen& x : gSeen) EXPECT_EQ(x.type, 0);
    if (mark.code.type == wm::FrameType::StaticId) {
      EXPECT_EQ(d.number, int64_t(mark.code.contentId));
      EXPECT_EQ(d.timeStamp, -1.0);
    } else {
      EXPECT_EQ(d.number, -1);
      EXPECT_GE(d.referenceTime, mark.code.startSeconds);
      EXPECT_LE(d.referenceTime, mark.code.startSeconds + 10u);
      EXPECT_EQ(d.offset, mark.code.offsetSeconds);
      EXPECT_EQ(d.timeStamp, double(d.referenceTime) + mark.code.offsetSeconds);
    }
  }
  EXPECT_EQ(tried, 1);
}

TEST(WmEndToEnd, StaticIdStationDecodesThroughTheReceiverChain) { DecodeMarkedStation(wm::FrameType::StaticId); }
TEST(WmEndToEnd, TimeStampStationDecodesThroughTheReceiverChain) { DecodeMarkedStation(wm::FrameType::TimeStamp); }

}  // namespace
}  // namespace zk
