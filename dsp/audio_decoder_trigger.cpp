// The scope trigger: the first qualifying crossing of a level in a buffer.
#include <cmath>
#include <cstdlib>

#include "core/endian.h"
#include "dsp/audio_decoder.h"

namespace zk {

namespace {
double sampleAt(const TDataBuffer& b, int32_t index) {
  const uint8_t* p = b.Data;
  switch (b.SamplesType) {
    case ndtByte: return p[index];
    case ndtSmallInt: return readLE<int16_t>(p + 2 * static_cast<size_t>(index));
    case ndtLongInt: return readLE<int32_t>(p + 4 * static_cast<size_t>(index));
    default: return readLE<float>(p + 4 * static_cast<size_t>(index));
  }
}
}  // namespace

// Trigger on the chosen channel's frames: with triggerDir 1, the latest falling crossing once a
// later rising crossing follows it; with 0, the latest rising crossing once a later falling one
// follows. Either way the two crossings must lie more than triggerX frames and triggerY in value
// apart.
int32_t TAudioDecoder::FindTrigger(const TDataBuffer& buf, double triggerValue, int32_t triggerDir,
                                   double triggerX, double triggerY, int32_t channel) {
  if (!buf.Data || buf.DataSize <= 0 || buf.Channels < 1) return 0;
  const int32_t channels = buf.Channels;
  // n counts frames, so each channel of a stereo buffer sees n samples.
  const int32_t n = buf.DataSize / bytesPerSample(buf.SamplesType) / channels;
  if (n < 2) return 0;
  // Channel 2 reads the second interleaved sample only in two-channel buffers; any other case
  // reads the first.
  const int32_t offset = (channel == 2 && channels == 2) ? 1 : 0;
  auto value = [&](int32_t j) { return sampleAt(buf, j * channels + offset); };
  int32_t rise = 0, fall = 0, result = -1;
  double yr = 0, yf = 0;
  double prev = value(0);
  for (int32_t j = 1; j < n && result == -1; ++j) {
    const double cur = value(j);
    // Example: level 0.5, prev 0.2, cur 0.7 records a rise at j.
    if (cur > prev && prev <= triggerValue && triggerValue <= cur) {
      rise = j;
      yr = cur;
    }
    if (cur < prev && prev >= triggerValue && triggerValue >= cur) {
      fall = j;
      yf = cur;
    }
    const bool apart = std::abs(fall - rise) > triggerX && std::abs(yf - yr) > triggerY;
    if (triggerDir == 1 && 0 < fall && fall < rise && apart) result = fall;
    if (triggerDir == 0 && 0 < rise && rise < fall && apart) result = rise;
    prev = cur;
  }
  // 0 is never a real result, because the scan starts at frame 1.
  return result == -1 ? 0 : result;
}

}  // namespace zk
