#pragma once
// Campaign log rows (database list 11, CAMPAIGNLOG) and their data blob
// (CLDATA). The layout of the blob depends on the event code: a measurement
// snapshot, a band scan, a frequency list or the device and tuner set-up.
// All numbers are little-endian, texts UTF-16LE without terminator.
//
// The writer side (TCampaignBlobWriter, TCampaignLogger) runs on the GUI
// thread; DecodeCampaignBlob is the one reader of stored blobs.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaigns/scheduler_types.h"
#include "storage/db/custom_db_module.h"
#include "storage/db/db_records.h"

namespace zk::campaigns {

class TCampaign;
class TCampaignTask;
class TScheduler;

// Event codes (CLID).
enum TCampaignLogCode : int32_t {
  clInfo = -1,
  clTask = 1,
  clBandScan = 2,
  clAnalyzePeak = 3,
  clAnalyzeAF = 4,
  clGPSFixLost = 5,
  clFreqNotFound = 6,
  clSwitchFromBandScan = 7,
  clSwitchFromAF = 8,
  clPILost = 9,
  clRFLow = 10,
  clManualStop = 100,
  clAutoStop = 101,
  clUnexpectedStop = 102,
  clResume = 103,
};

// The name the log view shows for a code ("Task", ...); empty for others.
std::string CampaignLogCodeName(int32_t clid);

enum class TCampaignBlobKind { None, Setup, Snapshot, BandScan, FreqList };
TCampaignBlobKind CampaignBlobKind(int32_t clid);

constexpr size_t kFPartSize = 248;
constexpr size_t kFreqInfoSize = 16;
constexpr size_t kScanPointSize = 16;
constexpr size_t kSetupBlobSize = 42;
constexpr int32_t kSetupLayoutVersion = 1;

// One band-scan sample: frequency (kHz) and level (dBuV).
struct TScanPoint {
  double X = 0.0;
  double Y = 0.0;
  bool operator==(const TScanPoint&) const = default;
};

// What the set-up blob (code -1) records; the caller fills it.
struct TCampaignSetup {
  uint32_t FirmwareVersion = 0;  // VersionTextToInt of the device's version text
  uint64_t ProgramVersion = 0;   // GetExeVersion()
  std::array<uint8_t, 15> Serial{};  // serial bytes of the device information answer
  int32_t SSE = 0;                   // CpuSupportsSSE()
  int32_t TunerSpace = 0;            // TUNER_Space
  uint8_t Deemphasis = 0;            // TUNER_Deemphasis
  uint8_t IFBandwidth = 0;           // TUNER_IFBandwidth
  uint8_t ForcedMono = 0;            // TUNER_ForcedMono
  bool operator==(const TCampaignSetup&) const = default;
};

// 1 when the processor has SSE; always 0 off x86.
int32_t CpuSupportsSSE();

// Builds blobs in one reused buffer: after the first blobs of a size, no
// allocation. Each call replaces what the buffer held.
class TCampaignBlobWriter {
 public:
  std::span<const uint8_t> Snapshot(const TSchedulerDataPool& pool);
  std::span<const uint8_t> BandScan(std::span<const TScanPoint> scan, std::span<const TScanPoint> smoothed,
                                    int32_t bandScanFast);
  std::span<const uint8_t> FreqList(std::span<const TFreqInfo> list);
  std::span<const uint8_t> Setup(const TCampaignSetup& setup);
  std::span<const uint8_t> Empty();
  std::span<const uint8_t> Data() const { return buf_; }

 private:
  uint8_t* grow(size_t n);
  void text(const std::string& s);

  std::vector<uint8_t> buf_;
  std::u16string units_;
};

// A decoded blob; only the part of its kind is filled.
struct TCampaignBlob {
  TCampaignBlobKind Kind = TCampaignBlobKind::None;
  TSchedulerDataPool Snapshot;
  std::vector<TScanPoint> Scan;
  std::vector<TScanPoint> Smoothed;
  int32_t BandScanFast = 0;
  std::vector<TFreqInfo> Freqs;
  TCampaignSetup Setup;
};

class CampaignBlobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Strict refuses a frequency list that is not whole 16-byte items and any
// bytes after a complete layout. Tolerant is the log viewer's reading: whole
// items of a frequency list, and bytes after a complete layout, are ignored;
// every other check stays.
enum class TBlobDecodeMode { Strict, Tolerant };

// Reads a stored blob. Every length and count is checked against what
// remains before anything is read; a malformed blob throws
// CampaignBlobError naming the offset, and nothing is returned. Codes
// without a layout give Kind None.
TCampaignBlob DecodeCampaignBlob(int32_t clid, std::span<const uint8_t> bytes,
                                 TBlobDecodeMode mode = TBlobDecodeMode::Strict);

// What the campaign tab supplies for a row beside the scheduler.
struct TCampaignLogContext {
  std::string Ident;               // CIDENT: "ddmmyy_hhnnss" of the run's start
  double LowLevelThreshold = 0.0;  // SCH_LowLevelThreshold, dBuV
  int32_t BufferingTime = 0;       // SCH_BufferingTime, s
  int32_t BandScanFast = 0;        // SCH_BS_FAST (code 2)
  std::span<const TScanPoint> Scan;      // band-scan history, average series (code 2)
  std::span<const TScanPoint> Smoothed;  // smoothed history, raw series (code 2)
  TCampaignSetup Setup;                  // code -1
  // False from a tune until the receiver reports the new station (its first
  // signal-quality record): the pool's frequency and readings are still the
  // station's tuned before, while its RDS fields may already be the new one's.
  bool StationConfirmed = true;
};

// The stop and resume rows (100 to 103) come at any tick, also between
// picking a task and measuring its station. Such a row names the task whose
// station the snapshot measured: the current task when the pool's frequency
// is its station's (in the receiver's 10 kHz units; a PI task's station is
// its info's frequency), else the nearest task before it whose station that
// is, else no task. Without a current task, or with nothing measured yet,
// it is the current task.
bool NamesTheMeasuredStation(int32_t clid);
const TCampaignTask* MeasuredTask(const TCampaign* campaign, const TCampaignTask* current, int32_t poolFreqKHz);

// Writes campaign log rows: one record and one blob buffer, reused for every
// event. GUI thread only.
class TCampaignLogger {
 public:
  // now gives the local date-time of an event (days since 1899-12-30).
  TCampaignLogger(TScheduler& scheduler, db::ICustomDataBaseModule* dm, std::function<double()> now);

  // Fills the record (campaign, task and info read under the scheduler's
  // state lock), builds the blob and stores the row. False when it could
  // not be stored; the reason went to OnError.
  bool LogCampaignEvent(int32_t code, const TCampaignLogContext& ctx);

  const db::TCampaignLogRecord& Record() const { return *record_; }
  // The database comes and goes with the program's (null: nothing stored).
  void SetDM(db::ICustomDataBaseModule* dm) { dm_ = dm; }
  std::function<void(const std::string& message)> OnError;

 private:
  TScheduler& scheduler_;
  db::ICustomDataBaseModule* dm_;
  std::function<double()> now_;
  std::shared_ptr<db::TCampaignLogRecord> record_;
  TCampaignBlobWriter blob_;
  db::TDBList list_;
};

}  // namespace zk::campaigns
