#pragma once
// Sensitivity of the software RDS receiver against theory. A synthesised
// stereo station (a loud programme at full deviation, pilot, RDS at a chosen
// injection) plus white Gaussian noise of a chosen density, and optionally
// bursts of impulsive interference, goes through the engine's MPX input;
// what the demodulator decides is compared with what the encoder sent:
//   - bit errors before block decoding: the differentially decoded bits
//     against the sent ones, aligned by the bit offset that matches best
//     (followed through bit slips);
//   - blocks received clean, corrected, wrong or missing;
//   - groups delivered exactly, and groups delivered with a block that
//     differs from the sent one (miscorrections).
// Eb/N0 follows from the injection and the noise density, so the bit error
// rate compares with coherent BPSK with differential decoding.
//
// The table the sensitivity tool prints has one line per programme,
// injection, Eb/N0, burst and seed; it can set an earlier build's exact and
// miscorrected groups beside today's, read from a table that build printed.
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk {

// The programme beside the RDS: loud band-limited stereo noise at full
// deviation, a loud mono voice in syllables and phrases (most of its energy
// low in the band, with pauses), or none (pilot and RDS only).
enum class TRdsProgramme { Loud, Speech, Silent };
const char* rdsProgrammeName(TRdsProgramme p);
std::optional<TRdsProgramme> rdsProgrammeFromName(std::string_view name);

struct TRdsSensitivityParams {
  double injection = 0.04;  // peak RDS injection, MPX units (1.0 = 75 kHz)
  double ebN0Db = 8.0;
  double seconds = 30.0;       // signal time
  double settleSeconds = 2.0;  // not counted: the loops lock
  uint64_t seed = 1;
  TRdsProgramme programme = TRdsProgramme::Loud;
  // Impulsive interference on top of the white noise (ignition, switching
  // transients, a fade): bursts of white Gaussian noise of burstRms (MPX
  // units: 1.0 is full deviation), burstMs long, one every
  // burstEverySeconds from a time the seed picks. None while burstRms is 0.
  double burstRms = 0;
  double burstMs = 1.0;
  double burstEverySeconds = 0.4;
  bool hasBursts() const { return burstRms > 0 && burstMs > 0 && burstEverySeconds > 0; }
};

struct TRdsSensitivityResult {
  double ebN0Db = 0;
  double noiseRms = 0;  // MPX units, per sample at 192 kHz
  int64_t bitsCompared = 0;
  int64_t bitErrors = 0;
  int64_t bitSlips = 0;  // changes of the best-matching bit offset
  int64_t blocksSent = 0;
  int64_t blocksClean = 0;      // received without error, the sent word
  int64_t blocksCorrected = 0;  // corrected to the sent word
  int64_t blocksWrong = 0;      // marked clean or corrected, another word
  int64_t groupsSent = 0;
  int64_t groupsExact = 0;         // all four blocks present and right
  int64_t groupsMiscorrected = 0;  // a block marked clean or corrected is wrong
  int64_t groupsEmitted = 0;       // groups out of the synchroniser, markers aside
  int64_t syncLosses = 0;          // loss-of-sync markers
  // Adds another run's counts (of the same Eb/N0).
  TRdsSensitivityResult& operator+=(const TRdsSensitivityResult& o);
  double ber() const {
    return bitsCompared ? static_cast<double>(bitErrors) / static_cast<double>(bitsCompared) : 1.0;
  }
  int64_t blocksMissing() const { return blocksSent - blocksClean - blocksCorrected - blocksWrong; }
};

// The bit error rate of coherent BPSK with differential decoding at Eb/N0:
// 2 p (1 - p) with p = Q(sqrt(2 Eb/N0)).
double rdsTheoryBer(double ebN0Db);

// Energy of one RDS bit at an injection of 1.0, in MPX units squared times
// seconds (the shaped biphase symbol on the 57 kHz carrier).
double rdsBitEnergy();

TRdsSensitivityResult measureRdsSensitivity(const TRdsSensitivityParams& params);

// An earlier build's groups at one point of the table.
struct TRdsEarlierFigures {
  int64_t delivered = -1;  // -1: its table did not say
  int64_t exact = 0;
  int64_t miscorrected = -1;  // -1: its table did not say
};

// The figures of a table printed by this or an earlier build of the tool.
// Lines that do not start with '|' are skipped; the first table line must be
// the header, which names the columns. An older table without a programme
// column measured the loud programme, one without burst columns white noise
// alone; one without seed or seconds matches any.
class TRdsEarlierTable {
 public:
  // Throws std::runtime_error naming the line on a table it cannot read.
  static TRdsEarlierTable parse(std::istream& in);
  // The figures for one line of today's table; seed empty for the sum over
  // the seeds. Null when the earlier table has no such line.
  // Its burst figures are taken from params.
  const TRdsEarlierFigures* find(const TRdsSensitivityParams& params, const std::string& seed) const;
  const TRdsEarlierFigures* find(TRdsProgramme programme, double injectionPercent, double ebN0Db,
                                 const std::string& seed, double seconds) const;
  size_t size() const { return rows_.size(); }

 private:
  struct Row {
    TRdsProgramme programme = TRdsProgramme::Loud;
    double injectionPercent = 0, ebN0Db = 0;
    std::optional<std::string> seed;
    std::optional<double> seconds;
    double burstRms = 0, burstMs = 0, burstEverySeconds = 0;  // rms 0: white noise alone
    TRdsEarlierFigures figures;
  };
  const TRdsEarlierFigures* find(TRdsProgramme programme, double injectionPercent, double ebN0Db,
                                 const std::string& seed, double seconds, double burstRms, double burstMs,
                                 double burstEverySeconds) const;
  std::vector<Row> rows_;
};

// The table's header line and one line of it (seed empty: the sum over the
// seeds). withEarlier adds the earlier build's exact groups and
// miscorrected groups per 1000 delivered, "-" where it has none.
std::string rdsSensitivityHeader(bool withEarlier);
std::string rdsSensitivityLine(const TRdsSensitivityParams& params, const std::string& seed,
                               const TRdsSensitivityResult& r, bool withEarlier,
                               const TRdsEarlierFigures* earlier);

}  // namespace zk
