#pragma once
// The graphs tab: the checked quantities of the program's signal store drawn
// as time graphs over an adjustable span, with freeze, auto-fit and print.
// The shell core owns and feeds the store; the tab is handed it and redraws
// when the store says its histories grew (at most once per its draw period).
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <memory>
#include <vector>

#include "core/clock.h"
#include "data/signal/signal_store.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/common/legend_rows.h"
#include "views/tabs/graphs/graphs_rules.h"

class QCheckBox;
class QComboBox;
class QPainter;

namespace zk {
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

class TSidePanelSwitch;

class TtbGraphs : public ui::TZK2SubForm,
                  public ui::ISignalStore,
                  public ISignalPushTarget,
                  public ui::IImageListView {
  Q_OBJECT
 public:
  // Tag of the chart (the logo drawn on it is of this type).
  static constexpr int kChartTag = 5;

  // The clock times redraws, the draw budget and the freeze blink; it must
  // outlive the tab.
  explicit TtbGraphs(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                     Clock& clock = systemClock());
  ~TtbGraphs() override;
  void Init() override;

  // The program's signal store (null: none yet, nothing is drawn).
  void SetSignalStore(TSignalStore* store) override { store_ = store; }
  TSignalStore* Store() const { return store_; }
  // The history of a meter id, or null.
  TCustomSignal* FindSig(int vvbId) const { return store_ ? store_->FindSig(vvbId) : nullptr; }
  TAvgPeak* FindAP(int vvbId) const { return store_ ? store_->FindAP(vvbId) : nullptr; }
  // The store's histories grew: a redraw when the period allows.
  void SignalsRefreshed() override { RefreshGraphs(false); }
  void SetImageLists(ui::TImageLists* lists) override;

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
  std::vector<TLegendEntry> PrintLegend() const;
  ui::ChartWidget* Chart() const { return chGraphs_; }
  int DrawPeriod() const { return drawPeriod_; }
  int64_t ConsumedDrawTime() const { return consumedDrawTime_; }
  const TMinMaxRect& MM() const { return mm_; }
  bool Frozen() const;
  // The freeze mark is drawn now (it blinks while frozen).
  bool FreezeMarkShown() const { return Frozen() && btnFreezeBlink_ != 0; }
  int RedrawCount() const { return redraws_; }

 private:
  QString itemText(const TVisualValueB& d) const;
  // The X span of the slider, in days.
  double xSpan() const;
  void tbXSpanChange();
  void btnFreezeClick();
  // The redraw itself. byColumn: each series gets only the samples that show
  // in the chart's present size; a frozen picture keeps every sample, for
  // zooming into it.
  void redraw(bool byColumn);
  void clbSigsClickCheck();
  void collectVisuals();
  void populateVisuals();

  Clock& clock_;
  TSignalStore* store_ = nullptr;

  ui::ChartWidget* chGraphs_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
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
};

}  // namespace zk::views
