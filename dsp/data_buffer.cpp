/*
 * Provides the buffer-level memory and statistics of the DSP chain and moves buffer headers to and
 * from the posted stream. Sample memory comes zeroed and 32-byte aligned from one allocator that
 * counts its calls, and buffers only ever grow it. MinMaxAvg or FinishMinMaxAvg folds each block's
 * extremes into an eight-block ring, then PutValue updates the smoothed level and the decaying
 * peaks. One layout walk, visitHeaderLayout, drives writeHeader, the big-endian readHeader and a
 * compile-time check against the 248-byte size. readPostedStream walks a stream of headers, each
 * optionally followed by its samples.
 */
#include "dsp/data_buffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/byte_reader.h"
#include "core/nan.h"

namespace zk {

namespace {
constexpr size_t kAlign = 32;
std::atomic<uint64_t> gSampleAllocations{0};
}  // namespace

uint64_t sampleAllocations() { return gSampleAllocations.load(std::memory_order_relaxed); }

uint8_t* allocSamples(size_t bytes) {
  gSampleAllocations.fetch_add(1, std::memory_order_relaxed);
  // aligned_alloc needs a size that is a multiple of the alignment: 0 bytes becomes 32, and 100
  // bytes becomes 128.
  const size_t rounded = ((bytes ? bytes : 1) + kAlign - 1) / kAlign * kAlign;
  void* p = std::aligned_alloc(kAlign, rounded);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, rounded);
  return static_cast<uint8_t*>(p);
}

void freeSamples(uint8_t* p) { std::free(p); }

void initDataBuffer(TDataBuffer& b, TDestBuffer dest) {
  // Clears every field and padding byte, so Data starts null and the VMinBuf/VMaxBuf rings start
  // at zero.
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
  // A buffer with no memory always allocates, even for zero bytes, so Data is never null after
  // this call.
  if (!buf->Data) {
    buf->Data = allocSamples(static_cast<size_t>(newSize));
    buf->DataBufferSize = newSize;
  } else if (buf->DataBufferSize < newSize) {
    freeSamples(buf->Data);
    // Data is nulled before the allocation, so a throwing allocSamples leaves no freed pointer in
    // the buffer.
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
  // The first value seeds the level and both peaks; FAvgValue is NaN until then.
  if (std::isnan(b.FAvgValue)) {
    b.FAvgValue = b.FPeakMin = b.FPeakMax = v;
    b.FLastPeakMinTime = b.FLastPeakMaxTime = nowDays;
    return;
  }
  // Rising and falling values are smoothed with separate factors (both 0.95 from initDataBuffer).
  // The two tests cannot both act on one value, because each step keeps the level on its side of
  // v.
  if (v > b.FAvgValue) b.FAvgValue = b.FAvgValue * b.FAlpha1 + (1 - b.FAlpha1) * v;
  if (v < b.FAvgValue) b.FAvgValue = b.FAvgValue * b.FAlpha2 + (1 - b.FAlpha2) * v;
  // FPeakHold is in milliseconds and the times are in days: 1000 ms is 1000/86400000, about
  // 1.16e-5 days.
  const double holdDays = b.FPeakHold / 86400000.0;
  // Once the hold has run out, the peak sinks by FPeakAlpha on every call until a new value
  // reaches it.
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
  // The indices wrap at 8, so VMin/VMax span the last eight blocks; a NaN entry from a block with
  // no numbers is skipped.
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
  // Taken from the ring's extremes: VMin -3 and VMax 2 give VMinAbs 2 and VMaxAbs 3.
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
  int32_t i = 0;
#if defined(__SSE2__)
  // Four lanes at a time: min/max keep the lane's value where the sample is
  // NaN, so NaNs are skipped as below; a lane mask notes whether any sample
  // was a number at all (else the extremes stay NaN).
  if (n >= 8) {
    // Lanes start at plus and minus infinity. A lane that only ever saw NaN keeps that value,
    // which loses to any real number from another lane once seen is set.
    __m128 vmn = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 vmx = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    __m128 seen = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
      const __m128 v = _mm_loadu_ps(x + i);
      vmn = _mm_min_ps(v, vmn);
      vmx = _mm_max_ps(v, vmx);
      seen = _mm_or_ps(seen, _mm_cmpord_ps(v, v));
    }
    if (_mm_movemask_ps(seen) != 0) {
      alignas(16) float lo[4], hi[4];
      _mm_store_ps(lo, vmn);
      _mm_store_ps(hi, vmx);
      mn = std::min({lo[0], lo[1], lo[2], lo[3]});
      mx = std::max({hi[0], hi[1], hi[2], hi[3]});
    }
  }
#endif
  // Handles the 0 to 3 samples the vector loop leaves over, or every sample when n is below 8.
  for (; i < n; ++i) {
    const float v = x[i];
    if (v != v) continue;
    // Any comparison with NaN is false, so the first number replaces the NaN start.
    if (!(v >= mn)) mn = v;  // also true while mn is NaN
    if (!(v <= mx)) mx = v;
  }
  FinishMinMaxAvg(b, mn, mx, nowDays);
}

