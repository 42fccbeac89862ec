// Satellite sky view: list order and updates, geometry, grid and scale
// switches, mark colours at positions from an independent projection.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <sstream>

#include "support/python_runner.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "support/temp_dir.h"
#include "ui/controls/sky_view.h"

namespace {

using namespace zk::ui;

class SkyView : public ::testing::Test {
 protected:
  void SetUp() override { zk::test::qtApp(); }
};

// Satellite numbers in list order, for comparing whole orderings.
std::vector<int> Order(const TSkyViewA& v) {
  std::vector<int> n;
  for (int i = 0; i < v.Count(); ++i) n.push_back(v.GetSat(i)->Number());
  return n;
}

TEST_F(SkyView, ListIsSortedUsedFirstAndUpdatedInPlace) {
  TSkyViewA v;
  int changes = 0;
  v.OnChange = [&](TSkyViewA* s) {
    // The callback receives the view itself.
    EXPECT_EQ(s, &v);
    ++changes;
  };
  v.AddSat(12, 10, 20, 30, 0);
  v.AddSat(5, 10, 20, 30, 1);
  v.AddSat(3, 10, 20, 30, 0);
  v.AddSat(7, 10, 20, 30, 1);
  // Used satellites (last argument 1) come first, each group sorted by number: 5 and 7 are used, 3
  // and 12 are not.
  EXPECT_EQ(Order(v), (std::vector<int>{5, 7, 3, 12}));
  changes = 0;
  // Adding a number that already exists updates that entry in place and returns it. Because 3 is
  // now used, it moves to the front.
  TSkySatA* s = v.AddSat(3, 200, 45, 40, 1);
  EXPECT_EQ(v.Count(), 4);
  EXPECT_EQ(s, v.FindSat(3));
  EXPECT_EQ(s->Azimuth(), 200);
  EXPECT_EQ(Order(v), (std::vector<int>{3, 5, 7, 12}));
  EXPECT_EQ(changes, 5);  // four fields and the end
  changes = 0;
  // Identical values change no field, so only the closing notification fires.
  v.AddSat(3, 200, 45, 40, 1);
  EXPECT_EQ(changes, 1);
  // Deleting an unknown number changes nothing and does not notify.
  v.DelSat(99);
  EXPECT_EQ(changes, 1);
  v.DelSat(5);
  EXPECT_EQ(v.FindSat(5), nullptr);
  // GetSat takes a list index, while FindSat takes a satellite number. Only three entries remain,
  // so index 3 is out of range.
  EXPECT_EQ(v.GetSat(3), nullptr);
  EXPECT_EQ(v.GetSat(-1), nullptr);
  v.Clear();
  EXPECT_EQ(v.Count(), 0);
  v.SetGrid(true);  // unchanged: no notification
  // 3 = the repeated add, the delete of 5, and Clear.
  EXPECT_EQ(changes, 3);
}

TEST_F(SkyView, GeometryAndColours) {
  TSkyViewA v;
  QImage b(200, 100, QImage::Format_ARGB32);
  // 80 matches min(200, 100) − 2 × 10, the same formula the independent projection below uses.
  EXPECT_EQ(v.GetDiameter(b), 80);
  EXPECT_EQ(v.GetRadius(b), 40);
  // The centre is radius + edge on both axes, 40 + 10 = 50, so a wide image puts the circle at its
  // left rather than in the middle.
  EXPECT_EQ(v.GetCenter(b), QPoint(50, 50));
  // Angles are measured from +x with y pointing down, so an azimuth maps to azimuth − 90.
  EXPECT_EQ(TSkyViewA::PolarPoint({50, 50}, 90 - 90, 40), QPoint(90, 50));  // azimuth 90 is right
  EXPECT_EQ(TSkyViewA::PolarPoint({50, 50}, 0 - 90, 40), QPoint(50, 10));   // north is up

  EXPECT_EQ(TSkyViewA::MarkColor(1, -1), 0xFF7F0000u);
  // For used satellites, signal 24 and 25 fall on either side of the red/green boundary.
  EXPECT_EQ(TSkyViewA::MarkColor(1, 24), 0xFFFF0000u);
  EXPECT_EQ(TSkyViewA::MarkColor(1, 25), 0xFF00FF00u);
  // For unused satellites, −1 gets its own colour, apart from the colours for measured values.
  EXPECT_EQ(TSkyViewA::MarkColor(0, -1), 0xFFC0C0C0u);
  EXPECT_EQ(TSkyViewA::MarkColor(0, 0), 0xFF552323u);
  EXPECT_EQ(TSkyViewA::MarkColor(0, 40), 0xFF235523u);
  EXPECT_EQ(TSkyViewA::MarkColor(2, 40), 0xFF235523u);  // only 1 means used
  EXPECT_TRUE(TSkyViewA::LightFill(0xFF00FF00u));       // 173
  EXPECT_FALSE(TSkyViewA::LightFill(0xFF552323u));      // 46
}

// Counts the pixels in the inclusive rectangle whose grey level is below 200.
int Dark(const QImage& img, QRect r) {
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += qGray(img.pixel(x, y)) < 200;
  return n;
}

TEST_F(SkyView, GridAndScaleSwitches) {
  TSkyViewA v;
  QImage b(300, 300, QImage::Format_ARGB32);
  v.SetGridColor(0xFF000000u);
  // Grid colour is drawn at alpha $20: make it visible to the probe by
  // counting any change from white.
  auto touched = [&](QPoint p) { return b.pixel(p) != 0xFFFFFFFFu; };
  // Counts the touched pixels in the 3×3 neighbourhood, which tolerates a line drawn one pixel
  // off.
  auto near = [&](QPoint p) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) n += touched(p + QPoint(dx, dy));
    return n;
  };
  v.Draw(b);
  const QPoint c = v.GetCenter(b);
  const int r = v.GetRadius(b);
  // A point on the 45° azimuth line, part-way in, where only the grid draws.
  const QPoint spoke45 = TSkyViewA::PolarPoint(c, 45 - 90, r * 0.6);
  EXPECT_GT(near(spoke45), 0);
  EXPECT_GT(Dark(b, QRect(c.x() + 50, 0, 60, 40)), 0);  // the "15°"/"30°" labels near the top
  v.SetGrid(false);
  v.SetScale(false);
  v.Draw(b);
  EXPECT_EQ(near(spoke45), 0);
  // The outer ring and N, E, S, W stay.
  EXPECT_TRUE(touched(QPoint(c.x(), c.y() + r)) || touched(QPoint(c.x(), c.y() + r - 1)));
  const QPoint n = TSkyViewA::PolarPoint(c, -90, r);
  // A box around the top of the ring, where the N label sits.
  EXPECT_GT(Dark(b, QRect(n.x() - 6, n.y() - 7, 13, 14)), 0);
  const QPoint az30 = TSkyViewA::PolarPoint(c, 30 - 90, r);
  // The ring carries no label at azimuth 30.
  EXPECT_EQ(Dark(b, QRect(az30.x() - 8, az30.y() - 7, 17, 14)), 0);
}

