#pragma once
// The receiver connection: the USB link to the measurement receiver plus the
// software receiver behind it. Every packet the frame parser cuts out passes
// the packet handler on the connection thread, which watches the device's
// frame counter (the signal of missing frames counts in the stream position
// as time passed), runs sample packets through the DSP engine, hands the
// audio to the audio output and the watermark pool, and posts the DSP
// buffers and statistics that windows asked for and every RDS group the
// software decoder found. In offline mode the same path is fed from recorded frames (PutData)
// instead of the device.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/audio_decoder.h"
#include "dsp/data_buffer.h"
#include "dsp/dsp_types.h"
#include "link/usb_transport.h"

namespace zk {

// What the connection reads of the audio output for its statistics record.
struct TConnAudioStats {
  uint32_t InSR = 0, OutSR = 0;
  uint32_t BufferCount = 0;
  uint32_t BufferSent = 0, BufferUnsent = 0, BufferFree = 0;  // bytes in chunk states 4, 2 and 0
  double WriteRate = 0, ReadRate = 0;
  float Stretch = 0;
  int32_t SleepLatency = 0;
  double StretchFactor = 0;
};

// The audio output as the connection uses it. Called on the connection thread
// with the listener lock held; the output's own lock is taken inside.
class IConnAudioOutput {
 public:
  virtual ~IConnAudioOutput() = default;
  virtual bool Active() const = 0;
  virtual void SetInSampleRate(uint32_t rate) = 0;
  // One block of float32 stereo (the engine's play source).
  virtual void WriteData(const void* data, int32_t size, bool doPlay) = 0;
  // Copies the output's buffer with dst's Dest into dst (the resampled audio, for views).
  virtual void CopyBuffer(TDataBuffer* dst) = 0;
  virtual TConnAudioStats Stats() = 0;
};

// The watermark pool as the connection uses it: it takes the play source of
// every sample packet under its own lock.
class IConnWatermarkPool {
 public:
  virtual ~IConnWatermarkPool() = default;
  virtual void WriteData(const void* data, int32_t size) = 0;
};

// One window's DSP request.
struct TDSPListener {
  ListenerHandle Wnd = 0;
  TDestBufferSet Buffers;      // wanted with samples
  TDestBufferSet StatBuffers;  // wanted as headers only
};

#pragma pack(push, 1)
// Link and audio statistics; the mtInfo record's CustomInfo points at the
// connection's live copy.
struct TFTDIInfo {
  uint32_t Counter;        // Count of the last device frame
  uint32_t LastFailCount;  // the last FailCount seen
  uint16_t Voltage;
  uint32_t InSR, OutSR;
  uint32_t BufferCount, BufferSent, BufferUnsent, BufferFree;
  double WriteRate, ReadRate;
  float Stretch;
  int32_t SleepLatency;
  double StretchFactor;
  int32_t InSamples;  // play-source samples of the last sample packet
};
#pragma pack(pop)
static_assert(sizeof(TFTDIInfo) == 70);
static_assert(offsetof(TFTDIInfo, LastFailCount) == 4);
static_assert(offsetof(TFTDIInfo, Voltage) == 8);
static_assert(offsetof(TFTDIInfo, InSR) == 10);
static_assert(offsetof(TFTDIInfo, OutSR) == 14);
static_assert(offsetof(TFTDIInfo, BufferCount) == 18);
static_assert(offsetof(TFTDIInfo, BufferSent) == 22);
static_assert(offsetof(TFTDIInfo, BufferUnsent) == 26);
static_assert(offsetof(TFTDIInfo, BufferFree) == 30);
static_assert(offsetof(TFTDIInfo, WriteRate) == 34);
static_assert(offsetof(TFTDIInfo, ReadRate) == 42);
static_assert(offsetof(TFTDIInfo, Stretch) == 50);
static_assert(offsetof(TFTDIInfo, SleepLatency) == 54);
static_assert(offsetof(TFTDIInfo, StretchFactor) == 58);
static_assert(offsetof(TFTDIInfo, InSamples) == 66);

// More frames missing from the receiver's count than it sends in an hour
// (about 120 a second): the count started anew, no signal was lost.
inline constexpr uint32_t kMaxLostFrames = 200u * 3600u;

// Custom message sub-ids of the receiver connection.
inline constexpr int32_t kCustomDSPBuffers = 1;
inline constexpr int32_t kCustomDSPStatBuffers = 2;
inline constexpr int32_t kCustomRDSGroup = 3;

class TFTDIConnA : public TconnAFTDI {
 public:
  // Date-time source for the arrival stamp of live packets (days since 1899-12-30).
  using DateTimeSource = std::function<double()>;

  explicit TFTDIConnA(ftdi::Driver& driver, bool silent = true, Clock& clock = systemClock());
  // The owner shuts the thread down first (the destructor does it otherwise).
  ~TFTDIConnA() override;

