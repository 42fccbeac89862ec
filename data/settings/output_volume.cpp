/*
 * Formats a volume as its number, a space and a percent sign.
 */
#include "data/settings/output_volume.h"

namespace zk {

std::string VolumeLabel(int volume) { return std::to_string(volume) + " %"; }

}  // namespace zk
