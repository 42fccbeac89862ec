/*
 * Shows the stereo quality scatter in a small window: the tab pushes each block through
 * UpdateSignal, which bins the points into bins_ and draws them with the hull into three chart
 * series. The mode combo and hull box are shared through ShareSettings and restored by
 * PopulateVisuals, and Reset clears both this scatter and the tab. Init must run before use, since
 * it wires the controls and sets up the axes. CleanUp leaves the debug registry and drops the tab.
 */
#include "views/mini/mini_stereo_qual.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal_store.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/qcolor.h"
#include "views/tabs/stereo/tab_stereo_quality.h"
#include "views/mini/mini_overlay_font.h"

namespace zk::views {


TsmdimStereoQual::TsmdimStereoQual(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm, {.settingsGroup = afgPopulateVisualsSQ}, clock) {
  setObjectName("smdimStereoQual");
  setWindowTitle("Stereo Quality");
  chStereo_ = new ui::ChartWidget(this);
  chStereo_->setObjectName("chStereo");
  // Point marks and a line in the source colour, then the hull in its own colour; the hull's Z of
  // 1 keeps it above both source series.
  srSource_ = &chStereo_->addSeries(ui::SeriesKind::Points, 1);
  srSource_->setPointSize(1);
  srSourceLine_ = &chStereo_->addSeries(ui::SeriesKind::FastLine, 1);
  srHull_ = &chStereo_->addSeries(ui::SeriesKind::FastLine, 2);
  srHull_->setZ(1);
  cbShowMode_ = new QComboBox(this);
  cbShowMode_->setObjectName("cbShowMode");
  cbShowMode_->addItems({"Cloud", "Lissajous", "Star"});
  cbHull_ = new QCheckBox("Hull", this);
  cbHull_->setObjectName("cbHull");
  cbHull_->setChecked(true);
  btnReset_ = new QPushButton("Reset", this);
  btnReset_->setObjectName("btnReset");
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 0, 2, 2);
  row->addWidget(cbShowMode_);
  row->addWidget(cbHull_);
  row->addStretch(1);
  row->addWidget(btnReset_);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addWidget(chStereo_, 1);
  l->addLayout(row);
}

