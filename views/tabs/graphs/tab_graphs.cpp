/*
 * Builds the graphs tab and draws the checked signals of the store into one chart. Alert flags
 * drive the tab. A config change restyles the chart and rebuilds the check list from the store's
 * definitions, and the other flags save or restore the panel settings. The store's refresh calls
 * RefreshGraphs, which redraws only when GetMayUpdateVisuals allows. redraw first gathers the Y
 * extremes and the shared time window, then applies auto-fit, then fills each checked series.
 * populating_ mutes the list and slider handlers while code changes them, and the freeze button's
 * tag holds the frozen state.
 */
#include "views/tabs/graphs/tab_graphs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtDebug>
#include <cmath>
#include <exception>
#include <limits>

#include "core/datetime.h"
#include "data/chart/time_window.h"
#include "data/settings/config_data.h"
#include "ui/artwork/artwork_cells.h"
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
#include "ui/widget_builder.h"
#include "views/tabs/common/chart_logo.h"
#include "views/tabs/common/freeze_mark.h"
#include "views/tabs/common/side_panel.h"

namespace zk::views {

namespace {

// List item roles: the meter id, and its colour stored as uint and read back in paint.
constexpr int kIdRole = Qt::UserRole;
constexpr int kColorRole = Qt::UserRole + 1;
// While the tab is frozen, the freeze mark's blink phase flips at most once per this interval, and
// it is checked only during a redraw.
constexpr int64_t kFreezeBlinkMs = 500;
// Picture of the freeze button while live (8) and frozen (12).

// Each item: its check box, then a square of the meter's colour as high as
// the row (inset by 1 px), then 2 px further the text, vertically centred.
class SignalItemDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Paints the row itself so the colour square sits between the check box and the text. Without a
  // widget style nothing is drawn.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : nullptr;
    if (!style) return;
    p->save();
    if (opt.state & QStyle::State_Selected) p->fillRect(opt.rect, opt.palette.highlight());
    QStyleOptionViewItem check = opt;
    check.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
    check.state = check.state & ~QStyle::State_HasFocus;
    // The box's on/off look comes from the item's check state, on a copy whose focus flag is
    // cleared.
    check.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, w);
    const int left = check.rect.right() + 4;
    // Example: a 20 px row gives an 18 px square that starts 1 px below the row top and 4 px right
    // of the check box.
    const int side = opt.rect.height() - 2;
    const QRect square(left, opt.rect.top() + 1, side, side);
    p->fillRect(square, ui::ToQColor(static_cast<TColor>(index.data(kColorRole).toUInt())));
    p->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                 : opt.palette.text().color());
    // The text runs to the row's right edge, and square.right() + 3 leaves 2 px clear after the
    // square.
    const QRect text(square.right() + 3, opt.rect.top(), opt.rect.right() - square.right() - 3,
                     opt.rect.height());
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, opt.text);
    p->restore();
  }
};

}  // namespace

