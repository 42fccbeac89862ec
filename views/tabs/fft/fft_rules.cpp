/*
 * Holds the FFT tab's decisions that need no widget. It looks sources up in kFFTSources and lists
 * them, and it checks stored indices. It also turns a DSP block's raw bytes into the floats the
 * transform takes, places each spectrum bin on a kHz axis and writes the bins into a signal
 * history. The functions share no state. The tab calls FFTFeedSamples before the transform, then
 * WriteSpectrum (which places points with FFTBinX), and uses FFTAxisLabel for the bottom axis.
 */
#include "views/tabs/fft/fft_rules.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "views/tabs/common/chart_markers.h"

namespace zk::views {

const TFFTSourceDef* FindFFTSource(int32_t buffer) {
  for (const TFFTSourceDef& d : kFFTSources)
    if (d.buffer == buffer) return &d;
  return nullptr;
}

std::vector<const TFFTSourceDef*> FFTSourceList(bool mpxInput) {
  std::vector<const TFFTSourceDef*> out;
  for (const TFFTSourceDef& d : kFFTSources)
    if (!(mpxInput && d.buffer == dbANT_PCM2f)) out.push_back(&d);
  return out;
}

int BufferIndex(const TBufferMap& map, int32_t buffer) {
  // The range check guards the array index. A number outside 0..kDestBufferCount-1 gives 0, which
  // is the first combo entry.
  return buffer >= 0 && buffer < kDestBufferCount ? map[static_cast<size_t>(buffer)] : 0;
}

int IndexOrFirst(int32_t index, int count) { return index >= 0 && index < count ? index : 0; }

double GainFactor(float k) { return std::isfinite(k) && k > 0 ? k : 1.0; }

double BlockRateKHz(int32_t dataSize, int32_t channels) {
  // Rate from 4-byte floats over 10 ms: dataSize/4/channels samples per 10 ms, which is
  // dataSize/(channels*40) per ms. For example, 7680 bytes in 2 channels gives 96 kHz.
  return channels > 0 ? dataSize / (channels * 40.0) : 0.0;
}

const std::vector<float>& FFTFeedSamples(const TDataBuffer& block, bool iq, std::vector<float>& work) {
  work.clear();
  const int32_t channels = block.Channels;
  // At least one float per channel is required, otherwise the returned work is empty and the
  // caller drops the block.
  if (!block.Data || channels < 1 || block.DataSize < 4 * channels) return work;
  const uint8_t* p = block.Data;
  // Each float is read through memcpy, so the byte pointer needs no float alignment.
  auto at = [p](size_t i) {
    float v;
    std::memcpy(&v, p + 4 * i, sizeof v);
    return v;
  };
  if (iq) {
    // With DataSize 32 there are 8 floats and n = 4 pairs. Then work[0] = at(4) (the second half,
    // real part) and work[1] = at(0).
    const size_t n = static_cast<size_t>(block.DataSize) / 8;
    work.resize(2 * n);
    for (size_t k = 0; k < n; ++k) {
      work[2 * k] = at(n + k);
      work[2 * k + 1] = at(k);
    }
  } else if (channels == 1) {
    // A single channel is copied whole. Bytes past the last whole float are dropped.
    work.resize(static_cast<size_t>(block.DataSize) / 4);
    std::memcpy(work.data(), p, work.size() * 4);
  } else {
    const size_t n = static_cast<size_t>(block.DataSize) / 4 / static_cast<size_t>(channels);
    work.resize(n);
    // Takes the float at the start of each group of `channels` floats, which gives the first
    // channel only.
    for (size_t k = 0; k < n; ++k) work[k] = at(k * static_cast<size_t>(channels));
  }
  return work;
}

double FFTBinX(int k, int n, double rateKHz, bool complex) {
  // For a complex spectrum with n = 8 and rate 96, k = 5 becomes bin -3 and lies at -36 kHz. A
  // real spectrum puts k = 5 at 60 kHz.
  const int bin = complex && k >= n / 2 ? k - n : k;
  return bin * rateKHz / n;
}

void WriteSpectrum(TCustomSignalHistory& history, const std::vector<double>& values, int n, double rateKHz,
                   bool complex, double offset, double floor) {
  const int count = static_cast<int>(values.size());
  for (int k = 0; k < count; ++k) {
    // Only the final point sets both UpdateValue flags, so the history is sorted once rather than
    // once per point.
    const bool last = k == count - 1;
    const double v = values[static_cast<size_t>(k)];
    // A NaN level is written as floor without the offset. Every other level gets the offset added.
    history.UpdateValue(FFTBinX(k, n, rateKHz, complex), std::isnan(v) ? floor : v + offset, last, last);
  }
}

std::string FFTAxisLabel(double value, const std::string& title, bool isIF, int32_t lastFreq) {
  const std::string number = FormatAxisNumber(value, 3);
  // The "0" test depends on FormatAxisNumber's text. lastFreq is in 10 kHz units, so 10180 gives
  // "101.80 MHz".
  if (isIF && number == "0") {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f MHz", lastFreq / 100.0);
    return buf;
  }
  return title.empty() ? number : number + " " + title;
}

}  // namespace zk::views
