// Runs a measurement campaign without a window against the simulated
// receiver (virtual time) and logs it into the database in a folder; prints
// the state trace and the campaign log rows.
//
//   campaign_sim --scenario <name> --db <folder>
//
// Scenarios: freq_basic (98.5 and 103.2 MHz), pi_basic (PI D311 found by a
// band scan), gps_outage, lost_scan_end, unplug (device lost and back), each
// ended with the Stop button.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "campaigns/campaign_controller.h"
#include "app/core/sim_host/campaign_sim_host.h"
#include "core/gui_invoker.h"
#include "tool_args.h"

using namespace zk;
using namespace zk::campaigns;

namespace {

// Discards every status update; the two queries return fixed answers: 100 and true.
class NullView final : public ICampaignStatusView {
 public:
  void SetText(TCampaignLabel, const std::string&) override {}
  void SetRed(TCampaignLabel, bool) override {}
  void SetActionRow(int, const std::string&) override {}
  void SetRunning(bool) override {}
  void SetStartEnabled(bool) override {}
  void RepaintChart() override {}
  int64_t MinVisualTimeMs() override { return 100; }
  bool BaseMayUpdateVisuals() override { return true; }
};

// Owns the simulated host, the scheduler and the controller for one run; the members are declared
// so that invoker and view are built before, and destroyed after, the scheduler and controller
// that take references to them.
struct Run {
  explicit Run(const std::filesystem::path& db) {
    TCampaignSimHostOptions o;
    o.DbFolder = db;
    host = std::make_unique<TCampaignSimHost>(o);
    // The scheduler runs on the host's clock, so the simulated time that RunFor advances is the
    // time the scheduler sees.
    sch = std::make_unique<TScheduler>(host->clock(), invoker, false);
    ctl = std::make_unique<TCampaignController>(*sch, *host, view);
    // The host gets the controller back only after the controller exists, which closes the loop
    // between them.
    host->SetController(ctl.get());
    host->Settings().SCH_BufferingTime = 1;
    // The state is read before OnEvent runs, and a line is printed only when it differs from the
    // last printed one, so the trace has one line per state change, stamped with simulated time.
    sch->SetOnSchedulerEvent([this](TScheduler& s, TSchedulerState& next) {
      const TSchedulerState st = s.State();
      ctl->OnEvent(s, next);
      if (st != last) {
        std::printf("%8lld ms  %s\n", static_cast<long long>(host->clock().nowMs()),
                    std::string(SchedulerStateText(st)).c_str());
        last = st;
      }
    });
    // Every logged code goes into codes, including those the database did not store, which are
    // marked in the output.
    ctl->OnLogged = [this](int32_t code, bool stored) {
      codes.push_back(code);
      std::printf("%8lld ms  log %d (%s)%s\n", static_cast<long long>(host->clock().nowMs()), code,
                  CampaignLogCodeName(code).c_str(), stored ? "" : " NOT STORED");
    };
    ctl->OnError = [](const std::string& m) { std::fprintf(stderr, "%s\n", m.c_str()); };
  }
  // The host is stopped before the members are destroyed.
  ~Run() { host->Stop(); }

  // One step is 100 ms of simulated time followed by exactly one scheduler step.
  void tick() {
    host->RunFor(100);
    sch->Step();
  }
  // done is tested after each step, so the limit counts 100-ms steps: 120000 allows 1200 steps;
  // returns false when the limit runs out.
  bool until(const std::function<bool()>& done, int64_t maxMs) {
    for (int64_t t = 0; t < maxMs; t += 100) {
      tick();
      if (done()) return true;
    }
    return false;
  }
  // Only codes from index from onward are searched, so passing the current size waits for a new
  // occurrence rather than one already logged.
  bool untilCode(int32_t code, int64_t maxMs, size_t from) {
    return until([&] { return codes.size() > from && std::find(codes.begin() + long(from), codes.end(), code) != codes.end(); },
                 maxMs);
  }
  // StartClick ends the running campaign here; then up to 5 s of simulated time are allowed to
  // reach idle, and a timeout is ignored.
  void stop() {
    ctl->StartClick();
    until([&] { return sch->State() == TSchedulerState::ssIdle; }, 5000);
  }

