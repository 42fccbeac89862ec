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

namespace zk::test {

// The folder of one label's snapshots, created on first use.
inline std::filesystem::path snapshotDir(const std::string& label) {
  std::filesystem::path dir = std::filesystem::path(ZK_BINARY_DIR) / "snapshots" / label;
  std::filesystem::create_directories(dir);
  return dir;
}

// Saves an image; returns the file written, or an empty path when it failed.
inline std::filesystem::path saveSnapshot(const QImage& image, const std::string& label,
                                          const std::string& name) {
  std::filesystem::path file = snapshotDir(label) / (name + ".png");
  if (image.isNull() || !image.save(QString::fromStdString(file.string()), "PNG")) return {};
  return file;
}

// Lays the widget out (without showing it on a screen when it is hidden)
// and saves what it paints.
inline std::filesystem::path saveSnapshot(QWidget& widget, const std::string& label,
                                          const std::string& name) {
  widget.ensurePolished();
  if (QLayout* l = widget.layout()) l->activate();
  return saveSnapshot(widget.grab().toImage(), label, name);
}

}  // namespace zk::test
