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

namespace {

// The extension of the first pattern of type number filterIndex (1-based),
// without its dot, when it names one ("*.csv" gives "csv"; "*.*", "*" and
// an empty pattern name none).
QString TypeExtension(const QStringList& parts, int filterIndex) {
  const qsizetype at = static_cast<qsizetype>(filterIndex) * 2 - 1;
  if (filterIndex < 1 || at >= parts.size()) return {};
  const QString pattern = parts[at].section(QLatin1Char(';'), 0, 0).trimmed();
  if (!pattern.startsWith(QLatin1String("*."))) return {};
  const QString ext = pattern.mid(2);
  if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return {};
  return ext;
}

}  // namespace

QString SaveExtension(const QString& filter, int filterIndex) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  if (QString ext = TypeExtension(parts, filterIndex); !ext.isEmpty()) return ext;
  for (int i = 1; i * 2 - 1 < parts.size(); ++i)
    if (QString ext = TypeExtension(parts, i); !ext.isEmpty()) return ext;
  return {};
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
  // A name typed without an extension is saved with the chosen type's (the
  // dialog then also asks before overwriting that final name): a band file
  // saved as "scan1" would not be offered where band files are opened.
  const auto suffixFor = [&dialog, filter](int index) {
    dialog.setDefaultSuffix(dialog.acceptMode() == QFileDialog::AcceptSave ? SaveExtension(filter, index + 1)
                                                                           : QString());
  };
  suffixFor(0);
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, filter, names, suffixFor](const QString& chosen) {
                     const qsizetype index = names.indexOf(chosen);
                     if (index < 0) return;
                     suffixFor(static_cast<int>(index));
                     // The name as typed; nothing typed, nothing to rename.
                     const auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                     const QString typed = edit ? edit->text() : QString();
                     if (typed.isEmpty()) return;
                     const QString renamed = TypeChange(filter, static_cast<int>(index) + 1, typed);
                     if (!renamed.isEmpty()) dialog.selectFile(renamed);
                   });
}

}  // namespace zk::ui
