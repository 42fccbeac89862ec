#pragma once
// The main routine: one copy per user, the splash, the main window and its
// post-initialisation, the event loop, and the orderly end.
#include <QApplication>
#include <filesystem>
#include <functional>
#include <string>

namespace zk::app {

class TMainForm;

struct TProgramOptions {
  // The database folder; empty: the program's default data folder.
  std::filesystem::path dataFolder;
  // The folder of the single-instance lock and socket; empty: the per-user one.
  std::filesystem::path instanceFolder;
  // Called once the main window is post-initialised (tests drive it from here).
  std::function<void(TMainForm&)> started;
  // Each creation and shutdown step of the main window by name, as it runs.
  std::function<void(const std::string&)> trace;
};

// Blocks SIGTERM and SIGINT in the calling thread and the threads it starts
// later; RunProgram reads them as a close request. Call first in main.
void BlockTerminationSignals();

// Returns the process's exit code: 0 also when another copy was asked to come
// to the front; non-zero when the single-instance guard could not be set up.
int RunProgram(QApplication& app, const TProgramOptions& options = {});

}  // namespace zk::app
