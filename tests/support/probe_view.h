#pragma once
// A view that takes every role a view can take, and writes what it gets into
// a journal shared by all probes ("tbMain SetDM(db)", "tbMain Do_RSQ"), so
// a test sees what reached which view in which order. Connection events it
// listens to are journalled by message type and sub-id ("tbInfo packet 5").
#include <QEvent>
#include <QString>
#include <string>
#include <vector>

#include "core/message_poster.h"
#include "data/changes/data_collector.h"
#include "data/settings/inner_commands.h"
#include "data/signal/signal_store.h"
#include "link/conn_event_poster.h"
#include "link/conn_messages.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

namespace zk::test {

using Journal = std::vector<std::string>;

class ProbeView : public ui::TZK2SubForm,
                  public ui::IConnListener,
                  public ui::IDatabaseView,
                  public ui::IImageListView,
                  public ui::ISignalStore,
                  public ISignalPushTarget,
                  public ui::IRSQSink,
                  public ui::IRDSSink,
                  public ui::IGPSSink {
 public:
  ProbeView(QWidget* parent, ui::ICustomZK2MainForm* mainForm, std::string name, Journal& journal)
      : TZK2SubForm(parent, mainForm), name_(std::move(name)), j_(journal) {
    setObjectName(QString::fromStdString(name_));
  }

  // What the probe asks for at creation.
  TDestBufferSet buffers, stats;
  // What it was handed.
  ListenerHandle handle = 0;
  db::ICustomDataBaseModule* dm = nullptr;
  ui::TImageLists* lists = nullptr;
  TSignalStore* store = nullptr;
  std::vector<TAlertFlagSet> alerts;
  std::vector<TBandScanInnerCommand> bandScans;
  std::vector<TFFTInnerCommand> fftCommands;
  struct Message {
    TMessageType type;
    int32_t subId;
  };
  std::vector<Message> messages;  // the connection's messages it received
  int rsq = 0, rds = 0, gps = 0;

  void SetListenerHandle(ListenerHandle h) override {
    handle = h;
    log(h ? "SetListenerHandle" : "SetListenerHandle(0)");
  }
  TDestBufferSet FirstDSPBuffers() const override { return buffers; }
  TDestBufferSet FirstDSPStatBuffers() const override { return stats; }
  void SetDM(db::ICustomDataBaseModule* d) override {
    dm = d;
    log(d ? "SetDM(db)" : "SetDM(null)");
  }
  void SetImageLists(ui::TImageLists* l) override {
    lists = l;
    log(l ? "SetImageLists" : "SetImageLists(null)");
  }
  void SetSignalStore(TSignalStore* s) override {
    store = s;
    log(s ? "SetSignalStore" : "SetSignalStore(null)");
  }
  void SignalsRefreshed() override { pushed("SignalsRefreshed"); }
  void UpdateSignals(bool) override { pushed("UpdateSignals"); }
  void UpdateMPXHistSignal(bool) override { pushed("UpdateMPXHistSignal"); }
  void UpdateLoudnessSignal(bool) override { pushed("UpdateLoudnessSignal"); }
  void UpdateMultipathSignal(bool) override { pushed("UpdateMultipathSignal"); }
  void UpdateMPXPowerSignal(bool) override { pushed("UpdateMPXPowerSignal"); }
  void UpdateRSQ(const TZK2_RSQ&, double, bool) override { pushed("UpdateRSQ"); }
  void Do_RSQ(const TZK2_RSQ&, double) override {
    ++rsq;
    log("Do_RSQ");
  }
  void AddRDSData(const IDataCollector&) override {
    ++rds;
    log("AddRDSData");
  }
  void AddGPSData(const IDataCollector&) override {
    ++gps;
    log("AddGPSData");
  }
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override {
    alerts.push_back(flags);
    TZK2SubForm::AlertForm(flags, resE, passive);
  }
  void CheckBSCommand(const TBandScanInnerCommand& cmd) override {
    bandScans.push_back(cmd);
    log("CheckBSCommand " + std::to_string(cmd.CmdID));
  }
  void CheckFFTCommand(const TFFTInnerCommand& cmd) override {
    fftCommands.push_back(cmd);
    log("CheckFFTCommand " + std::to_string(cmd.CmdID));
  }
  // The pushes are many; a test that wants them sets this.
  bool journalPushes = false;
  bool HasAlert(TAlertFlag f) const {
    for (const TAlertFlagSet& a : alerts)
      if (a.contains(f)) return true;
    return false;
  }
  int Received(TMessageType type, int32_t subId = -1) const {
    int n = 0;
    for (const Message& m : messages)
      if (m.type == type && (subId < 0 || m.subId == subId)) ++n;
    return n;
  }

 protected:
  bool event(QEvent* e) override {
    if (auto* ce = dynamic_cast<TConnEvent*>(e); ce && ce->Record()) {
      messages.push_back({ce->Record()->MsgType, ce->Record()->SubID});
      return true;  // the event's owner releases the record
    }
    return TZK2SubForm::event(e);
  }

 private:
  void log(const std::string& what) { j_.push_back(name_ + " " + what); }
  void pushed(const std::string& what) {
    if (journalPushes) log(what);
  }
  std::string name_;
  Journal& j_;
};

}  // namespace zk::test
