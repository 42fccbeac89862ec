// Runs the receiver chain headless against the simulated receiver: the
// connection, the DSP engine, the start-up handshake of the main window and
// the audio player. Prints status transitions, the connection's debug texts
// (first packet, counter gaps), the programme's PI, PS and RadioText decoded
// in software, loudness and MPX power, and can write the played audio to a
// WAV file. With --watermark the watermark pool listens to the programme and
// every detection is printed as the watermark tab lists it.
//
//   zk_chain [--seconds N] [--realtime] [--freq kHz] [--input antenna|mpx]
//            [--ifbw wide|100|200] [--no-rds] [--wav FILE] [--views N] [--quiet]
//            [--watermark]
//
// --views N adds N windows that request DSP buffers with samples and headers
// (as the scope, stereo and loudness views do), to load the chain as the
// program would.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "app/core/host_chain.h"
#include "app/core/main_form_core.h"
#include "core/locale_format.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_group_input.h"
#include "data/rds/rds_group_log.h"
#include "dsp/data_buffer.h"
#include "watermark/acrd_pool.h"
#include "watermark/acrd_rows.h"

using namespace zk;

namespace {

const char* StatusName(TConnAStatus s) {
  static const char* names[] = {"stUnknown",        "stIdle",          "stConnecting",
                                "stConnected",      "stAlreadyConnected", "stDisconnecting",
                                "stDisconnected",   "stNotConnected",  "stSocketError",
                                "stConnectTimeout", "stDisconnectedFromDevice", "stUnableToConnect",
                                "stInvalidConnectionParams", "stReadTimeout", "stError"};
  const auto i = static_cast<size_t>(s);
  return i < std::size(names) ? names[i] : "?";
}

// The watermark pool's slots, queued for the main loop as the main window's
// event loop would queue them.
class SlotQueue final : public IMessagePoster {
 public:
  ~SlotQueue() override {
    for (IPostedItem* i : Take()) i->ReleasePosted();
  }
  bool TargetExists(ListenerHandle) const override { return true; }
  PostResult Post(ListenerHandle, uint32_t, const void*, IPostedItem* item) override {
    std::lock_guard lk(m_);
    q_.push_back(item);
    return PostResult::Posted;
  }
  std::deque<IPostedItem*> Take() {
    std::lock_guard lk(m_);
    std::deque<IPostedItem*> out;
    out.swap(q_);
    return out;
  }

