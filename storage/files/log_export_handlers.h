#pragma once
// Record handlers that write a log dataset as a group data file or a
// campaign data file. Each handler owns one container that it fills from
// start to end and saves into the target stream at end.
#include <cstdint>
#include <vector>

#include "storage/files/data_set_exporter.h"

namespace zk::files {

struct TCDFCampaignRecordData;

// The current campaign-log row as a campaign data file record, and its
// CLDATA bytes in cldata (the record's _clDataSize set, CLDATA left null).
void CampaignRecordFromRow(const db::TLogDataSet& ds, TCDFCampaignRecordData& r, std::vector<uint8_t>& cldata);

// Raw RDS rows (DTM, FREQ, DATAB) as "ZKGROUP3" records; rows with an empty
// DATAB are skipped.
TOnNewRecordEvent GroupFileRecordHandler();

// Campaign log rows as "CAMPAIGNDATA10.2" records.
TOnNewRecordEvent CampaignDataFileRecordHandler();

}  // namespace zk::files
