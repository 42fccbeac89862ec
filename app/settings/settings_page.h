#pragma once
// One page of the settings dialog. A page owns its widgets and shows its
// slice of the dialog's TSettingsPages (or of a working copy); the user's
// changes go straight into that slice, so the dialog's Collect needs no
// widget. The dialog stacks the pages and runs the populate/collect protocol.
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/core/settings_pages.h"
#include "ui/widget_builder.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace zk::ui {
class IChooser;
}

namespace zk::app {

// What the pages ask of the dialog: its colour and file dialogs, its
// message boxes (replaceable, e.g. by a test) and its wall clock.
struct TSettingsServices {
  ui::IChooser* chooser = nullptr;
  std::function<void(const std::string&)> ShowMessage;
  std::function<void(const std::string&)> ShowError;
  // A file that could not be written or read, named with the system's
  // reason: the main window tells it as every failed file (ShowError when
  // there is no main window).
  std::function<void(const std::string&)> FileFailure;
  std::function<bool(const std::string&)> AskYesNo;
  std::function<DateTime()> now;
};

class TSettingsPage : public QWidget {
 public:
  // Adds itself to the page control under `caption`.
  TSettingsPage(QTabWidget* pc, const char* name, const QString& caption, TSettingsPages& pages,
                TSettingsServices& services);

  // What the page keeps outside TSettingsPages comes from the record...
  virtual void Populate(const TConfigData&) {}
  // ...and goes back into it.
  virtual void Collect(TConfigData&) const {}
  // The widgets show the page's values; their change handlers stay quiet.
  virtual void Show() = 0;

 protected:
  // The control writes the field on every change the user makes (not while
  // the page fills it). The fields live as long as the dialog.
  void Bind(QCheckBox* box, bool& field);
  void Bind(QSpinBox* edit, int& field);
  void Bind(QDoubleSpinBox* edit, double& field);
  // The id of the checked button.
  void Bind(QButtonGroup* group, int& field);
  // The chosen entry; none chosen leaves the field.
  void Bind(QComboBox* list, int& field);

  TSettingsPages& pages_;
  TSettingsServices& services_;
  // Set while the page itself fills its widgets.
  bool populating_ = false;
};

// The builders the pages share.
QString Q(const std::string& s);
QCheckBox* Check(QWidget* parent, const char* name, const QString& text);
QRadioButton* Radio(QWidget* parent, QButtonGroup* group, const char* name, const QString& text, int id);
QSpinBox* Spin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix);
QDoubleSpinBox* DSpin(QWidget* parent, const char* name, const TEditRange& r, const QString& suffix,
                      double step);
QComboBox* Combo(QWidget* parent, const char* name, const std::vector<std::string>& items);
QGroupBox* Group(QWidget* parent, const QString& title);
QPushButton* Button(QWidget* parent, const char* name, const QString& text);
QToolButton* ColourButton(QWidget* parent, const char* name);
// Checks the button with that id; any other id leaves the group without a
// checked button.
void CheckId(QButtonGroup* g, int id);
// An index outside the list shows no selection.
void SelectIndex(QComboBox* c, int index);
// The user's decimal separator, for numbers typed into the edits.
char DecimalSeparator();

}  // namespace zk::app
