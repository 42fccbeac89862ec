#pragma once
// Recording fakes of the shell's ports. All of them append to one journal, so
// a test can check the order of calls across ports.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/main_form_core.h"
#include "core/utf16.h"
#include "storage/db/db_records.h"

namespace zk::app::testing {

using Journal = std::vector<std::string>;

// Link port: commands, puts, listeners and stat requests are kept as received; commands, markers,
// connect, disconnect, reset and put also go to the journal.
class FakeLink : public IShellLink {
 public:
  explicit FakeLink(Journal& j) : j_(j) {}
  // One recorded PutData call: its type, a copy of its bytes and its time stamp.
  struct Put {
    uint8_t type;
    std::vector<uint8_t> data;
    double ts;
  };
  // The command and its flags are pushed to parallel vectors, so the same index in commands and
  // flagsSeen belongs to one call.
  void AddCQCommand(const std::vector<uint8_t>& command, uint32_t flags) override {
    commands.push_back(command);
    flagsSeen.push_back(flags);
    j_.push_back("link:cmd");
  }
  // Markers are kept only as journal lines, with the marker number in the text.
  void AddCQSysCommand(int32_t marker) override { j_.push_back("link:marker " + std::to_string(marker)); }
  void Connect() override { j_.push_back("link:connect"); }
  void Disconnect(TConnAStatus status) override {
    disconnects.push_back(status);
    j_.push_back("link:disconnect");
  }
  // The offline state is a plain field: SetOffLine stores it and makes no journal entry.
  bool OffLine() const override { return offline; }
  void SetOffLine(bool on) override { offline = on; }
  TFTDIConfig GetConfig() const override { return config; }
  // setConfigCount counts every call, so a test can see a write even when the config is unchanged.
  void SetConfig(const TFTDIConfig& c) override {
    config = c;
    ++setConfigCount;
  }
  void ResetDSPE() override {
    ++resets;
    j_.push_back("link:reset");
  }
  // Keyed by filter: a later call for the same filter replaces the earlier coefficients.
  void SetCoeff(TFirPar filter, const std::vector<float>& c) override { coeffs[filter] = c; }
  // Copies size bytes from data at once, so the caller's buffer may change afterwards without
  // touching the record.
  void PutData(uint8_t type, const void* data, int32_t size, double ts) override {
    const auto* p = static_cast<const uint8_t*>(data);
    puts.push_back({type, std::vector<uint8_t>(p, p + size), ts});
    j_.push_back("link:put");
  }
  // The packet and custom-id vectors are moved into the record rather than copied again.
  void AddWindowListener(ListenerHandle wnd, TMessageTypeSet messages, std::vector<int32_t> packets,
                         std::vector<int32_t> customIds) override {
    listeners.push_back({wnd, messages, std::move(packets), std::move(customIds)});
  }
  void ReqDSPSTATBuffers(ListenerHandle wnd, const TDestBufferSet& buffers) override {
    statRequests.push_back({wnd, buffers});
  }

  struct Listener {
    ListenerHandle wnd;
    TMessageTypeSet messages;
    std::vector<int32_t> packets, cids;
  };
  std::vector<std::vector<uint8_t>> commands;
  std::vector<uint32_t> flagsSeen;
  std::vector<TConnAStatus> disconnects;
  std::vector<Put> puts;
  std::vector<Listener> listeners;
  std::vector<std::pair<ListenerHandle, TDestBufferSet>> statRequests;
  std::map<TFirPar, std::vector<float>> coeffs;
  TFTDIConfig config;
  int setConfigCount = 0;
  int resets = 0;
  bool offline = false;

 private:
  // Held by reference: the journal must outlive the fake, which ShellRig gets by declaring it
  // first.
  Journal& j_;
};

// Audio port: the setters keep only the last value, and only MuteNow writes to the journal.
class FakeAudio : public IShellAudio {
 public:
  explicit FakeAudio(Journal& j) : j_(j) {}
  void SetOutSampleRate(int32_t r) override { rate = r; }
  void SetDeviceNumber(int32_t i) override { device = i; }
  void SetVolume(int32_t v) override { volume = v; }
  void MuteNow() override {
    ++mutes;
    j_.push_back("audio:mute");
  }
  // device starts at -1 and rate at 0, so a test can tell whether a setter was reached.
  int32_t rate = 0, device = -1, volume = 1;
  int mutes = 0;

