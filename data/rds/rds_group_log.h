#pragma once
// Reading text logs of RDS groups and describing what the collector makes of
// them: the engine of the rds_groups tool, kept here so it is tested.
//
// Log format: one group per line as four hexadecimal blocks A B C D, a
// block that did not arrive written "----", optionally followed by four error
// levels 0-3 (or 255 for a missing block). Blank lines and text after '#'
// are ignored.
#include <iosfwd>
#include <string>

#include "core/locale_format.h"
#include "data/rds/rds_collector.h"

namespace zk::rds {

enum class RDSLogLine { Empty, Group, Bad };

// Parses one line; on Bad, error says why.
RDSLogLine ParseRDSGroupLine(const std::string& line, RDSGroupInput& g, std::string& error);

// One change as "id name: decoded payload".
std::string DescribeRDSChange(const IDataChange& c, TRDSMode mode, const NumberLocale& locale);

// The decoded state: PI, PTY, PS, RadioText A/B, AF list, clock time, other
// network, RadioText Plus tags, the bit error rate and the groups the decoder
// set aside, one field per line.
std::string RDSSummary(const TRDSDataCollector& c, const NumberLocale& locale);

struct RDSLogOptions {
  bool printChanges = true;
  TRDSMode mode = TRDSMode::modeRDS;
  NumberLocale locale;
};
struct RDSLogResult {
  int groups = 0;
  int badLines = 0;
};

// Feeds every group of the log to a fresh collector (88 ms apart), writes the
// change stream (if asked) and the summary to out, bad lines to err.
RDSLogResult RunRDSGroupLog(std::istream& in, std::ostream& out, std::ostream& err, const RDSLogOptions& options);

}  // namespace zk::rds
