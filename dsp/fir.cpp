#include "dsp/fir.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/data_buffer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZK_FIR_X86 1
#endif

// Under ThreadSanitizer every vector load in the kernels below is checked as
// a byte range of its own, a few hundred of them per output sample: the
// filters then take most of the time of any threaded test that runs the
// receiver. The kernels go unchecked there and each call reports the memory
// of its whole block once instead (see reportBlock), which is all the
// sanitizer needs to see a race on the ring, the coefficients, the input or
// the output. Other builds are not affected.
#if defined(__SANITIZE_THREAD__)
#define ZK_FIR_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZK_FIR_TSAN 1
#endif
#endif
#ifdef ZK_FIR_TSAN
extern "C" void __tsan_read_range(void* addr, unsigned long size);
extern "C" void __tsan_write_range(void* addr, unsigned long size);
#define ZK_FIR_KERNEL __attribute__((no_sanitize_thread))
#else
#define ZK_FIR_KERNEL
#endif

namespace zk {

bool firSetCoeffs(TFirSlot& s, const float* c, int32_t n) {
  if (n < 1 || !c) return false;
  firFree(s);
  const int32_t p = (n + 3) / 4 * 4;
  s.N = n;
  s.P = p;
  s.Coeffs = reinterpret_cast<float*>(allocSamples(sizeof(float) * p));
  std::memcpy(s.Coeffs, c, sizeof(float) * n);
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += c[i];
  s.CoeffSum = static_cast<float>(sum);
  s.DelaySize = static_cast<int32_t>(sizeof(float)) * 2 * p;
  s.Delay = reinterpret_cast<float*>(allocSamples(static_cast<size_t>(s.DelaySize)));
  s.Pos = 0;
  return true;
}

void firFree(TFirSlot& s) {
  freeSamples(reinterpret_cast<uint8_t*>(s.Work));
  freeSamples(reinterpret_cast<uint8_t*>(s.Coeffs));
  freeSamples(reinterpret_cast<uint8_t*>(s.Delay));
  s = TFirSlot{};
}

void firClearDelay(TFirSlot& s) {
  if (s.Delay) std::memset(s.Delay, 0, static_cast<size_t>(s.DelaySize));
}

namespace {

inline void track(float y, float& mn, float& mx) {
  if (y < mn) mn = y;
  if (y > mx) mx = y;
}

// Copies input (an unloaded slot passes samples through).
void passThrough(const float* in, float* out, int32_t n, float& mn, float& mx) {
  for (int32_t i = 0; i < n; ++i) {
    const float y = std::isnan(in[i]) ? 0.0f : in[i];
    out[i] = y;
    track(y, mn, mx);
  }
}

#ifdef ZK_FIR_X86
// The vector path filters a whole block at once: the ring's history and the
// block are laid out linearly, and each coefficient is multiplied into eight
// (four with SSE2) consecutive outputs. Afterwards the ring is brought to the
// state the per-sample loop would have left, so both paths share one state.
float* linearise(TFirSlot& s, const float* in, int32_t n) {
  const int32_t N = s.N;
  const int32_t need = N - 1 + n;
  if (s.WorkCap < need) {  // only when a block is longer than any before
    freeSamples(reinterpret_cast<uint8_t*>(s.Work));
    s.Work = nullptr;
    s.Work = reinterpret_cast<float*>(allocSamples(sizeof(float) * static_cast<size_t>(need)));
    s.WorkCap = need;
  }
  float* L = s.Work;
  const float* d = s.Delay + s.Pos;
  for (int32_t j = 0; j < N - 1; ++j) L[j] = d[N - 1 - j];  // oldest first
  std::memcpy(L + N - 1, in, sizeof(float) * static_cast<size_t>(n));
  return L;
}

void advanceRing(TFirSlot& s, const float* in, int32_t n) {
  const int32_t N = s.N;
  const int32_t m = n < N ? n : N;
  int32_t p = s.Pos - (n - m) % N;
  if (p < 0) p += N;
  float* d = s.Delay;
  for (int32_t i = n - m; i < n; ++i) {
    d[p] = in[i];
    d[p + N] = in[i];
    if (--p < 0) p = N - 1;
  }
  s.Pos = p;
}

// Outputs past the last whole vector, summed in double.
inline float tailOutput(const float* c, const float* L, int32_t N, int32_t i) {
  double acc = 0.0;
  for (int32_t k = 0; k < N; ++k) acc += static_cast<double>(c[k]) * L[i + N - 1 - k];
  return static_cast<float>(acc);
}

// After the whole vectors: folds the lanes' extremes into mn and mx, computes
// the outputs past the last whole vector and brings the ring up to date.
void finishBlock(TFirSlot& s, const float* L, const float* in, float* out, int32_t i, int32_t n,
                 const float* lo, const float* hi, int lanes, float& mn, float& mx) {
  for (int j = 0; j < lanes; ++j) track(lo[j], mn, mx), track(hi[j], mn, mx);
  for (; i < n; ++i) {
    float y = tailOutput(s.Coeffs, L, s.N, i);
    if (y != y) y = 0.0f;
    out[i] = y;
    track(y, mn, mx);
  }
  advanceRing(s, in, n);
}

// The float sums run in two levels: runs of kRun taps into a fresh partial,
// partials into the total. A single running float sum over 551 taps drifts by
// tens of ulps; this keeps the vector path within 1e-6 of the double sum.
constexpr int32_t kRun = 32;

ZK_FIR_KERNEL void firSse2(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx) {
  const int32_t N = s.N;
  const float* c = s.Coeffs;
  const float* L = linearise(s, in, n);
  __m128 vmn = _mm_set1_ps(mn), vmx = _mm_set1_ps(mx);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    const float* base = L + i + N - 1;
    for (int32_t k0 = 0; k0 < N; k0 += kRun) {
      const int32_t k1 = k0 + kRun < N ? k0 + kRun : N;
      __m128 p0 = _mm_setzero_ps(), p1 = _mm_setzero_ps();
      for (int32_t k = k0; k < k1; ++k) {
        const __m128 ck = _mm_set1_ps(c[k]);
        p0 = _mm_add_ps(p0, _mm_mul_ps(ck, _mm_loadu_ps(base - k)));
        p1 = _mm_add_ps(p1, _mm_mul_ps(ck, _mm_loadu_ps(base - k + 4)));
      }
      a0 = _mm_add_ps(a0, p0);
      a1 = _mm_add_ps(a1, p1);
    }
    a0 = _mm_and_ps(a0, _mm_cmpord_ps(a0, a0));  // NaN -> 0
    a1 = _mm_and_ps(a1, _mm_cmpord_ps(a1, a1));
    _mm_storeu_ps(out + i, a0);
    _mm_storeu_ps(out + i + 4, a1);
    vmn = _mm_min_ps(vmn, _mm_min_ps(a0, a1));
    vmx = _mm_max_ps(vmx, _mm_max_ps(a0, a1));
  }
  alignas(16) float lo[4], hi[4];
  _mm_store_ps(lo, vmn);
  _mm_store_ps(hi, vmx);
  finishBlock(s, L, in, out, i, n, lo, hi, 4, mn, mx);
}

ZK_FIR_KERNEL __attribute__((target("avx2,fma"))) inline void finishAvx2(__m256 y, float* o, __m256& vmn, __m256& vmx) {
  y = _mm256_and_ps(y, _mm256_cmp_ps(y, y, _CMP_ORD_Q));  // NaN -> 0
  _mm256_storeu_ps(o, y);
  vmn = _mm256_min_ps(vmn, y);
  vmx = _mm256_max_ps(vmx, y);
}

ZK_FIR_KERNEL __attribute__((target("avx2,fma"))) void firAvx2(TFirSlot& s, const float* in, float* out, int32_t n,
                                                  float& mn, float& mx) {
  const int32_t N = s.N;
  const float* c = s.Coeffs;
  const float* L = linearise(s, in, n);
  __m256 vmn = _mm256_set1_ps(mn), vmx = _mm256_set1_ps(mx);
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    const float* base = L + i + N - 1;
    for (int32_t k0 = 0; k0 < N; k0 += kRun) {
      const int32_t k1 = k0 + kRun < N ? k0 + kRun : N;
      __m256 p0 = _mm256_setzero_ps(), p1 = _mm256_setzero_ps();
      __m256 p2 = _mm256_setzero_ps(), p3 = _mm256_setzero_ps();
      for (int32_t k = k0; k < k1; ++k) {
        const __m256 ck = _mm256_broadcast_ss(c + k);
        const float* x = base - k;
        p0 = _mm256_fmadd_ps(ck, _mm256_loadu_ps(x), p0);
        p1 = _mm256_fmadd_ps(ck, _mm256_loadu_ps(x + 8), p1);
        p2 = _mm256_fmadd_ps(ck, _mm256_loadu_ps(x + 16), p2);
        p3 = _mm256_fmadd_ps(ck, _mm256_loadu_ps(x + 24), p3);
      }
      a0 = _mm256_add_ps(a0, p0);
      a1 = _mm256_add_ps(a1, p1);
      a2 = _mm256_add_ps(a2, p2);
      a3 = _mm256_add_ps(a3, p3);
    }
    finishAvx2(a0, out + i, vmn, vmx);
    finishAvx2(a1, out + i + 8, vmn, vmx);
    finishAvx2(a2, out + i + 16, vmn, vmx);
    finishAvx2(a3, out + i + 24, vmn, vmx);
  }
  for (; i + 8 <= n; i += 8) {
    __m256 a0 = _mm256_setzero_ps();
    const float* base = L + i + N - 1;
    for (int32_t k0 = 0; k0 < N; k0 += kRun) {
      const int32_t k1 = k0 + kRun < N ? k0 + kRun : N;
      __m256 p0 = _mm256_setzero_ps();
      for (int32_t k = k0; k < k1; ++k) p0 = _mm256_fmadd_ps(_mm256_broadcast_ss(c + k), _mm256_loadu_ps(base - k), p0);
      a0 = _mm256_add_ps(a0, p0);
    }
    finishAvx2(a0, out + i, vmn, vmx);
  }
  alignas(32) float lo[8], hi[8];
  _mm256_store_ps(lo, vmn);
  _mm256_store_ps(hi, vmx);
  _mm256_zeroupper();  // the code after this is SSE: leave no dirty upper halves
  finishBlock(s, L, in, out, i, n, lo, hi, 8, mn, mx);
}