 private:
  Journal& j_;
};

class FakeViews : public IShellViews {
 public:
  explicit FakeViews(Journal& j) : j_(j) {}
  // Records the slot and flags, requires a non-passive call, answers 1 through resE, journals, and
  // only then runs onAlert, so anything onAlert triggers is logged after this view's line.
  void AlertForm(TViewSlot slot, TAlertFlagSet flags, int32_t& resE, bool passive) override {
    alerts.push_back({slot, flags});
    EXPECT_FALSE(passive);
    resE = 1;
    j_.push_back("view:alert " + std::string(ViewSlotName(slot)));
    if (onAlert) onAlert(slot, flags);
  }
  // Band-scan and FFT commands are recorded per slot without a journal line.
  void CheckBSCommand(TViewSlot slot, const TBandScanInnerCommand& cmd) override {
    bs.push_back({slot, cmd});
  }
  void CheckFFTCommand(TViewSlot slot, const TFFTInnerCommand& cmd) override { fft.push_back({slot, cmd}); }
  void OnACRD(TViewSlot slot, const db::TACRDLOGRecord& row) override {
    acrd.push_back({slot, row});
    j_.push_back("view:acrd " + std::string(ViewSlotName(slot)));
  }
  void Do_RSQ(TViewSlot slot, const TZK2_RSQ&, double) override {
    j_.push_back("view:rsq " + std::string(ViewSlotName(slot)));
  }
  void AddRDSData(TViewSlot slot, rds::TRDSDataCollector&) override {
    j_.push_back("view:rds " + std::string(ViewSlotName(slot)));
  }
  void AddGPSData(TViewSlot slot, TGPSDataCollector&) override {
    j_.push_back("view:gps " + std::string(ViewSlotName(slot)));
  }
  // Slots missing from handles answer 0.
  ListenerHandle ListenerOf(TViewSlot slot) override {
    auto it = handles.find(slot);
    return it == handles.end() ? 0 : it->second;
  }
  void SetTunerQuality(int32_t v) override { quality = v; }
  int32_t GetTunerStereo() override { return stereo; }
  void SetTunerStereo(int32_t v) override { stereo = v; }
  // These signal-model calls are journaled with a "model:" prefix though they arrive on the views
  // port.
  void ClearSigBandScan() override { j_.push_back("model:bs clear"); }
  void SetSigBandScanHBounds(double lo, double hi) override { bsBounds = {lo, hi}; }
  void ClearSigFFT() override { j_.push_back("model:fft clear"); }
  void SetSigFFTAveraging(int32_t a) override { j_.push_back("model:fft avg " + std::to_string(a)); }

  // The slots of every broadcast, in call order.
  std::vector<TViewSlot> alertSlots() const {
    std::vector<TViewSlot> s;
    for (auto& a : alerts) s.push_back(a.first);
    return s;
  }

  std::vector<std::pair<TViewSlot, TAlertFlagSet>> alerts;
  std::vector<std::pair<TViewSlot, TBandScanInnerCommand>> bs;
  std::vector<std::pair<TViewSlot, TFFTInnerCommand>> fft;
  std::vector<std::pair<TViewSlot, db::TACRDLOGRecord>> acrd;
  std::map<TViewSlot, ListenerHandle> handles;
  // Stays {-1, -1} until SetSigBandScanHBounds is called.
  std::pair<double, double> bsBounds{-1, -1};
  int32_t quality = -1, stereo = 0;
  // Runs after each recorded AlertForm call; it may call back into the core, which is how a test
  // raises flags while a broadcast is in progress.
  std::function<void(TViewSlot, TAlertFlagSet)> onAlert;

