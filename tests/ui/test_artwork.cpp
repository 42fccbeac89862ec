// The built-in artwork: the image sheet's size and cells, the image lists cut
// from it, and the balloon icons.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <vector>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/artwork/image_lists.h"
#include "ui/smdi/layout_surface.h"
#include "ui/smdi/smdi_form.h"

namespace {

using namespace zk::ui;
using namespace zk::artwork;

class Artwork : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

bool AnyVisible(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) return true;
  return false;
}

// The sheet's cell with fuchsia turned transparent, as a list holds it.
QImage Masked(const QImage& sheet, Rect r) {
  QImage cell = sheet.copy(r.x, r.y, r.w, r.h).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < cell.height(); ++y)
    for (int x = 0; x < cell.width(); ++x)
      if (cell.pixel(x, y) == 0xFFFF00FFu) cell.setPixel(x, y, 0);
  return cell;
}

TEST_F(Artwork, SheetHasTheTabledSize) {
  const QImage sheet(kBuiltInImageSheet);
  ASSERT_FALSE(sheet.isNull());
  EXPECT_EQ(sheet.size(), QSize(kSheetWidth, kSheetHeight));
  // Every strip lies on the sheet.
  for (const auto& s : kStrips) {
    const ListInfo& l = Info(s.list);
    EXPECT_LE(s.x + s.count * l.width, kSheetWidth) << l.name;
    EXPECT_LE(s.y + l.height, kSheetHeight) << l.name;
  }
  const QImage lights = sheet.copy(kGroupLightBackground.x, kGroupLightBackground.y, kGroupLightBackground.w,
                                   kGroupLightBackground.h);
  EXPECT_NE(lights.pixel(80, 10), 0xFFFF00FFu);
  zk::test::saveSnapshot(sheet.scaled(sheet.size() * 2), "display", "artwork_sheet");
  for (const char* b : {"BLN_ERROR", "BLN_INFO", "BLN_WARNING"}) {
    const QImage icon(QStringLiteral(":/zk/artwork/") + QLatin1String(b));
    EXPECT_EQ(icon.size(), QSize(16, 16)) << b;
    EXPECT_TRUE(AnyVisible(icon)) << b;
  }
}

// The group lights' picture: every group number stands whole above its own
// column in its line (the even numbers in the first, the odd ones in the
// second), clear of the light squares and of the other line, its digits
// seven pixels tall; the numbers of a line stand at least six columns
// apart, so "10" and "12" never read as one; and the rows carry their
// letters, as tall.
TEST_F(Artwork, GroupLightNumbersStandOverTheirColumns) {
  const QImage sheet(kBuiltInImageSheet);
  ASSERT_FALSE(sheet.isNull());
  const Rect g = kGroupLightBackground;
  const QImage pic = sheet.copy(g.x, g.y, g.w, g.h).convertToFormat(QImage::Format_RGB32);
  const QRgb ink = qRgb(0x30, 0x30, 0x30);
  auto inSquare = [](int x, int y) {
    for (int v = 0; v < 2; ++v)
      for (int t = 0; t < 16; ++t) {
        const Rect q = GroupLightSquare(v, t);
        if (x >= q.x && x < q.x + q.w && y >= q.y && y < q.y + q.h) return true;
      }
    return false;
  };
  for (int y = 0; y < pic.height(); ++y)
    for (int x = 0; x < pic.width(); ++x) EXPECT_FALSE(pic.pixel(x, y) == ink && inSquare(x, y)) << x << "," << y;
  // The two lines lie above the first row of lights' frames, apart.
  const int headerBottom = GroupLightSquare(0, 0).y - 1;
  EXPECT_LT(GroupLightNumberRoom(0).y + GroupLightNumberRoom(0).h, GroupLightNumberRoom(1).y);
  EXPECT_LT(GroupLightNumberRoom(1).y + GroupLightNumberRoom(1).h, headerBottom);
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(line);
    const Rect band = GroupLightNumberRoom(line);
    EXPECT_EQ(band.h, 7);
    // Ink columns of the line, gathered into runs split by gaps of two or
    // more blank columns: one run per number.
    std::vector<std::pair<int, int>> runs;
    int blank = 2, top = band.y + band.h, bottom = band.y - 1;
    for (int x = GroupLightSquare(0, 0).x - 2; x < pic.width(); ++x) {
      bool any = false;
      for (int y = band.y; y < band.y + band.h; ++y)
        if (pic.pixel(x, y) == ink) any = true, top = std::min(top, y), bottom = std::max(bottom, y);
      if (any && blank >= 2) runs.push_back({x, x});
      if (any) runs.back().second = x;
      blank = any ? 0 : blank + 1;
    }
    EXPECT_EQ(bottom - top + 1, 7) << "digits seven pixels tall";
    ASSERT_EQ(runs.size(), 8u);
    for (int k = 0; k < 8; ++k) {
      const int t = 2 * k + line;
      const Rect q = GroupLightSquare(0, t);
      const double mid = (runs[k].first + runs[k].second) / 2.0, squareMid = q.x + (q.w - 1) / 2.0;
      EXPECT_NEAR(mid, squareMid, 1.0) << "number " << t;
      const Rect room = GroupLightNumberRoom(t);
      EXPECT_EQ(room.y, band.y) << "number " << t;
      EXPECT_GE(runs[k].first, room.x) << "number " << t;
      EXPECT_LT(runs[k].second, room.x + room.w) << "number " << t;
      // Two digits: wider than the one digit of the number ten less, by at
      // least the narrow one and its space.
      if (t >= 10) {
        EXPECT_GE(runs[k].second - runs[k].first, runs[k - 5].second - runs[k - 5].first + 4) << "number " << t;
      }
      if (k > 0) {
        EXPECT_GE(runs[k].first - runs[k - 1].second - 1, 6) << "numbers " << t - 2 << " and " << t;
      }
    }
  }
  // The row letters at the left of their rows, as tall as the digits.
  for (int v = 0; v < 2; ++v) {
    const Rect l = GroupLightLetterRoom(v);
    int n = 0, top = l.y + l.h, bottom = l.y - 1;
    for (int y = l.y; y < l.y + l.h; ++y)
      for (int x = l.x; x < l.x + l.w; ++x)
        if (pic.pixel(x, y) == ink) ++n, top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GT(n, 8) << "row letter " << v;
    EXPECT_EQ(bottom - top + 1, 7) << "row letter " << v;
    EXPECT_LT(l.x + l.w, GroupLightSquare(v, 0).x) << "row letter " << v;
  }
}

