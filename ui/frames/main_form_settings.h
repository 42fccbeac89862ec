#pragma once
// Settings that views change outside the settings dialog go the same way
// the dialog's do: into the shell's settings record, then the shell applies
// them. Views never write the record themselves.
#include <cstdint>

namespace zk::ui {

class ICustomZK2MainForm;

// The audio output volume (0..100 %). False when the shell has no record or
// already holds that volume: nothing is written or applied then.
bool ChangeOutputVolume(ICustomZK2MainForm& mainForm, int32_t volume);

}  // namespace zk::ui
