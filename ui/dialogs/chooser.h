#pragma once
// The platform's choosing dialogs (colour, file to open, file to save) behind
// one small interface, so that dialogs which ask the user for a colour or a
// file can be driven by a script in tests. The program uses TQtChooser.
#include <QString>
#include <optional>

#include "core/colors.h"

class QWidget;

namespace zk::ui {

class IChooser {
 public:
  virtual ~IChooser() = default;
  // The colour chosen, starting from initial (a stored colour word); nothing
  // when the user cancelled.
  virtual std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) = 0;
  // filter: "Description|pattern|Description|pattern...". Nothing when the
  // user cancelled.
  virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title,
                                                const QString& filter) = 0;
  virtual std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                                const QString& fileName) = 0;
};

// Qt's own colour and file dialogs, modal to parent.
class TQtChooser : public IChooser {
 public:
  std::optional<TColor> ChooseColor(QWidget* parent, TColor initial) override;
  std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title,
                                        const QString& filter) override;
  std::optional<QString> ChooseSaveFile(QWidget* parent, const QString& title, const QString& filter,
                                        const QString& fileName) override;
};

// The program's chooser (a TQtChooser).
IChooser& DefaultChooser();

}  // namespace zk::ui
