// Decodes a text log of RDS groups and prints the change stream and a summary.
//
//   rds_groups [-q] [--rbds] [--comma] [file]
//
// One group per line: four hexadecimal blocks ("----" for a missing one),
// optionally four error levels (0-3, 255 = missing). Reads standard input
// without a file.
#include <cstring>
#include <string>
#include <fstream>
#include <iostream>

#include "data/rds/rds_group_log.h"

int main(int argc, char** argv) {
  zk::rds::RDSLogOptions options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-q")) {
      options.printChanges = false;
    } else if (!std::strcmp(argv[i], "--rbds")) {
      options.mode = zk::rds::TRDSMode::modeRBDS;
    } else if (!std::strcmp(argv[i], "--comma")) {
      options.locale = zk::NumberLocale{std::string(",")};
    } else if (!std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "--help")) {
      std::cout << "usage: rds_groups [-q] [--rbds] [--comma] [file]\n";
      return 0;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::cerr << "rds_groups: unknown option " << argv[i] << "\n";
      return 2;
    }
  }
  zk::rds::RDSLogResult r;
  if (path) {
    std::ifstream in(path);
    if (!in) {
      std::cerr << "rds_groups: cannot open " << path << "\n";
      return 1;
    }
    r = zk::rds::RunRDSGroupLog(in, std::cout, std::cerr, options);
  } else {
    r = zk::rds::RunRDSGroupLog(std::cin, std::cout, std::cerr, options);
  }
  return r.badLines ? 1 : 0;
}