// The last column of lights and its number stand whole at the picture's
// right edge: no line of the picture's own runs along that edge into the
// frames of the last lights, and every number's room lies on the picture.
TEST_F(Artwork, TheLastLightColumnStandsApartAtThePictureEdge) {
  const QImage sheet(kBuiltInImageSheet);
  ASSERT_FALSE(sheet.isNull());
  const Rect g = kGroupLightBackground;
  const QImage pic = sheet.copy(g.x, g.y, g.w, g.h).convertToFormat(QImage::Format_RGB32);
  const QRgb background = pic.pixel(GroupLightSquare(0, 0).x - 3, 1);
  const auto inRing = [](int x, int y) {
    for (int v = 0; v < 2; ++v) {
      const Rect q = GroupLightSquare(v, 15);
      if (x >= q.x - 1 && x <= q.x + q.w && y >= q.y - 1 && y <= q.y + q.h) return true;
    }
    return false;
  };
  const int edge = g.w - 1;
  for (int y = 0; y < g.h; ++y)
    if (!inRing(edge, y)) {
      EXPECT_EQ(pic.pixel(edge, y), background) << "edge pixel at row " << y;
    }
  for (int t = 0; t < 16; ++t) EXPECT_LE(GroupLightNumberRoom(t).x + GroupLightNumberRoom(t).w, g.w) << t;
}

TEST_F(Artwork, ListsAreCutInTheTabledOrder) {
  TImageLists lists;
  QSignalSpy spy(&lists.ilStatuses, &ImageList::changed);
  ASSERT_TRUE(lists.Fill());
  EXPECT_EQ(spy.count(), 3);
  EXPECT_EQ(lists.objectName(), QStringLiteral("DBM"));
  struct Count {
    ImageList* list;
    int count;
  };
  const Count counts[] = {{&lists.ilGlyphs, 320},    {&lists.ilStatuses, 100},    {&lists.ilTrayIcon, 2},
                          {&lists.ilEditButtons, 5}, {&lists.il8x8, 2},           {&lists.ilRadioButtons, 16},
                          {&lists.ilDialog64, 4},    {&lists.ilPanelButtons, 40}, {&lists.ilHexDec, 0}};
  for (const auto& c : counts) EXPECT_EQ(c.list->count(), c.count) << c.list->objectName().toStdString();
  EXPECT_EQ(lists.findChild<ImageList*>(QStringLiteral("ilPanelButtons")), &lists.ilPanelButtons);

  const QImage sheet(kBuiltInImageSheet);
  EXPECT_EQ(CellRect(ListId::Statuses, 40).x, 160);
  EXPECT_EQ(CellRect(ListId::Statuses, 40).y, 144);
  EXPECT_EQ(CellRect(ListId::Statuses, 70).y, 160);
  EXPECT_EQ(lists.ilStatuses.image(40), Masked(sheet, {160, 144, 16, 16}));
  EXPECT_EQ(lists.ilStatuses.image(70), Masked(sheet, {160, 160, 16, 16}));
  EXPECT_EQ(lists.ilGlyphs.image(276), Masked(sheet, {(276 - 240) * 16, 96, 16, 16}));
  // The radio buttons have no mask: every pixel stays opaque.
  for (int i = 0; i < lists.ilRadioButtons.count(); ++i) {
    const QImage& img = lists.ilRadioButtons.image(i);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) ASSERT_EQ(qAlpha(img.pixel(x, y)), 255) << i;
  }
}

