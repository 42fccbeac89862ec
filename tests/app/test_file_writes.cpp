// Every command that writes a file the user names, on a full disk and into a
// folder that cannot be written: the user is told which file and why, through
// the main window as every failed file is (never a box of the writer's own),
// no empty or partial file is left (a file of that name stays as it was), and
// Qt prints no warning. One table of writers, each driven through the
// command the user gives.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings_form.h"
#include "data/settings/antenna.h"
#include "data/settings/config_data.h"
#include "data/settings/presets.h"
#include "logview/export/campaign_file.h"
#include "logview/gui/kmz_export_command.h"
#include "logview/gui/kmz_pictures.h"
#include "logview/kmz_fixture.h"
#include "storage/files/custom_data_file.h"
#include "storage/files/log_file_formats.h"
#include "support/fake_main_form.h"
#include "support/file_faults.h"
#include "support/qt_messages.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/dialogs/chooser.h"
#include "ui/file_writes.h"
#include "ui/frames/form_life.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "views/tabs/band/band_info_form.h"
#include "views/tabs/band/tab_band_scan.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// Every file dialog answers with the path the case gives.
class PathChooser final : public ui::IChooser {
 public:
  // The answer of every file dialog; filterIndex picks the file type that ChooseSaveFileTyped
  // reports.
  QString path;
  int filterIndex = 0;
  // The colour chooser always cancels.
  std::optional<TColor> ChooseColor(QWidget*, TColor) override { return std::nullopt; }
  std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&) override { return path; }
  QStringList ChooseOpenFiles(QWidget*, const QString&, const QString&) override { return {path}; }
  std::optional<ui::TSaveChoice> ChooseSaveFileTyped(QWidget*, const QString&, const QString&,
                                                     const QString&) override {
    return ui::TSaveChoice{path, filterIndex};
  }
};

// Bases are built in the order listed, so the Qt application exists before the KMZ fixture and all
// members.
class FileWrites : public ::testing::Test, public QtAppFirst, public KmzFixture {
 protected:
  FileWrites() {
    cfg = kDefaultConfigData;
    // The host holds pointers to cfg and vis, which are members and live as long as the fixture.
    host.appConfig = &cfg;
    host.appVisConfig = &vis;
    host.resize(1200, 760);
    Drive();  // the KMZ document's drive test
  }

  // What the user was told through the main window.
  std::vector<std::string> told() const { return host.failures; }

