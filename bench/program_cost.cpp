// What the running program costs on the simulated receiver, measured from
// inside the process as a user runs it: the whole program (RunProgram, the
// same code as build/app/zk2) on a fresh database, tuned to 98.5 MHz.
//
//   program_cost cpu [--seconds 60] [--tabs tabInfo,tabMain,tabCompact]
//     CPU of the process and of each thread per shown tab, over the given
//     seconds each; the Compact View with every mini window shown. Then the
//     share of the simulated receiver: the connection thread less the time
//     its packet handler (DSP engine and posting) took, and the signal
//     synthesis of the tuned station alone, paced at 100 packets a second.
//
//   program_cost exit [--how menu|sigterm]
//     After the tune and the settling, the Exit command of the menu (or a
//     SIGTERM to the process): the time from the request to each shutdown
//     step, to the end of the event loop and to the end of the shutdown.
//
//   program_cost memory [--minutes 30] [--history-minutes 2] [--replay-minutes 2]
//     RSS every half minute of a live run with every log on. The signal
//     histories (the store's meters and the MPX tab's three deviation
//     signals) keep an hour; here they keep --history-minutes so that their
//     bound is reached within the first five minutes. Each line also says
//     where the memory is: the heap in use and free, blocks mapped on their
//     own, the histories' bytes and the connection's message records. After the live run a
//     recording of --replay-minutes is made, replayed and left for Live
//     again; the RSS three minutes after Live is compared with the live one.
//
// Run it on an X server as the program runs, for example
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/program_cost cpu
// Pictures of each measured tab go to --out (default: the current folder).
// The machine's other load changes the figures; each is the process's own
// CPU time (utime + stime from /proc) over wall time.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <signal.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTabWidget>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/core/main_form_core.h"
#include "app/main_form.h"
#include "app/program.h"
#include "link/receiver_connection.h"
#include "sim/signal_generator.h"
#include "sim/station_table.h"
#include "views/tabs/mpx/tab_mpx.h"

namespace {

namespace fs = std::filesystem;
using namespace zk;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr uint16_t kTestStation10kHz = 9850;  // 98.5 MHz
constexpr int kSettleMs = 20000;              // after the tune, before the first figure

// --- /proc ---------------------------------------------------------------------------------

double ClockTicks() { return double(sysconf(_SC_CLK_TCK)); }

// utime + stime in seconds of a /proc stat line (fields 14 and 15, counted
// after the command name, which may hold blanks).
double StatSeconds(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) return 0;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  double ut = 0, st = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) ut = std::atof(field.c_str());
    if (i == 15) st = std::atof(field.c_str());
  }
  return (ut + st) / ClockTicks();
}

// Voluntary context switches of a thread (its wake-ups after waiting).
long WakeUps(const fs::path& statusFile) {
  std::ifstream in(statusFile);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atol(line.c_str() + 24);
  return 0;
}

struct CpuSample {
  SteadyClock::time_point at;
  double process = 0;
  std::map<std::string, double> threads;  // by name; threads of one name summed
  std::map<std::string, long> wakeUps;    // by name, as above
  double connThread = 0, connHandler = 0;
};

CpuSample SampleCpu(const TFTDIConnA* conn) {
  CpuSample s;
  s.at = SteadyClock::now();
  s.process = StatSeconds("/proc/self/stat");
  std::error_code ec;
  for (const auto& t : fs::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(t.path() / "comm");
    std::string name;
    std::getline(comm, name);
    s.threads[name] += StatSeconds((t.path() / "stat").string());
    s.wakeUps[name] += WakeUps(t.path() / "status");
  }
  if (conn) {
    s.connThread = conn->ThreadCpuSeconds();
    s.connHandler = conn->HandlerCpuSeconds();
  }
  return s;
}

