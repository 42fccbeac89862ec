/*
 * Computes the unnormalised forward discrete Fourier transform (kernel e^(-2πi jk/N)) by
 * mixed-radix decomposition. FactorizeFFT splits the length into radices, favouring 10, 8, 5, 4, 3
 * and 2, which have hand-written butterflies, and leaves any other prime to a general odd-radix
 * pass. For one length, an FFTPlan precomputes a digit-reversal permutation and N twiddle factors.
 * execute copies the input into the output in that order, then runs one in-place pass per factor,
 * first factor first. ComputeFFT keeps one plan per thread and builds a new one whenever the
 * length changes.
 */
#include "data/fft/fft.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace zk {

namespace {

constexpr char kPrimeError[] = "Prime factor for FFT length too large. Change value for cMaxPrimeFactor in FFTs unit";

inline TComplex add(TComplex a, TComplex b) { return {a.Re + b.Re, a.Im + b.Im}; }
inline TComplex sub(TComplex a, TComplex b) { return {a.Re - b.Re, a.Im - b.Im}; }
inline TComplex mul(TComplex a, TComplex b) { return {a.Re * b.Re - a.Im * b.Im, a.Re * b.Im + a.Im * b.Re}; }
// a * (-i)
inline TComplex mulMinusI(TComplex a) { return {a.Im, -a.Re}; }

// Two-point butterfly: sum and difference.
void dft2(TComplex* y) {
  const TComplex a = y[0], b = y[1];
  y[0] = add(a, b);
  y[1] = sub(a, b);
}

// Gives X1,2 = y0 - (y1 + y2) / 2 ∓ i sin60 (y1 - y2). m1 reaches y0 - t1/2 as z0 + c1 t1.
void dft3(TComplex* y) {
  constexpr float c1 = -1.5f;        // cos 120 - 1
  constexpr float c2 = 0.8660254f;   // sin 60
  const TComplex t1 = add(y[1], y[2]);
  const TComplex z0 = add(y[0], t1);
  const TComplex m1{c1 * t1.Re + z0.Re, c1 * t1.Im + z0.Im};
  const TComplex m2{c2 * (y[1].Im - y[2].Im), -c2 * (y[1].Re - y[2].Re)};  // -i sin60 (y1 - y2)
  y[0] = z0;
  y[1] = add(m1, m2);
  y[2] = sub(m1, m2);
}

// No multiplications: the odd difference is only turned by -i.
void dft4(TComplex* y) {
  const TComplex t1 = add(y[0], y[2]), t2 = sub(y[0], y[2]);
  const TComplex t3 = add(y[1], y[3]), t4 = mulMinusI(sub(y[1], y[3]));
  y[0] = add(t1, t3);
  y[1] = add(t2, t4);
  y[2] = sub(t1, t3);
  y[3] = sub(t2, t4);
}

// Works from the symmetric sums t1, t2 and the differences u, v, so the cosine parts and the -i
// sine parts are shared between each output X_q and X_(5-q).
void dft5(TComplex* y) {
  constexpr float c1 = -1.25f;        // (cos 72 + cos 144) / 2 - 1
  constexpr float c2 = 0.559017f;     // (cos 72 - cos 144) / 2
  constexpr float s72 = 0.95105654f;  // sin 72
  constexpr float s36 = 0.58778525f;  // sin 144
  const TComplex t1 = add(y[1], y[4]), t2 = add(y[2], y[3]);
  const TComplex u = sub(y[1], y[4]), v = sub(y[2], y[3]);
  const TComplex t5 = add(t1, t2);
  const TComplex z0 = add(y[0], t5);
  const TComplex s1{z0.Re + c1 * t5.Re, z0.Im + c1 * t5.Im};
  const TComplex m2{c2 * (t1.Re - t2.Re), c2 * (t1.Im - t2.Im)};
  const TComplex s2 = add(s1, m2), s4 = sub(s1, m2);
  const TComplex p{s72 * u.Re + s36 * v.Re, s72 * u.Im + s36 * v.Im};
  const TComplex q{s36 * u.Re - s72 * v.Re, s36 * u.Im - s72 * v.Im};
  const TComplex ip = mulMinusI(p), iq = mulMinusI(q);
  y[0] = z0;
  y[1] = add(s2, ip);
  y[4] = sub(s2, ip);
  y[2] = add(s4, iq);
  y[3] = sub(s4, iq);
}

void dft8(TComplex* y) {
  constexpr float r = 0.70710677f;  // sqrt(1/2)
  // Splits into 4-point transforms of the even and odd samples, then turns each odd output q by
  // W8^q before the sum and difference.
  TComplex e[4] = {y[0], y[2], y[4], y[6]}, o[4] = {y[1], y[3], y[5], y[7]};
  dft4(e);
  dft4(o);
  // W8^q for q = 0..3: 1, r(1 - i), -i, -r(1 + i)
  const TComplex w1{r * (o[1].Re + o[1].Im), r * (o[1].Im - o[1].Re)};
  const TComplex w2 = mulMinusI(o[2]);
  const TComplex w3{r * (o[3].Im - o[3].Re), -r * (o[3].Re + o[3].Im)};
  y[0] = add(e[0], o[0]);
  y[4] = sub(e[0], o[0]);
  y[1] = add(e[1], w1);
  y[5] = sub(e[1], w1);
  y[2] = add(e[2], w2);
  y[6] = sub(e[2], w2);
  y[3] = add(e[3], w3);
  y[7] = sub(e[3], w3);
}

void dft10(TComplex* y) {
  // Two 5-point transforms of the even and odd points, combined in pairs.
  static const TComplex w10[5] = {
      {1.0f, 0.0f},
      {static_cast<float>(std::cos(std::numbers::pi / 5)), static_cast<float>(-std::sin(std::numbers::pi / 5))},
      {static_cast<float>(std::cos(2 * std::numbers::pi / 5)), static_cast<float>(-std::sin(2 * std::numbers::pi / 5))},
      {static_cast<float>(std::cos(3 * std::numbers::pi / 5)), static_cast<float>(-std::sin(3 * std::numbers::pi / 5))},
      {static_cast<float>(std::cos(4 * std::numbers::pi / 5)), static_cast<float>(-std::sin(4 * std::numbers::pi / 5))},
  };
  TComplex e[5] = {y[0], y[2], y[4], y[6], y[8]}, o[5] = {y[1], y[3], y[5], y[7], y[9]};
  dft5(e);
  dft5(o);
  for (int q = 0; q < 5; ++q) {
    // At q = 0 the twiddle is 1, so the multiply is skipped.
    const TComplex t = q == 0 ? o[0] : mul(o[q], w10[q]);
    y[q] = add(e[q], t);
    y[q + 5] = sub(e[q], t);
  }
}

}  // namespace

