#pragma once
// The oscilloscope tab: the samples of one buffer of the software receiver
// chain against time, as one or two traces from a level trigger, with two
// measuring markers and a freeze. It requests the buffer of its source and
// draws at most one block per redraw period; its signal model keeps the last
// whole block (for zooming and the debug panel).
#include <QString>
#include <memory>

#include "core/clock.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/common/chart_panels.h"
#include "views/tabs/scope/scope_rules.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPainter;
class QPushButton;

namespace zk::ui {
class ChartWidget;
class ChartSeries;
class CursorTool;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class TImageLists;
}  // namespace zk::ui

namespace zk::views {

class TSidePanelSwitch;

class TtbScope : public ui::TZK2SubForm,
                 public ui::IConnListener,
                 public ui::IScopeSource,
                 public ui::IImageListView,
                 public ui::IDebugSignals {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;
  static constexpr int kSignalId = 3;
  static constexpr int kTrace1Tag = 100, kTrace2Tag = 200;
  static constexpr int64_t kFreezeBlinkMs = 500;

  explicit TtbScope(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                    Clock& clock = systemClock());
  ~TtbScope() override;
  void Init() override;

  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  TDestBufferSet FirstDSPBuffers() const override;
  void SetImageLists(ui::TImageLists* lists) override;
  void SetDebugSignals(TDebugSignals* registry) override;
  // Selects the first source of that buffer as if the user had; nothing
  // when none matches.
  void SetScopeSource(int32_t source) override;

  bool GetMayUpdateVisuals() override;
  void AddDSPData(const TDataBuffer& adb) override { DrawBlock(adb); }
  void AddDSPStatData(const TDataBuffer& adb) override { DrawBlock(adb); }
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;

  void DrawBlock(const TDataBuffer& adb);
  void MarkersIntoView();
  void ShowControls(bool visible);

  // The last block (both channels), read by the debug panel.
  TCustomSignal Sig{kSignalId};

  int32_t ScopeSource() const { return scopeSource_; }
  bool Frozen() const;
  bool FreezeMarkShown() const { return Frozen() && btnFreezeBlink_ != 0; }
  ui::ChartWidget* Chart() const { return chScope_; }
  ui::ChartSeries* Trace(int ch) const { return ch == 1 ? s1_ : s2_; }
  ui::CursorTool* Marker(int i) const { return i == 1 ? tlScope1_ : tlScope2_; }
  ui::CursorTool* TriggerLine() const { return tlScopeTrig_; }
  const TScopeTraces& LastTraces() const { return traces_; }
  const QStringList& InfoTexts() const { return info_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void onDSPMessage(const TConnAMessage* msg);
  void sourceChange();
  void cbMarkerClick();
  void btnFreezeClick();
  void btnSwapClick();
  void afterDraw(QPainter& p);
  void collectVisuals();
  void populateVisuals();
  const TScopeSourceDef& source() const;

  Clock& clock_;
  ListenerHandle handle_ = 0;
  TDebugSignals* debug_ = nullptr;
  int debugId_ = 0;
  ui::ChartWidget* chScope_ = nullptr;
  ui::ChartSeries *s1_ = nullptr, *s2_ = nullptr;
  ui::CursorTool *tlScope1_ = nullptr, *tlScope2_ = nullptr, *tlScopeTrig_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  ui::TCategoryPanel *cpSignal_ = nullptr, *cpChannels_ = nullptr, *cpMarkers_ = nullptr, *cpZoom_ = nullptr,
                     *cpPrint_ = nullptr;
  QComboBox *cbScopeSource_ = nullptr, *cbScopeTrig_ = nullptr, *cbScopeTrigSnap_ = nullptr;
  QDoubleSpinBox* edTrigVal_ = nullptr;
  QPushButton *btnTrigSet_ = nullptr, *btnFreeze_ = nullptr, *btnSwap_ = nullptr, *btnPrint_ = nullptr;
  QCheckBox *cbScopeCh1_ = nullptr, *cbScopeCh2_ = nullptr;
  TMarkerPanel markers_;
  TZoomPanel zoom_;

  int32_t scopeSource_ = dbStereoDecoderIN;
  TScopeTraces traces_;
  bool firstEntry_ = true;
  bool needMarkersIntoView_ = false;
  bool everDrawn_ = false;
  bool populating_ = false;
  int64_t lastVisUpdate_ = 0, lastFreezeBlink_ = 0;
  int btnFreezeBlink_ = 0;
  QStringList info_;
};

}  // namespace zk::views
