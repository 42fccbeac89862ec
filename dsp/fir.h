#pragma once
// FIR filter slots: coefficients padded to a multiple of 4 and a doubled ring
// of input samples, so that every output is one contiguous dot product.
#include <cstdint>
#include <vector>

namespace zk {

struct TFirSlot {
  int32_t N = 0;          // tap count (0: slot not loaded)
  int32_t P = 0;          // N rounded up to a multiple of 4
  int32_t Pos = 0;        // ring position of the newest sample
  float* Delay = nullptr; // 2P values
  int32_t DelaySize = 0;  // bytes
  float* Coeffs = nullptr;  // P values, zero beyond N, aligned
  float CoeffSum = 0.0f;    // DC gain
  float* Work = nullptr;    // vector path: history + block, linear; grows only
  int32_t WorkCap = 0;      // floats
};

// Installs coefficients; returns false (slot untouched) for an empty set.
bool firSetCoeffs(TFirSlot& s, const float* c, int32_t n);
void firFree(TFirSlot& s);
void firClearDelay(TFirSlot& s);

// Filters n samples; state carries across calls. NaN results become 0.
// Both routines track the output's minimum and maximum.
void firScalar(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx);
void firVector(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx);

// The SSE2 routine on its own (firVector prefers AVX2 where the processor has
// it); false where there is no SSE2 routine.
bool firVectorSse2(TFirSlot& s, const float* in, float* out, int32_t n, float& mn, float& mx);

// Which vector routine firVector uses on this machine ("avx2+fma", "sse2" or "scalar").
const char* firVectorKind();

}  // namespace zk
