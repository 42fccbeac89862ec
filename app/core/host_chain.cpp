/*
 * Runs the main window's core without widgets and drives it, together with a simulated device, on
 * one clock. THostShell feeds TMainFormCore through a Ports object that forwards view calls to
 * optional IShellViews, gives fixed UI answers and counts down the error window by the clock. Pump
 * hands queued messages to the core and records what it sees. THostChain builds the simulated
 * backend, audio player, connection and shell on that clock, which is manual in virtual time. Use
 * goes construct, AddView, Start, then Step or RunFor, then Stop, which the destructor also calls.
 */
#include "app/core/host_chain.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/core/shell_adapters.h"
#include "app/core/timered_form_model.h"
#include "link/zk2_commands.h"
#include "platform/audio/audio_output.h"

namespace zk {

// --- THostShell ------------------------------------------------------------------------------

// The ports of a window without widgets of its own: the views are those of
// the host (none: empty slots), and the tuner strip's records also go to the
// host's listener; the error window closes by its count-down, as it does when
// nobody is at the screen: a modal wait at once, a notice by the host's clock.
class THostShell::Ports final : public app::IShellViews,
                                public app::IShellUi,
                                public app::IMessageFormPresenter {
 public:
  // An audio port exists only when a player is given; the link port wraps the connection.
  Ports(THostShell& host, TFTDIConnA& conn, Clock& clock, TDSRawAudioB* player, app::IShellViews* views)
      : host_(host), link(conn), clock_(clock), views_(views) {
    if (player) audio = std::make_unique<app::TShellAudioPlayer>(*player);
  }

  // views
  void AlertForm(app::TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) override {
    if (views_) views_->AlertForm(slot, flags, resE, passive);
  }
  void CheckBSCommand(app::TViewSlot slot, const TBandScanInnerCommand& cmd) override {
    if (views_) views_->CheckBSCommand(slot, cmd);
  }
  void CheckFFTCommand(app::TViewSlot slot, const TFFTInnerCommand& cmd) override {
    if (views_) views_->CheckFFTCommand(slot, cmd);
  }
  void OnACRD(app::TViewSlot slot, const db::TACRDLOGRecord& row) override {
    if (views_) views_->OnACRD(slot, row);
  }
  void Do_RSQ(app::TViewSlot slot, const TZK2_RSQ& rsq, double ts) override {
    // RSQ results for the control slot also reach the host's OnRsq, before and regardless of any
    // views.
    if (slot == app::tbControl && host_.OnRsq) host_.OnRsq(rsq);
    if (views_) views_->Do_RSQ(slot, rsq, ts);
  }
  void AddRDSData(app::TViewSlot slot, rds::TRDSDataCollector& c) override {
    if (views_) views_->AddRDSData(slot, c);
  }
  void AddGPSData(app::TViewSlot slot, TGPSDataCollector& c) override {
    if (views_) views_->AddGPSData(slot, c);
  }
  // Without views, 0 is returned as the listener handle.
  ListenerHandle ListenerOf(app::TViewSlot slot) override { return views_ ? views_->ListenerOf(slot) : 0; }
  void ClearSigBandScan() override {
    if (views_) views_->ClearSigBandScan();
  }
  void SetSigBandScanHBounds(double lo, double hi) override {
    if (views_) views_->SetSigBandScanHBounds(lo, hi);
  }
  void ClearSigFFT() override {
    if (views_) views_->ClearSigFFT();
  }
  void SetSigFFTAveraging(int32_t a) override {
    if (views_) views_->SetSigFFTAveraging(a);
  }
  void AddReplayGPS(app::TViewSlot slot, const replay::TRSGPS& fix) override {
    if (views_) views_->AddReplayGPS(slot, fix);
  }
  void SetBandScanLatLon(const TGPSCoord& lat, const TGPSCoord& lon) override {
    if (views_) views_->SetBandScanLatLon(lat, lon);
  }
  void ClearRDSMini() override {
    if (views_) views_->ClearRDSMini();
  }
  void BlinkRecordButton() override {
    if (views_) views_->BlinkRecordButton();
  }
  void SetReplayReader(replay::TReplayStreamReader* r) override {
    if (views_) views_->SetReplayReader(r);
  }
  void SetReplayTrackBar(uint32_t i) override {
    if (views_) views_->SetReplayTrackBar(i);
  }
  void SetReplayPositionLabel(const std::string& t) override {
    if (views_) views_->SetReplayPositionLabel(t);
  }
  void StopPlay() override {
    if (views_) views_->StopPlay();
  }
  void PausePlay() override {
    if (views_) views_->PausePlay();
  }
  void DoStopReplay() override {
    if (views_) views_->DoStopReplay();
  }
  // The tuner strip's read-outs, kept when the host has no views.
  void SetTunerQuality(int32_t v) override {
    // Quality and stereo are stored so GetTunerStereo has an answer even with no views attached.
    quality = v;
    if (views_) views_->SetTunerQuality(v);
  }
  int32_t GetTunerStereo() override { return views_ ? views_->GetTunerStereo() : stereo; }
  void SetTunerStereo(int32_t v) override {
    stereo = v;
    if (views_) views_->SetTunerStereo(v);
  }

  // window: the tuner strip's read-outs are kept, as a strip would show them
  void SetStatusPanelText(int, const std::string&) override {}
  void RepaintStatusBar() override {}
  void SetMinimizeToTray(bool) override {}

  void SetAlertPanel(const std::string&, bool) override {}
  void ShowPage(const std::string&) override {}
  int32_t ActivePage() override { return 0; }
  // The answers are whatever the host put in openAnswer or saveAnswer; yes/no questions always get
  // yes.
  std::string AskOpenFile(const std::string&, const std::string&) override { return openAnswer; }
  bool AskYesNo(const std::string&, const std::string&) override { return true; }
  std::string AskSaveFile(const std::string&, const std::string&) override { return saveAnswer; }

  // message form: the shell's own messages show through the same window,
  // without a modal wait, as the program's window does.
  void ShowMessage(const std::string& textId, const std::string& text) override {
    host_.Logged("message: " + text);
    // Each new textId gets a fixed number at first sight: the first id gets 100001 and the second
    // distinct id 100002. A repeated id keeps its number.
    auto [it, added] = noticeIds_.emplace(textId, 0);
    if (added) it->second = 100000 + static_cast<int32_t>(noticeIds_.size());
    form_.AddNotice("Error", 20, it->second, text);
    // If the form starts showing, its first count-down tick falls one second later.
    if (form_.BeginShow()) nextNoticeTickMs_ = clock_.nowMs() + 1000;
  }
  void DoShow(const std::string& caption, int32_t seconds, int32_t textId, const std::string& text) override {
    form_.DoShow(caption, seconds, textId, text);
  }
  bool Visible() override { return form_.Visible(); }
  // kModalNone comes back when the form refuses to go modal. Otherwise it ticks with no waiting
  // until it hides, so a modal message ends at once.
  int32_t ShowModal() override {
    if (!form_.BeginModal()) return app::kModalNone;
    host_.Logged("message: " + form_.Label());
    while (form_.Visible()) form_.TimerTick();
    return form_.ModalResult();
  }
  // A notice's count-down, one tick a second of the host's clock.
  void TickNotice() {
    if (!form_.Visible() || form_.Modal()) return;
    // Seconds that were missed are made up: with next at 1000 and the clock at 3500, ticks run for
    // 1000, 2000 and 3000, and next becomes 4000.
    while (form_.Visible() && clock_.nowMs() >= nextNoticeTickMs_) {
      form_.TimerTick();
      nextNoticeTickMs_ += 1000;
    }
  }

  THostShell& host_;
  std::string openAnswer, saveAnswer;  // the files the host chose
  int32_t quality = 0, stereo = 0;
  app::TShellLinkFTDI link;
  std::unique_ptr<app::TShellAudioPlayer> audio;
  app::TTimeredFormModel form_;

 private:
  Clock& clock_;
  app::IShellViews* views_;
  std::map<std::string, int32_t> noticeIds_;
  int64_t nextNoticeTickMs_ = 0;
};

// Ports is built before the core, since the core's ports point into it. Replay readers are made on
// demand with the shell's invoker and the clock.
THostShell::THostShell(TFTDIConnA& conn, THostPoster& poster, Clock& clock, THostShellOptions options,
                       TDSRawAudioB* player, db::ICustomDataBaseModule* db)
    : conn_(conn), poster_(poster), opt_(options), rdsc_(clock, opt_.Now), gpsc_(clock, opt_.Now) {
  ports_ = std::make_unique<Ports>(*this, conn, clock, player, opt_.Views);
  app::TMainFormCore::Ports p;
  p.link = &ports_->link;
  p.audio = ports_->audio.get();
  p.db = db;
  p.views = ports_.get();
  p.ui = ports_.get();
  p.messages = ports_.get();
  p.clock = &clock;
  p.now = opt_.Now;
  core_ = std::make_unique<app::TMainFormCore>(std::move(p));
  core_->SetRDSC(&rdsc_);
  core_->SetGPSC(&gpsc_);
  core_->OnSystemLog = [this](const std::string& t) { Logged(t); };
  core_->MakeReplayReader = [this, &clock] {
    return std::make_unique<replay::TReplayStreamReader>(invoker_, clock);
  };
}

// The main window target is removed so the poster stops queueing messages for it.
THostShell::~THostShell() { poster_.RemoveTarget(kMainWindow); }

void THostShell::Logged(const std::string& text) {
  log_.push_back(text);
  if (OnLog) OnLog(text);
}

// The frequency is stored in tens of kHz: 98500 kHz gives 9850. Settings go into the connection's
// config, the DSP is reset, and only then does it connect.
void THostShell::Start() {
  poster_.AddTarget(kMainWindow);
  core_->RegisterMainWindow(kMainWindow, true);
  TConfigData& c = core_->_AppConfig;
  c.TUNER_LastFreq = static_cast<int32_t>(opt_.FreqKHz / 10);
  c.TUNER_Source = opt_.Input == THostInput::Mpx ? TTunerSource::tsrcMPX : TTunerSource::tsrcAntenna;
  c.TUNER_Deemphasis = opt_.Deemphasis;
  c.TUNER_IFBandwidth = opt_.IFBandwidth;
  c.TUNER_LOUDNESS_PERIOD = opt_.LoudnessPeriod;
  c.TUNER_MPX_INPUT_FEF = opt_.MPXInputLevel;
  c.BS_OnStartup = false;  // nobody looks at a start-up scan here
  if (opt_.StayInBootLoader) core_->FStayInMode = 1;
  // The engine's part of the settings; the rest of applying them touches the
  // desktop session and the window, which a headless host leaves alone.
  TFTDIConfig cfg = conn_.Config();
  cfg.Deemphasis = c.TUNER_Deemphasis;
  cfg.IFBandwidth = c.TUNER_IFBandwidth;
  cfg.loudnessPeriod = c.TUNER_LOUDNESS_PERIOD;
  // The MPX input level becomes a linear factor: level 4 gives 1.0 and level 24 gives 0.1.
  cfg.MPX_Input_REFK = static_cast<float>(std::pow(10.0, (4.0 - c.TUNER_MPX_INPUT_FEF) / 20.0));
  conn_.SetConfig(cfg);
  conn_.ResetDSPE();
  conn_.Connect();
}

size_t THostShell::Pump() {
  // Queued invocations run before messages are taken.
  invoker_.runPending();
  const auto msgs = poster_.Take(kMainWindow);
  for (TConnAMessage* m : msgs) {
    // Observe must see the message before the core delivers and releases it.
    Observe(*m);
    core_->DeliverAndRelease(m);
    if (opt_.StayInBootLoader) core_->FStayInMode = 1;  // the host's wish outlives a disconnect
    const bool ready = core_->GetAppReady();
    // The RDS choice and OnReady run only on a change to ready, once for each time the core
    // becomes ready again, for example after a reconnect.
    if (ready && !wasReady_) {
      ApplyRdsChoice();
      if (OnReady) OnReady();
    }
    wasReady_ = ready;
  }
  // Timers and the notice count-down run on every pump, even when no messages came.
  core_->ProcessTimers();
  ports_->TickNotice();
  return msgs.size();
}

void THostShell::Observe(const TConnAMessage& m) {
  switch (m.MsgType) {
    case TMessageType::mtDebugMessage: {
      // The debug payload's bytes are taken as text exactly as they are, with no check for a
      // terminator.
      std::string text(reinterpret_cast<const char*>(m.Data()), m.DataSize());
      debug_.push_back(text);
      if (OnDebug) OnDebug(text);
      break;
    }
    case TMessageType::mtStatus:
      // Only the first byte is read; an empty status is ignored. Each stDisconnected counts as one
      // reconnect.
      if (m.DataSize() >= 1) {
        const auto s = static_cast<TConnAStatus>(m.Data()[0]);
        statuses_.push_back(s);
        if (s == TConnAStatus::stDisconnected) ++reconnects_;
        if (OnStatus) OnStatus(s);
      }
      break;
    case TMessageType::mtSystem:
      // Command timeouts are counted; only the listed sub-IDs are kept as markers, and any other
      // sub-ID is ignored.
      if (m.SubID == kSysCommandTimeout)
        ++timeouts_;
      else if (m.SubID == 1 || m.SubID == 3 || m.SubID == 4 || m.SubID == 8 || m.SubID == 9)
        markers_.push_back(m.SubID);
      break;
    case TMessageType::mtPacket:
      ++packets_[m.SubID];
      // RDS groups from device packets go out with false and those from custom messages with true;
      // a custom message is used only at TRDSGroup::kSize bytes exactly.
      if (m.SubID == zk2pt::RDS && OnRdsGroup)
        if (const auto r = DecodeRdsPacket(PacketPayload(m.Bytes())); r && r->Valid)
          OnRdsGroup(r->Group, false);
      if (OnPacket) OnPacket(m);
      break;
    case TMessageType::mtCustom:
      if (m.SubID == kCustomRDSGroup && m.DataSize() == TRDSGroup::kSize && OnRdsGroup)
        OnRdsGroup(TRDSGroup::FromBytes(m.Data()), true);
      break;
    default:
      break;
  }
}

// A type never seen gives 0.
uint64_t THostShell::Packets(int type) const {
  auto it = packets_.find(type);
  return it == packets_.end() ? 0 : it->second;
}

void THostShell::ApplyRdsChoice() {
  // When no choice is set, the device's RDS setting is left as it is.
  if (!opt_.ProcessRDS) return;
  TFTDIConfig cfg = conn_.Config();
  cfg.ProcessRDS = *opt_.ProcessRDS;
  conn_.SetConfig(cfg);
}

void THostShell::Tune(uint32_t kHz) {
  // kHz are turned into tens of kHz and capped: 1,000,000 kHz gives 100000, clamped to 65535.
  core_->SetFreq(static_cast<uint16_t>(std::min<uint32_t>(kHz / 10, 0xFFFF)));
}

void THostShell::SelectInput(THostInput input) {
  opt_.Input = input;
  core_->SetSourceInput(input == THostInput::Mpx ? TTunerSource::tsrcMPX : TTunerSource::tsrcAntenna);
  ApplyRdsChoice();
}

void THostShell::ResetDevice() { core_->ResetDevice(); }

void THostShell::ToggleRecording(const std::string& file) {
  // The file is offered as the save dialog's answer only while the core toggles, then cleared so
  // later questions get an empty answer.
  ports_->saveAnswer = file;
  core_->ToggleRecordMode();
  ports_->saveAnswer.clear();
}

void THostShell::ToggleReplay(const std::string& file) {
  ports_->openAnswer = file;
  core_->ToggleReplayMode();
  ports_->openAnswer.clear();
}

// Returns false without playing when not in replay mode or when no reader exists.
bool THostShell::PlayReplay(bool throttle) {
  replay::TReplayStreamReader* r = core_->GetReplayReader();
  if (!core_->GetReplayMode() || !r) return false;
  r->Play(throttle);
  return true;
}

// --- THostChain ------------------------------------------------------------------------------

THostChain::THostChain(THostChainOptions options) : opt_(std::move(options)) {
  // Virtual time uses a manual clock the chain moves itself; otherwise the system clock runs.
  if (opt_.VirtualTime) {
    manual_ = std::make_unique<ManualClock>(1000);
    clock_ = manual_.get();
  } else {
    clock_ = &systemClock();
  }
  startMs_ = clock_->nowMs();
  // A zero start date is replaced by the local time now, and NowDateTime counts on from it.
  if (opt_.StartDateTime == 0) opt_.StartDateTime = NowLocal();
  // The shell and its collectors stamp by the chain's clock, as the
  // connection and its messages do.
  opt_.Shell.Now = [this] { return NowDateTime(); };
  sim::BackendOptions bo;
  bo.choice = sim::BackendChoice::Simulated;
  bo.device = opt_.Device;
  bo.device.clock = clock_;
  bo.device.pacing = sim::Pacing::Clock;
  bo.busClock = clock_;
  backend_ = sim::OpenBackend(bo);

  audio::AudioBackendChoice ac;
  ac.backend = opt_.WavPath.empty() ? audio::AudioBackend::Null : audio::AudioBackend::Wav;
  ac.wavPath = opt_.WavPath;
  // In virtual time the host runs the player's passes itself, between steps.
  player_ =
      std::make_unique<TDSRawAudioB>(*clock_, audio::createAudioDevices(ac, *clock_), !opt_.VirtualTime);
  player_->setOutSampleRate(opt_.AudioRate);
  player_->setDeviceNumber(0);
  player_->setActive(false);
  // The connection's audio output goes through this adapter into the player.
  audio_ = std::make_unique<TDSRawAudioBOutput>(*player_);

  conn_ = std::make_unique<TFTDIConnA>(*backend_.driver, true, *clock_);
  conn_->SetDateTimeSource([this] { return NowDateTime(); });
  conn_->Messages().SetDateTimeSource([this] { return NowDateTime(); });
  conn_->SetPoster(&poster_);
  conn_->SetDSRA(audio_.get());
  shell_ = std::make_unique<THostShell>(*conn_, poster_, *clock_, opt_.Shell, player_.get(), opt_.Database);
  // With PlayAudio set, the player stays inactive until the core first becomes ready.
  if (opt_.PlayAudio) shell_->OnReady = [this] { player_->setActive(true); };
}

THostChain::~THostChain() { Stop(); }

// Subscribes the view to custom messages carrying the DSP buffer and statistics IDs, and requests
// both buffer sets.
void THostChain::AddView(ListenerHandle h, const TDestBufferSet& buffers, const TDestBufferSet& stats,
                         ViewHandler handler) {
  poster_.AddTarget(h);
  conn_->AddWindowListener(h, MessageSet({TMessageType::mtCustom}), {},
                           {kCustomDSPBuffers, kCustomDSPStatBuffers});
  conn_->ReqDSPBuffers(h, buffers);
  conn_->ReqDSPSTATBuffers(h, stats);
  views_.push_back({h, std::move(handler)});
}

void THostChain::AddView(ListenerHandle h, const app::TListenSpec& spec, const TDestBufferSet& buffers,
                         const TDestBufferSet& stats, ViewHandler handler) {
  poster_.AddTarget(h);
  std::vector<int32_t> packets, customIds;
  // A packet type is added only when it is zero or more, a custom ID only when it is nonzero, and
  // buffers are requested only when some bit is set.
  if (spec.packetType >= 0) packets.push_back(spec.packetType);
  if (spec.customSubId != 0) customIds.push_back(spec.customSubId);
  conn_->AddWindowListener(h, spec.messages, std::move(packets), std::move(customIds));
  if (buffers.any()) conn_->ReqDSPBuffers(h, buffers);
  if (stats.any()) conn_->ReqDSPSTATBuffers(h, stats);
  views_.push_back({h, std::move(handler)});
}

void THostChain::RemoveView(ListenerHandle h) {
  // An empty message set and empty buffer requests unsubscribe the handle before its target and
  // handler are dropped.
  conn_->AddWindowListener(h, 0, {}, {});
  conn_->ReqDSPBuffers(h, {});
  conn_->ReqDSPSTATBuffers(h, {});
  poster_.RemoveTarget(h);
  std::erase_if(views_, [h](const View& v) { return v.Handle == h; });
}

void THostChain::Start() {
  conn_->Start();
  shell_->Start();
  // Player passes are due starting now.
  nextPassMs_ = clock_->nowMs();
}

// Without a simulated driver, false is returned.
bool THostChain::Unplug() { return backend_.simDriver && backend_.simDriver->Unplug(opt_.Device.serial); }

bool THostChain::Replug() { return backend_.simDriver && backend_.simDriver->Replug(opt_.Device.serial); }

int64_t THostChain::ElapsedMs() const { return clock_->nowMs() - startMs_; }

DateTime THostChain::NowDateTime() const {
  // Elapsed milliseconds become a fraction of a day: 43,200,000 ms adds 0.5.
  return opt_.StartDateTime + static_cast<double>(ElapsedMs()) / 86400000.0;
}

void THostChain::PumpViews() {
  for (auto& v : views_) {
    for (TConnAMessage* m : poster_.Take(v.Handle)) {
      if (v.Handler) v.Handler(*m);
      // Each message is released after its handler runs, or even when there is no handler.
      m->ReleasePosted();
    }
  }
}

void THostChain::Step(int64_t ms) {
  const int64_t target = clock_->nowMs() + ms;
  // In real time Step only sleeps; the player runs its own passes there.
  if (!manual_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // Virtual time: let every link worker settle in its wait, then move the
  // clock to the earliest deadline, until the target.
  for (;;) {
    std::vector<TWorkerWait*> ws{&conn_->Waiter()};
    if (conn_->HasCQA()) ws.push_back(&conn_->CQA().Waiter());
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Deadlines are read only once every worker is settled; after 20 s of wall time the step gives
    // up, with no clock move and no player passes.
    while (!std::all_of(ws.begin(), ws.end(), [](TWorkerWait* w) { return w->Settled(); })) {
      if (std::chrono::steady_clock::now() > guard) return;  // a worker hangs: give up the step
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    int64_t next = INT64_MAX;
    for (TWorkerWait* w : ws)
      if (!w->StopRequested()) next = std::min(next, w->Deadline());
    // Example: now 1000, ms 10, so target 1010. A deadline at 1004 moves the clock to 1004 and
    // loops; a next deadline at 1020 sets 1010 and stops. The clock never goes backwards.
    if (next > target) {
      manual_->setMs(target);
      break;
    }
    manual_->setMs(std::max(next, manual_->nowMs()));
  }
  // The player's output passes that fell due.
  while (clock_->nowMs() >= nextPassMs_) nextPassMs_ = clock_->nowMs() + player_->RunPass();
}

void THostChain::RunFor(int64_t ms) {
  const int64_t end = clock_->nowMs() + ms;
  while (clock_->nowMs() < end) {
    // Slices are at most 10 ms, so 25 ms runs as 10, 10 and 5, and the shell and views are pumped
    // after each one.
    Step(std::min<int64_t>(10, end - clock_->nowMs()));
    shell_->Pump();
    PumpViews();
  }
}

void THostChain::Stop() {
  // Runs only once; the destructor calls it again harmlessly.
  if (stopped_) return;
  stopped_ = true;
  if (conn_) conn_->Shutdown();
  // One last pump passes on messages left over from the shutdown before the player is terminated.
  shell_->Pump();
  PumpViews();
  if (player_) {
    player_->Terminate();
    player_->setActive(false);  // closes the device (finishes a WAV file)
  }
}

namespace {
// Null when device 0 is missing or its output is not the null output, so both byte counts are then
// 0.
const audio::NullAudioOutput* NullDevice(TDSRawAudioB& p) {
  TDSDevice* d = p.GetDevice(0);
  return d ? dynamic_cast<const audio::NullAudioOutput*>(&d->output()) : nullptr;
}
}  // namespace

uint64_t THostChain::UnderrunBytes() const {
  const auto* n = NullDevice(*player_);
  return n ? n->underrunBytes() : 0;
}

uint64_t THostChain::PlayedBytes() const {
  const auto* n = NullDevice(*player_);
  return n ? n->bytesWritten() : 0;
}

}  // namespace zk
