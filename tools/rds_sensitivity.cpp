// Measures the software RDS receiver against theory: a synthesised station
// plus white Gaussian noise (and, when asked, bursts of interference)
// through the engine's MPX input, one line per programme, injection, Eb/N0
// point, burst and seed with the bit error rate (measured and for coherent
// BPSK with differential decoding), blocks per 1000 sent, and groups:
// delivered, exact and miscorrected, also per 1000 delivered.
//
//   rds_sensitivity [--injection PERCENT[,PERCENT...]] [--programme KIND[,KIND...]]
//                   [--from DB] [--to DB] [--step DB] [--seconds S] [--seed N[,N...]]
//                   [--burst RMS[,RMS...]] [--burst-ms MS[,MS...]] [--burst-every S]
//                   [--earlier FILE] [--no-header]
//
// Defaults: injections 2, 4 and 6 %, programmes loud and speech, 2 to 12 dB
// in steps of 1 dB, 30 s, seed 1. KIND is loud (band-limited stereo noise at
// full deviation), speech (a loud mono voice in syllables and phrases) or
// silent (pilot and RDS only; --silent says the same). With more than one
// seed a line "all" sums the seeds. --earlier FILE reads a table an earlier
// build printed (with its header line) and sets its exact groups and
// miscorrected groups per 1000 delivered beside today's.
//
// --burst adds bursts of white Gaussian noise of that rms (1.0 is full
// deviation) on top of the white noise, each --burst-ms long (default 1),
// one every --burst-every seconds (default 0.4); a line for each rms and
// length. An rms of 0 is a line in white noise alone.
#include "tools/sensitivity/rds_sensitivity.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_args.h"

