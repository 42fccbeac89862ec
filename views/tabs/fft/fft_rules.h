#pragma once
// What the FFT tab decides without a widget: its sources, the checks of
// stored choices, how a DSP block is fed to the transform and where each bin
// of a spectrum lies, and the texts of the frequency axis.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/signal/history.h"
#include "dsp/data_buffer.h"
#include "link/zk2_records.h"

namespace zk::views {

struct TFFTSourceDef {
  const char* name;
  TDestBuffer buffer;
  const char* titleY;           // the level axis' title
  float TCalibration::*factor;  // K, the device's calibration factor
  TMinMaxRect bounds;           // predefined X (kHz) and Y
};

// In the combo's order.
inline constexpr std::array<TFFTSourceDef, 4> kFFTSources = {{
    {"IF", dbANT_PCM2f, "dBµV", &TCalibration::kIF, {-250, 250, -20, 110}},
    {"MPX", dbStereoDecoderIN, "dB", &TCalibration::kMPX, {0, 70, -90, 10}},
    {"Left", dbDmphL, "dB", &TCalibration::kLEFT, {0, 70, -90, 10}},
    {"Right", dbDmphR, "dB", &TCalibration::kRIGHT, {0, 70, -90, 10}},
}};

// The definition of a buffer, or null when it is not a source.
const TFFTSourceDef* FindFFTSource(int32_t buffer);
// The sources listed: the antenna's "IF" only while the antenna is the input.
std::vector<const TFFTSourceDef*> FFTSourceList(bool mpxInput);

// The combo index of every buffer number 0..64; 0 for a buffer not listed.
using TBufferMap = std::array<int, kDestBufferCount>;
template <typename Defs>
TBufferMap MakeBufferMap(const Defs& listed) {
  TBufferMap map{};
  for (size_t i = 0; i < listed.size(); ++i) map[listed[i]->buffer] = static_cast<int>(i);
  return map;
}
// A stored buffer's combo index: 0 for a number outside 0..64 or not listed.
int BufferIndex(const TBufferMap& map, int32_t buffer);
// A stored index into a list of count items, or 0 when it lies outside.
int IndexOrFirst(int32_t index, int count);

// A calibration factor as a gain: 1 when it is not a finite positive number.
double GainFactor(float k);
// The sample rate in kHz of a block of Single samples: a block carries 10 ms.
double BlockRateKHz(int32_t dataSize, int32_t channels);

// The floats of one block to feed to the transform, rearranged into work.
// IF blocks hold all I values and then all Q values; the transform takes
// interleaved pairs whose real part is the second half's value. Blocks of
// several channels give their first channel. Empty for a block with no
// channel or not one sample per channel (the block is ignored).
const std::vector<float>& FFTFeedSamples(const TDataBuffer& block, bool iq, std::vector<float>& work);

// Where bin k of an N-point spectrum lies (kHz): complex spectra are
// shifted so that the upper half lies below 0.
double FFTBinX(int k, int n, double rateKHz, bool complex);
// Writes a spectrum into the history, point by point over the last one;
// complex spectra from 0 up to +fs/2 then from -fs/2 up, each level plus
// offset. A bin without a level (nothing in it: digital silence) is written
// as floor, the lowest level of the source's range: silence is a reading at
// the bottom of the scale, not a gap, and no NaN enters the averages. The
// history is sorted once, by the last point.
void WriteSpectrum(TCustomSignalHistory& history, const std::vector<double>& values, int n, double rateKHz,
                   bool complex, double offset, double floor);

// A frequency axis label ("#0.###" followed by the axis title); the IF
// spectrum's 0 reads as the tuned frequency (10 kHz units): "101.80 MHz".
std::string FFTAxisLabel(double value, const std::string& title, bool isIF, int32_t lastFreq);

}  // namespace zk::views