TEST_F(Artwork, NamedCellsAreDrawnAndTheirStatesDiffer) {
  TImageLists lists;
  ASSERT_TRUE(lists.Fill());
  for (const auto& n : kNamedCells) {
    ImageList& l = lists.List(n.list);
    const int states = n.states ? 4 : 1;
    for (int s = 0; s < states; ++s) EXPECT_TRUE(AnyVisible(l.image(n.index + s))) << n.name << " +" << s;
    for (int s = 1; s < states; ++s) EXPECT_NE(l.image(n.index), l.image(n.index + s)) << n.name << " +" << s;
    // Names never overlap one another's cells.
    for (const auto& m : kNamedCells)
      if (&m != &n && m.list == n.list) {
        EXPECT_FALSE(m.index >= n.index && m.index < n.index + states) << n.name << " / " << m.name;
      }
  }
  // A cell that no one names carries its number, not a blank.
  EXPECT_TRUE(AnyVisible(lists.ilGlyphs.image(200)));
  EXPECT_NE(lists.ilGlyphs.image(200), lists.ilGlyphs.image(201));
}

// The record button's lamp reads the right way round: unlit while idle,
// lit red while recording, a dimmer red as the blink's other frame, grey
// while disabled.
TEST_F(Artwork, RecordLampIsUnlitWhenIdleAndRedWhileRecording) {
  TImageLists lists;
  ASSERT_TRUE(lists.Fill());
  auto centre = [&](const std::string& name) {
    for (const auto& n : kNamedCells)
      if (n.list == ListId::Glyphs && name == n.name) return lists.ilGlyphs.image(n.index).pixelColor(8, 8);
    ADD_FAILURE() << "no cell " << name;
    return QColor();
  };
  const QColor idle = centre("record idle"), lit = centre("recording"),
               dim = centre("recording, blink frame"), off = centre("record disabled");
  auto redness = [](QColor c) { return c.red() - std::max(c.green(), c.blue()); };
  EXPECT_GT(lit.red(), 200);
  EXPECT_GT(redness(lit), 150);
  EXPECT_GT(redness(dim), 80);
  EXPECT_LT(dim.red(), lit.red() - 40);
  EXPECT_LT(redness(idle), 40);
  EXPECT_LT(idle.red(), dim.red());
  EXPECT_EQ(redness(off), 0);
  EXPECT_EQ(off.green(), off.blue());
}

TEST_F(Artwork, MissingSheetLeavesTheListsAsFilled) {
  TImageLists lists;
  EXPECT_FALSE(lists.Fill(QStringLiteral(":/zk/artwork/missing")));
  EXPECT_EQ(lists.ilGlyphs.count(), 0);
  ASSERT_TRUE(lists.Fill());
  EXPECT_FALSE(lists.Fill(QStringLiteral("/nonexistent/PNG_IDATA.png")));
  EXPECT_EQ(lists.ilGlyphs.count(), 320);
  EXPECT_EQ(lists.ilStatuses.count(), 100);
}

// The caption buttons of framed windows drawn from the built-in panel buttons.
TEST_F(Artwork, CaptionButtonsSnapshot) {
  TImageLists lists;
  ASSERT_TRUE(lists.Fill());
  TLayoutSurface surface;
  surface.resize(420, 140);
  auto* f = new TSMDIForm(&surface);
  f->setObjectName(QStringLiteral("MiniRds"));
  f->setWindowTitle(QStringLiteral("RDS"));
  f->setGeometry(10, 10, 400, 120);
  f->setImages(&lists.ilPanelButtons);
  f->show();
  surface.show();
  EXPECT_EQ(f->Images(), &lists.ilPanelButtons);
  EXPECT_FALSE(zk::test::saveSnapshot(surface, "display", "artwork_caption_buttons").empty());
}

}  // namespace
