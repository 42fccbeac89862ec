#include "storage/db/db_types.h"

#include <cmath>

namespace zk::db {

namespace {
constexpr double kMsPerDay = 86400000.0;
constexpr int64_t kEpochMs = 86400000;  // 1899-12-31 00:00, one day after the date-time origin
}  // namespace

int64_t DT2DB(double dt) { return std::llround(dt * kMsPerDay) - kEpochMs; }

double DB2DT(int64_t ms) { return double(ms + kEpochMs) / kMsPerDay; }

}  // namespace zk::db
