#pragma once
// One copy of the program per user. The first copy holds an exclusive flock
// on a lock file and listens on a Unix socket beside it; a later copy finds
// the lock taken, sends "activate" over the socket and ends. The kernel drops
// the lock of a copy that died, so a stale lock file never blocks a start.
#include <filesystem>
#include <string>

namespace zk::desktop {

// The per-user folder of the lock and the socket: $XDG_RUNTIME_DIR when it is
// set and exists, else <tmp>/<name>-<uid>, created 0700 and refused when it
// belongs to someone else or others may write into it.
std::filesystem::path InstanceFolder(const std::string& name);

class TSingleInstance {
 public:
  enum class Result { First, OtherRunning, Failed };

  // The lock file and socket are named from name and the user id.
  explicit TSingleInstance(std::string name, std::filesystem::path folder = {});
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // First: this copy runs, holds the lock and listens. OtherRunning: another
  // copy holds the lock and was asked to come to the front. Failed: see
  // Error() (the folder, the lock or the socket could not be set up).
  Result Acquire();
  const std::string& Error() const { return error_; }

  // The listening socket (non-blocking) for the event loop to watch; -1
  // unless Acquire returned First.
  int ListenFd() const { return listenFd_; }
  // Accepts the waiting connections and returns how many asked to activate.
  // Only "activate" from a peer of our own user id counts.
  int TakeActivations();

  std::filesystem::path LockPath() const;
  std::filesystem::path SocketPath() const;

 private:
  bool sendActivate();

  std::string name_;
  std::filesystem::path folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::string error_;
};

}  // namespace zk::desktop
