#pragma once
// Python 3 as an outside reader (or writer) of the bytes our code produces:
// its standard modules are implementations independent of ours.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zk::test {

// Writes script to folder/reader.py and runs python3 on it with args; returns
// its standard output and sets exitCode (-1 when it could not run or did not
// exit normally).
inline std::string RunPython(const std::filesystem::path& folder, const std::string& script,
                             const std::vector<std::string>& args, int& exitCode) {
  const auto path = folder / "reader.py";
  std::ofstream(path, std::ios::binary) << script;
  auto quoted = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  std::string cmd = "python3 " + quoted(path.string());
  for (const auto& a : args) cmd += " " + quoted(a);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    exitCode = -1;
    return {};
  }
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

}  // namespace zk::test
