/*
 * Checks the mixed-radix FFT against slow references. FactorizeFFT must split lengths into the
 * expected factor lists. FFTPlan must refuse a length whose prime factor is over the limit, with
 * the given message. ComputeFFT must match a double-precision DFT within a tolerance that grows
 * with length, and must give identical bits in place and out of place. Constant input must put
 * everything in bin 0, and lengths 0 and 1 must leave the output untouched or copy the input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "data/fft/fft.h"

namespace zk {
namespace {

// The cases fix both the factors and their order. For example, 128 splits as 4·4·8, 14 as 7·2 and
// 30 as 3·10, while 0 gives no factors and 1 gives {1}.
TEST(FFTFactorTest, FactorTable) {
  struct Case {
    int n;
    std::vector<int> factors;
  } cases[] = {
      {4096, {8, 8, 8, 8}}, {16, {4, 4}},   {128, {4, 4, 8}}, {14, {7, 2}},  {143, {13, 11}}, {1, {1}},
      {1000, {10, 10, 10}}, {2, {2}},       {49, {7, 7}},     {1021, {1021}}, {30, {3, 10}},  {0, {}},
      {2 * 1031, {1031, 2}},  // factorised fine; the transform refuses it
  };
  for (const Case& c : cases) EXPECT_EQ(FactorizeFFT(c.n), c.factors) << c.n;
}

// 2062 = 2·1031 has a prime factor over the limit, so building the plan throws. 2042 = 2·1021
// builds without error.
TEST(FFTFactorTest, TooLargePrimeFactorRaisesTheMathError) {
  try {
    FFTPlan plan(2 * 1031);
    FAIL() << "no error";
  } catch (const FFTError& e) {
    EXPECT_STREQ(e.what(),
                 "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit");
  }
  EXPECT_NO_THROW(FFTPlan(2 * 1021));
}

// This is the O(n²) reference DFT in double precision. Taking j·k modulo n before scaling keeps
// the angle small, so large products do not lose precision.
std::vector<std::complex<double>> naiveDft(const std::vector<TComplex>& in) {
  const size_t n = in.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> acc = 0;
    for (size_t j = 0; j < n; ++j) {
      const double a = -2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      acc += std::complex<double>(in[j].Re, in[j].Im) * std::complex<double>(std::cos(a), std::sin(a));
    }
    out[k] = acc;
  }
  return out;
}

TEST(FFTTransformTest, MatchesADoublePrecisionDft) {
  // Powers of two, primes (small, general odd radix, the largest allowed),
  // and mixtures of every butterfly.
  const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 13, 16, 20, 30, 49, 60, 64, 97, 100, 120,
                         128, 143, 210, 243, 256, 360, 500, 640, 1000, 1021, 1024, 2 * 1021, 4096};
  // A fixed-seed linear congruential generator makes the inputs repeatable. (seed >> 8) % 2001 −
  // 1000 gives −1000…1000, so each value is in [−1, 1] in steps of 0.001.
  uint32_t seed = 7;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int>(seed >> 8) % 2001 - 1000) / 1000.0f;
  };
  for (int n : lengths) {
    std::vector<TComplex> in(static_cast<size_t>(n));
    for (auto& c : in) c = {rnd(), rnd()};
    const auto want = naiveDft(in);
    std::vector<TComplex> out(in.size());
    ComputeFFT(in.data(), out.data(), n);
    // Single precision: error grows with sqrt(n) and log n of the passes.
    const double tol = 3e-7 * std::sqrt(static_cast<double>(n)) * (std::log2(n) + 4);
    double worst = 0;
    for (int k = 0; k < n; ++k) {
      const double e = std::abs(std::complex<double>(out[static_cast<size_t>(k)].Re, out[static_cast<size_t>(k)].Im) -
                                want[static_cast<size_t>(k)]);
      worst = std::max(worst, e);
    }
    EXPECT_LT(worst, tol) << "n = " << n;

    // In place gives the same result.
    std::vector<TComplex> inplace = in;
    // Passing the same buffer as input and output must give exactly the same values, compared with
    // EXPECT_EQ rather than a tolerance.
    ComputeFFT(inplace.data(), inplace.data(), n);
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(inplace[static_cast<size_t>(k)].Re, out[static_cast<size_t>(k)].Re) << n << ":" << k;
      EXPECT_EQ(inplace[static_cast<size_t>(k)].Im, out[static_cast<size_t>(k)].Im) << n << ":" << k;
    }
  }
}

TEST(FFTTransformTest, ConstantInputAndZeroLength) {
  for (int n : {12, 4096, 77}) {
    std::vector<TComplex> v(static_cast<size_t>(n), TComplex{0.25f, 0.0f});
    ComputeFFT(v.data(), v.data(), n);
    // A constant 0.25 puts n · 0.25 in bin 0 (1024 for n = 4096), and every other bin must be near
    // zero.
    EXPECT_NEAR(v[0].Re, n * 0.25, 1e-3);
    for (int k = 1; k < n; ++k) EXPECT_NEAR(std::hypot(v[static_cast<size_t>(k)].Re, v[static_cast<size_t>(k)].Im), 0.0, 1e-4);
  }
  TComplexArray in{{1, 2}}, out{{5, 5}};
  // With length 0 the output keeps its earlier {5, 5}. With length 1 the input is copied through.
  ComputeFFT(in, out, 0);
  EXPECT_EQ(out[0].Re, 5);
  ComputeFFT(in, out, 1);
  EXPECT_EQ(out[0].Re, 1);
  EXPECT_EQ(out[0].Im, 2);
}

}  // namespace
}  // namespace zk
