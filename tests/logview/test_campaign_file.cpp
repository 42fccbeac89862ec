// "Import File" and "Convert File" with scripted dialogs and a recording GPS
// View: a foreign or damaged file leaves the view untouched, an empty file
// clears it, records that do not parse are skipped and counted, and the
// conversion proposes "<name>.cgn.csv" and writes what the user confirms.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "campaigns/campaign_log.h"
#include "core/files.h"
#include "logview/export/campaign_file.h"
#include "storage/files/log_file_formats.h"
#include "storage/test_db_util.h"

namespace zk::logview {
namespace {

namespace fs = std::filesystem;

// Records each call on the view as text, so a test can compare the exact order of clear, points
// and selector refill.
struct RecordingTarget : ICampaignFileTarget {
  std::vector<std::string> calls;
  void ClearGPS() override { calls.push_back("clear"); }
  void PopulateCampaign(const files::TCDFCampaignRecordData& rec, std::span<const uint8_t> blob) override {
    // The record is packed: copy its pointer out before a reference binds to it.
    const uint8_t* const data = rec.CLDATA;
    // The record must point at the blob's own bytes (null for an empty blob) and carry its size.
    EXPECT_EQ(data, blob.empty() ? nullptr : blob.data());
    EXPECT_EQ(size_t(rec._clDataSize), blob.size());
    calls.push_back("point " + rec.TNAME.Get());
  }
  void FillCampaignSelector() override { calls.push_back("selectors"); }
};

class CampaignFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own temp folder named after the test, which TearDown removes.
    folder = db::testing::makeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The dialog hooks log their arguments and return the scripted answer; an empty optional plays
    // a cancelled dialog.
    hooks.ChooseOpenFile = [this](const std::string& filter,
                                  const std::string& ext) -> std::optional<std::string> {
      dialogs.push_back("open " + filter + " " + ext);
      return openAnswer;
    };
    hooks.ChooseSaveFile = [this](const std::string& filter, const std::string& ext,
                                  const std::string& name) -> std::optional<std::string> {
      dialogs.push_back("save " + filter + " " + ext + " " + name);
      return saveAnswer;
    };
    hooks.Message = [this](const std::string& text, bool error) {
      messages.push_back((error ? "E " : "N ") + text);
    };
    // depth must return to zero after every command; starts counts how many progress runs began;
    // percents keeps every Step.
    hooks.Progress = [this](TCampaignFileProgress step, int percent) {
      if (step == TCampaignFileProgress::Start) ++depth, ++starts;
      if (step == TCampaignFileProgress::End) --depth;
      if (step == TCampaignFileProgress::Step) percents.push_back(percent);
    };
    // This seed entry shows whether a command touched the view at all: a failed load must leave it
    // as the only call.
    target.calls = {"earlier point"};
  }
  void TearDown() override {
    EXPECT_EQ(depth, 0) << "every Start has its End";
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Builds a PI campaign record (PI 0x1234) with the given task name, code and blob through
  // MakeCampaignRecord.
  static std::vector<uint8_t> record(const std::string& task, int32_t clid, std::span<const uint8_t> blob) {
    files::TCDFCampaignRecordData r;
    r.TNAME.Set(task);
    r.CNAME.Set("Tour");
    r.CTYPE = files::TCampaignType::cmptPI;
    r.TFREQ = 0x1234;
    r.CLID = clid;
    return files::MakeCampaignRecord(r, blob);
  }

  fs::path write(const std::string& name, files::TCustomDataFile& f) {
    const fs::path p = folder / name;
    f.SaveToFile(p.string());
    return p;
  }

  // A file of three good campaign records, one of another ID, and two that
  // do not parse.
  fs::path tour() {
    // Six records in all: ID 2 marks campaign records, and the snapshot gives task A a frequency
    // of 98500.
    files::TCustomDataFile f(files::kCampaignSignature, files::kCampaignExtension);
    campaigns::TCampaignBlobWriter w;
    campaigns::TSchedulerDataPool pool;
    pool.FP.Freq = 98500;
    pool.FP.vBER = 0.001;
    f.AddRecord(2, record("A", campaigns::clTask, w.Snapshot(pool)));
    // A record under ID 7 is not a campaign record; it is passed over without counting as skipped.
    f.AddRecord(7, std::vector<uint8_t>(20, 1));
    f.AddRecord(2, std::vector<uint8_t>(1599, 0));  // shorter than the fixed part
    auto wrongSize = record("X", campaigns::clTask, w.Snapshot(pool));
    wrongSize.push_back(0);  // one byte more than _clDataSize says
    f.AddRecord(2, wrongSize);
    f.AddRecord(2, record("B", campaigns::clManualStop, {}));
    f.AddRecord(2, record("C", 77, std::vector<uint8_t>{1, 2}));
    return write("tour.cgn", f);
  }

  std::string readText(const fs::path& p) {
    // The 1 MiB limit on the read is ample for these small files.
    const auto b = ReadWholeFile(p.string(), 1 << 20);
    return {b.begin(), b.end()};
  }

  fs::path folder;
  TCampaignFileHooks hooks;
  RecordingTarget target;
  files::TCustomDataFile cdf;
  std::optional<std::string> openAnswer, saveAnswer;
  std::vector<std::string> dialogs, messages;
  std::vector<int> percents;
  int depth = 0, starts = 0;
};

TEST_F(CampaignFileCommands, ImportPopulatesTheMapAndCountsSkippedRecords) {
  openAnswer = tour().string();
  ImportCampaignFile(cdf, hooks, target);
  EXPECT_EQ(dialogs, (std::vector<std::string>{"open Campaign Data (*.cgn)|*.cgn cgn"}));
  // Code 77 still yields a point for C; only the too-short and wrong-size records are skipped.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"earlier point", "clear", "point A", "point B", "point C",
                                                    "selectors"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"N 2 records skipped"}));
  // There is one Step per record, all six counted: i × 100 / 6 with integer division gives 0, 16,
  // 33, 50, 66 and 83.
  EXPECT_EQ(percents, (std::vector<int>{0, 16, 33, 50, 66, 83}));
  EXPECT_EQ(starts, 1);
}

