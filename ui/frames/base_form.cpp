#include "ui/frames/base_form.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>

namespace zk::ui {

QString TypeChange(const QString& filter, int filterIndex, const QString& fileName) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  const qsizetype at = static_cast<qsizetype>(filterIndex) * 2 - 1;
  if (filterIndex < 1 || at >= parts.size()) return fileName;
  QString ext = parts[at].section(QLatin1Char(';'), 0, 0);
  ext.remove(QLatin1Char('*'));
  // The name without its folder.
  QString name = fileName;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) name = name.mid(slash + 1);
  // The extension starts at the last dot.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  return name + ext;
}

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    const QString& desc = parts[i];
    // Qt filters by the last bracketed list; add it unless the text ends with it.
    out << (desc.endsWith(QLatin1Char('(') + patterns + QLatin1Char(')'))
                ? desc
                : desc + QLatin1String(" (") + patterns + QLatin1Char(')'));
  }
  return out;
}

void WireTypeChange(QFileDialog& dialog, const QString& filter) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  const QStringList names = QtNameFilters(filter);
  dialog.setNameFilters(names);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, filter, names](const QString& chosen) {
                     const qsizetype index = names.indexOf(chosen);
                     if (index < 0) return;
                     // The name as typed; nothing typed, nothing to rename.
                     const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     const QString typed = edit ? edit->text() : QString();
                     if (typed.isEmpty()) return;
                     const QString renamed = TypeChange(filter, static_cast<int>(index) + 1, typed);
                     if (!renamed.isEmpty()) dialog.selectFile(renamed);
                   });
}

}  // namespace zk::ui