std::vector<int> FactorizeFFT(int n) {
  std::vector<int> f;
  // A nonpositive length gives no factors and length 1 gives {1}.
  if (n <= 0) return f;
  if (n == 1) return {1};
  int rest = n;
  for (int radix : {10, 8, 5, 4, 3, 2}) {
    while (rest % radix == 0) {
      f.push_back(radix);
      rest /= radix;
    }
  }
  // 2 * 8 is cheaper as 4 * 4.
  if (!f.empty() && f.back() == 2) {
    // Searches the radix factors from the right for an 8. Example: 16 first splits as [8, 2] and
    // becomes [4, 4].
    for (size_t j = f.size() - 1; j-- > 0;) {
      if (f[j] == 8) {
        f[j] = 4;
        f.back() = 4;
        break;
      }
    }
  }
  if (rest > 1) {
    // The root is taken once, from what remains after the radices. Primes 2, 3 and 5 are already
    // gone, so any d pushed here is at least 7.
    const int root = static_cast<int>(std::sqrt(static_cast<double>(rest)));
    for (int d = 2; d <= root; ++d) {
      while (rest % d == 0) {
        f.push_back(d);
        rest /= d;
      }
    }
    if (rest > 1) f.push_back(rest);
  }
  // Reversed so the last pushed factor, the largest leftover prime when one exists, comes first.
  // Example: 14 gives [7, 2].
  std::reverse(f.begin(), f.end());
  return f;
}

FFTPlan::FFTPlan(int n) : n_(n) {
  // A nonpositive length makes an empty plan on which execute does nothing.
  if (n <= 0) {
    n_ = 0;
    return;
  }
  factors_ = FactorizeFFT(n);
  // Throws FFTError when the first factor exceeds kMaxPrimeFactor; the plan is not built.
  if (factors_.front() > kMaxPrimeFactor) throw FFTError(kPrimeError);

  // Digit-reversed order: position j (digits d_i of j, first factor least
  // significant) takes input sum d_i * remain_i.
  const size_t m = factors_.size();
  std::vector<int> remain(m);
  // remain[i] is n divided by factors 0..i. Example: 12 has factors [3, 4] and remain [4, 1]. Then
  // j = 5 has digits 2 and 1 and takes input 2 * 4 + 1 = 9.
  int r = n;
  for (size_t i = 0; i < m; ++i) {
    r /= factors_[i];
    remain[i] = r;
  }
  perm_.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    int v = j, off = 0;
    for (size_t i = 0; i < m; ++i) {
      off += (v % factors_[i]) * remain[i];
      v /= factors_[i];
    }
    perm_[static_cast<size_t>(j)] = off;
  }
  twiddle_.resize(static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) {
    const double a = 2.0 * std::numbers::pi * t / n;
    // twiddle_[t] = e^(-2πi t/n) in float, indexed modulo n by the passes.
    twiddle_[static_cast<size_t>(t)] = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
  }
  int maxRadix = 0;
  for (int f : factors_) maxRadix = std::max(maxRadix, f);
  // Sized for the largest radix, since a pass gathers one butterfly's inputs into it.
  work_.resize(static_cast<size_t>(maxRadix));
  tmp_.resize(static_cast<size_t>(n));
}

