#include "views/mini/mini_loudness.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <cmath>
#include <limits>

#include "core/colors.h"
#include "core/datetime.h"
#include "core/text_format.h"
#include "data/chart/time_window.h"
#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "link/receiver_connection.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/led_scale.h"
#include "ui/controls/meter_setup.h"
#include "ui/qcolor.h"
#include "views/mini/measure_rules.h"
#include "views/tabs/main/main_rules.h"

namespace zk::views {

namespace {
constexpr double kWindowDays = kLoudnessWindowMs / kDayMs;
constexpr std::array<const char*, 3> kLetters = {"L", "S", "M"};
constexpr std::array<const char*, 3> kLetterNames = {"lbL", "lbS", "lbM"};
constexpr std::array<const char*, 3> kBarNames = {"lmLoudL", "lmLoudS", "lmLoudM"};
constexpr std::array<const char*, 3> kValueNames = {"lbLoudL", "lbLoudS", "lbLoudM"};
constexpr std::array<const char*, 3> kSeriesNames = {"srLoudL", "srLoudS", "srLoudM"};

QFont smallFont() {
  QFont f("Tahoma");
  f.setPixelSize(9);
  return f;
}

}  // namespace

TsmdimLoudness::TsmdimLoudness(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm, {}, clock) {
  setObjectName("smdimLoudness");
  setWindowTitle("Loudness");
  QFont bold = smallFont();
  bold.setBold(true);
  for (size_t i = 0; i < 3; ++i) {
    auto* letter = new QLabel(kLetters[i], this);
    letter->setObjectName(kLetterNames[i]);
    letter->setFont(bold);
    letter->setAlignment(Qt::AlignCenter);
    letter->setAutoFillBackground(true);
    letter->setCursor(Qt::PointingHandCursor);
    letter->installEventFilter(this);
    letters_[i] = letter;
    auto* bar = new ui::TLedMatrix32(this);
    bar->setObjectName(kBarNames[i]);
    bar->SetVertical(false);
    bar->SetValueFormat("%.1f");
    bar->SetPeakHoldCalc(false);
    bar->SetShowScale(i == 0);
    if (i == 0) {
      bar->SetScaleLineSize(1);
      bar->setFont(smallFont());  // the window's own small text, under the bar
    }
    bars_[i] = bar;
    auto* value = new QLabel(this);
    value->setObjectName(kValueNames[i]);
    value->setFont(smallFont());
    value->setAlignment(Qt::AlignRight | Qt::AlignTop);
    values_[i] = value;
  }
  chLoudness_ = new ui::ChartWidget(this);
  chLoudness_->setObjectName("chLoudness");
  btnResetLoudness_ = new QPushButton("Reset", this);
  btnResetLoudness_->setObjectName("btnResetLoudness");
  label4_ = new QLabel("Range", this);
  label4_->setObjectName("Label4");
  cbRange_ = new QComboBox(this);
  cbRange_->setObjectName("cbRange");
  cbRange_->addItems({"Auto", "0 to -30", "0 to -50", "0 to -70"});
  lbLoudDur_ = new QLabel(this);
  lbLoudDur_->setObjectName("lbLoudDur");
  // A reading like the bars' values, in their small text: so the longest
  // ("59 min 59 sec") fits beside the range list at the window's smallest.
  lbLoudDur_->setFont(smallFont());
}

void TsmdimLoudness::Init() {
  TMiniWindow::Init();
  chLoudness_->setChartFont(smallFont());
  chLoudness_->setZoomEnabled(false);
  chLoudness_->setPanMode(ui::ChartWidget::PanNone);
  chLoudness_->setAutoRepaint(false);
  // Room above the plot for the top level's label ("0"): it stands centred
  // on the line just above the plot's first row, and the chart leaves out a
  // label that the window's edge would cut.
  const int labelLine = QFontMetrics(smallFont()).boundingRect(QRect(), Qt::TextDontClip, QStringLiteral("0")).height();
  chLoudness_->setPlotTopMargin(std::max(5, (labelLine + 1) / 2 + 1));
  chLoudness_->leftAxis().setTitleVisible(false);
  chLoudness_->leftAxis().setTitle(unitsModY_);
  chLoudness_->bottomAxis().setDateTimeFormat("hh:mm:ss");
  // Four labels fit below a compact plot, as in the history windows, at
  // steps a clock reads (the chart rounds a quarter of the window to 15 s,
  // and takes 30 s where the labels would touch); the times wander with the
  // window, and one near the plot's left end would stand under the lowest
  // level's label.
  chLoudness_->bottomAxis().setIncrement(kWindowDays / 4);
  chLoudness_->bottomAxis().setLabelsWithinPlot(true);
  // Until the first values the axis spans the window that ends now, not
  // one at midnight of 1899.
  if (const auto w = chart::HistoryTimeWindow(NAN, NowLocal(), kWindowDays))
    chLoudness_->bottomAxis().setMinMax(w->start, w->end);
  for (size_t i = 0; i < 3; ++i) series_[i] = ui::GetSeriesByTag(*chLoudness_, kTags[i], true);
  connect(btnResetLoudness_, &QPushButton::clicked, this, [this] { ResetLoudness(); });
  connect(cbRange_, &QComboBox::currentIndexChanged, this, [this](int i) { ApplyRange(i); });
  connect(chLoudness_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) {
    p.setFont(smallFont());
    // The bottom axis has no title: nothing is boxed.
    ui::DrawAxisTitleBox(*chLoudness_, false);
  });
  ClearTraces();
  layoutParts();
}

