/*
 * Keeps the drive-test points, owns each one, and derives from them the lists the map draws and
 * hit-tests. AddPoint copies a point in, converts its coordinates to degrees and records its time
 * range and the unique PI, frequency and ident values. ValidatePoints must then run before
 * drawing: it sorts by time, gives fixless points a neighbour's position, splits the points into
 * paths at time gaps, thins them by distance and rebuilds the valid and draw lists. Those lists,
 * the paths and the active and marked lists hold plain pointers into the owned points, so a point
 * must leave all of them before it is destroyed.
 */
#include "logview/drive/gps_point_layer.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "data/gps/gps_message.h"
#include "logview/map/projection.h"
#include "logview/map/tile_provider.h"

namespace zk::drive {

// Maps a point kind to the data-object kind it carries; unknown kinds return false and leave out
// untouched.
bool PointKindDataKind(int32_t kind, TGPSDataKind& out) {
  switch (kind) {
    case gpkFreq:
    case gpkPI:
      out = TGPSDataKind::Measurement;
      return true;
    case gpkBandScan:
      out = TGPSDataKind::BandScan;
      return true;
    case gpkAnalyzePI:
    case gpkAnalyzeAF:
      out = TGPSDataKind::Peak;
      return true;
    case gpkCampaignInfo:
      out = TGPSDataKind::Info;
      return true;
    case gpkFixLost:
    case gpkFreqNotFound:
    case gpkSwitchFromBandScan:
    case gpkSwitchFromAF:
    case gpkPILost:
    case gpkRFLow:
    case gpkManualStop:
    case gpkAutoStop:
    case gpkUnexpectedStop:
    case gpkResume:
      out = TGPSDataKind::Event;
      return true;
    default:
      return false;
  }
}

// Copies member by member; a member left out of this list would be default-initialised rather than
// copied.
TGPSPoint::TGPSPoint(const TGPSPoint& o)
    : DT(o.DT),
      Lat(o.Lat),
      Lon(o.Lon),
      GPSFix(o.GPSFix),
      Speed(o.Speed),
      Alt(o.Alt),
      Accuracy(o.Accuracy),
      PI(o.PI),
      Freq(o.Freq),
      Chan(o.Chan),
      Ident(o.Ident),
      Observe(o.Observe),
      CfgReflevel(o.CfgReflevel),
      CfgBuffering(o.CfgBuffering),
      PointType(o.PointType),
      ValidateCondition(o.ValidateCondition),
      Visible(o.Visible),
      CacheZoom(o.CacheZoom),
      CachePoint(o.CachePoint),
      LatD(o.LatD),
      LonD(o.LonD) {}

// --- TPathCollector ---

void TPathCollector::Clean() {
  // Run after ValidatePoints empties paths whose lone point was dropped.
  std::erase_if(FPaths, [](const std::unique_ptr<TPointList>& p) { return p->empty(); });
}

// The path lives on the heap, so the returned pointer stays valid as more paths are added, until
// Clear or Clean.
TPointList* TPathCollector::AddPath() {
  FPaths.push_back(std::make_unique<TPointList>());
  return FPaths.back().get();
}

// Removes only the first occurrence of P in each path.
void TPathCollector::DelPoint(PGPSPoint P) {
  for (auto& path : FPaths)
    if (auto it = std::find(path->begin(), path->end(), P); it != path->end()) path->erase(it);
}

const TPointList* TPathCollector::GetPath(int index) const {
  return index >= 0 && index < PathCount() ? FPaths[size_t(index)].get() : nullptr;
}

// --- TGPSPointLayer ---

namespace {

// An all-NaN rectangle marks an extent not yet known or of an empty list.
constexpr double kNaNRect = std::numeric_limits<double>::quiet_NaN();

// Date-times at millisecond resolution: times within one millisecond are equal.
int64_t TimeKey(DateTime dt) { return DateTimeToLinearMs(dt); }

}  // namespace

TGPSPointLayer::TGPSPointLayer(map::TBaseTileMap* AOwner) : TCustomMapLayer(AOwner) {
  FMinMax = FMinMaxV = {kNaNRect, kNaNRect, kNaNRect, kNaNRect};
}

TGPSPointLayer::~TGPSPointLayer() {
  // Leave the map first so that clearing asks nothing of it.
  if (FOwner) {
    FOwner->RemoveLayer(this);
    FOwner = nullptr;
  }
  // Points are cleared only after the layer is unregistered.
  ClearPoints();
}

// The pointer lists go before FPoints, which owns the points they refer to; FValidated false
// forces the next ValidatePoints to rebuild.
void TGPSPointLayer::ClearPoints() {
  FActivePoints.clear();
  FMarkedPoints.clear();
  FValidPoints.clear();
  FDrawPoints.clear();
  FPaths.Clear();
  FPoints.clear();
  FUniquePI.clear();
  FUniquePIChan.clear();
  FUniquePIFR.clear();
  FUniqueFR.clear();
  FUniqueFRChan.clear();
  FUniqueFRPI.clear();
  FUniqueIdent.clear();
  FMaxTime = FMinTime = 0;
  FValidated = false;
  FSorted = false;
  FLast_minTime = -1;
  FLast_minDistance = -1.0;
  FLast_maxAccuracy = -1.0;
  FLast_Refine = false;
  FLast_PointsCount = 0;
  FMinMax = FMinMaxV = {kNaNRect, kNaNRect, kNaNRect, kNaNRect};
}

void TGPSPointLayer::Clear() {
  ClearPoints();
  TCustomMapLayer::Clear();
}

// CacheZoom -1 forces a projection on the first WorldPixel call; the returned pointer stays valid
// until the point is discarded or cleared, since the point is held by unique_ptr.
PGPSPoint TGPSPointLayer::AddPoint(const TGPSPoint& P, TPointUniqueKind PUK) {
  auto stored = std::make_unique<TGPSPoint>(P);
  TGPSPoint& p = *stored;
  p.LatD = GPSCoordToDeg(p.Lat);
  p.LonD = GPSCoordToDeg(p.Lon);
  p.ValidateCondition = TValidateConfition::vcNone;
  p.Visible = false;
  p.CacheZoom = -1;
  if (FPoints.empty()) {
    FMinTime = FMaxTime = p.DT;
  } else {
    FMinTime = std::min(FMinTime, p.DT);
    FMaxTime = std::max(FMaxTime, p.DT);
  }
  FPoints.push_back(std::move(stored));
  FValidated = false;
  FSorted = false;
  // The first point with a given PI records its channel and an empty frequency list at the same
  // index of the parallel vectors; later points with that PI add nothing here.
  if (PUK == TPointUniqueKind::pukPI) {
    if (std::find(FUniquePI.begin(), FUniquePI.end(), p.PI) == FUniquePI.end()) {
      FUniquePI.push_back(p.PI);
      FUniquePIChan.push_back(p.Chan);
      FUniquePIFR.emplace_back();
    }
  } else if (PUK == TPointUniqueKind::pukFR) {
    if (std::find(FUniqueFR.begin(), FUniqueFR.end(), p.Freq) == FUniqueFR.end()) {
      FUniqueFR.push_back(p.Freq);
      FUniqueFRChan.push_back(p.Chan);
      FUniqueFRPI.emplace_back();
    }
  }
  // Insertion at the lower bound keeps FUniqueIdent sorted and free of duplicates.
  if (auto it = std::lower_bound(FUniqueIdent.begin(), FUniqueIdent.end(), p.Ident);
      it == FUniqueIdent.end() || *it != p.Ident)
    FUniqueIdent.insert(it, p.Ident);
  return &p;
}

// Adds the point's frequency to its PI's list (or its PI to its frequency's list) once; a key
// AddPoint never recorded is ignored.
void TGPSPointLayer::UpdatePIFR(PGPSPoint P, TPointUniqueKind PUK) {
  if (!P) return;
  auto add = [](const std::vector<int32_t>& keys, std::vector<std::vector<int32_t>>& lists, int32_t key,
                int32_t value) {
    const auto it = std::find(keys.begin(), keys.end(), key);
    if (it == keys.end()) return;
    auto& list = lists[size_t(it - keys.begin())];
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  };
  if (PUK == TPointUniqueKind::pukPI) add(FUniquePI, FUniquePIFR, P->PI, P->Freq);
  if (PUK == TPointUniqueKind::pukFR) add(FUniqueFR, FUniqueFRPI, P->Freq, P->PI);
}

// Nearest in list order, not distance: the first later point with GPSFix above 1, otherwise the
// closest earlier one, otherwise null.
PGPSPoint TGPSPointLayer::FindNearestCoord(PGPSPoint P) const {
  const auto it = std::find_if(FPoints.begin(), FPoints.end(), [&](const auto& q) { return q.get() == P; });
  if (it == FPoints.end()) return nullptr;
  for (auto n = it + 1; n != FPoints.end(); ++n)
    if ((*n)->GPSFix > 1) return n->get();
  for (auto b = it; b != FPoints.begin();) {
    --b;
    if ((*b)->GPSFix > 1) return b->get();
  }
  return nullptr;
}

void TGPSPointLayer::DiscardPoint(PGPSPoint P) {
  // Destroys the point; the caller must have removed it from every pointer list first.
  std::erase_if(FPoints, [&](const auto& q) { return q.get() == P; });
}

TRectF TGPSPointLayer::ExtentOf(const TPointList& list) const {
  if (list.empty()) return {kNaNRect, kNaNRect, kNaNRect, kNaNRect};
  double l = list.front()->LonD, r = l, t = list.front()->LatD, b = t;
  for (PGPSPoint p : list) {
    l = std::min(l, p->LonD);
    r = std::max(r, p->LonD);
    t = std::min(t, p->LatD);
    b = std::max(b, p->LatD);
  }
  // Left and right are the longitude bounds, top and bottom the latitude minimum and maximum, each
  // rounded through float.
  return {double(float(l)), double(float(t)), double(float(r)), double(float(b))};
}

TRectF TGPSPointLayer::GetPointMinMax(bool Valid) {
  // Once validated the cached extents are returned; otherwise the requested one is recomputed and
  // stored.
  if (FValidated) return Valid ? FMinMaxV : FMinMax;
  if (Valid) return FMinMaxV = ExtentOf(FValidPoints);
  TPointList all;
  all.reserve(FPoints.size());
  for (const auto& p : FPoints) all.push_back(p.get());
  return FMinMax = ExtentOf(all);
}

void TGPSPointLayer::BuildDrawList() {
  FDrawPoints = FValidPoints;
  std::vector<std::pair<double, PGPSPoint>> keyed;
  keyed.reserve(FDrawPoints.size());
  for (PGPSPoint p : FDrawPoints) {
    double v = kNaN;
    // A point stays NaN when no handler is set or the handler leaves v alone; values 3, NaN, 1
    // come out as NaN, 1, 3.
    if (OnGetPointValue) OnGetPointValue(this, p, v);
    keyed.emplace_back(v, p);
  }
  // NaN first (underneath), then ascending, so higher values land on top; a
  // stable sort keeps the time order among equals.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const bool an = std::isnan(a.first), bn = std::isnan(b.first);
    // NaN sorts below every number and two NaNs compare equal, which keeps the comparison a strict
    // weak order.
    if (an || bn) return an && !bn;
    return a.first < b.first;
  });
  for (size_t i = 0; i < keyed.size(); ++i) FDrawPoints[i] = keyed[i].second;
}