double RssMB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// The histories that grow with running time up to their kept duration (an
// hour in the program): one per meter in the signal store, and the MPX tab's
// three deviation signals, fed with every statistics header whether or not
// the tab is shown.
std::vector<TCustomSignal*> TimeHistories(app::TMainForm& f) {
  std::vector<TCustomSignal*> out;
  for (const auto& s : f.Core()->SignalStore().Signals()) out.push_back(s.get());
  if (auto* mpx = f.findChild<views::TtbMPX*>("tbMPX"))
    for (TCustomSignal* s : {&mpx->Sig(), &mpx->SigP(), &mpx->SigN()}) out.push_back(s);
  return out;
}

// How late the GUI thread came to a 100 ms timer at worst since the last
// look: while it is held up, the connection's records wait for it.
class LateWatch : public QObject {
 public:
  LateWatch() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      const auto now = SteadyClock::now();
      const double late = std::chrono::duration<double, std::milli>(now - last_).count() - 100.0;
      worst_ = std::max(worst_, late);
      last_ = now;
    });
    last_ = SteadyClock::now();
    timer_.start(100);
  }
  double TakeWorstMs() { return std::exchange(worst_, 0.0); }

 private:
  QTimer timer_;
  SteadyClock::time_point last_;
  double worst_ = 0;
};
LateWatch* gLate = nullptr;

// Where the memory is: the heap's bytes in use and free (but kept), memory
// mapped outside the heap, and the connection's message records (in the
// pool, how many still wait for a receiver, their bytes).
std::string HeapLine(app::TMainForm& f) {
  const struct mallinfo2 m = mallinfo2();
  char line[200];
  std::snprintf(line, sizeof line, "heap used %.1f free %.1f mmap %.1f MB", double(m.uordblks) / 1048576.0,
                double(m.fordblks) / 1048576.0, double(m.hblkhd) / 1048576.0);
  std::string out = line;
  size_t histories = 0;
  for (const TCustomSignal* s : TimeHistories(f)) histories += s->History().AllocatedBytes();
  std::snprintf(line, sizeof line, "  histories %.1f MB", double(histories) / 1048576.0);
  out += line;
  if (gLate) {
    std::snprintf(line, sizeof line, "  GUI late <= %.0f ms", gLate->TakeWorstMs());
    out += line;
  }
  if (TFTDIConnA* conn = f.Connection()) {
    const TCCAInfo info = conn->Messages().Info();
    std::snprintf(line, sizeof line, "  records %d (waiting %zu) %.1f MB", info.msgcnt,
                  conn->Messages().PendingCount(), double(info.msgmem) / 1048576.0);
    out += line;
  }
  return out;
}

// --- a scenario: steps run one after the other on the GUI thread -------------------------

// A step returns the milliseconds to wait before the next one, or kAgain to
// be called again after a short pause (waiting for something).
constexpr int kAgain = -1;

class Scenario : public QObject {
 public:
  Scenario() {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { next(); });
  }
  void add(std::function<int()> step) { steps_.push_back(std::move(step)); }
  void start() { timer_.start(0); }

 private:
  void next() {
    if (steps_.empty()) return;
    const int wait = steps_.front()();
    if (wait == kAgain) {
      timer_.start(200);
      return;
    }
    steps_.pop_front();
    timer_.start(std::max(wait, 0));
  }
  QTimer timer_;
  std::deque<std::function<int()>> steps_;
};

// Answers the program's next file dialog with a file name.
void AnswerFileDialog(const std::string& file) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [file, poll] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      d->selectFile(QString::fromStdString(file));
      QMetaObject::invokeMethod(d, "accept");
      return;
    }
    QTimer::singleShot(100, *poll);
  };
  QTimer::singleShot(100, *poll);
}

// Tuned and settled: the receiver confirmed 98.5 MHz.
std::function<int()> TuneStep(app::TMainForm& f) {
  return [&f, asked = false]() mutable {
    if (!f.DeviceReady()) return kAgain;
    if (!asked) {
      f.SetFreq(kTestStation10kHz);
      asked = true;
    }
    return f.GetLastFreq() == kTestStation10kHz ? kSettleMs : kAgain;
  };
}