bool TsmdimLoudness::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 3; ++i)
      if (o == letters_[static_cast<size_t>(i)]) {
        ToggleTrace(i);
        return true;
      }
  }
  return TMiniWindow::eventFilter(o, e);
}

const TVisualValueB* TsmdimLoudness::definition(int id) const {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  return cfg ? FindVisualValue(TSignalStore::Definitions(cfg), id) : nullptr;
}

void TsmdimLoudness::invalidateChart() {
  if (chLoudness_->isVisible() && chLoudness_->width() > 0 && chLoudness_->height() > 0)
    chLoudness_->invalidate();
}

void TsmdimLoudness::UpdateSignal(bool instant) {
  if (!MayRedraw(instant)) return;
  MarkRedrawn();
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  std::array<const TCustomSignalHistory*, 3> drawn{};
  for (size_t i = 0; i < 3; ++i) {
    if (TCustomSignal* sig = mf->FindSig(kMeters[i])) {
      TCustomSignalHistory& h = sig->History();
      drawn[i] = &h;
      h.ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmNone, *chLoudness_, false, kTags[i],
                     kWindowDays, TPointF{1.0f, static_cast<float>(valModY_)}, 0.0);
      invalidateChart();
      const int n = h.GetSamplesCount(TSignalType::stRAW);
      if (i == 0 && n > 0) {
        const double ms =
            (h.GetSample(n - 1, TSignalType::stRAW)->X - h.GetSample(0, TSignalType::stRAW)->X) * kDayMs;
        lbLoudDur_->setText(QString::fromStdString(
            FormatDuration(static_cast<uint32_t>(std::clamp(ms, 0.0, 4294967295.0)), 1)));
      }
    }
    if (TAvgPeak* ap = mf->FindAP(kMeters[i])) {
      const TLoudnessReadings r = LoudnessReadings(ap->Value(), ap->PeakMin(), ap->PeakMax());
      const double v = i == 0 ? r.longTerm : i == 1 ? r.shortTerm : r.moment;
      // The long-term bar shows the momentary loudness as its peaks; a quiet
      // moment leaves it its value and no peak mark.
      const double peak = i == 0 ? r.moment : v;
      if (std::isnan(v)) {
        showNoValue(i);
      } else {
        bars_[i]->SetPeakMin(peak);
        bars_[i]->SetPeakMax(peak);
        bars_[i]->SetValue(v);
        values_[i]->setText(QString::fromStdString(LoudnessText(v)));
      }
    }
    if (const TVisualValueB* d = definition(kMeters[i])) series_[i]->setActive(d->SigVisible != 0);
  }
  // The three traces share one window, which ends at their newest moment
  // or that of the statistics, whichever is later: a young history is not
  // drawn into 65 seconds that run past it.
  if (const auto w = chart::HistoryTimeWindow(drawn, mf->FindAP(kMPXPowerMeterId), kWindowDays)) {
    chLoudness_->bottomAxis().setMinMax(w->start, w->end);
    Refitted();
    invalidateChart();
  }
  keepOneTraceVisible();
  ApplyRange(cbRange_->currentIndex());
}

