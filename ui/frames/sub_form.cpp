/*
 * Implements the frame behaviour shared by tab views and mini windows. A frame finds its main
 * window by walking up its ancestors when none is given. AlertForm rebuilds the control
 * aggregator's list on every call and then switches all controls as one group. Options are kept as
 * unique keyed entries. DSP dispatch filters messages by sub-id, lets the stream reader walk the
 * payload, and routes each requested buffer to the sample hook or the statistics hook.
 */
#include "ui/frames/sub_form.h"

#include <QDebug>

#include "link/conn_messages.h"
#include "link/receiver_connection.h"

namespace zk::ui {

namespace {

// The search starts at the parent, so a widget that implements the interface itself is never
// returned.
ICustomZK2MainForm* mainFormOfAncestors(QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* m = dynamic_cast<ICustomZK2MainForm*>(p)) return m;
  return nullptr;
}

}  // namespace

TZK2SubFormBase::TZK2SubFormBase(QWidget* self, ICustomZK2MainForm* mainForm)
    : self_(self), mainForm_(mainForm ? mainForm : mainFormOfAncestors(self)) {
  // Through the virtual hook, so that a view's override hears of them.
  cag_.setOnUnknown([this](QObject* sender, bool enabled) { OnUnknownObject(sender, enabled); });
}

TZK2SubFormBase::~TZK2SubFormBase() = default;

int32_t TZK2SubFormBase::GetMinVisualTime() {
  // isVisible() is true only when the widget and all its ancestors are shown, so a view on a
  // hidden tab gets 5000 ms.
  return self_ && self_->isVisible() ? kVisibleMinVisualTimeMs : kHiddenMinVisualTimeMs;
}

void TZK2SubFormBase::AlertForm(TAlertFlagSet flags, int32_t& result, bool passive) {
  // Clearing and then collecting refiles every control from its current state, so nothing from the
  // previous alert carries over.
  cag_.Clear();
  cag_.CollectControls(self_, false);
  result = resE(flags);
  // Any other result leaves each control in the state it was collected with.
  if (result == 0) cag_.DisableAll();
  if (result == 1) cag_.EnableAll();
  if (!passive) cag_.UpdateControls();
}

// Each (target, kind) pair is kept only once; adding a pair that already exists overwrites its
// value. unique_ptr keeps the returned pointers valid while the vector grows.
TZK2SubFormOption* TZK2SubFormBase::AddOption(int32_t target, TDataOption opt, int32_t value) {
  TZK2SubFormOption* o = GetOption(target, opt);
  if (!o) {
    options_.push_back(std::make_unique<TZK2SubFormOption>());
    o = options_.back().get();
    o->Target = target;
    o->Option = opt;
  }
  o->Value = value;
  return o;
}

TZK2SubFormOption* TZK2SubFormBase::GetOption(int32_t target, TDataOption opt) const {
  for (const auto& o : options_)
    if (o->Target == target && o->Option == opt) return o.get();
  return nullptr;
}

void TZK2SubFormBase::DispatchDSPData(const TConnAMessage* msg, const TDestBufferSet& requested) {
  dispatch(msg, requested, kCustomDSPBuffers);
}

void TZK2SubFormBase::DispatchDSPStatData(const TConnAMessage* msg, const TDestBufferSet& requested) {
  dispatch(msg, requested, kCustomDSPStatBuffers);
}

void TZK2SubFormBase::dispatch(const TConnAMessage* msg, const TDestBufferSet& requested, int32_t subId) {
  // The sub-id has to match the entry point: a sub-id 2 message passed to DispatchDSPData is
  // ignored.
  if (!msg || msg->MsgType != TMessageType::mtCustom || msg->SubID != subId) return;
  // An empty payload delivers nothing, and it is not counted as a malformed stream.
  if (!msg->Data() || msg->DataSize() == 0) return;
  // One pointer captured, so the reader's callback fits std::function's own
  // storage: a dispatch allocates nothing.
  struct Target {
    TZK2SubFormBase* view;
    const TDestBufferSet* requested;
    // True only for sub-id 1; it tells the reader to expect sample bodies and sends buffers to
    // AddDSPData instead of AddDSPStatData.
    bool withSamples;
  } target{this, &requested, subId == kCustomDSPBuffers};
  // The reader checks the whole stream before it hands on the first buffer.
  const PostedStreamResult r =
      readPostedStream(msg->Data(), msg->DataSize(), target.withSamples, [t = &target](const TDataBuffer& h) {
        // Buffers whose destination is not in the requested set are skipped silently.
        if (!t->requested->test(h.Dest)) return;
        if (t->withSamples)
          t->view->AddDSPData(h);
        else
          t->view->AddDSPStatData(h);
      });
  // Post-increment: the warning is printed only when the count was zero before, so later bad
  // streams are only counted.
  if (!r.ok && badStreams_++ == 0)
    qWarning().noquote() << (self_ ? self_->objectName() : QString())
                         << "ignores a DSP message:" << QString::fromStdString(r.error);
}

TZK2SubForm::TZK2SubForm(QWidget* parent, ICustomZK2MainForm* mainForm)
    : QWidget(parent), TZK2SubFormBase(this, mainForm) {}

}  // namespace zk::ui
