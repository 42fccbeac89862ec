#pragma once
// A campaign log record becomes one drive-test point with its data object:
// position and time from the record, kind, PI and frequency by the event
// code, and the values of the blob. The log viewer's preview walks the
// filtered campaign log through the same conversion.
#include <cstdint>
#include <functional>
#include <span>

#include "data/signal/quality.h"
#include "logview/drive/gps_data.h"
#include "logview/drive/gps_point_layer.h"
#include "storage/files/custom_data_file.h"

namespace zk::db {
class TLogDataSet;
}

namespace zk::drive {

enum class TPopulateResult {
  Skipped,     // no position, or a code that makes no point
  Added,       // a point with its values
  AddedEmpty,  // a point whose blob could not be read: its object stays empty
};

// The kind, PI and frequency of a record; false when it makes no point.
bool CampaignPointKind(const files::TCDFCampaignRecordData& rec, int32_t& kind, int32_t& PI, int32_t& Freq);

// The dB added to a level for its RF strength at freqKHz: the external
// attenuator, the cable loss and the current antenna profile's factor (when
// the profile exists), summed in single precision.
float RFStrengthCorrection(const TDriveContext& ctx, int32_t freqKHz);
// The quality score of a snapshot's readings; quality is the caller's scorer.
int SnapshotQuality(const campaigns::FPart& f, TQMeasure& quality);

// Converts one record; neither validates nor redraws. blob is the record's
// CLDATA. The quality scorer is the caller's, reused for every record.
TPopulateResult PopulateCampaign(const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob,
                                 const TDriveContext& ctx, TGPSPointLayer& layer, TQMeasure& quality);

struct TPreviewCounts {
  int64_t Rows = 0;
  int64_t Points = 0;
  int64_t Unreadable = 0;  // points whose blob could not be read
};

// Walks the open campaign-log dataset from its first row, converting each
// row; progress gets trunc(k / count x 100) for row k (from 1).
TPreviewCounts PreviewCampaignLog(db::TLogDataSet& ds, const TDriveContext& ctx, TGPSPointLayer& layer,
                                  const std::function<void(int percent)>& progress);

}  // namespace zk::drive
