#pragma once
// The image half of the snapshot helper, for headless suites that draw into
// QImage without widgets: build/snapshots/<label>/<name>.png.
#include <QImage>
#include <QString>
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

}  // namespace zk::test
