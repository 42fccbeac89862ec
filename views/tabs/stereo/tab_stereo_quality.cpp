/*
 * Builds the stereo quality tab: a scatter chart of the sample pairs with an optional hull, plus a
 * side panel for display mode, hull and zoom. Custom connection events with the sample sub id
 * reach OnFTDIDSP, which re-requests the buffer and dispatches it. AddDSPData scales each float
 * pair into stereoP_, widens the running extremes mm_ and marks the hull stale. UpdateSignal then
 * redraws at most once per minimum visual time unless called as instant, fitting the axes, drawing
 * the chosen mode and the hull, and feeding the mini window when one is set. Mode and hull are
 * shared with other forms through the visual config and afgPopulateVisualsSQ.
 */
#include "views/tabs/stereo/tab_stereo_quality.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>
#include <cstring>
#include <exception>

#include "data/chart/chart_ops.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/debug_signals.h"
#include "data/signal/signal_store.h"
#include "link/conn_event_poster.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"
#include "ui/artwork/image_lists.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/controls/buttons.h"
#include "ui/controls/category_panels.h"
#include "ui/controls/control_helpers.h"
#include "ui/image_list.h"
#include "ui/print/print_form.h"
#include "ui/print/print_pages.h"
#include "ui/qcolor.h"
#include "ui/qstring.h"
#include "ui/widget_builder.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// Sub id of the custom connection messages that carry sample data; event consumes other messages
// without acting on them.
constexpr int kSampleMessages = 1;

// dbLRdi is the only buffer this tab requests and dispatches.
TDestBufferSet sampleBuffers() {
  TDestBufferSet s;
  s.set(dbLRdi);
  return s;
}

}  // namespace

