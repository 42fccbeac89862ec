#include "storage/db/db_types.h"

#include "core/datetime.h"

namespace zk::db {

// The signed count of the core date-time helpers: a time before 1899-12-31
// gives a negative count and maps back to itself.
int64_t DT2DB(double dt) { return DateTimeToDbMs(dt); }

double DB2DT(int64_t ms) { return DbMsToDateTime(ms); }

}  // namespace zk::db
