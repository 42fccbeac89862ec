// Writes N seconds of synthesised FM broadcast signal to a file: the stereo
// multiplex (float or int32, 192 kHz mono) or the receiver's antenna I/Q
// (int16, 650 kHz, two channels), as WAV or as raw packet payloads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "sim/signal_generator.h"
#include "sim/wav_writer.h"
#include "tools/tool_args.h"

namespace {

using zk::tools::number;

// Prints the option summary to stderr; main calls it for --help, then exits 0, and when --out is
// missing, then exits 2.
void usage() {
  std::fputs(
      "usage: sim_signal --out FILE [options]\n"
      "  --form mpx|mpx-int32|iq   float MPX (1.0 = 75 kHz), int32 MPX input, or int16 I/Q (default mpx)\n"
      "  --seconds N               length (default 10)\n"
      "  --raw                     raw little-endian payloads instead of WAV\n"
      "  --pi HEX --ps TEXT --rt TEXT --pty N --mono\n"
      "  --programme silence|tone|left|right|two|noise  (default tone)\n"
      "  --freq1 HZ --freq2 HZ --level X --preemphasis 0|50|75\n"
      "  --pilot X --rds X         pilot level and RDS injection (defaults 0.09, 0.04)\n"
      "  --snr DB --offset HZ --amplitude A --echo DELAY_US,GAIN_DB\n"
      "  --seed N\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zk::sim;
  try {
    SignalParams p;
    std::string out, form = "mpx";
    double seconds = 10.0;
    bool raw = false;
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      // Captures the loop index by reference, so optionValue works from the current position in
      // argv when an option needs a value.
      auto value = [&] { return zk::tools::optionValue(argc, argv, a, opt); };
      if (opt == "--out") out = value();
      else if (opt == "--form") form = value();
      else if (opt == "--seconds") seconds = number(opt, value());
      else if (opt == "--raw") raw = true;
      else if (opt == "--pi") {
        const std::string v = value();
        char* end = nullptr;
        // Base 16 accepts both "1A2B" and "0x1A2B"; end points past the last hex digit read.
        const unsigned long pi = std::strtoul(v.c_str(), &end, 16);
        // Rejects an empty value, trailing non-hex characters such as "12G", and anything above
        // 0xFFFF, before the value is narrowed to 16 bits.
        if (v.empty() || *end != '\0' || pi > 0xFFFF) throw std::invalid_argument("bad PI: " + v);
        p.station.pi = static_cast<uint16_t>(pi);
      } else if (opt == "--ps") p.station.ps = value();
      else if (opt == "--rt") p.station.rt = value();
      else if (opt == "--pty") p.station.pty = static_cast<uint8_t>(number(opt, value()));
      else if (opt == "--mono") p.station.stereo = false;
      else if (opt == "--programme") {
        const std::string v = value();
        using K = ProgrammeParams::Kind;
        if (v == "silence") p.programme.kind = K::Silence;
        else if (v == "tone") p.programme.kind = K::Tone;
        else if (v == "left") p.programme.kind = K::LeftOnly;
        else if (v == "right") p.programme.kind = K::RightOnly;
        else if (v == "two") p.programme.kind = K::TwoTones;
        else if (v == "noise") p.programme.kind = K::Noise;
        else throw std::invalid_argument("unknown programme: " + v);
      } else if (opt == "--freq1") p.programme.freq1 = number(opt, value());
      else if (opt == "--freq2") p.programme.freq2 = number(opt, value());
      else if (opt == "--level") p.programme.level = number(opt, value());
      else if (opt == "--preemphasis") {
        const double v = number(opt, value());
        // Only 50 and 75 select a pre-emphasis; 0 or any other number, such as 60, gives none.
        p.programme.preemphasis = v == 50 ? Preemphasis::Us50 : v == 75 ? Preemphasis::Us75 : Preemphasis::None;
      } else if (opt == "--pilot") p.mpx.pilotLevel = number(opt, value());
      else if (opt == "--rds") p.mpx.rdsLevel = number(opt, value());
      else if (opt == "--snr") p.rf.snrDb = number(opt, value());
      else if (opt == "--offset") p.rf.carrierOffsetHz = number(opt, value());
      else if (opt == "--amplitude") p.rf.carrierAmplitude = number(opt, value());
      else if (opt == "--echo") {
        const std::string v = value();
        // The value splits at its first comma: "20,-6" gives a delay of 20 µs and a gain of -6 dB.
        const auto comma = v.find(',');
        if (comma == std::string::npos) throw std::invalid_argument("--echo wants DELAY_US,GAIN_DB");
        // The echo is switched on before both halves are parsed; if either half fails to parse,
        // the exception ends the run anyway.
        p.rf.echo = true;
        p.rf.echoDelayUs = number(opt, v.substr(0, comma).c_str());
        p.rf.echoGainDb = number(opt, v.substr(comma + 1).c_str());
      } else if (opt == "--seed") p.seed = static_cast<uint64_t>(number(opt, value()));
      else if (opt == "--help" || opt == "-h") {
        usage();
        return 0;
      } else throw std::invalid_argument("unknown option: " + opt);
    }
    if (out.empty()) {
      usage();
      return 2;
    }
    // Written as a negated comparison so that NaN is rejected as well as zero and negative
    // lengths.
    if (!(seconds > 0.0) || seconds > 3600.0) throw std::invalid_argument("--seconds must be in (0, 3600]");
    // The output is cut into packets of 10 ms, 100 per second, rounded to the nearest packet:
    // 2.345 s gives 235 packets. Anything under 5 ms rounds to 0 packets and writes an empty
    // stream.
    const auto packets = static_cast<size_t>(seconds * 100.0 + 0.5);

    SignalGenerator gen(p);
    if (form == "iq") {
      // Each buffer holds one packet; each nextIQ call refills both channels for the next 10 ms.
      std::vector<int16_t> i(kIqSamplesPerPacket), q(kIqSamplesPerPacket);
      if (raw) {
        RawWriter w(out);
        for (size_t k = 0; k < packets; ++k) {
          gen.nextIQ(i.data(), q.data());
          w.writeIQPacket(i.data(), q.data(), i.size());
        }
        w.close();
      } else {
        WavWriter w(out, 2, kIqSampleRate, zk::WavFormat::Int16);
        for (size_t k = 0; k < packets; ++k) {
          gen.nextIQ(i.data(), q.data());
          w.writeIQ(i.data(), q.data(), i.size());
        }
        w.close();
      }
    } else if (form == "mpx-int32" || form == "mpx") {
      std::vector<int32_t> x(kMpxSamplesPerPacket);
      std::vector<float> f(kMpxSamplesPerPacket);
      // mpx-int32 writes the generator's int32 samples unchanged; only mpx converts them.
      const bool asFloat = form == "mpx";
      // Divides each int32 sample by mpxInt32PerUnit, giving float MPX where 1.0 is full
      // deviation, 75 kHz.
      auto toFloat = [&] {
        for (size_t n = 0; n < x.size(); ++n) f[n] = static_cast<float>(x[n] / p.mpxInt32PerUnit);
      };
      if (raw) {
        RawWriter w(out);
        for (size_t k = 0; k < packets; ++k) {
          gen.nextMPX(x.data());
          if (asFloat) {
            toFloat();
            w.writeFloat(f.data(), f.size());
          } else {
            w.writeMPX(x.data(), x.size());
          }
        }
        w.close();
      } else {
        WavWriter w(out, 1, kMpxSampleRate, asFloat ? zk::WavFormat::Float32 : zk::WavFormat::Int32);
        for (size_t k = 0; k < packets; ++k) {
          gen.nextMPX(x.data());
          if (asFloat) {
            toFloat();
            w.write(f.data(), f.size());
          } else {
            w.write(x.data(), x.size());
          }
        }
        w.close();
      }
    } else {
      throw std::invalid_argument("unknown form: " + form);
    }
    // The time printed comes from the packet count, so it is the rounded length, not the requested
    // --seconds.
    std::fprintf(stderr, "wrote %zu packets (%.2f s) of %s to %s\n", packets, packets / 100.0, form.c_str(),
                 out.c_str());
    return 0;
  } catch (const std::exception& e) {
    // Bad options, bad values and writer failures all end here with the message and exit code 1.
    std::fprintf(stderr, "sim_signal: %s\n", e.what());
    return 1;
  }
}