// The hull line sits above the points at z 1. The axes start at -120 to 120, the same span as
// kStereoDefaultRange, until auto-fit changes them. Only the bottom labels carry the unit title.
TtbStereoQuality::TtbStereoQuality(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbStereoQuality");
  setWindowTitle("Stereo Quality");

  chStereo_ = new ui::ChartWidget(this);
  chStereo_->setObjectName("chStereo");
  chStereo_->setChartTag(kChartTag);
  ShowChartLogo(*chStereo_, [this] { return MainForm(); });
  chStereo_->setMinimumSize(200, 150);
  srSource_ = &chStereo_->addSeries(ui::SeriesKind::Points);
  srSource_->setPointSize(1);
  srSourceLine_ = &chStereo_->addSeries(ui::SeriesKind::FastLine);
  srHull_ = &chStereo_->addSeries(ui::SeriesKind::FastLine);
  srHull_->setZ(1);
  for (ui::ChartAxis* a : {&chStereo_->bottomAxis(), &chStereo_->leftAxis()}) {
    a->setTitle("kHz");
    a->setMinMax(-120, 120);
  }
  chStereo_->bottomAxis().setLabelCallback(
      [this](double v) { return ui::TrimmedNumber(v, 3) + " " + chStereo_->bottomAxis().title(); });
  chStereo_->leftAxis().setLabelCallback([](double v) { return ui::TrimmedNumber(v, 1); });

  btnHideOpts_ = new ui::TColorButton(this);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);

  cpg1_ = new ui::TCategoryPanelGroup(this);
  cpg1_->setObjectName("cpg1");
  cpg1_->SetPanelWidth(200);
  cpSignal_ = cpg1_->AddPanel("cpSignal", "Signal");
  cpZoom_ = cpg1_->AddPanel("cpZoom", "Zoom Control");
  cpPrint_ = cpg1_->AddPanel("cpPrint", "Print");

  QWidget* s = cpSignal_->Content();
  auto* sl = new QVBoxLayout(s);
  sl->setContentsMargins(2, 0, 2, 2);
  cbShowMode_ = new QComboBox(s);
  cbShowMode_->setObjectName("cbShowMode");
  cbShowMode_->addItems({"Cloud", "Lissajous", "Star"});
  cbHull_ = new QCheckBox("Hull", s);
  cbHull_->setObjectName("cbHull");
  cbHull_->setChecked(true);
  btnReset_ = ui::MakeTaggedButton(s, "btnReset", "Reset Hull");
  sl->addWidget(cbShowMode_);
  sl->addWidget(cbHull_);
  sl->addWidget(btnReset_);

  QWidget* z = cpZoom_->Content();
  auto* zl = new QGridLayout(z);
  zl->setContentsMargins(2, 0, 2, 2);
  cbSQAutoFit_ = new QCheckBox("Auto Fit", z);
  cbSQAutoFit_->setObjectName("cbSQAutoFit");
  // These are TCommInter tag constants; Init hands TCommInter the zoom panel's content, where
  // these controls sit.
  ui::SetTag(cbSQAutoFit_, ui::TCommInter::kAutoFit);
  cbSQZoomMode_ = new QComboBox(z);
  cbSQZoomMode_->setObjectName("cbSQZoomMode");
  cbSQZoomMode_->addItems({"Predefined", "Extremes"});
  ui::SetTag(cbSQZoomMode_, ui::TCommInter::kZoomMode);
  zl->addWidget(cbSQAutoFit_, 0, 0, 1, 2);
  zl->addWidget(cbSQZoomMode_, 1, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQZoomIn", "Zoom In", ui::TCommInter::kZoomIn), 2, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQZoomOut", "Zoom Out", ui::TCommInter::kZoomOut), 2, 1);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQCenter", "Center", ui::TCommInter::kCentre), 3, 0, 1, 2);
  auto* lx = new QLabel("X Span", z);
  lx->setObjectName("lbSQXSpan");
  auto* ly = new QLabel("Y Span", z);
  ly->setObjectName("lbSQYSpan");
  zl->addWidget(lx, 4, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQSpanXM", "-", ui::TCommInter::kSpanXMinus), 5, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQSpanXP", "+", ui::TCommInter::kSpanXPlus), 5, 1);
  zl->addWidget(ly, 6, 0, 1, 2);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQSpanYM", "-", ui::TCommInter::kSpanYMinus), 7, 0);
  zl->addWidget(ui::MakeTaggedButton(z, "btnSQSpanYP", "+", ui::TCommInter::kSpanYPlus), 7, 1);

  btnPrint_ = ui::MakeTaggedButton(cpPrint_->Content(), "btnPrint", "Print");
  auto* pl = new QVBoxLayout(cpPrint_->Content());
  pl->setContentsMargins(2, 0, 2, 2);
  pl->addWidget(btnPrint_);

  auto* side = new QVBoxLayout;
  side->setContentsMargins(0, 2, 0, 0);
  side->addWidget(btnHideOpts_);
  side->addStretch(1);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(4);
  l->addWidget(chStereo_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

TtbStereoQuality::~TtbStereoQuality() = default;

// Auto-fit and zoom-mode changes reported by commInt_ refit the axes. Of its button clicks, only
// the centre button is handled here, through Center.
void TtbStereoQuality::Init() {
  commInt_ = new ui::TCommInter(chStereo_, cpZoom_->Content(), true, true);
  connect(commInt_, &ui::TCommInter::autoFitChanged, this, [this](bool) { ApplyAutoFit(); });
  connect(commInt_, &ui::TCommInter::zoomModeChanged, this, [this](int) { ApplyAutoFit(); });
  connect(commInt_, &ui::TCommInter::buttonClicked, this, [this](int tag) {
    if (tag == ui::TCommInter::kCentre) Center();
  });
  cbSQZoomMode_->setCurrentIndex(1);
  cbSQAutoFit_->setChecked(true);
  connect(cbShowMode_, &QComboBox::currentIndexChanged, this, [this](int) { modeOrHullChanged(); });
  // Hull toggles during populateVisuals are ignored, so restoring the settings does not broadcast
  // them again.
  connect(cbHull_, &QCheckBox::toggled, this, [this](bool) {
    if (!vizPopulate_) modeOrHullChanged();
  });
  connect(btnReset_, &QPushButton::clicked, this, [this] { Clear(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  // The cross reads the chart alone: a printed copy draws its own.
  chStereo_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this,
                        [this](ui::ChartWidget& chart) -> ui::ChartWidget::Drawing {
                          // Only the tab's own chart sets chartDrawnOnce_. The cross lambda
                          // captures the chart by reference and draws on whichever chart is being
                          // painted.
                          if (&chart == chStereo_) chartDrawnOnce_ = true;
                          return [&chart](QPainter& p) { DrawStereoAxisCross(p, chart); };
                        });
  ShowControls(true);
  // Clear at the end starts the tab with no points, no hull and unknown extremes.
  Clear();
}

// Leaves the debug registry and drops the mini window pointer, so UpdateSignal no longer feeds it.
void TtbStereoQuality::CleanUp() {
  SetDebugSignals(nullptr);
  mini_ = nullptr;
}

TDestBufferSet TtbStereoQuality::FirstDSPBuffers() const { return sampleBuffers(); }

// The debug row comes from a callback, so each read formats the counters from GetStat at that
// moment.
void TtbStereoQuality::SetDebugSignals(TDebugSignals* registry) {
  if (debug_ && debugId_) debug_->Leave(debugId_);
  debug_ = registry;
  debugId_ = 0;
  if (registry)
    debugId_ = registry->Join(TDebugGroup::StereoQuality, [this](TDebugRows& rows) {
      rows.emplace_back("TAB.STEREOQ", StereoStatText(GetStat()));
    });
}

void TtbStereoQuality::SetImageLists(ui::TImageLists* lists) { ApplyTabGlyphs(this, btnHideOpts_, lists); }

// Counters in TStereoStat order: points of the last block, bins, hull point records, unused
// records and hull points.
TStereoStat TtbStereoQuality::GetStat() const {
  return {static_cast<int>(stereoP_.size()), static_cast<int>(bins_.Size()), static_cast<int>(hull_.Coords()),
          static_cast<int>(hull_.UnusedCoords()), static_cast<int>(hull_.Hull().size())};
}

// Before the first draw, an update is always allowed. After that, one is allowed only once more
// than GetMinVisualTime ms have passed: with 100 ms and a draw at 1000 ms, 1050 is refused and
// 1101 allowed.
bool TtbStereoQuality::GetMayUpdateVisuals() {
  return TZK2SubForm::GetMayUpdateVisuals() &&
         (!everDrawn_ || clock_.nowMs() - lastVisUpdate_ > GetMinVisualTime());
}

// --- messages --------------------------------------------------------------------------

bool TtbStereoQuality::event(QEvent* e) {
  // Every connection event is consumed and returns true. Only a custom message with the sample sub
  // id is processed, and only while a main form and its connection exist.
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    // The event releases its record; nothing thrown here may leave it.
    const TConnAMessage* m = ce->Record();
    if (m && m->MsgType == TMessageType::mtCustom && m->SubID == kSampleMessages && MainForm() &&
        MainForm()->GetFTDI()) {
      try {
        OnFTDIDSP(*m);
      } catch (const std::exception& ex) {
        qWarning("Stereo quality: a sample message failed: %s", ex.what());
      }
    }
    return true;
  }
  return TZK2SubForm::event(e);
}

// Once the data has settled, each sample message re-requests the buffer and dispatches it; before
// that, the request is set to empty and nothing is drawn. Requests need both a connection and
// handle_.
void TtbStereoQuality::OnFTDIDSP(const TConnAMessage& msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !mf->GetAppReady()) return;
  TFTDIConnA* conn = mf->GetFTDI();
  if (mf->GetDataSettled()) {
    if (conn && handle_) conn->ReqDSPBuffers(handle_, sampleBuffers());
    DispatchDSPData(&msg, sampleBuffers());
  } else if (conn && handle_) {
    conn->ReqDSPBuffers(handle_, {});
  }
}

// Only float samples are used, and only while the data is settled. Each point is 8 bytes, two
// floats in X then Y order, so a DataSize of 800 gives 100 points; memcpy reads them without
// alignment requirements. A first value of 0.5 with kx 75 becomes X 37.5.
void TtbStereoQuality::AddDSPData(const TDataBuffer& adb) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !mf->GetDataSettled() || adb.SamplesType != ndtSingle) return;
  const size_t n = adb.DataSize > 0 && adb.Data ? static_cast<size_t>(adb.DataSize) / 8 : 0;
  const TStereoScale k = StereoScale(mf->GetCalibrationValid(), mf->GetDevCalibration());
  stereoP_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    float lr[2];
    std::memcpy(lr, adb.Data + i * 8, sizeof lr);
    TPointF& p = stereoP_[i];
    p.X = static_cast<float>(lr[0] * k.kx);
    p.Y = static_cast<float>(lr[1] * k.ky);
    // The extremes are never reset here, so mm_ widens across blocks until Clear.
    mm_.MinX = std::min<double>(mm_.MinX, p.X);
    mm_.MaxX = std::max<double>(mm_.MaxX, p.X);
    mm_.MinY = std::min<double>(mm_.MinY, p.Y);
    mm_.MaxY = std::max<double>(mm_.MaxY, p.Y);
  }
  // Every block marks the hull stale. It is recomputed now only when the hull is shown and a
  // redraw is allowed; otherwise the next draw that shows it computes it.
  hull_.Invalidate();
  if (cbHull_->isChecked() && GetMayUpdateVisuals()) ComputeHull(stereoP_);
  UpdateSignal(false);
}

