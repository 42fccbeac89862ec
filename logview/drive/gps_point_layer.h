#pragma once
// The drive-test layer of the map: it owns the campaign-log points, keeps
// the distinct PI codes, frequencies and campaign identifiers seen, turns
// the points into time-ordered paths (split at time gaps and thinned by
// distance when refined), draws paths, gaps and points, and reports which
// points lie under the mouse.
//
// Threads: layers change and draw only on the GUI thread (the map engine
// draws there), so they hold no locks.
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/gps/gps_records.h"
#include "logview/drive/gps_data.h"
#include "logview/map/map_layer.h"
#include "logview/map/map_types.h"

namespace zk::drive {

using map::TRect;
using map::TRectF;

// A screen position.
struct TPoint {
  int64_t X = 0;
  int64_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

enum class TValidateConfition { vcNone, vcKeepWithNext };
enum class TPointUniqueKind { pukNone, pukPI, pukFR };

// GPS point kinds: 1 and 2 are measurements, the rest events.
enum TGPSPointKind : int32_t {
  gpkFreq = 1,
  gpkPI = 2,
  gpkBandScan = 3,
  gpkAnalyzePI = 4,
  gpkAnalyzeAF = 5,
  gpkFixLost = 6,
  gpkFreqNotFound = 7,
  gpkSwitchFromBandScan = 8,
  gpkSwitchFromAF = 9,
  gpkPILost = 10,
  gpkRFLow = 11,
  gpkCampaignInfo = 12,
  gpkManualStop = 100,
  gpkAutoStop = 101,
  gpkUnexpectedStop = 102,
  gpkResume = 103,
};
// The data object each kind carries; false for a kind not in the table.
bool PointKindDataKind(int32_t kind, TGPSDataKind& out);
inline bool IsMeasurementKind(int32_t kind) { return kind == gpkFreq || kind == gpkPI; }

// One campaign-log entry placed on the map.
struct TGPSPoint {
  DateTime DT = 0;
  TGPSCoord Lat;
  TGPSCoord Lon;
  int32_t GPSFix = 0;      // below 2: no fix
  double Speed = kNaN;     // knots
  double Alt = kNaN;       // m
  double Accuracy = kNaN;  // m
  int32_t PI = -1;
  int32_t Freq = -1;  // kHz
  std::string Chan;   // UTF-8, at most 32 characters
  std::string Ident;  // UTF-8, at most 32 characters
  int32_t Observe = 0;
  double CfgReflevel = 0;
  int32_t CfgBuffering = 0;
  int32_t PointType = 0;
  TValidateConfition ValidateCondition = TValidateConfition::vcNone;
  bool Visible = false;
  int32_t CacheZoom = -1;
  map::TPointF CachePoint;
  double LatD = 0;
  double LonD = 0;
  std::unique_ptr<TCustomGPSDataObject> Data;

  TGPSPoint() = default;
  // Copies every field but the data object, which only its point owns.
  TGPSPoint(const TGPSPoint& o);
  TGPSPoint& operator=(const TGPSPoint&) = delete;
};

class TGPSPointLayer;

using TOnPointEvent =
    std::function<void(map::TCustomMapLayer* Sender, PGPSPoint PT, int PIdx, TPoint PPos, QImage& B)>;
using TOnPointValueEvent = std::function<void(TGPSPointLayer* Sender, PGPSPoint PT, double& Value)>;
using TOnPreValidate = std::function<void(TGPSPointLayer* Sender, PGPSPoint PTPrev, PGPSPoint PT)>;
using TOnDelPoint = std::function<void(TGPSPointLayer* Sender, PGPSPoint PT, bool& canDel)>;

using TPointList = std::vector<PGPSPoint>;

class TPathCollector {
 public:
  void Clear() { FPaths.clear(); }
  // Drops the empty paths.
  void Clean();
  TPointList* AddPath();
  // Removes the first occurrence of P from every path.
  void DelPoint(PGPSPoint P);
  // Null outside the range.
  const TPointList* GetPath(int index) const;
  int PathCount() const { return int(FPaths.size()); }

 private:
  std::vector<std::unique_ptr<TPointList>> FPaths;
};

class TGPSPointLayer final : public map::TCustomMapLayer {
 public:
  explicit TGPSPointLayer(map::TBaseTileMap* AOwner);
  ~TGPSPointLayer() override;

  void Clear() override;
  // Stores a copy of P (its data object is not copied; give the stored point
  // its own) and feeds the distinct lists PUK names.
  PGPSPoint AddPoint(const TGPSPoint& P, TPointUniqueKind PUK);
  void UpdatePIFR(PGPSPoint P, TPointUniqueKind PUK);
  // minTime in ms, minDistance in m; maxAccuracy only takes part in the
  // test whether anything changed.
  void ValidatePoints(int32_t minTime, double minDistance, double maxAccuracy, bool Refine);

