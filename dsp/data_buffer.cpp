#include "dsp/data_buffer.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "core/endian.h"

namespace zk {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr size_t kAlign = 32;
std::atomic<uint64_t> gSampleAllocations{0};
}  // namespace

uint64_t sampleAllocations() { return gSampleAllocations.load(std::memory_order_relaxed); }

uint8_t* allocSamples(size_t bytes) {
  gSampleAllocations.fetch_add(1, std::memory_order_relaxed);
  const size_t rounded = ((bytes ? bytes : 1) + kAlign - 1) / kAlign * kAlign;
  void* p = std::aligned_alloc(kAlign, rounded);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, rounded);
  return static_cast<uint8_t*>(p);
}

void freeSamples(uint8_t* p) { std::free(p); }

void initDataBuffer(TDataBuffer& b, TDestBuffer dest) {
  std::memset(&b, 0, sizeof b);
  b.Dest = dest;
  b.SamplesType = ndtByte;
  b.Channels = 1;
  b.FAvgValue = kNaN;
  b.FAlpha1 = b.FAlpha2 = 0.95;
  b.FPeakAlpha = 0.1;
  b.FPeakHold = 1000;
  b.FIRGain = 1.0f;
}

void ReallocBuffer(TDataBuffer* buf, int32_t newSize) {
  if (!buf) return;
  if (newSize < 0) newSize = 0;
  if (!buf->Data) {
    buf->Data = allocSamples(static_cast<size_t>(newSize));
    buf->DataBufferSize = newSize;
  } else if (buf->DataBufferSize < newSize) {
    freeSamples(buf->Data);
    buf->Data = nullptr;
    buf->Data = allocSamples(static_cast<size_t>(newSize));
    buf->DataBufferSize = newSize;
  }
  buf->DataSize = newSize;
}

void FreeBuffer(TDataBuffer* buf) {
  if (!buf) return;
  freeSamples(buf->Data);
  buf->Data = nullptr;
  buf->DataSize = buf->DataBufferSize = 0;
}

int bytesPerSample(uint8_t samplesType) {
  switch (samplesType) {
    case ndtByte: return 1;
    case ndtSmallInt: return 2;
    default: return 4;
  }
}

void PutValue(TDataBuffer& b, double nowDays) {
  if (b.SamplesType != ndtSingle) return;
  const double v = b.VMaxAbs;
  if (std::isnan(b.FAvgValue)) {
    b.FAvgValue = b.FPeakMin = b.FPeakMax = v;
    b.FLastPeakMinTime = b.FLastPeakMaxTime = nowDays;
    return;
  }
  if (v > b.FAvgValue) b.FAvgValue = b.FAvgValue * b.FAlpha1 + (1 - b.FAlpha1) * v;
  if (v < b.FAvgValue) b.FAvgValue = b.FAvgValue * b.FAlpha2 + (1 - b.FAlpha2) * v;
  const double holdDays = b.FPeakHold / 86400000.0;
  if (nowDays - b.FLastPeakMaxTime > holdDays) b.FPeakMax -= b.FPeakAlpha;
  if (v > b.FPeakMax) {
    b.FPeakMax = v;
    b.FLastPeakMaxTime = nowDays;
  }
  if (nowDays - b.FLastPeakMinTime > holdDays) b.FPeakMin += b.FPeakAlpha;
  if (v < b.FPeakMin) {
    b.FPeakMin = v;
    b.FLastPeakMinTime = nowDays;
  }
}

