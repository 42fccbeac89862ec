/*
 * Builds the simulated receiver chain with this host as its shell's view target, then wires the
 * view set to the host, its listener registry, the database, image lists, store and models. Chain
 * messages reach registered views as connection events sent synchronously, and the shell's
 * broadcasts reach them through the view set, which this host also records. The expected order is
 * construct, Host the views, Start, RunFor, Stop; the destructor stops the chain and releases
 * every slot.
 */
#include "tab_host.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include "app/print_command.h"
#include "core/datetime.h"
#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"

namespace zk::test {

// The chain's listeners for the hosted views: a message reaches its view as
// the program's event poster would deliver it (a connection event through the
// view's event handler); the chain releases the record afterwards.
class TabHost::Listeners final : public app::IViewListeners {
 public:
  explicit Listeners(THostChain& chain) : chain_(chain) {}
  ListenerHandle Register(QWidget* view, const app::TListenSpec& spec, const TDestBufferSet& buffers,
                          const TDestBufferSet& stats) override {
    // Handles start at 100 and rise by one per registration; none is reused.
    const ListenerHandle h = next_++;
    // If the view is destroyed later, the guard turns null and the callback skips the message
    // instead of sending to a dead widget.
    QPointer<QWidget> target(view);
    const void* conn = &chain_.Conn();
    chain_.AddView(h, spec, buffers, stats, [target, conn](const TConnAMessage& m) {
      if (!target) return;
      // sendEvent returns only after the view has handled the event, so the borrowed record is
      // still alive throughout the handler.
      TConnEvent ev(ConnMessageNumber(m.MsgType), conn, &m, TConnEvent::Borrowed{});
      QCoreApplication::sendEvent(target, &ev);
    });
    return h;
  }
  void Unregister(ListenerHandle h) override { chain_.RemoveView(h); }

