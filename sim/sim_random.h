#pragma once
// Seeded random numbers for the synthesis. Our own generator and normal
// deviates, so the same seed gives the same samples on every platform and
// standard library (std::normal_distribution is implementation-defined).
#include <cmath>
#include <cstdint>

namespace zk::sim {

class SimRandom {
 public:
  explicit SimRandom(uint64_t seed) {
    uint64_t x = seed;
    for (auto& s : s_) s = splitmix(x);
  }
  uint64_t nextU64() {  // xoshiro256**
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, 1).
  double uniform() { return double(nextU64() >> 11) * 0x1.0p-53; }
  // Standard normal deviate by the ziggurat method (256 layers): one random
  // word and a comparison for all but about 1 % of the values, so white
  // noise at the antenna input's 650 kHz costs next to nothing. The
  // distribution is exact, tail included.
  double gaussian();

 private:
  double gaussianEdge(int layer, double v, double x);
  static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  static uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t s_[4]{};
};

namespace detail {
// The layers of the normal ziggurat: x[0] the base strip's equivalent
// width, x[1] = R where the tail starts, falling to x[256] = 0, and
// f[i] = exp(-x[i]^2 / 2).
struct NormalZiggurat {
  static constexpr int kLayers = 256;
  static constexpr double kR = 3.6541528853610088;
  static constexpr double kArea = 4.928673233974655e-3;  // of each layer
  double x[kLayers + 1];
  double f[kLayers + 1];
  NormalZiggurat() {
    auto pdf = [](double v) { return std::exp(-0.5 * v * v); };
    x[0] = kArea / pdf(kR);
    x[1] = kR;
    for (int i = 2; i < kLayers; ++i) x[i] = std::sqrt(-2.0 * std::log(kArea / x[i - 1] + pdf(x[i - 1])));
    x[kLayers] = 0.0;
    for (int i = 0; i <= kLayers; ++i) f[i] = pdf(x[i]);
  }
  static const NormalZiggurat& instance() {
    static const NormalZiggurat z;
    return z;
  }
};
}  // namespace detail

inline double SimRandom::gaussian() {
  const detail::NormalZiggurat& z = detail::NormalZiggurat::instance();
  const uint64_t u = nextU64();
  const int i = static_cast<int>(u & 0xFF);
  // Bits 11..63 give a uniform value in [-1, 1); the low byte picks the layer.
  const double v = double(u >> 11) * 0x1.0p-52 - 1.0;
  const double x = v * z.x[i];
  if (std::fabs(x) < z.x[i + 1]) return x;  // inside the layer's rectangle
  return gaussianEdge(i, v, x);
}

// The rare draws outside a layer's rectangle, kept out of line so that the
// common case above is inlined where it is used.
[[gnu::noinline]] inline double SimRandom::gaussianEdge(int i, double v, double x) {
  const detail::NormalZiggurat& z = detail::NormalZiggurat::instance();
  if (i == 0) {
    // The tail beyond R (Marsaglia's method).
    double a, b;
    do {
      double u1 = uniform();
      while (u1 <= 0.0) u1 = uniform();
      double u2 = uniform();
      while (u2 <= 0.0) u2 = uniform();
      a = std::log(u1) / detail::NormalZiggurat::kR;
      b = std::log(u2);
    } while (-2.0 * b < a * a);
    return v < 0.0 ? a - detail::NormalZiggurat::kR : detail::NormalZiggurat::kR - a;
  }
  // The wedge between the rectangle and the curve; rejected, a new draw.
  if (z.f[i + 1] + (z.f[i] - z.f[i + 1]) * uniform() < std::exp(-0.5 * x * x)) return x;
  return gaussian();
}

}  // namespace zk::sim