void TGPSPointLayer::ValidatePoints(int32_t minTime, double minDistance, double maxAccuracy, bool Refine) {
  if (!FSorted) {
    // Times within the same millisecond keep their insertion order.
    std::stable_sort(FPoints.begin(), FPoints.end(),
                     [](const auto& a, const auto& b) { return TimeKey(a->DT) < TimeKey(b->DT); });
    FSorted = true;
    FValidated = false;
    std::vector<PGPSPoint> orphans;
    for (const auto& p : FPoints) {
      // Points with a fix of 2 or more keep their position; the others copy a neighbour's and drop
      // their cached projection.
      if (p->GPSFix >= 2) continue;
      if (PGPSPoint n = FindNearestCoord(p.get())) {
        p->Lat = n->Lat;
        p->Lon = n->Lon;
        p->LatD = n->LatD;
        p->LonD = n->LonD;
        p->CacheZoom = -1;
      } else {
        orphans.push_back(p.get());
      }
    }
    // Orphans leave the active and marked lists before they are destroyed, so no dangling pointer
    // remains there.
    for (PGPSPoint p : orphans) {
      std::erase(FActivePoints, p);
      std::erase(FMarkedPoints, p);
      DiscardPoint(p);
    }
  }
  // Runs on every call for each consecutive pair, the first with a null predecessor.
  if (OnPreValidate) {
    PGPSPoint prev = nullptr;
    for (const auto& p : FPoints) {
      OnPreValidate(this, prev, p.get());
      prev = p.get();
    }
  }
  // The thresholds count as a change only while Refine is on; the stored parameters are updated
  // only on this path.
  if (FValidated) {
    const bool changed = Refine != FLast_Refine ||
                         (Refine && (minTime != FLast_minTime || minDistance != FLast_minDistance ||
                                     maxAccuracy != FLast_maxAccuracy)) ||
                         PointCount() != FLast_PointsCount;
    FLast_Refine = Refine;
    FLast_minTime = minTime;
    FLast_minDistance = minDistance;
    FLast_maxAccuracy = maxAccuracy;
    FLast_PointsCount = PointCount();
    if (!changed) return;
  }
  FValidated = false;
  (void)GetPointMinMax(false);
  FPaths.Clear();
  FValidPoints.clear();
  FValidPoints.reserve(FPoints.size());
  for (const auto& p : FPoints) FValidPoints.push_back(p.get());

  if (Refine && !FValidPoints.empty()) {
    TPointList* path = FPaths.AddPath();
    path->push_back(FValidPoints.front());
    for (size_t i = 1; i < FValidPoints.size(); ++i) {
      PGPSPoint p = FValidPoints[i];
      // A path breaks where the time step exceeds minTime milliseconds and the point has no
      // validate condition; with minTime 5000, times 0, 2000 and 9000 give paths [0, 2000] and
      // [9000].
      if (TimeKey(p->DT) - TimeKey(FValidPoints[i - 1]->DT) > minTime &&
          p->ValidateCondition == TValidateConfition::vcNone)
        path = FPaths.AddPath();
      path->push_back(p);
    }
    std::unordered_set<PGPSPoint> removed;
    const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
    // Thinning needs a projection; fixless points are skipped, flagged points are kept without
    // moving the reference. With minDistance 10 and points 4, 8 and 12 from the reference, 4 and 8
    // go unless OnDelPoint vetoes, and 12 becomes the new reference.
    if (provider && provider->CMPJ()) {
      const map::TCustomMapProjection& pj = *provider->CMPJ();
      PGPSPoint ref = nullptr;
      for (PGPSPoint& entry : FValidPoints) {
        PGPSPoint p = entry;
        if (p->GPSFix < 2) continue;
        if (!ref) {
          ref = p;
          continue;
        }
        if (p->ValidateCondition != TValidateConfition::vcNone) continue;
        if (pj.DistanceBetween(ref->LonD, ref->LatD, p->LonD, p->LatD) < minDistance) {
          bool canDel = true;
          if (OnDelPoint) OnDelPoint(this, p, canDel);
          if (canDel) {
            removed.insert(p);
            // The entry is nulled, not erased, so the loop's iteration stays valid; the nulls are
            // erased below.
            entry = nullptr;
          }
        } else {
          ref = p;
        }
      }
    }
    // Each point sits in one path once, so one pass per path removes them.
    for (int i = 0; i < FPaths.PathCount(); ++i) {
      auto* pl = const_cast<TPointList*>(FPaths.GetPath(i));
      if (!removed.empty()) std::erase_if(*pl, [&](PGPSPoint p) { return removed.count(p) != 0; });
      // A path left with one point cannot form a line, so it is emptied and that point leaves the
      // valid list.
      if (pl->size() == 1) {
        PGPSPoint lone = pl->front();
        pl->clear();
        std::replace(FValidPoints.begin(), FValidPoints.end(), lone, PGPSPoint(nullptr));
      }
    }
    FPaths.Clean();
    std::erase(FValidPoints, nullptr);
    std::stable_sort(FValidPoints.begin(), FValidPoints.end(),
                     [](PGPSPoint a, PGPSPoint b) { return TimeKey(a->DT) < TimeKey(b->DT); });
  } else if (!Refine) {
    *FPaths.AddPath() = FValidPoints;
  }
  // Only after the valid list is final are the extent, the flag, the draw list and the repaint
  // updated.
  FMinMaxV = ExtentOf(FValidPoints);
  FValidated = true;
  BuildDrawList();
  Invalidate();
}

