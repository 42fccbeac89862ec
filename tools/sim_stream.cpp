// Writes what the simulated receiver sends over USB for N seconds of device
// time: tuned to a frequency, streaming the antenna or the MPX input, with
// its answers, signal-quality records, RDS groups and GPS output, frame for
// frame as the host would read them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "core/clock.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "sim/device_model.h"
#include "tools/tool_args.h"

namespace {

using zk::tools::number;

// Prints the option summary to stderr; main calls it for --help and when --out is missing.
void usage() {
  std::fputs(
      "usage: sim_stream --out FILE [options]\n"
      "  --seconds N        device time to write (default 5)\n"
      "  --freq MHZ         tuned frequency, 64.0-108.0 (default 98.5)\n"
      "  --input antenna|mpx|none   streamed input (default antenna)\n"
      "  --silent           silent sample payloads instead of the synthesised signal\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zk;
  try {
    std::string out, input = "antenna";
    double seconds = 5.0, mhz = 98.5;
    // Device time moves only by RunTicks below: a clock that stands still.
    ManualClock still;
    // Clock pacing against a clock that never advances: the model never runs on its own.
    sim::DeviceModelConfig cfg;
    cfg.pacing = sim::Pacing::Clock;
    cfg.clock = &still;
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      auto value = [&] { return zk::tools::optionValue(argc, argv, a, opt); };
      if (opt == "--out") out = value();
      else if (opt == "--seconds") seconds = number(opt, value());
      else if (opt == "--freq") mhz = number(opt, value());
      else if (opt == "--input") input = value();
      else if (opt == "--silent") cfg.synthesize = false;
      else if (opt == "--help" || opt == "-h") {
        usage();
        return 0;
      } else
        throw std::invalid_argument("unknown option " + opt);
    }
    if (out.empty()) {
      usage();
      return 2;
    }
    if (!(seconds > 0.0) || seconds > 3600.0) throw std::invalid_argument("--seconds must lie in (0, 3600]");
    // The negated range test also rejects NaN.
    if (!(mhz >= 64.0 && mhz <= 108.0)) throw std::invalid_argument("--freq must lie in 64.0-108.0 MHz");
    if (input != "antenna" && input != "mpx" && input != "none")
      throw std::invalid_argument("--input must be antenna, mpx or none");

    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + out);
    sim::DeviceModel dev(cfg);
    // The host side is opened before the first command frame is written.
    dev.HostOpened();
    TPAZK2 framer;
    // Wraps each command payload in a link frame and hands it to the device as if the host had
    // written it.
    auto send = [&](const Bytes& payload) {
      const std::vector<uint8_t> frame = framer.FormatCommand(payload);
      dev.HostWrite(frame.data(), frame.size());
    };
    send(zk2cmd::Simple(zk2op::DeviceInfo));
    // The frequency goes over in units of 10 kHz, rounded: 98.5 MHz gives 9850.
    send(zk2cmd::Tune(static_cast<uint16_t>(mhz * 100.0 + 0.5)));
    // With --input none, no input sequence is sent.
    if (input == "antenna")
      for (const Bytes& c : zk2cmd::AntennaInputSequence()) send(c);
    else if (input == "mpx")
      for (const Bytes& c : zk2cmd::MpxInputSequence()) send(c);

    std::vector<uint8_t> buf(1 << 16);
    bool ok = true;
    // Reads until HostRead returns 0. After the first short fwrite, ok stays false and the &&
    // skips later writes, so the rest is read and discarded.
    auto drain = [&] {
      while (const size_t n = dev.HostRead(buf.data(), buf.size())) ok = ok && std::fwrite(buf.data(), 1, n, f) == n;
    };
    // Writes the replies to the setup commands before any device time passes.
    drain();
    // 100 ticks per second of device time: the default 5 s gives 500 ticks.
    const long ticks = static_cast<long>(seconds * 100.0 + 0.5);
    for (long t = 0; t < ticks; ++t) {
      dev.RunTicks(1);
      drain();
    }
    // fclose is called first, so the file is closed even after a failed write; a failing close
    // also counts as a failure.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) throw std::runtime_error("writing " + out + " failed");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sim_stream: %s\n", e.what());
    return 1;
  }
}
