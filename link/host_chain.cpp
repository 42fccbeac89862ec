/*
 * Builds and drives the headless receiver chain. The constructor gives one clock to the simulated
 * backend, the player and the connection, routes the connection's messages to the poster and its
 * audio to the player output, and lets the script switch the player on and off. RunFor advances in
 * slices of at most 10 ms: Step moves time (by sleeping, or by stepping the manual clock from one
 * worker deadline to the next), then the script and the views drain what was posted. Stop runs
 * once, shutting the connection down before the player.
 */
#include "link/host_chain.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio/audio_output.h"

namespace zk {

THostChain::THostChain(THostChainOptions options) : opt_(std::move(options)) {
  if (opt_.VirtualTime) {
    manual_ = std::make_unique<ManualClock>(1000);
    clock_ = manual_.get();
  } else {
    clock_ = &systemClock();
  }
  // The origin ElapsedMs measures from.
  startMs_ = clock_->nowMs();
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
  player_ = std::make_unique<TDSRawAudioB>(*clock_, audio::createAudioDevices(ac, *clock_), !opt_.VirtualTime);
  player_->setOutSampleRate(opt_.AudioRate);
  player_->setDeviceNumber(0);
  player_->setActive(false);
  audio_ = std::make_unique<TDSRawAudioBOutput>(*player_);

  conn_ = std::make_unique<TFTDIConnA>(*backend_.driver, true, *clock_);
  conn_->SetPoster(&poster_);
  conn_->SetDSRA(audio_.get());
  script_ = std::make_unique<THostScript>(*conn_, poster_, opt_.Script);
  script_->SetAudioActive = [this](bool on) { player_->setActive(on); };
  if (opt_.PlayAudio) script_->OnReady = [this] { player_->setActive(true); };
}

THostChain::~THostChain() { Stop(); }

void THostChain::AddView(ListenerHandle h, const TDestBufferSet& buffers, const TDestBufferSet& stats,
                         ViewHandler handler) {
  poster_.AddTarget(h);
  conn_->AddWindowListener(h, MessageSet({TMessageType::mtCustom}), {}, {kCustomDSPBuffers, kCustomDSPStatBuffers});
  conn_->ReqDSPBuffers(h, buffers);
  conn_->ReqDSPSTATBuffers(h, stats);
  views_.push_back({h, std::move(handler)});
}

void THostChain::Start() {
  conn_->Start();
  script_->Start();
  nextPassMs_ = clock_->nowMs();
}

bool THostChain::Unplug() {
  return backend_.simDriver && backend_.simDriver->Unplug(opt_.Device.serial);
}

bool THostChain::Replug() {
  return backend_.simDriver && backend_.simDriver->Replug(opt_.Device.serial);
}

int64_t THostChain::ElapsedMs() const { return clock_->nowMs() - startMs_; }

void THostChain::PumpViews() {
  for (auto& v : views_) {
    for (TConnAMessage* m : poster_.Take(v.Handle)) {
      if (v.Handler) v.Handler(*m);
      m->ReleasePosted();
    }
  }
}

void THostChain::Step(int64_t ms) {
  // Computed before the real-time branch but used only in virtual time.
  const int64_t target = clock_->nowMs() + ms;
  if (!manual_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // Virtual time: let every link worker settle in its wait, then move the
  // clock to the earliest deadline, until the target.
  for (;;) {
    std::vector<TWorkerWait*> ws{&conn_->Waiter()};
    // The queue's waiter is included only when the connection has a queue.
    if (conn_->HasCQA()) ws.push_back(&conn_->CQA().Waiter());
    // A real-time guard: a worker that never settles within 20 s ends the step without moving the
    // clock to the target.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::all_of(ws.begin(), ws.end(), [](TWorkerWait* w) { return w->Settled(); })) {
      if (std::chrono::steady_clock::now() > guard) return;  // a worker hangs: give up the step
      std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    int64_t next = INT64_MAX;
    for (TWorkerWait* w : ws)
      if (!w->StopRequested()) next = std::min(next, w->Deadline());
    if (next > target) {
      manual_->setMs(target);
      break;
    }
    // max keeps the clock from going backwards when a deadline has already passed; the loop then
    // lets workers settle again.
    manual_->setMs(std::max(next, manual_->nowMs()));
  }
  // The player's output passes that fell due.
  while (clock_->nowMs() >= nextPassMs_) nextPassMs_ = clock_->nowMs() + player_->RunPass();
}

void THostChain::RunFor(int64_t ms) {
  const int64_t end = clock_->nowMs() + ms;
  while (clock_->nowMs() < end) {
    // A 25 ms run becomes steps of 10, 10 and 5 ms, each followed by a script and view pump.
    Step(std::min<int64_t>(10, end - clock_->nowMs()));
    script_->Pump();
    PumpViews();
  }
}

void THostChain::Stop() {
  // The destructor also calls Stop, so an explicit Stop followed by destruction shuts down only
  // once.
  if (stopped_) return;
  stopped_ = true;
  if (conn_) conn_->Shutdown();
  // Delivers what was posted while the connection was shutting down.
  script_->Pump();
  PumpViews();
  if (player_) {
    player_->Terminate();
    player_->setActive(false);  // closes the device (finishes a WAV file)
  }
}

namespace {
const audio::NullAudioOutput* NullDevice(TDSRawAudioB& p) {
  TDSDevice* d = p.GetDevice(0);
  // Only a null device is counted; a WAV device or no device makes both byte counters 0.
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