map::TPointF TGPSPointLayer::WorldPixel(TGPSPoint& P, int Zoom) const {
  if (P.CacheZoom != Zoom) {
    const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
    // A missing projection returns NaN without caching, so a later call retries.
    if (!provider || !provider->CMPJ()) return {kNaN, kNaN};
    P.CachePoint = provider->CMPJ()->fromLatLngToPoint(P.LatD, P.LonD, Zoom);
    P.CacheZoom = Zoom;
  }
  return P.CachePoint;
}

TPointList TGPSPointLayer::FindNearestPoints(double lat, double lon, int epsilon) const {
  TPointList out;
  const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
  if (!provider || !provider->CMPJ()) return out;
  const int zoom = FOwner->Zoom();
  const map::TPointF at = provider->CMPJ()->fromLatLngToPoint(lat, lon, zoom);
  for (PGPSPoint p : FValidPoints) {
    if (!p->Visible) continue;
    const map::TPointF w = WorldPixel(*p, zoom);
    // A square of plus or minus epsilon world pixels at the map's current zoom, over visible valid
    // points only, in valid-list order.
    if (std::fabs(w.X - at.X) <= epsilon && std::fabs(w.Y - at.Y) <= epsilon) out.push_back(p);
  }
  return out;
}

bool TGPSPointLayer::isActive(PGPSPoint P) const {
  return std::find(FActivePoints.begin(), FActivePoints.end(), P) != FActivePoints.end();
}
bool TGPSPointLayer::isMarked(PGPSPoint P) const {
  return std::find(FMarkedPoints.begin(), FMarkedPoints.end(), P) != FMarkedPoints.end();
}
bool TGPSPointLayer::isValid(PGPSPoint P) const {
  return std::find(FValidPoints.begin(), FValidPoints.end(), P) != FValidPoints.end();
}

