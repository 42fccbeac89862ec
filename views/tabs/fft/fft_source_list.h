#pragma once
// The source list of the FFT views (the tab and the compact window): the
// sources the input offers, each with its buffer as the item's data.
#include <cstdint>
#include <functional>

#include "data/settings/inner_commands.h"
#include "views/tabs/fft/fft_rules.h"

class QComboBox;

namespace zk::views {

// Fills the list for the input without emitting a signal. The entry of the
// buffer keep stays selected while it is listed, else the first. Returns the
// buffer map of the list.
TBufferMap FillFFTSources(QComboBox& combo, bool mpxInput, int32_t keep);

// A choice in the source, window or averaging box goes into cmd and is sent
// as command 0, 1 or 2. cmd and send must outlive the boxes.
void ConnectFFTCommandBoxes(QComboBox& source, QComboBox& window, QComboBox& average, TFFTInnerCommand& cmd,
                            std::function<void(int cmdId)> send);

}  // namespace zk::views
