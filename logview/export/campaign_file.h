#pragma once
// Campaign data files (".cgn") brought back: "Import File" puts their records
// on the drive-test map, "Convert File" writes them as a campaign CSV. Both
// are commands without widgets: the dialogs, the messages, the progress and
// the map arrive as hooks and a target, so the GPS View supplies them and
// tests script them.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "logview/export/campaign_csv.h"
#include "storage/files/custom_data_file.h"

namespace zk::logview {

// What the commands do to the GPS View.
class ICampaignFileTarget {
 public:
  virtual ~ICampaignFileTarget() = default;
  // Removes every point (and empties the campaign selectors).
  virtual void ClearGPS() = 0;
  // One campaign record; rec.CLDATA points at blob for the call.
  virtual void PopulateCampaign(const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) = 0;
  // Refreshes the campaign selectors from the points now loaded.
  virtual void FillCampaignSelector() = 0;
};

enum class TCampaignFileProgress { Start, Step, End };

struct TCampaignFileHooks {
  // The open dialog; nothing when the user cancelled. Filters read
  // "Description|pattern".
  std::function<std::optional<std::string>(const std::string& filter, const std::string& defaultExt)>
      ChooseOpenFile;
  // The save dialog with a proposed file name; nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& filter, const std::string& defaultExt,
                                           const std::string& proposedName)>
      ChooseSaveFile;
  // An error box (error true) or a notice.
  std::function<void(const std::string& text, bool error)> Message;
  // A file that could not be read or written, named with the system's
  // reason; without it the text goes to Message as an error.
  std::function<void(const std::string& text)> FileFailure;
  // Start (controls locked, bar at 0), Step (percent), End (all restored);
  // End follows Start whatever happens in between.
  std::function<void(TCampaignFileProgress step, int percent)> Progress;
};

inline constexpr const char* kCampaignFileFilter = "Campaign Data (*.cgn)|*.cgn";
inline constexpr const char* kIncompatibleFile = "Incompatible File!";

struct TCampaignRecordCounts {
  int64_t Records = 0;  // campaign records handed on
  int64_t Skipped = 0;  // campaign records that do not parse
};

// Walks a loaded container: every record of ID 2 that parses goes to each
// (with CLDATA set to its block); others of ID 2 are counted as skipped and
// records of other IDs are passed over. progress gets trunc(i / count x 100)
// before record i (from 0).
TCampaignRecordCounts ForEachCampaignRecord(
    const files::TCustomDataFile& cdf,
    const std::function<void(const files::TCDFCampaignRecordData&, std::span<const uint8_t>)>& each,
    const std::function<void(int percent)>& progress = {});

// The CSV of a loaded container: the header line, then one line per
// campaign record.
std::string ConvertedCampaignCSV(const files::TCustomDataFile& cdf, const TCampaignCsvSettings& s,
                                 TCampaignRecordCounts* counts = nullptr,
                                 const std::function<void(int percent)>& progress = {});

// The name the conversion proposes: the source's name without its folder,
// extension included, then ".csv".
std::string ConvertedFileName(const std::string& sourcePath);

// "Import File": asks for a file, loads it into cdf and, only when it loaded,
// clears the GPS View and populates it. A file that cannot be read goes to
// the file-failure hook, every other failure to the message hook; nothing
// escapes.
void ImportCampaignFile(files::TCustomDataFile& cdf, const TCampaignFileHooks& hooks,
                        ICampaignFileTarget& target);

// "Convert File": as the import up to the cleared GPS View, then builds the
// CSV and saves it where the user chooses.
void ConvertCampaignFile(files::TCustomDataFile& cdf, const TCampaignFileHooks& hooks,
                         ICampaignFileTarget& target, const TCampaignCsvSettings& settings);

}  // namespace zk::logview
