#pragma once
// The MPX tab: how the peak deviation of the MPX signal is distributed over
// the measuring period (total, positive and negative, as exceedance curves or
// histograms), and on its second page the MPX power against time with the
// running averages. The distributions grow with every statistics header of
// the stereo decoder's input while the data is settled; the power comes from
// the program's signal store (meter 105). It feeds the MPX deviation window.
#include <QEvent>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/clock.h"
#include "data/signal/history.h"
#include "data/signal/signal.h"
#include "data/signal/signal_store.h"
#include "ui/chart/chart_widget.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/mpx/mpx_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;

namespace zk {
class TConnAMessage;
class TDebugSignals;
namespace ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TSidePanelSwitch;

class TtbMPX : public ui::TZK2SubForm,
               public ui::IConnListener,
               public ui::IDebugSignals,
               public ui::IImageListView,
               public ui::ISubPageHost,
               public ui::IMPXDeviationFeed,
               public ISignalPushTarget {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;
  // The power page redraws at most this often, however often the store calls.
  static constexpr int64_t kPowerRedrawMs = 1000;

  // The clock times the redraws; it must outlive the tab.
  explicit TtbMPX(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                  Clock& clock = systemClock());
  ~TtbMPX() override;
  void Init() override;
  void CleanUp() override;

  // --- roles ---------------------------------------------------------------------------
  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  TDestBufferSet FirstDSPStatBuffers() const override;
  void SetDebugSignals(TDebugSignals* registry) override;
  void SetImageLists(ui::TImageLists* lists) override;
  void ShowSubPage(const QString& pageName) override;
  void SetMPXDeviationView(ui::IMPXDeviationView* view) override { mini_ = view; }
  void UpdateMPXPowerSignal(bool instant) override;

  // --- frame -----------------------------------------------------------------------------
  void AddDSPStatData(const TDataBuffer& adb) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  // One statistics message (custom sub-id 2) as the connection posts it.
  void OnFTDIDSPSTAT(const TConnAMessage& msg);

  // --- deviation page ----------------------------------------------------------------------
  void UpdateDeviationView(bool instant);
  void ApplyRepresentation();
  void ApplyVerticalScale();
  void ApplyAutoFit();
  void Center();
  void ClearSignals();
  void ShowControls(bool visible);
  // --- power page ----------------------------------------------------------------------------
  void ApplyPowerAutoFit();
  void ShowPowerControls(bool visible);

  TCustomSignal& Sig() const { return *sig_; }
  TCustomSignal& SigP() const { return *sigP_; }
  TCustomSignal& SigN() const { return *sigN_; }
  const TDeviation& Dist(const TCustomSignal& s) const;
  int Represent() const;
  double ValMod() const { return units_.valMod; }
  const std::string& UnitsMod() const { return units_.units; }
  const TMinMaxRect& MM() const { return mm_; }
  ui::ChartWidget* DevChart() const { return chMPXDev_; }
  ui::ChartWidget* PowerChart() const { return chMPXPower_; }
  // The info lines of the last painting of each chart ("#" ends a row).
  const QStringList& DevInfoLines() const { return devLines_; }
  const QStringList& PowerInfoLines() const { return powerLines_; }
  // The info lines as the charts would paint them now.
  QStringList BuildDevInfoLines();
  QStringList BuildPowerInfoLines();
  int PowerRedraws() const { return powerRedraws_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void buildDevPage(QWidget* page);
  void buildPowerPage(QWidget* page);
  TDevInputs devInputs() const;
  double seriesY(int tag, double x) const;
  ui::ChartSeries* powerSeries() const;
  // The power chart's X span (days), by the track bar.
  double powerSpan() const;
  // The pages' drawings (see ChartWidget::addDrawing), on the tab's chart
  // or a printed copy of it: the markers, their balloons and the info rows.
  ui::ChartWidget::Drawing devDrawing(ui::ChartWidget& chart);
  ui::ChartWidget::Drawing powerDrawing(ui::ChartWidget& chart);
  void powerSpanChange();
  void collectVisuals();
  void populateVisuals();

  Clock& clock_;
  ListenerHandle handle_ = 0;
  TDebugSignals* debug_ = nullptr;
  std::vector<int> debugIds_;
  ui::IMPXDeviationView* mini_ = nullptr;

  std::unique_ptr<TCustomSignal> sig_, sigP_, sigN_;
  TMPXUnits units_{1.0, "kHz"};
  TMinMaxRect mm_ = EmptyMinMax();
  int64_t lastDev_ = 0, lastPower_ = 0;
  bool devDrawn_ = false, powerDrawn_ = false;
  bool populating_ = false;
  int powerRedraws_ = 0;
  QStringList devLines_, powerLines_;

  QTabWidget* pcMPX_ = nullptr;
  QWidget *tabDev_ = nullptr, *tabPower_ = nullptr;
  // Deviation page
  ui::ChartWidget* chMPXDev_ = nullptr;
  ui::ChartSeries *srMPXDev_ = nullptr, *srMPXDevPos_ = nullptr, *srMPXDevNeg_ = nullptr,
                  *srMPXHGram_ = nullptr;
  ui::CursorTool *toolV_ = nullptr, *toolVP_ = nullptr, *toolVN_ = nullptr, *toolHist_ = nullptr;
  ui::TCommInter* commIntMPX_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  QRadioButton *rbTotal_ = nullptr, *rbPosNeg_ = nullptr, *rbHA_ = nullptr, *rbHP_ = nullptr;
  QCheckBox *cbMarkers_ = nullptr, *cbBalloon_ = nullptr, *cbSnap_ = nullptr, *cbThresholds_ = nullptr;
  QComboBox* cbLogScale_ = nullptr;
  QCheckBox* cbAutoFit_ = nullptr;
  QComboBox* cbZoomMode_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  // Power page
  ui::ChartWidget* chMPXPower_ = nullptr;
  ui::CursorTool* toolPwr_ = nullptr;
  ui::TCommInter* commIntPwr_ = nullptr;
  ui::TColorButton* btnHideOpts1_ = nullptr;
  TSidePanelSwitch* sidePanel1_ = nullptr;
  ui::TCategoryPanelGroup* cpg2_ = nullptr;
  QCheckBox *cbPwrMarkers_ = nullptr, *cbPwrBalloon_ = nullptr, *cbPwrSnap_ = nullptr;
  QCheckBox* cbPwrAutoFit_ = nullptr;
  QComboBox* cbPwrZoomMode_ = nullptr;
  QLabel* lbPowerSpan_ = nullptr;
  QSlider* tbPowerSpan_ = nullptr;
  QPushButton* btnPrintPwr_ = nullptr;
};

}  // namespace zk::views
