#pragma once
// The band-scan step list and the frequency edits shared by every place that
// sets up a scan (settings pages, band-scan views): one rounding, one list.
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// Frequencies: kHz in the record, MHz in an edit. A typed value is stored as
// the nearest whole kHz (64.10 MHz is 64100, not 64099).
int32_t MHzToKHz(double mhz);
inline double KHzToMHz(int32_t khz) { return khz / 1000.0; }

// "10 kHz", "20 kHz", "50 kHz".
const std::vector<std::string>& StepChoices();
// The entry for a stored step; a step above 50 keeps the current entry.
int StepIndexFor(int32_t step, int current);
int32_t StepForIndex(int index);  // 10, 20, 50; -1 for no entry

}  // namespace zk
