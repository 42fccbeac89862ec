/*
 * Builds the General settings tab and keeps its controls in step with pages_.general. The
 * constructor lays out five groups on a two-column grid and binds each check box, spin box and the
 * CSV radio group to a field of pages_.general. Show later copies those fields back into the
 * controls. Show raises populating_ for the whole refresh, so handlers that test the flag ignore
 * the changes it makes.
 */
#include "app/settings/page_general.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::app {

TPageGeneral::TPageGeneral(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabGeneral", "General", pages, services) {
  auto* grid = new QGridLayout(this);

  QGroupBox* win = Group(this, "Desktop Integration");
  auto* wl = new QVBoxLayout(win);
  wl->addWidget(cbSoftAutoStart = Check(win, "cbSoftAutoStart", "Start Software at Login"));
  wl->addWidget(cbStartMinimized = Check(win, "cbStartMinimized", "Start Software Minimized"));
  wl->addWidget(cbMinimizeToTray = Check(win, "cbMinimizeToTray", "Minimize Software to the System Tray"));

  QGroupBox* maint = Group(this, "Data Module Maintenance");
  auto* ml = new QVBoxLayout(maint);
  QGroupBox* onExit = Group(maint, "On Exit");
  ml->addWidget(onExit);
  // A grid rather than a box lines up each option's day count and "day(s)" label in columns 1 and
  // 2. Column 3 stretches, which pushes them to the left.
  auto* ol = new QGridLayout(onExit);
  ol->addWidget(cbBackup = Check(onExit, "cbBackup", "Backup"), 0, 0);
  ol->addWidget(cbClean = Check(onExit, "cbClean", "Clean every:"), 1, 0);
  ol->addWidget(edCleanDays = Spin(onExit, "edCleanDays", kCleanDaysRange, ""), 1, 1);
  ol->addWidget(new QLabel("day(s)", onExit), 1, 2);
  ol->addWidget(cbArchLogs = Check(onExit, "cbArchLogs", "Archive Logs older than:"), 2, 0);
  ol->addWidget(edArchDays = Spin(onExit, "edArchDays", kArchDaysRange, ""), 2, 1);
  ol->addWidget(new QLabel("day(s)", onExit), 2, 2);
  ol->setColumnStretch(3, 1);

  QGroupBox* lang = Group(this, "Language");
  auto* ll = new QVBoxLayout(lang);
  ll->addWidget(cbLanguages = Combo(lang, "cbLanguages", {"English (default)"}));
  // The list shows the one language and is never enabled.
  cbLanguages->setEnabled(false);

  QGroupBox* csv = Group(this, "CSV Delimiter");
  auto* cl = new QVBoxLayout(csv);
  // The button group makes the three radios exclusive. The last argument to Radio is the id that
  // is bound to csvDelimiter below and selected by CheckId in Show.
  csvGroup = new QButtonGroup(this);
  cl->addWidget(Radio(csv, csvGroup, "rbCSVComma", "Comma  ( , )", 44));
  cl->addWidget(Radio(csv, csvGroup, "rbCSVSemicolon", "Semicolon ( ; )", 59));
  cl->addWidget(Radio(csv, csvGroup, "rbCSVTab", "Tab", 9));

  QGroupBox* power = Group(this, "Power Options");
  auto* pl = new QVBoxLayout(power);
  pl->addWidget(cbPower = Check(power, "cbPower", "Prevent Power Down Events"));

  // Column 0 holds desktop integration, maintenance and power; column 1 holds language and the CSV
  // delimiter.
  grid->addWidget(win, 0, 0);
  grid->addWidget(maint, 1, 0);
  grid->addWidget(lang, 0, 1);
  grid->addWidget(csv, 1, 1);
  grid->addWidget(power, 2, 0);
  // Row 3 is empty, and stretching it takes up the spare height so the groups stay at the top. The
  // two equal column stretches share the width evenly.
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  TGeneralPage& g = pages_.general;
  Bind(cbSoftAutoStart, g.softAutoStart);
  Bind(cbStartMinimized, g.startMinimized);
  Bind(cbMinimizeToTray, g.minimizeToTray);
  Bind(cbBackup, g.backup);
  Bind(cbClean, g.clean);
  Bind(cbArchLogs, g.archLogs);
  Bind(cbPower, g.power);
  Bind(edCleanDays, g.cleanDays);
  Bind(edArchDays, g.archDays);
  // The language list is not bound, since it offers no choice.
  Bind(csvGroup, g.csvDelimiter);
}

void TPageGeneral::Show() {
  // populating_ stays true until every control is set. Change handlers that test it therefore do
  // not write the values being displayed back into pages_.general.
  populating_ = true;
  const TGeneralPage& g = pages_.general;
  cbSoftAutoStart->setChecked(g.softAutoStart);
  cbStartMinimized->setChecked(g.startMinimized);
  cbMinimizeToTray->setChecked(g.minimizeToTray);
  cbBackup->setChecked(g.backup);
  cbClean->setChecked(g.clean);
  edCleanDays->setValue(g.cleanDays);
  cbArchLogs->setChecked(g.archLogs);
  edArchDays->setValue(g.archDays);
  CheckId(csvGroup, g.csvDelimiter);
  cbPower->setChecked(g.power);
  populating_ = false;
}

}  // namespace zk::app
