#pragma once
// When each RDS group went out, as the date-time the reception statistics
// and the raw RDS log take. Groups reach the program in bursts (all the
// groups of one block of samples, or of one read of the device, at once), so
// the moment they are handed over says little about when the station sent
// them: two of them can never be closer than one group (104 bits at
// 1187.5 bit/s), yet they arrive a millisecond apart. The stream itself
// tells: each group comes with its place in the sample stream (samples of
// the stereo decoder's input since the engine was made, the same count on
// the antenna and the MPX input, live and in a replay). Signal lost on the
// way is in the count too: the connection counts the samples of the frames
// missing from the receiver's frame counter.
//
// - A software-decoded group's place is where its last bit was taken: its
//   time is that place.
// - A receiver-decoded group's record carries no time of its own; its place
//   is where the record came in the stream, known to a block of samples, a
//   little later than the group ended. The station sends groups back to
//   back, so the group is put on the grid of whole groups after the previous
//   one: as many group lengths on as its place says, rounded (a record may
//   come up to a third of a group late and still count right), and at least
//   one, so that records sent together follow each other a group apart. The
//   grid follows the places by at most kSlewSeconds a group. After a pause of
//   more than kRegridSeconds it starts anew from the record's place.
// - Without a place (no sample taken yet) the hand-over time stands for it.
//
// The times are date-times on the wall clock: the stream's first group is
// taken at its hand-over, and from there on its place alone says how much
// time passed. Signal lost on the way moves the places, and with them the
// times: the statistics show the gap. A host that hands the groups over
// late, by however much, moves nothing while no signal was lost. Live, the
// hand-overs only keep the times from wandering off with a receiver clock
// that runs apart from the host's: a time later than its group's hand-over
// (the first group was handed over late, or the receiver's clock runs fast)
// is drawn back, a time more than kLagSeconds behind it (the receiver's
// clock runs slow, or the host has stayed late for long) drawn forward, each
// by at most kSlewSeconds a group, so that no interval changes by more. A
// replay follows its recording alone. Where the stream breaks off (a new
// connection, a tune, a scan, a replay) the owner calls Reset.
#include <cstdint>

namespace zk::rds {

class TRdsSignalClock {
 public:
  static constexpr double kSampleRate = 162500.0;  // the stream's samples a second
  static constexpr double kGroupSeconds = 104.0 / 1187.5;
  static constexpr double kSlewSeconds = 1e-4;
  static constexpr double kLagSeconds = 2.0;
  static constexpr double kRegridSeconds = 1.0;

  // The date-time of one group. position: its place in the stream, -1 when
  // not known; handOver: the date-time it was handed over; exact: the place
  // is the group's own (software decoder), not its record's (receiver);
  // followWall: live, as opposed to a replay.
  double GroupTime(int64_t position, double handOver, bool exact, bool followWall);
  // Forgets the stream: the next group starts it anew at its hand-over.
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  bool byPosition_ = false;
  bool followWall_ = false;
  double originDays_ = 0;  // the date-time of the stream's first group
  int64_t originPos_ = 0;  // and its place
  double adjust_ = 0;      // seconds added to the places' times to stay near the hand-overs
  bool hasLast_ = false;
  double last_ = 0;  // the previous group's time, seconds after the origin
  int64_t lastPos_ = 0;
};

}  // namespace zk::rds
