#pragma once
// Where the sky view puts its degree and compass labels. A small plot has
// less room between its rings and spokes than a label needs, so the labels
// are thinned in regular steps until none covers another, and a label that a
// satellite mark would hide moves beside its place, or is left out when it
// finds no room there. A pure function of the plot's
// geometry, the text extents and the marks, so it is tested without fonts.
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace zk::ui {

struct TSkyLabel {
  QString Text;
  QRect Rect;  // where the text is drawn
};

struct TSkyLabelInput {
  QSize Bitmap;
  QPoint Centre;
  int Radius = 0;
  int Diameter = 0;
  bool Scale = true;  // degree labels besides N, E, S and W
  std::function<QSize(const QString&)> Extent;
  std::span<const QRect> Marks;  // the satellite marks' squares
};

// The text of the azimuth label for az (a multiple of 15): "N", "E", "S",
// "W" or the degrees.
QString SkyAzimuthText(int az);
// The labels to draw: first the compass points, then the elevations on the
// north axis, then the other azimuths. Every rect lies inside the bitmap
// (when it fits at all), none intersects another or a mark.
std::vector<TSkyLabel> LayoutSkyLabels(const TSkyLabelInput& in);

}  // namespace zk::ui
