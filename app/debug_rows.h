#pragma once
// The rows of the debug panel from one info message of the connection: the
// message pool, the packet count and the link and audio statistics.
#include <string>
#include <utility>
#include <vector>

#include "data/signal/debug_signals.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"

namespace zk::app {

// link: a consistent copy of the connection's statistics; null gives no rows.
TDebugRows ConnectionDebugRows(const TCCAInfo& info, const TFTDIInfo* link);

// A sink's row update: an existing key gets the new value, a new key is appended.
void MergeDebugRows(TDebugRows& table, const TDebugRows& rows);

}  // namespace zk::app
