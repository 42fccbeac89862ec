#pragma once
// The GPS View's two export buttons without their widgets: "Save As" writes
// the KMZ where the user chooses, "Google Earth" writes it to a hidden
// temporary file and hands it to the program the desktop associates with
// ".kmz". The page supplies what it shows, the pictures, and hooks for
// messages and its progress display.
#include <QString>
#include <filesystem>
#include <functional>
#include <string>

#include "logview/kmz_export.h"

namespace zk::ui {
class IChooser;
}

namespace zk::logview {

// Finds and starts the program for a KMZ.
class IKmzOpener {
 public:
  virtual ~IKmzOpener() = default;
  // The associated program's executable; empty when there is none.
  virtual std::string Executable() = 0;
  // Starts it on path; false with the system's error number on failure.
  virtual bool Open(const std::string& path, int& errorNumber) = 0;
};

// The desktop's association and opener.
class TDesktopKmzOpener final : public IKmzOpener {
 public:
  std::string Executable() override;
  bool Open(const std::string& path, int& errorNumber) override;
};

class KmzExportCommand {
 public:
  KmzExportCommand(ui::IChooser& chooser, IKmzOpener& opener, kmz::IKmzPictures& pictures,
                   std::filesystem::path backupFolder, std::filesystem::path fallbackFolder);

  // "Save As": false when nothing was written (no data, cancelled, failed).
  bool SaveAs(const kmz::TKmzInput& in);
  // "Google Earth": false when the archive was not handed over.
  bool OpenInGlobe(const kmz::TKmzInput& in);

  // An error message for the user.
  std::function<void(const QString& text)> ShowError;
  // A file that could not be written, named with the system's reason;
  // without it the text goes to ShowError.
  std::function<void(const QString& text)> FileFailure;
  // The page's progress display: true before writing (controls disabled,
  // bar shown), false afterwards, also after a failure.
  std::function<void(bool busy)> Busy;
  kmz::TKmzProgress Progress;
  std::function<DateTime()> Now = [] { return NowLocal(); };

  // Where the temporary files of the last export went.
  const std::filesystem::path& LastKmlFile() const { return lastKml_; }
  const std::filesystem::path& LastKmzFile() const { return lastKmz_; }

 private:
  // Builds the archive, keeps the document as a hidden temporary file and
  // writes the archive to target. Shows the reason and returns false when
  // writing fails; no partial archive is left.
  bool write(const kmz::TKmzInput& in, const std::filesystem::path& target);
  void error(const QString& text);
  void failed(const QString& text);  // a file not written

  ui::IChooser& chooser_;
  IKmzOpener& opener_;
  kmz::IKmzPictures& pictures_;
  std::filesystem::path backupFolder_, fallbackFolder_;
  std::filesystem::path lastKml_, lastKmz_;
};

}  // namespace zk::logview
