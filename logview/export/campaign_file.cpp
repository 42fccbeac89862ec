/*
 * Runs the two campaign-file commands over one reused container. openCampaignFile picks and loads
 * the file and clears the GPS View. ForEachCampaignRecord then walks the records, feeding either
 * the target's PopulateCampaign or WriteConvertedCampaignCSV. A TProgressSpan brackets each walk
 * so the Progress hook gets Start and End even when an exception leaves the block. Each command
 * catches its exceptions: FileError and DataFileError go to the file-failure hook, any other
 * std::exception to the message hook.
 */
#include "logview/export/campaign_file.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "core/files.h"
#include "storage/files/log_file_formats.h"

namespace zk::logview {

namespace {

// Start now, End on every way out.
class TProgressSpan {
 public:
  // Holds the hooks by reference, so the hooks object must outlive the span; both commands create
  // it on the stack inside their try block.
  explicit TProgressSpan(const TCampaignFileHooks& h) : h_(h) {
    if (h_.Progress) h_.Progress(TCampaignFileProgress::Start, 0);
  }
  // Also runs during stack unwinding, so End with 100 is sent when the walk or the save throws,
  // before the catch handlers report the error.
  ~TProgressSpan() {
    if (h_.Progress) h_.Progress(TCampaignFileProgress::End, 100);
  }
  TProgressSpan(const TProgressSpan&) = delete;
  TProgressSpan& operator=(const TProgressSpan&) = delete;
  void Step(int percent) const {
    if (h_.Progress) h_.Progress(TCampaignFileProgress::Step, percent);
  }

