#pragma once
// Unscaled forward complex DFT in single precision for any length whose prime
// factors are at most kMaxPrimeFactor: mixed-radix decimation in time with
// digit-reversed input and dedicated butterflies for 2, 3, 4, 5, 8 and 10.
#include <stdexcept>
#include <vector>

namespace zk {

struct TComplex {
  float Re = 0.0f;
  float Im = 0.0f;
};
using TComplexArray = std::vector<TComplex>;
using TFloatArray = std::vector<float>;

inline constexpr int kMaxPrimeFactor = 1021;

// A math error: the frame length has a prime factor above kMaxPrimeFactor.
class FFTError : public std::domain_error {
 public:
  using std::domain_error::domain_error;
};

// The transform's factors of n in the order the passes use them (the
// reversed list of the radix search). n = 1 gives {1}; n <= 0 gives {}.
std::vector<int> FactorizeFFT(int n);

// One transform length: factors, input permutation and twiddles, prepared
// once and reused for every frame.
class FFTPlan {
 public:
  // Throws FFTError when a prime factor of n exceeds kMaxPrimeFactor.
  explicit FFTPlan(int n);
  int size() const { return n_; }
  const std::vector<int>& factors() const { return factors_; }
  // Output[k] = sum_n Input[n] e^(-2 pi i n k / N). in may equal out.
  void execute(const TComplex* in, TComplex* out);

 private:
  void pass(TComplex* data, int sofar, int radix, int remain);
  int n_;
  std::vector<int> factors_;
  std::vector<int> perm_;       // out[j] = in[perm_[j]]
  std::vector<TComplex> twiddle_;  // e^(-2 pi i t / N)
  std::vector<TComplex> tmp_;      // copy of the input for in-place calls
  std::vector<TComplex> work_;     // one butterfly's points
  std::vector<float> cosTab_, sinTab_;  // for the general odd radix
  int trigRadix_ = 0;
};

// Convenience form; keeps the last plan per thread. n = 0 does nothing.
void ComputeFFT(const TComplex* Input, TComplex* Output, int N);
void ComputeFFT(const TComplexArray& Input, TComplexArray& Output, int N);

}  // namespace zk
