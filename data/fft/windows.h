#pragma once
// Window functions with an amplitude correction: Gain = 2 / sum(w), so that
// |X| * Gain at the bin of a bin-centred sine reads the sine's amplitude.
#include <memory>
#include <string>
#include <vector>

#include "data/fft/fft.h"

namespace zk {

class TCustomWindowing {
 public:
  TCustomWindowing() = default;
  virtual ~TCustomWindowing() = default;
  TCustomWindowing(const TCustomWindowing&) = delete;
  TCustomWindowing& operator=(const TCustomWindowing&) = delete;

  virtual std::string GetName() const = 0;
  // Window value at index N of a window of Samples points.
  virtual float DoWin(int N, int Samples) const = 0;

  std::string Name() const { return GetName(); }
  float Gain() const { return gain_; }
  int NumBins() const { return static_cast<int>(bins_.size()); }
  // A new length recomputes the table; the same length changes nothing.
  void SetNumBins(int n);
  int Count() const { return NumBins(); }
  void SetCount(int n) { SetNumBins(n); }
  // 1 outside the table.
  float GetWin(int index) const;
  // Ignored outside the table.
  void SetWin(int index, float value);
  const float* data() const { return bins_.data(); }

 private:
  float gain_ = 1.0f;
  TFloatArray bins_;
};

class TRectangularWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "Rectangle"; }
  float DoWin(int N, int Samples) const override;
};
class TBartlettWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "Bartlett"; }
  float DoWin(int N, int Samples) const override;
};
class THammingWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "Hamming"; }
  float DoWin(int N, int Samples) const override;
};
class THanningWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "von Hann"; }
  float DoWin(int N, int Samples) const override;
};
class TBlackmanWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "Blackman"; }
  float DoWin(int N, int Samples) const override;
};
class TFlatTopWin final : public TCustomWindowing {
 public:
  std::string GetName() const override { return "Flat-top"; }
  float DoWin(int N, int Samples) const override;
};

using TCustomWindows = std::vector<std::unique_ptr<TCustomWindowing>>;
// One instance of each window in the order the views index them: Rectangle,
// Bartlett, Hamming, von Hann, Blackman, Flat-top.
TCustomWindows CreateWindows();

}  // namespace zk