namespace {

// Padding between fields; it travels as zeros, and so does the sample
// pointer, which means nothing outside this process.
struct HeaderGap {
  size_t bytes;
};

// One scalar of the header: a plain field, or one element of an array field.
// Reached through the member pointer, since the packed fields cannot be bound
// to references.
template <typename T>
struct HeaderScalar {
  using Type = std::remove_extent_t<T>;
  T TDataBuffer::*member;
  size_t index = 0;
  Type get(const TDataBuffer& b) const {
    if constexpr (std::is_array_v<T>) return (b.*member)[index];
    else return b.*member;
  }
  void set(TDataBuffer& b, Type v) const {
    if constexpr (std::is_array_v<T>) (b.*member)[index] = v;
    else b.*member = v;
  }
};

// The header's wire layout, written down once for both directions: visit is
// called with every scalar or gap in wire order.
template <typename Visit>
constexpr void visitHeaderLayout(Visit&& visit) {
  using B = TDataBuffer;
  auto field = [&](auto member) {
    using T = std::remove_reference_t<decltype(std::declval<B&>().*member)>;
    // extent_v is 0 for a plain field, so it is visited once; an eight-element array such as
    // VMinBuf is visited eight times.
    for (size_t i = 0; i < std::max<size_t>(std::extent_v<T>, 1); ++i) visit(HeaderScalar<T>{member, i});
  };
  // Seven bytes of pad1 plus the eight bytes of the Data pointer, which go out as zeros.
  field(&B::Dest), visit(HeaderGap{7 + 8});
  field(&B::DataSize), field(&B::DataBufferSize), field(&B::SamplesType), visit(HeaderGap{3});
  field(&B::Channels), field(&B::TimeStamp), field(&B::MMADone), visit(HeaderGap{3});
  field(&B::VMin), field(&B::VMax), field(&B::VMinAbs), field(&B::VMaxAbs);
  field(&B::VMinBuf), field(&B::VMinBufIdx), field(&B::VMaxBuf), field(&B::VMaxBufIdx), visit(HeaderGap{4});
  field(&B::FAvgValue), field(&B::FAlpha1), field(&B::FAlpha2), field(&B::FPeakMin), field(&B::FPeakMax);
  field(&B::FPeakHold), visit(HeaderGap{4});
  field(&B::FLastPeakMinTime), field(&B::FLastPeakMaxTime), field(&B::FPeakAlpha), field(&B::FIRGain);
  visit(HeaderGap{4});
  field(&B::MPXPowerFirstEntry), field(&B::MPXPowerFirstValidEntry), field(&B::MPXPowerReady), visit(HeaderGap{7});
  field(&B::MPXPowerSum);
}

template <typename F>
constexpr bool kIsGap = std::is_same_v<F, HeaderGap>;

constexpr size_t headerLayoutBytes() {
  size_t n = 0;
  visitHeaderLayout([&](auto f) {
    if constexpr (kIsGap<decltype(f)>) n += f.bytes;
    else n += sizeof(typename decltype(f)::Type);
  });
  return n;
}
// Adding a field without adjusting a gap breaks the build here rather than the wire format.
static_assert(headerLayoutBytes() == kDataBufferHeaderSize);

}  // namespace

void writeHeader(uint8_t* o, const TDataBuffer& b) {
  SpanWriter w(o, kDataBufferHeaderSize);
  visitHeaderLayout([&](auto f) {
    // Gaps are written as zeros, so padding and the pointer carry no bytes of this process's
    // memory.
    if constexpr (kIsGap<decltype(f)>) w.zeros(f.bytes);
    else w.le(f.get(b));
  });
}

void readHeader(const uint8_t* in, TDataBuffer& b) {
  // The packed record has the stream's layout: on a little-endian host one
  // copy reads every field (views read 65 headers per packet).
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&b, in, sizeof b);
    // The copied pointer bytes are not an address in this process.
    b.Data = nullptr;
    return;
  }
  // Fields absent from the layout, such as the pads and Data, stay zero.
  std::memset(&b, 0, sizeof b);
  ByteReader r(in, kDataBufferHeaderSize);
  visitHeaderLayout([&](auto f) {
    if constexpr (kIsGap<decltype(f)>) r.skip(f.bytes);
    else f.set(b, r.le<typename decltype(f)::Type>());
  });
}

PostedStream::~PostedStream() { freeSamples(data_); }

uint8_t* PostedStream::resize(int32_t n) {
  if (n < 0) n = 0;
  // Growing drops the old contents; a request that fits only changes size_.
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
      // SamplesType is unsigned, so the single comparison with ndtSingle covers every unknown
      // type.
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
        // The check compares against the bytes that remain rather than adding DataSize to next, so
        // a huge size cannot overflow.
        if (static_cast<size_t>(h.DataSize) > size - next) {
          r.error = "buffer stream: samples of buffer " + std::to_string(h.Dest) + " run past the end";
          return r;
        }
        // Data points into the caller's bytes, so it is valid only while they are. Without samples
        // the headers follow back to back and Data stays null.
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
