// The map as it shows: tiles that arrived in grey, the background where none
// did, the centre cross and an attribution note.
#include <gtest/gtest.h>

#include <QDir>

#include "map_fixture.h"

using namespace zk::map;

namespace {

using MapSnapshot = zk::test::MapFixture;

TEST_F(MapSnapshot, GreyTilesBackgroundCrossAndNote) {
  // Only every other cell answers, in colour; the map draws them grey.
  fake.color = 0xFFC04020;
  fake.answerIf = [](int64_t x, int64_t y) { return ((x / 256) + (y / 256)) % 2 == 0; };
  auto note = std::make_unique<TCustomCopyRight>(1, fake.ProviderID());
  note->CopyRight = "Map data: test provider";
  note->Area = {-20, -20, 20, 20};
  note->Zoom = 4;
  note->SubType = TMapSubType::subtRoadMap;
  note->Lang = "en";
  note->SetPosition(TMapElementPosition::mepBottomRight);
  fake.AddElement(std::move(note));

  Show(fake, 4, 800, 600, 10, 10);
  map->SetSubType(TMapSubType::subtRoadMap);
  map->SetGrayScale(true);
  map->SetShowCenter(true);
  map->SetMapActive(true);
  for (int i = 0; i < 10; ++i) StepAfter(100);
  ASSERT_GT(map->Count(), 0);
  const QImage img = Paint();

  const QString folder = QStringLiteral(ZK_BINARY_DIR "/snapshots/logview");
  QDir().mkpath(folder);
  ASSERT_TRUE(img.save(folder + "/map_view.png"));

  // Which cell holds a screen pixel, and whether it answered.
  const TPointF off = map->VPOffset();
  auto answered = [&](int sx, int sy) {
    const auto wx = static_cast<int64_t>(std::floor(off.X + sx)), wy = static_cast<int64_t>(std::floor(off.Y + sy));
    return ((wx / 256) + (wy / 256)) % 2 == 0;
  };
  int grey = 0, background = 0;
  for (int sy = 20; sy < 560; sy += 37)
    for (int sx = 20; sx < 380; sx += 41) {
      const QRgb p = img.pixel(sx, sy);
      if (answered(sx, sy)) {
        EXPECT_EQ(p, GrayscaleCombine(fake.color)) << sx << ',' << sy;
        ++grey;
      } else {
        EXPECT_TRUE(p == 0xFFFFFFFFu || p == 0xFFE7E7E7u) << sx << ',' << sy;
        ++background;
      }
    }
  EXPECT_GT(grey, 10);
  EXPECT_GT(background, 10);
  EXPECT_EQ(img.pixel(400, 0), 0xFF0000FFu);  // the cross
  TCustomMapElement* shown = fake.GetElement(0);
  ASSERT_TRUE(shown->Visible());
  EXPECT_EQ(shown->ClipRect().Right, 800);
  EXPECT_EQ(shown->ClipRect().Bottom, 600);
  // Some dark text pixels inside the note.
  const TRect r = shown->ClipRect();
  int dark = 0;
  for (int64_t y = r.Top; y < r.Bottom; ++y)
    for (int64_t x = r.Left; x < r.Right; ++x) dark += qGray(img.pixel(static_cast<int>(x), static_cast<int>(y))) < 80;
  EXPECT_GT(dark, 20);
}

}  // namespace
