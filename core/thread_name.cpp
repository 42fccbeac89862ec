/*
 * Names the calling thread, handing pthreads only the name's first 15 characters.
 */
#include "core/thread_name.h"

#include <pthread.h>

namespace zk {

void SetCurrentThreadName(const std::string& name) {
  const std::string cut = name.substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace zk
