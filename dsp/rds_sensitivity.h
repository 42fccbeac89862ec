#pragma once
// Sensitivity of the software RDS receiver against theory. A synthesised
// stereo station (a loud programme at full deviation, pilot, RDS at a chosen
// injection) plus white Gaussian noise of a chosen density goes through the
// engine's MPX input; what the demodulator decides is compared with what the
// encoder sent:
//   - bit errors before block decoding: the differentially decoded bits
//     against the sent ones, aligned by the bit offset that matches best
//     (followed through bit slips);
//   - blocks received clean, corrected, wrong or missing;
//   - groups delivered exactly, and groups delivered with a block that
//     differs from the sent one (miscorrections).
// Eb/N0 follows from the injection and the noise density, so the bit error
// rate compares with coherent BPSK with differential decoding.
#include <cstdint>

namespace zk {

struct TRdsSensitivityParams {
  double injection = 0.04;  // peak RDS injection, MPX units (1.0 = 75 kHz)
  double ebN0Db = 8.0;
  double seconds = 30.0;        // signal time
  double settleSeconds = 2.0;   // not counted: the loops lock
  uint64_t seed = 1;
  // A silent programme leaves the RDS alone with the noise (pilot and RDS only).
  bool silentProgramme = false;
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
  int64_t groupsExact = 0;          // all four blocks present and right
  int64_t groupsMiscorrected = 0;   // a block marked clean or corrected is wrong
  int64_t groupsEmitted = 0;        // groups out of the synchroniser, markers aside
  int64_t syncLosses = 0;           // loss-of-sync markers
  double ber() const { return bitsCompared ? static_cast<double>(bitErrors) / static_cast<double>(bitsCompared) : 1.0; }
  int64_t blocksMissing() const { return blocksSent - blocksClean - blocksCorrected - blocksWrong; }
};

// The bit error rate of coherent BPSK with differential decoding at Eb/N0:
// 2 p (1 - p) with p = Q(sqrt(2 Eb/N0)).
double rdsTheoryBer(double ebN0Db);

// Energy of one RDS bit at an injection of 1.0, in MPX units squared times
// seconds (the shaped biphase symbol on the 57 kHz carrier).
double rdsBitEnergy();

TRdsSensitivityResult measureRdsSensitivity(const TRdsSensitivityParams& params);

}  // namespace zk
