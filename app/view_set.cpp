/*
 * Adopts, releases and frees the views of the shell's slots, keeping four per-slot arrays in step:
 * the view, its listener handle, its push target and its destroyed connection. Adopt fills all
 * four and hands the view its roles. forget empties them again, whether it is reached from Release
 * or from the view's destroyed signal. linkFeeds reruns after each change, so feeding tabs and
 * mini windows only point at views still in their slots. The fan-outs look up a slot's view by
 * role through dynamic_cast and do nothing when the slot is empty or the view lacks the role.
 */
#include "app/view_set.h"

#include <QString>

#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "data/signal/signal_store.h"
#include "ui/frames/form_life.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/sub_smdi_form.h"

namespace zk::app {

// context_ is the receiver of every destroyed connection, so Qt drops those connections once it is
// destroyed with the set.
TViewSet::TViewSet(TViewParts parts) : parts_(parts), context_(std::make_unique<QObject>()) {}

TViewSet::~TViewSet() {
  // Disconnecting first keeps a view destroyed later from calling forget on a set that no longer
  // exists.
  for (size_t i = 0; i < views_.size(); ++i) QObject::disconnect(destroyed_[i]);
}

void TViewSet::Adopt(TViewSlot slot, QWidget* view) {
  const auto i = static_cast<size_t>(slot);
  // Adopting the same view again keeps its registration. A different view makes the old one leave
  // the slot first; the old view loses its handle, push target and roles but is not deleted.
  if (views_[i] && views_[i] != view) Release(slot);
  views_[i] = view;
  if (!view) return;
  // The lambda captures the slot index rather than the view, so when a parent deletes the view,
  // forget clears exactly this slot.
  destroyed_[i] = QObject::connect(view, &QObject::destroyed, context_.get(), [this, i] { forget(i); });
  // Frame reads the slot, so it only works after views_[i] has been set above.
  if (auto* f = Frame(slot)) f->SetMainForm(parts_.mainForm);
  const TListenSpec spec = ListenSpecOf(slot);
  auto* listener = dynamic_cast<ui::IConnListener*>(view);
  // Only slots whose spec listens are registered, and only while there is a connection. A view
  // without the IConnListener role is still registered, with empty buffer sets, but is never told
  // its handle.
  if (spec.Listens() && parts_.listeners) {
    const TDestBufferSet buffers = listener ? listener->FirstDSPBuffers() : TDestBufferSet{};
    const TDestBufferSet stats = listener ? listener->FirstDSPStatBuffers() : TDestBufferSet{};
    handles_[i] = parts_.listeners->Register(view, spec, buffers, stats);
    if (listener) listener->SetListenerHandle(handles_[i]);
  }
  if (auto* d = dynamic_cast<ui::IDatabaseView*>(view)) d->SetDM(parts_.db);
  if (auto* l = dynamic_cast<ui::IImageListView*>(view)) l->SetImageLists(parts_.imageLists);
  if (auto* s = dynamic_cast<ui::ISignalStore*>(view)) s->SetSignalStore(parts_.store);
  if (auto* g = dynamic_cast<ui::IDebugSignals*>(view)) g->SetDebugSignals(parts_.debugSignals);
  // The target is stored even when it is null. The store only learns of it on the next
  // AddPushTargets call.
  targets_[i] = dynamic_cast<ISignalPushTarget*>(view);
  // linkFeeds runs last, so the feed links are made once the new view holds every other part.
  linkFeeds();
}

void TViewSet::linkFeeds() {
  if (auto* f = RoleOf<ui::IMPXDeviationFeed>(tbMPX))
    f->SetMPXDeviationView(RoleOf<ui::IMPXDeviationView>(smMPXCumul));
  ui::IStereoQualityView* sq = RoleOf<ui::IStereoQualityView>(smStereoQual);
  if (auto* f = RoleOf<ui::IStereoQualityFeed>(tbStereoQuality)) f->SetStereoQualityView(sq);
  if (sq) sq->SetStereoQualitySource(RoleOf<ui::IStereoQualitySource>(tbStereoQuality));
}

void TViewSet::AddPushTargets() {
  if (!parts_.store) return;
  // Every current target is removed before they are added again in kSignalPushOrder, so the
  // store's order follows that list rather than the order of adoption.
  for (ISignalPushTarget* t : targets_)
    if (t) parts_.store->RemovePushTarget(t);
  for (TViewSlot slot : kSignalPushOrder)
    if (ISignalPushTarget* t = targets_[static_cast<size_t>(slot)]) parts_.store->AddPushTarget(t);
}

void TViewSet::ReleaseDatabase() {
  // QPointer yields null for a destroyed view, and dynamic_cast of null is null, so empty slots
  // are skipped.
  for (const QPointer<QWidget>& v : views_)
    if (auto* d = dynamic_cast<ui::IDatabaseView*>(v.data())) d->SetDM(nullptr);
}

void TViewSet::forget(size_t i) {
  // No more messages for it, and its DSP requests are gone before it is.
  if (handles_[i] && parts_.listeners) parts_.listeners->Unregister(handles_[i]);
  handles_[i] = 0;
  if (targets_[i] && parts_.store) parts_.store->RemovePushTarget(targets_[i]);
  targets_[i] = nullptr;
  // This is needed when Release reaches here with the view still alive. Otherwise its later
  // destruction would clear a slot that may by then hold another view.
  QObject::disconnect(destroyed_[i]);
  views_[i] = nullptr;
  // A tab and the mini window it feeds never keep each other past either's end.
  linkFeeds();
}

void TViewSet::Release(TViewSlot slot) {
  const auto i = static_cast<size_t>(slot);
  // The view is read before forget, which clears views_[i].
  QWidget* w = views_[i];
  forget(i);
  if (!w) return;
  // These calls take back the parts Adopt handed out. The main form and the image lists stay with
  // the view.
  if (auto* l = dynamic_cast<ui::IConnListener*>(w)) l->SetListenerHandle(0);
  if (auto* d = dynamic_cast<ui::IDatabaseView*>(w)) d->SetDM(nullptr);
  if (auto* s = dynamic_cast<ui::ISignalStore*>(w)) s->SetSignalStore(nullptr);
  if (auto* g = dynamic_cast<ui::IDebugSignals*>(w)) g->SetDebugSignals(nullptr);
}

void TViewSet::Free(TViewSlot slot) {
  // The view is read before Release empties the slot.
  QWidget* w = View(slot);
  Release(slot);
  if (!w) return;
  // Sub forms go through ui::shutdown; any other widget is deleted directly.
  if (auto* f = dynamic_cast<ui::TZK2SubFormBase*>(w))
    ui::shutdown(f);
  else
    delete w;
}

ui::TZK2SubFormBase* TViewSet::Frame(TViewSlot slot) const {
  return dynamic_cast<ui::TZK2SubFormBase*>(View(slot));
}

// --- fan-outs ----------------------------------------------------------------------------

void TViewSet::AlertForm(TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) {
  if (auto* f = Frame(slot)) f->AlertForm(flags, resE, passive);
}

void TViewSet::CheckBSCommand(TViewSlot slot, const TBandScanInnerCommand& cmd) {
  if (auto* f = Frame(slot)) f->CheckBSCommand(cmd);
}

void TViewSet::CheckFFTCommand(TViewSlot slot, const TFFTInnerCommand& cmd) {
  if (auto* f = Frame(slot)) f->CheckFFTCommand(cmd);
}

void TViewSet::OnACRD(TViewSlot slot, const db::TACRDLOGRecord& row) {
  if (auto* s = RoleOf<ui::IWatermarkSink>(slot)) s->OnACRD(row);
}

void TViewSet::Do_RSQ(TViewSlot slot, const TZK2_RSQ& rsq, double ts) {
  if (auto* s = RoleOf<ui::IRSQSink>(slot)) s->Do_RSQ(rsq, ts);
}

void TViewSet::AddRDSData(TViewSlot slot, rds::TRDSDataCollector& collector) {
  if (auto* s = RoleOf<ui::IRDSSink>(slot)) s->AddRDSData(collector);
}

void TViewSet::AddGPSData(TViewSlot slot, TGPSDataCollector& collector) {
  if (auto* s = RoleOf<ui::IGPSSink>(slot)) s->AddGPSData(collector);
}

ListenerHandle TViewSet::ListenerOf(TViewSlot slot) {
  // A slot whose view is gone yields 0 whatever handle is stored.
  return View(slot) ? handles_[static_cast<size_t>(slot)] : 0;
}

void TViewSet::ClearSigBandScan() {
  if (parts_.models) parts_.models->ClearSigBandScan();
}

void TViewSet::SetSigBandScanHBounds(double minKHz, double maxKHz) {
  if (parts_.models) parts_.models->SetSigBandScanHBounds(minKHz, maxKHz);
}

void TViewSet::ClearSigFFT() {
  if (parts_.models) parts_.models->ClearSigFFT();
}

void TViewSet::SetSigFFTAveraging(int32_t average) {
  if (parts_.models) parts_.models->SetSigFFTAveraging(average);
}

void TViewSet::AddReplayGPS(TViewSlot slot, const replay::TRSGPS& fix) {
  if (auto* s = RoleOf<ui::IReplayGPSSink>(slot)) s->AddReplayGPS(fix);
}

void TViewSet::SetBandScanLatLon(const TGPSCoord& lat, const TGPSCoord& lon) {
  if (auto* s = RoleOf<ui::IPositionSink>(tbBandScan)) {
    s->SetLat(lat);
    s->SetLon(lon);
  }
}

void TViewSet::ClearRDSMini() {
  if (auto* m = RoleOf<ui::TZK2SubSMDIForm>(smRDS)) m->Clear();
}

void TViewSet::BlinkRecordButton() {
  if (auto* s = Strip()) s->BlinkRecordButton();
}

void TViewSet::SetReplayReader(replay::TReplayStreamReader* reader) {
  if (auto* s = Strip()) s->SetReplayReader(reader);
}

void TViewSet::SetReplayTrackBar(uint32_t index) {
  if (auto* s = Strip()) s->SetReplayTrackBar(index);
}

void TViewSet::SetReplayPositionLabel(const std::string& text) {
  if (auto* s = Strip()) s->SetReplayPositionLabel(QString::fromStdString(text));
}

void TViewSet::StopPlay() {
  if (auto* s = Strip()) s->StopPlay();
}

void TViewSet::PausePlay() {
  if (auto* s = Strip()) s->PausePlay();
}

void TViewSet::DoStopReplay() {
  if (auto* s = Strip()) s->DoStopReplay();
}

void TViewSet::SetTunerQuality(int32_t value) {
  if (auto* s = Strip()) s->SetQuality(value);
}

int32_t TViewSet::GetTunerStereo() {
  auto* s = Strip();
  // Without a strip, the last value given to SetTunerStereo answers, or 0 before any call.
  return s ? s->GetStereo() : tunerStereo_;
}

void TViewSet::SetTunerStereo(int32_t value) {
  tunerStereo_ = value;
  if (auto* s = Strip()) s->SetStereo(value);
}

}  // namespace zk::app
