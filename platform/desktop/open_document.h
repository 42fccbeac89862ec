#pragma once
// Opens a file or an address with the desktop's handler for it.
#include <string>

namespace zk::desktop {

// Starts opener (xdg-open by default) with target as its single argument,
// directly and never through a shell, and does not wait for it. A target that
// starts with '-' and is no address is passed as ./target, so it cannot be
// read as an option. Returns false when the opener could not be started;
// errorNumber (when given) then receives the system's error number (EINVAL
// for an empty target or opener), and 0 on success.
bool OpenDocument(const std::string& target, const std::string& opener = "xdg-open",
                  int* errorNumber = nullptr);

}  // namespace zk::desktop