void FFTPlan::execute(const TComplex* in, TComplex* out) {
  if (n_ == 0) return;
  const TComplex* src = in;
  // For an in-place call, gathering in permuted order would overwrite inputs not yet read, so the
  // input is copied to tmp_ first.
  if (in == out) {
    std::copy(in, in + n_, tmp_.begin());
    src = tmp_.data();
  }
  for (int j = 0; j < n_; ++j) out[j] = src[perm_[static_cast<size_t>(j)]];
  // sofar is the length of the sub-transforms already done and remain is the number of blocks, so
  // sofar * f * remain == n at each pass.
  int sofar = 1;
  int remain = n_;
  for (int f : factors_) {
    remain /= f;
    pass(out, sofar, f, remain);
    sofar *= f;
  }
}

// Each block of len = sofar * radix holds radix finished sub-transforms of length sofar, the r-th
// at stride position r * sofar + k; the pass merges them into one transform of length len.
void FFTPlan::pass(TComplex* data, int sofar, int radix, int remain) {
  if (radix == 1) return;
  const int len = sofar * radix;
  TComplex* y = work_.data();
  // cos and sin of 2π t/radix, for the general branch only. They are rebuilt only when its radix
  // differs from the last general pass.
  if (radix > 5 && radix != 8 && radix != 10 && trigRadix_ != radix) {
    cosTab_.resize(static_cast<size_t>(radix));
    sinTab_.resize(static_cast<size_t>(radix));
    for (int t = 0; t < radix; ++t) {
      const double a = 2.0 * std::numbers::pi * t / radix;
      cosTab_[static_cast<size_t>(t)] = static_cast<float>(std::cos(a));
      sinTab_[static_cast<size_t>(t)] = static_cast<float>(std::sin(a));
    }
    trigRadix_ = radix;
  }
  for (int b = 0; b < remain; ++b) {
    TComplex* block = data + static_cast<ptrdiff_t>(b) * len;
    for (int k = 0; k < sofar; ++k) {
      // Twiddles W_len^(r k) = W_N^(r k remain).
      const size_t step = static_cast<size_t>(k) * static_cast<size_t>(remain);
      y[0] = block[k];
      size_t t = 0;
      for (int r = 1; r < radix; ++r) {
        t += step;
        // step is below n, so t stays below 2n and one subtraction keeps it modulo n.
        if (t >= static_cast<size_t>(n_)) t -= static_cast<size_t>(n_);
        const TComplex v = block[r * sofar + k];
        // At k = 0 every twiddle is 1.
        y[r] = k == 0 ? v : mul(v, twiddle_[t]);
      }
      switch (radix) {
        case 2: dft2(y); break;
        case 3: dft3(y); break;
        case 4: dft4(y); break;
        case 5: dft5(y); break;
        case 8: dft8(y); break;
        case 10: dft10(y); break;
        default: {
          // General odd radix over the symmetric pairs r, radix - r.
          const int half = (radix - 1) / 2;
          TComplex z0 = y[0];
          // X0 is the plain sum of all inputs.
          for (int r = 1; r <= half; ++r) z0 = add(z0, add(y[r], y[radix - r]));
          block[k] = z0;
          for (int q = 1; q <= half; ++q) {
            float re = y[0].Re, im = y[0].Im, sre = 0.0f, sim = 0.0f;
            int idx = 0;
            for (int r = 1; r <= half; ++r) {
              // idx tracks q * r modulo radix without a multiply.
              idx += q;
              if (idx >= radix) idx -= radix;
              const float c = cosTab_[static_cast<size_t>(idx)], s = sinTab_[static_cast<size_t>(idx)];
              const TComplex a = add(y[r], y[radix - r]), d = sub(y[r], y[radix - r]);
              re += c * a.Re;
              im += c * a.Im;
              // Accumulates -i s (y_r - y_(R-r)): real part s d.Im, imaginary part -s d.Re.
              sre += s * d.Im;
              sim -= s * d.Re;
            }
            // X_q and X_(R-q) share the cosine part and differ only in the sign of the sine part.
            block[q * sofar + k] = {re + sre, im + sim};
            block[(radix - q) * sofar + k] = {re - sre, im - sim};
          }
          // The outputs are already in the block, so the copy-back below is skipped.
          continue;
        }
      }
      for (int r = 0; r < radix; ++r) block[r * sofar + k] = y[r];
    }
  }
}

void ComputeFFT(const TComplex* Input, TComplex* Output, int N) {
  if (N <= 0) return;
  // Each thread has its own plan and scratch buffers. A call whose length differs from the last
  // one on that thread builds a new plan, so alternating lengths rebuild every time.
  thread_local std::unique_ptr<FFTPlan> plan;
  if (!plan || plan->size() != N) plan = std::make_unique<FFTPlan>(N);
  plan->execute(Input, Output);
}

void ComputeFFT(const TComplexArray& Input, TComplexArray& Output, int N) {
  if (N <= 0) return;
  // A short input throws std::out_of_range. The output is grown to N but never shrunk.
  if (static_cast<int>(Input.size()) < N) throw std::out_of_range("ComputeFFT: input shorter than the length");
  if (static_cast<int>(Output.size()) < N) Output.resize(static_cast<size_t>(N));
  ComputeFFT(Input.data(), Output.data(), N);
}

}  // namespace zk
