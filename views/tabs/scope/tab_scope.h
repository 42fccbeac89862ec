#pragma once
// The oscilloscope tab: the samples of one buffer of the software receiver
// chain against time, as one or two traces from a level trigger, with two
// measuring markers and a freeze. It requests the buffer of its source and
// draws at most one block per redraw period; its signal model keeps the last
// whole block (for zooming and the debug panel).
#include <QString>

#include "core/clock.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal.h"
#include "views/tabs/common/marker_chart_tab.h"
#include "views/tabs/scope/scope_rules.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPainter;
class QPushButton;

namespace zk::ui {
class ChartSeries;
}

namespace zk::views {

class TtbScope : public TMarkerChartTab, public ui::IScopeSource, public ui::IDebugSignals {
  Q_OBJECT
 public:
  static constexpr int kSignalId = 3;
  static constexpr int kTrace1Tag = 100, kTrace2Tag = 200;
  static constexpr int64_t kFreezeBlinkMs = 500;

  explicit TtbScope(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                    Clock& clock = systemClock());
  ~TtbScope() override;
  void Init() override;

  TDestBufferSet FirstDSPBuffers() const override;
  void SetDebugSignals(TDebugSignals* registry) override;
  // Selects the first source of that buffer as if the user had; nothing
  // when none matches.
  void SetScopeSource(int32_t source) override;

  void AddDSPData(const TDataBuffer& adb) override { DrawBlock(adb); }
  void AddDSPStatData(const TDataBuffer& adb) override { DrawBlock(adb); }
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  void DrawBlock(const TDataBuffer& adb);

  // The last block (both channels), read by the debug panel.
  TCustomSignal Sig{kSignalId};

  int32_t ScopeSource() const { return scopeSource_; }
  bool Frozen() const;
  bool FreezeMarkShown() const { return Frozen() && btnFreezeBlink_ != 0; }
  ui::ChartSeries* Trace(int ch) const { return ch == 1 ? s1_ : s2_; }
  ui::CursorTool* TriggerLine() const { return tlScopeTrig_; }
  const TScopeTraces& LastTraces() const { return traces_; }

 protected:
  void OnDSPMessage(const TConnAMessage* msg) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void sourceChange();
  void cbMarkerClick();
  void btnFreezeClick();
  void btnSwapClick();
  // The markers and the freeze mark on chart (the tab's or a printed copy of
  // it) as the tab's boxes say now.
  ui::ChartWidget::Drawing overlayDrawing(ui::ChartWidget& chart);
  void collectVisuals();
  void populateVisuals();
  const TScopeSourceDef& source() const;

  TDebugSignals* debug_ = nullptr;
  int debugId_ = 0;
  ui::ChartSeries *s1_ = nullptr, *s2_ = nullptr;
  ui::CursorTool* tlScopeTrig_ = nullptr;
  QComboBox *cbScopeSource_ = nullptr, *cbScopeTrig_ = nullptr, *cbScopeTrigSnap_ = nullptr;
  QDoubleSpinBox* edTrigVal_ = nullptr;
  QPushButton *btnTrigSet_ = nullptr, *btnFreeze_ = nullptr, *btnSwap_ = nullptr;
  QCheckBox *cbScopeCh1_ = nullptr, *cbScopeCh2_ = nullptr;

  int32_t scopeSource_ = dbStereoDecoderIN;
  TScopeTraces traces_;
  int64_t lastFreezeBlink_ = 0;
  int btnFreezeBlink_ = 0;
};

}  // namespace zk::views
