#include "dsp/fir.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "dsp/data_buffer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZK_FIR_X86 1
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
inline float hsum128(__m128 v) {
  __m128 sh = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1));
  __m128 s = _mm_add_ps(v, sh);
  sh = _mm_movehl_ps(sh, s);
  s = _mm_add_ss(s, sh);
  return _mm_cvtss_f32(s);
}

// SSE2: four products at a time, two accumulators.
void firSse2(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx) {
  const int32_t N = s.N, P = s.P;
  const float* c = s.Coeffs;
  float* d = s.Delay;
  int32_t p = s.Pos;
  for (int32_t i = 0; i < n; ++i) {
    d[p] = in[i];
    d[p + N] = in[i];
    const float* x = d + p;
    __m128 a0 = _mm_setzero_ps(), a1 = _mm_setzero_ps();
    int32_t k = 0;
    for (; k + 8 <= P; k += 8) {
      a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_load_ps(c + k), _mm_loadu_ps(x + k)));
      a1 = _mm_add_ps(a1, _mm_mul_ps(_mm_load_ps(c + k + 4), _mm_loadu_ps(x + k + 4)));
    }
    if (k < P) a0 = _mm_add_ps(a0, _mm_mul_ps(_mm_load_ps(c + k), _mm_loadu_ps(x + k)));
    float y = hsum128(_mm_add_ps(a0, a1));
    if (y != y) y = 0.0f;
    out[i] = y;
    track(y, mn, mx);
    if (--p < 0) p = N - 1;
  }
  s.Pos = p;
}

// AVX2 with FMA: eight products at a time, four accumulators for long filters.
__attribute__((target("avx2,fma"))) void firAvx2(TFirSlot& s, const float* in, float* out, int32_t n,
                                                  float& mn, float& mx) {
  const int32_t N = s.N, P = s.P;
  const float* c = s.Coeffs;
  float* d = s.Delay;
  int32_t p = s.Pos;
  for (int32_t i = 0; i < n; ++i) {
    d[p] = in[i];
    d[p + N] = in[i];
    const float* x = d + p;
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps();
    __m256 a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    int32_t k = 0;
    for (; k + 32 <= P; k += 32) {
      a0 = _mm256_fmadd_ps(_mm256_loadu_ps(c + k), _mm256_loadu_ps(x + k), a0);
      a1 = _mm256_fmadd_ps(_mm256_loadu_ps(c + k + 8), _mm256_loadu_ps(x + k + 8), a1);
      a2 = _mm256_fmadd_ps(_mm256_loadu_ps(c + k + 16), _mm256_loadu_ps(x + k + 16), a2);
      a3 = _mm256_fmadd_ps(_mm256_loadu_ps(c + k + 24), _mm256_loadu_ps(x + k + 24), a3);
    }
    for (; k + 8 <= P; k += 8) a0 = _mm256_fmadd_ps(_mm256_loadu_ps(c + k), _mm256_loadu_ps(x + k), a0);
    __m256 acc = _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3));
    __m128 v = _mm_add_ps(_mm256_castps256_ps128(acc), _mm256_extractf128_ps(acc, 1));
    if (k < P) v = _mm_fmadd_ps(_mm_load_ps(c + k), _mm_loadu_ps(x + k), v);
    float y = hsum128(v);
    if (y != y) y = 0.0f;
    out[i] = y;
    track(y, mn, mx);
    if (--p < 0) p = N - 1;
  }
  s.Pos = p;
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
    float acc = 0.0f;
    // Groups of four products summed in double, the running sum kept in float.
    for (int32_t k = 0; k < P; k += 4) {
      const double g = static_cast<double>(c[k]) * x[k] + static_cast<double>(c[k + 1]) * x[k + 1] +
                       static_cast<double>(c[k + 2]) * x[k + 2] + static_cast<double>(c[k + 3]) * x[k + 3];
      acc = static_cast<float>(acc + g);
    }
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
  vectorDispatch().fn(s, in, out, n, mn, mx);
#else
  firScalar(s, in, out, n, mn, mx);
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