void TsmdimLoudness::keepOneTraceVisible() {
  for (ui::ChartSeries* s : series_)
    if (s->active()) return;
  series_[0]->setActive(true);
}

void TsmdimLoudness::ApplyRange(int mode) {
  double m = std::numeric_limits<double>::quiet_NaN(), top = m;
  ui::ICustomZK2MainForm* mf = MainForm();
  for (size_t i = 0; mf && i < 3; ++i) {
    // A hidden short-term or momentary trace does not pull the scale down.
    if (i > 0) {
      const TVisualValueB* d = definition(kMeters[i]);
      if (!d || !d->SigVisible) continue;
    }
    if (TCustomSignal* sig = mf->FindSig(kMeters[i])) ExtremesInWindow(sig->History(), kWindowDays, m, top);
  }
  if (const auto d = LoudnessBottom(mode, m)) {
    for (ui::TLedMatrix32* b : bars_) b->SetMin(*d);
    // The chart's top is 0 unless "Auto" finds readings above it (the
    // noise of an empty channel): the chart holds what it draws.
    chLoudness_->leftAxis().setMinMax(*d * valModY_, LoudnessTop(mode, top) * valModY_);
    invalidateChart();
  }
  applyScaleStep();
}

void TsmdimLoudness::applyScaleStep() {
  ui::TLedMatrix32* l = bars_[0];
  // Seven cells' span at the finest; coarser, by round steps (the meter's
  // own would go from 3.5 to 7), only where the marks' labels between the
  // ends would run into each other: a mark beside "0.0 LKFS" goes alone, as
  // on every meter. The marks count
  // up from the bottom, as on every meter: counted down from 0 the numbers
  // would not step evenly from the bottom's ("-25 -20 -10 0").
  for (double step = LoudnessScaleStep(l->Min(), l->Max(), l->NumCells());;
       step = CoarserLoudnessStep(step, l->Max() - l->Min())) {
    scaleStep_ = step;
    l->SetScaleStep(step);
    if (step <= 0.0 || l->UnlabelledMarks() == 0) return;
  }
}

void TsmdimLoudness::showNoValue(size_t i) {
  // The bar empties with the text, so the two never disagree.
  bars_[i]->SetNoValue();
  values_[i]->setText(kNoLoudnessText);
}

void TsmdimLoudness::ClearTraces() {
  for (ui::ChartSeries* s : series_) s->clear();
  for (size_t i = 0; i < values_.size(); ++i) showNoValue(i);
  lbLoudDur_->clear();
  RefitAtNextUpdate();
  invalidateChart();
}

void TsmdimLoudness::ResetLoudness() {
  ClearTraces();
  for (QLabel* v : values_) v->setText(kLoudnessResetText);
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf) return;
  for (int id : kMeters) {
    if (TCustomSignal* sig = mf->FindSig(id)) sig->History().Clear();
    if (TAvgPeak* ap = mf->FindAP(id)) ap->Clear();
  }
  // The engine restarts its integration with the next sample packet.
  if (TFTDIConnA* conn = mf->GetFTDI()) {
    TFTDIConfig c = conn->Config();
    c.resetLoudness = true;
    conn->SetConfig(c);
  }
}

void TsmdimLoudness::ToggleTrace(int index) {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  TVisualValueB* d =
      cfg ? FindVisualValue(TSignalStore::Definitions(cfg), kMeters[static_cast<size_t>(index)]) : nullptr;
  if (!d) return;
  d->SigVisible = d->SigVisible ? 0 : 1;
  // Every view re-reads the definitions; this one shows or hides the trace.
  MainForm()->AlertForm({}, {}, TAlertFlagSet{afgConfChange});
}

