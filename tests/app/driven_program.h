#pragma once
// The program under its driver (program_driver.cc) on a private X server
// with openbox, from fresh folders: the check waits for "ready" (the
// receiver live and tuned to the test station) and then asks the driver
// what the program shows and where. Nothing starts where Xvfb, openbox or
// xdotool is missing: missing says which, for the check to be skipped;
// failure names the step that did not happen.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "program_under_x.h"

namespace zk::test::program {

class TDrivenProgram {
 public:
  // campaign: a scenario of the campaign tool whose run the database holds
  // before the program starts ("": none).
  TDrivenProgram(const std::string& screen, bool maximize, const std::string& campaign = "")
      : missing(MissingTool({"Xvfb", "openbox", "xdotool"})) {
    if (!missing.empty()) {
      missing += " is not installed";
      return;
    }
    x.emplace(XServer::kOpenbox, screen);
    if (!x->ready()) {
      failure = "no X server: " + x->wmLog();
      return;
    }
    log = x->dir.path() / "zk.log";
    const fs::path data = x->dir.path() / "zk";
    fs::create_directories(data);
    if (!campaign.empty()) {
      failure = RunCampaignSim(*x, data, campaign);
      if (!failure.empty()) return;
    }
    std::vector<std::string> env = x->env();
    env.push_back(kQtMessagePattern);
    std::vector<std::string> argv = {(fs::path(ZK_BINARY_DIR) / "tests" / "app" / "program_driver").string(),
                                     data.string(), log.string()};
    if (maximize) argv.push_back("maximize");
    child_.emplace(argv, env);
    if (!child_->started()) {
      failure = "the driver did not start";
      return;
    }
    // The database is made and the receiver started and tuned first.
    if (!child_->readUntil([](const std::string& l) { return l == "ready"; }, kProgramStart + 60s))
      failure = "the program did not come up with a live, tuned receiver:\n" + FileText(log);
  }

  // The answer lines to a command, up to (without) "done".
  std::vector<std::string> answer(const std::string& command, std::chrono::milliseconds deadline = 60s) {
    std::vector<std::string> lines;
    child_->sendLine(command);
    child_->readUntil(
        [&](const std::string& l) {
          if (l == "done") return true;
          lines.push_back(l);
          return false;
        },
        deadline);
    return lines;
  }
  // Of the answer lines, those of a kind ("KIND REST"): their rests.
  std::vector<std::string> answered(const std::string& command, const std::string& kind,
                                    std::chrono::milliseconds deadline = 60s) {
    std::vector<std::string> rests;
    for (const std::string& l : answer(command, deadline))
      if (l.rfind(kind + " ", 0) == 0) rests.push_back(l.substr(kind.size() + 1));
    return rests;
  }
  // Ends the input, which closes the main window; whether the program ended.
  bool finish() {
    child_->closeInput();
    return child_->wait(int(std::chrono::milliseconds(kProgramEnd).count()));
  }

  std::string missing, failure;
  std::optional<XServer> x;
  fs::path log;

 private:
  std::optional<zk::test::Child> child_;
};

}  // namespace zk::test::program
