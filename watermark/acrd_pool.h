#pragma once
// The watermark pool: owns the bridge's listeners and detectors, feeds them
// the play-source audio resampled to 48 kHz 16-bit stereo, and turns their
// events into message slots posted to the main window.
//
// Threads: the GUI thread makes, sets up and ends the pool; the receiver
// connection's thread calls WriteData; the kit's threads call OnEvent. One
// re-entrant lock guards the detector and listener lists and the slots: the
// kit may raise an event from inside a push, on the thread that holds it.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/message_poster.h"
#include "core/worker_wait.h"
#include "dsp/data_buffer.h"
#include "dsp/resampler.h"
#include "link/receiver_connection.h"

namespace zk::watermark {

// The window message that carries a slot to the main window.
inline constexpr uint32_t kACRDMessage = 45069;
// Event kinds a slot carries: a detection record, a text.
inline constexpr int32_t kACRDKindResult = 1;
inline constexpr int32_t kACRDKindText = 4;
// No more slots than this are in flight; further events are dropped.
inline constexpr size_t kACRDMaxSlots = 256;

#pragma pack(push, 1)
// The data of a kind-1 slot.
struct TACRDEventRecord {
  int32_t ResultType;  // 1 StaticID, 2 TimeStamp, 3 not marked, 4 marked but not identified, 5 unknown type
  char ContentID[256];
  uint32_t Confidence;  // the kit's value for a StaticID; no receiver reads it
  char Tech[256];
  double TimeStamp;
  uint64_t RefTime;
  int32_t Offset;
  uint8_t Reserved[4];
};
#pragma pack(pop)
static_assert(sizeof(TACRDEventRecord) == 544);
static_assert(offsetof(TACRDEventRecord, ResultType) == 0);
static_assert(offsetof(TACRDEventRecord, ContentID) == 4);
static_assert(offsetof(TACRDEventRecord, Confidence) == 260);
static_assert(offsetof(TACRDEventRecord, Tech) == 264);
static_assert(offsetof(TACRDEventRecord, TimeStamp) == 520);
static_assert(offsetof(TACRDEventRecord, RefTime) == 528);
static_assert(offsetof(TACRDEventRecord, Offset) == 536);

// One message slot. Posted, it travels to the main window; the receiving
// side's release (the event's end, handled or discarded) frees it for the
// pool again. The pool and the posted share each hold it: whichever lets go
// last deletes it, so a message handled after the pool is gone reads no
// freed memory.
class TACRDMessage final : public IPostedItem {
 public:
  int32_t Kind = 0;
  uint8_t* Data = nullptr;
  int32_t DataSize = 0;
  int32_t Capacity = 0;
  // 1 from filling until the receiver is done with it.
  std::atomic<int32_t> Busy{0};
  // The raising listener's index in the pool's list at posting; -1: none.
  int32_t ListenerIndex = -1;
  // Where the audio that the raising detector heard was received: kHz, 1
  // for the MPX input, 0 when not known.
  int32_t Freq = 0;

  void ReleasePosted() override;

