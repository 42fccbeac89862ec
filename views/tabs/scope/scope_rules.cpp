/*
 * Looks up scope source entries by buffer number, derives their display scale and bounds from
 * calibration, config and meter definitions, and turns one interleaved DSP block into triggered
 * traces. ScopeScale produces the scale a caller puts in TScopeDraw, and DrawScopeBlock divides
 * the trigger level by that scale and multiplies each raw sample by it, so both must come from the
 * same source.
 */
#include "views/tabs/scope/scope_rules.h"

#include <algorithm>
#include <cmath>

#include "core/endian.h"
#include "dsp/audio_decoder.h"

namespace zk::views {

namespace {

// NaN, infinity, zero or negative gains count as 1, so a blank calibration never flattens or flips
// a trace; 1.2 stays 1.2.
double factor(float k) { return std::isfinite(k) && k > 0 ? k : 1.0; }

double sampleAt(const uint8_t* p, uint8_t type, size_t index) {
  double v;
  switch (type) {
    case ndtByte:
      v = p[index];
      break;
    case ndtSmallInt:
      v = readLE<int16_t>(p + 2 * index);
      break;
    case ndtLongInt:
      v = readLE<int32_t>(p + 4 * index);
      break;
    default:
      v = readLE<float>(p + 4 * index);
      break;
  }
  // A NaN sample becomes 0 so one bad value cannot poison the traces or the history.
  return std::isnan(v) ? 0.0 : v;
}

}  // namespace

const TScopeSourceDef* FindScopeSource(int32_t buffer) {
  const int i = ScopeSourceIndex(buffer);
  return i >= 0 ? &kScopeSources[static_cast<size_t>(i)] : nullptr;
}

int ScopeSourceIndex(int32_t buffer) {
  // Only the low byte is compared, so 256 + n finds the same source as n.
  const auto b = static_cast<uint8_t>(buffer);
  for (size_t i = 0; i < kScopeSources.size(); ++i)
    if (kScopeSources[i].buffer == b) return static_cast<int>(i);
  return -1;
}

TScopeScale ScopeScale(const TScopeSourceDef& src, const TCalibration* cal, const TConfigData* cfg) {
  TScopeScale s;
  if (cal) {
    // Example: kMPX 1.2 gives k1 = 90 display units per raw unit, and in percent units 120.
    s.k1 = 75.0 * factor(cal->*src.k1);
    if (src.k2) s.k2 = 75.0 * factor(cal->*src.k2);
  }
  s.percent = src.units && cfg && cfg->*src.units == TMPXUnit::mpxuPERC;
  if (s.percent) s.k1 *= 4.0 / 3.0;
  return s;
}

TMinMaxRect ScopePredefinedBounds(const TScopeSourceDef& src, const TVisualValueList* defs) {
  double m = 100.0;
  if (const TVisualValueB* d = FindVisualValue(defs, src.meterId))
    m = std::max(std::abs(d->MinValue), std::abs(d->MaxValue));
  return {0.0, src.xMaxMs, -m, m};
}

int ScopeBytesPerSample(uint8_t samplesType) {
  switch (samplesType) {
    case ndtByte:
      return 1;
    case ndtSmallInt:
      return 2;
    case ndtLongInt:
    case ndtSingle:
      return 4;
    default:
      return 0;
  }
}

void TScopeTraces::clear() {
  x1.clear();
  y1.clear();
  x2.clear();
  y2.clear();
  trigger = samples = 0;
  perMs = 0;
}

bool DrawScopeBlock(const TDataBuffer& block, const TScopeDraw& draw, TScopeTraces& out,
                    TCustomSignalHistory& history) {
  const int b = ScopeBytesPerSample(block.SamplesType);
  const int32_t channels = block.Channels;
  if (!block.Data || b == 0 || channels < 1 || block.DataSize <= 0) return false;
  // Samples per channel: 960 bytes of s16 in 2 channels give 240.
  const int n = block.DataSize / b / channels;
  if (n < 1) return false;
  out.clear();
  out.samples = n;
  // Spreads the block over 10 ms: 960 / (2 × 10 × 2) = 24 samples per ms, so 240 samples end at 10
  // ms.
  out.perMs = static_cast<double>(block.DataSize) / (b * 10.0 * channels);
  if (draw.trigger != TScopeTrigger::Off) {
    const int32_t dir = draw.trigger == TScopeTrigger::Rise ? 0 : 1;
    // The level is in display units; the search compares raw samples.
    if (draw.triggerOnCh2)
      out.trigger = TAudioDecoder::FindTrigger(block, draw.level / draw.scale.k2, dir, 0, 0, 2);
    else
      out.trigger = TAudioDecoder::FindTrigger(block, draw.level / draw.scale.k1, dir, 0, 0, 1);
  }
  const int trig = out.trigger;
  const bool two = channels >= 2;
  if (draw.ch1) {
    out.x1.reserve(static_cast<size_t>(n - trig));
    out.y1.reserve(static_cast<size_t>(n - trig));
  }
  if (two && draw.ch2) {
    out.x2.reserve(static_cast<size_t>(n - trig));
    out.y2.reserve(static_cast<size_t>(n - trig));
  }
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    const double x = i / out.perMs;
    const size_t at = static_cast<size_t>(i) * static_cast<size_t>(channels);
    const double y1 = sampleAt(block.Data, block.SamplesType, at) * draw.scale.k1;
    if (draw.ch1 && i >= trig) {
      out.x1.push_back((i - trig) / out.perMs);
      out.y1.push_back(y1);
    }
    // The history gets every sample at its untriggered time; the last sample of the block flags
    // the end.
    history.UpdateValue(x, y1, last, last);
    if (!two || !draw.ch2) continue;
    const double y2 = sampleAt(block.Data, block.SamplesType, at + 1) * draw.scale.k2;
    if (i >= trig) {
      out.x2.push_back((i - trig) / out.perMs);
      out.y2.push_back(y2);
    }
    history.UpdateValue(x, y2, last, last);
  }
  return true;
}

}  // namespace zk::views