void TsmdimLoudness::ConfigChanged() {
  TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  if (!cfg) return;
  ui::StyleChart(*chLoudness_, *cfg);
  series_[1]->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  series_[2]->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  unitsModY_ = LoudnessUnitsText(cfg->APP_LOUDNESS_UNITS);
  chLoudness_->leftAxis().setTitle(unitsModY_);
  for (size_t i = 0; i < 3; ++i) {
    const TVisualValueB* d = definition(kMeters[i]);
    if (!d) continue;
    series_[i]->setColor(ui::ToQColor(d->Color));
    series_[i]->setActive(d->SigVisible != 0);
    chLoudness_->leftAxis().setMinMax(d->MinValue * valModY_, d->MaxValue * valModY_);
    if (i == 0) bars_[i]->SetUnits(unitsModY_);
    ui::ApplyVisualValue(*bars_[i], *d);
    QPalette p = letters_[i]->palette();
    p.setColor(QPalette::Window, ui::ToQColor(d->Color));
    p.setColor(QPalette::WindowText, ui::ToQColor(ContrastColor(d->Color)));
    letters_[i]->setPalette(p);
  }
  keepOneTraceVisible();
  ApplyRange(cbRange_->currentIndex());
  invalidateChart();
}

void TsmdimLoudness::CollectVisuals(TVisualConfigData& vis) { vis.LOUD_Range = cbRange_->currentIndex(); }

void TsmdimLoudness::PopulateVisuals(const TVisualConfigData& vis) {
  if (vis.LOUD_Range >= 0 && vis.LOUD_Range < cbRange_->count()) {
    cbRange_->setCurrentIndex(vis.LOUD_Range);
    ApplyRange(vis.LOUD_Range);
  }
}

void TsmdimLoudness::resizeEvent(QResizeEvent* e) {
  TMiniWindow::resizeEvent(e);
  layoutParts();
}

void TsmdimLoudness::layoutParts() {
  const QRect r = contentsRect();
  const int x0 = r.left() + 2, w = r.width();
  // The values' room fits the widest reading ("-888.8"), the long-term bar
  // the line of its scale below the cells.
  const int valueW = std::max(34, QFontMetrics(smallFont()).horizontalAdvance(QStringLiteral("-888.8")) + 2);
  const int longH = std::max(26, ui::HorizontalScaleHeight(bars_[0]->CellHeight(), bars_[0]->ScaleLineSize(),
                                                           QFontMetrics(bars_[0]->font()).height()));
  const int barX = x0 + 15, barW = std::max(0, w - 15 - valueW - 6);
  // Momentary on top, short-term in the middle, long-term with its scale below.
  const std::array<int, 3> tops = {r.top() + 28, r.top() + 16, r.top() + 4};
  const std::array<int, 3> heights = {longH, 10, 10};
  for (size_t i = 0; i < 3; ++i) {
    letters_[i]->setGeometry(x0, tops[i], 13, 10);
    bars_[i]->setGeometry(barX, tops[i], barW, heights[i]);
    values_[i]->setGeometry(barX + barW + 2, tops[i] - 1, valueW, 12);
  }
  // Long-term, short-term, momentary: each bar's cells fit its width.
  for (ui::TLedMatrix32* b : bars_) ui::FitLedMatrixCols(*b, 3, 5);
  const int bottomRow = r.bottom() - 21;
  const int chartTop = tops[0] + longH + 2;
  chLoudness_->setGeometry(r.left(), chartTop, w, std::max(0, bottomRow - chartTop - 2));
  // The caption as wide as its text: the list must not cover it.
  const int captionW = QFontMetrics(label4_->font()).horizontalAdvance(label4_->text()) + 4;
  btnResetLoudness_->setGeometry(x0, bottomRow, 48, 20);
  label4_->setGeometry(x0 + 54, bottomRow, captionW, 20);
  const int rangeX = x0 + 54 + captionW;
  // The list as wide as its items need (80 at most), the duration in the
  // rest of the row, up to the window's edge.
  const int rangeW = std::min(80, cbRange_->sizeHint().width());
  cbRange_->setGeometry(rangeX, bottomRow, rangeW, 20);
  const int durX = rangeX + rangeW + 3;
  lbLoudDur_->setGeometry(durX, bottomRow, std::max(0, r.right() + 1 - durX), 20);
  applyScaleStep();
}

}  // namespace zk::views
