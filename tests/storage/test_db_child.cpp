// Child processes for the database tests. The test binary re-executes itself
// with ZK_DB_CHILD set; this file's static initialiser then runs the child's
// work before the test main starts and exits. A fresh process (fork then
// exec) does its own attach and shares nothing with the parent's engine.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "storage/db/fb_client.h"
#include "test_db_util.h"

namespace zk::db::testing {

namespace {

void writeAll(int fd, int32_t v) {
  const char* p = reinterpret_cast<const char*>(&v);
  size_t left = sizeof v;
  while (left) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) _exit(4);
    p += n;
    left -= size_t(n);
  }
}

// Commits one CHANGES row per transaction, DCID counting up from 1, and
// reports each number only after its commit returned.
[[noreturn]] void commitLoop(const char* file, int out) {
  fb::Attachment att = fb::Attachment::open(file);
  for (int32_t i = 1;; ++i) {
    fb::Transaction tr(att);
    {
      fb::Statement s(tr, "INSERT INTO CHANGES (DTC, DTM, DCID) VALUES (?, ?, ?)");
      s.set(0, int64_t(i));
      s.set(1, int64_t(i));
      s.set(2, int64_t(i));
      s.execute();
    }
    tr.commit();
    writeAll(out, i);
  }
}

// Holds the database open until its input closes.
[[noreturn]] void hold(const char* file, int out, int in) {
  {
    fb::Attachment att = fb::Attachment::open(file);
    writeAll(out, 1);
    char c;
    while (::read(in, &c, 1) > 0) {
    }
    att.close();
  }
  _exit(0);
}

struct ChildEntry {
  ChildEntry() {
    const char* mode = std::getenv("ZK_DB_CHILD");
    if (!mode) return;
    const char* file = std::getenv("ZK_DB_CHILD_FILE");
    const int out = std::atoi(std::getenv("ZK_DB_CHILD_OUT"));
    const int in = std::atoi(std::getenv("ZK_DB_CHILD_IN"));
    try {
      if (std::strcmp(mode, "commit-loop") == 0) commitLoop(file, out);
      if (std::strcmp(mode, "hold") == 0) hold(file, out, in);
    } catch (const std::exception&) {
      _exit(3);
    }
    _exit(2);
  }
} childEntry;

}  // namespace

DbChild::DbChild(const std::string& mode, const fs::path& database) {
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(up[0]);
    ::close(down[1]);
    ::setenv("ZK_DB_CHILD", mode.c_str(), 1);
    ::setenv("ZK_DB_CHILD_FILE", database.c_str(), 1);
    ::setenv("ZK_DB_CHILD_OUT", std::to_string(up[1]).c_str(), 1);
    ::setenv("ZK_DB_CHILD_IN", std::to_string(down[0]).c_str(), 1);
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    ::execv(self, argv);
    _exit(5);
  }
  ::close(up[1]);
  ::close(down[0]);
  fromChild_ = up[0];
  toChild_ = down[1];
}

DbChild::~DbChild() {
  if (pid_ > 0) kill9();
  if (fromChild_ >= 0) ::close(fromChild_);
}

bool DbChild::read(int32_t& v) {
  char* p = reinterpret_cast<char*>(&v);
  size_t got = 0;
  while (got < sizeof v) {
    const ssize_t n = ::read(fromChild_, p + got, sizeof v - got);
    if (n <= 0) return false;
    got += size_t(n);
  }
  return true;
}

void DbChild::kill9() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int st = 0;
  ::waitpid(pid_, &st, 0);
  pid_ = -1;
  if (toChild_ >= 0) ::close(toChild_);
  toChild_ = -1;
}

void DbChild::stop() {
  if (pid_ <= 0) return;
  if (toChild_ >= 0) ::close(toChild_);
  toChild_ = -1;
  int st = 0;
  ::waitpid(pid_, &st, 0);
  pid_ = -1;
}

}  // namespace zk::db::testing

