#pragma once
// The program's tab views as the main window sees them: each tab of views/
// with the roles the main window dispatches through (signal store, RSQ, RDS
// and GPS records, the tuner strip, replayed GPS fixes), and the factories
// that make them in their slots.
#include <QStringList>
#include <array>

#include "app/main_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/gps/tab_gps.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/main/tab_main.h"

namespace zk::app {

class TGraphsTab : public views::TtbGraphs, public ui::ISignalStore, public ui::IRSQSink, public ui::IRDSSink {
 public:
  TGraphsTab(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TtbGraphs(parent, mainForm) {}
  TCustomSignal* FindSig(int32_t vvbId) override { return TtbGraphs::FindSig(vvbId); }
  TAvgPeak* FindAP(int32_t vvbId) override { return TtbGraphs::FindAP(vvbId); }
  void DoRSQ(const TZK2_RSQ& rsq, double ts) override { Do_RSQ(&rsq, ts); }
  void AddRDSData(rds::TRDSDataCollector& c) override;
};

class TMainTab : public views::TtbMain, public ui::IRSQSink, public ui::IRDSSink {
 public:
  TMainTab(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TtbMain(parent, mainForm) {}
  void DoRSQ(const TZK2_RSQ& rsq, double ts) override { Do_RSQ(&rsq, ts); }
  void AddRDSData(rds::TRDSDataCollector& c) override;
};

class TTunerStrip : public views::TtbControl, public ui::ITunerStrip, public ui::IRSQSink, public ui::IRDSSink {
 public:
  TTunerStrip(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TtbControl(parent, mainForm) {}
  void DoRSQ(const TZK2_RSQ& rsq, double ts) override { Do_RSQ(&rsq, ts); }
  void SetQuality(int32_t value) override { TtbControl::SetQuality(value); }
  int32_t GetStereo() override { return TtbControl::GetStereo(); }
  void SetStereo(int32_t value) override { TtbControl::SetStereo(value); }
  void SetSoundDevices(const QStringList& names) override { TtbControl::SetSoundDevices(names); }
  void BlinkRecordButton() override { TtbControl::BlinkRecordButton(); }
  void SetReplayReader(replay::TReplayStreamReader* reader) override { TtbControl::SetReplayReader(reader); }
  void SetReplayTrackBar(uint32_t index) override { TtbControl::SetReplayTrackBar(index); }
  void SetReplayPositionLabel(const QString& text) override { TtbControl::SetReplayPositionLabel(text); }
  void StopPlay() override { TtbControl::StopPlay(); }
  void PausePlay() override { TtbControl::PausePlay(); }
  void DoStopReplay() override { TtbControl::DoStopReplay(); }
  void AddRDSData(rds::TRDSDataCollector& c) override;
};

class TGPSTab : public views::TtbGPS, public ui::IGPSSink, public ui::IReplayGPSSink {
 public:
  TGPSTab(QWidget* parent, ui::ICustomZK2MainForm* mainForm) : TtbGPS(parent, mainForm) {}
  void AddGPSData(TGPSDataCollector& c) override;
  void AddReplayGPS(const replay::TRSGPS& fix) override { TtbGPS::AddReplayGPS(fix); }
};

// Puts the factories of the tabs above into their slots.
void AddTabViews(std::array<TViewFactory, kViewSlotCount>& views);

}  // namespace zk::app
