// The program's life on the simulated receiver: start to the main window,
// to ready (device start-up done), and close to exit without maintenance;
// on an empty database and on one holding 100,000 raw RDS rows. Also the
// backup plus restore (the clean at shutdown) of the latter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/main_form.h"
#include "storage/db/db_records.h"
#include "storage/db/dbm_fb.h"
#include "temp_db_module.h"

namespace {

using namespace zk;
using Clock = std::chrono::steady_clock;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("ZK_AUDIO_BACKEND", "null", 0);
    return new QApplication(argc, argv);
  }();
  return *app;
}

void FillRawRows(db::TDBMFB& m, int rows) {
  db::TDBList list;
  for (int i = 0; i < rows; ++i) {
    auto r = std::make_shared<db::TRDSRawLogRecord>();
    r->FREQ = 87600 + (i % 4) * 100;
    r->Data.assign(24, uint8_t(i));
    list.push_back(std::move(r));
  }
  m.WriteList(db::LIST_RDSRAWLOG, list);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// range(0): raw RDS rows in the database before the start.
void BM_ShellLifecycle(benchmark::State& state) {
  App();
  for (auto _ : state) {
    state.PauseTiming();
    bench::TempDbModule temp("zk_bench_shell");
    if (state.range(0) > 0) FillRawRows(*temp.module, int(state.range(0)));
    const auto folder = temp.folder;
    temp.module->CloseDB();
    state.ResumeTiming();

    const auto t0 = Clock::now();
    app::TMainFormOptions o;
    o.dataFolder = folder;
    o.errorBox = [](const QString&, const QString&) {};
    auto* form = ui::makeForm<app::TMainForm>(std::move(o));
    form->PostInit();
    QApplication::processEvents();
    const auto tWindow = Clock::now();
    while (!form->DeviceReady() && Clock::now() - t0 < std::chrono::seconds(30)) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const auto tReady = Clock::now();
    if (!form->DeviceReady()) state.SkipWithError("the receiver never became ready");
    // No maintenance: the clean interval started with this first start.
    const auto tClose = Clock::now();
    form->close();
    ui::shutdown(form);
    const auto tExit = Clock::now();
    state.counters["window_ms"] = Ms(tWindow - t0);
    state.counters["ready_ms"] = Ms(tReady - t0);
    state.counters["close_ms"] = Ms(tExit - tClose);
  }
}
BENCHMARK(BM_ShellLifecycle)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The shutdown's clean: backup plus restore of a database with 100,000 raw rows.
void BM_BackupRestore(benchmark::State& state) {
  bench::TempDbModule temp("zk_bench_clean");
  const int rows = int(state.range(0));
  FillRawRows(*temp.module, rows);
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const std::string file = temp.module->BackupDatabase({});
    temp.module->RestoreDatabase(file, {}, true);
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["s_per_million_rows"] = seconds / double(state.iterations()) * 1e6 / rows;
}
BENCHMARK(BM_BackupRestore)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
