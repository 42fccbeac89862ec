#pragma once
// The GPS sky plot: the satellites in view on a polar plot (north up, east
// right, zenith in the centre), coloured by whether the fix uses them and by
// their signal-to-noise ratio. A plain object: its owner hands it an image
// to draw into and redraws on OnChange.
#include <QImage>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/controls/sky_labels.h"

namespace zk::ui {

class TSkyViewA;

class TSkySatA {
 public:
  TSkySatA(TSkyViewA* owner, int number) : owner_(owner), number_(number) {}
  int Number() const { return number_; }
  int Elevation() const { return elevation_; }
  int Azimuth() const { return azimuth_; }
  int SN() const { return sn_; }
  int Used() const { return used_; }
  // Each setter notifies the view when the value changed.
  void SetElevation(int v);
  void SetAzimuth(int v);
  void SetSN(int v);
  void SetUsed(int v);

 private:
  void Changed();
  TSkyViewA* owner_;
  int number_;
  int elevation_ = 0, azimuth_ = 0, sn_ = -1, used_ = 0;
};

class TSkyViewA {
 public:
  TSkyViewA() = default;
  ~TSkyViewA();
  TSkyViewA(const TSkyViewA&) = delete;
  TSkyViewA& operator=(const TSkyViewA&) = delete;

  // Called with the view on every change.
  std::function<void(TSkyViewA*)> OnChange;
  void Invalidate();

  // Adds the satellite, or updates it when its number is known; keeps the
  // list sorted (used first, then by number).
  TSkySatA* AddSat(int number, int azimuth, int elevation, int sn, int used);
  void DelSat(int number);
  void Clear();
  TSkySatA* FindSat(int number) const;
  // Nothing outside 0..Count-1.
  TSkySatA* GetSat(int index) const;
  int Count() const { return static_cast<int>(sats_.size()); }

  int EdgeDistance() const { return edgeDistance_; }
  void SetEdgeDistance(int v);
  bool Grid() const { return grid_; }
  void SetGrid(bool on);
  bool Scale() const { return scale_; }
  void SetScale(bool on);
  // ARGB ($AARRGGBB).
  uint32_t GridColor() const { return gridColor_; }
  void SetGridColor(uint32_t c);
  uint32_t BgColor() const { return bgColor_; }
  void SetBgColor(uint32_t c);
  // Negative: a height in pixels (-11 is 11 px); positive: points.
  int FontSize() const { return fontSize_; }
  void SetFontSize(int v);

  int GetDiameter(const QImage& b) const;
  int GetRadius(const QImage& b) const { return GetDiameter(b) / 2; }
  QPoint GetCenter(const QImage& b) const;

  void Draw(QImage& b) const;
  // Where Draw puts the satellite marks (their squares) and the labels on
  // a bitmap of that size.
  std::vector<QRect> MarkRects(QSize b) const;
  std::vector<TSkyLabel> Labels(QSize b) const;

  // point(t, d) of the polar projection, t in degrees, screen y down.
  static QPoint PolarPoint(QPoint centre, double t, double d);
  // Fill of a satellite mark; a Used other than 1 counts as not used.
  static uint32_t MarkColor(int used, int sn);
  // The number's colour on a fill: GridColor on light fills, BgColor on dark.
  static bool LightFill(uint32_t argb);

 private:
  void Sort();
  int MarkHalfSize() const;
  static QPoint MarkCentre(const TSkySatA& sat, QPoint c, int r);
  std::vector<std::unique_ptr<TSkySatA>> sats_;
  int edgeDistance_ = 10;
  bool grid_ = true, scale_ = true;
  uint32_t gridColor_ = 0xFF000000u, bgColor_ = 0xFFFFFFFFu;
  int fontSize_ = -11;
};

}  // namespace zk::ui
