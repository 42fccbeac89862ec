#pragma once
// A list of equally sized images (icons of tool bars, lists and status
// strips), filled from strips of cells in the built-in artwork.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <vector>

namespace zk::ui {

// A QObject so that controls showing its images hold it by QPointer, forget
// it when it goes, and repaint on changed().
class ImageList : public QObject {
  Q_OBJECT
 public:
  ImageList(int width, int height, QObject* parent = nullptr)
      : QObject(parent), width_(width), height_(height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  int count() const { return static_cast<int>(images_.size()); }
  const QImage& image(int index) const { return images_.at(static_cast<size_t>(index)); }
  void clear();

  // Splits strip into cells of the list's size from the left and adds each;
  // pixels of exactly maskColor become transparent (none when it is invalid). Returns the index of the
  // first image added, or -1 when none fits.
  int addMasked(const QImage& strip, QColor maskColor);

 signals:
  // Images were added or removed.
  void changed();

 private:
  int width_, height_;
  std::vector<QImage> images_;
};

// Copies count cells of the list's size from png, starting at origin and
// running to the right, onto a bitmap of maskColor and adds them to list as
// masked images. Returns the index of the first image added, or -1.
int AddPngStripImage(const QImage& png, QPoint origin, int count, ImageList& list, QColor maskColor);

}  // namespace zk::ui
