// Measures the software RDS receiver against theory: a synthesised station
// plus white Gaussian noise through the engine's MPX input, one line per
// Eb/N0 point with the bit error rate (measured and for coherent BPSK with
// differential decoding), blocks per 1000 sent and groups.
//
//   rds_sensitivity [--injection PERCENT] [--from DB] [--to DB] [--step DB]
//                   [--seconds S] [--seed N] [--silent] [--header]
//
// --silent leaves out the programme (pilot and RDS only).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "dsp/rds_sensitivity.h"
#include "tool_args.h"

int main(int argc, char** argv) {
  zk::TRdsSensitivityParams p;
  double from = 2, to = 12, step = 1;
  bool header = false;
  try {
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      if (opt == "--injection") {
        p.injection = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt)) / 100.0;
      } else if (opt == "--from") {
        from = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--to") {
        to = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--step") {
        step = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--seconds") {
        p.seconds = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--seed") {
        p.seed = static_cast<uint64_t>(zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt)));
      } else if (opt == "--silent") {
        p.silentProgramme = true;
      } else if (opt == "--header") {
        header = true;
      } else if (opt == "-h" || opt == "--help") {
        std::cout << "usage: rds_sensitivity [--injection PERCENT] [--from DB] [--to DB] [--step DB]"
                     " [--seconds S] [--seed N] [--silent] [--header]\n";
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + opt);
      }
    }
    if (!(step > 0) || !(p.injection > 0) || !(p.seconds > p.settleSeconds)) throw std::invalid_argument("bad range");
  } catch (const std::exception& e) {
    std::cerr << "rds_sensitivity: " << e.what() << "\n";
    return 2;
  }
  if (header)
    std::printf("| inj %% | Eb/N0 dB | BER meas | BER theory | clean/1000 | corr/1000 | wrong/1000 | missing/1000 |"
                " groups sent | delivered | exact | miscorr | losses | slips |\n");
  for (double db = from; db <= to + 1e-9; db += step) {
    p.ebN0Db = db;
    const zk::TRdsSensitivityResult r = zk::measureRdsSensitivity(p);
    auto per1000 = [&](int64_t n) { return r.blocksSent ? 1000.0 * static_cast<double>(n) / r.blocksSent : 0.0; };
    std::printf("| %.0f | %.0f | %.4f | %.4f | %.0f | %.0f | %.0f | %.0f | %lld | %lld | %lld | %lld | %lld | %lld |\n",
                p.injection * 100, db, r.ber(), zk::rdsTheoryBer(db), per1000(r.blocksClean),
                per1000(r.blocksCorrected), per1000(r.blocksWrong), per1000(r.blocksMissing()),
                static_cast<long long>(r.groupsSent), static_cast<long long>(r.groupsEmitted), static_cast<long long>(r.groupsExact),
                static_cast<long long>(r.groupsMiscorrected), static_cast<long long>(r.syncLosses),
                static_cast<long long>(r.bitSlips));
    std::fflush(stdout);
  }
  return 0;
}
