#pragma once
// Which RDS field changes go into the change log. The log is read in order,
// each field row under the frequency row before it, so a field is written
// once per station and again only when it really changes.
//
// The RDS collector publishes a field when it differs from what it holds,
// and it is cleared whenever the views forget the station: at the
// receiver's confirmation of a tune, and again on later broadcasts that
// bring no new station (the receiver answers an input command with the
// input change once more, also for an input already in force, as a
// campaign's end restores it). After such a clear it reports the same
// station's fields anew; those reports are no change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zk::app {

class TRdsChangeLog {
 public:
  static constexpr size_t kFields = 11;  // the ids the log takes

  // The change log's masks (LOG_RDSCHANGE1) by RDS change id; 0 for an id
  // the log never takes.
  static uint32_t MaskOf(int32_t changeId);

  // A new station (a confirmed tune, a new input): every field is news.
  void NewStation();
  // Whether a change of a logged id is to be written, with masks the boxes
  // ticked; a written change is remembered as the field's value on this
  // station. A change that tells nothing beyond the value last written for
  // the field is not written: the same value (the same text for the texts),
  // or decoder information whose received bits all agree with it.
  bool Take(int32_t changeId, std::span<const uint8_t> payload, uint32_t masks);

 private:
  struct Logged {
    bool known = false;
    std::vector<uint8_t> value;  // kept, so a station's rows allocate once
  };
  std::array<Logged, kFields> logged_{};
};

}  // namespace zk::app