  // --- the writers: each runs the user's command for the path ---------------
  void bandInfoExport(const std::string& path) {
    views::TBandInfoForm form(&host);
    form.SetMainForm(&host);
    form.SetChooser(&chooser);
    TPeak p;
    p.Value = {98100, 55};
    // One peak, so the export has a row to write.
    form.AddPeak(&p);
    chooser.path = QString::fromStdString(path);
    form.Export();
  }
  void bandScanSave(const std::string& path, int filterIndex) {
    auto tab = ui::makeFormPtr<views::TtbBandScan>(&host, &host);
    tab->resize(1200, 760);
    tab->SetChooser(&chooser);
    chooser.path = QString::fromStdString(path);
    chooser.filterIndex = filterIndex;
    tab->SaveClick();
    // Reset to 0, so writers that run later get the first file type unless they set another.
    chooser.filterIndex = 0;
  }
  void printPdf(const std::string& path) {
    TPrintFormHooks hooks;
    // Only the PDF printer is listed, and AskPdfFile answers with the case's path.
    hooks.ListPrinters = [] { return QStringList{QString::fromLatin1(kPdfPrinterName)}; };
    // As the main window wires the print dialog.
    hooks.ShowError = [this](const QString& e) { host.ReportFailure(QStringLiteral("Print"), e); };
    hooks.AskPdfFile = [path] { return QString::fromStdString(path); };
    hooks.AskPictureFile = [] { return QString(); };
    hooks.SetupPrinter = [](QPrinter&) { return false; };
    auto form = ui::makeFormPtr<TPrintPreviewForm1>(nullptr, hooks);
    TPreviewPage1* page = form->AddPage();
    page->AddComp(std::make_unique<TPPCText>("Band Scan"))->HCenter = ppchCenter;
    form->SetActivePage(0);
    form->PrintPages();
  }
  // The settings dialog's exports of presets and of an antenna profile.
  void settingsExport(const std::string& path, bool antenna) {
    // One region holding one preset and one antenna with two points, so both exports have content
    // to write.
    TPresetManager presets;
    TPresetRegion* home = presets.AddRegion(1, 0, "Home");
    presets.AddPreset(10, 0, "P", 98100, home);
    presets.SetSelectedRegion(home);
    TAntennaManager antennas;
    TAntenna* a = antennas.AddAntenna();
    a->Name = "Yagi";
    a->isFlat = false;
    a->AddPoint(88000, 12000);
    a->AddPoint(106000, 14000);
    TVisualValueList meters = CopyDefaultVisualValues();
    TConfigData c = kDefaultConfigData;
    // The config points at managers local to this call; the form only uses them while the call
    // runs.
    c.VisualValues = &meters;
    c.PresetManager = &presets;
    c.AntennaManager = &antennas;
    c.CurrentAntennaProfileID = a->ID();
    auto form = ui::makeFormPtr<app::TSettingsForm>(nullptr, &chooser);
    // Messages the dialog would show on its own land in shown, which the failure cases require to
    // stay empty.
    form->ShowError = [this](const std::string& m) { shown.push_back(m); };
    form->SetMainForm(&host);
    form->CurrentPresetManager = &presets;
    form->CurrentAntennaManager = &antennas;
    form->PopulateSettings(c);
    chooser.path = QString::fromStdString(path);
    if (antenna) {
      // A profile row must be selected before the antenna profile can be exported.
      form->findChild<QListWidget*>("lbProfiles")->setCurrentRow(0);
      form->findChild<QAbstractButton*>("btnExportFactor")->click();
    } else {
      form->findChild<QAbstractButton*>("btnExportPresets")->click();
    }
  }
  void kmzSave(const std::string& path) {
    logview::TKmzPictures pictures;
    // Reports no executable and fails to open, so saving never starts an outside viewer.
    struct NoGlobe final : logview::IKmzOpener {
      std::string Executable() override { return {}; }
      bool Open(const std::string&, int&) override { return false; }
    } opener;
    // The backup and own folders sit inside the test's temporary folder.
    logview::KmzExportCommand cmd(chooser, opener, pictures, dir.path() / "backup", dir.path() / "own");
    cmd.ShowError = [this](const QString& t) { shown.push_back(t.toStdString()); };
    // As the GPS View wires it.
    cmd.FileFailure = [this](const QString& t) { ui::ReportFileFailure(&host, nullptr, t); };
    chooser.path = QString::fromStdString(path);
    cmd.SaveAs(in);
  }
  // "Convert File": a campaign data file into the campaign CSV.
  void campaignConvert(const std::string& path) {
    const std::string cgn = (dir.path() / "tour.cgn").string();
    // The source campaign file is written once and reused by every later case.
    if (!fs::exists(cgn)) {
      files::TCustomDataFile source(files::kCampaignSignature, files::kCampaignExtension);
      files::TCDFCampaignRecordData r;
      r.TNAME.Set("A");
      r.CNAME.Set("Tour");
      source.AddRecord(files::kCampaignRecordID, files::MakeCampaignRecord(r, {}));
      source.SaveToFile(cgn);
    }
    struct Target final : logview::ICampaignFileTarget {
      void ClearGPS() override {}
      void PopulateCampaign(const files::TCDFCampaignRecordData&, std::span<const uint8_t>) override {}
      void FillCampaignSelector() override {}
    } target;
    logview::TCampaignFileHooks hooks;
    // The open dialog answers with the source file; the save dialog answers with the case's path.
    hooks.ChooseOpenFile = [cgn](const std::string&, const std::string&) { return std::optional(cgn); };
    hooks.ChooseSaveFile = [path](const std::string&, const std::string&, const std::string&) {
      return std::optional(path);
    };
    hooks.Message = [this](const std::string& text, bool) { shown.push_back(text); };
    // As the log viewer wires it.
    hooks.FileFailure = [this](const std::string& text) {
      ui::ReportFileFailure(&host, nullptr, QString::fromStdString(text));
    };
    files::TCustomDataFile cdf;
    logview::ConvertCampaignFile(cdf, hooks, target, {});
  }