PGPSPoint TGPSPointLayer::NextVPoint(PGPSPoint P) const {
  auto it = std::find(FValidPoints.begin(), FValidPoints.end(), P);
  // P itself comes back when it is not valid or no visible point follows, so callers detect the
  // end by comparing.
  if (it == FValidPoints.end()) return P;
  for (++it; it != FValidPoints.end(); ++it)
    if ((*it)->Visible) return *it;
  return P;
}

PGPSPoint TGPSPointLayer::PrevVPoint(PGPSPoint P) const {
  auto it = std::find(FValidPoints.begin(), FValidPoints.end(), P);
  if (it == FValidPoints.end()) return P;
  while (it != FValidPoints.begin()) {
    --it;
    if ((*it)->Visible) return *it;
  }
  return P;
}

void TGPSPointLayer::AddDrawOrder(int32_t DRO) {
  // Kinds are drawn in the order added, later ones on top; duplicates are ignored.
  if (std::find(FDrawOrder.begin(), FDrawOrder.end(), DRO) == FDrawOrder.end()) FDrawOrder.push_back(DRO);
}

PGPSPoint TGPSPointLayer::GetPoint(int index) const {
  return index >= 0 && index < PointCount() ? FPoints[size_t(index)].get() : nullptr;
}
PGPSPoint TGPSPointLayer::GetVPoint(int index) const {
  return index >= 0 && index < VPointCount() ? FValidPoints[size_t(index)] : nullptr;
}
PGPSPoint TGPSPointLayer::GetDPoint(int index) const {
  return index >= 0 && index < DPointCount() ? FDrawPoints[size_t(index)] : nullptr;
}
void TGPSPointLayer::SetVPoint(int index, PGPSPoint Value) {
  // Writes the pointer as given; an out-of-range index is ignored.
  if (index >= 0 && index < VPointCount()) FValidPoints[size_t(index)] = Value;
}

