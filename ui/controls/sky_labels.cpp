#include "ui/controls/sky_labels.h"

#include <algorithm>

#include "ui/controls/pixel_round.h"
#include "ui/controls/sky_view.h"

namespace zk::ui {

namespace {

// The text centred on its anchor, moved inside the bitmap where it would
// stick out of it.
QRect CentredRect(const TSkyLabelInput& in, QPoint at, const QString& text) {
  const QSize s = in.Extent(text);
  QRect r(at.x() - s.width() / 2, at.y() - s.height() / 2, s.width(), s.height());
  if (r.right() >= in.Bitmap.width()) r.moveRight(in.Bitmap.width() - 1);
  if (r.bottom() >= in.Bitmap.height()) r.moveBottom(in.Bitmap.height() - 1);
  if (r.left() < 0) r.moveLeft(0);
  if (r.top() < 0) r.moveTop(0);
  return r;
}

bool Hits(const QRect& r, std::span<const TSkyLabel> placed) {
  return std::any_of(placed.begin(), placed.end(), [&](const TSkyLabel& l) { return l.Rect.intersects(r); });
}

bool Hidden(const TSkyLabelInput& in, const QRect& r) {
  return std::any_of(in.Marks.begin(), in.Marks.end(), [&](const QRect& m) { return m.intersects(r); });
}

// A label a mark would hide moves beside its anchor: to the right, the left,
// below or above, whichever first clears the marks and the labels placed.
// It is left out when none does.
bool Slide(const TSkyLabelInput& in, TSkyLabel& l, std::span<const TSkyLabel> placed) {
  const int w = l.Rect.width(), h = l.Rect.height();
  const QPoint shifts[] = {{w / 2 + 3, 0}, {-(w / 2 + 3), 0}, {0, h}, {0, -h}};
  const QRect bitmap(QPoint(0, 0), in.Bitmap);
  for (const QPoint& d : shifts) {
    const QRect r = l.Rect.translated(d);
    if (bitmap.contains(r) && !Hidden(in, r) && !Hits(r, placed)) {
      l.Rect = r;
      return true;
    }
  }
  return false;
}

// Tries the candidate sets in order (each a thinner, regular choice) and
// places the first whose labels clear the placed ones and each other.
// Nothing is placed when none clears.
void PlaceFirstClear(const TSkyLabelInput& in, const std::vector<std::vector<TSkyLabel>>& choices,
                     std::vector<TSkyLabel>& placed) {
  for (const std::vector<TSkyLabel>& pick : choices) {
    bool clear = true;
    for (size_t i = 0; i < pick.size() && clear; ++i)
      clear = !Hits(pick[i].Rect, placed) && !Hits(pick[i].Rect, std::span(pick).first(i));
    if (!clear) continue;
    std::vector<TSkyLabel> hidden;
    for (const TSkyLabel& l : pick) (Hidden(in, l.Rect) ? hidden : placed).push_back(l);
    for (TSkyLabel& l : hidden)
      if (Slide(in, l, placed)) placed.push_back(l);
    return;
  }
}

}  // namespace

QString SkyAzimuthText(int az) {
  switch (az) {
    case 0: return QStringLiteral("N");
    case 90: return QStringLiteral("E");
    case 180: return QStringLiteral("S");
    case 270: return QStringLiteral("W");
    default: return QString::number(az) + QChar(0x00B0);
  }
}

std::vector<TSkyLabel> LayoutSkyLabels(const TSkyLabelInput& in) {
  std::vector<TSkyLabel> placed;
  if (!in.Extent || in.Diameter <= 0) return placed;
  auto azimuth = [&](int az) {
    const QString t = SkyAzimuthText(az);
    return TSkyLabel{t, CentredRect(in, TSkyViewA::PolarPoint(in.Centre, az - 90, in.Radius), t)};
  };
  for (int az = 0; az < 360; az += 90) {
    TSkyLabel l = azimuth(az);
    if (Hits(l.Rect, placed)) continue;
    if (!Hidden(in, l.Rect) || Slide(in, l, placed)) placed.push_back(std::move(l));
  }
  if (!in.Scale) return placed;
  // The elevations where their rings cross the north axis; thinned from the
  // zenith outwards, so that 90 degrees always belongs to the choice.
  std::vector<std::vector<TSkyLabel>> elevations;
  for (int step = 1; step <= 9; ++step) {
    std::vector<TSkyLabel>& pick = elevations.emplace_back();
    for (int ring = 9; ring >= 1; ring -= step) {
      const int e = TruncToInt(static_cast<double>(in.Diameter) / 9 * ring) / 2;
      const QString t = QString::number(ring * 10) + QChar(0x00B0);
      pick.push_back({t, CentredRect(in, TSkyViewA::PolarPoint(in.Centre, -90, in.Radius - e), t)});
    }
  }
  PlaceFirstClear(in, elevations, placed);
  // The other azimuths every 15, 30 or 45 degrees: steps that keep the
  // compass points.
  std::vector<std::vector<TSkyLabel>> azimuths;
  for (int step : {15, 30, 45}) {
    std::vector<TSkyLabel>& pick = azimuths.emplace_back();
    for (int az = step; az < 360; az += step)
      if (az % 90) pick.push_back(azimuth(az));
  }
  PlaceFirstClear(in, azimuths, placed);
  return placed;
}

}  // namespace zk::ui
