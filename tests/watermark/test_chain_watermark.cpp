// The pool on the whole receiver chain over the simulated receiver, in
// virtual time: the marked stations' detections as zk_chain prints them.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> ChainLines(const std::string& freqKHz) {
  std::vector<std::string> lines;
  const std::string cmd =
      std::string(ZK_CHAIN) + " --seconds 20 --watermark --quiet --freq " + freqKHz + " 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[1024];
    while (fgets(buf, sizeof buf, p)) {
      lines.emplace_back(buf);
      if (lines.back().ends_with('\n')) lines.back().pop_back();
    }
    pclose(p);
  }
  return lines;
}

// The first watermark line and its time in the run.
struct FirstDetection {
  double seconds = -1;
  std::string line;
  int count = 0;
};
FirstDetection First(const std::vector<std::string>& lines, const std::string& status) {
  FirstDetection f;
  const std::regex re("^\\[\\s*([0-9.]+) s\\] watermark: .*");
  for (const std::string& l : lines) {
    std::smatch m;
    if (!std::regex_match(l, m, re) || l.find(status) == std::string::npos) continue;
    if (f.count++ == 0) {
      f.seconds = std::stod(m[1]);
      f.line = l;
    }
  }
  return f;
}

TEST(ChainWatermark, MarkedAndUnmarkedStationsAreListed) {
  const struct {
    const char* freq;
    const char* status;
    const char* column;  // a column the detection must carry
    bool once;
  } cases[] = {
      {"100600", "StaticID Detected", "| 4711 |", false},
      {"104600", "TimeStamp Detected", "| 3600 s | 2026-12-31 23:00:", false},
      {"98500", "Content not Marked", "| 98.50 MHz |", true},
  };
  // The three runs keep pace with the wall clock: side by side.
  std::vector<std::vector<std::string>> outputs(std::size(cases));
  std::vector<std::thread> runs;
  for (size_t i = 0; i < std::size(cases); ++i)
    runs.emplace_back([&, i] { outputs[i] = ChainLines(cases[i].freq); });
  for (auto& r : runs) r.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.freq);
    const auto& lines = outputs[i];
    std::ostringstream all;
    for (const auto& l : lines) all << l << '\n';
    const FirstDetection f = First(lines, c.status);
    ASSERT_GE(f.count, 1) << all.str();
    EXPECT_NE(f.line.find(c.column), std::string::npos) << f.line;
    if (c.once) {
      EXPECT_EQ(f.count, 1) << all.str();
      // Nothing else was found on the unmarked station.
      EXPECT_EQ(First(lines, "Detected").count, 0) << all.str();
    } else {
      EXPECT_LE(f.seconds, 5.0) << all.str();
    }
  }
}

}  // namespace
