#pragma once
// Small measurement helpers for the synthesis tests. They are written from
// the definitions (correlation, DFT, integrate-and-dump), not from the
// generator's code, so the two do not share a mistake.
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace zk::sim::test {

constexpr double kPi = std::numbers::pi;

// Pilot phase in radians at sample n for a 19 kHz pilot starting at phase 0.
inline double pilotPhase(int64_t n, double fs) {
  return 2.0 * kPi * std::fmod(19000.0 * double(n) / fs, 1.0);
}

// Least-squares coefficient of x against the reference r: sum(x r) / sum(r r).
template <typename F>
double coefficient(const std::vector<double>& x, F ref) {
  double xr = 0.0, rr = 0.0;
  for (size_t n = 0; n < x.size(); ++n) {
    const double r = ref(static_cast<int64_t>(n));
    xr += x[n] * r;
    rr += r * r;
  }
  return xr / rr;
}

// Amplitude and phase (against sin) of the component at hz.
struct Tone {
  double amplitude;
  double phase;
};
inline Tone toneAt(const std::vector<double>& x, double fs, double hz) {
  const double s = coefficient(x, [&](int64_t n) { return std::sin(2.0 * kPi * hz * double(n) / fs); });
  const double c = coefficient(x, [&](int64_t n) { return std::cos(2.0 * kPi * hz * double(n) / fs); });
  return {std::hypot(s, c), std::atan2(c, s)};
}

inline double dB(double ratio) { return 20.0 * std::log10(ratio); }

// In-place radix-2 FFT (size a power of two).
inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * kPi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// Power spectrum (Blackman-Harris window) of the first n samples; bin k is
// at k * fs / n.
inline std::vector<double> powerSpectrum(const std::vector<double>& x, size_t n) {
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = 2.0 * kPi * double(i) / double(n);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    a[i] = x[i] * w;
  }
  fft(a);
  std::vector<double> p(n / 2);
  for (size_t i = 0; i < n / 2; ++i) p[i] = std::norm(a[i]);
  return p;
}

inline double bandPower(const std::vector<double>& p, double fs, size_t n, double lo, double hi) {
  double s = 0.0;
  for (size_t k = 0; k < p.size(); ++k) {
    const double f = double(k) * fs / double(n);
    if (f >= lo && f < hi) s += p[k];
  }
  return s;
}

// Coherent RDS demodulation of an MPX signal: mix with the third harmonic of
// the pilot (sin, or cos for the quadrature arm), integrate each half of
// every bit (bit k lasts from k / 1187.5 s) and return first-half minus
// second-half integrals per bit.
inline std::vector<double> rdsHalfBitDifference(const std::vector<double>& mpx, double fs, bool quadrature) {
  const double td = 1.0 / 1187.5;
  const size_t bits = static_cast<size_t>(double(mpx.size()) / fs / td);
  std::vector<double> out(bits, 0.0);
  for (size_t n = 0; n < mpx.size(); ++n) {
    const double t = double(n) / fs;
    const double pos = t / td;
    const auto k = static_cast<size_t>(pos);
    if (k >= bits) break;
    const double th = 3.0 * pilotPhase(static_cast<int64_t>(n), fs);
    const double mixed = mpx[n] * 2.0 * (quadrature ? std::cos(th) : std::sin(th));
    out[k] += (pos - double(k) < 0.5 ? mixed : -mixed) / fs;
  }
  return out;
}

// The standard's parity-check matrix H (26 rows of 10 bits, first row for
// the first transmitted bit).
inline const uint16_t* rdsParityCheckMatrix() {
  static const uint16_t h[26] = {
      0b1000000000, 0b0100000000, 0b0010000000, 0b0001000000, 0b0000100000, 0b0000010000, 0b0000001000,
      0b0000000100, 0b0000000010, 0b0000000001, 0b1011011100, 0b0101101110, 0b0010110111, 0b1010000111,
      0b1110011111, 0b1100010011, 0b1101010101, 0b1101110110, 0b0110111011, 0b1000000001, 0b1111011100,
      0b0111101110, 0b0011110111, 0b1010100111, 0b1110001111, 0b1100011011};
  return h;
}

inline uint16_t rdsSyndrome(uint32_t block26) {
  const uint16_t* h = rdsParityCheckMatrix();
  uint16_t s = 0;
  for (int i = 0; i < 26; ++i)
    if ((block26 >> (25 - i)) & 1) s ^= h[i];
  return s;
}

}  // namespace zk::sim::test
