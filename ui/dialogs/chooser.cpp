#include "ui/dialogs/chooser.h"

#include <QColorDialog>
#include <QFileDialog>

#include "ui/frames/base_form.h"
#include "ui/qcolor.h"

namespace zk::ui {

std::optional<TColor> TQtChooser::ChooseColor(QWidget* parent, TColor initial) {
  const QColor c = QColorDialog::getColor(ToQColor(initial), parent);
  if (!c.isValid()) return std::nullopt;
  return FromQColor(c);
}

std::optional<QString> TQtChooser::ChooseOpenFile(QWidget* parent, const QString& title,
                                                  const QString& filter) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setNameFilters(QtNameFilters(filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

std::optional<QString> TQtChooser::ChooseSaveFile(QWidget* parent, const QString& title,
                                                  const QString& filter, const QString& fileName) {
  QFileDialog dialog(parent, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  WireTypeChange(dialog, filter);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

IChooser& DefaultChooser() {
  static TQtChooser chooser;
  return chooser;
}

}  // namespace zk::ui