TEST_F(SkyView, MarksSitWhereAnIndependentProjectionPutsThem) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  struct Sat {
    int n, az, el, sn, used;
  } sats[] = {{5, 0, 90, 40, 1}, {7, 90, 0, 10, 1}, {9, 180, 30, -1, 1}, {12, 270, 45, 30, 0},
              {14, 45, 60, 10, 0}, {21, 225, 10, -1, 0}};
  TSkyViewA v;
  // The edge of 15 is also passed to the script as its third argument.
  v.SetEdgeDistance(15);
  for (const auto& s : sats) v.AddSat(s.n, s.az, s.el, s.sn, s.used);
  QImage b(260, 240, QImage::Format_ARGB32);
  v.Draw(b);
  zk::test::TempDir dir;
  std::ostringstream args;
  int rc = -1;
  std::vector<std::string> a = {"260", "240", "15"};
  for (const auto& s : sats) a.push_back(std::to_string(s.az) + "," + std::to_string(s.el));
  // The script derives diameter, radius and centre the same way the view does. Elevation 90 lands
  // at the centre and 0 on the ring. For 260×240 with edge 15: d = 210, r = 105, centre (120,
  // 120). So satellite 7 (azimuth 90, elevation 0) maps to (225, 120).
  const std::string out = zk::test::RunPython(dir.path(), R"PY(
import math, sys
w, h, edge = map(int, sys.argv[1:4])
d = min(w, h) - 2 * edge
r = d // 2
c = r + edge
for a in sys.argv[4:]:
    az, el = map(int, a.split(','))
    dist = r - math.trunc(r / 90 * el)
    t = math.radians(az - 90)
    print(math.trunc(c + dist * math.cos(t)), math.trunc(c + dist * math.sin(t)))
)PY", a, rc);
  ASSERT_EQ(rc, 0);
  std::istringstream in(out);
  for (const auto& s : sats) {
    int x = 0, y = 0;
    ASSERT_TRUE(in >> x >> y);
    // Inside the mark, above its number.
    const QRgb px = b.pixel(x, std::max(0, y - 7));
    EXPECT_EQ(px, TSkyViewA::MarkColor(s.used, s.sn)) << "satellite " << s.n << " at " << x << "," << y;
  }
}

