#pragma once
// One DSP buffer: a fixed 248-byte header (also the record header of the
// posted buffer stream) and 16-byte-aligned sample memory owned by the engine.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "dsp/dsp_types.h"

namespace zk {

#pragma pack(push, 1)
struct TDataBuffer {
  uint8_t Dest;                 // TDestBuffer; fixed at construction
  uint8_t pad1[7];
  uint8_t* Data;                // sample memory; meaningless to a stream receiver
  int32_t DataSize;             // valid sample bytes
  int32_t DataBufferSize;       // allocated sample bytes
  uint8_t SamplesType;          // TSamplesDataType
  uint8_t pad2[3];
  int32_t Channels;
  double TimeStamp;             // date-time (days) of the device packet
  uint8_t MMADone;              // statistics already computed for this block
  uint8_t pad3[3];
  float VMin, VMax, VMinAbs, VMaxAbs;
  float VMinBuf[8];
  int32_t VMinBufIdx;
  float VMaxBuf[8];
  int32_t VMaxBufIdx;
  uint8_t pad4[4];
  double FAvgValue;             // smoothed level, NaN until started
  double FAlpha1, FAlpha2;
  double FPeakMin, FPeakMax;
  int32_t FPeakHold;            // ms
  uint8_t pad5[4];
  double FLastPeakMinTime, FLastPeakMaxTime;  // days on the engine's monotonic clock
  double FPeakAlpha;
  float FIRGain;
  uint8_t pad6[4];
  double MPXPowerFirstEntry;
  double MPXPowerFirstValidEntry;
  uint8_t MPXPowerReady;
  uint8_t pad7[7];
  double MPXPowerSum;
};
#pragma pack(pop)

inline constexpr int kDataBufferHeaderSize = 248;
static_assert(sizeof(TDataBuffer) == kDataBufferHeaderSize);
static_assert(offsetof(TDataBuffer, Dest) == 0);
static_assert(offsetof(TDataBuffer, Data) == 8);
static_assert(offsetof(TDataBuffer, DataSize) == 16);
static_assert(offsetof(TDataBuffer, DataBufferSize) == 20);
static_assert(offsetof(TDataBuffer, SamplesType) == 24);
static_assert(offsetof(TDataBuffer, Channels) == 28);
static_assert(offsetof(TDataBuffer, TimeStamp) == 32);
static_assert(offsetof(TDataBuffer, MMADone) == 40);
static_assert(offsetof(TDataBuffer, VMin) == 44);
static_assert(offsetof(TDataBuffer, VMax) == 48);
static_assert(offsetof(TDataBuffer, VMinAbs) == 52);
static_assert(offsetof(TDataBuffer, VMaxAbs) == 56);
static_assert(offsetof(TDataBuffer, VMinBuf) == 60);
static_assert(offsetof(TDataBuffer, VMinBufIdx) == 92);
static_assert(offsetof(TDataBuffer, VMaxBuf) == 96);
static_assert(offsetof(TDataBuffer, VMaxBufIdx) == 128);
static_assert(offsetof(TDataBuffer, FAvgValue) == 136);
static_assert(offsetof(TDataBuffer, FAlpha1) == 144);
static_assert(offsetof(TDataBuffer, FAlpha2) == 152);
static_assert(offsetof(TDataBuffer, FPeakMin) == 160);
static_assert(offsetof(TDataBuffer, FPeakMax) == 168);
static_assert(offsetof(TDataBuffer, FPeakHold) == 176);
static_assert(offsetof(TDataBuffer, FLastPeakMinTime) == 184);
static_assert(offsetof(TDataBuffer, FLastPeakMaxTime) == 192);
static_assert(offsetof(TDataBuffer, FPeakAlpha) == 200);
static_assert(offsetof(TDataBuffer, FIRGain) == 208);
static_assert(offsetof(TDataBuffer, MPXPowerFirstEntry) == 216);
static_assert(offsetof(TDataBuffer, MPXPowerFirstValidEntry) == 224);
static_assert(offsetof(TDataBuffer, MPXPowerReady) == 232);
static_assert(offsetof(TDataBuffer, MPXPowerSum) == 240);

using PDataBuffer = TDataBuffer*;

// Aligned sample memory (32 bytes, enough for every vector path).
uint8_t* allocSamples(size_t bytes);
void freeSamples(uint8_t* p);
// How many times sample memory has been allocated in this process, so that
// tests and benchmarks can see that the block path allocates nothing.
uint64_t sampleAllocations();

// A header as constructed: no memory, ndtByte, one channel, level not started.
void initDataBuffer(TDataBuffer& b, TDestBuffer dest);

// Sizes a buffer's valid bytes; memory only grows and new memory is zeroed.
void ReallocBuffer(TDataBuffer* buf, int32_t newSize);
void FreeBuffer(TDataBuffer* buf);

inline int32_t sampleCount(const TDataBuffer& b) { return b.DataSize / 4; }
inline float* floats(TDataBuffer& b) { return reinterpret_cast<float*>(b.Data); }
inline const float* floats(const TDataBuffer& b) { return reinterpret_cast<const float*>(b.Data); }
// Sizes b for count float samples and returns them.
inline float* floatSamples(TDataBuffer& b, int32_t count) {
  ReallocBuffer(&b, count * 4);
  b.SamplesType = ndtSingle;
  return floats(b);
}
int bytesPerSample(uint8_t samplesType);

// Block statistics of one ndtSingle buffer (other types are left alone).
// nowDays is the time on the engine's monotonic clock, in days.
void MinMaxAvg(TDataBuffer& b, double nowDays);
// Same, with the block extremes already known (the FIR tracks them).
void FinishMinMaxAvg(TDataBuffer& b, float blockMin, float blockMax, double nowDays);
void PutValue(TDataBuffer& b, double nowDays);

// Serialises a header little-endian into 248 bytes. The sample pointer is
// written as zero: it means nothing outside the engine.
void writeHeader(uint8_t* out, const TDataBuffer& b);
// Reads a header; Data is left null.
void readHeader(const uint8_t* in, TDataBuffer& b);

// A growable, aligned byte block that holds the posted buffer stream.
class PostedStream {
 public:
  PostedStream() = default;
  ~PostedStream();
  PostedStream(const PostedStream&) = delete;
  PostedStream& operator=(const PostedStream&) = delete;

  const uint8_t* data() const { return data_; }
  int32_t size() const { return size_; }
  int32_t allocated() const { return allocated_; }
  // Makes room for n bytes (never shrinks) and sets the size to n.
  uint8_t* resize(int32_t n);
  void clear() { size_ = 0; }

 private:
  uint8_t* data_ = nullptr;
  int32_t allocated_ = 0;
  int32_t size_ = 0;
};

// Walks a posted stream without trusting it: every header's Dest, sample
// type, channel count and size are checked against what remains before
// anything is handed on. On any fault nothing is delivered and the error text
// says where. Each delivered header's Data points into the stream (with
// samples) or is null (headers only).
struct PostedStreamResult {
  bool ok = false;
  int records = 0;
  std::string error;
};
PostedStreamResult readPostedStream(const uint8_t* bytes, size_t size, bool withSamples,
                                    const std::function<void(const TDataBuffer&)>& onBuffer);

}  // namespace zk