 private:
  const TCampaignFileHooks& h_;
};

void say(const TCampaignFileHooks& h, const std::string& text, bool error) {
  if (h.Message) h.Message(text, error);
}

void fileFailure(const TCampaignFileHooks& h, const std::string& text) {
  if (h.FileFailure)
    h.FileFailure(text);
  else
    say(h, text, true);
}

// Silent when nothing was skipped; for example, Skipped 3 gives the notice "3 records skipped",
// sent as a notice and not as an error.
void reportSkipped(const TCampaignFileHooks& h, const TCampaignRecordCounts& n) {
  if (n.Skipped > 0) say(h, std::to_string(n.Skipped) + " records skipped", false);
}

// The opening steps of both commands; true when cdf holds the chosen file's
// records and the GPS View was cleared.
bool openCampaignFile(files::TCustomDataFile& cdf, const TCampaignFileHooks& hooks,
                      ICampaignFileTarget& target, std::string& path) {
  // Without an open dialog hook the command returns quietly: no message, no progress, no cleared
  // map.
  if (!hooks.ChooseOpenFile) return false;
  const std::optional<std::string> chosen =
      hooks.ChooseOpenFile(kCampaignFileFilter, files::kCampaignExtension);
  if (!chosen) return false;
  // cdf may be reused from an earlier command, so its signature and extension are set again on
  // each open.
  cdf.Signature = files::kCampaignSignature;
  cdf.Extension = files::kCampaignExtension;
  cdf.Clear();
  // Loaded before anything is cleared: a file that cannot be read leaves the
  // map as it was.
  if (!cdf.LoadFromFile(*chosen)) {
    say(hooks, kIncompatibleFile, true);
    return false;
  }
  // path is written only on success; the conversion builds its proposed output name from it.
  path = *chosen;
  target.ClearGPS();
  return true;
}

}  // namespace

TCampaignRecordCounts ForEachCampaignRecord(
    const files::TCustomDataFile& cdf,
    const std::function<void(const files::TCDFCampaignRecordData&, std::span<const uint8_t>)>& each,
    const std::function<void(int percent)>& progress) {
  // rec and blob are reused across iterations, so each callback's references hold only until the
  // next record is parsed.
  TCampaignRecordCounts n;
  const int64_t count = cdf.RecCount();
  files::TCDFCampaignRecordData rec;
  std::vector<uint8_t> blob;
  for (int64_t i = 0; i < count; ++i) {
    // Computed from i before the record, so values run from 0 to below 100; for example, count 3
    // gives 0, 33 and 66. Count 0 skips the loop, so there is no division by zero.
    if (progress) progress(int(i * 100 / count));
    const files::TCustomFileRecord& r = *cdf.Records()[size_t(i)];
    if (r.ID != files::kCampaignRecordID) continue;
    if (!files::ParseCampaignRecord(r.Data, rec, blob)) {
      ++n.Skipped;
      continue;
    }
    // CLDATA points into blob, which the next parse overwrites; an empty blob gives null rather
    // than an unspecified data() pointer.
    rec.CLDATA = blob.empty() ? nullptr : blob.data();
    ++n.Records;
    if (each) each(rec, blob);
  }
  return n;
}

std::string ConvertedCampaignCSV(const files::TCustomDataFile& cdf, const TCampaignCsvSettings& s,
                                 TCampaignRecordCounts* counts,
                                 const std::function<void(int percent)>& progress) {
  // One scorer serves the header and every row. The header line is written even for a container
  // without campaign records.
  std::string out;
  TQMeasure quality;
  WriteConvertedCampaignCSV(1, {}, {}, out, s, quality);
  const TCampaignRecordCounts n = ForEachCampaignRecord(
      cdf,
      [&](const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) {
        WriteConvertedCampaignCSV(2, rec, blob, out, s, quality);
      },
      progress);
  if (counts) *counts = n;
  return out;
}

// For example, "/data/run.cgn" gives "run.cgn.csv": only the folder is dropped.
std::string ConvertedFileName(const std::string& sourcePath) {
  return std::filesystem::path(sourcePath).filename().string() + ".csv";
}

void ImportCampaignFile(files::TCustomDataFile& cdf, const TCampaignFileHooks& hooks,
                        ICampaignFileTarget& target) {
  try {
    std::string path;
    // A cancelled or failed open returns before the span exists, so Progress sees neither Start
    // nor End.
    if (!openCampaignFile(cdf, hooks, target, path)) return;
    TCampaignRecordCounts n;
    {
      TProgressSpan progress(hooks);
      n = ForEachCampaignRecord(
          cdf,
          [&](const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) {
            target.PopulateCampaign(rec, blob);
          },
          [&](int percent) { progress.Step(percent); });
      // The selector refresh happens inside the span, after the last record, so it runs while
      // controls are still locked.
      target.FillCampaignSelector();
    }
    // Reported after End, so the skipped notice comes once controls are restored.
    reportSkipped(hooks, n);
  } catch (const FileError& e) {
    fileFailure(hooks, e.what());
  } catch (const files::DataFileError& e) {
    fileFailure(hooks, e.what());
  } catch (const std::exception& e) {
    say(hooks, e.what(), true);
  }
}

void ConvertCampaignFile(files::TCustomDataFile& cdf, const TCampaignFileHooks& hooks,
                         ICampaignFileTarget& target, const TCampaignCsvSettings& settings) {
  try {
    std::string path;
    if (!openCampaignFile(cdf, hooks, target, path)) return;
    TCampaignRecordCounts n;
    {
      TProgressSpan progress(hooks);
      // The whole CSV is built in memory before the save dialog opens; a cancelled save discards
      // it.
      const std::string csv = ConvertedCampaignCSV(cdf, settings, &n, [&](int p) { progress.Step(p); });
      const std::optional<std::string> saveAs =
          hooks.ChooseSaveFile
              ? hooks.ChooseSaveFile("CSV-Comma Delimited|*.csv", "csv", ConvertedFileName(path))
              : std::nullopt;
      // Nothing is written when the save hook is missing or cancelled, yet the GPS View has
      // already been cleared by the open.
      if (saveAs)
        WriteFileDurably(*saveAs, std::span(reinterpret_cast<const uint8_t*>(csv.data()), csv.size()));
    }
    reportSkipped(hooks, n);
  } catch (const FileError& e) {
    fileFailure(hooks, e.what());
  } catch (const files::DataFileError& e) {
    fileFailure(hooks, e.what());
  } catch (const std::exception& e) {
    say(hooks, e.what(), true);
  }
}

}  // namespace zk::logview
