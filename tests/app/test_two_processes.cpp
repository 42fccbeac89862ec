#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/database_reader.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program copied into a fresh folder (its database goes beside it), run
// offscreen as a user would start it.
struct Program {
  zk::test::TempDir dir;
  fs::path exe = dir.path() / "zk2";
  fs::path runtime = dir.path() / "runtime";

  Program() {
    fs::copy_file(fs::path(ZK_BINARY_DIR) / "app" / "zk2", exe);
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  }
  pid_t start(const std::string& log) const {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const std::string out = (dir.path() / log).string();
      std::freopen(out.c_str(), "w", stderr);
      std::freopen("/dev/null", "w", stdout);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return pid;
  }
  std::string read(const std::string& log) const {
    std::ifstream f(dir.path() / log);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Waits for the child's end; -1 when it did not end in time (it is then killed).
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

template <class Ready>
bool WaitUntil(Ready&& ready, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return ready();
}

bool WaitFor(const fs::path& p, std::chrono::milliseconds limit) {
  return WaitUntil([&] { return fs::exists(p); }, limit);
}

// Whether a process listens on the Unix socket at path (the kernel's table
// of Unix sockets: flags 00010000 mark a listening one).
bool Listening(const fs::path& socket) {
  std::ifstream table("/proc/net/unix");
  for (std::string line; std::getline(table, line);)
    if (line.size() > socket.string().size() &&
        line.compare(line.size() - socket.string().size(), std::string::npos, socket.string()) == 0 &&
        line.find(" 00010000 ") != std::string::npos)
      return true;
  return false;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(TwoProcesses, TheSecondCopyEndsBeforeTheFirstComesForwardThenTheFirstClosesOnSigterm) {
  Program prog;
  const pid_t first = prog.start("first.log");
  const fs::path socket = prog.runtime / ("ZK2300VELMOR_ONEINSTANCE-" + std::to_string(::getuid()) + ".sock");
  ASSERT_TRUE(WaitUntil([&] { return Listening(socket); }, 20s));

  // The first copy is held still: nothing it shows can happen until it
  // goes on. The second copy hands over and ends all the same, without
  // waiting for an answer and before it builds anything: it writes nothing
  // of its own (a start-up would at least name its failure). The wait is
  // for a start of Qt and a word on a socket; a copy that waited for the
  // first one would never end here.
  ASSERT_EQ(::kill(first, SIGSTOP), 0);
  const pid_t second = prog.start("second.log");
  const int secondExit = WaitExit(second, 60s);
  ::kill(first, SIGCONT);
  EXPECT_EQ(secondExit, 0);
  EXPECT_EQ(prog.read("second.log"), "");
  EXPECT_EQ(Count(prog.read("first.log"), "Activated by another copy"), 0);

  // Going on, the first copy comes forward, once.
  EXPECT_TRUE(WaitUntil([&] { return Count(prog.read("first.log"), "Activated by another copy") > 0; }, 60s));

  // A logout's SIGTERM closes the window as its close button does.
  ::kill(first, SIGTERM);
  EXPECT_EQ(WaitExit(first, 60s), 0);
  EXPECT_EQ(Count(prog.read("first.log"), "Activated by another copy"), 1) << prog.read("first.log");
  EXPECT_FALSE(fs::exists(socket));

  const auto texts = zk::test::SystemLogTexts(prog.dir.path() / "conf" / "zk2.fdb");
  if (texts) {
    ASSERT_GE(texts->size(), 2u);
    EXPECT_EQ(texts->front(), "Program Started");
    EXPECT_EQ(texts->back(), "Program Closed");
  }

  // A copy killed outright leaves its lock file; the next start is not blocked.
  const pid_t killed = prog.start("killed.log");
  ASSERT_TRUE(WaitFor(socket, 20s));
  std::this_thread::sleep_for(300ms);
  ::kill(killed, SIGKILL);
  WaitExit(killed, 5s);
  // It runs: a copy after it hands over to it (and so its event loop runs,
  // where a termination request is read).
  const pid_t again = prog.start("again.log");
  ASSERT_TRUE(WaitUntil([&] { return Listening(socket); }, 20s));
  EXPECT_EQ(WaitExit(prog.start("third.log"), 60s), 0);
  EXPECT_TRUE(WaitUntil([&] { return Count(prog.read("again.log"), "Activated by another copy") > 0; }, 60s));
  ::kill(again, SIGTERM);
  EXPECT_EQ(WaitExit(again, 60s), 0) << prog.read("again.log");
}

}  // namespace
