#pragma once
// Driving a GUI program under a real X server in tests: a child process with
// pipes to its standard input and from its output, and xdotool runs against
// the child's display. Tests skip where xvfb-run or xdotool is missing.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/x_window.h"

namespace zk::test {

// Whether an executable of that name is on PATH.
inline bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && ::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  return false;
}

// A child process with a pipe to its standard input and one from its output.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::setpgid(0, 0);
      for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Child() {
    closeInput();
    if (pid_ > 0 && !waited_) {
      if (!wait(10000)) {
        ::kill(-pid_, SIGKILL);
        wait(5000);
      }
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  bool started() const { return pid_ > 0; }
  // Writes a line to the child's standard input.
  // A child that has ended has closed its input: the write fails instead of
  // ending this process with SIGPIPE (which would leave the child's X
  // server running and the check unreported), and the check goes on to say
  // what it missed.
  void sendLine(const std::string& l) {
    if (stdin_ < 0) return;
    const std::string text = l + "\n";
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    if (::write(stdin_, text.data(), text.size()) < 0 && errno == EPIPE) {
      const timespec none{0, 0};
      sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  void closeInput() {
    if (stdin_ >= 0) ::close(stdin_);
    stdin_ = -1;
  }
  // Hands each line of output to take until take says it has what it
  // waited for; false at the deadline or at the end of the output.
  template <class Take>
  bool readUntil(Take&& take, std::chrono::milliseconds deadline = kXDeadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      const std::string l = line(int(left.count()));
      if (!l.empty()) {
        if (take(l)) return true;
      } else if (ended_) {
        return false;
      }
    }
  }
  // The next line of output, or "" after timeoutMs or at the end.
  std::string line(int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string l = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return l;
      }
      const int left =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                  .count());
      if (left <= 0) return "";
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) return "";
      char chunk[512];
      const ssize_t n = ::read(stdout_, chunk, sizeof chunk);
      if (n <= 0) {
        ended_ = true;
        return "";
      }
      buf_.append(chunk, size_t(n));
    }
  }
  bool wait(int timeoutMs) {
    for (int t = 0; t < timeoutMs; t += 20) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1;
  bool waited_ = false;
  bool ended_ = false;
  std::string buf_;
};

class Xdo {
 public:
  Xdo(std::string display, std::string auth) : display_{std::move(display), std::move(auth)} {}
  const XDisplay& display() const { return display_; }
  void run(const std::string& args) {
    const XResult r = XRun(display_, "xdotool " + args);
    ASSERT_TRUE(r.ok()) << "xdotool " << args << ": " << r.err;
  }
  // Presses at (x, y) on the screen, moves in steps to (tx, ty), releases.
  void drag(int x, int y, int tx, int ty) { run(DragCommand(x, y, tx, ty, 5, 0.1)); }
  void click(int x, int y) {
    run("mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1 sleep 0.1");
  }

 private:
  XDisplay display_;
};

}  // namespace zk::test
