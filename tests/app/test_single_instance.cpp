/*
 * Tests the single-instance guard. A first copy that gets Result::First listens on a Unix socket,
 * and a second copy, started in a forked child, gets OtherRunning and leaves one activation. The
 * first copy finds that activation by polling ListenFd and then calling TakeActivations. The tests
 * also check that a SIGKILLed holder does not block the next copy, that near-miss words count for
 * nothing, that the socket is private, and that a shared or impossible folder fails with a reason.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/desktop/single_instance.h"
#include "support/temp_dir.h"

namespace {

using zk::desktop::TSingleInstance;
using Result = TSingleInstance::Result;

// Runs fn in a child process and returns its exit status (-signal when killed).
template <typename F>
int InChild(F fn) {
  const pid_t pid = ::fork();
  // _exit hands fn's result back as the exit code and skips the atexit handlers the child
  // inherited from the test process.
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A copy killed by SIGKILL comes back as -SIGKILL, which the killed-copy test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int WaitActivations(TSingleInstance& first, int ms) {
  pollfd p{first.ListenFd(), POLLIN, 0};
  // A timeout (0) or a poll error (-1) counts as no activations and reads nothing.
  if (::poll(&p, 1, ms) <= 0) return 0;
  return first.TakeActivations();
}

TEST(SingleInstance, ASecondCopyAsksTheFirstToActivateAndEnds) {
  zk::test::TempDir dir;
  TSingleInstance first("ZKTEST", dir.path());
  ASSERT_EQ(first.Acquire(), Result::First) << first.Error();
  const auto t0 = std::chrono::steady_clock::now();
  const int rc = InChild([&] {
    TSingleInstance second("ZKTEST", dir.path());
    return second.Acquire() == Result::OtherRunning ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  // The second copy must end quickly rather than wait on the first.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(WaitActivations(first, 1000), 1);
  // TakeActivations empties the count, so a second call yields 0.
  EXPECT_EQ(first.TakeActivations(), 0);
}

TEST(SingleInstance, AKilledCopyLeavesNothingThatBlocks) {
  zk::test::TempDir dir;
  const int rc = InChild([&] {
    TSingleInstance dying("ZKTEST", dir.path());
    if (dying.Acquire() != Result::First) return 1;
    ::raise(SIGKILL);
    return 2;
  });
  EXPECT_EQ(rc, -SIGKILL);
  TSingleInstance next("ZKTEST", dir.path());
  // The leftover file alone does not mean another copy is running.
  EXPECT_TRUE(std::filesystem::exists(next.LockPath()));  // the stale lock file is still there
  ASSERT_EQ(next.Acquire(), Result::First) << next.Error();
  // and the dead copy's socket was replaced by a working one
  EXPECT_EQ(InChild([&] {
              TSingleInstance second("ZKTEST", dir.path());
              return second.Acquire() == Result::OtherRunning ? 0 : 1;
            }),
            0);
  EXPECT_EQ(WaitActivations(next, 1000), 1);
}

TEST(SingleInstance, OnlyTheWordActivateCounts) {
  zk::test::TempDir dir;
  TSingleInstance first("ZKTEST", dir.path());
  ASSERT_EQ(first.Acquire(), Result::First);
  // A prefix, a trailing character, upper case and an empty message each must count for nothing.
  for (const char* word : {"activat", "activate!", "ACTIVATE", ""}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, first.SocketPath().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::send(fd, word, std::strlen(word), MSG_NOSIGNAL);
    ::close(fd);
  }
  EXPECT_EQ(WaitActivations(first, 500), 0);
  // The socket is the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat(first.SocketPath().c_str(), &st), 0);
  // The 077 mask keeps the group and other permission bits, which must all be clear.
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(SingleInstance, AFolderOthersMayWriteIsRefusedWithAReason) {
  zk::test::TempDir dir;
  const auto open = dir.path() / "open";
  std::filesystem::create_directories(open);
  ::chmod(open.c_str(), 0777);
  TSingleInstance a("ZKTEST", open);
  EXPECT_EQ(a.Acquire(), Result::Failed);
  EXPECT_NE(a.Error().find("does not belong to this user alone"), std::string::npos) << a.Error();

  // A folder that cannot be made at all is a failure too, never "running".
  TSingleInstance b("ZKTEST", "/proc/no/such/folder");
  EXPECT_EQ(b.Acquire(), Result::Failed);
  EXPECT_FALSE(b.Error().empty());
}

}  // namespace