// --- drawing ---------------------------------------------------------------------------

void TtbStereoQuality::UpdateSignal(bool instant) {
  // An empty point set draws nothing and feeds no mini window. instant bypasses the rate limit,
  // and the mini window is fed on every call with points, even when the tab itself is not redrawn.
  if (stereoP_.empty()) return;
  if (instant || GetMayUpdateVisuals()) {
    if (!chartDrawnOnce_) {
      // The axes map values to pixels only once the chart has been laid out.
      if (chStereo_->isVisible() && chStereo_->width() > 0 && chStereo_->height() > 0) chStereo_->replotNow();
      chartDrawnOnce_ = true;
    }
    lastVisUpdate_ = clock_.nowMs();
    everDrawn_ = true;
    ++draws_;
    // Unknown extremes are rebuilt from the current points before auto-fit uses them.
    if (MinMaxUnknown(mm_)) mm_ = PolygonMinMax(stereoP_);
    ApplyAutoFit();
    TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
    // The blend works on plain colour words: system colours are resolved first.
    const chart::Color a = ui::FromQColor(ui::ToQColor(cfg ? cfg->GRAPH_SeriesColorA : 0x00FF0000u));
    const chart::Color b = ui::FromQColor(ui::ToQColor(cfg ? cfg->GRAPH_Background : 0x00FFFFFFu));
    chart::DrawSQLR(cbShowMode_->currentIndex(), *chStereo_, {*srSource_, *srSourceLine_}, bins_, stereoP_, a,
                    b);
    if (cbHull_->isChecked()) {
      // A hull still stale after AddDSPData is computed here before drawing.
      if (!hull_.Computed()) ComputeHull(stereoP_);
      chart::DrawHull(*chStereo_, *srHull_, hull_.Hull());
    } else {
      // With the hull off, its series is emptied so no old outline stays.
      srHull_->clear();
    }
    chStereo_->invalidate();
  }
  if (mini_) mini_->UpdateSignal(stereoP_, hull_.Hull(), hull_.Computed(), instant);
}

