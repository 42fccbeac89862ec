/*
 * Builds the BandScan page: one "General" group with two check boxes and a start-up step list,
 * each tied by Bind to a field of pages_.bandScan, and a Show that copies those fields back into
 * the controls.
 */
#include "app/settings/page_band_scan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace zk::app {

TPageBandScan::TPageBandScan(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabBandScan", "BandScan", pages, services) {
  QWidget* page = this;
  auto* outer = new QVBoxLayout(page);
  QGroupBox* general = Group(page, "General");
  auto* gl = new QGridLayout(general);
  gl->addWidget(cbInfoAutoOpen = Check(general, "cbInfoAutoOpen", "Open Band Info on Start Analyze"), 0, 0);
  gl->addWidget(cbBSStartup = Check(general, "cbBSStartup", "Perform BandScan on Startup at step"), 1, 0);
  gl->addWidget(cbBSStartStep = Combo(general, "cbBSStartStep", StepChoices()), 1, 1);
  // Column 2 is empty and takes all spare width, so the label and step list stay at their natural
  // sizes on the left.
  gl->setColumnStretch(2, 1);
  outer->addWidget(general);
  outer->addStretch(1);

  Bind(cbInfoAutoOpen, pages_.bandScan.autoOpenInfo);
  Bind(cbBSStartup, pages_.bandScan.onStartup);
  Bind(cbBSStartStep, pages_.bandScan.startupStep);
}

void TPageBandScan::Show() {
  // populating_ marks the setChecked and SelectIndex calls below as coming from the page itself,
  // so handlers that test it do not write the same values back.
  populating_ = true;
  cbInfoAutoOpen->setChecked(pages_.bandScan.autoOpenInfo);
  cbBSStartup->setChecked(pages_.bandScan.onStartup);
  SelectIndex(cbBSStartStep, pages_.bandScan.startupStep);
  populating_ = false;
}

}  // namespace zk::app
