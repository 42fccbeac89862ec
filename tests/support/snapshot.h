#pragma once
// Writes pictures of widgets in representative states, so that views are
// looked at and not only asserted: build/snapshots/<label>/<name>.png.
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <string>

#include "support/snapshot_image.h"

namespace zk::test {

// Lays the widget out (without showing it on a screen when it is hidden)
// and saves what it paints.
inline std::filesystem::path saveSnapshot(QWidget& widget, const std::string& label,
                                          const std::string& name) {
  widget.ensurePolished();
  if (QLayout* l = widget.layout()) l->activate();
  return saveSnapshot(widget.grab().toImage(), label, name);
}

}  // namespace zk::test
