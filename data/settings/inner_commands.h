#pragma once
// The command records that the main window and the views pass each other for
// band scans, seeks and the FFT. They never leave the process; their sizes are
// kept as the views expect them.
#include <cstddef>
#include <cstdint>

namespace zk {

struct TBandScanInnerCommand {
  // 0 start, 1 sweep (send to the device), 2 sweep data (old layout), 3 stop,
  // 4 finished, 6 sweep data (new layout), 7 clear; 5 is not used.
  int32_t CmdID = 0;
  int32_t Start = 0;  // kHz
  int32_t Stop = 0;
  int32_t Step = 0;
  int32_t SweepsRemaining = 0;  // this one included
  int32_t SweepsPerformed = 0;
  uint8_t FreqCount = 0;  // scan parameters of the new layout
  uint8_t MeasCount = 0;
  bool Wide = false;
  bool Fast = false;
  const uint8_t* Data = nullptr;  // the band-scan packet's data (CmdID 2 and 6); not owned
  int32_t DataSize = 0;
};
static_assert(sizeof(TBandScanInnerCommand) == 48);
static_assert(offsetof(TBandScanInnerCommand, FreqCount) == 24);
static_assert(offsetof(TBandScanInnerCommand, Data) == 32);
static_assert(offsetof(TBandScanInnerCommand, DataSize) == 40);

// The command that starts a scan from start to stop (kHz) by step, the
// device measuring 16 frequencies a packet, measCount times each, narrow
// and fast.
inline TBandScanInnerCommand BandScanStart(int32_t start, int32_t stop, int32_t step, int32_t sweeps,
                                           uint8_t measCount) {
  return {.CmdID = 0, .Start = start, .Stop = stop, .Step = step, .SweepsRemaining = sweeps,
          .SweepsPerformed = 0, .FreqCount = 16, .MeasCount = measCount, .Wide = false, .Fast = true};
}

struct TFreqSeekInnerCommand {
  int32_t CmdID = 0;  // 0 start, 1 abort, 2 finished
  bool SeekUp = false;
};
static_assert(sizeof(TFreqSeekInnerCommand) == 8);

struct TFFTInnerCommand {
  int32_t CmdID = 0;
  int32_t Source = 0;
  int32_t Window = 0;
  int32_t Average = 0;
};
static_assert(sizeof(TFFTInnerCommand) == 16);

}  // namespace zk
