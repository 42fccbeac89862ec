/*
 * Implements the chooser interface with Qt's colour dialog and Qt's non-native file dialogs. Both
 * open dialogs go through RunOpenDialog. A save goes through ChooseSaveFileTyped, which also
 * reports the index of the picked type, and ChooseSaveFile discards that index. DefaultChooser
 * hands out one shared TQtChooser.
 */
#include "ui/dialogs/chooser.h"

#include <QColorDialog>
#include <QFileDialog>

#include "ui/frames/base_form.h"
#include "ui/qcolor.h"

namespace zk::ui {

namespace {

// The files an open dialog returns; empty when it was cancelled.
QStringList RunOpenDialog(QWidget* parent, const QString& title, const QString& filter,
                          QFileDialog::FileMode mode) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(mode);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(QtNameFilters(filter));
  // A cancel returns an empty list, and ChooseOpenFile turns that into nothing.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

std::optional<QString> IChooser::ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                                const QString& fileName) {
  // The virtual call lets a scripted chooser's typed answer drive this too.
  auto choice = ChooseSaveFileTyped(parent, title, filter, fileName);
  if (!choice) return std::nullopt;
  return std::move(choice->fileName);
}

std::optional<TColor> TQtChooser::ChooseColor(QWidget* parent, TColor initial) {
  // QColorDialog::getColor returns an invalid colour on cancel.
  const QColor c = QColorDialog::getColor(ToQColor(initial), parent);
  if (!c.isValid()) return std::nullopt;
  return FromQColor(c);
}

std::optional<QString> TQtChooser::ChooseOpenFile(QWidget* parent, const QString& title,
                                                  const QString& filter) {
  const QStringList files = RunOpenDialog(parent, title, filter, QFileDialog::ExistingFile);
  if (files.isEmpty()) return std::nullopt;
  return files.first();
}

QStringList TQtChooser::ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter) {
  return RunOpenDialog(parent, title, filter, QFileDialog::ExistingFiles);
}

std::optional<TSaveChoice> TQtChooser::ChooseSaveFileTyped(QWidget* parent, const QString& title,
                                                           const QString& filter, const QString& fileName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  WireTypeChange(dialog, filter);
  dialog.selectFile(fileName);
  // An accepted dialog with no selected file also counts as a cancel.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The dialog lists one entry per pair of the filter, in order. Two equal
  // entries give the first one's index; both then mean the same type.
  const qsizetype index = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
  // indexOf gives -1 when the selected filter is not in the list.
  return TSaveChoice{dialog.selectedFiles().first(), static_cast<int>(index)};
}

IChooser& DefaultChooser() {
  // Built on the first call and shared by every later one.
  static TQtChooser chooser;
  return chooser;
}

}  // namespace zk::ui