void FinishMinMaxAvg(TDataBuffer& b, float blockMin, float blockMax, double nowDays) {
  b.VMinBuf[b.VMinBufIdx & 7] = blockMin;
  b.VMinBufIdx = (b.VMinBufIdx + 1) & 7;
  b.VMaxBuf[b.VMaxBufIdx & 7] = blockMax;
  b.VMaxBufIdx = (b.VMaxBufIdx + 1) & 7;
  float mn = kNaNf, mx = kNaNf;
  for (int i = 0; i < 8; ++i) {
    const float a = b.VMinBuf[i], c = b.VMaxBuf[i];
    if (!std::isnan(a) && (std::isnan(mn) || a < mn)) mn = a;
    if (!std::isnan(c) && (std::isnan(mx) || c > mx)) mx = c;
  }
  b.VMin = mn;
  b.VMax = mx;
  b.VMinAbs = std::fmin(std::fabs(mx), std::fabs(mn));
  b.VMaxAbs = std::fmax(std::fabs(mx), std::fabs(mn));
  if (std::isnan(mn) || std::isnan(mx)) b.VMinAbs = b.VMaxAbs = kNaNf;
  PutValue(b, nowDays);
  b.MMADone = 1;
}

void MinMaxAvg(TDataBuffer& b, double nowDays) {
  if (b.SamplesType != ndtSingle) return;
  const float* x = floats(b);
  const int32_t n = sampleCount(b);
  float mn = kNaNf, mx = kNaNf;
  for (int32_t i = 0; i < n; ++i) {
    const float v = x[i];
    if (v != v) continue;
    if (!(v >= mn)) mn = v;  // also true while mn is NaN
    if (!(v <= mx)) mx = v;
  }
  FinishMinMaxAvg(b, mn, mx, nowDays);
}

void writeHeader(uint8_t* o, const TDataBuffer& b) {
  std::memset(o, 0, kDataBufferHeaderSize);
  o[0] = b.Dest;
  // offset 8: the sample pointer stays zero
  writeLE<int32_t>(o + 16, b.DataSize);
  writeLE<int32_t>(o + 20, b.DataBufferSize);
  o[24] = b.SamplesType;
  writeLE<int32_t>(o + 28, b.Channels);
  writeLE<double>(o + 32, b.TimeStamp);
  o[40] = b.MMADone;
  writeLE<float>(o + 44, b.VMin);
  writeLE<float>(o + 48, b.VMax);
  writeLE<float>(o + 52, b.VMinAbs);
  writeLE<float>(o + 56, b.VMaxAbs);
  for (int i = 0; i < 8; ++i) writeLE<float>(o + 60 + 4 * i, b.VMinBuf[i]);
  writeLE<int32_t>(o + 92, b.VMinBufIdx);
  for (int i = 0; i < 8; ++i) writeLE<float>(o + 96 + 4 * i, b.VMaxBuf[i]);
  writeLE<int32_t>(o + 128, b.VMaxBufIdx);
  writeLE<double>(o + 136, b.FAvgValue);
  writeLE<double>(o + 144, b.FAlpha1);
  writeLE<double>(o + 152, b.FAlpha2);
  writeLE<double>(o + 160, b.FPeakMin);
  writeLE<double>(o + 168, b.FPeakMax);
  writeLE<int32_t>(o + 176, b.FPeakHold);
  writeLE<double>(o + 184, b.FLastPeakMinTime);
  writeLE<double>(o + 192, b.FLastPeakMaxTime);
  writeLE<double>(o + 200, b.FPeakAlpha);
  writeLE<float>(o + 208, b.FIRGain);
  writeLE<double>(o + 216, b.MPXPowerFirstEntry);
  writeLE<double>(o + 224, b.MPXPowerFirstValidEntry);
  o[232] = b.MPXPowerReady;
  writeLE<double>(o + 240, b.MPXPowerSum);
}