 private:
  THostChain& chain_;
  ListenerHandle next_ = 100;
};

namespace {
// Audio is off, the shell's views point at this host, and a zero start date-time becomes
// kBaseDateTime.
THostChainOptions withHost(THostChainOptions o, TabHost* host) {
  o.PlayAudio = false;
  o.Shell.Views = host;
  if (o.StartDateTime == 0) o.StartDateTime = TabHost::kBaseDateTime;
  return o;
}
}  // namespace

TabHost::TabHost(THostChainOptions options) {
  setObjectName("TabHost");
  imageLists_.Fill();
  // Read before the options are moved into the chain.
  db::ICustomDataBaseModule* db = options.Database;
  chain_ = std::make_unique<THostChain>(withHost(std::move(options), this));
  listeners_ = std::make_unique<Listeners>(*chain_);
  // The parts use Store() and Core(), which need chain_, so this must follow the chain's creation.
  viewSet_.Parts() =
      app::TViewParts{this, listeners_.get(), db, &imageLists_, &Store(), &models_, &Core().DebugSignals()};
  models_.JoinDebugSignals(Core().DebugSignals());
  Core()._AppConfig.VisualValues = &defs_;
  Core().SetFFTP(&models_.FFTP());
}

TabHost::~TabHost() {
  Stop();
  // Slots are released in the alert broadcast order.
  for (app::TViewSlot s : app::kAlertBroadcastOrder) viewSet_.Release(s);
}

double TabHost::NowDateTime() const { return chain_->NowDateTime(); }

void TabHost::Host(app::TViewSlot slot, QWidget* view) {
  viewSet_.Adopt(slot, view);
  viewSet_.AddPushTargets();
}

void TabHost::Start() {
  if (started_) return;
  started_ = true;
  chain_->Start();
  // The program broadcasts its settings once at start: every view builds
  // itself from them.
  AlertForm({}, {}, TAlertFlagSet{afgConfChange, afgPopulateVisuals});
}

void TabHost::RunFor(int64_t ms) {
  // In slices, so that Qt's own posted events (repaints) run between the
  // chain's passes as they would in the program.
  while (ms > 0) {
    // For example, RunFor(250) runs 100, 100 and 50 ms, flushing posted events after each slice.
    const int64_t step = std::min<int64_t>(ms, 100);
    chain_->RunFor(step);
    QCoreApplication::sendPostedEvents();
    ms -= step;
  }
}

void TabHost::Stop() {
  // Stop is harmless before Start or when repeated, because started_ is cleared.
  if (chain_ && started_) chain_->Stop();
  started_ = false;
}

// Null before Start and after Stop.
TFTDIConnA* TabHost::GetFTDI() { return started_ ? &chain_->Conn() : nullptr; }

void TabHost::SetSourceInput(TTunerSource input) {
  // Any input other than MPX selects the antenna.
  chain_->Shell().SelectInput(input == TTunerSource::tsrcMPX ? THostInput::Mpx : THostInput::Antenna);
}

void TabHost::AlertForm(app::TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) {
  // Only slots that hold a view are recorded, but the view set gets every alert.
  if (viewSet_.View(slot)) broadcasts.push_back({std::string(app::ViewSlotName(slot)), flags});
  viewSet_.AlertForm(slot, flags, resE, passive);
}

// Logo type, alignment and stretch type are ignored. With target right 199, padding width 10 and
// stretch 40×20, the box starts at x 149.
QRect TabHost::LogoBox(const QRect& target, int32_t, int32_t, int32_t, const QRect& padding,
                       const QRect& stretch) {
  // A plain mark in the stretch rectangle's size at the top right, inside the padding.
  return QRect(target.right() - padding.width() - stretch.width(), target.top() + padding.top(),
               stretch.width(), stretch.height());
}

void TabHost::DrawLogo(QPainter& painter, const QRect& target, int32_t logoType, int32_t alignType,
                       int32_t stretchType, const QRect& padding, const QRect& stretch) {
  const QRect r = LogoBox(target, logoType, alignType, stretchType, padding, stretch);
  painter.save();
  painter.setPen(QColor(0, 90, 140));
  painter.drawRect(r);
  painter.drawText(r, Qt::AlignCenter, "ZK2");
  painter.restore();
}

void TabHost::OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) {
  dts = QString::fromStdString(Core().OnDateTimeFormat(dt, wantDate, wantTime, asFormat));
}

TPrintPreviewForm1* TabHost::GetPPF() {
  // Created once on first use. The hooks offer only the PDF printer, collect errors, return
  // pdfFile as the target, give no picture file and decline printer setup.
  if (!ppf_) {
    TPrintFormHooks hooks;
    hooks.ListPrinters = [] { return QStringList{QString::fromLatin1(kPdfPrinterName)}; };
    hooks.ShowError = [this](const QString& e) { printErrors << e; };
    hooks.AskPdfFile = [this] { return pdfFile; };
    hooks.AskPictureFile = [] { return QString(); };
    hooks.SetupPrinter = [](QPrinter&) { return false; };
    ppf_ = ui::makeFormPtr<TPrintPreviewForm1>(nullptr, hooks);
  }
  return ppf_.get();
}

void TabHost::Print() {
  ++prints;
  TPrintInfo info;
  // The stamp comes from the chain's virtual clock.
  info.DateTime = QString::fromStdString(Core().OnDateTimeFormat(NowDateTime(), true, true, false));
  info.Source = Core()._AppConfig.TUNER_Source;
  info.LastFreq = GetLastFreq();
  info.IFBandwidth = ifbw100;
  info.Deemphasis = dmph50;
  const auto views = PrintViews([this](app::TViewSlot slot) { return viewSet_.Frame(slot); });
  // printed keeps PrintPages' result, and is set only when the command calls back.
  RunPrintCommand(*GetPPF(), info, views, [this](TPrintPreviewForm1& dlg) { printed = dlg.PrintPages(); });
}

}  // namespace zk::test
