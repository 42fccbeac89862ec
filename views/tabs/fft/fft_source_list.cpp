/*
 * Fills the FFT source combo from FFTSourceList and wires the source, window and averaging combos
 * into one shared TFFTInnerCommand. A refill after an input change goes through FillFFTSources,
 * and ConnectFFTCommandBoxes is set up once.
 */
#include "views/tabs/fft/fft_source_list.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace zk::views {

TBufferMap FillFFTSources(QComboBox& combo, bool mpxInput, int32_t keep) {
  // The blocker keeps clear, addItem and setCurrentIndex from emitting currentIndexChanged, so a
  // refill sends no command 0 through the connected handlers.
  const QSignalBlocker block(&combo);
  const auto listed = FFTSourceList(mpxInput);
  combo.clear();
  for (const TFFTSourceDef* d : listed) combo.addItem(d->name, int(d->buffer));
  const TBufferMap map = MakeBufferMap(listed);
  // A keep buffer that is no longer listed falls back to the first entry.
  combo.setCurrentIndex(combo.findData(keep) >= 0 ? BufferIndex(map, keep) : 0);
  return map;
}

void ConnectFFTCommandBoxes(QComboBox& source, QComboBox& window, QComboBox& average, TFFTInnerCommand& cmd,
                            std::function<void(int cmdId)> send) {
  // The handlers hold cmd and the source box by reference. The source stores the buffer number
  // from the item's data, while window and average store their plain index.
  QObject::connect(&source, &QComboBox::currentIndexChanged, &source, [&cmd, &source, send](int) {
    cmd.Source = source.currentData().toInt();
    send(0);
  });
  QObject::connect(&window, &QComboBox::currentIndexChanged, &window, [&cmd, send](int i) {
    cmd.Window = i;
    send(1);
  });
  QObject::connect(&average, &QComboBox::currentIndexChanged, &average, [&cmd, send](int i) {
    cmd.Average = i;
    send(2);
  });
}

}  // namespace zk::views
