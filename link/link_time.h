#pragma once
// Small time helpers of the link. Time stamps of packets and messages are
// wall-clock date-times (days since 1899-12-30, local time); intervals are
// never measured with them (see core/clock.h).
namespace zk {

// Local date-time now, as days since 1899-12-30 with the time of day as fraction.
double NowDateTime();

}  // namespace zk
