#pragma once
// Command-line helpers shared by the developer tools.
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace zk::tools {

// The whole of `s` as a number; throws naming the option otherwise.
inline double number(const std::string& opt, const char* s) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  if (errno != 0 || end == s || *end != '\0') throw std::invalid_argument("bad number for " + opt + ": " + s);
  return v;
}

// The value after option argv[a]; moves a past it. Throws naming the option
// when the command line ends first.
inline const char* optionValue(int argc, char** argv, int& a, const std::string& opt) {
  if (a + 1 >= argc) throw std::invalid_argument("missing value for " + opt);
  return argv[++a];
}

}  // namespace zk::tools
