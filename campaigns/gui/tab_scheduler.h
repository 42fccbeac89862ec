#pragma once
// The campaign tab: the frequency and PI campaigns in two trees with their
// editing (the task editor, reordering, removing), the campaign selector and
// the start controls, the "Status" display and the band chart. The campaign
// controller (campaign_controller.h) runs the scheduler's GUI half and the
// feeds; the tab shows what it reports and hands it the program's feeds and
// broadcasts. The model is stored through TCampaignStore in the database the
// tab is handed; the trees show what the model holds.
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "campaigns/campaign_controller.h"
#include "campaigns/campaign_model.h"
#include "campaigns/campaign_store.h"
#include "campaigns/campaign_tab_rules.h"
#include "campaigns/gui/edit_task_form.h"
#include "campaigns/gui/main_form_host.h"
#include "campaigns/scheduler.h"
#include "core/clock.h"
#include "data/chart/chart.h"
#include "data/signal/signal_store.h"
#include "ui/dialogs/custom_edit_form.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace zk::ui {
class TBandChart;
class TGuiThreadInvoker;
}  // namespace zk::ui

namespace zk::campaigns {

class TtbScheduler : public ui::TZK2SubForm,
                     public ICampaignStatusView,
                     public ui::IDatabaseView,
                     public ui::IImageListView,
                     public ui::IRDSSink,
                     public ui::IGPSSink,
                     public ISignalPushTarget {
  Q_OBJECT
 public:
  explicit TtbScheduler(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr);
  ~TtbScheduler() override;

  void Init() override;
  void CleanUp() override;
  void SetMainForm(ui::ICustomZK2MainForm* value) override;

  // Runs the campaigns on another host (the headless one over the simulated
  // receiver) with its clock and invoker; threaded starts the scheduler's
  // own thread, else the caller steps Scheduler(). Call it before SetDM.
  void UseHost(ICampaignHost& host, Clock& clock, IGuiInvoker& invoker, bool threaded);
  // What the program's host hands the tab (the headless host feeds them).
  ICampaignFeeds& Feeds();

  TCampaignManager& Manager() { return CmpMgr; }
  TScheduler& Scheduler() { return *SCH; }
  TCampaignController& Controller() { return *ctl_; }
  TEditTaskForm& Editor() { return *ETF; }
  TMainFormCampaignHost& ProgramHost() { return *mfHost_; }

  // --- hooks (the program's dialogs unless replaced) ---
  // A failed store or log row, for the message form.
  std::function<void(const QString& text)> ShowError;
  // A warning with an OK button.
  std::function<void(const QString& text)> Warn;
  // The warning with Yes, No and Cancel; true only for Yes.
  std::function<bool(const QString& text)> Confirm;
  // The input box: the text when it closed with OK.
  std::function<std::optional<QString>(const QString& title, const QString& prompt, const QString& value)>
      AskText;
  // Shows the editor modally; true for OK.
  std::function<bool(TEditTaskForm& editor)> ShowEditor;

  // --- roles ---
  void SetDM(db::ICustomDataBaseModule* dm) override;
  void SetImageLists(ui::TImageLists* lists) override;
  void AddRDSData(const IDataCollector& rdsc) override;
  void AddGPSData(const IDataCollector& gpsc) override;
  void UpdateSignals(bool instant) override;
  void UpdateRSQ(const TZK2_RSQ& rsq, double ts, bool settled) override;

  // --- frame ---
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void CheckBSCommand(const TBandScanInnerCommand& cmd) override;
  bool GetMayUpdateVisuals() override;

  // --- ICampaignStatusView ---
  void SetText(TCampaignLabel label, const std::string& text) override;
  void SetRed(TCampaignLabel label, bool red) override;
  void SetActionRow(int row, const std::string& text) override;
  void SetRunning(bool running) override;
  void SetStartEnabled(bool enabled) override;
  void RepaintChart() override;
  int64_t MinVisualTimeMs() override { return GetMinVisualTime(); }
  bool BaseMayUpdateVisuals() override { return TZK2SubFormBase::GetMayUpdateVisuals(); }

  // --- user actions (the buttons, keys and chart call these) ---
  // The sender decides the page: the FR buttons work on vtrCmp, the PI ones on vtrPI.
  void btnNewClick(QObject* sender);
  void btnEditClick(QObject* sender);
  void btnDelClick(QObject* sender);
  void btnUpClick(QObject* sender);
  void btnDownClick(QObject* sender);
  void btnStartClick();
  // A double click on the band chart at x MHz.
  void chBandDblClick(double xMHz);
  // The tree order becomes the stored order.
  void SavePositions();
  void Clear();

  QLabel* Label(TCampaignLabel label) const { return labels_[size_t(label)]; }
  QTreeWidgetItem* FindCampaignNode(QTreeWidget* tree, const TCampaign* campaign) const;
  QTreeWidgetItem* FindTaskNode(QTreeWidget* tree, const TCampaignTask* task) const;
  // The text of the peak balloon of a peak (StationBalloonText).
  std::string GetPeakBalloonText(const TPeak& peak) const;
  // Where the band chart's last drawing put the tuned frequency's label
  // (none: the tuned frequency is beside the chart).
  std::optional<chart::Rect> TunedLabelBox() const { return tunedLabel_; }

  QTabWidget* pcCampaigns = nullptr;
  QTreeWidget* vtrCmp = nullptr;
  QTreeWidget* vtrPI = nullptr;
  QPushButton *btnNewFR = nullptr, *btnEditFR = nullptr, *btnDelFR = nullptr, *btnUpFR = nullptr,
              *btnDownFR = nullptr;
  QPushButton *btnNewPI = nullptr, *btnEditPI = nullptr, *btnDelPI = nullptr, *btnUpPI = nullptr,
              *btnDownPI = nullptr;
  QComboBox* cbCampaign = nullptr;
  QLabel* lbCampaignType = nullptr;
  QPushButton* btnStart = nullptr;
  QCheckBox* cbDurLimit = nullptr;
  QSpinBox* edCampaignHour = nullptr;
  QSpinBox* edCampaignMinute = nullptr;
  QLineEdit* edIdentifier = nullptr;
  QGroupBox* gbStatus = nullptr;
  QListWidget* lbActions = nullptr;
  QLabel* lbTSPI = nullptr;
  QLabel* lbCTPI = nullptr;
  ui::TBandChart* chBand = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TFeeds;
  struct TPage {
    QTreeWidget* tree;
    TCampaignType type;
  };
  TPage pageOf(QObject* sender) const;
  bool buttonUsable(const QPushButton* button) const;
  void buildControls();
  void buildStatus();
  void buildChart();
  void wire();
  void makeEngine(ICampaignHost& host, Clock& clock, IGuiInvoker& invoker, bool threaded);
  void connectStore();
  void buildTrees();
  QTreeWidgetItem* addCampaignNode(TCampaign* campaign);
  QTreeWidgetItem* addTaskNode(QTreeWidgetItem* campaignNode, TCampaign* campaign, TCampaignTask* task);
  void paintTree(QTreeWidget* tree);
  void fitTree(QTreeWidget* tree);
  std::vector<TTreeRow> treeRows(QTreeWidget* tree) const;
  // The selected node of a tree (its first selected row) and its data.
  QTreeWidgetItem* selectedNode(QTreeWidget* tree, TTreeRow* row = nullptr) const;
  // The editor's campaign: chosen, named or new; its node found or made.
  TCampaign* editorCampaign(TCampaignType type, QTreeWidgetItem** node);
  void prepareEditor(ui::TFormEditMode mode, TCampaignType type);
  void editTask(QTreeWidget* tree, TCampaignType type, QTreeWidgetItem* node, TTreeRow row);
  void moveNode(QObject* sender, int step);
  void FillCampaignCombo();
  void cbCampaignChange();
  void durationChanged();
  void applyConfig();
  void applyEnablePlan(TAlertFlagSet flags);
  void drawBeforeSeries(QPainter& p);
  void drawScan(bool smooth);
  void reportError(const std::string& message);

  // Destroyed in reverse order: the controller and the scheduler (its
  // thread joined) go before the store, the model and the invoker; the
  // widgets go after all of them, with the frame.
  SteadyClock clock_;
  std::unique_ptr<ui::TGuiThreadInvoker> guiInvoker_;
  std::unique_ptr<TMainFormCampaignHost> mfHost_;
  ICampaignHost* host_ = nullptr;
  TCampaignManager CmpMgr;
  db::ICustomDataBaseModule* FDBM = nullptr;
  std::unique_ptr<TCampaignStore> store_;
  std::unique_ptr<TScheduler> SCH;
  std::unique_ptr<TCampaignController> ctl_;
  std::unique_ptr<TFeeds> feeds_;
  QPointer<TEditTaskForm> ETF;
  ui::TImageLists* imageLists_ = nullptr;
  std::optional<chart::Rect> tunedLabel_;
  std::array<QLabel*, kCampaignLabelCount> labels_{};
  std::array<QPushButton*, 10> editButtons_{};
};

}  // namespace zk::campaigns
