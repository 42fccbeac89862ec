// Writes a synthetic replay recording, or dumps a recording's headers,
// chunks, events and validation code.
//   replay_dump synth <file.zrs> [seconds] [part-size-bytes]
//   replay_dump dump <file.zrs> [--no-chunks]
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "storage/replay/replay_file.h"
#include "storage/replay/replay_synth.h"

int main(int argc, char** argv) {
  using namespace zk::replay;
  const std::string cmd = argc > 1 ? argv[1] : "";
  try {
    if (cmd == "synth" && argc >= 3) {
      SynthOptions o;
      if (argc >= 4) o.seconds = std::atof(argv[3]);
      if (argc >= 5) o.partSize = std::strtoull(argv[4], nullptr, 10);
      const SynthResult r = writeSyntheticRecording(argv[2], o);
      for (const auto& p : r.parts) std::cout << p << "\n";
      std::cout << r.chunks << " chunks\n";
      return 0;
    }
    if (cmd == "dump" && argc >= 3) {
      const bool chunks = !(argc >= 4 && std::string(argv[3]) == "--no-chunks");
      return dumpRecording(argv[2], std::cout, chunks) == kRSValid ? 0 : 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "replay_dump: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: replay_dump synth <file.zrs> [seconds] [part-size-bytes]\n"
               "       replay_dump dump <file.zrs> [--no-chunks]\n";
  return 64;
}
