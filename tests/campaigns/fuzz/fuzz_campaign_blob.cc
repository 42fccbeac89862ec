// Stored campaign log blobs are outside bytes: every code's reader must
// refuse what is malformed with its error and never read past the end.
#include <cstddef>
#include <cstdint>
#include <span>

#include "campaigns/campaign_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the event code; the rest is the blob.
  static constexpr int32_t kCodes[] = {-1, 1, 2, 3, 4, 5, 100, 103, 0};
  const int32_t code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  try {
    (void)zk::campaigns::DecodeCampaignBlob(code, std::span<const uint8_t>(data + 1, size - 1));
  } catch (const zk::campaigns::CampaignBlobError&) {
  }
  return 0;
}
