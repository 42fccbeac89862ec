#pragma once
// The platform's choosing dialogs (colour, files to open, file to save) behind
// one small interface, so that dialogs which ask the user for a colour or a
// file can be driven by a script in tests. The program uses TQtChooser.
#include <QString>
#include <QStringList>
#include <optional>

#include "core/colors.h"

class QWidget;

namespace zk::ui {

// A file to save and the file type the user picked for it.
struct TSaveChoice {
  QString fileName;
  // The chosen type: 0 for the filter's first "Description|pattern" pair,
  // 1 for the second, and so on; -1 when the filter names no type.
  int filterIndex = -1;
};

// Every filter reads "Description|pattern|Description|pattern...".
class IChooser {
 public:
  virtual ~IChooser() = default;
  // The colour chosen, starting from initial (a stored colour word); nothing
  // when the user cancelled.
  virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
  // Nothing when the user cancelled.
  virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title,
                                                const QString& filter) = 0;
  // The files chosen, in the dialog's order; an empty list when the user
  // cancelled (an accepted dialog always names at least one file).
  virtual QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter) = 0;
  // fileName is the name proposed; its extension follows the type the user
  // picks. Nothing when the user cancelled.
  virtual std::optional<TSaveChoice> ChooseSaveFileTyped(QWidget* parent, const QString& title,
                                                         const QString& filter, const QString& fileName) = 0;
  // For callers that take the format from the name alone.
  std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& fileName);
};

// Qt's own colour dialog and Qt's own (not native) file dialogs, modal to parent.
class TQtChooser : public IChooser {
 public:
  std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
  std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title,
                                        const QString& filter) override;
  QStringList ChooseOpenFiles(QWidget* parent, const QString& title, const QString& filter) override;
  std::optional<TSaveChoice> ChooseSaveFileTyped(QWidget* parent, const QString& title, const QString& filter,
                                                 const QString& fileName) override;
};

// The program's chooser (a TQtChooser).
IChooser& DefaultChooser();

}  // namespace zk::ui
