#pragma once
#include <QApplication>
#include <QMainWindow>
#include <memory>

namespace zk::app {

// The program's first window. Until the main window exists it says so.
std::unique_ptr<QMainWindow> createStartWindow();

// Names the application, shows the start window and runs the event loop
// until the window is closed. Returns the loop's exit code.
int runProgram(QApplication& app);

}  // namespace zk::app
