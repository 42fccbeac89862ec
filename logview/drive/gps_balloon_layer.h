#pragma once
// The information balloon over the drive-test map: a pale box in the view's
// top-left corner with the lines its owner supplies for one point, and a
// dashed pointer to the point. A click inside the box closes it.
#include <string>
#include <vector>

#include "logview/drive/gps_point_layer.h"

namespace zk::drive {

class TGPSBalloonLayer final : public map::TCustomMapLayer {
 public:
  explicit TGPSBalloonLayer(map::TBaseTileMap* AOwner) : TCustomMapLayer(AOwner) {}
  ~TGPSBalloonLayer() override;

  void Clear() override;
  PGPSPoint InfoPoint() const { return FInfoPoint; }
  // A different point repaints.
  void SetInfoPoint(PGPSPoint P);
  std::vector<std::string>& SL() { return FSL; }
  // Fills SL for the point (index 0, its screen position).
  TOnPointEvent OnPointInfo;
  // Where the box was last drawn (screen; right and bottom outside).
  const TRect& LastClipRect() const { return FLastClipRect; }

  void Draw(QImage& B, int Zoom, const TRect& ViewPort, const TRectF& ViewPortF) override;
  void MouseUp(map::TMouseButton Button, map::TShiftState Shift, int X, int Y, bool& Handled) override;

 private:
  PGPSPoint FInfoPoint = nullptr;
  std::vector<std::string> FSL;
  TRect FLastClipRect;
};

}  // namespace zk::drive
