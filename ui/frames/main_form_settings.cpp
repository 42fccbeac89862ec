/*
 * Writes a new audio output volume into the shell's settings record and has the shell apply it,
 * but only when the value changed.
 */
#include "ui/frames/main_form_settings.h"

#include "data/settings/config_data.h"
#include "ui/frames/main_form_intf.h"

namespace zk::ui {

bool ChangeOutputVolume(ICustomZK2MainForm& mainForm, int32_t volume) {
  TConfigData* c = mainForm.GetAppConfig();
  if (!c || c->AU_VOLUME == volume) return false;
  c->AU_VOLUME = volume;
  // Runs only after the write, so the shell applies the record that already holds the new volume.
  mainForm.PopulateDSRASettings();
  return true;
}

}  // namespace zk::ui