 private:
  Journal& j_;
};

// UI port with no journal: ActivePage always answers 0, and AskOpenFile and AskYesNo answer from
// fileAnswer and yesAnswer.
class FakeUi : public IShellUi {
 public:
  void SetStatusPanelText(int panel, const std::string& text) override { panels[panel] = text; }
  void RepaintStatusBar() override { ++repaints; }
  void SetMinimizeToTray(bool on) override { tray = on; }
  void SetAlertPanel(const std::string& caption, bool enabled) override { alertPanel = {caption, enabled}; }
  void ShowPage(const std::string& page) override { pages.push_back(page); }
  int32_t ActivePage() override { return 0; }
  std::string AskOpenFile(const std::string&, const std::string&) override { return fileAnswer; }
  bool AskYesNo(const std::string&, const std::string&) override { return yesAnswer; }
  std::pair<std::string, bool> alertPanel;
  std::vector<std::string> pages;
  std::string fileAnswer;
  bool yesAnswer = false;
  // Keyed by panel index; a later text for the same panel replaces the earlier one.
  std::map<int, std::string> panels;
  int repaints = 0;
  bool tray = false;
};

class FakeMessages : public IMessageFormPresenter {
 public:
  void ShowMessage(const std::string& id, const std::string& text) override { shown.push_back({id, text}); }
  std::vector<std::pair<std::string, std::string>> shown;
};

// Replay port: the device information and calibration blocks are returned by value and start
// zero-filled.
class FakeReplay : public IShellReplay {
 public:
  bool IsPlaying() override { return playing; }
  std::array<uint8_t, 148> DeviceInfo() override { return info; }
  std::array<uint8_t, 2192> DeviceCalibration() override { return cal; }
  bool playing = false;
  std::array<uint8_t, 148> info{};
  std::array<uint8_t, 2192> cal{};
};

// The database module: list writes and settings cells are kept as copies;
// failWrites makes every write throw.
class FakeDb : public db::ICustomDataBaseModule {
 public:
  explicit FakeDb(Journal& j) : j_(j) {}
  bool failWrites = false;
  std::vector<db::TChangeRecord> changes;
  std::vector<db::TACRDLOGRecord> watermarks;
  std::map<int32_t, std::vector<uint8_t>> cells;
  std::vector<const void*> changeBuffers;  // the data buffer of every written change row
  int writeCalls = 0;

  // writeCalls is counted before the failure check, so failed attempts are counted too.
  void WriteList(int listId, db::TDBList& list) override {
    ++writeCalls;
    if (failWrites) throw std::runtime_error("disk full");
    // Every write is expected to carry exactly one record; ASSERT_NE inside this void method
    // returns only from WriteList, not from the test.
    EXPECT_EQ(list.size(), 1u);
    for (auto& r : list) {
      if (listId == db::LIST_CHANGES) {
        auto* c = dynamic_cast<db::TChangeRecord*>(r.get());
        ASSERT_NE(c, nullptr);
        // The copy is pushed before ID is set, so the stored copy keeps its old ID while the
        // caller's record gets the 1-based row number, e.g. 3 for the third change.
        changes.push_back(*c);
        // The pointer is that of the caller's buffer, not of the stored copy, so a test can check
        // which buffer was handed over.
        changeBuffers.push_back(c->Data.data());
        c->ID = static_cast<int32_t>(changes.size());
        j_.push_back("db:change");
      } else if (listId == db::LIST_ACRDLOG) {
        auto* w = dynamic_cast<db::TACRDLOGRecord*>(r.get());
        ASSERT_NE(w, nullptr);
        watermarks.push_back(*w);
        j_.push_back("db:watermark");
      } else {
        j_.push_back("db:list " + std::to_string(listId));
      }
    }
  }
  void WriteConfig(const db::TDBConfig* c) override {
    ++writeCalls;
    if (failWrites) throw std::runtime_error("disk full");
    cells[c->ID()] = c->VBlob;
  }
  // A new config is seeded from the stored cell for that ID, if there is one.
  std::unique_ptr<db::TDBConfig> CreateConfig(int32_t id) override {
    auto c = std::make_unique<db::TDBConfig>(id);
    if (auto it = cells.find(id); it != cells.end()) c->VBlob = it->second;
    return c;
  }