namespace {

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::stringstream ss(list);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(item);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<double> injections = {0.02, 0.04, 0.06};
  std::vector<zk::TRdsProgramme> programmes = {zk::TRdsProgramme::Loud, zk::TRdsProgramme::Speech};
  std::vector<uint64_t> seeds = {1};
  std::vector<double> burstRms = {0}, burstMs = {1};
  double burstEvery = 0.4;
  const auto numbers = [](const std::string& opt, const std::string& list, bool zeroAllowed) {
    std::vector<double> out;
    for (const std::string& v : split(list)) {
      const double x = zk::tools::number(opt, v.c_str());
      if (!(x > 0 || (zeroAllowed && x == 0)) || x > 1e6) throw std::invalid_argument("bad " + opt + " " + v);
      out.push_back(x);
    }
    if (out.empty()) throw std::invalid_argument("empty " + opt);
    return out;
  };
  double from = 2, to = 12, step = 1, seconds = 30;
  bool header = true;
  std::optional<zk::TRdsEarlierTable> earlier;
  try {
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      if (opt == "--injection") {
        injections.clear();
        for (const std::string& v : split(zk::tools::optionValue(argc, argv, a, opt))) {
          const double pc = zk::tools::number(opt, v.c_str());
          if (!(pc > 0 && pc <= 100)) throw std::invalid_argument("injection out of (0, 100] %: " + v);
          injections.push_back(pc / 100.0);
        }
      } else if (opt == "--programme") {
        programmes.clear();
        for (const std::string& v : split(zk::tools::optionValue(argc, argv, a, opt))) {
          const auto p = zk::rdsProgrammeFromName(v);
          if (!p) throw std::invalid_argument("unknown programme " + v + " (loud, speech or silent)");
          programmes.push_back(*p);
        }
      } else if (opt == "--silent") {
        programmes = {zk::TRdsProgramme::Silent};
      } else if (opt == "--from") {
        from = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--to") {
        to = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--step") {
        step = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--seconds") {
        seconds = zk::tools::number(opt, zk::tools::optionValue(argc, argv, a, opt));
      } else if (opt == "--seed") {
        seeds.clear();
        for (const std::string& v : split(zk::tools::optionValue(argc, argv, a, opt))) {
          const double s = zk::tools::number(opt, v.c_str());
          if (!(s >= 0 && s <= 1e15) || s != static_cast<double>(static_cast<uint64_t>(s)))
            throw std::invalid_argument("bad seed " + v);
          seeds.push_back(static_cast<uint64_t>(s));
        }
      } else if (opt == "--burst") {
        burstRms = numbers(opt, zk::tools::optionValue(argc, argv, a, opt), true);
      } else if (opt == "--burst-ms") {
        burstMs = numbers(opt, zk::tools::optionValue(argc, argv, a, opt), false);
      } else if (opt == "--burst-every") {
        burstEvery = numbers(opt, zk::tools::optionValue(argc, argv, a, opt), false).front();
      } else if (opt == "--earlier") {
        const std::string path = zk::tools::optionValue(argc, argv, a, opt);
        std::ifstream in(path);
        if (!in) throw std::invalid_argument("cannot read " + path);
        earlier = zk::TRdsEarlierTable::parse(in);
      } else if (opt == "--header") {
        header = true;  // the default; kept for older scripts
      } else if (opt == "--no-header") {
        header = false;
      } else if (opt == "-h" || opt == "--help") {
        std::cout << "usage: rds_sensitivity [--injection PERCENT[,PERCENT...]] [--programme "
                     "loud|speech|silent[,...]]"
                     " [--from DB] [--to DB] [--step DB] [--seconds S] [--seed N[,N...]]"
                     " [--burst RMS[,RMS...]] [--burst-ms MS[,MS...]] [--burst-every S] [--earlier FILE]"
                     " [--no-header]\n";
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + opt);
      }
    }
    zk::TRdsSensitivityParams probe;
    if (!(step > 0) || !(from <= to) || !(seconds > probe.settleSeconds) || injections.empty() ||
        programmes.empty() || seeds.empty())
      throw std::invalid_argument("bad range");
  } catch (const std::exception& e) {
    std::cerr << "rds_sensitivity: " << e.what() << "\n";
    return 2;
  }
  const bool withEarlier = earlier.has_value();
  if (header) std::printf("%s\n", zk::rdsSensitivityHeader(withEarlier).c_str());
  // One line per programme, injection, Eb/N0, burst rms and length (white
  // noise alone once) and seed.
  struct Burst {
    double rms, ms;
  };
  std::vector<Burst> bursts;
  for (double rms : burstRms) {
    if (rms == 0) {
      bursts.push_back({0, burstMs.front()});
      continue;
    }
    for (double ms : burstMs) bursts.push_back({rms, ms});
  }
  for (zk::TRdsProgramme programme : programmes)
    for (double injection : injections)
      for (double db = from; db <= to + 1e-9; db += step)
        for (const Burst& burst : bursts) {
          zk::TRdsSensitivityParams p;
          p.programme = programme;
          p.injection = injection;
          p.ebN0Db = db;
          p.seconds = seconds;
          p.burstRms = burst.rms;
          p.burstMs = burst.ms;
          p.burstEverySeconds = burstEvery;
          zk::TRdsSensitivityResult sum;
          sum.ebN0Db = db;
          for (uint64_t seed : seeds) {
            p.seed = seed;
            const zk::TRdsSensitivityResult r = zk::measureRdsSensitivity(p);
            sum += r;
            const std::string s = std::to_string(seed);
            const auto* e = withEarlier ? earlier->find(p, s) : nullptr;
            std::printf("%s\n", zk::rdsSensitivityLine(p, s, r, withEarlier, e).c_str());
            std::fflush(stdout);
          }
          if (seeds.size() > 1) {
            const auto* e = withEarlier ? earlier->find(p, "") : nullptr;
            std::printf("%s\n", zk::rdsSensitivityLine(p, "", sum, withEarlier, e).c_str());
            std::fflush(stdout);
          }
        }
  return 0;
}
