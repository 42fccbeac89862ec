/*
 * Builds the Output tab, which sets the device, the output sample rate and the volume, all written
 * to pages_.output. The device names come from the vector held by reference. ShowDevices refills
 * the combo from it, and Show selects the stored device and volume. A device change goes through
 * OutputDeviceChanged, and ShowOutputDevice then rereads the rate label, the allowed range and the
 * stored rate for that device.
 */
#include "app/settings/page_output.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include "ui/controls/control_helpers.h"

namespace zk::app {

TPageOutput::TPageOutput(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
                         const std::vector<TOutputDevice>& devices)
    : TSettingsPage(pc, "tabOutput", "Output", pages, services), devices_(devices) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Output Device", this), 0, 0);
  grid->addWidget(cbSoundDev = Combo(this, "cbSoundDev", {}), 0, 1, 1, 2);
  cbSoundDev->setMinimumWidth(320);
  grid->addWidget(new QLabel("Out Sample Rate", this), 1, 0);
  grid->addWidget(edOutSR = Spin(this, "edOutSR", kDesignedRateRange, " Hz"), 1, 1);
  edOutSR->setSingleStep(100);
  edOutSR->setMinimumWidth(120);
  lbOutSR = ui::MakeNamed<QLabel>(this, "lbOutSR");
  grid->addWidget(lbOutSR, 1, 2);
  grid->addWidget(new QLabel("Volume", this), 2, 0);
  tbVolume = ui::MakeNamed<QSlider>(this, "tbVolume", Qt::Horizontal);
  tbVolume->setRange(0, 100);
  tbVolume->setPageStep(10);
  tbVolume->setTickInterval(10);
  tbVolume->setTickPosition(QSlider::TicksBelow);
  grid->addWidget(tbVolume, 2, 1);
  lbVolume = ui::MakeNamed<QLabel>(this, "lbVolume");
  grid->addWidget(lbVolume, 2, 2);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(3, 1);

  // OutputDeviceChanged receives pages_.output along with the new index, before the page
  // redisplays the device's rate details.
  connect(cbSoundDev, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (populating_) return;
    OutputDeviceChanged(devices_, index, pages_.output);
    ShowOutputDevice();
  });
  connect(edOutSR, &QSpinBox::valueChanged, this, [this](int v) {
    if (!populating_) pages_.output.rate = v;
  });
  connect(tbVolume, &QSlider::valueChanged, this, [this](int v) {
    // The label follows the slider even while populating, so it matches during Show. Only the
    // stored volume waits for a user change.
    lbVolume->setText(Q(VolumeLabel(v)));
    if (!populating_) pages_.output.volume = v;
  });
}

void TPageOutput::ShowDevices() {
  populating_ = true;
  cbSoundDev->clear();
  for (const auto& d : devices_) cbSoundDev->addItem(Q(d.name));
  populating_ = false;
}

void TPageOutput::Show() {
  populating_ = true;
  ShowOutputDevice();
  tbVolume->setValue(pages_.output.volume);
  lbVolume->setText(Q(VolumeLabel(pages_.output.volume)));
  populating_ = false;
}

void TPageOutput::ShowOutputDevice() {
  // Saving and restoring the flag lets this run both inside Show, which has already raised it, and
  // from the device handler, where it must be lowered again afterwards.
  const bool was = populating_;
  populating_ = true;
  // The index is set only when it differs from the stored device.
  if (cbSoundDev->currentIndex() != pages_.output.device) cbSoundDev->setCurrentIndex(pages_.output.device);
  lbOutSR->setText(Q(OutputRateLabel(devices_, pages_.output.device)));
  const TEditRange r = OutputRateRange(devices_, pages_.output.device);
  // The range is set before the value, so the stored rate is limited by the new device's bounds
  // and not the previous ones.
  ui::SetEditRange(*edOutSR, static_cast<int>(r.lo), static_cast<int>(r.hi));
  // Without a device the edit may show the stored rate clamped; the page
  // keeps the stored one.
  edOutSR->setValue(pages_.output.rate);
  populating_ = was;
}

}  // namespace zk::app
