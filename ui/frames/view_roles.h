#pragma once
// What a view can take from the main window besides the frame's own hooks.
// A view implements the roles it needs; the main window finds them with
// dynamic_cast on the views it created, so a new view changes nothing there.
#include "core/alert_flags.h"

namespace zk {
struct TZK2_RSQ;
class TGPSDataCollector;
namespace rds {
class TRDSDataCollector;
}
namespace db {
struct TACRDLOGRecord;
}
}  // namespace zk

namespace zk::ui {

// One signal-quality record with its time stamp.
class IRSQSink {
 public:
  virtual ~IRSQSink() = default;
  virtual void DoRSQ(const TZK2_RSQ& rsq, double ts) = 0;
};

// The RDS collector's pending changes.
class IRDSSink {
 public:
  virtual ~IRDSSink() = default;
  virtual void AddRDSData(rds::TRDSDataCollector& collector) = 0;
};

// The GPS collector's new fix.
class IGPSSink {
 public:
  virtual ~IGPSSink() = default;
  virtual void AddGPSData(TGPSDataCollector& collector) = 0;
};

// One watermark detection.
class IWatermarkSink {
 public:
  virtual ~IWatermarkSink() = default;
  virtual void OnACRD(const db::TACRDLOGRecord& row) = 0;
};

}  // namespace zk::ui
