/*
 * Converts the system clock to local date-time as days since 1899-12-30, adding localtime_r's UTC
 * offset in seconds. At the Unix epoch with offset 0 this gives exactly 25569.0, and noon adds
 * 0.5.
 */
#include "link/link_time.h"

#include <chrono>
#include <ctime>

namespace zk {

double NowDateTime() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto us = duration_cast<microseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(us / 1000000);
  std::tm local{};
  localtime_r(&secs, &local);
  // 25569 days lie between 1899-12-30 and 1970-01-01.
  const double unixSeconds = static_cast<double>(us) / 1e6 + static_cast<double>(local.tm_gmtoff);
  return 25569.0 + unixSeconds / 86400.0;
}

}  // namespace zk
