/*
 * Keeps one running copy of the program per user. Acquire checks or creates the instance folder,
 * then takes a non-blocking exclusive flock on the lock file; the winner replaces any old socket
 * with a fresh listening one, and a loser connects and sends "activate". The running copy watches
 * ListenFd and calls TakeActivations to count valid requests, which yields nothing before a
 * successful Acquire. The destructor closes and unlinks the socket, then closes the lock
 * descriptor, which ends the lock.
 */
#include "platform/desktop/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zk::desktop {

namespace {

// The whole message; it is sent and compared without its terminating NUL, as 8 bytes.
constexpr char kActivate[] = "activate";

std::string SysError(const std::string& what) { return what + ": " + std::strerror(errno); }

bool FillAddress(const std::filesystem::path& p, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = p.string();
  // sun_path must also hold the terminating NUL, so a path of its full size or longer is refused
  // rather than cut.
  if (s.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

}  // namespace

std::filesystem::path InstanceFolder(const std::string& name) {
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
    std::error_code ec;
    // The runtime folder is used as it is; only the fallback gets a <name>-<uid> subfolder.
    if (std::filesystem::is_directory(rt, ec)) return rt;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
  return base / (name + "-" + std::to_string(::getuid()));
}

TSingleInstance::TSingleInstance(std::string name, std::filesystem::path folder)
    : name_(std::move(name)), folder_(folder.empty() ? InstanceFolder(name_) : std::move(folder)) {}

TSingleInstance::~TSingleInstance() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(SocketPath().c_str());
  }
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the flock
}

std::filesystem::path TSingleInstance::LockPath() const {
  return folder_ / (name_ + "-" + std::to_string(::getuid()) + ".lock");
}

std::filesystem::path TSingleInstance::SocketPath() const {
  return folder_ / (name_ + "-" + std::to_string(::getuid()) + ".sock");
}

TSingleInstance::Result TSingleInstance::Acquire() {
  // The fallback folder is ours alone: created 0700, and refused when it
  // belongs to another user or others may write into it (a planted folder).
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
    error_ = SysError("Cannot create the instance folder " + folder_.string());
    return Result::Failed;
  }
  struct stat st {};
  // The check runs after mkdir so that a folder that already existed is examined as well.
  if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error_ = SysError("The instance folder " + folder_.string() + " is not usable");
    return Result::Failed;
  }
  // 022 tests the group and other write bits; e.g. mode 0700 or 0755 passes, 0775 fails.
  if (st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
    error_ = "The instance folder " + folder_.string() + " does not belong to this user alone";
    return Result::Failed;
  }

  // O_NOFOLLOW makes the open fail when the lock path is a symbolic link.
  lockFd_ = ::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    error_ = SysError("Cannot open the lock file " + LockPath().string());
    return Result::Failed;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    // Only EWOULDBLOCK means another copy holds the lock; errno is restored because close may have
    // changed it before SysError reads it.
    if (e != EWOULDBLOCK) {
      errno = e;
      error_ = SysError("Cannot lock " + LockPath().string());
      return Result::Failed;
    }
    // The running copy may still be starting and not listen yet: the request
    // is a courtesy, so a copy that does not answer still means "running".
    sendActivate();
    return Result::OtherRunning;
  }

  sockaddr_un addr{};
  if (!FillAddress(SocketPath(), addr)) {
    error_ = "The socket path " + SocketPath().string() + " is too long";
    return Result::Failed;
  }
  ::unlink(SocketPath().c_str());  // a dead copy's socket; we hold the lock
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::chmod(SocketPath().c_str(), 0600) != 0 || ::listen(listenFd_, 8) != 0) {
    error_ = SysError("Cannot listen on " + SocketPath().string());
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return Result::Failed;
  }
  return Result::First;
}

bool TSingleInstance::sendActivate() {
  sockaddr_un addr{};
  if (!FillAddress(SocketPath(), addr)) return false;
  // Retrying every 50 ms for 1.5 s covers a first copy that holds the lock but has not yet bound
  // its socket.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      // MSG_NOSIGNAL turns a peer that already closed into a failed send instead of a SIGPIPE.
      const bool ok = ::send(fd, kActivate, sizeof kActivate - 1, MSG_NOSIGNAL) == sizeof kActivate - 1;
      ::close(fd);
      return ok;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int TSingleInstance::TakeActivations() {
  if (listenFd_ < 0) return 0;
  int count = 0;
  for (;;) {
    // The listening socket is non-blocking, so accept fails once the queue is empty and the loop
    // ends.
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the connecting process's user id; connections from other users are closed
    // unread.
    const bool ours = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
    char buf[16];
    size_t got = 0;
    // The sender writes its word and closes at once; a peer that stalls is
    // given up after a short wait so the GUI thread never hangs on it.
    while (ours && got < sizeof buf) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) break;
      const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    // Exactly the 8 bytes of the word count; a partial word or a longer message up to 16 bytes
    // does not.
    if (ours && got == sizeof kActivate - 1 && std::memcmp(buf, kActivate, got) == 0) ++count;
  }
  return count;
}

}  // namespace zk::desktop