  DirectInvoker invoker;
  std::unique_ptr<TCampaignSimHost> host;
  std::unique_ptr<TScheduler> sch;
  NullView view;
  std::unique_ptr<TCampaignController> ctl;
  TCampaignManager manager;
  std::vector<int32_t> codes;
  TSchedulerState last = TSchedulerState::ssIdle;
};

// Each pair is a task's target (a frequency, or a PI for PI campaigns) and its observe value;
// tasks are named Task 1, Task 2 and so on, and the campaign is selected so that StartCampaign
// runs it.
TCampaign* campaign(Run& r, TCampaignType type, const char* name, std::vector<std::pair<int32_t, int32_t>> tasks) {
  TCampaign* c = r.manager.AddCampaign(-1, 0, name, type);
  int i = 0;
  for (auto [f, observe] : tasks) {
    c->AddTask(-1, i, "Task " + std::to_string(i + 1), f, observe, TTaskSwitchMode::tsmNone);
    ++i;
  }
  r.ctl->SetSelectedCampaign(c);
  return c;
}

bool scenario(Run& r, const std::string& name) {
  if (name == "freq_basic") {
    // Frequencies are given in kHz: 98500 is 98.5 MHz.
    campaign(r, TCampaignType::cmptFreq, "Frequencies", {{98500, 2}, {103200, 2}});
    r.ctl->StartCampaign();
    // Waits for any five logged codes, of whatever kind.
    if (!r.until([&] { return r.codes.size() >= 5; }, 120000)) return false;
  } else if (name == "pi_basic") {
    campaign(r, TCampaignType::cmptPI, "PI D311", {{0xD311, 2}});
    r.ctl->StartCampaign();
    if (!r.untilCode(clTask, 120000, 0)) return false;
  } else if (name == "gps_outage") {
    campaign(r, TCampaignType::cmptFreq, "Frequencies", {{98500, 1}});
    r.ctl->StartCampaign();
    if (!r.untilCode(clTask, 60000, 0)) return false;
    r.host->SetGpsOutage(true);
    if (!r.untilCode(clGPSFixLost, 30000, 0)) return false;
    // Keeps the outage on for 3 more seconds of simulated time before ending it.
    r.until([] { return false; }, 3000);
    r.host->SetGpsOutage(false);
    // r.codes.size() is taken when untilCode is called, so only a task logged after the outage
    // ended counts.
    if (!r.untilCode(clTask, 30000, r.codes.size())) return false;
  } else if (name == "lost_scan_end") {
    // Set before the campaign is created and started, so the first scan already runs with it.
    r.host->SetLoseScanEnd(true);
    campaign(r, TCampaignType::cmptPI, "PI D311", {{0xD311, 1}});
    r.ctl->StartCampaign();
    if (!r.untilCode(clTask, 180000, 0)) return false;
  } else if (name == "unplug") {
    campaign(r, TCampaignType::cmptFreq, "Frequencies", {{98500, 1}, {103200, 1}});
    r.ctl->StartCampaign();
    if (!r.untilCode(clTask, 60000, 0)) return false;
    r.host->Unplug();
    if (!r.untilCode(clUnexpectedStop, 20000, 0)) return false;
    r.host->Plug();
    if (!r.untilCode(clTask, 60000, r.codes.size())) return false;
  } else {
    // Reaches main's handler, which prints the usage text and returns 2.
    throw std::invalid_argument("unknown scenario: " + name);
  }
  r.stop();
  return true;
}

// Lists every campaign log row in ID order; a row whose data cannot be decoded is printed as bad
// data rather than ending the listing.
void printRows(TCampaignSimHost& host) {
  std::vector<std::shared_ptr<db::TCampaignLogRecord>> rows;
  for (auto& rec : host.Database().ReadList(db::LIST_CAMPAIGNLOG, nullptr))
    rows.push_back(std::dynamic_pointer_cast<db::TCampaignLogRecord>(rec));
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->ID < b->ID; });
  std::printf("rows: %zu\n", rows.size());
  for (const auto& r : rows) {
    std::string what;
    try {
      const TCampaignBlob b = DecodeCampaignBlob(r->CLID, r->CLDATA);
      char buf[160];
      switch (b.Kind) {
        case TCampaignBlobKind::Snapshot:
          // The PI is masked to 16 bits and shown as four hex digits, e.g. D311.
          std::snprintf(buf, sizeof buf, "freq=%d pi=%04X rf=%.1f fix=%d", b.Snapshot.FP.Freq, unsigned(b.Snapshot.FP.PI & 0xFFFF),
                        b.Snapshot.FP.vRF, b.Snapshot.FP.Fix);
          break;
        case TCampaignBlobKind::BandScan: std::snprintf(buf, sizeof buf, "scan points=%zu", b.Scan.size()); break;
        case TCampaignBlobKind::FreqList: std::snprintf(buf, sizeof buf, "freqs=%zu", b.Freqs.size()); break;
        case TCampaignBlobKind::Setup: std::snprintf(buf, sizeof buf, "setup fw=%u", b.Setup.FirmwareVersion); break;
        case TCampaignBlobKind::None: std::snprintf(buf, sizeof buf, "no data"); break;
      }
      what = buf;
    } catch (const std::exception& e) {
      what = std::string("bad data: ") + e.what();
    }
    std::printf("%4d %4d %-12s %-8s tfreq=%d swtype=%d swfrom=%d bytes=%zu %s\n", r->ID, r->CLID, r->CNAME.c_str(),
                r->TNAME.c_str(), r->TFREQ, int(r->TSWTYPE), r->TSWFROM, r->CLDATA.size(), what.c_str());
  }
}

}  // namespace

// Exit status 2 means a bad option or any exception, 1 means the receiver did not start or the
// scenario timed out, 0 means success; the rows are printed even when the scenario timed out.
int main(int argc, char** argv) {
  std::string name, db;
  try {
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      if (opt == "--scenario")
        name = tools::optionValue(argc, argv, a, opt);
      else if (opt == "--db")
        db = tools::optionValue(argc, argv, a, opt);
      else
        throw std::invalid_argument("unknown option: " + opt);
    }
    if (name.empty() || db.empty()) throw std::invalid_argument("--scenario and --db are required");
    // The folder is created before Run, whose host is given it as its database folder.
    std::filesystem::create_directories(db);
    Run run(db);
    if (!run.host->Start()) {
      std::fprintf(stderr, "the simulated receiver did not become ready\n");
      return 1;
    }
    const bool ok = scenario(run, name);
    printRows(*run.host);
    if (!ok) {
      std::fprintf(stderr, "scenario %s did not reach its end\n", name.c_str());
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "campaign_sim: %s\n", e.what());
    std::fprintf(stderr, "usage: campaign_sim --scenario <freq_basic|pi_basic|gps_outage|lost_scan_end|unplug> --db <folder>\n");
    return 2;
  }
}