  // One table row: a label for SCOPED_TRACE, the file name to write, and the call that runs the
  // user's command.
  struct Writer {
    const char* what;
    const char* file;
    std::function<void(FileWrites&, const std::string&)> write;
  };
  static std::vector<Writer> writers() {
    return {
        {"band info CSV (Band Scan and Band Comparison > Export)", "bandinfo.csv",
         [](FileWrites& t, const std::string& p) { t.bandInfoExport(p); }},
        {"band scan picture", "scan.png", [](FileWrites& t, const std::string& p) { t.bandScanSave(p, 2); }},
        {"band scan SVG", "scan.svg", [](FileWrites& t, const std::string& p) { t.bandScanSave(p, 3); }},
        {"band scan PDF", "scan.pdf", [](FileWrites& t, const std::string& p) { t.bandScanSave(p, 4); }},
        {"band data file", "scan.bnd", [](FileWrites& t, const std::string& p) { t.bandScanSave(p, 5); }},
        {"Print > PDF File", "report.pdf", [](FileWrites& t, const std::string& p) { t.printPdf(p); }},
        {"presets XML", "presets.xml", [](FileWrites& t, const std::string& p) { t.settingsExport(p, false); }},
        {"antenna profile CSV", "yagi.csv", [](FileWrites& t, const std::string& p) { t.settingsExport(p, true); }},
        {"KMZ document", "drive.kmz", [](FileWrites& t, const std::string& p) { t.kmzSave(p); }},
        {"converted campaign CSV", "tour.cgn.csv",
         [](FileWrites& t, const std::string& p) { t.campaignConvert(p); }},
    };
  }

  TempDir dir;
  TConfigData cfg;
  TVisualConfigData vis{};
  FakeMainForm host;
  PathChooser chooser;
  // Messages a writer showed on its own instead of through the main window.
  std::vector<std::string> shown;
};

TEST_F(FileWrites, AFullDiskOrAFolderThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  const std::string previous = "the file as it was before";
  for (const Writer& w : writers()) {
    SCOPED_TRACE(w.what);
    const fs::path folder = dir.path() / "out";
    // The out folder is wiped per writer, so files left by earlier writers do not skew the before
    // and after entry lists.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path target = folder / w.file;
    auto reset = [&] {
      host.failures.clear();
      shown.clear();
    };

    // The writer works: the file is there, nothing is said.
    reset();
    w.write(*this, target.string());
    // gtest evaluates the streamed front() only when the check fails, which is when told() is not
    // empty.
    EXPECT_TRUE(told().empty()) << told().front();
    ASSERT_TRUE(fs::exists(target));
    EXPECT_GT(fs::file_size(target), 0u);
    fs::remove(target);
    // Stops the test when a fatal failure happened inside a helper the writer called, since an
    // ASSERT there returns only from that helper.
    if (::testing::Test::HasFatalFailure()) return;

    struct Case {
      const char* when;
      std::string path;    // the file the user names
      std::string reason;  // what the system says
      bool hadFile;        // a file of that name was there before
    };
    // Two full-disk cases, one with an earlier file of that name, and one unwritable folder case
    // whose path comes from UnwritableFolderPath.
    const Case cases[] = {
        {"full disk", target.string(), TFullDisk::Reason(), false},
        {"full disk over an earlier file", target.string(), TFullDisk::Reason(), true},
        {"folder that cannot be written", UnwritableFolderPath(folder, w.file), UnwritableFolderReason(), false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.when);
      // The earlier file is written before the folder entries are listed, so before includes it.
      if (c.hadFile) std::ofstream(c.path, std::ios::binary) << previous;
      const std::vector<std::string> before = FolderEntries(folder);
      reset();
      // Created before the write, so Take returns every Qt message printed during it.
      TQtMessages qt;
      {
        // The full-disk fault exists only inside this block, so the checks after it see the real
        // disk.
        std::optional<TFullDisk> full;
        // Chosen by comparing reasons, so the unwritable-folder case runs without the fault.
        if (c.reason == TFullDisk::Reason()) full.emplace();
        w.write(*this, c.path);
      }
      const std::vector<std::string> warnings = qt.Take();
      EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
      EXPECT_TRUE(shown.empty()) << ::testing::PrintToString(shown);
      // Exactly one report is expected; otherwise the test logs what was told and the folder
      // contents, removes any target so the next case starts clean, and skips the message checks.
      if (told().size() != 1u) {
        ADD_FAILURE() << "told " << ::testing::PrintToString(told()) << "; folder holds "
                      << ::testing::PrintToString(FolderEntries(folder));
        if (fs::exists(target)) fs::remove(target);
        continue;
      }
      const std::string message = told()[0];
      // The message must name both the file the user chose and the system's reason.
      EXPECT_NE(message.find(c.path), std::string::npos) << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << message;
      // Nothing new beside it; the earlier file is whole.
      EXPECT_EQ(FolderEntries(folder), before);
      if (c.hadFile) {
        EXPECT_EQ(FileBytes(c.path), previous);
        // Removed, so the next case starts without an earlier file.
        fs::remove(c.path);
      }
    }
  }
}

}  // namespace
}  // namespace zk::test
