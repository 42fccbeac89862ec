#pragma once
// The "Output" page: the audio output device, its sample rate and the volume.
#include "app/settings/settings_page.h"

class QLabel;
class QSlider;

namespace zk::app {

class TPageOutput : public TSettingsPage {
 public:
  // devices: the dialog's output device list, filled by its caller.
  TPageOutput(QTabWidget* pc, TSettingsPages& pages, TSettingsServices& services,
              const std::vector<TOutputDevice>& devices);
  // The device list changed: the list box shows it.
  void ShowDevices();
  void Show() override;

 private:
  void ShowOutputDevice();

  const std::vector<TOutputDevice>& devices_;
  QComboBox* cbSoundDev;
  QLabel *lbOutSR, *lbVolume;
  QSpinBox* edOutSR;
  QSlider* tbVolume;
};

}  // namespace zk::app
