#include "tab_host.h"

#include <QCoreApplication>
#include <QPainter>

#include "app/print_command.h"
#include "core/datetime.h"
#include "link/zk2_commands.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/main/tab_main.h"

namespace zk::test {

namespace {
app::TMainFormCore::Ports corePorts(TabHost* self, Clock& clock, double base) {
  app::TMainFormCore::Ports p;
  p.views = self;
  p.clock = &clock;
  p.now = [&clock, base] { return base + clock.nowMs() / 86400000.0; };
  return p;
}

THostChainOptions withDefaults(THostChainOptions o) {
  o.PlayAudio = false;
  return o;
}
}  // namespace

TabHost::TabHost(THostChainOptions options)
    : chain_(std::make_unique<THostChain>(withDefaults(std::move(options)))),
      core_(corePorts(this, chain_->clock(), kBaseDateTime)),
      rdsc_(chain_->clock(), [this] { return NowDateTime(); }),
      gpsc_(chain_->clock(), [this] { return NowDateTime(); }) {
  setObjectName("TabHost");
  core_._AppConfig.VisualValues = &defs_;
  core_._AppConfig.TUNER_LastFreq = static_cast<int32_t>(chain_->Script().TunedKHz() / 10);
  core_.SetRDSC(&rdsc_);
  Clock& clock = chain_->clock();
  chain_->Conn().SetDateTimeSource([&clock] { return kBaseDateTime + clock.nowMs() / 86400000.0; });
  THostScript& s = chain_->Script();
  auto prevReady = s.OnReady;
  s.OnReady = [this, prevReady] {
    if (prevReady) prevReady();
    onReady();
  };
  auto prevStatus = s.OnStatus;
  s.OnStatus = [this, prevStatus](TConnAStatus st) {
    if (prevStatus) prevStatus(st);
    onStatus(st);
  };
  s.OnPacket = [this](const TConnAMessage& m) { onPacket(m); };
  s.OnRdsGroup = [this](const TRDSGroup& g, bool) {
    if (!core_.GetAppReady()) return;  // as the main window: nothing before ready
    uint8_t bytes[TRDSGroup::kSize];
    g.ToBytes(bytes);
    rds::RDSGroupInput in;
    if (!rds::RDSGroupInput::FromBytes(bytes, in)) return;
    rdsc_.AddGroup(in, NowDateTime());
    for (app::TViewSlot slot : app::kRdsFanOut) AddRDSData(slot, rdsc_);
    rdsc_.ClearChanges();
  };
}

TabHost::~TabHost() { Stop(); }

double TabHost::NowDateTime() const { return kBaseDateTime + chain_->clock().nowMs() / 86400000.0; }

void TabHost::Host(app::TViewSlot slot, ui::TZK2SubFormBase* view) {
  views_[slot] = view;
  view->SetMainForm(this);
}

void TabHost::HostGraphs(views::TtbGraphs* graphs) {
  graphs_ = graphs;
  Host(app::tbGraphs, graphs);
  graphs->SetListenerHandle(kGraphsHandle);
  chain_->AddView(kGraphsHandle, TDestBufferSet(), views::TtbGraphs::StatBuffers(),
                  [graphs](const TConnAMessage& m) { graphs->OnFTDICUSTOM(m); });
}

void TabHost::HostMain(views::TtbMain* main) {
  main_ = main;
  Host(app::tbMain, main);
  if (graphs_) graphs_->Store().AddPushTarget(main);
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
  // In slices, so that Qt's own posted events (repaints, TConnEvents) run
  // between the chain's passes as they would in the program.
  while (ms > 0) {
    const int64_t step = std::min<int64_t>(ms, 100);
    chain_->RunFor(step);
    QCoreApplication::sendPostedEvents();
    ms -= step;
  }
}

void TabHost::Stop() {
  if (chain_ && started_) chain_->Stop();
  started_ = false;
}

TFTDIConnA* TabHost::GetFTDI() { return started_ ? &chain_->Conn() : nullptr; }

void TabHost::onReady() {
  core_.FAppReady = true;
  core_.FAppReadyWhen = chain_->clock().nowMs();
  if (const auto& cal = chain_->Script().Calibration()) core_._DevCalibration = *cal;
  if (const auto& info = chain_->Script().DeviceInfo()) core_._TANS_INFO = *info;
  AlertForm(TAlertFlagSet{afgModeA}, TAlertFlagSet{afgGlobalDisable, afgModeB}, {});
}

void TabHost::onStatus(TConnAStatus st) {
  if (st == TConnAStatus::stDisconnected || st == TConnAStatus::stDisconnectedFromDevice) {
    core_.FAppReady = false;
    AlertForm(TAlertFlagSet{afgGlobalDisable}, TAlertFlagSet{afgModeA}, {});
  }
}

void TabHost::onPacket(const TConnAMessage& m) {
  // While the application is not ready the main window drops signal-quality
  // and RDS packets.
  if (!core_.GetAppReady() || m.MsgType != TMessageType::mtPacket) return;
  const auto payload = PacketPayload(m.Bytes());
  if (m.SubID == zk2pt::RSQ) {
    if (const auto r = DecodeRsqPacket(payload)) {
      const double ts = NowDateTime();
      for (app::TViewSlot slot : app::kRsqFanOut) DoRSQ(slot, *r, ts);
    }
  } else if (m.SubID == zk2pt::GPS) {
    gpsc_.AddData(payload.data(), static_cast<int>(payload.size()), NowDateTime(), 0);
    for (app::TViewSlot slot : app::kGpsFanOut) AddGPSData(slot, gpsc_);
    gpsc_.ClearChanges();
  }
}

void TabHost::SetFreq(uint16_t freq10kHz) {
  chain_->Script().Tune(static_cast<uint32_t>(freq10kHz) * 10);
  core_.SetFreq(freq10kHz);  // settling restarts; afgFreqChange goes out
}

void TabHost::SetSourceInput(TTunerSource input) {
  chain_->Script().SelectInput(input == TTunerSource::tsrcMPX ? THostInput::Mpx : THostInput::Antenna);
  core_.SetSourceInput(input);
}

void TabHost::AlertForm(TAlertFlagSet inc, TAlertFlagSet ex, TAlertFlagSet oneShot) {
  core_.AlertForm(inc, ex, oneShot);
}

void TabHost::AlertForm(app::TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) {
  auto it = views_.find(slot);
  if (it == views_.end()) return;
  broadcasts.push_back({std::string(app::ViewSlotName(slot)), flags});
  it->second->AlertForm(flags, resE, passive);
}

void TabHost::DoRSQ(app::TViewSlot slot, const TZK2_RSQ& rsq, double ts) {
  if (slot == app::tbGraphs && graphs_) graphs_->Do_RSQ(&rsq, ts);
  if (slot == app::tbMain && main_) main_->Do_RSQ(&rsq, ts);
}

void TabHost::AddRDSData(app::TViewSlot slot, rds::TRDSDataCollector& collector) {
  if (slot == app::tbGraphs && graphs_) graphs_->AddRDSData(collector);
  if (slot == app::tbMain && main_) main_->AddRDSData(collector);
}

void TabHost::AddGPSData(app::TViewSlot, TGPSDataCollector&) {}

ListenerHandle TabHost::ListenerOf(app::TViewSlot slot) { return slot == app::tbGraphs ? kGraphsHandle : 0; }

TCustomSignal* TabHost::FindSig(int32_t id) { return graphs_ ? graphs_->FindSig(id) : nullptr; }
TAvgPeak* TabHost::FindAP(int32_t id) { return graphs_ ? graphs_->FindAP(id) : nullptr; }

void TabHost::DrawLogo(QPainter& painter, const QRect& target, int32_t, int32_t, int32_t,
                       const QRect& padding, const QRect& stretch) {
  // A plain mark in the stretch rectangle's size at the top right, inside the padding.
  const QRect r(target.right() - padding.width() - stretch.width(), target.top() + padding.top(),
                stretch.width(), stretch.height());
  painter.save();
  painter.setPen(QColor(0, 90, 140));
  painter.drawRect(r);
  painter.drawText(r, Qt::AlignCenter, "ZK2");
  painter.restore();
}

void TabHost::OnDateTimeFormat(double dt, bool wantDate, bool wantTime, bool asFormat, QString& dts) {
  dts = QString::fromStdString(core_.OnDateTimeFormat(dt, wantDate, wantTime, asFormat));
}

TPrintPreviewForm1* TabHost::GetPPF() {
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
  info.DateTime = QString::fromStdString(core_.OnDateTimeFormat(NowDateTime(), true, true, false));
  info.Source = core_._AppConfig.TUNER_Source;
  info.LastFreq = GetLastFreq();
  info.IFBandwidth = ifbw100;
  info.Deemphasis = dmph50;
  const auto views = PrintViews([this](app::TViewSlot slot) -> ui::TZK2SubFormBase* {
    auto it = views_.find(slot);
    return it == views_.end() ? nullptr : it->second;
  });
  RunPrintCommand(*GetPPF(), info, views, [this](TPrintPreviewForm1& dlg) { printed = dlg.PrintPages(); });
}

}  // namespace zk::test
