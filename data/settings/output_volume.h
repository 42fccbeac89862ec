#pragma once
// The audio output volume as the settings show it.
#include <string>

namespace zk {

// "%d %%" of the volume.
std::string VolumeLabel(int volume);

}  // namespace zk
