#pragma once
// Scenario tests of the shell core on a scripted fake link: messages are made
// by a real message buffer, posted to a host poster and delivered the way the
// headless pump does it. Every delivered record is checked to be released
// exactly once; the totals over all scenarios are checked at the end of the run.
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>

#include "app/core/host_chain.h"
#include "app/core/timered_form_model.h"
#include "core/endian.h"
#include "data/gps/gps_collector.h"
#include "data/rds/rds_collector.h"
#include "link/conn_messages.h"
#include "link/frame_parser.h"
#include "link/zk2_commands.h"
#include "shell_fakes.h"

namespace zk::app::testing {

struct ReleaseTally {
  static inline int delivered = 0;
  static inline int releasedOnce = 0;
};

// The error window, scripted: the shell's own messages show in it as a
// notice nobody waits for (as in the program); ShowModal runs the script
// while the window is shown (it may deliver further messages), then closes
// with its answer.
class ScriptedPresenter : public FakeMessages {
 public:
  TTimeredFormModel form;
  int32_t answer = kModalOK;
  std::function<void()> whileShown;
  int modalLoops = 0;
  std::vector<int32_t> results;

  void ShowMessage(const std::string& id, const std::string& text) override {
    FakeMessages::ShowMessage(id, text);
    form.AddNotice("Error", 20, 100000 + static_cast<int32_t>(std::hash<std::string>{}(id) % 1000), text);
    form.BeginShow();
  }
  void DoShow(const std::string& cap, int32_t seconds, int32_t id, const std::string& text) override {
    form.DoShow(cap, seconds, id, text);
  }
  bool Visible() override { return form.Visible(); }
  int32_t ShowModal() override {
    if (!form.BeginModal()) return kModalNone;
    ++modalLoops;
    labels.push_back(form.Label());
    if (whileShown) {
      auto fn = std::move(whileShown);
      whileShown = nullptr;
      fn();
      labels.push_back(form.Label());
    }
    form.CloseWith(answer);
    results.push_back(form.ModalResult());
    return form.ModalResult();
  }
  std::vector<std::string> labels;  // the label when shown, and after the script ran
};

class ScenarioViews : public FakeViews {
 public:
  using FakeViews::FakeViews;
  void Do_RSQ(TViewSlot s, const TZK2_RSQ& r, double ts) override {
    if (throwOnRsq) throw std::runtime_error("view failed");
    rsq.push_back({s, r.RSQ.FREQ, ts});
  }
  void AddRDSData(TViewSlot s, rds::TRDSDataCollector&) override { rds.push_back(s); }
  void AddGPSData(TViewSlot s, TGPSDataCollector& c) override {
    gps.push_back(s);
    if (onGps) onGps(s, c);
  }
  std::function<void(TViewSlot, TGPSDataCollector&)> onGps;
  void AddReplayGPS(TViewSlot s, const replay::TRSGPS&) override { replayGps.push_back(s); }
  void ClearRDSMini() override { ++rdsMiniClears; }
  void BlinkRecordButton() override { ++blinks; }
  void SetReplayReader(replay::TReplayStreamReader* r) override { reader = r; }
  void SetReplayTrackBar(uint32_t i) override { trackBar.push_back(i); }
  void SetReplayPositionLabel(const std::string& t) override { positionLabel = t; }
  void StopPlay() override { ++stopPlays; }
  void PausePlay() override { ++pausePlays; }
  void DoStopReplay() override { ++stopReplays; }

  struct Rsq {
    TViewSlot slot;
    uint16_t freq;
    double ts;
  };
  std::vector<Rsq> rsq;
  std::vector<TViewSlot> rds, gps, replayGps;
  std::vector<uint32_t> trackBar;
  std::string positionLabel;
  replay::TReplayStreamReader* reader = nullptr;
  int rdsMiniClears = 0, blinks = 0, stopPlays = 0, pausePlays = 0, stopReplays = 0;
  bool throwOnRsq = false;
};

class ScenarioUi : public FakeUi {
 public:
  void SetStatusPanelText(int panel, const std::string& text) override {
    FakeUi::SetStatusPanelText(panel, text);
    if (panel == 0) panel0.push_back(text);
  }
  std::vector<std::string> panel0;  // every text of panel 0, in order
  void SetAlertPanel(const std::string& c, bool enabled) override {
    FakeUi::SetAlertPanel(c, enabled);
    alertCalls.push_back({c, enabled});
    alertCaption = c;
    alertTimer = enabled;
    if (!c.empty()) captionsShown.push_back(c);
    if (enabled) ++timerStarts;
  }
  void ForceForeground() override { ++foregrounds; }
  std::string AskSaveFile(const std::string& filter, const std::string& proposed) override {
    saveFilter = filter;
    proposedName = proposed;
    return saveAnswer;
  }
  std::string AskOpenFile(const std::string& title, const std::string& filter) override {
    openFilter = filter;
    ++openDialogs;
    if (whileOpenDialog) whileOpenDialog();
    return FakeUi::AskOpenFile(title, filter);
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    questions.push_back(text);
    if (whileAsking) whileAsking();
    return FakeUi::AskYesNo(caption, text);
  }
  // The window processes its messages: whatever the connection delivered
  // meanwhile is handled here.
  void ProcessMessages() override {
    ++messageLoops;
    if (whileProcessing) whileProcessing();
  }
  // What happens while a dialog is up (the user takes their time, the live
  // stream goes on) and while the window processes its messages.
  std::function<void()> whileOpenDialog, whileAsking, whileProcessing;
  int openDialogs = 0, messageLoops = 0;

