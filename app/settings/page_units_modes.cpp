/*
 * Builds the units and modes page: seven radio-button groups, each bound to one int field of
 * `pages_.units`. A local lambda creates each group, places it in the next cell of a three-column
 * grid, and binds it through a pointer to the field. `Show` checks the button whose id matches
 * each stored field. The grid is kept so that `PlaceCalibration` can add another page's group to
 * the free cells later.
 */
#include "app/settings/page_units_modes.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zk::app {

TPageUnitsModes::TPageUnitsModes(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabUnitsModes", "Units / Modes", pages, services) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);
  struct Button {
    const char* name;
    QString text;
    int value;
  };
  int slot = 0;
  // Each call fills the next cell, in row `slot / 3` and column `slot % 3`. The seventh group,
  // Loudness at slot 6, lands in row 2, column 0. `field` chooses which member of `pages_.units`
  // the group is bound to.
  auto group = [&](const QString& title, const std::vector<Button>& buttons, QButtonGroup*& g,
                   int TUnitsPage::*field) {
    QGroupBox* box = Group(page, title);
    auto* l = new QVBoxLayout(box);
    g = new QButtonGroup(this);
    for (const auto& b : buttons) l->addWidget(Radio(box, g, b.name, b.text, b.value));
    grid->addWidget(box, slot / 3, slot % 3);
    ++slot;
    Bind(g, pages_.units.*field);
  };
  group("RDS Mode", {{"rbRDS", "RDS", 1}, {"rbRBDS", "RBDS", 2}}, rdsModeGroup, &TUnitsPage::rdsMode);
  group("MPX Units", {{"rbMPXuKhz", "kHz", 1}, {"rbMPXuPer", "%", 2}}, mpxUnitsGroup, &TUnitsPage::mpxUnits);
  group("PILOT Units", {{"rbPILOTuKhz", "kHz", 1}, {"rbPILOTuPer", "%", 2}}, pilotUnitsGroup,
        &TUnitsPage::pilotUnits);
  group("RDS Units", {{"rbRDSuKhz", "kHz", 1}, {"rbRDSuPer", "%", 2}}, rdsUnitsGroup, &TUnitsPage::rdsUnits);
  // The ids do not follow the button order: Knots is stored as 0.
  group("Speed Units",
        {{"rbSpeedKm", "Kilometers", 1}, {"rbSpeedMile", "Miles", 2}, {"rbSpeedKnot", "Knots", 0}},
        speedGroup, &TUnitsPage::speed);
  group("Geographic Coordinates",
        {{"rbGPSdms", QString::fromUtf8("degrees minutes seconds: 42°43′44″ N"), 1},
         {"rbGPSdd", QString::fromUtf8("decimal degrees: 42.446° N"), 2}},
        coordGroup, &TUnitsPage::coordinates);
  group("Loudness", {{"rbLoudnessLKFS", "LKFS - ITU BS.1770-4", 1}, {"rbLoudnessLUFS", "LUFS - EBU R128", 2}},
        loudnessGroup, &TUnitsPage::loudness);
  // The grid is kept for `PlaceCalibration`, which runs after this constructor.
  grid_ = grid;
  grid->setRowStretch(3, 1);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
}

// The group fills row 2 across columns 1 and 2, beside Loudness, the one group in that row.
void TPageUnitsModes::PlaceCalibration(QWidget* group) { grid_->addWidget(group, 2, 1, 1, 2); }

void TPageUnitsModes::Show() {
  populating_ = true;
  const TUnitsPage& u = pages_.units;
  CheckId(rdsModeGroup, u.rdsMode);
  CheckId(mpxUnitsGroup, u.mpxUnits);
  CheckId(pilotUnitsGroup, u.pilotUnits);
  CheckId(rdsUnitsGroup, u.rdsUnits);
  CheckId(speedGroup, u.speed);
  CheckId(coordGroup, u.coordinates);
  CheckId(loudnessGroup, u.loudness);
  populating_ = false;
}

}  // namespace zk::app