 private:
  friend class TACRDPool;
  TACRDMessage() = default;
  ~TACRDMessage();
  // Drops one share (the pool's or the posted one); the last deletes.
  void unref();
  std::atomic<int32_t> refs_{1};  // the pool's share from the start
};

// The bridge's exports the pool calls. The program uses the library's own;
// a test may stand in for some of them.
struct TWmBridgeCalls {
  void* (*CreateListener)();
  void (*RegisterCallback)(void* listener, void (*callback)(void*, int32_t, void*));
  void* (*CreateDetector)();
  const char* (*InitDetector)(void* detector, const void* configuration, const char** resultText,
                              const char** errorText);
  bool (*PushAudio)(void* detector, const int16_t* samples, int32_t size);
  void (*DeleteDetector)(void* handle);
  void (*DeleteListener)(void* handle);
};
const TWmBridgeCalls& BridgeExports();

// One detector the pool sets up.
struct TACRDDetectorEntry {
  std::string Name;
  double Threshold = 0.75;       // least sync correlation, 0..1
  double UnmarkedSeconds = 5.0;  // programme without a mark before "not marked"
};

// The detector the program runs: one, with the kit's usual values. It is not
// stored in the settings.
const std::vector<TACRDDetectorEntry>& DefaultDetectorEntries();

// The slot counters, for tests and the debug view.
struct TACRDPoolStats {
  uint64_t posted = 0;
  uint64_t dropped = 0;  // no slot free under the cap, no memory, or a failed event
  size_t slotCount = 0;
};

class TACRDPool final : public IConnWatermarkPool {
 public:
  // Posts through poster to target (the main window). Starts the idle thread.
  TACRDPool(IMessagePoster& poster, ListenerHandle target, Clock& clock = systemClock(),
            const TWmBridgeCalls& bridge = BridgeExports());
  ~TACRDPool() override;
  TACRDPool(const TACRDPool&) = delete;
  TACRDPool& operator=(const TACRDPool&) = delete;

  // GUI thread: replaces every listener and detector by one per entry; a
  // null list keeps the current ones. A detector the kit refuses keeps a
  // null entry, so the two lists stay parallel.
  void SetupDetectors(const std::vector<TACRDDetectorEntry>* entries);

  // GUI thread: where the audio handed in from now on is received: kHz, 1
  // for the MPX input, 0 while that is not known (from a tune or an input
  // switch until the receiver confirms it). Audio of no known frequency
  // reaches no detector. A frequency after 0 or after another one sets the
  // detectors up afresh from the last entries: a detection is made of one
  // station's uninterrupted audio only, and its slot carries that station's
  // frequency. The frequency is 0 until the first call.
  void SetAudioFreq(int32_t freq);
  int32_t AudioFreq() const;

  // Connection thread: interleaved float stereo at 162500 Hz, size in bytes.
  void WriteData(const void* data, int32_t size) override;

  // Kit threads: one notification of a listener (the bridge's callback).
  void OnEvent(void* listener, int32_t kind, const void* arg) noexcept;

  // The listener and detector handles (copies, under the lock).
  std::vector<void*> Listeners() const;
  std::vector<void*> Detectors() const;
  TACRDPoolStats Stats() const;
  // The slot at index (creation order) while the pool lives; tests only.
  const TACRDMessage* SlotAt(size_t index) const;
  // The idle thread's waiter.
  TWorkerWait& Waiter() { return wait_; }

  static constexpr uint32_t kInSampleRate = 162500;
  static constexpr uint32_t kOutSampleRate = 48000;

 private:
  void postEvent(void* listener, int32_t kind, const void* data, int32_t size);
  // Detaches every listener and detector under the lock, then ends them
  // without it: ending a detector waits for the kit's thread, which may
  // itself be waiting for the lock in OnEvent.
  void dropDetectors();
  // Under the lock, with no detectors: one listener and detector per entry
  // of entries_, hearing the audio of freq_.
  void buildDetectors();

  IMessagePoster& poster_;
  const ListenerHandle target_;
  const TWmBridgeCalls& bridge_;
  mutable std::recursive_mutex cs_;
  std::vector<void*> listeners_;
  std::vector<void*> detectors_;
  std::vector<TACRDDetectorEntry> entries_;  // of the last set-up
  int32_t freq_ = 0;                         // of the audio now handed in; 0: none is pushed
  int32_t detectorsFreq_ = 0;                // of the audio the current detectors heard
  // Detached listeners not yet ended, with the frequency their detectors
  // heard: the kit may still raise their events while it ends them.
  std::vector<std::pair<void*, int32_t>> detached_;
  std::vector<TACRDMessage*> slots_;
  std::atomic<uint64_t> posted_{0}, dropped_{0};

  // Only the connection thread uses these.
  TDataBuffer inBuf_, outBuf_, pcmBuf_;
  TSRCStream src_{TSRCStream::kFixedRatio};

  TWorkerWait wait_;
  std::thread thread_;
};

}  // namespace zk::watermark
