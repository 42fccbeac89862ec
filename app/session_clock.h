#pragma once
// The session clock of the status bar: the time the MPX power averager has
// been filled, while the receiver is connected.
#include <string>

#include "app/core/main_form_core.h"

namespace zk {
class TAvgPeak;
}

namespace zk::app {

// "hh:nn:ss" from the averager's first to its last entry; "00:00:00" without
// an averager, before its first entry, or without a connection. Whole days
// wrap, as a time of day does.
std::string SessionClockText(const TAvgPeak* mpxPower, bool connected);

}  // namespace zk::app