  std::string alertCaption;
  // Every call, in order: the caption and whether the panel blinks.
  std::vector<std::pair<std::string, bool>> alertCalls;
  std::vector<std::string> captionsShown;
  bool alertTimer = false;
  int timerStarts = 0, foregrounds = 0;
  std::vector<std::string> questions;
  std::string proposedName, saveAnswer, saveFilter, openFilter;
};

class ScenarioLink : public FakeLink {
 public:
  using FakeLink::FakeLink;
  void SetDisconnectInactive(bool on) override { disconnectInactive = on; }
  std::optional<bool> disconnectInactive;
  // The queued commands and markers in order: "op 0x15", "marker 8".
  std::vector<std::string> queue;
  void AddCQCommand(const std::vector<uint8_t>& c, uint32_t f) override {
    FakeLink::AddCQCommand(c, f);
    char b[16];
    std::snprintf(b, sizeof b, "op 0x%02x", c.empty() ? 0 : c[0]);
    queue.push_back(b);
  }
  void AddCQSysCommand(int32_t m) override {
    FakeLink::AddCQSysCommand(m);
    queue.push_back("marker " + std::to_string(m));
  }
};

class ScenarioDb : public FakeDb {
 public:
  using FakeDb::FakeDb;
  std::vector<db::TRDSRawLogRecord> raw;
  std::vector<db::TRDSSummaryRecord> summary;
  // When set, every list write also goes to this database as the program made it.
  db::ICustomDataBaseModule* forward = nullptr;
  void WriteList(int listId, db::TDBList& list) override {
    for (auto& r : list) {
      if (listId == db::LIST_RDSRAWLOG) raw.push_back(dynamic_cast<db::TRDSRawLogRecord&>(*r));
      if (listId == db::LIST_RDSSUMMARYLOG) summary.push_back(dynamic_cast<db::TRDSSummaryRecord&>(*r));
    }
    FakeDb::WriteList(listId, list);
    if (forward) forward->WriteList(listId, list);
  }
};

struct ScenarioRig {
  static constexpr ListenerHandle kWindow = 1;
  Journal journal;
  ScenarioLink link{journal};
  FakeAudio audio{journal};
  ScenarioViews views{journal};
  ScenarioUi ui;
  ScriptedPresenter messages;
  ScenarioDb db{journal};
  ManualClock clock{100000};
  DateTime wallNow = 46000.25;
  rds::TRDSDataCollector rdsc{clock, [this] { return wallNow; }};
  TGPSDataCollector gpsc{clock, [this] { return wallNow; }};
  THostPoster poster;
  TConnAMessageBuffer buffer{clock, this};
  std::unique_ptr<TMainFormCore> core;
  uint32_t frameCount = 0;

  ScenarioRig() {
    TMainFormCore::Ports p;
    p.link = &link;
    p.audio = &audio;
    p.db = &db;
    p.views = &views;
    p.ui = &ui;
    p.messages = &messages;
    p.clock = &clock;
    p.now = [this] { return wallNow; };
    core = std::make_unique<TMainFormCore>(std::move(p));
    core->SetRDSC(&rdsc);
    core->SetGPSC(&gpsc);
    poster.AddTarget(kWindow);
    buffer.SetPoster(&poster);
    buffer.AddWindowListener(kWindow,
                             MessageSet({TMessageType::mtStatus, TMessageType::mtSystem,
                                         TMessageType::mtPacket, TMessageType::mtCustom}),
                             {kMainWindowPacketTypes.begin(), kMainWindowPacketTypes.end()},
                             {kMainWindowCustomIds.begin(), kMainWindowCustomIds.end()});
  }
  ~ScenarioRig() { pump(); }

