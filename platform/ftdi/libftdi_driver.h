#pragma once
// The driver over real hardware, through the open-source bridge-chip library
// (libftdi1 on libusb). Built only where that library is present; elsewhere
// MakeLibFtdiDriver() gives nothing and the simulated receiver stands in.
//
// The library has no receive-queue query: GetQueueStatus pulls what the chip
// has delivered into a local buffer and reports its size, and Read serves
// that buffer first. The library's context is not thread-safe, so every call
// runs under one lock; a read returns within its time-out, so a port cycle
// from another thread waits at most that long. The open flag of the device
// list covers devices this driver has open (the library cannot see other
// programs' handles; opening such a device fails instead).
//
// Not tested here: there is no USB bus in the build environment.
#include <memory>

#include "platform/ftdi/ftdi_driver.h"

namespace zk::ftdi {

// True when this build has the library.
bool LibFtdiAvailable();
// A driver over the library, or nullptr when the build lacks it or the USB
// stack cannot be initialised.
std::shared_ptr<Driver> MakeLibFtdiDriver();

}  // namespace zk::ftdi