  // The remaining members are inert: reads give empty lists, FindList gives -1, counts give 0, and
  // FreeList empties the list it is given.
  bool Compatible() override { return true; }
  void OpenDB() override {}
  void CloseDB() override {}
  void ReadConfig(db::TDBConfig* c) override {
    if (auto it = cells.find(c->ID()); it != cells.end()) c->VBlob = it->second;
  }
  db::TDBList ReadListDistinct(int, const std::string&, const std::string&, db::TFieldType, db::TFieldType,
                               const db::TDBFilter*) override {
    return {};
  }
  db::TDBList ReadList(int, const db::TDBFilter*) override { return {}; }
  void RemoveList(int, db::TDBList&, const db::TDBFilter*) override {}
  int FindList(int, const db::TDBList&, int) override { return -1; }
  void FreeList(int, db::TDBList& l) override { l.clear(); }
  int GetRecordsCount(int) override { return 0; }
  db::TDBList GetRecords(int, int, int, const db::TDBFilter*, const std::string&) override { return {}; }
  void ClearCache(int) override {}
  std::string BackupDatabase(const db::TServiceProgressEvent&) override { return {}; }
  void RestoreDatabase(const std::string&, const db::TServiceProgressEvent&, bool) override {}
  void SetOnDateTimeFormat(db::TOnDateTimeFormat f) override { dtf = std::move(f); }
  db::TOnDateTimeFormat GetOnDateTimeFormat() override { return dtf; }
  db::TPassFinger GetPassFinger(int) override { return {}; }
  void StorePassFinger(int, const db::TPassFinger&) override {}
  db::TLogDataSet* GetDataSet(int) override { return nullptr; }
  void ArchieveRecords(std::span<const int>, int, double, bool, bool, const db::TArchiveProgressEvent&,
                       const TConfigData*) override {}
  bool LogFileExists(const db::TFileNameInfo&, int, double) override { return false; }
  void SaveLogFile(const std::string&, double, std::span<const uint8_t>) override {}
  std::string ArchieveLogs(int, double, const db::TNotifyEvent&) override { return {}; }
  std::string DeleteAndArchieveLogs(const std::vector<int>&, const db::TNotifyEvent&) override { return {}; }
  std::filesystem::path BackupFolder() const override { return {}; }

  db::TOnDateTimeFormat dtf;

 private:
  Journal& j_;
};

// A shell core wired to a full set of fakes, on a manual clock and a fixed
// wall clock.
struct ShellRig {
  // Declared first, so it is built before the fakes that bind to it and destroyed after them;
  // core, declared last, is destroyed first, before the fakes it points to.
  Journal journal;
  FakeLink link{journal};
  FakeAudio audio{journal};
  FakeViews views{journal};
  FakeUi ui;
  FakeMessages messages;
  FakeDb db{journal};
  FakeReplay replay;
  // The manual clock starts at 100000 and moves only when a test advances it.
  ManualClock clock{100000};
  DateTime wallNow = 46000.25;
  bool nowThrows = false;
  std::unique_ptr<TMainFormCore> core;

  // The ports hold raw pointers into this rig, so the rig must stay where it was built; replay is
  // not part of the ports and is attached with SetReplay.
  ShellRig() {
    TMainFormCore::Ports p;
    p.link = &link;
    p.audio = &audio;
    p.db = &db;
    p.views = &views;
    p.ui = &ui;
    p.messages = &messages;
    p.clock = &clock;
    // Reads wallNow at each call, so a test can move the wall clock or make it throw between
    // calls.
    p.now = [this] {
      if (nowThrows) throw std::runtime_error("no wall clock");
      return wallNow;
    };
    core = std::make_unique<TMainFormCore>(std::move(p));
  }
  // Ready, on the antenna input, with a known band.
  void makeReady() {
    // Stamps the ready time from the manual clock, so any settling delay counts from this call.
    core->FAppReady = true;
    core->FAppReadyWhen = clock.nowMs();
  }
  // The texts of the system-log rows (code 256), decoded from UTF-16LE.
  std::vector<std::string> changeTexts() const {
    // Keeps only rows whose DCID is kChangeText and reads Data as little-endian 16-bit units:
    // bytes 0x41 0x00 give u'A', and an odd trailing byte is dropped.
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
};

}  // namespace zk::app::testing