  // Delivers everything posted, as the headless pump does.
  void pump() {
    for (TConnAMessage* m : poster.Take(kWindow)) {
      ++ReleaseTally::delivered;
      core->DeliverAndRelease(m);
      const int32_t left = m->Pending.load();
      EXPECT_EQ(left, 0) << "record of type " << int(m->MsgType) << " sub-id " << m->SubID;
      if (left == 0) ++ReleaseTally::releasedOnce;
    }
  }
  void status(TConnAStatus s) {
    uint8_t b[4];
    writeLE<int32_t>(b, static_cast<int32_t>(s));
    buffer.AddMessage(TMessageType::mtStatus, b, 4, 0);
    pump();
  }
  void system(int32_t subId, std::span<const uint8_t> data = {}) {
    uint8_t none[4] = {};
    if (data.empty()) data = none;
    buffer.AddMessage(TMessageType::mtSystem, data.data(), data.size(), subId);
    pump();
  }
  static std::vector<uint8_t> frame(int type, std::span<const uint8_t> payload, uint32_t count = 0) {
    std::vector<uint8_t> f(kZK2PacketOverhead + payload.size());
    writeLE<uint32_t>(f.data(), kZK2StartMagic);
    writeLE<uint32_t>(f.data() + 4, count);
    writeLE<uint16_t>(f.data() + 8, static_cast<uint16_t>(payload.size()));
    writeLE<uint16_t>(f.data() + 12, static_cast<uint16_t>(type));
    if (!payload.empty()) std::memcpy(f.data() + 16, payload.data(), payload.size());
    writeLE<uint32_t>(f.data() + 16 + payload.size(), kZK2StopMagic);
    return f;
  }
  void packet(int type, std::span<const uint8_t> payload) {
    const auto f = frame(type, payload, frameCount++);
    buffer.AddMessage(TMessageType::mtPacket, f.data(), f.size(), type);
    pump();
  }
  void answer(uint32_t opcode, uint32_t status, std::span<const uint8_t> data = {}) {
    packet(zk2pt::Answer, EncodeAnswer(0, opcode, status, data));
  }
  void softRds(const TRDSGroup& g) {
    uint8_t b[TRDSGroup::kSize];
    g.ToBytes(b);
    buffer.AddMessage(TMessageType::mtCustom, b, sizeof b, kCustomRDSGroup);
    pump();
  }
  static std::vector<uint8_t> rsq(uint16_t freq10k, bool valid = true) {
    TZK2_RSQ r{};
    r.RSQ.RESP2 = valid ? 0x10 : 0;
    r.RSQ.FREQ = freq10k;
    return r.ToBytes();
  }
  static std::vector<uint8_t> deviceInfo(char mode) {
    TZK2_ANS_INFO i{};
    i.Mode = static_cast<uint8_t>(mode);
    std::memcpy(i.Serial, "ZK2-0042", 8);
    std::memcpy(i.BT_FW, "1.0.3", 5);
    std::memcpy(i.APP_FW1, "1.1.7", 5);
    i.UID_LO = 0x11223344;
    i.UID_HI = 0x55667788;
    return i.ToBytes();
  }
  void advance(int64_t ms) {
    clock.advanceMs(ms);
    core->ProcessTimers();
  }
  // From connect to ready on the application firmware.
  void startUp() {
    status(TConnAStatus::stConnected);
    applicationStart();
  }
  // The device identifies itself as running its application, and starts up.
  void applicationStart() {
    answer(zk2op::DeviceInfo, 0, deviceInfo('A'));
    system(8);
    for (uint8_t op : {0x15, 0x17, 0x19, 0x1D, 0x1B}) answer(op, 0);
    answer(zk2op::ReadCalibration, 0, DefaultDeviceCalibration().ToBytes());
    answer(zk2op::ReadUserData, 0);
    system(4);
    advance(250);
    system(1);
    system(3);
  }
  std::vector<std::string> changeTexts() const {
    std::vector<std::string> out;
    for (const auto& c : db.changes) {
      if (c.DCID != kChangeText) continue;
      std::u16string u;
      for (size_t i = 0; i + 1 < c.Data.size(); i += 2)
        u.push_back(char16_t(c.Data[i] | (c.Data[i + 1] << 8)));
      out.push_back(Utf16ToUtf8(u));
    }
    return out;
  }
  std::vector<std::string> takeQueue() {
    auto q = std::move(link.queue);
    link.queue.clear();
    return q;
  }
};

// A receiver that keeps streaming audio while it seeks or sweeps: each block
// is the audio of the channel the receiver is on at that moment. The
// detectors hear a block under the frequency last told to them (none while
// it is 0), and file what they find in it under that frequency.
class StreamingReceiver {
 public:
  explicit StreamingReceiver(TMainFormCore& core) : told_(core.AudioFreqKHz()) {
    core.OnAudioFreq = [this](int32_t kHz) {
      told_ = kHz;
      toldSeq.push_back(kHz);
    };
  }
  void block(int32_t onKHz) {
    if (told_ == 0) return;
    if (told_ == onKHz)
      ++heard[onKHz];
    else
      misfiled.push_back(std::to_string(onKHz) + " kHz heard as " + std::to_string(told_) + " kHz");
  }
  std::vector<std::string> misfiled;
  std::map<int32_t, int> heard;
  std::vector<int32_t> toldSeq;

 private:
  int32_t told_;
};

}  // namespace zk::app::testing