TEST_F(CampaignFileCommands, FilesThatDoNotLoadLeaveTheViewAsItWas) {
  // The file is named .cgn but has the group signature; the signature alone makes it incompatible.
  files::TCustomDataFile foreign(files::kGroupSignature, files::kGroupExtension);
  foreign.AddRecord(1, std::vector<uint8_t>(36, 0));
  const fs::path foreignPath = write("groups.cgn", foreign);
  // A campaign file whose compressed body is cut short.
  auto cut = ReadWholeFile(tour().string(), 1 << 20);
  // Dropping the last 20 bytes ends the compressed body early.
  cut.resize(cut.size() - 20);
  const fs::path damaged = folder / "damaged.cgn";
  WriteFileDurably(damaged.string(), cut);

  struct Case {
    fs::path file;
    bool convert;
    std::string message;  // the start of the error shown
  };
  // A damaged file is named, with what is wrong in a user's words.
  const std::string cutShort =
      "E Cannot read '" + damaged.string() + "': the file is cut short (its compressed data ends early).";
  const Case cases[] = {{foreignPath, false, "E Incompatible File!"},
                        {foreignPath, true, "E Incompatible File!"},
                        {damaged, false, cutShort},
                        {damaged, true, cutShort},
                        {folder / "missing.cgn", false, "E Cannot open '" + (folder / "missing.cgn").string() + "'"}};
  // Each case, import or convert, shows exactly one error, leaves the view untouched and leaves
  // cdf with no records.
  for (const Case& c : cases) {
    openAnswer = c.file.string();
    messages.clear();
    if (c.convert)
      ConvertCampaignFile(cdf, hooks, target, {});
    else
      ImportCampaignFile(cdf, hooks, target);
    SCOPED_TRACE(c.file.string());
    EXPECT_EQ(target.calls, std::vector<std::string>{"earlier point"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, c.message.size()), c.message);
    EXPECT_GT(messages[0].size(), 2u);
    EXPECT_EQ(cdf.RecCount(), 0);
  }
  // None of the failed loads began a progress run.
  EXPECT_EQ(starts, 0);
  // A cancelled dialog does nothing at all.
  openAnswer.reset();
  messages.clear();
  ImportCampaignFile(cdf, hooks, target);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(target.calls, std::vector<std::string>{"earlier point"});
}

TEST_F(CampaignFileCommands, AFileWithoutCampaignRecords) {
  // The only record is under ID 5, so no campaign records load.
  files::TCustomDataFile f(files::kCampaignSignature, files::kCampaignExtension);
  f.AddRecord(5, std::vector<uint8_t>(3, 0));
  openAnswer = write("empty.cgn", f).string();
  ImportCampaignFile(cdf, hooks, target);
  // The import still clears the view and refills the selectors, but adds no points.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"earlier point", "clear", "selectors"}));

  saveAnswer = (folder / "empty.csv").string();
  target.calls.clear();
  // Empty settings are passed; the header below starts with '"Campaign Name",', so the delimiter
  // there is a comma.
  ConvertCampaignFile(cdf, hooks, target, {});
  // Converting clears the view but neither adds points nor refills the selectors.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"clear"}));
  const std::string csv = readText(*saveAnswer);
  EXPECT_EQ(csv.find("\r\n"), csv.size() - 2) << "the header line alone";
  EXPECT_EQ(csv.rfind("\"Campaign Name\",", 0), 0u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(CampaignFileCommands, ConvertProposesTheSourceNameAndWritesTheConfirmedFile) {
  openAnswer = tour().string();
  saveAnswer = (folder / "out.csv").string();
  TCampaignCsvSettings s;
  s.Drive.RDSMode = TRDSMode::modeRDS;
  ConvertCampaignFile(cdf, hooks, target, s);
  // The proposed name is the source file name with ".csv" appended.
  EXPECT_EQ(dialogs.back(), "save CSV-Comma Delimited|*.csv csv tour.cgn.csv");
  EXPECT_EQ(target.calls, (std::vector<std::string>{"earlier point", "clear"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"N 2 records skipped"}));
  const std::string csv = readText(*saveAnswer);
  EXPECT_NE(csv.find("\"1234 [98.50]\""), std::string::npos);
  EXPECT_NE(csv.find("\"Manual Stop\""), std::string::npos);
  EXPECT_NE(csv.find("\"??\","), std::string::npos);  // code 77
  size_t lines = 0;
  for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++lines;
  // The header plus rows for A, B and C: the two broken records and the ID 7 record are not
  // written.
  EXPECT_EQ(lines, 4u);

  // Cancelling the save writes nothing.
  fs::remove(*saveAnswer);
  saveAnswer.reset();
  ConvertCampaignFile(cdf, hooks, target, s);
  EXPECT_FALSE(fs::exists(folder / "out.csv"));
  // ConvertedFileName drops the folders and keeps only the file name.
  EXPECT_EQ(ConvertedFileName("/a/b/tour.cgn"), "tour.cgn.csv");

  // A folder that cannot be written shows its error and still ends the progress.
  saveAnswer = (folder / "no" / "such" / "x.csv").string();
  messages.clear();
  ConvertCampaignFile(cdf, hooks, target, s);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].substr(0, 2), "E ");
}

}  // namespace
}  // namespace zk::logview