 private:
  std::mutex m_;
  std::deque<IPostedItem*> q_;
};

void Usage() {
  std::cerr << "usage: zk_chain [--seconds N] [--realtime] [--freq kHz] [--input antenna|mpx]\n"
               "                [--ifbw wide|100|200] [--no-rds] [--wav FILE] [--views N] [--quiet]\n"
               "                [--watermark]\n";
}

std::string Lufs(double v) {
  if (!std::isfinite(v)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  THostChainOptions o;
  o.Shell.ProcessRDS = true;  // decode RDS in software whatever the input
  double seconds = 20;
  bool quiet = false;
  int extraViews = 0;
  bool watermarks = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        Usage();
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--seconds") seconds = std::stod(value());
      else if (a == "--realtime") o.VirtualTime = false;
      else if (a == "--freq") o.Shell.FreqKHz = static_cast<uint32_t>(std::stoul(value()));
      else if (a == "--input") {
        const std::string v = value();
        if (v == "antenna") o.Shell.Input = THostInput::Antenna;
        else if (v == "mpx") o.Shell.Input = THostInput::Mpx;
        else throw std::invalid_argument(v);
      } else if (a == "--ifbw") {
        const std::string v = value();
        if (v == "wide") o.Shell.IFBandwidth = ifbwWide;
        else if (v == "100") o.Shell.IFBandwidth = ifbw100;
        else if (v == "200") o.Shell.IFBandwidth = ifbw200;
        else throw std::invalid_argument(v);
      } else if (a == "--no-rds") o.Shell.ProcessRDS = false;
      else if (a == "--wav") o.WavPath = value();
      else if (a == "--quiet") quiet = true;
      else if (a == "--views") extraViews = std::stoi(value());
      else if (a == "--watermark")
        watermarks = true;
      else {
        Usage();
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "bad value for " << a << "\n";
      Usage();
      return 2;
    }
  }
  if (extraViews < 0 || extraViews > 16) {
    std::cerr << "--views must lie between 0 and 16\n";
    return 2;
  }
  if (!(seconds > 0) || seconds > 86400) {
    std::cerr << "--seconds must lie between 0 and 86400\n";
    return 2;
  }

  THostChain chain(o);
  auto stamp = [&] {
    char b[32];
    std::snprintf(b, sizeof b, "[%8.3f s] ", double(chain.ElapsedMs()) / 1000.0);
    return std::string(b);
  };
  chain.Shell().OnStatus = [&](TConnAStatus s) { std::cout << stamp() << "status " << StatusName(s) << "\n"; };
  chain.Shell().OnDebug = [&](const std::string& t) { std::cout << stamp() << t << "\n"; };
  chain.Shell().OnLog = [&](const std::string& t) { std::cout << stamp() << "log: " << t << "\n"; };
  chain.Shell().OnReady = [&] {
    std::cout << stamp() << "device ready, tuned to " << chain.Shell().TunedKHz() << " kHz\n";
    chain.Player().setActive(true);
  };

  // Stamped by the chain's clock, as the chain stamps everything.
  rds::TRDSDataCollector rdsc(chain.clock(), [&chain] { return chain.NowDateTime(); });
  uint64_t softwareGroups = 0;
  chain.Shell().OnRdsGroup = [&](const TRDSGroup& g, bool software) {
    if (!software) return;
    ++softwareGroups;
    const auto bytes = rds::RDSGroupFromSoftware(g).Bytes();
    rdsc.AddData(bytes.data(), static_cast<int>(bytes.size()), chain.NowDateTime(), rds::kRDSInputGroup);
    rdsc.ClearChanges();
  };

  // One view for the level readings: loudness and MPX power headers.
  double momentary = NAN, shortTerm = NAN, integrated = NAN, mpxPowerDbr = NAN;
  TDestBufferSet stats;
  stats.set(dbLoudness);
  stats.set(dbStereoDecoderIN);
  chain.AddView(50, {}, stats, [&](const TConnAMessage& m) {
    if (m.SubID != kCustomDSPStatBuffers) return;
    readPostedStream(m.Data(), m.DataSize(), false, [&](const TDataBuffer& b) {
      if (b.Dest == dbLoudness) {
        momentary = b.FPeakMax;
        shortTerm = b.FPeakMin;
        integrated = b.FAvgValue;
      } else if (b.Dest == dbStereoDecoderIN && b.MPXPowerReady && b.MPXPowerSum > 0) {
        mpxPowerDbr = 10.0 * std::log10(b.MPXPowerSum / kMpxPowerReference);
      }
    });
  });

  const TDestBuffer viewSets[3][2][2] = {{{dbLRdi, dbLRdi}, {dbLoudness, dbLoudness}},
                                         {{dbStereoDecoderIN, dbFIR19}, {dbStereoDecoderIN, dbStereoDecoderIN}},
                                         {{dbDmphL, dbDmphR}, {dbANT_IFDemod, dbAGC}}};
  for (int v = 0; v < extraViews; ++v) {
    TDestBufferSet with, hdr;
    for (auto b : viewSets[v % 3][0]) with.set(b);
    for (auto b : viewSets[v % 3][1]) hdr.set(b);
    chain.AddView(ListenerHandle(100 + v), with, hdr, [](const TConnAMessage&) {});
  }

  std::cout << "zk_chain: " << (o.VirtualTime ? "virtual" : "real") << " time, " << seconds << " s, "
            << o.Shell.FreqKHz << " kHz, " << (o.Shell.Input == THostInput::Antenna ? "antenna" : "MPX")
            << " input" << (o.WavPath.empty() ? "" : ", audio to " + o.WavPath) << "\n";
  SlotQueue slotQueue;
  std::unique_ptr<watermark::TACRDPool> pool;
  if (watermarks) {
    pool = std::make_unique<watermark::TACRDPool>(slotQueue, 1);
    pool->SetupDetectors(&watermark::DefaultDetectorEntries());
    // As the main window: the detectors follow the confirmed station.
    chain.Shell().Core().OnAudioFreq = [&](int32_t kHz) { pool->SetAudioFreq(kHz); };
    pool->SetAudioFreq(chain.Shell().Core().AudioFreqKHz());
    chain.Conn().SetACRDP(pool.get());
  }
  // Prints the detections posted so far, in the watermark tab's columns.
  auto printDetections = [&] {
    for (IPostedItem* item : slotQueue.Take()) {
      const auto* m = static_cast<const watermark::TACRDMessage*>(item);
      std::span<const uint8_t> data;
      if (m->Data) data = std::span<const uint8_t>(m->Data, size_t(std::max(0, m->DataSize)));
      // Filed under the frequency its audio was received on, as the main window does.
      const auto row = m->Freq == 0 ? nullptr
                                    : app::ACRDRecordOf(m->ListenerIndex >= 0, m->Kind, data, m->Freq,
                                                        [&chain] { return chain.NowDateTime(); });
      item->ReleasePosted();
      if (!row) continue;
      const auto cells = watermark::ACRDRowTexts(*row, true, [](DateTime dt, bool wantDate, bool) {
        const DateTimeParts p = DecodeDateTime(dt);
        char t[40];
        if (wantDate)
          std::snprintf(t, sizeof t, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                        p.second);
        else
          std::snprintf(t, sizeof t, "%02d:%02d:%02d", p.hour, p.minute, p.second);
        return std::string(t);
      });
      std::string line = stamp() + "watermark:";
      for (size_t c = 1; c < cells.size(); ++c)
        if (!cells[c].empty()) line += " | " + cells[c];
      std::cout << line << "\n";
    }
  };

  chain.Start();
  const auto wallStart = std::chrono::steady_clock::now();
  const int64_t total = static_cast<int64_t>(seconds * 1000);
  const double cpu0 = chain.Conn().ThreadCpuSeconds();
  const double handler0 = chain.Conn().HandlerCpuSeconds();
  for (int64_t t = 0; t < total; t += 1000) {
    if (pool) {
      // In steps, so that each detection prints near its moment. The kit
      // decodes on its own threads in real time: the chain's clock is held
      // to the wall clock, so the kit keeps up with the audio it is given.
      for (int64_t s = 0; s < std::min<int64_t>(1000, total - t); s += 100) {
        chain.RunFor(std::min<int64_t>(100, total - t - s));
        std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(t + s + 100));
        printDetections();
      }
    } else {
      chain.RunFor(std::min<int64_t>(1000, total - t));
    }
    if (!quiet)
      std::cout << stamp() << "loudness M " << Lufs(momentary) << " S " << Lufs(shortTerm) << " I "
                << Lufs(integrated) << " LUFS, MPX power " << Lufs(mpxPowerDbr) << " dBr\n";
  }
  const double cpu = chain.Conn().ThreadCpuSeconds() - cpu0;
  const double handler = chain.Conn().HandlerCpuSeconds() - handler0;
  const uint64_t packets = chain.Conn().EnginePackets();
  const TCCAInfo info = chain.Conn().Messages().Info();
  chain.Stop();
  if (pool) {
    chain.Shell().Core().OnAudioFreq = nullptr;
    chain.Conn().SetACRDP(nullptr);
    pool.reset();  // ends the detectors: what they still found is posted first
    printDetections();
  }

  std::cout << "\n--- software RDS (" << softwareGroups << " groups) ---\n"
            << rds::RDSSummary(rdsc, NumberLocale{});
  std::cout << "--- chain ---\n"
            << "sample packets through the engine: " << packets << "\n"
            << "messages dropped by the pool: " << info.mdiscarded << "\n"
            << "audio played: " << chain.PlayedBytes() << " bytes, underrun: " << chain.UnderrunBytes()
            << " bytes\n";
  char b[160];
  std::snprintf(b, sizeof b, "connection thread CPU: %.3f s for %.1f s of signal (%.1f %% of one core)\n", cpu,
                seconds, 100.0 * cpu / seconds);
  std::cout << b;
  // The thread's total also holds the simulated receiver's synthesis, which
  // runs on the reading thread when it asks for data; the handler is the
  // software receiver itself.
  std::snprintf(b, sizeof b, "  of which the packet handler (engine, audio, postings): %.3f s (%.1f %% of one core)\n",
                handler, 100.0 * handler / seconds);
  std::cout << b;
  if (!o.WavPath.empty()) std::cout << "audio written to " << o.WavPath << "\n";
  return 0;
}