void ShowPage(app::TMainForm& f, const std::string& page) {
  if (auto* w = f.findChild<QWidget*>(QString::fromStdString(page))) f.Pages()->setCurrentWidget(w);
}

// --- cpu -----------------------------------------------------------------------------------

struct CpuOptions {
  int seconds = 60;
  std::vector<std::string> tabs{"tabInfo", "tabMain", "tabCompact"};
  fs::path out = ".";
};

void PrintCpu(const std::string& what, const CpuSample& a, const CpuSample& b) {
  const double wall = std::chrono::duration<double>(b.at - a.at).count();
  auto pc = [wall](double s) { return 100.0 * s / wall; };
  std::printf("%-14s %5.1f %% of one core over %.0f s", what.c_str(), pc(b.process - a.process), wall);
  std::printf("  [connection thread %.1f %%: packet handler %.1f %%, the rest (simulated receiver, reading) %.1f %%]\n",
              pc(b.connThread - a.connThread), pc(b.connHandler - a.connHandler),
              pc((b.connThread - a.connThread) - (b.connHandler - a.connHandler)));
  for (const auto& [name, s] : b.threads) {
    const auto it = a.threads.find(name);
    const double d = s - (it == a.threads.end() ? 0 : it->second);
    if (pc(d) < 0.2) continue;
    const auto w = a.wakeUps.find(name);
    const long wakes = b.wakeUps.at(name) - (w == a.wakeUps.end() ? 0 : w->second);
    std::printf("    %-18s %5.1f %%  %6.0f wake-ups/s\n", name.c_str(), pc(d), double(wakes) / wall);
  }
  std::printf("    RSS %.1f MB\n", RssMB());
  std::fflush(stdout);
}

void AddCpuSteps(Scenario& sc, app::TMainForm& f, const CpuOptions& o) {
  sc.add(TuneStep(f));
  for (const std::string& tab : o.tabs) {
    auto first = std::make_shared<CpuSample>();
    sc.add([&f, tab] {
      ShowPage(f, tab);
      if (tab == "tabCompact")
        // Every mini window, as a layout showing all of them would.
        for (app::TViewSlot s : app::kAlertBroadcastOrder)
          if (QWidget* w = f.ViewOf(s); w && app::ViewSlotName(s).rfind("Tsmdim", 0) == 0) w->show();
      return 5000;
    });
    sc.add([&f, tab, first, &o] {
      f.grab().save(QString::fromStdString((o.out / ("program_cost_" + tab + ".png")).string()));
      *first = SampleCpu(f.Connection());
      return o.seconds * 1000;
    });
    sc.add([&f, tab, first] {
      PrintCpu(tab, *first, SampleCpu(f.Connection()));
      return 0;
    });
  }
  sc.add([&f] {
    f.close();
    return 0;
  });
}

// The tuned station's synthesis alone, 100 packets a second in real time,
// as the simulated receiver makes them: its thread's CPU time over the wall time.
void MeasureSynthesis(int seconds) {
  const auto table = sim::StationTable::Default();
  const std::optional<sim::SignalParams> st = table.At(98500);
  if (!st) return;
  sim::SignalGenerator gen(sim::StationTable::ForSynthesis(*st, table.ReceptionAt(98500)));
  std::vector<int16_t> i(sim::kIqSamplesPerPacket), q(sim::kIqSamplesPerPacket);
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  const auto start = SteadyClock::now();
  for (int k = 0; k < seconds * 100; ++k) {
    gen.nextIQ(i.data(), q.data());
    gen.takeSentGroupsIQ();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * (k + 1)));
  }
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  const double cpu = double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
  const double wall = std::chrono::duration<double>(SteadyClock::now() - start).count();
  std::printf("%-14s %5.1f %% of one core: the 98.5 MHz station's antenna signal, 100 packets a second\n",
              "synthesis", 100.0 * cpu / wall);
}

