#include "logview/map/map_layer.h"

namespace zk::map {

void TBaseMapLayer::SetOwner(TBaseTileMap* Value) {
  if (Value == FOwner) return;
  if (FOwner) FOwner->RemoveLayer(this);
  FOwner = Value;
  if (Value) Value->AddLayer(this);
}

TCustomMapLayer::TCustomMapLayer(TBaseTileMap* AOwner) {
  FOwner = AOwner;
  if (AOwner) AOwner->AddLayer(this);
}

TCustomMapLayer::~TCustomMapLayer() {
  // The base clearing only asks for a redraw; subclasses clear in their own
  // destructors (no virtual dispatch from here).
  TCustomMapLayer::Invalidate();
  if (FOwner) FOwner->RemoveLayer(this);
}

void TCustomMapLayer::Invalidate() {
  if (FInUpdateMode) {
    FMustInvalidate = true;
    return;
  }
  if (FOwner) FOwner->Invalidate();
  FMustInvalidate = false;
}

void TCustomMapLayer::BeginUpdate() {
  FInUpdateMode = true;
  FMustInvalidate = false;
}

void TCustomMapLayer::EndUpdate() {
  FInUpdateMode = false;
  if (FMustInvalidate) Invalidate();
}

}  // namespace zk::map
