#include <gtest/gtest.h>

#include "support/qt_app.h"
#include "ui/image_list.h"

namespace {

const QRgb kMask = qRgb(255, 0, 255);

TEST(ImageList, StripCellsBecomeMaskedImages) {
  zk::test::qtApp();
  // Four 10x8 cells in a row at y = 4, each a different colour with one mask pixel.
  QImage png(40, 16, QImage::Format_ARGB32);
  png.fill(qRgb(1, 2, 3));
  const QRgb colours[4] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(9, 9, 9)};
  for (int c = 0; c < 4; ++c)
    for (int y = 4; y < 12; ++y)
      for (int x = 0; x < 10; ++x) png.setPixel(c * 10 + x, y, colours[c]);
  png.setPixel(13, 5, kMask);              // cell 1, pixel (3, 1)
  png.setPixel(24, 6, qRgba(0, 0, 0, 0));  // cell 2: a transparent pixel shows the mask colour

  zk::ui::ImageList list(10, 8);
  list.addMasked(QImage(5, 8, QImage::Format_ARGB32), QColor(kMask));  // narrower than a cell: nothing
  EXPECT_EQ(list.count(), 0);

  EXPECT_EQ(zk::ui::AddPngStripImage(png, QPoint(10, 4), 3, list, QColor(kMask)), 0);
  ASSERT_EQ(list.count(), 3);
  for (int i = 0; i < 3; ++i) {
    const QImage& img = list.image(i);
    EXPECT_EQ(img.size(), QSize(10, 8));
    EXPECT_EQ(img.pixel(0, 0), colours[i + 1]) << i;
    EXPECT_EQ(img.pixel(9, 7), colours[i + 1]) << i;
  }
  EXPECT_EQ(qAlpha(list.image(0).pixel(3, 1)), 0);
  EXPECT_EQ(qAlpha(list.image(1).pixel(4, 2)), 0);
  EXPECT_EQ(qAlpha(list.image(1).pixel(5, 2)), 255);

  // Cells beyond the right edge of the artwork come out fully transparent.
  EXPECT_EQ(zk::ui::AddPngStripImage(png, QPoint(30, 4), 2, list, QColor(kMask)), 3);
  ASSERT_EQ(list.count(), 5);
  EXPECT_EQ(list.image(3).pixel(2, 2), colours[3]);
  EXPECT_EQ(qAlpha(list.image(4).pixel(2, 2)), 0);
  EXPECT_EQ(zk::ui::AddPngStripImage(png, QPoint(0, 0), 0, list, QColor(kMask)), -1);
}

}  // namespace

namespace {

TEST(ImageList, ChangedFiresOnAddAndClearOnly) {
  zk::test::qtApp();
  zk::ui::ImageList list(4, 4);
  int changes = 0;
  QObject::connect(&list, &zk::ui::ImageList::changed, [&] { ++changes; });
  list.clear();  // already empty: nothing changed
  EXPECT_EQ(changes, 0);
  QImage strip(8, 4, QImage::Format_ARGB32);
  strip.fill(qRgb(10, 20, 30));
  EXPECT_EQ(list.addMasked(strip, QColor(255, 0, 255)), 0);
  EXPECT_EQ(changes, 1);
  list.addMasked(QImage(2, 4, QImage::Format_ARGB32), QColor(255, 0, 255));  // too narrow: no change
  EXPECT_EQ(changes, 1);
  list.clear();
  EXPECT_EQ(changes, 2);
}

}  // namespace
