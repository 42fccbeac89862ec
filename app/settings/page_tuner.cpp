/*
 * Builds the tuner settings page and keeps it in step with `pages_.tuner`. The constructor makes
 * one titled group per setting area and lays the groups out in a three-column grid. It then binds
 * each control to its field in `pages_.tuner`, the same struct that `Show` copies back into the
 * controls while `populating_` is raised. The MPX reference edit drives the Vp-p label beside it,
 * both on each value change and once at the end of `Show`.
 */
#include "app/settings/page_tuner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zk::app {

TPageTuner::TPageTuner(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services)
    : TSettingsPage(pc, "tabTuner", "Tuner", pages, services) {
  QWidget* page = this;
  auto* grid = new QGridLayout(page);

  QGroupBox* range = Group(page, "Tuning Range");
  auto* rl = new QFormLayout(range);
  rl->addRow("Min", edTunerMin = DSpin(range, "edTunerMin", kTuningRange, " MHz", 0.1));
  rl->addRow("Max", edTunerMax = DSpin(range, "edTunerMax", kTuningRange, " MHz", 0.1));

  QGroupBox* stereo = Group(page, "Stereo Mode");
  auto* sl = new QVBoxLayout(stereo);
  sl->addWidget(cbTunerForcedMono = Check(stereo, "cbTunerForcedMono", "Forced Mono"));

  // Makes a titled box with one radio button per item. Each button's id is its item index, and its
  // object name is the group name plus that index: the second de-emphasis item, "50 µs", gets id 1
  // and the name "rgDeemphasis_1". The bound field therefore holds the index, not the shown value.
  auto radioGroup = [this, page](const char* name, const QString& title, const std::vector<QString>& items,
                                 QButtonGroup*& group) {
    QGroupBox* box = Group(page, title);
    box->setObjectName(name);
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(this);
    for (size_t i = 0; i < items.size(); ++i) {
      const QString button = QString("%1_%2").arg(name).arg(i);
      l->addWidget(Radio(box, group, button.toUtf8().constData(), items[i], static_cast<int>(i)));
    }
    return box;
  };
  QGroupBox* deemph = radioGroup("rgDeemphasis", "De-emphasis", {"Flat", "50 µs", "75 µs"}, deemphasisGroup);
  QGroupBox* ifbw = radioGroup("rgIFBandWidth", "IF Bandwidth", {"Wide", "100 kHz", "200 kHz"}, ifbwGroup);

  QGroupBox* seek = Group(page, "Seek");
  auto* skl = new QFormLayout(seek);
  skl->addRow("RSSI Threshold", edSeekRSSI = Spin(seek, "edSeekRSSI", kSeekRange, " dBµV"));
  skl->addRow("SNR Threshold", edSeekSNR = Spin(seek, "edSeekSNR", kSeekRange, " dB"));
  skl->addRow(cbSeekWrap = Check(seek, "cbSeekWrap", "Wrap on band limit"));

  QGroupBox* step = Group(page, "Step");
  auto* stl = new QVBoxLayout(step);
  // Here the ids are the step in kHz, given by hand. The two 200 kHz choices have the same size
  // and differ only in sign: odd is -200 and even is 200.
  stepGroup = new QButtonGroup(this);
  stl->addWidget(Radio(step, stepGroup, "sp50", "50 kHz", 50));
  stl->addWidget(Radio(step, stepGroup, "sp100", "100 kHz", 100));
  stl->addWidget(Radio(step, stepGroup, "sp200odd", "200 kHz (odd)", -200));
  stl->addWidget(Radio(step, stepGroup, "sp200even", "200 kHz (even)", 200));

  QGroupBox* loud = Group(page, "Loudness");
  auto* ldl = new QFormLayout(loud);
  ldl->addRow("Long Term Period",
              edLoudnessPeriod = Spin(loud, "edLoudnessPeriod", kLoudnessPeriodRange, " sec"));

  QGroupBox* mpx = Group(page, "MPX Input");
  auto* mxl = new QFormLayout(mpx);
  mxl->addRow("Reference", edMPXInRef = DSpin(mpx, "edMPXInRef", kMPXRefRange, " dBu", 0.1));
  // This text only holds the place until `UpdateVppLabel` overwrites it from the edit's value.
  lbMPXInRefVPP = new QLabel("(3.5 Vp-p)", mpx);
  lbMPXInRefVPP->setObjectName("lbMPXInRefVPP");
  mxl->addRow("", lbMPXInRefVPP);

  // Column 0 holds range, stereo and step, column 1 holds de-emphasis and IF bandwidth, and column
  // 2 holds seek, loudness and MPX. The stretch on the empty row 3 takes the spare height, so the
  // groups stay packed at the top. The equal column stretch shares the width evenly.
  grid->addWidget(range, 0, 0);
  grid->addWidget(stereo, 1, 0);
  grid->addWidget(step, 2, 0);
  grid->addWidget(deemph, 0, 1);
  grid->addWidget(ifbw, 1, 1);
  grid->addWidget(seek, 0, 2);
  grid->addWidget(loud, 1, 2);
  grid->addWidget(mpx, 2, 2);
  grid->setRowStretch(3, 1);
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

  TTunerPage& t = pages_.tuner;
  Bind(edTunerMin, t.minMHz);
  Bind(edTunerMax, t.maxMHz);
  Bind(edMPXInRef, t.mpxRef);
  Bind(edSeekRSSI, t.seekRSSI);
  Bind(edSeekSNR, t.seekSNR);
  Bind(edLoudnessPeriod, t.loudnessPeriod);
  Bind(deemphasisGroup, t.deemphasis);
  Bind(ifbwGroup, t.ifBandwidth);
  Bind(stepGroup, t.space);
  Bind(cbTunerForcedMono, t.forcedMono);
  Bind(cbSeekWrap, t.seekWrap);
  // The label follows every value the edit holds, also while filling.
  connect(edMPXInRef, &QDoubleSpinBox::valueChanged, this, [this] { UpdateVppLabel(); });
}

void TPageTuner::Show() {
  // The flag is raised only while the controls are filled from `pages_.tuner` and is cleared at
  // the end.
  populating_ = true;
  const TTunerPage& t = pages_.tuner;
  edTunerMin->setValue(t.minMHz);
  edTunerMax->setValue(t.maxMHz);
  cbTunerForcedMono->setChecked(t.forcedMono);
  CheckId(deemphasisGroup, t.deemphasis);
  CheckId(ifbwGroup, t.ifBandwidth);
  edSeekRSSI->setValue(t.seekRSSI);
  edSeekSNR->setValue(t.seekSNR);
  cbSeekWrap->setChecked(t.seekWrap);
  CheckId(stepGroup, t.space);
  edLoudnessPeriod->setValue(t.loudnessPeriod);
  edMPXInRef->setValue(t.mpxRef);
  // `setValue` reports a change only when the value differs from the one already in the edit, so
  // the label is refreshed directly here as well.
  UpdateVppLabel();
  populating_ = false;
}

// The label text comes from `MPXRefVppLabel` applied to the edit's current value.
void TPageTuner::UpdateVppLabel() { lbMPXInRefVPP->setText(Q(MPXRefVppLabel(edMPXInRef->value()))); }

}  // namespace zk::app