// --- exit ----------------------------------------------------------------------------------

struct ExitClock {
  SteadyClock::time_point asked;
  bool running = false;
  double ms() const { return std::chrono::duration<double, std::milli>(SteadyClock::now() - asked).count(); }
};

void AddExitSteps(Scenario& sc, app::TMainForm& f, const std::string& how, ExitClock& clock) {
  sc.add(TuneStep(f));
  sc.add([&f] {
    ShowPage(f, "tabInfo");
    return 5000;
  });
  sc.add([&f, how, &clock] {
    clock.asked = SteadyClock::now();
    clock.running = true;
    std::printf("exit by %s\n", how.c_str());
    if (how == "sigterm") {
      ::kill(::getpid(), SIGTERM);
    } else if (auto* exit = f.findChild<QAction*>("_ac_Exit")) {
      exit->trigger();
    } else {
      std::printf("no Exit command found\n");
      f.close();
    }
    return 0;
  });
}

// --- memory --------------------------------------------------------------------------------

struct MemoryOptions {
  int minutes = 30;
  int historyMinutes = 2;
  int replayMinutes = 2;
  fs::path folder;  // for the recording
};

void AddMemorySteps(Scenario& sc, app::TMainForm& f, const MemoryOptions& o) {
  auto t0 = std::make_shared<SteadyClock::time_point>();
  auto at5 = std::make_shared<double>(0), atEnd = std::make_shared<double>(0);
  sc.add(TuneStep(f));
  sc.add([&f, &o, t0] {
    TConfigData* c = f.GetAppConfig();
    c->LOG_RDSRAW = 3;  // raw groups and watermark detections
    c->LOG_RDSEXT = 1;  // summaries
    c->LOG_RDSCHANGE = 1;
    c->LOG_RDSCHANGE1 = 0x7FF;  // every field change
    for (TCustomSignal* s : TimeHistories(f)) s->History().SetMaxDuration(o.historyMinutes / 1440.0);
    ShowPage(f, "tabCompact");
    *t0 = SteadyClock::now();
    gLate = new LateWatch;
    gLate->setParent(&f);
    std::printf("live, every log on, histories kept %d min\n", o.historyMinutes);
    return 0;
  });
  const int samples = o.minutes * 2;
  for (int k = 1; k <= samples; ++k)
    sc.add([&f, t0, k, at5, atEnd, samples] {
      if (SteadyClock::now() < *t0 + std::chrono::seconds(30 * k)) return kAgain;
      const double rss = RssMB();
      std::printf("  %5.1f min  RSS %6.1f MB  %s\n", k / 2.0, rss, HeapLine(f).c_str());
      std::fflush(stdout);
      if (k == 10) *at5 = rss;
      if (k == samples) *atEnd = rss;
      return 0;
    });
  const std::string file = (o.folder / "recording.zrs").string();
  sc.add([&f, file] {
    AnswerFileDialog(file);
    f.ToggleRecordMode();
    std::printf("recording\n");
    std::fflush(stdout);
    return 0;
  });
  sc.add([&f, &o] { return f.GetRecordMode() ? o.replayMinutes * 60000 : kAgain; });
  sc.add([&f] {
    f.ToggleRecordMode();
    return 2000;
  });
  sc.add([&f, &o] {
    // The program numbers the file it records ("recording(0).zrs"): replay the one it made.
    std::string made;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(o.folder, ec))
      if (e.path().extension() == ".zrs") made = e.path().string();
    std::printf("replaying %s\n", made.c_str());
    AnswerFileDialog(made);
    f.ToggleReplayMode();
    return 3000;
  });
  sc.add([&f] {
    if (!f.GetReplayMode()) {
      std::printf("the replay did not start\n");
      return 0;
    }
    if (auto* play = f.findChild<QAbstractButton*>("btnRepPlay")) play->click();
    std::printf("replaying, RSS %.1f MB\n", RssMB());
    return 0;
  });
  for (int k = 1; k <= o.replayMinutes * 2; ++k)
    sc.add([&f, k] {
      std::printf("  replay +%.1f min  RSS %6.1f MB  %s\n", (k - 1) / 2.0, RssMB(), HeapLine(f).c_str());
      return 30000;
    });
  sc.add([] { return 10000; });
  sc.add([&f] {
    std::printf("replayed, RSS %.1f MB; Live\n", RssMB());
    if (f.GetReplayMode()) f.ToggleReplayMode();
    return 0;
  });
  for (int k = 1; k <= 6; ++k)
    sc.add([&f, k] {
      std::printf("  Live +%.1f min  RSS %6.1f MB  %s\n", k / 2.0, RssMB(), HeapLine(f).c_str());
      std::fflush(stdout);
      return 30000;
    });
  sc.add([&f, at5, atEnd] {
    const double after = RssMB();
    std::printf("RSS at 5 min %.1f MB, at the end of the live run %.1f MB (%+.1f MB), after replay and Live %.1f MB "
                "(%+.1f MB)\n",
                *at5, *atEnd, *atEnd - *at5, after, after - *atEnd);
    f.close();
    return 0;
  });
}