void TsmdimStereoQual::Init() {
  TMiniWindow::Init();
  chStereo_->setChartFont(MiniOverlayFont());
  chStereo_->setZoomEnabled(false);
  chStereo_->setPanMode(ui::ChartWidget::PanNone);
  for (ui::ChartAxis* a : {&chStereo_->bottomAxis(), &chStereo_->leftAxis()}) {
    a->setTitle("kHz");
    a->setTitleVisible(false);
    // A ±120 range holds until ConfigChanged sets the axes from the MPX meter's definition.
    a->setMinMax(-120, 120);
  }
  connect(cbShowMode_, &QComboBox::currentIndexChanged, this, [this](int) { ShareSettings(); });
  connect(cbHull_, &QCheckBox::toggled, this, [this](bool) { ShareSettings(); });
  connect(btnReset_, &QPushButton::clicked, this, [this] {
    ClearScatter();
    if (tab_) tab_->Clear();
  });
  connect(chStereo_, &ui::ChartWidget::afterDraw, this,
          [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
}

void TsmdimStereoQual::CleanUp() {
  SetDebugSignals(nullptr);
  tab_ = nullptr;
}

void TsmdimStereoQual::SetDebugSignals(TDebugSignals* registry) {
  // Only one registry membership at a time: the old one is left before the new one is joined, and
  // an id of 0 means none.
  if (debug_ && debugId_) debug_->Leave(debugId_);
  debug_ = registry;
  debugId_ = 0;
  if (registry)
    debugId_ = registry->Join(TDebugGroup::StereoQuality, [this](TDebugRows& rows) {
      rows.emplace_back("MINI.STEREOQ", StereoStatText(GetStat()));
    });
}

// Reported as the MINI.STEREOQ debug row; only the bin count varies.
TStereoStat TsmdimStereoQual::GetStat() const { return {0, static_cast<int>(bins_.Size()), 0, 0, 0}; }

void TsmdimStereoQual::UpdateSignal(const chart::TPolygon& points, const chart::THullPoints& hull,
                                    bool hullComputed, bool instant) {
  ui::ICustomZK2MainForm* mf = MainForm();
  // Blocks of a retune or an input change are never drawn, not even on demand.
  if (!mf || !mf->GetDataSettled()) return;
  // Blocks that MayRedraw turns down are dropped rather than queued.
  if (!MayRedraw(instant)) return;
  MarkRedrawn();
  if (!laidOut_) {
    // Points are binned by pixel: the axes must have been laid out once.
    if (chStereo_->isVisible() && chStereo_->width() > 0 && chStereo_->height() > 0) chStereo_->replotNow();
    laidOut_ = true;
  }
  // Counts only the blocks actually drawn; DrawCount reads it.
  ++draws_;
  TConfigData* cfg = mf->GetAppConfig();
  // The blend works on plain colour words: system colours are resolved first.
  const chart::Color a = ui::FromQColor(ui::ToQColor(cfg ? cfg->GRAPH_SeriesColorA : 0x00FF0000u));
  const chart::Color b = ui::FromQColor(ui::ToQColor(cfg ? cfg->GRAPH_Background : 0x00FFFFFFu));
  // The combo index picks the drawing mode; bins_ persists across blocks and is emptied only by
  // ClearScatter.
  chart::DrawSQLR(cbShowMode_->currentIndex(), *chStereo_, {*srSource_, *srSourceLine_}, bins_, points, a, b);
  if (cbHull_->isChecked()) {
    // When the tab has not computed the hull, it is asked to; the hull drawn is still the one
    // passed in.
    if (!hullComputed && tab_) tab_->ComputeHull(points);
    chart::DrawHull(*chStereo_, *srHull_, hull);
  } else {
    srHull_->clear();
  }
  // A hidden window keeps its series current but skips the repaint.
  if (chStereo_->isVisible()) chStereo_->invalidate();
}

void TsmdimStereoQual::ClearScatter() {
  bins_.Reset();
  srHull_->clear();
  srSource_->clear();
  srSourceLine_->clear();
  if (chStereo_->isVisible()) chStereo_->invalidate();
}

void TsmdimStereoQual::ConfigChanged() {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (!cfg) return;
  ui::StyleChart(*chStereo_, *cfg);
  srSource_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  srSourceLine_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  srHull_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
  // Units and the symmetric range come from the MPX meter definition: a MaxValue of 75 gives axes
  // from -75 to 75. Without that definition the previous titles and ranges remain.
  if (const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter)) {
    const QString units = QString::fromStdString(d->UnitsText());
    for (ui::ChartAxis* a : {&chStereo_->bottomAxis(), &chStereo_->leftAxis()}) {
      a->setTitle(units);
      a->setMinMax(-d->MaxValue, d->MaxValue);
    }
  }
}

void TsmdimStereoQual::CollectVisuals(TVisualConfigData& vis) {
  vis.SQ_MODE = cbShowMode_->currentIndex();
  vis.SQ_HULL = cbHull_->isChecked();
}

void TsmdimStereoQual::PopulateVisuals(const TVisualConfigData& vis) {
  // A stored mode outside the combo's items leaves the current mode.
  if (vis.SQ_MODE >= 0 && vis.SQ_MODE < cbShowMode_->count()) cbShowMode_->setCurrentIndex(vis.SQ_MODE);
  cbHull_->setChecked(vis.SQ_HULL);
}

void TsmdimStereoQual::afterDraw(QPainter& p) {
  // Drawn on top of each chart paint: the axis cross and both axis title boxes, in the overlay
  // font.
  p.setFont(MiniOverlayFont());
  DrawStereoAxisCross(p, *chStereo_);
  ui::DrawAxisTitleBox(*chStereo_, true);
  ui::DrawAxisTitleBox(*chStereo_, false);
}

}  // namespace zk::views