void readHeader(const uint8_t* in, TDataBuffer& b) {
  // The packed record has the stream's layout: on a little-endian host one
  // copy reads every field (views read 65 headers per packet).
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&b, in, sizeof b);
    b.Data = nullptr;
    return;
  }
  std::memset(&b, 0, sizeof b);
  b.Dest = in[0];
  b.Data = nullptr;
  b.DataSize = readLE<int32_t>(in + 16);
  b.DataBufferSize = readLE<int32_t>(in + 20);
  b.SamplesType = in[24];
  b.Channels = readLE<int32_t>(in + 28);
  b.TimeStamp = readLE<double>(in + 32);
  b.MMADone = in[40];
  b.VMin = readLE<float>(in + 44);
  b.VMax = readLE<float>(in + 48);
  b.VMinAbs = readLE<float>(in + 52);
  b.VMaxAbs = readLE<float>(in + 56);
  for (int i = 0; i < 8; ++i) b.VMinBuf[i] = readLE<float>(in + 60 + 4 * i);
  b.VMinBufIdx = readLE<int32_t>(in + 92);
  for (int i = 0; i < 8; ++i) b.VMaxBuf[i] = readLE<float>(in + 96 + 4 * i);
  b.VMaxBufIdx = readLE<int32_t>(in + 128);
  b.FAvgValue = readLE<double>(in + 136);
  b.FAlpha1 = readLE<double>(in + 144);
  b.FAlpha2 = readLE<double>(in + 152);
  b.FPeakMin = readLE<double>(in + 160);
  b.FPeakMax = readLE<double>(in + 168);
  b.FPeakHold = readLE<int32_t>(in + 176);
  b.FLastPeakMinTime = readLE<double>(in + 184);
  b.FLastPeakMaxTime = readLE<double>(in + 192);
  b.FPeakAlpha = readLE<double>(in + 200);
  b.FIRGain = readLE<float>(in + 208);
  b.MPXPowerFirstEntry = readLE<double>(in + 216);
  b.MPXPowerFirstValidEntry = readLE<double>(in + 224);
  b.MPXPowerReady = in[232];
  b.MPXPowerSum = readLE<double>(in + 240);
}

PostedStream::~PostedStream() { freeSamples(data_); }

uint8_t* PostedStream::resize(int32_t n) {
  if (n < 0) n = 0;
  if (!data_ || allocated_ < n) {
    freeSamples(data_);
    data_ = nullptr;
    data_ = allocSamples(static_cast<size_t>(n));
    allocated_ = n;
  }
  size_ = n;
  return data_;
}

PostedStreamResult readPostedStream(const uint8_t* bytes, size_t size, bool withSamples,
                                    const std::function<void(const TDataBuffer&)>& onBuffer) {
  PostedStreamResult r;
  if (size > 0 && !bytes) {
    r.error = "buffer stream: no data";
    return r;
  }
  // First pass: validate every record; second pass: deliver.
  for (int pass = 0; pass < 2; ++pass) {
    size_t pos = 0;
    int count = 0;
    while (pos < size) {
      const size_t remain = size - pos;
      if (remain < static_cast<size_t>(kDataBufferHeaderSize)) {
        r.error = "buffer stream: truncated header at offset " + std::to_string(pos);
        return r;
      }
      TDataBuffer h;
      readHeader(bytes + pos, h);
      if (h.Dest >= kDestBufferCount) {
        r.error = "buffer stream: unknown buffer " + std::to_string(h.Dest) + " at offset " + std::to_string(pos);
        return r;
      }
      if (h.SamplesType > ndtSingle || h.Channels < 1 || h.Channels > 2) {
        r.error = "buffer stream: bad sample format at offset " + std::to_string(pos);
        return r;
      }
      if (h.DataSize < 0) {
        r.error = "buffer stream: negative size at offset " + std::to_string(pos);
        return r;
      }
      size_t next = pos + kDataBufferHeaderSize;
      if (withSamples) {
        if (static_cast<size_t>(h.DataSize) > size - next) {
          r.error = "buffer stream: samples of buffer " + std::to_string(h.Dest) + " run past the end";
          return r;
        }
        if (pass == 1) h.Data = const_cast<uint8_t*>(bytes + next);
        next += static_cast<size_t>(h.DataSize);
      }
      if (pass == 1) onBuffer(h);
      pos = next;
      ++count;
    }
    r.records = count;
  }
  r.ok = true;
  return r;
}

}  // namespace zk