namespace {
template <class T, class V>
V At(const std::vector<T>& v, int index, V none) {
  return index >= 0 && size_t(index) < v.size() ? V(v[size_t(index)]) : none;
}
const std::vector<int32_t>* ListOf(const std::vector<int32_t>& keys,
                                   const std::vector<std::vector<int32_t>>& lists, int32_t key) {
  const auto it = std::find(keys.begin(), keys.end(), key);
  // The key's position in keys indexes the parallel list.
  return it == keys.end() ? nullptr : &lists[size_t(it - keys.begin())];
}
}  // namespace

int32_t TGPSPointLayer::GetUPI(int index) const { return At(FUniquePI, index, int32_t(0)); }
int32_t TGPSPointLayer::GetUFR(int index) const { return At(FUniqueFR, index, int32_t(0)); }
std::string TGPSPointLayer::GetUPIC(int index) const { return At(FUniquePIChan, index, std::string()); }
std::string TGPSPointLayer::GetUFRC(int index) const { return At(FUniqueFRChan, index, std::string()); }
std::string TGPSPointLayer::GetUID(int index) const { return At(FUniqueIdent, index, std::string()); }
const std::vector<int32_t>* TGPSPointLayer::GetUPIFR(int32_t PI) const {
  return ListOf(FUniquePI, FUniquePIFR, PI);
}
const std::vector<int32_t>* TGPSPointLayer::GetUFRPI(int32_t Freq) const {
  return ListOf(FUniqueFR, FUniqueFRPI, Freq);
}

