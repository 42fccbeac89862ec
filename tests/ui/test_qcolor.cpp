/*
 * Checks the mapping between packed TColor values and QColor, and the snapshot helper. Plain
 * values keep red in the low byte. System-colour constants are looked up in the palette that is
 * passed in. A saved widget snapshot reads back as an image of the widget's size.
 */
#include <gtest/gtest.h>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/qcolor.h"

namespace {

TEST(QColorMapping, StoredAndSystemColours) {
  zk::test::qtApp();
  QPalette pal;
  // Each role gets its own colour, so a lookup in the wrong role shows up as the wrong triple.
  // clGrayText's colour is set only in the Disabled group.
  pal.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
  pal.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
  pal.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));
  pal.setColor(QPalette::Active, QPalette::Window, QColor(10, 11, 12));
  struct Case {
    zk::TColor in;
    QColor out;
  } cases[] = {
      {0x0000FF, QColor(255, 0, 0)},            // red lives in the low byte
      {0xFF0000, QColor(0, 0, 255)},
      {0x00E4FF, QColor(255, 228, 0)},
      {zk::ui::clBtnFace, QColor(1, 2, 3)},
      {zk::ui::clHighlight, QColor(4, 5, 6)},
      {zk::ui::clGrayText, QColor(7, 8, 9)},
      {zk::ui::clDefault, QColor(10, 11, 12)},
      {zk::ui::clSystemColor | 200u, QColor(10, 11, 12)},  // unknown index: window
  };
  for (const auto& c : cases) EXPECT_EQ(zk::ui::ToQColor(c.in, pal), c.out) << std::hex << c.in;
  // clNone maps to a fully transparent colour, so only alpha is checked.
  EXPECT_EQ(zk::ui::ToQColor(zk::ui::clNone, pal).alpha(), 0);
  // The reverse of the third case: 255, 228, 0 packs back with red in the low byte.
  EXPECT_EQ(zk::ui::FromQColor(QColor(255, 228, 0)), 0x00E4FFu);
}

TEST(Snapshot, WritesAPngUnderTheLabel) {
  zk::test::qtApp();
  QWidget w;
  w.resize(20, 10);
  auto file = zk::test::saveSnapshot(w, "support", "empty_widget");
  // An empty path means the snapshot could not be written.
  ASSERT_FALSE(file.empty());
  QImage back(QString::fromStdString(file.string()));
  EXPECT_EQ(back.size(), QSize(20, 10));
}

}  // namespace