using FirFn = void (*)(TFirSlot&, const float*, float*, int32_t, float&, float&);

struct Dispatch {
  FirFn fn;
  const char* kind;
};

Dispatch chooseVector() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return {firAvx2, "avx2+fma"};
  return {firSse2, "sse2"};  // the x86-64 baseline
}

const Dispatch& vectorDispatch() {
  static const Dispatch d = chooseVector();
  return d;
}
#endif

// What an unchecked kernel reads and writes, reported to the thread
// sanitizer once per block.
inline void reportBlock([[maybe_unused]] TFirSlot& s, [[maybe_unused]] const float* in,
                        [[maybe_unused]] float* out, [[maybe_unused]] int32_t n) {
#ifdef ZK_FIR_TSAN
  const auto bytes = [](int32_t count) { return static_cast<unsigned long>(count) * sizeof(float); };
  __tsan_read_range(s.Coeffs, bytes(s.P));
  __tsan_read_range(const_cast<float*>(in), bytes(n));
  __tsan_write_range(out, bytes(n));
#endif
}

}  // namespace

void firScalar(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx) {
  if (s.N < 1) return passThrough(in, out, n, mn, mx);
  const int32_t N = s.N, P = s.P;
  const float* c = s.Coeffs;
  float* d = s.Delay;
  int32_t p = s.Pos;
  for (int32_t i = 0; i < n; ++i) {
    d[p] = in[i];
    d[p + N] = in[i];
    const float* x = d + p;
    // Groups of four products summed in double; the running sum stays in
    // double too, so this path is the accurate reference of the vector one.
    double sum = 0.0;
    for (int32_t k = 0; k < P; k += 4) {
      sum += static_cast<double>(c[k]) * x[k] + static_cast<double>(c[k + 1]) * x[k + 1] +
             static_cast<double>(c[k + 2]) * x[k + 2] + static_cast<double>(c[k + 3]) * x[k + 3];
    }
    float acc = static_cast<float>(sum);
    if (acc != acc) acc = 0.0f;
    out[i] = acc;
    track(acc, mn, mx);
    if (--p < 0) p = N - 1;
  }
  s.Pos = p;
}

void firVector(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx) {
  if (s.N < 1) return passThrough(in, out, n, mn, mx);
#ifdef ZK_FIR_X86
  reportBlock(s, in, out, n);
  vectorDispatch().fn(s, in, out, n, mn, mx);
#else
  firScalar(s, in, out, n, mn, mx);
#endif
}

bool firVectorSse2(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx) {
#ifdef ZK_FIR_X86
  if (s.N < 1) passThrough(in, out, n, mn, mx);
  else {
    reportBlock(s, in, out, n);
    firSse2(s, in, out, n, mn, mx);
  }
  return true;
#else
  return false;
#endif
}

const char* firVectorKind() {
#ifdef ZK_FIR_X86
  return vectorDispatch().kind;
#else
  return "scalar";
#endif
}

}  // namespace zk
