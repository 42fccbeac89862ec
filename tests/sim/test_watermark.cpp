// The audio watermark in the programme of a simulated station.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/wmkit/wm_code.h"
#include "signal_checks.h"
#include "sim/mpx_generator.h"
#include "sim/station_table.h"

namespace zk::sim {
namespace {

// Builds a tone programme at level 0.5 with the watermark on and content ID 815; the tests below
// derive their expected amplitude and decoded payload from these values. Passing damaged sets the
// code's damaged flag, which the decode test expects to come back as a bad check instead of a
// frame.
ProgrammeParams Marked(Preemphasis pre, bool damaged = false) {
  ProgrammeParams p;
  p.kind = ProgrammeParams::Kind::Tone;
  p.level = 0.5;
  p.preemphasis = pre;
  p.watermark.enabled = true;
  p.watermark.code.contentId = 815;
  p.watermark.code.damaged = damaged;
  return p;
}

// Besides the default being off, every enabled mark in the default table must sit at -20 dB, and
// the frame types split into exactly one StaticId and one of any other type.
TEST(SimWatermark, OffByDefaultAndTheDefaultTableHasOneStationOfEachKind) {
  EXPECT_FALSE(ProgrammeParams{}.watermark.enabled);
  int ids = 0, stamps = 0;
  for (const SignalParams& s : StationTable::Default().All()) {
    if (!s.programme.watermark.enabled) continue;
    EXPECT_EQ(s.programme.watermark.levelDb, -20.0);
    (s.programme.watermark.code.type == wm::FrameType::StaticId ? ids : stamps) += 1;
  }
  EXPECT_EQ(ids, 1);
  EXPECT_EQ(stamps, 1);
}

// The mark adds to both channels what the encoder gives, scaled 20 dB below
// the programme and pre-emphasised like it; the rest stays as it was.
TEST(SimWatermark, MarkIsAddedToBothChannelsPreEmphasised) {
  // The same parameters are rendered twice, once with the mark disabled, so subtracting the two
  // leaves only what the mark added.
  constexpr uint32_t fs = 192000;
  for (Preemphasis pre : {Preemphasis::None, Preemphasis::Us50, Preemphasis::Us75}) {
    SCOPED_TRACE(int(pre));
    ProgrammeParams plainP = Marked(pre);
    plainP.watermark.enabled = false;
    ProgrammeSource marked(Marked(pre), fs, 1), plain(plainP, fs, 1);
    // 192000 / 100 gives 1920 samples; per the inline note this span is the first bit, a steady
    // carrier, so the difference is a single tone at the carrier frequency.
    const size_t n = fs / 100;  // the first bit: a steady carrier (the sync starts with 0)
    std::vector<double> ml(n), mr(n), pl(n), pr(n);
    marked.generate(ml.data(), mr.data(), n);
    plain.generate(pl.data(), pr.data(), n);
    std::vector<double> dl(n);
    for (size_t k = 0; k < n; ++k) {
      dl[k] = ml[k] - pl[k];
      // Exact equality, not a tolerance: the same mark must be added to left and right, so the two
      // channel differences match sample for sample.
      ASSERT_EQ(ml[k] - pl[k], mr[k] - pr[k]) << k;
    }
    const double tau = pre == Preemphasis::Us50 ? 50e-6 : pre == Preemphasis::Us75 ? 75e-6 : 0.0;
    // Programme level 0.5, times 0.1 for 20 dB down, times the pre-emphasis gain hypot(1, 2πfτ) at
    // the carrier; with no pre-emphasis τ is 0, the gain is 1 and want is 0.05.
    const double want = 0.5 * 0.1 * std::hypot(1.0, 2.0 * test::kPi * wm::kCarrierHz * tau);
    EXPECT_NEAR(test::toneAt(dl, fs, wm::kCarrierHz).amplitude / want, 1.0, 0.01);
  }
}

TEST(SimWatermark, MarkedProgrammeIsTheSameHoweverItIsCut) {
  // Two identical sources at 650000 Hz: one renders all samples in one call, the other in uneven
  // chunks, so any state carried between calls must not depend on where the calls split.
  ProgrammeSource whole(Marked(Preemphasis::Us50), 650000, 1), parts(Marked(Preemphasis::Us50), 650000, 1);
  const size_t n = 20000;
  std::vector<double> wl(n), wr(n), pl(n), pr(n);
  whole.generate(wl.data(), wr.data(), n);
  // Chunk sizes follow m = m*7 % 1499 + 1, giving 1, 8, 57, 400, 1302 and staying within 1..1499;
  // the final chunk is cut to what remains of n.
  for (size_t at = 0, m = 1; at < n; at += m, m = m * 7 % 1499 + 1) {
    const size_t c = std::min(m, n - at);
    parts.generate(pl.data() + at, pr.data() + at, c);
  }
  EXPECT_EQ(wl, pl);
  EXPECT_EQ(wr, pr);
}

TEST(SimWatermark, ProgrammeWithTheMarkDecodes) {
  constexpr uint32_t fs = 48000;
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged);
    ProgrammeSource src(Marked(Preemphasis::None, damaged), fs, 1);
    const size_t n = fs * 3;
    std::vector<double> l(n), r(n);
    src.generate(l.data(), r.data(), n);
    std::vector<int16_t> pcm(2 * n);
    for (size_t k = 0; k < n; ++k) {
      // Samples are clamped to ±1 and scaled by 32767 into interleaved 16-bit PCM, the decoder's
      // input format.
      pcm[2 * k] = int16_t(std::lround(std::clamp(l[k], -1.0, 1.0) * 32767));
      pcm[2 * k + 1] = int16_t(std::lround(std::clamp(r[k], -1.0, 1.0) * 32767));
    }
    wm::Decoder dec(wm::DecoderConfig{});
    std::vector<wm::Detection> found;
    // Joins after the first frame has begun, as a receiver does.
    const size_t skip = fs / 4;
    dec.process(pcm.data() + 2 * skip, n - skip, found);
    ASSERT_EQ(found.size(), 1u);  // the frame from 1.04 to 2.08 s
    // The damaged code still yields one detection, flagged BadCheck, yet its high 32 payload bits
    // still carry the content ID.
    EXPECT_EQ(found[0].kind, damaged ? wm::Detection::Kind::BadCheck : wm::Detection::Kind::Frame);
    EXPECT_EQ(wm::PayloadHigh32(found[0].payload), 815u);
  }
}

}  // namespace
}  // namespace zk::sim
