#pragma once
#include <string>

namespace zk {

// Names the calling thread for debuggers. The kernel keeps at most 15
// characters; longer names are cut.
void SetCurrentThreadName(const std::string& name);

}  // namespace zk