  // --- settings and engine (GUI thread) -------------------------------------------
  // A copy of the settings with the engine's live delays.
  TFTDIConfig Config() const;
  void SetConfig(const TFTDIConfig& cfg);
  void SetDSRA(IConnAudioOutput* audio) { audio_.store(audio); }
  IConnAudioOutput* DSRA() const { return audio_.load(); }
  void SetACRDP(IConnWatermarkPool* pool) { pool_.store(pool); }
  IConnWatermarkPool* ACRDP() const { return pool_.load(); }
  // Resets the engine's statistics and the software RDS decoder.
  void ResetDSPE();
  void SetCoeff(TFirPar fp, const std::vector<float>& value);
  std::vector<float> GetCoeff(TFirPar fp) const;
  // Replaces one window's request; an empty set stops it (entries stay).
  void ReqDSPBuffers(ListenerHandle wnd, const TDestBufferSet& buffers);
  void ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers);
  TDestBufferSet GetRequestDSPBuffers() const;
  TDestBufferSet GetRequestDSPSTATBuffers() const;
  size_t DSPListenerCount() const;

  // --- offline mode ------------------------------------------------------------------
  bool OffLine() const { return offline_.load(); }
  void SetOffLine(bool on);
  // Appends one packet frame to the offline input (only while offline); a
  // non-zero ts is written in front of the data.
  void PutData(uint8_t cmd, const void* data, int32_t dataSize, double ts);
  size_t OfflineBytesWaiting() const;

  // --- statistics -----------------------------------------------------------------
  // A consistent copy of the statistics record.
  TFTDIInfo FTDIInfo() const;
  // CPU time of the connection thread at its latest packet (its own CPU clock), seconds.
  double ThreadCpuSeconds() const { return threadCpu_.load(); }
  // CPU time the connection thread spent in the packet handler, seconds.
  double HandlerCpuSeconds() const { return handlerCpu_.load(); }
  // Sample packets that went through the engine.
  uint64_t EnginePackets() const { return enginePackets_.load(); }

  // The engine; only while no packet can be processed (before Start, after
  // Shutdown) or under the listener lock.
  TAudioDecoder& DSPE() { return *dspe_; }
  // The date-time of the engine's buffers (called once per sample packet);
  // set before Start. The posted messages take theirs from Messages().
  void SetDateTimeSource(DateTimeSource source) { now_ = std::move(source); }

  // --- overrides -------------------------------------------------------------------
  TConnAStatus DoConnect() override;
  TConnAStatus DoRead(std::vector<uint8_t>& data, size_t& dataSize, int& delay) override;
  TConnAStatus DoWriteBuffer(const uint8_t* data, size_t size, size_t& written) override;
  bool SendCommand(const uint8_t* data, size_t size) override;
  bool GetDisconnectInactive() const override;
  using TCustomConnectionA::AddCQCommand;
  void AddCQCommand(const uint8_t* data, size_t size, uint32_t flags) override;

  // --- the handlers (public for tests) ------------------------------------------------
  void HandlePacketAsync(TCustomConnectionA& conn, PPack packet, int& packetDataType);
  void ProcessMPX(const uint8_t* data, int32_t dataSize, bool mono, TDeemphasis dmph, double ts,
                  const TDestBufferSet& reqDSP, const TDestBufferSet& reqDSPSTAT);
  void CheckAnswerAsync(TCustomConnectionA& conn, TCQCommand& req, const TCQCommand* resp);
  void CommandTimeoutAsync(TCustomConnectionA& conn, TCQCommand& req, const TCQCommand* resp);

 private:
  void HandlePacket(TCustomConnectionA& conn, PPack packet, int& packetDataType);
  std::recursive_mutex& ListenersCS() const {
    return const_cast<TFTDIConnA*>(this)->Messages().ListenersLock();
  }
  TDSPListener& ListenerFor(ListenerHandle wnd);                                 // under the listener lock
  void HandAudio();                                                              // under the listener lock
  void PostDSP(const TDestBufferSet& reqDSP, const TDestBufferSet& reqDSPSTAT);  // under the listener lock
  void PostRDSGroups();                                                          // under the listener lock
  void FillAudioInfo();
  // Frames missing from the receiver's count: their signal took its time
  // (the stream position moves on by it). Under the listener lock.
  void CountLostFrames(uint32_t lost);
  void Debug(const std::string& text) { AddMessage(text); }

  std::atomic<IConnAudioOutput*> audio_{nullptr};
  std::atomic<IConnWatermarkPool*> pool_{nullptr};

  // Guarded by the listener lock (FListenersCS).
  std::unique_ptr<TAudioDecoder> dspe_;
  TFTDIConfig config_;
  std::vector<TDSPListener> dspListeners_;
  PostedStream bufA_;  // packing buffer, reused for every packet
  std::vector<uint8_t> rdsScratch_;
  // Stream samples of one frame of the sample packets now coming (0 before
  // the first): what each frame missing from the count stands for.
  int64_t frameSamples_ = 0;

  // Statistics: written by the connection thread, copied out under infoMutex_.
  mutable std::mutex infoMutex_;
  TFTDIInfo info_{};

  std::atomic<bool> offline_{false};
  std::atomic<bool> oldDisconnectInactive_{true};
  mutable std::mutex offlineMutex_;  // FCSOfflineBuffer
  std::vector<uint8_t> offlineBuffer_;
  size_t offlineData_ = 0;  // bytes waiting
  uint32_t counter_ = 0;    // Count of offline frames; never reset (offlineMutex_)

  DateTimeSource now_;
  std::atomic<double> threadCpu_{0};
  std::atomic<double> handlerCpu_{0};
  std::atomic<uint64_t> enginePackets_{0};
};

}  // namespace zk