int IntArg(const std::vector<std::string>& args, const std::string& name, int def) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return std::atoi(args[i + 1].c_str());
  return def;
}

std::string StringArg(const std::vector<std::string>& args, const std::string& name, const std::string& def) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return def;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string mode = args.empty() ? "" : args[0];
  if (mode != "cpu" && mode != "memory" && mode != "exit") {
    std::fprintf(stderr,
                 "usage: %s cpu [--seconds 60] [--tabs tabInfo,tabMain,tabCompact] [--out folder]\n"
                 "       %s exit [--how menu|sigterm]\n"
                 "       %s memory [--minutes 30] [--history-minutes 2] [--replay-minutes 2]\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it comes, also into a file
  app::BlockTerminationSignals();
  QApplication app(argc, argv);
  std::random_device rd;
  const fs::path folder = fs::temp_directory_path() / ("zk_cost_" + std::to_string(rd()));
  fs::create_directories(folder);

  CpuOptions cpu;
  cpu.seconds = IntArg(args, "--seconds", cpu.seconds);
  cpu.out = StringArg(args, "--out", ".");
  if (const std::string tabs = StringArg(args, "--tabs", ""); !tabs.empty()) {
    cpu.tabs.clear();
    std::stringstream ss(tabs);
    for (std::string t; std::getline(ss, t, ',');) cpu.tabs.push_back(t);
  }
  MemoryOptions mem;
  mem.minutes = IntArg(args, "--minutes", mem.minutes);
  mem.historyMinutes = IntArg(args, "--history-minutes", mem.historyMinutes);
  mem.replayMinutes = IntArg(args, "--replay-minutes", mem.replayMinutes);
  mem.folder = folder;

  std::unique_ptr<Scenario> scenario;
  ExitClock exitClock;
  app::TProgramOptions o;
  o.trace = [&exitClock](const std::string& step) {
    if (exitClock.running) std::printf("  %7.1f ms  %s\n", exitClock.ms(), step.c_str());
  };
  o.dataFolder = folder;
  o.instanceFolder = folder / "instance";
  o.started = [&](app::TMainForm& f) {
    scenario = std::make_unique<Scenario>();
    if (mode == "cpu")
      AddCpuSteps(*scenario, f, cpu);
    else if (mode == "exit")
      AddExitSteps(*scenario, f, StringArg(args, "--how", "menu"), exitClock);
    else
      AddMemorySteps(*scenario, f, mem);
    scenario->start();
  };
  const int rc = app::RunProgram(app, o);
  if (exitClock.running) std::printf("  %7.1f ms  the main routine returned (%d)\n", exitClock.ms(), rc);
  scenario.reset();
  if (mode == "cpu" && rc == 0) MeasureSynthesis(cpu.seconds);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return rc;
}
