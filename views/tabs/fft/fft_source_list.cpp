#include "views/tabs/fft/fft_source_list.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace zk::views {

TBufferMap FillFFTSources(QComboBox& combo, bool mpxInput, int32_t keep) {
  const QSignalBlocker block(&combo);
  const auto listed = FFTSourceList(mpxInput);
  combo.clear();
  for (const TFFTSourceDef* d : listed) combo.addItem(d->name, int(d->buffer));
  const TBufferMap map = MakeBufferMap(listed);
  combo.setCurrentIndex(combo.findData(keep) >= 0 ? BufferIndex(map, keep) : 0);
  return map;
}

}  // namespace zk::views
