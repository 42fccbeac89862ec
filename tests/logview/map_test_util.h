#pragma once
// Shared bits of the map engine's tests.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zk::test {

// The map draws text (attribution notes), which needs the GUI application's
// fonts; the test main has chosen the offscreen platform. Never destroyed,
// like the widget tests' application.
inline QGuiApplication& guiApp() {
  static int argc = 1;
  static char name[] = "zk-tests";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
  return *qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}

inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command with input on its standard input; its standard output,
// or an empty text when it failed.
inline std::string RunTool(const std::filesystem::path& folder, const std::string& cmd, const std::string& input,
                           int* exitCode = nullptr) {
  const auto in = folder / "tool_input.txt";
  std::ofstream(in, std::ios::binary) << input;
  FILE* p = ::popen((cmd + " < '" + in.string() + "'").c_str(), "r");
  if (!p) return {};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  if (exitCode) *exitCode = st;
  return st == 0 ? out : std::string();
}

}  // namespace zk::test
