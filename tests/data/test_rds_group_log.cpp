/*
 * Parses text logs of RDS groups and runs them through RunRDSGroupLog, which writes numbered
 * change lines followed by a summary of the station. A line holds four hex blocks, optionally
 * followed by four error levels, with # comments, blank lines and "----" for a lost block allowed;
 * any other line is counted as bad and reported on the error stream. The tests check the summary
 * and change stream of one station log, the summary-only, decimal-comma and RBDS options, the line
 * parser case by case, and that dashes match zero blocks at level 3 in the engine and in the
 * rds_groups tool when it is built.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "data/rds/rds_group_log.h"

namespace zk::rds {
namespace {

// A station D312 (PTY 10) with its name, AF list, RadioText B then A,
// RadioText Plus in 11A, clock time, another network, and in the last BER
// window one group with an undecoded block and one with corrected blocks.
const char* const kLog = R"(# PS "RADIO 1 " twice, AF pairs (227,10) (20,40)
D312 0540 E30A 5241
D312 0541 1428 4449
D312 0542 E30A 4F20
D312 0543 1428 3120
D312 0540 E30A 5241
D312 0541 1428 4449
D312 0542 E30A 4F20
D312 0543 1428 3120
D312 2D50 D312 4220
D312 2D51 D312 7465
D312 2D52 D312 7874
D312 2D53 D312 0D20
D312 3556 0000 4BD7
d312 2540 536f 6e67
D312 2541 2062 7920   # lower case and comments are fine
D312 2542 4172 7469

0xD312 0x2543 0x7374 0x0D20
D312 B548 2006 2105
D312 4541 DA08 DB42
D312 E550 4F54 D555
D312 E551 4845 D555
D312 E552 5220 D555
D312 E553 464D D555
D312 E550 4F54 D555
D312 E551 4845 D555
D312 E552 5220 D555
D312 E553 464D D555
this line is not a group
D312 F540 0000 0000
D312 F540 0000 0000
D312 F540 0000 0000
D312 F540 0000 0000
D312 F540 0000 0000
D312 F540 0000 0000
D312 F540 0000 0000
D312 0540 E30A 5241 0 0 3 0
D312 F540 0000 0000 0 1 2 0
)";

TEST(RdsGroupLog, SummaryOfAStation) {
  std::istringstream in(kLog);
  std::ostringstream out, err;
  const RDSLogResult r = RunRDSGroupLog(in, out, err, RDSLogOptions{});
  // 8 0A, 4 2B, 4 2A, one each of 3A, 11A and 4A, 8 14A, 7 15B and the two groups with levels make
  // 36; the sentence in the log splits into six fields and is the only bad line.
  EXPECT_EQ(r.groups, 36);
  EXPECT_EQ(r.badLines, 1);
  EXPECT_EQ(err.str(), "line 30: expected four blocks, optionally with four error levels, found 6 fields\n");

  const std::string s = out.str();
  const std::string summary =
      "PI: D312\n"
      "PTY: 10\n"
      "PS: \"RADIO 1 \"\n"
      "RT A: \"Song by Artist\"\n"
      "RT B: \"B text\"\n"
      "AF: 3A, 88.5,89.5,91.5\n"
      "CT: 2025-01-01 13:45 UTC, local offset +1:00\n"
      "EON: PI D555, PS \"OTHER FM\", AF No AFs\n"
      "RT+: tag 1 type 1 \"Song\" (new); tag 2 type 4 \"Artist\" (new)\n"
      "BER: 0.0160 (groups 35, blocks 144, levels 141/1/1/1)\n"
      "Checks: clock times rejected 0, PI repeats ignored 0, PI taken from repeat 0\n";
  ASSERT_GE(s.size(), summary.size());
  EXPECT_EQ(s.substr(s.size() - summary.size()), summary);

  // The change stream before it.
  for (const char* line : {"4097 Analyze: groups 1, blocks 4, BER 0.0000\n", "4098 PI: D312\n",
                           "4109 PS complete: \"RADIO 1 \"\n", "4112 AF list: 3A, 88.5,89.5,91.5\n",
                           "4121 RT+ ODA: D312 3556 0000 4BD7\n", "4178 RT+ tag 1: type 1 \"Song\" (new)\n",
                           "4126 CT: 2025-01-01 13:45 UTC, local offset +1:00\n", "4164 EON PS complete: \"OTHER FM\"\n"})
    EXPECT_NE(s.find(line), std::string::npos) << line;
}

TEST(RdsGroupLog, SummaryOnlyInTheUsersNotationAndRbds) {
  std::istringstream in(kLog);
  std::ostringstream out, err;
  RDSLogOptions o;
  o.printChanges = false;
  o.locale.decimalSeparator = ",";
  o.mode = TRDSMode::modeRBDS;
  RunRDSGroupLog(in, out, err, o);
  const std::string s = out.str();
  // With printChanges off the output begins with the summary.
  EXPECT_EQ(s.rfind("PI: ", 0), 0u);  // nothing before the summary
  // With a comma as decimal separator each AF value is quoted, as the same character also
  // separates the list.
  EXPECT_NE(s.find("AF: 3A, \"88,5\",\"89,5\",\"91,5\"\n"), std::string::npos);
  EXPECT_NE(s.find("BER: 0,0160"), std::string::npos);
  // D312 has no call letters.
  EXPECT_NE(s.find("PI: ----\n"), std::string::npos);
}

TEST(RdsGroupLog, LineParsing) {
  struct Case {
    const char* line;
    RDSLogLine kind;
    uint16_t b0;
    uint8_t l2;
  };
  // A level of 255 reads as 3 while 4 and -1 are refused; exactly four dashes give 0000 at level 3
  // even when level 0 is written; three or five dashes, three blocks, three levels, five hex
  // digits or a non-hex digit make the line bad.
  const Case cases[] = {
      {"D312 0540 E30A 5241", RDSLogLine::Group, 0xD312, 0},
      {"  0x12 ab Cd 0  # note", RDSLogLine::Group, 0x0012, 0},
      {"D312 0540 E30A 5241 0 1 255 2", RDSLogLine::Group, 0xD312, 3},
      {"D312 0540 ---- 5241", RDSLogLine::Group, 0xD312, 3},
      {"---- 0540 ---- 5241 0 0 0 0", RDSLogLine::Group, 0x0000, 3},
      {"D312 0540 --- 5241", RDSLogLine::Bad, 0, 0},
      {"D312 0540 ----- 5241", RDSLogLine::Bad, 0, 0},
      {"   # only a comment", RDSLogLine::Empty, 0, 0},
      {"", RDSLogLine::Empty, 0, 0},
      {"D312 0540 E30A", RDSLogLine::Bad, 0, 0},
      {"D312 0540 E30A 5241 0 1 2", RDSLogLine::Bad, 0, 0},
      {"D312 0540 E30A 12345", RDSLogLine::Bad, 0, 0},
      {"D312 0540 G30A 5241", RDSLogLine::Bad, 0, 0},
      {"D312 0540 E30A 5241 0 0 4 0", RDSLogLine::Bad, 0, 0},
      {"D312 0540 E30A 5241 0 0 -1 0", RDSLogLine::Bad, 0, 0},
  };
  for (const Case& c : cases) {
    RDSGroupInput g;
    std::string error;
    const RDSLogLine kind = ParseRDSGroupLine(c.line, g, error);
    EXPECT_EQ(kind, c.kind) << c.line;
    if (kind == RDSLogLine::Group) {
      EXPECT_EQ(g.Blocks[0], c.b0);
      EXPECT_EQ(g.Levels[2], c.l2);
    }
    // Only a bad line sets an error text.
    EXPECT_EQ(error.empty(), kind != RDSLogLine::Bad) << c.line;
  }
}

// Real-world logs write a lost block as "----"; the same log with 0000 at
// level 3 must come out the same, in the engine and in the tool.
TEST(RdsGroupLog, MissingBlocksWrittenAsDashes) {
  // Five blocks are lost: A twice, C once and D twice.
  const std::string dashes =
      "D312 0540 E30A 5241\n"
      "---- 0541 1428 4449\n"
      "D312 0542 ---- 4F20\n"
      "D312 0543 1428 ----\n"
      "---- 0D40 D312 5241\n"   // 0B, PI from C'
      "D312 4541 DA08 ----\n"
      "D312 0D41 0000 4449\n";  // 0B with a C' of zero: ignored
  // The same log with each lost block written as 0000 and level 3 in its position.
  const std::string zeros =
      "D312 0540 E30A 5241\n"
      "0000 0541 1428 4449 3 0 0 0\n"
      "D312 0542 0000 4F20 0 0 3 0\n"
      "D312 0543 1428 0000 0 0 0 3\n"
      "0000 0D40 D312 5241 3 0 0 0\n"
      "D312 4541 DA08 0000 0 0 0 3\n"
      "D312 0D41 0000 4449\n";
  auto run = [](const std::string& log) {
    std::istringstream in(log);
    std::ostringstream out, err;
    const RDSLogResult r = RunRDSGroupLog(in, out, err, RDSLogOptions{});
    EXPECT_EQ(r.badLines, 0) << err.str();
    EXPECT_EQ(r.groups, 7);
    return out.str();
  };
  const std::string a = run(dashes);
  EXPECT_EQ(a, run(zeros));
  // 7 groups give 28 blocks, 5 of them at level 3 and the other 23 at level 0.
  EXPECT_NE(a.find("BER: 0.0000 (groups 2, blocks 28, levels 23/0/0/5)\n"), std::string::npos) << a;
  // The 0B with C equal to zero is ignored as a PI repeat, and the 0B with a lost A takes its PI
  // from C.
  EXPECT_NE(a.find("Checks: clock times rejected 0, PI repeats ignored 1, PI taken from repeat 1\n"),
            std::string::npos) << a;

  // The tool itself, when it is built.
  const std::filesystem::path tool = std::filesystem::path(ZK_BINARY_DIR) / "tools" / "rds_groups";
  // The tool part runs only where the binary exists under the build directory.
  if (!std::filesystem::exists(tool)) GTEST_SKIP() << "rds_groups is not built";
  const std::filesystem::path dir = std::filesystem::path(ZK_BINARY_DIR) / "test_rds_groups_dashes";
  std::filesystem::create_directories(dir);
  auto runTool = [&](const std::string& name, const std::string& log) {
    const std::filesystem::path in = dir / (name + ".txt"), out = dir / (name + ".out");
    std::ofstream(in) << log;
    // -q is passed and stdout goes to a file whose whole text is compared between the two logs.
    const std::string cmd = tool.string() + " -q " + in.string() + " > " + out.string();
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  const std::string t = runTool("dashes", dashes);
  EXPECT_EQ(t, runTool("zeros", zeros));
  EXPECT_NE(t.find("PI taken from repeat 1"), std::string::npos) << t;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zk::rds