void TGPSPointLayer::SetDrawPaths(bool v) {
  if (v == FDrawPaths) return;
  FDrawPaths = v;
  Invalidate();
}

void TGPSPointLayer::SetPathColor(TColor v) {
  if (v == FPathColor) return;
  FPathColor = v;
  Invalidate();
}

// --- mouse ---

bool TGPSPointLayer::PlaceUnderMouse(int X, int Y, map::TPointF& LL) const {
  const map::TCustomTileProvider* provider = FOwner ? FOwner->TileProvider() : nullptr;
  if (!provider || !provider->CMPJ()) return false;
  const map::TPointF off = FOwner->VPOffset();
  // Mouse coordinates are view-relative, so adding the view offset gives world pixels; LL.X is
  // longitude and LL.Y latitude.
  LL = provider->CMPJ()->fromPointToLatLng(map::TPointF{off.X + X, off.Y + Y}, FOwner->Zoom());
  return true;
}

void TGPSPointLayer::MarkAt(int X, int Y) {
  map::TPointF ll;
  if (!PlaceUnderMouse(X, Y, ll)) return;
  TPointList hit = FindNearestPoints(ll.Y, ll.X, 5);
  // A miss leaves the existing marks untouched.
  if (hit.empty()) return;
  FMarkedPoints = std::move(hit);
  Invalidate();
}

void TGPSPointLayer::MouseDown(map::TMouseButton Button, map::TShiftState Shift, int X, int Y,
                               bool& Handled) {
  TCustomMapLayer::MouseDown(Button, Shift, X, Y, Handled);
  if (Handled) return;
  // Marks on a left press, or on any press while the left button is held.
  if (Button == map::TMouseButton::mbLeft || (Shift & map::ssLeft)) MarkAt(X, Y);
}

void TGPSPointLayer::MouseUp(map::TMouseButton Button, map::TShiftState Shift, int X, int Y, bool& Handled) {
  TCustomMapLayer::MouseUp(Button, Shift, X, Y, Handled);
}

void TGPSPointLayer::MouseMove(map::TShiftState Shift, int X, int Y, bool& Handled) {
  TCustomMapLayer::MouseMove(Shift, X, Y, Handled);
  if (Handled) return;
  map::TPointF ll;
  if (!PlaceUnderMouse(X, Y, ll)) return;
  // The active list is replaced on every move, emptied when nothing is near, and the layer
  // repaints each time.
  FActivePoints = FindNearestPoints(ll.Y, ll.X, 5);
  Invalidate();
}

void TGPSPointLayer::MouseDblClick(int X, int Y, bool& Handled) {
  TCustomMapLayer::MouseDblClick(X, Y, Handled);
  if (Handled) return;
  // A double click marks whatever the button.
  MarkAt(X, Y);
}

}  // namespace zk::drive