// The labels on plots of the sizes the program gives the view: none covers
// another or a satellite mark, all lie on the picture, the compass points
// and the zenith stay unless a mark sits on them, and a small plot still
// shows some of its degrees.
TEST_F(SkyView, LabelsNeverCoverEachOtherOrTheMarks) {
  const struct {
    int w, h, edge, font;
    bool scale;
  } plots[] = {{169, 156, 8, -8, true}, {169, 156, 8, -8, false}, {320, 320, 15, -11, true},
               {240, 200, 15, -11, true}, {600, 480, 15, -11, true}};
  const struct {
    int n, az, el;
  } sats[] = {{2, 20, 70}, {5, 95, 35}, {7, 160, 15}, {12, 230, 55}, {15, 300, 25}, {19, 345, 2},
              {24, 130, 80}, {30, 250, 10}, {31, 75, 1}, {8, 0, 50}};
  for (const auto& pl : plots) {
    TSkyViewA v;
    v.SetEdgeDistance(pl.edge);
    v.SetFontSize(pl.font);
    v.SetScale(pl.scale);
    for (bool withSats : {false, true}) {
      if (withSats)
        for (const auto& s : sats) v.AddSat(s.n, s.az, s.el, 30, 1);
      const QSize size(pl.w, pl.h);
      const std::vector<TSkyLabel> labels = v.Labels(size);
      const std::vector<QRect> marks = v.MarkRects(size);
      const std::string where = std::to_string(pl.w) + "x" + std::to_string(pl.h) + (withSats ? " sats" : "");
      QStringList texts;
      for (size_t i = 0; i < labels.size(); ++i) {
        const TSkyLabel& l = labels[i];
        texts << l.Text;
        // Each label must lie wholly inside the picture.
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(l.Rect)) << where << " " << l.Text.toStdString();
        for (size_t j = i + 1; j < labels.size(); ++j)
          EXPECT_FALSE(l.Rect.intersects(labels[j].Rect))
              << where << " " << l.Text.toStdString() << " / " << labels[j].Text.toStdString();
        for (const QRect& m : marks) EXPECT_FALSE(l.Rect.intersects(m)) << where << " " << l.Text.toStdString();
      }
      // Subtracting 4 for the compass letters is only meaningful when all four are present, which
      // is checked only in the pass without satellites.
      const int degrees = static_cast<int>(labels.size()) - 4;
      if (!withSats) {
        for (const char* c : {"N", "E", "S", "W"}) EXPECT_TRUE(texts.contains(c)) << where << " " << c;
        if (pl.scale) {
          // The zenith label is "90" followed by the degree sign.
          EXPECT_TRUE(texts.contains(QString("90") + QChar(0x00B0))) << where;
          EXPECT_GE(degrees, 6) << where << ": " << texts.join(' ').toStdString();
        } else {
          EXPECT_EQ(degrees, 0) << where;
        }
      }
      // Each label's own anchor: a compass point on the outer ring.
      if (!withSats) {
        // GetCenter and GetRadius take an image, so a blank one of the plot's size is built.
        const QPoint c = v.GetCenter(QImage(size, QImage::Format_ARGB32));
        const int r = v.GetRadius(QImage(size, QImage::Format_ARGB32));
        for (const TSkyLabel& l : labels)
          if (l.Text == "E") {
            // E sits level with the centre to within 1 px. N sits on the top of the ring to within
            // 3 px.
            EXPECT_LE(std::abs(l.Rect.center().y() - c.y()), 1) << where;
          } else if (l.Text == "N") {
            EXPECT_LE(std::abs(l.Rect.center().y() - (c.y() - r)), 3) << where;
          }
      }
    }
  }
}

TEST_F(SkyView, Snapshots) {
  const struct {
    int n, az, el, sn, used;
  } sats[] = {{2, 20, 70, 42, 1},  {5, 95, 35, 31, 1}, {7, 160, 15, 18, 1},  {12, 230, 55, 27, 1},
              {15, 300, 25, -1, 0}, {19, 340, 5, 12, 0}, {24, 130, 80, 33, 0}, {30, 250, 10, -1, 1}};
  // Draws the same satellites on a square image for the given edge distance and font setting.
  auto draw = [&](int size, int edge, int font, const char* name) {
    TSkyViewA v;
    v.SetEdgeDistance(edge);
    v.SetFontSize(font);
    for (const auto& s : sats) v.AddSat(s.n, s.az, s.el, s.sn, s.used);
    QImage b(size, size, QImage::Format_ARGB32);
    v.Draw(b);
    EXPECT_FALSE(zk::test::saveSnapshot(b, "meters", name).empty());
  };
  draw(320, 15, -11, "sky_tab");
  draw(150, 8, -8, "sky_mini");
  draw(169, 8, -8, "sky_mini_window");
}

}  // namespace
