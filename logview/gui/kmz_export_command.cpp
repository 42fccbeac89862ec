/*
 * Both exports first refuse input without valid data, then go through write, which builds the
 * archive and its KML text in one pass. The archive goes to the target, and the KML goes to a
 * timestamped file in the temporary folder. SaveAs asks the chooser for the target. OpenInGlobe
 * needs an associated program, writes to a temporary target and hands that path to the opener.
 * Busy is raised for the whole write and lowered on every exit. Write failures go to FileFailure
 * when set, otherwise to ShowError.
 */
#include "logview/gui/kmz_export_command.h"

#include <exception>

#include "core/files.h"
#include "logview/kmz_temp_files.h"
#include "platform/desktop/association.h"
#include "platform/desktop/open_document.h"
#include "ui/dialogs/chooser.h"

namespace zk::logview {

namespace fs = std::filesystem;

namespace {

const QString kNoData = QStringLiteral("There is no valid data to export!");

// A view over the string's own bytes, not a copy; it is only valid while s lives, which holds here
// because kml outlives the write that uses it.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

std::string TDesktopKmzOpener::Executable() { return desktop::GetAssociation(".kmz").Exec; }

bool TDesktopKmzOpener::Open(const std::string& path, int& errorNumber) {
  return desktop::OpenDocument(path, "xdg-open", &errorNumber);
}

KmzExportCommand::KmzExportCommand(ui::IChooser& chooser, IKmzOpener& opener, kmz::IKmzPictures& pictures,
                                   fs::path backupFolder, fs::path fallbackFolder)
    : chooser_(chooser),
      opener_(opener),
      pictures_(pictures),
      backupFolder_(std::move(backupFolder)),
      fallbackFolder_(std::move(fallbackFolder)) {}

void KmzExportCommand::error(const QString& text) {
  if (ShowError) ShowError(text);
}

bool KmzExportCommand::SaveAs(const kmz::TKmzInput& in) {
  if (!in.ValidData()) {
    error(kNoData);
    return false;
  }
  const QString proposed = QStringLiteral("ZK2GPS_") + QString::fromStdString(FileNameStamp(Now()));
  const auto choice = chooser_.ChooseSaveFileTyped(nullptr, QStringLiteral("Save As"),
                                                   QStringLiteral("Google Earth (*.kmz)|*.kmz"), proposed);
  // A cancelled dialog, another filter or an empty name ends quietly with false, showing no
  // message.
  if (!choice || choice->filterIndex != 0 || choice->fileName.isEmpty()) return false;
  fs::path target = choice->fileName.toStdString();
  // Only a missing extension is added: "track" becomes "track.kmz", while "track.txt" is kept as
  // typed.
  if (target.extension().empty()) target += ".kmz";
  return write(in, target);
}

bool KmzExportCommand::OpenInGlobe(const kmz::TKmzInput& in) {
  if (!in.ValidData()) {
    error(kNoData);
    return false;
  }
  if (opener_.Executable().empty()) {
    error(QStringLiteral("Please install Google Earth!"));
    return false;
  }
  const fs::path folder = kmz::TempFolder(backupFolder_, fallbackFolder_);
  const fs::path target = folder / kmz::TempFileName(kmz::kKmzTempMarker, Now(), ".kmz");
  if (!write(in, target)) return false;
  // Recorded before opening, so LastKmzFile names the written archive even when the opener then
  // fails.
  lastKmz_ = target;
  int err = 0;
  if (!opener_.Open(target.string(), err)) {
    error(QStringLiteral("ASSOC ERROR = ") + QString::number(err));
    return false;
  }
  return true;
}

bool KmzExportCommand::write(const kmz::TKmzInput& input, const fs::path& target) {
  // Its destructor runs on every way out of write, including the caught exceptions, so each
  // Busy(true) is matched by Busy(false).
  struct Restore {
    const std::function<void(bool)>& busy;
    ~Restore() {
      if (busy) busy(false);
    }
  };
  if (Busy) Busy(true);
  Restore restore{Busy};
  // A copy, so filling in missing generated and program texts leaves the caller's input unchanged.
  kmz::TKmzInput in = input;
  if (in.GeneratedText.empty()) in.GeneratedText = kmz::KmzGeneratedText(in, Now());
  if (in.ProgramText.empty()) in.ProgramText = kmz::ProgramText();
  try {
    std::string kml;
    std::vector<uint8_t> archive;
    kmz::BuildKML(in, pictures_, archive, Progress, &kml);
    // The user's file first: when the disk is full, the message names it.
    WriteFileDurably(target.string(), archive);
    const fs::path folder = kmz::TempFolder(backupFolder_, fallbackFolder_);
    lastKml_ = folder / kmz::TempFileName(kmz::kKmlTempMarker, Now(), ".kml");
    WriteFileDurably(lastKml_.string(), bytesOf(kml));
  } catch (const FileError& e) {
    failed(QString::fromUtf8(e.what()));
    return false;
  } catch (const std::exception& e) {
    // The archive could not be made: the file the user named is not written.
    failed(QStringLiteral("Cannot write '%1': %2").arg(QString::fromStdString(target.string()),
                                                       QString::fromUtf8(e.what())));
    return false;
  }
  return true;
}

void KmzExportCommand::failed(const QString& text) {
  // FileFailure replaces ShowError for write failures only; the no-data and install messages still
  // go through error.
  if (FileFailure)
    FileFailure(text);
  else
    error(text);
}

}  // namespace zk::logview
