#pragma once
// The stereo quality tab: the de-emphasised left and right samples plotted
// against each other (a cloud of pixel bins, a Lissajous trace or a star)
// with the convex hull of everything since the last reset. It feeds the
// stereo quality mini window, which borrows its hull and its reset.
#include <QEvent>
#include <QString>

#include "core/clock.h"
#include "data/chart/scatter.h"
#include "data/signal/history.h"
#include "ui/frames/sub_form.h"
#include "ui/frames/view_roles.h"
#include "views/tabs/stereo/stereo_rules.h"

class QCheckBox;
class QComboBox;
class QPainter;
class QPushButton;

namespace zk {
class TConnAMessage;
class TDebugSignals;
namespace ui {
class ChartWidget;
class ChartSeries;
class TCommInter;
class TCategoryPanelGroup;
class TCategoryPanel;
class TColorButton;
class ImageList;
}  // namespace ui
}  // namespace zk

namespace zk::views {

class TSidePanelSwitch;

// The axis cross of a stereo chart through (0, 0) in the left axis's colour,
// with "R" at the top of the vertical bar and "L" at the right of the
// horizontal one; the tab and its mini window draw it alike.
void DrawStereoAxisCross(QPainter& p, ui::ChartWidget& chart);

class TtbStereoQuality : public ui::TZK2SubForm,
                         public ui::IConnListener,
                         public ui::IDebugSignals,
                         public ui::IImageListView,
                         public ui::IStereoQualityFeed,
                         public ui::IStereoQualitySource {
  Q_OBJECT
 public:
  static constexpr int kChartTag = 5;

  // The clock times the redraws; it must outlive the tab.
  explicit TtbStereoQuality(QWidget* parent = nullptr, ui::ICustomZK2MainForm* mainForm = nullptr,
                            Clock& clock = systemClock());
  ~TtbStereoQuality() override;
  void Init() override;
  void CleanUp() override;

  // --- roles ---------------------------------------------------------------------------
  void SetListenerHandle(ListenerHandle h) override { handle_ = h; }
  TDestBufferSet FirstDSPBuffers() const override;
  void SetDebugSignals(TDebugSignals* registry) override;
  void SetImageLists(ui::TImageLists* lists) override;
  void SetStereoQualityView(ui::IStereoQualityView* view) override { mini_ = view; }
  void ComputeHull(const chart::TPolygon& lr) override;
  void Clear() override;

  // --- frame -----------------------------------------------------------------------------
  // The frame's answer and more than the redraw period since the last drawing.
  bool GetMayUpdateVisuals() override;
  void AddDSPData(const TDataBuffer& adb) override;
  using TZK2SubFormBase::AlertForm;
  void AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) override;
  void DoPrint(const QString& dt, TPPCTable* infoLine) override;

  void UpdateSignal(bool instant);
  void ApplyAutoFit();
  void Center();
  void ShowControls(bool visible);
  // One sample message (custom sub-id 1) as the connection posts it.
  void OnFTDIDSP(const TConnAMessage& msg);

  TStereoStat GetStat() const;
  const chart::TPolygon& Points() const { return stereoP_; }
  const chart::THullPoints& Hull() const { return hull_.Hull(); }
  bool HullComputed() const { return hull_.Computed(); }
  const TMinMaxRect& MM() const { return mm_; }
  ui::ChartWidget* Chart() const { return chStereo_; }
  ui::ChartSeries& SourceMarks() const { return *srSource_; }
  ui::ChartSeries& SourceLine() const { return *srSourceLine_; }
  ui::ChartSeries& HullSeries() const { return *srHull_; }
  int DrawCount() const { return draws_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void modeOrHullChanged();
  void collectVisuals();
  void populateVisuals(bool onlyModeAndHull);

  Clock& clock_;
  ListenerHandle handle_ = 0;
  TDebugSignals* debug_ = nullptr;
  int debugId_ = 0;
  ui::IStereoQualityView* mini_ = nullptr;

  ui::ChartWidget* chStereo_ = nullptr;
  ui::ChartSeries *srSource_ = nullptr, *srSourceLine_ = nullptr, *srHull_ = nullptr;
  ui::TCommInter* commInt_ = nullptr;
  ui::TColorButton* btnHideOpts_ = nullptr;
  TSidePanelSwitch* sidePanel_ = nullptr;
  ui::TCategoryPanelGroup* cpg1_ = nullptr;
  ui::TCategoryPanel *cpSignal_ = nullptr, *cpZoom_ = nullptr, *cpPrint_ = nullptr;
  QComboBox* cbShowMode_ = nullptr;
  QCheckBox* cbHull_ = nullptr;
  QPushButton* btnReset_ = nullptr;
  QCheckBox* cbSQAutoFit_ = nullptr;
  QComboBox* cbSQZoomMode_ = nullptr;
  QPushButton* btnPrint_ = nullptr;

  chart::TPolygon stereoP_;
  chart::TScatterBins bins_;
  chart::TStereoHull hull_;
  TMinMaxRect mm_ = EmptyMinMax();
  bool chartDrawnOnce_ = false;
  bool vizPopulate_ = false;
  bool everDrawn_ = false;
  int64_t lastVisUpdate_ = 0;
  int draws_ = 0;
};

}  // namespace zk::views