void TtbStereoQuality::ComputeHull(const chart::TPolygon&) {
  // Every caller passes this tab's points; the hull grows over them.
  hull_.ComputeHull(stereoP_);
}

// After Clear, mm_ is unknown, so Center and the Extremes auto-fit do nothing until a block
// arrives.
void TtbStereoQuality::Clear() {
  bins_.Clear();
  hull_.Clear();
  srSource_->clear();
  srSourceLine_->clear();
  srHull_->clear();
  stereoP_.clear();
  mm_ = EmptyMinMax();
}

// Does nothing while auto-fit is off, or in Extremes mode while the extremes are unknown.
// Predefined mode uses the MPX meter's MaxValue, so 100 sets both axes to -100 to 100.
void TtbStereoQuality::ApplyAutoFit() {
  if (!cbSQAutoFit_->isChecked()) return;
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  const TVisualValueB* mpx = FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter);
  if (const auto z = StereoAutoFit(cbSQZoomMode_->currentIndex(), mm_, mpx)) {
    chStereo_->bottomAxis().setMinMax(z->MinX, z->MaxX);
    chStereo_->leftAxis().setMinMax(z->MinY, z->MaxY);
    chStereo_->invalidate();
  }
}

// Centres the view on the running extremes, then lets commInt_ clamp the axes.
void TtbStereoQuality::Center() {
  if (MinMaxUnknown(mm_)) return;
  chart::CenterChart(*chStereo_, mm_.MinX, mm_.MaxX, mm_.MinY, mm_.MaxY);
  commInt_->ClampAxes();
  chStereo_->invalidate();
}

void TtbStereoQuality::ShowControls(bool visible) { sidePanel_->Show(visible); }

// Draws 2-pixel lines through value 0 on each axis, clipped to the plot rectangle so that a line
// whose zero lies outside the view does not show. R is labelled beside the top of the vertical
// line and L at the right end above the horizontal one. The painter state is saved and restored
// around the drawing.
void DrawStereoAxisCross(QPainter& p, ui::ChartWidget& chart) {
  const QRect plot = chart.plotQRect();
  const QColor c = chart.leftAxis().axisColor();
  const int x0 = chart.bottomAxis().calcPosValue(0.0);
  const int y0 = chart.leftAxis().calcPosValue(0.0);
  p.save();
  p.setClipRect(plot);
  p.fillRect(QRect(x0 - 1, plot.top(), 2, plot.height()), c);
  p.fillRect(QRect(plot.left(), y0 - 1, plot.width(), 2), c);
  p.setPen(c);
  p.setBrush(Qt::NoBrush);
  const QFontMetrics fm = p.fontMetrics();
  p.drawText(x0 + 1 + 3, plot.top() + fm.ascent(), "R");
  p.drawText(plot.right() - 3 - fm.horizontalAdvance("L"), y0 - 1 - 3 - fm.descent(), "L");
  p.restore();
}

