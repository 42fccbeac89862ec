#include "platform/desktop/open_document.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace zk::desktop {

bool OpenDocument(const std::string& target, const std::string& opener, int* errorNumber) {
  auto failed = [errorNumber](int err) {
    if (errorNumber) *errorNumber = err;
    return false;
  };
  if (errorNumber) *errorNumber = 0;
  if (target.empty() || opener.empty()) return failed(EINVAL);
  std::string arg = target;
  const bool isAddress = target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0;
  if (!isAddress && target.front() == '-') arg = "./" + target;

  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(arg.c_str()), nullptr};
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return failed(errno);

  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    close(fds[0]);
    close(fds[1]);
    return failed(err);
  }
  if (child == 0) {
    // The grandchild runs the opener; the child exits at once so the opener is
    // reparented and never left as a zombie of ours.
    const pid_t grandchild = fork();
    if (grandchild == 0) {
      close(fds[0]);
      setsid();
      execvp(argv[0], argv.data());
      const int err = errno;
      [[maybe_unused]] ssize_t n = write(fds[1], &err, sizeof err);
      _exit(127);
    }
    if (grandchild < 0) {
      const int err = errno;
      [[maybe_unused]] ssize_t n = write(fds[1], &err, sizeof err);
    }
    _exit(0);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes on a successful exec; an error number arrives otherwise.
  int err = 0;
  ssize_t got;
  do {
    got = read(fds[0], &err, sizeof err);
  } while (got < 0 && errno == EINTR);
  close(fds[0]);
  if (got == 0) return true;
  // A short read still means the start failed; its number is then unknown.
  return failed(got == ssize_t(sizeof err) && err != 0 ? err : EIO);
}

}  // namespace zk::desktop
