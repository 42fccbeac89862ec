/*
 * Chooses the driver for the receiver and builds it. OpenBackend takes the explicit choice from
 * the options, or else the one parsed from the environment variable. Unless the simulated backend
 * is asked for, it tries the real driver's factory. In Auto mode it keeps that driver only if the
 * driver's device list holds a node with the receiver's ID. A forced Real choice with no driver
 * present throws. Otherwise it builds a SimDriver and plugs in one port backed by a DeviceModel.
 */
#include "sim/receiver_backend.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace zk::sim {

std::optional<BackendChoice> ParseBackendChoice(std::string_view text) {
  std::string t(text);
  // Lowercasing first makes "SIM" and "Real" match as well.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "auto") return BackendChoice::Auto;
  if (t == "real") return BackendChoice::Real;
  if (t == "sim" || t == "simulated") return BackendChoice::Simulated;
  return std::nullopt;
}

BackendChoice BackendChoiceFromEnvironment() {
  const char* v = std::getenv(kBackendEnvironmentVariable);
  // An unset variable and an empty one both mean Auto.
  if (!v || !*v) return BackendChoice::Auto;
  if (auto c = ParseBackendChoice(v)) return *c;
  throw std::invalid_argument(std::string(kBackendEnvironmentVariable) + " has an unknown value \"" + v +
                              "\" (expected auto, real or sim)");
}

Backend OpenBackend(const BackendOptions& options) {
  const BackendChoice choice = options.choice ? *options.choice : BackendChoiceFromEnvironment();
  Backend b;
  if (choice != BackendChoice::Simulated) {
    std::shared_ptr<ftdi::Driver> real = options.realDriver ? options.realDriver() : nullptr;
    // Left to choose, the real driver is taken only when it sees a receiver.
    uint32_t attached = 0;
    // Only Auto checks for an attached receiver; a forced Real choice keeps any driver the factory
    // returns, even with no receiver attached.
    if (real && choice == BackendChoice::Auto) {
      std::vector<ftdi::DeviceInfoNode> nodes;
      if (real->CreateDeviceInfoList(attached) != ftdi::kOk || real->GetDeviceInfoList(nodes) != ftdi::kOk ||
          std::none_of(nodes.begin(), nodes.end(), [](const auto& n) { return n.ID == ftdi::kReceiverId; }))
        real.reset();
    }
    if (real) {
      b.driver = std::move(real);
      b.description = "USB bridge driver";
      return b;
    }
    if (choice == BackendChoice::Real)
      throw std::runtime_error("the real receiver driver was asked for, but no driver library is present");
  }
  // The clock is busClock if set, else the device's clock, else the system clock.
  Clock* clock = options.busClock ? options.busClock : options.device.clock;
  b.simDriver = std::make_shared<ftdi::SimDriver>(clock ? *clock : systemClock());
  b.device = std::make_shared<DeviceModel>(options.device);
  ftdi::SimulatedPort port;
  port.SerialNumber = options.device.serial;
  port.Description = "ZK2 Receiver";
  port.Eeprom.Manufacturer = "ZK";
  port.Eeprom.ManufacturerId = "ZK";
  // The port and b.device share one DeviceModel, so the caller can steer the model the driver
  // talks to.
  port.Device = b.device;
  b.simDriver->Plug(std::move(port));
  b.driver = b.simDriver;
  b.description = "simulated receiver " + options.device.serial;
  return b;
}

}  // namespace zk::sim