// --- settings --------------------------------------------------------------------------

void TtbStereoQuality::modeOrHullChanged() {
  // The settings are stored, then afgPopulateVisualsSQ is raised through the main form. This tab's
  // AlertForm answers that flag with populateVisuals(true), and the vizPopulate_ guard stops the
  // change from echoing back.
  if (vizPopulate_) return;
  // The tab and the mini window show the same mode and hull setting.
  collectVisuals();
  if (MainForm()) MainForm()->AlertForm({}, {}, TAlertFlagSet{afgPopulateVisualsSQ});
}

// The base always gets passive as true. Resets clear all data. A configuration change restyles the
// chart, recolours points and line from series colour A and the hull from B, and uses the MPX
// meter's units as both axis titles. A replay step redraws at once.
void TtbStereoQuality::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  TZK2SubForm::AlertForm(flags, resE, true);
  if ((flags & kMeasurementResetFlags).bits() != 0) Clear();
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  if (flags.contains(afgConfChange) && cfg) {
    ui::StyleChart(*chStereo_, *cfg);
    srSource_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srSourceLine_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    srHull_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
    if (const TVisualValueB* d = FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter)) {
      const QString units = QString::fromStdString(d->UnitsText());
      chStereo_->bottomAxis().setTitle(units);
      chStereo_->leftAxis().setTitle(units);
    }
  }
  if (flags.contains(afgReplayStep)) UpdateSignal(true);
  if (mf && mf->GetSchedulerOrReplay()) CAG().EnableAll();
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals(false);
  if (flags.contains(afgPopulateVisualsSQ)) populateVisuals(true);
  CAG().UpdateControls();
}

void TtbStereoQuality::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  v->SQ_MODE = cbShowMode_->currentIndex();
  v->SQ_HULL = cbHull_->isChecked();
  v->SQ_ZOOM_AutoFit = cbSQAutoFit_->isChecked();
  v->SQ_ZOOM_Mode = cbSQZoomMode_->currentIndex();
  // The side panel counts as shown while cpg1_ is not hidden.
  v->SQ_Sections = cpg1_->Sections(!cpg1_->isHidden());
}

// Out-of-range stored indexes leave the combo as it is. With onlyModeAndHull, only mode and hull
// are read, as for afgPopulateVisualsSQ; the zoom settings and panel sections follow only a full
// populate.
void TtbStereoQuality::populateVisuals(bool onlyModeAndHull) {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  vizPopulate_ = true;
  if (v->SQ_MODE >= 0 && v->SQ_MODE < cbShowMode_->count()) cbShowMode_->setCurrentIndex(v->SQ_MODE);
  cbHull_->setChecked(v->SQ_HULL);
  if (!onlyModeAndHull) {
    cbSQAutoFit_->setChecked(v->SQ_ZOOM_AutoFit);
    if (v->SQ_ZOOM_Mode >= 0 && v->SQ_ZOOM_Mode < cbSQZoomMode_->count())
      cbSQZoomMode_->setCurrentIndex(v->SQ_ZOOM_Mode);
    ShowControls(cpg1_->ApplySections(v->SQ_Sections));
  }
  vizPopulate_ = false;
}

// Redraws at once so the printed chart shows the latest block. The page then gets the centred
// title, a copy of the info line when one is given, and the chart fitted and centred.
void TtbStereoQuality::DoPrint(const QString& dt, TPPCTable* infoLine) {
  UpdateSignal(true);
  TZK2SubForm::DoPrint(dt, infoLine);
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  TPreviewPage1* page = ppf ? ppf->AddPage() : nullptr;
  if (!page) return;
  page->AddComp(std::make_unique<TPPCText>("Stereo Quality"))->HCenter = ppchCenter;
  if (infoLine) page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
  auto* chart = page->AddComp(std::make_unique<TPPCChart>(chStereo_, mf->GetVectoredLogoIdx()));
  chart->Fit = true;
  chart->HCenter = ppchCenter;
  chart->VCenter = ppchMiddle;
}

}  // namespace zk::views
