#pragma once
// The graphs tab: the program-wide signal store, and the checked quantities
// drawn as time graphs over an adjustable span, with freeze, auto-fit and
// print. The main window forwards FindSig and FindAP here, hands it the RSQ
// records and RDS changes, and the connection posts it the statistics
// headers (custom sub-id 2).
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "core/message_poster.h"
#include "ui/frames/sub_form.h"
#include "views/tabs/graphs/graphs_rules.h"
#include "views/tabs/graphs/signal_store.h"
#include "views/tabs/graphs/store_host.h"

class QCheckBox;
class QComboBox;
class QPainter;

namespace zk {
class IDataCollector;
class TConnAMessage;
namespace chart {
class ICanvas;
}
namespace ui {
class ChartWidget;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class ImageList;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TtbGraphs : public ui::TZK2SubForm {
  Q_OBJECT
 public:
  // The statistics the tab asks the connection for.
  static TDestBufferSet StatBuffers();
  // Tag of the chart (the logo drawn on it is of this type).
  static constexpr int kChartTag = 5;

  // The clock times redraws, the draw budget, the freeze blink and the
  // averagers' peak hold; it must outlive the tab.
  explicit TtbGraphs(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                     Clock& clock = systemClock());
  ~TtbGraphs() override;
  void Init() override;
  void CleanUp() override;
  void SetMainForm(ui::ICustomZK2MainForm* value) override;

  TSignalStore& Store() { return *store_; }
  // The store's lookups; the one by definition also prepares the series.
  TCustomSignal* FindSig(const TVisualValueB& vvb, bool autoCreate);
  TCustomSignal* FindSig(int vvbId) const { return store_->FindSig(vvbId); }
  TAvgPeak* FindAP(int vvbId) const { return store_->FindAP(vvbId); }
  void Do_RSQ(const TZK2_RSQ* rsq, double ts) { store_->Do_RSQ(rsq, ts); }
  void AddRDSData(const IDataCollector& rdsc) { store_->AddRDSData(rdsc); }

  // The window listener handle under which the connection knows this tab.
  void SetListenerHandle(ListenerHandle h) { handle_ = h; }
  ListenerHandle Handle() const { return handle_; }
  // A custom connection message. Sub-id 2: statistics. The caller releases
  // the record (the event's destructor, or the host), once, whatever happens here.
  void OnFTDICUSTOM(const TConnAMessage& m);

  void AddDSPStatData(const TDataBuffer& adb) override;
  // More than the redraw period since the last redraw (the hidden rate while hidden).
  bool GetMayUpdateVisuals() override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;

  void RefreshGraphs(bool force);
  void ApplyAutoFit();
  void ClearSignals();
  void ShowControls(bool visible);
  void SetButtonStates(ui::ImageList* states);

  // The legend of the printed page: every checked signal in list order.
  struct LegendEntry {
    TColor Color;
    QString Text;
  };
  std::vector<LegendEntry> PrintLegend() const;
  ui::ChartWidget* Chart() const { return chGraphs_; }
  int DrawPeriod() const { return drawPeriod_; }
  int64_t ConsumedDrawTime() const { return consumedDrawTime_; }
  const TMinMaxRect& MM() const { return mm_; }
  bool Frozen() const;
  // The freeze mark is drawn now (it blinks while frozen).
  bool FreezeMarkShown() const { return Frozen() && btnFreezeBlink_ != 0; }
  int RedrawCount() const { return redraws_; }
  // Messages whose handling failed (logged once each).
  int FailedMessages() const { return failed_; }

 protected:
  bool event(QEvent* e) override;

 private:
  QString itemText(const TVisualValueB& d) const;
  void tbXSpanChange();
  void btnFreezeClick();
  void clbSigsClickCheck();
  void afterDraw(QPainter& p);
  void collectVisuals();
  void populateVisuals();

  Clock& clock_;
  TMainFormStoreHost storeHost_;
  std::unique_ptr<TSignalStore> store_;
  ListenerHandle handle_ = 0;

  ui::ChartWidget* chGraphs_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  ui::TCategoryPanel *cpSignal_ = nullptr, *cpZoom_ = nullptr, *cpPrint_ = nullptr;
  QListWidget* clbSigs_ = nullptr;
  QCheckBox* cbAutoFit_ = nullptr;
  QComboBox* cbZoomMode_ = nullptr;
  QSlider* tbXSpan_ = nullptr;
  QLabel* lbXSpan_ = nullptr;
  QPushButton *btnSpanYM_ = nullptr, *btnSpanYP_ = nullptr, *btnFreeze_ = nullptr, *btnPrint_ = nullptr;

  TMinMaxRect mm_ = EmptyMinMax();
  int drawPeriod_ = kMinDrawPeriodMs;
  int64_t consumedDrawTime_ = 0;
  int btnFreezeBlink_ = 0;
  int64_t lastFreezeBlink_ = 0;
  int64_t lastVisUpdate_ = 0;
  bool everDrawn_ = false;
  bool populating_ = false;
  int redraws_ = 0;
  int failed_ = 0;
};

}  // namespace zk::views
