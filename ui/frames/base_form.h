#pragma once
// Base of the program's top-level forms (the main window, the print preview):
// the start and end hooks of TFormLife, PostInit for the main window, a way to
// make a form a window of its own on the taskbar, a ShowUp that respects
// modal dialogs, and the file dialog helper that keeps a name's extension in
// step with the chosen file type.
#include <QApplication>
#include <QString>
#include <QWidget>

#include "ui/frames/form_life.h"

class QFileDialog;

namespace zk::ui {

// The name a file dialog should show after the user picked filter number
// filterIndex (1-based) of filter ("Desc|pattern|Desc|pattern..."): the name
// without its folder, its extension replaced by the first pattern of that
// filter with every "*" removed ("*.csv" gives ".csv", "*.*" a lone dot, an
// empty pattern no extension). An index outside the filter leaves the name.
QString TypeChange(const QString& filter, int filterIndex, const QString& fileName);

// The extension (without its dot) a save dialog gives a name typed without
// one when type number filterIndex (1-based) of filter is chosen: that
// type's first pattern's ("*.bnd" gives "bnd"); for a type that names no
// extension ("*.*"), the first type's of the filter that names one; empty
// when none does.
QString SaveExtension(const QString& filter, int filterIndex);

// The filter list of a QFileDialog for a "Desc|pattern|..." filter; each
// description keeps its text, with the patterns added for Qt to filter by.
QStringList QtNameFilters(const QString& filter);

// Sets the dialog's name filters from filter and, each time the user picks
// another type, renames the proposed file through TypeChange. A save dialog
// (its accept mode set before this call) gives a name typed without an
// extension the chosen type's (SaveExtension) and asks before overwriting
// that final name. The dialog must be Qt's own (not native), which is set
// here.
void WireTypeChange(QFileDialog& dialog, const QString& filter);

template <typename QtBase>
class TBaseForm : public QtBase, public TFormLife {
 public:
  // An independent form is a window of its own: no parent, so no transient
  // owner; it gets its own taskbar entry and stays when the main window is
  // minimised. The parent given is then ignored.
  explicit TBaseForm(QWidget* parent = nullptr, bool independent = false)
      : QtBase(independent ? nullptr : parent), independent_(independent) {
    if (independent_) this->setWindowFlag(Qt::Window, true);
  }

  bool Independent() const { return independent_; }

  // Run by the program's start once on the main window, after Init and
  // before the event loop.
  virtual void PostInit() {}

  // Shows the form and brings it to the front, unless a modal dialog is open.
  void ShowUp() {
    if (QApplication::activeModalWidget()) return;
    this->show();
    this->raise();
    this->activateWindow();
  }

 private:
  bool independent_;
};

}  // namespace zk::ui
