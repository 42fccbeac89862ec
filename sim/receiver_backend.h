#pragma once
// Which driver the program and the tests talk to: the real bridge driver
// where one is present and a receiver is attached to it, else the simulated
// receiver. The environment variable ZK_RECEIVER_BACKEND ("real", "sim" or
// "auto") or an explicit choice forces either.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ftdi/ftdi_driver.h"
#include "platform/ftdi/libftdi_driver.h"
#include "platform/ftdi/sim_driver.h"
#include "sim/device_model.h"

namespace zk::sim {

enum class BackendChoice { Auto, Real, Simulated };

inline constexpr const char* kBackendEnvironmentVariable = "ZK_RECEIVER_BACKEND";

// "auto", "real", "sim" / "simulated" (any case); nothing for other texts.
std::optional<BackendChoice> ParseBackendChoice(std::string_view text);
// The choice the environment asks for; Auto when unset. An unknown value
// throws std::invalid_argument naming it, rather than silently picking one.
BackendChoice BackendChoiceFromEnvironment();

struct BackendOptions {
  // Nothing: take the environment's choice.
  std::optional<BackendChoice> choice;
  // Makes the real driver; returns nullptr when its library is not present.
  // Empty: no real driver is considered.
  std::function<std::shared_ptr<ftdi::Driver>()> realDriver = ftdi::MakeLibFtdiDriver;
  // The simulated receiver plugged into the simulated driver.
  DeviceModelConfig device;
  Clock* busClock = nullptr;  // the simulated bus's clock; nullptr: device.clock or the system clock
};

struct Backend {
  std::shared_ptr<ftdi::Driver> driver;
  // Set for the simulated backend: the bus and the receiver on it.
  std::shared_ptr<ftdi::SimDriver> simDriver;
  std::shared_ptr<DeviceModel> device;
  std::string description;
};

// Throws std::runtime_error when the real driver is forced but not present.
Backend OpenBackend(const BackendOptions& options);

}  // namespace zk::sim