// Only creates and lays out the widgets. The connections, the zoom controller and the side panel
// come in Init, which must run before ShowControls because sidePanel_ stays null until then.
TtbGraphs::TtbGraphs(QWidget* parent, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TZK2SubForm(parent, mainForm), clock_(clock) {
  setObjectName("tbGraphs");
  setWindowTitle("Graphs");

  chGraphs_ = new ui::ChartWidget(this);
  chGraphs_->setObjectName("chGraphs");
  chGraphs_->setChartTag(kChartTag);
  ShowChartLogo(*chGraphs_, [this] { return MainForm(); });
  chGraphs_->bottomAxis().setDateTimeFormat("hh:mm:ss");
  // Both axes are manual: their ranges come only from redraw, ApplyAutoFit and Init.
  chGraphs_->bottomAxis().setAutomatic(false);
  chGraphs_->leftAxis().setAutomatic(false);
  chGraphs_->setPanMode(ui::ChartWidget::PanVertical);

  btnHideOpts_ = new ui::TColorButton(this);
  btnHideOpts_->setObjectName("btnHideOpts");
  btnHideOpts_->setFixedSize(16, 16);

  cpg1_ = new ui::TCategoryPanelGroup(this);
  cpg1_->setObjectName("cpg1");
  cpg1_->SetPanelWidth(200);
  cpSignal_ = cpg1_->AddPanel("cpSignal", "Signals");
  cpZoom_ = cpg1_->AddPanel("cpZoom", "Zoom Control");
  cpPrint_ = cpg1_->AddPanel("cpPrint", "Print");

  clbSigs_ = new QListWidget(cpSignal_->Content());
  clbSigs_->setObjectName("clbSigs");
  clbSigs_->setItemDelegate(new SignalItemDelegate(clbSigs_));
  clbSigs_->setMinimumHeight(260);
  auto* sl = new QVBoxLayout(cpSignal_->Content());
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(clbSigs_);

  QWidget* z = cpZoom_->Content();
  auto* zl = new QGridLayout(z);
  zl->setContentsMargins(2, 0, 2, 2);
  cbAutoFit_ = new QCheckBox("Auto Fit", z);
  cbAutoFit_->setObjectName("cbAutoFit");
  ui::SetTag(cbAutoFit_, ui::TCommInter::kAutoFit);
  cbZoomMode_ = new QComboBox(z);
  cbZoomMode_->setObjectName("cbZoomMode");
  cbZoomMode_->addItems({"Predefined", "Extremes"});
  ui::SetTag(cbZoomMode_, ui::TCommInter::kZoomMode);
  auto* lx = new QLabel("X Span", z);
  lx->setObjectName("lbXSpanCaption");
  tbXSpan_ = new QSlider(Qt::Horizontal, z);
  tbXSpan_->setObjectName("tbXSpan");
  // Steps 1..18 cover 10 s to 3 min, and 6 is 60 s, which matches the "1 min" label.
  // populateVisuals later raises the maximum to 360.
  tbXSpan_->setRange(1, 18);
  tbXSpan_->setValue(6);
  lbXSpan_ = new QLabel("1 min", z);
  lbXSpan_->setObjectName("lbXSpan");
  auto* ly = new QLabel("Y Span", z);
  ly->setObjectName("lbYSpanCaption");
  btnSpanYM_ = ui::MakeTaggedButton(z, "btnSpanYM", "-", ui::TCommInter::kSpanYMinus);
  btnSpanYP_ = ui::MakeTaggedButton(z, "btnSpanYP", "+", ui::TCommInter::kSpanYPlus);
  btnFreeze_ = ui::MakeTaggedButton(z, "btnFreeze", "Freeze");
  btnFreeze_->setProperty(ui::kImageIndexProperty, artwork::kGlyphFreeze);
  zl->addWidget(cbAutoFit_, 0, 0, 1, 2);
  zl->addWidget(cbZoomMode_, 1, 0, 1, 2);
  zl->addWidget(lx, 2, 0);
  zl->addWidget(lbXSpan_, 2, 1, Qt::AlignRight);
  zl->addWidget(tbXSpan_, 3, 0, 1, 2);
  zl->addWidget(ly, 4, 0, 1, 2);
  zl->addWidget(btnSpanYM_, 5, 0);
  zl->addWidget(btnSpanYP_, 5, 1);
  zl->addWidget(btnFreeze_, 6, 0, 1, 2);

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
  l->addWidget(chGraphs_, 1);
  l->addLayout(side);
  l->addWidget(cpg1_);
}

TtbGraphs::~TtbGraphs() = default;

void TtbGraphs::Init() {
  // Connected before the zoom mode and auto-fit are set below, so any change the controller
  // reports from then on reaches ApplyAutoFit.
  commInt_ = new ui::TCommInter(chGraphs_, cpZoom_->Content(), false, true);
  connect(commInt_, &ui::TCommInter::autoFitChanged, this, [this](bool) { ApplyAutoFit(); });
  connect(commInt_, &ui::TCommInter::zoomModeChanged, this, [this](int) { ApplyAutoFit(); });
  cbZoomMode_->setCurrentIndex(1);
  cbAutoFit_->setChecked(true);
  drawPeriod_ = kMinDrawPeriodMs;
  connect(tbXSpan_, &QSlider::valueChanged, this, [this](int) { tbXSpanChange(); });
  connect(clbSigs_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { clbSigsClickCheck(); });
  connect(btnFreeze_, &QPushButton::clicked, this, [this] { btnFreezeClick(); });
  connect(btnPrint_, &QPushButton::clicked, this, [this] {
    if (MainForm()) MainForm()->Print();
  });
  sidePanel_ = new TSidePanelSwitch(btnHideOpts_, cpg1_, this);
  // After each chart draw the freeze mark is painted, visible only in the lit blink phase while
  // frozen.
  chGraphs_->addDrawing(ui::ChartWidget::DrawStage::AfterDraw, this, [this](ui::ChartWidget& chart) {
    return FreezeMarkDrawing(chart, FreezeMarkShown(), btnHideOpts_->States());
  });
  // Needs sidePanel_, created just above. ClearSignals then resets the extremes to empty.
  ShowControls(true);
  ClearSignals();
  // Until the first values the axis spans the window that ends now, not
  // one at midnight of 1899.
  if (const auto w = chart::HistoryTimeWindow(NAN, NowLocal(), xSpan()))
    chGraphs_->bottomAxis().setMinMax(w->start, w->end);
}

void TtbGraphs::SetButtonStates(ui::ImageList* states) {
  btnHideOpts_->SetStates(states);
  btnHideOpts_->setFixedSize(16, 16);
  // Every child control takes its pictures from the same list. Null states reach only the hide
  // button.
  if (states) ui::ForEachControl(this, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

// Converts slider steps to days, the unit of the date-time axis.
double TtbGraphs::xSpan() const { return tbXSpan_->value() * kXSpanStepSeconds / kDaySeconds; }

// The frozen state is the freeze button's tag, which btnFreezeClick sets to 1 and back to 0.
bool TtbGraphs::Frozen() const { return ui::TagOf(btnFreeze_) == 1; }

void TtbGraphs::SetImageLists(ui::TImageLists* lists) { SetButtonStates(lists ? &lists->ilGlyphs : nullptr); }

bool TtbGraphs::GetMayUpdateVisuals() {
  // The adaptive period, but a hidden tab no more often than the frame's
  // hidden rate: it does no drawing work it cannot show.
  const int64_t period = std::max<int64_t>(drawPeriod_, GetMinVisualTime());
  // The first call may always draw, if the base form allows it. Example: with a 300 ms period and
  // the last redraw at 1000, the next one is allowed from 1301.
  return TZK2SubForm::GetMayUpdateVisuals() && (!everDrawn_ || clock_.nowMs() - lastVisUpdate_ > period);
}

QString TtbGraphs::itemText(const TVisualValueB& d) const {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  // The store's unit override wins, and the definition's own units are the fallback. With neither,
  // only the bare name is shown.
  const TSignalStore::UnitView u = TSignalStore::UnitsFor(d.ID, cfg);
  const std::string units = u.units.empty() ? d.UnitsText() : u.units;
  const QString name = QString::fromStdString(d.NameText());
  return units.empty() ? name : name + " [" + QString::fromStdString(units) + "]";
}

void TtbGraphs::RefreshGraphs(bool force) {
  // force skips the pacing, for config changes and printing.
  if (!force && !GetMayUpdateVisuals()) return;
  redraw(true);
}

void TtbGraphs::redraw(bool byColumn) {
  ++redraws_;
  // Repaints are held off while the axes and series change, then one repaint follows at the end.
  chGraphs_->setAutoRepaint(false);
  const int64_t t0 = clock_.nowMs();
  // Stamped at the start, so the pacing counts from when the redraw began.
  lastVisUpdate_ = t0;
  everDrawn_ = true;
  // The extremes start inverted, so the first finite value replaces them.
  double minY = std::numeric_limits<double>::infinity(), maxY = -minY;
  const bool frozen = Frozen();
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  const double span = xSpan();

  // The ranges first, then the samples: the series are filled for the
  // picture they are drawn in.
  struct Fill {
    TCustomSignal* sig;
    ui::ChartSeries* series;
    double factor;
  };
  std::vector<Fill> fill;
  std::vector<const TCustomSignalHistory*> drawn;
  for (int i = 0; i < clbSigs_->count(); ++i) {
    const QListWidgetItem* item = clbSigs_->item(i);
    const int id = item->data(kIdRole).toInt();
    ui::ChartSeries* series = ui::GetSeriesByTag(*chGraphs_, id, true);
    const bool checked = item->checkState() == Qt::Checked;
    // Every listed series follows its check, also while frozen. Only checked signals found in the
    // store go further.
    series->setActive(checked);
    TCustomSignal* sig = checked ? FindSig(id) : nullptr;
    if (!sig) continue;
    const double f = TSignalStore::UnitsFor(id, cfg).factor;
    // Live, the history joins the window and its series is queued for filling. Frozen, nothing is
    // filled, so the series keep the frozen picture, and only the blink phase may flip.
    if (!frozen) {
      drawn.push_back(&sig->History());
      fill.push_back({sig, series, f});
    } else if (t0 - lastFreezeBlink_ >= kFreezeBlinkMs) {
      chGraphs_->invalidate();
      // ~ turns 0 into -1 and back, and FreezeMarkShown tests only for nonzero.
      btnFreezeBlink_ = ~btnFreezeBlink_;
      lastFreezeBlink_ = t0;
    }
    const TMinMaxRect& h = sig->History().MinMax();
    // Only signals with raw samples count toward Y, scaled by their unit factor. Example: a
    // history maximum of 2.5 with factor 1000 gives 2500.
    if (sig->History().GetSamplesCount(TSignalType::stRAW) > 0) {
      if (std::isfinite(h.MinY)) minY = std::min(minY, h.MinY * f);
      if (std::isfinite(h.MaxY)) maxY = std::max(maxY, h.MaxY * f);
    }
  }
  // One window for every drawn signal: it ends at the newest of their
  // values or of the statistics, whichever is later (now while live, the
  // recording's time in a replay), also while the signals hold no value
  // yet; a young history is not drawn into a span that runs past it. A
  // frozen picture keeps its window.
  if (!frozen) {
    // The window is stored in mm_ as X as well as on the axis, so a later auto-fit keeps it.
    if (const auto w = chart::HistoryTimeWindow(drawn, FindAP(kMPXPowerMeterId), span)) {
      mm_.MinX = w->start;
      mm_.MaxX = w->end;
      chGraphs_->bottomAxis().setMinMax(mm_.MinX, mm_.MaxX);
      chGraphs_->invalidate();
    }
  }
  // Without any finite Y, mm_ keeps its previous Y and auto-fit is not applied from here.
  if (std::isfinite(minY) && std::isfinite(maxY)) {
    mm_.MinY = minY;
    mm_.MaxY = maxY;
    ApplyAutoFit();
  }
  // Filled after the axes are set. Y is scaled by the unit factor, and byColumn limits each series
  // to the samples the chart's width can show.
  for (const Fill& s : fill) {
    THistoryWindow w;
    s.sig->History().ApplyHistoryFast(TSignalType::stRAW, 0, *chGraphs_, *s.series, span, w,
                                      TPointF{1.0f, static_cast<float>(s.factor)}, 0.0, byColumn);
  }
  // The time spent feeds NextDrawPeriod: a costly redraw lengthens the wait before the next one by
  // 100 ms.
  consumedDrawTime_ = clock_.nowMs() - t0;
  drawPeriod_ = NextDrawPeriod(drawPeriod_, consumedDrawTime_);
  chGraphs_->setAutoRepaint(true);
  chGraphs_->invalidate();
}

void TtbGraphs::ApplyAutoFit() {
  // With auto-fit unchecked, the axes stay where the user put them. Unknown ranges also leave them
  // as they are.
  if (!cbAutoFit_->isChecked()) return;
  if (const auto z = AutoFitZoom(cbZoomMode_->currentIndex(), mm_)) {
    chGraphs_->bottomAxis().setMinMax(z->MinX, z->MaxX);
    chGraphs_->leftAxis().setMinMax(z->MinY, z->MaxY);
    chGraphs_->invalidate();
  }
}

void TtbGraphs::tbXSpanChange() {
  lbXSpan_->setText(QString::fromStdString(XSpanLabel(tbXSpan_->value())));
  // The caption follows the slider even while settings are being restored, but no redraw happens
  // then.
  if (populating_) return;
  RefreshGraphs(false);
  ApplyAutoFit();
}

void TtbGraphs::btnFreezeClick() {
  const int64_t now = clock_.nowMs();
  // Freezing redraws first and only then sets the tag. Unfreezing clears the tag, and the next
  // redraw fills the series live again.
  if (!Frozen()) {
    // The frozen picture holds every sample of its window, so that zooming
    // into it shows them.
    redraw(false);
    btnFreeze_->setText("Liquify");
    btnFreeze_->setProperty(ui::kImageIndexProperty, artwork::kGlyphLiquify);
    ui::SetTag(btnFreeze_, 1);
    // The blink starts in the dark phase, so the mark first appears at the first flip.
    btnFreezeBlink_ = 0;
  } else {
    btnFreeze_->setText("Freeze");
    btnFreeze_->setProperty(ui::kImageIndexProperty, artwork::kGlyphFreeze);
    ui::SetTag(btnFreeze_, 0);
  }
  // Restarts the blink timer in either direction.
  lastFreezeBlink_ = now;
  // The pictures are applied again because the freeze button's image index has just changed.
  if (ui::ImageList* states = btnHideOpts_->States())
    ui::ForEachControl(this, [states](QWidget* w) { ui::SetupButtonImages(w, *states); });
}

void TtbGraphs::clbSigsClickCheck() {
  if (populating_) return;
  // The checks are written back into the store's definitions, which AlertForm reads to set each
  // item's check when it rebuilds the list.
  TVisualValueList* defs = TSignalStore::Definitions(MainForm() ? MainForm()->GetAppConfig() : nullptr);
  for (int i = 0; i < clbSigs_->count(); ++i) {
    const QListWidgetItem* item = clbSigs_->item(i);
    if (TVisualValueB* d = FindVisualValue(defs, item->data(kIdRole).toInt()))
      d->SigVisible = item->checkState() == Qt::Checked ? 1 : 0;
  }
  RefreshGraphs(false);
  ApplyAutoFit();
}

// The store itself is cleared by the shell, which owns it; the tab forgets
// the extremes it drew.
void TtbGraphs::ClearSignals() { mm_ = EmptyMinMax(); }

// Requires Init, which creates sidePanel_.
void TtbGraphs::ShowControls(bool visible) { sidePanel_->Show(visible); }

void TtbGraphs::AlertForm(TAlertFlagSet flags, int32_t& resE, bool passive) {
  // The base form is always called with passive true here, whatever the caller passed.
  TZK2SubForm::AlertForm(flags, resE, true);
  if ((flags & kMeasurementResetFlags).bits() != 0) ClearSignals();
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  if (flags.contains(afgConfChange) && cfg) {
    ui::StyleChart(*chGraphs_, *cfg);
    // Keeps itemChanged from writing checks back into the definitions while the items are being
    // added.
    populating_ = true;
    clbSigs_->clear();
    if (TVisualValueList* defs = TSignalStore::Definitions(cfg)) {
      for (const TVisualValueB& d : *defs) {
        // Every definition gets a series and pen, listed or not, so a series with that id is
        // always styled.
        ui::ChartSeries* s = ui::GetSeriesByTag(*chGraphs_, d.ID, true);
        // The pen is at least 1 px wide, even for a line width of zero or below.
        s->setPen(QPen(ui::ToQColor(d.Color), std::max(1, d.LineWidth)));
        if (!d.Visible) {
          // Not in the list, so never drawn: its series stays out of the chart.
          s->setActive(false);
          continue;
        }
        auto* item = new QListWidgetItem(itemText(d), clbSigs_);
        item->setData(kIdRole, d.ID);
        item->setData(kColorRole, static_cast<uint>(d.Color));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(d.SigVisible ? Qt::Checked : Qt::Unchecked);
      }
    }
    populating_ = false;
    // Forced, so the rebuilt list shows at once regardless of the pacing.
    RefreshGraphs(true);
  }
  if (flags.contains(afgCollectVisuals)) collectVisuals();
  if (flags.contains(afgPopulateVisuals)) populateVisuals();
  CAG().UpdateControls();
}

void TtbGraphs::collectVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  // The panel's visibility is saved with its sections, and populateVisuals restores it through
  // ShowControls.
  v->GR_Sections = cpg1_->Sections(!cpg1_->isHidden());
  v->GR_ZOOM_AutoFit = cbAutoFit_->isChecked();
  v->GR_ZOOM_Mode = cbZoomMode_->currentIndex();
  v->GR_X_SPAN = tbXSpan_->value();
}

void TtbGraphs::populateVisuals() {
  TVisualConfigData* v = MainForm() ? MainForm()->GetAppVisConfig() : nullptr;
  if (!v) return;
  populating_ = true;
  ShowControls(cpg1_->ApplySections(v->GR_Sections));
  cbAutoFit_->setChecked(v->GR_ZOOM_AutoFit);
  // A saved mode outside the combo's items is ignored, and the current mode stays.
  if (v->GR_ZOOM_Mode >= 0 && v->GR_ZOOM_Mode < cbZoomMode_->count())
    cbZoomMode_->setCurrentIndex(v->GR_ZOOM_Mode);
  // The maximum is raised before the value is set, so a saved span of up to 360 steps (an hour) is
  // not clamped to 18.
  tbXSpan_->setMaximum(360);
  tbXSpan_->setValue(v->GR_X_SPAN);
  // A restored value equal to the current one emits no valueChanged, so the caption is set here
  // directly.
  lbXSpan_->setText(QString::fromStdString(XSpanLabel(tbXSpan_->value())));
  populating_ = false;
}

// Unchecked items and ids without a definition are skipped.
std::vector<TLegendEntry> TtbGraphs::PrintLegend() const {
  std::vector<TLegendEntry> out;
  TVisualValueList* defs = TSignalStore::Definitions(MainForm() ? MainForm()->GetAppConfig() : nullptr);
  for (int i = 0; i < clbSigs_->count(); ++i) {
    const QListWidgetItem* item = clbSigs_->item(i);
    if (item->checkState() != Qt::Checked) continue;
    if (const TVisualValueB* d = FindVisualValue(defs, item->data(kIdRole).toInt()))
      out.push_back({d->Color, itemText(*d)});
  }
  return out;
}

void TtbGraphs::DoPrint(const QString& dt, TPPCTable* infoLine) {
  // Forced, so the page shows the current data rather than the last paced frame.
  RefreshGraphs(true);
  TZK2SubForm::DoPrint(dt, infoLine);
  ui::ICustomZK2MainForm* mf = MainForm();
  TPrintPreviewForm1* ppf = mf ? mf->GetPPF() : nullptr;
  TPreviewPage1* page = ppf ? ppf->AddPage() : nullptr;
  // Without a print form or a page, nothing is added beyond what the base form printed.
  if (!page) return;
  auto* title = page->AddComp(std::make_unique<TPPCText>("Graphs"));
  title->HCenter = ppchCenter;
  if (infoLine) page->AddComp(std::make_unique<TPPCTable>())->Assign(*infoLine);
  // The legend: a cell in the meter's colour and its name for every checked signal.
  auto* legend = page->AddComp(std::make_unique<TPPCTable>());
  legend->HCenter = ppchCenter;
  legend->Fit = false;
  AddPrintLegend(*legend, PrintLegend());
  // mf cannot be null here, because a page exists only when a main form was found.
  auto* chart = page->AddComp(std::make_unique<TPPCChart>(chGraphs_, mf->GetVectoredLogoIdx()));
  chart->Fit = true;
  chart->HCenter = ppchCenter;
  chart->VCenter = ppchMiddle;
}

}  // namespace zk::views
