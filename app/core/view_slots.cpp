/*
 * Looks up per-slot data from the header's fixed tables: a slot's class name by its enum index,
 * and what its view listens to from the creation tables.
 */
#include "app/core/view_slots.h"

namespace zk::app {

std::string_view ViewSlotName(TViewSlot slot) {
  static constexpr std::array<std::string_view, kViewSlotCount> kNames = {
      "TtbScheduler",    "TtbControl",       "TtbBandScan",      "TtbBandCompare",  "TtbGraphs",
      "TtbFFT",          "TtbScope",         "TtbMain",          "TtbRDS",          "TtbGPS",
      "TtbMPX",          "TtbStereoQuality", "TtbDeviceInfo",    "TtbLogView",      "TtbWatermark",
      "TsmdimWatermark", "TsmdimBandScan",   "TsmdimFFT",        "TsmdimMPXCumul",  "TsmdimMPXHist",
      "TsmdimMPXMon",    "TsmdimMPXPower",   "TsmdimStereoQual", "TsmdimStereoMon", "TsmdimRDS",
      "TsmdimGPS",       "TsmdimMultipath",  "TsmdimMain",       "TsmdimLoudness"};
  const auto i = static_cast<size_t>(slot);
  // The names follow the enum's order, so the index is the slot; a value past the 29 names gives
  // an empty name.
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

TListenSpec ListenSpecOf(TViewSlot slot) {
  // Each of the 29 slots sits in exactly one of the two tables, so kNoListen comes back only for a
  // value outside the enum.
  for (const TMiniCreation& m : kMiniCreationOrder)
    if (m.slot == slot) return m.listen;
  for (const TTabCreation& t : kTabCreationOrder)
    if (t.slot == slot) return t.listen;
  return kNoListen;
}

}  // namespace zk::app
