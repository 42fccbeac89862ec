#pragma once
// A DSP buffer over samples the test owns, as the frame hands one to a view.
#include <cstdint>
#include <cstring>
#include <vector>

#include "dsp/data_buffer.h"

namespace zk::test {

struct SampleBlock {
  std::vector<uint8_t> bytes;
  TDataBuffer b{};

  SampleBlock(TDestBuffer dest, const std::vector<float>& samples, int32_t channels) {
    bytes.resize(samples.size() * sizeof(float));
    if (!samples.empty()) std::memcpy(bytes.data(), samples.data(), bytes.size());
    init(dest, ndtSingle, channels);
  }
  SampleBlock(TDestBuffer dest, std::vector<uint8_t> raw, TSamplesDataType type, int32_t channels)
      : bytes(std::move(raw)) {
    init(dest, type, channels);
  }

 private:
  void init(TDestBuffer dest, TSamplesDataType type, int32_t channels) {
    b.Dest = dest;
    b.Data = bytes.data();
    b.DataSize = static_cast<int32_t>(bytes.size());
    b.DataBufferSize = b.DataSize;
    b.SamplesType = type;
    b.Channels = channels;
  }
};

}  // namespace zk::test