  // Left/Right the smallest/largest longitude, Top/Bottom the smallest/
  // largest latitude (single precision); NaN without points.
  TRectF GetPointMinMax(bool Valid);
  PGPSPoint FindNearestCoord(PGPSPoint P) const;
  // Valid visible points within epsilon pixels (a square) of the place at
  // the map's zoom, in valid order; empty without an active provider.
  TPointList FindNearestPoints(double lat, double lon, int epsilon) const;
  bool isActive(PGPSPoint P) const;
  bool isMarked(PGPSPoint P) const;
  bool isValid(PGPSPoint P) const;
  PGPSPoint NextVPoint(PGPSPoint P) const;
  PGPSPoint PrevVPoint(PGPSPoint P) const;
  void AddDrawOrder(int32_t DRO);

  PGPSPoint GetPoint(int index) const;
  PGPSPoint GetVPoint(int index) const;
  PGPSPoint GetDPoint(int index) const;
  void SetVPoint(int index, PGPSPoint Value);
  int32_t GetUPI(int index) const;
  int32_t GetUFR(int index) const;
  std::string GetUPIC(int index) const;
  std::string GetUFRC(int index) const;
  std::string GetUID(int index) const;
  const std::vector<int32_t>* GetUPIFR(int32_t PI) const;
  const std::vector<int32_t>* GetUFRPI(int32_t Freq) const;

  int PointCount() const { return int(FPoints.size()); }
  int VPointCount() const { return int(FValidPoints.size()); }
  int DPointCount() const { return int(FDrawPoints.size()); }
  int UniquePICount() const { return int(FUniquePI.size()); }
  int UniqueFRCount() const { return int(FUniqueFR.size()); }
  int UniqueIDCount() const { return int(FUniqueIdent.size()); }
  const TPointList& ActivePoints() const { return FActivePoints; }
  const TPointList& MarkedPoints() const { return FMarkedPoints; }
  void SetActivePoints(TPointList v) { FActivePoints = std::move(v); }
  void SetMarkedPoints(TPointList v) { FMarkedPoints = std::move(v); }
  bool Validated() const { return FValidated; }
  const TPathCollector& Paths() const { return FPaths; }
  DateTime MaxTime() const { return FMaxTime; }
  DateTime MinTime() const { return FMinTime; }
  bool ValidData() const { return !FValidPoints.empty(); }

  bool DrawPaths() const { return FDrawPaths; }
  void SetDrawPaths(bool v);
  TColor PathColor() const { return FPathColor; }
  void SetPathColor(TColor v);
  TOnDelPoint OnDelPoint;
  TOnPreValidate OnPreValidate;
  TOnPointEvent OnDrawPoint;
  TOnPointValueEvent OnGetPointValue;

  void Draw(QImage& B, int Zoom, const TRect& ViewPort, const TRectF& ViewPortF) override;
  void MouseDown(map::TMouseButton Button, map::TShiftState Shift, int X, int Y, bool& Handled) override;
  void MouseUp(map::TMouseButton Button, map::TShiftState Shift, int X, int Y, bool& Handled) override;
  void MouseMove(map::TShiftState Shift, int X, int Y, bool& Handled) override;
  void MouseDblClick(int X, int Y, bool& Handled) override;

  // The world pixel of a point at Zoom, cached in the point per zoom.
  map::TPointF WorldPixel(TGPSPoint& P, int Zoom) const;

 private:
  void ClearPoints();
  void DiscardPoint(PGPSPoint P);
  TRectF ExtentOf(const TPointList& list) const;
  void BuildDrawList();
  // The place under the mouse as (lon, lat); false without a provider.
  bool PlaceUnderMouse(int X, int Y, map::TPointF& LL) const;
  void MarkAt(int X, int Y);
  void DrawNoPoints(QImage& B, const TRect& ViewPort);
  void DrawPathsAndGaps(QImage& B, int Zoom);

  std::vector<std::unique_ptr<TGPSPoint>> FPoints;
  TPointList FValidPoints;
  bool FValidated = false;
  bool FSorted = false;
  TPathCollector FPaths;
  std::vector<int32_t> FUniquePI;
  std::vector<std::string> FUniquePIChan;
  std::vector<std::vector<int32_t>> FUniquePIFR;
  std::vector<int32_t> FUniqueFR;
  std::vector<std::string> FUniqueFRChan;
  std::vector<std::vector<int32_t>> FUniqueFRPI;
  std::vector<std::string> FUniqueIdent;  // sorted
  DateTime FMaxTime = 0;
  DateTime FMinTime = 0;
  TRectF FMinMax;
  TRectF FMinMaxV;
  TPointList FActivePoints;
  TPointList FMarkedPoints;
  bool FDrawPaths = true;
  TColor FPathColor = 0x0000FF;
  std::vector<int32_t> FDrawOrder;
  TPointList FDrawPoints;
  int32_t FLast_minTime = -1;
  double FLast_minDistance = -1.0;
  double FLast_maxAccuracy = -1.0;
  bool FLast_Refine = false;
  int FLast_PointsCount = 0;
};

}  // namespace zk::drive
