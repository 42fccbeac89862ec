#pragma once
// The simulated receiver's built-in band with RDS switched off at every
// station: RDS synthesis is the costliest part of the simulation, and a
// live test of levels, histories and time axes needs none of it.
#include <memory>

#include "sim/station_table.h"

namespace zk::test {

inline std::shared_ptr<sim::StationTable> BandWithoutRds() {
  auto stations = sim::StationTable::Default().All();
  for (auto& st : stations) st.mpx.rdsLevel = 0.0;
  return std::make_shared<sim::StationTable>(stations);
}

}  // namespace zk::test
