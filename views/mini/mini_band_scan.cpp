/*
 * Builds the compact band-scan window, a row with start and end edits, a step list, a start/stop
 * button and three toggles above a band chart. Init attaches the main form's band-scan model and
 * wires the signals. The start button sends a start or stop command to the main form, and
 * CheckBSCommand follows the commands that come back: it sets the button state, clears the model,
 * reapplies configuration or passes the command to the chart. CollectVisuals and PopulateVisuals
 * move the same state to and from the shared visual configuration. Init must run after the
 * constructor, because the marker cursor that later methods use is created there.
 */
#include "views/mini/mini_band_scan.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "data/settings/config_data.h"
#include "data/settings/scan_steps.h"
#include "data/signal/signal.h"
#include "link/zk2_records.h"
#include "ui/chart/band_chart.h"
#include "ui/chart/chart_style.h"
#include "ui/qcolor.h"
#include "views/mini/mini_scan_rules.h"
#include "views/tabs/common/chart_markers.h"
#include "ui/widget_builder.h"

namespace zk::views {

namespace {

// Top chart margin in pixels when no marker read-out is drawn. Init passes it to the compact look,
// and afterDraw and ApplyBandScanConfig fall back to it.
constexpr int kTopMargin = 10;

// Makes a checkable toggle that starts in the given state and takes no keyboard focus, so a click
// leaves focus where it was.
QPushButton* stateButton(QWidget* parent, const char* name, const QString& text, bool down) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setChecked(down);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

// Makes a frequency edit in MHz with two decimals. Keyboard tracking is off, so the value is only
// taken when editing finishes, not on each keystroke.
QDoubleSpinBox* freqEdit(QWidget* parent, const char* name, double value) {
  auto* e = new QDoubleSpinBox(parent);
  e->setObjectName(name);
  e->setDecimals(2);
  e->setSingleStep(0.1);
  // This is only the starting range. ApplyBandScanConfig replaces it with the tuner limits from
  // the configuration.
  e->setRange(87.0, 108.0);
  e->setValue(value);
  e->setKeyboardTracking(false);
  return e;
}

}  // namespace

// Builds the widgets and layout only. The chart's model, axes, marker cursor and signal
// connections come later, in Init.
TsmdimBandScan::TsmdimBandScan(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm,
                  {ui::kMiniWideClientWidth, ui::TMiniClearRule::None, false, afgPopulateVisualsBS}, clock) {
  setObjectName("smdimBandScan");
  setWindowTitle("BandScan");
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 2, 2, 0);
  row->setSpacing(2);
  edStartFreq_ = freqEdit(this, "edStartFreq", 87.0);
  edEndFreq_ = freqEdit(this, "edEndFreq", 108.0);
  cbScanStep_ = new QComboBox(this);
  cbScanStep_->setObjectName("cbScanStep");
  for (const std::string& s : StepChoices()) cbScanStep_->addItem(QString::fromStdString(s));
  cbScanStep_->setCurrentIndex(0);
  // The caption for tag 0, the idle state. setScanTag switches it when a scan starts or stops.
  btnScanStart_ = new QPushButton(ScanButtonCaption(0), this);
  btnScanStart_->setObjectName("btnScanStart");
  btnScanStart_->setFocusPolicy(Qt::NoFocus);
  btnBSMkr_ = stateButton(this, "btnBSMkr", "MKR", true);
  btnBSMkr_->setToolTip("Marker");
  btnBSBalloons_ = stateButton(this, "btnBSBalloons", "Peaks", false);
  btnBSBalloons_->setToolTip("Peak balloons");
  btnBSBottom_ = stateButton(this, "btnBSBottom", "Bottom", true);
  btnBSBottom_->setToolTip("Trace on the bottom of the chart");
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbStart", "Start"));
  row->addWidget(edStartFreq_);
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbEnd", "End"));
  row->addWidget(edEndFreq_);
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbStep", "Step"));
  row->addWidget(cbScanStep_);
  row->addWidget(btnScanStart_);
  row->addStretch(1);
  row->addWidget(btnBSMkr_);
  row->addWidget(btnBSBalloons_);
  row->addWidget(btnBSBottom_);
  ui::ApplyFormFont(*row);
  // Buttons as wide as their captions: the edits keep the rest of the row.
  const QFontMetrics fm(btnScanStart_->font());
  // The start button is sized for the longer of its two captions so the row does not shift when
  // the caption switches. 12 pixels pad the text.
  btnScanStart_->setFixedWidth(
      std::max(fm.horizontalAdvance(ScanButtonCaption(0)), fm.horizontalAdvance(ScanButtonCaption(1))) + 12);
  for (QPushButton* b : {btnBSMkr_, btnBSBalloons_, btnBSBottom_})
    b->setFixedWidth(fm.horizontalAdvance(b->text()) + 12);

  chBand_ = new ui::TBandChart(this);
  chBand_->setObjectName("chBand");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addLayout(row);
  l->addWidget(chBand_, 1);
}

// Must run before any command, paint or visuals arrive. Without a main form the chart gets no
// model.
void TsmdimBandScan::Init() {
  TMiniWindow::Init();
  ui::ICustomZK2MainForm* mf = MainForm();
  chBand_->SetModel(mf ? mf->GetSigBandScan() : nullptr);
  ui::SetCompactLook(*chBand_, kTopMargin);
  ui::ChartAxis& bottom = chBand_->bottomAxis();
  bottom.setTitle("MHz");
  bottom.setTitleVisible(false);  // each label carries it
  // A compact plot has room for a few labels only: the axis picks their step.
  bottom.setIncrement(0);
  bottom.setLabelCallback(
      [](double v) { return QString::fromStdString(FormatAxisNumber(v, 3)) + " " + QStringLiteral("MHz"); });
  ui::ChartAxis& left = chBand_->leftAxis();
  left.setTitle("dBµV");
  left.setIncrement(0);
  left.setLabelCallback([](double v) { return QString::fromStdString(FormatAxisNumber(v, 1)); });
  // The axes are fitted before the marker is placed, since the marker's start position is read
  // from the bottom axis limits.
  chBand_->FitPredefined();

  tlBSMkr_ = &chBand_->addCursor();
  tlBSMkr_->setStyle(ui::CursorTool::Vertical);
  QPen pen = tlBSMkr_->pen();
  pen.setStyle(Qt::DashLine);
  tlBSMkr_->setPen(pen);
  // The marker starts inactive. afterDraw sets it from the MKR toggle on every paint.
  tlBSMkr_->setActive(false);
  // In the middle of the band until the user moves it.
  tlBSMkr_->setPosition((chBand_->bottomAxis().minimum() + chBand_->bottomAxis().maximum()) / 2, 0);

  // The edits and the step list only share settings. The three toggles also refresh, because they
  // change how the chart draws.
  connect(btnScanStart_, &QPushButton::clicked, this, [this] { btnScanStartClick(); });
  connect(edStartFreq_, &QDoubleSpinBox::editingFinished, this, [this] { ShareSettings(); });
  connect(edEndFreq_, &QDoubleSpinBox::editingFinished, this, [this] { ShareSettings(); });
  connect(cbScanStep_, &QComboBox::currentIndexChanged, this, [this](int) { ShareSettings(); });
  connect(btnBSBalloons_, &QPushButton::toggled, this, [this] {
    ShareSettings();
    refresh();
  });
  connect(btnBSBottom_, &QPushButton::toggled, this, [this] {
    ShareSettings();
    refresh();
  });
  connect(btnBSMkr_, &QPushButton::toggled, this, [this](bool down) {
    tlBSMkr_->setActive(down);
    ShareSettings();
    refresh();
  });
  // Moving the marker only queues a repaint. Its read-out is recomputed in afterDraw.
  connect(tlBSMkr_, &ui::CursorTool::changed, this, [this] { chBand_->invalidate(); });
  // A chosen peak arrives in 10 kHz units and is tuned by tuneToPeak.
  connect(chBand_, &ui::TBandChart::peakChosen, this, [this](int32_t f) { tuneToPeak(f); });
  // Balloons go in before the series are drawn. The read-out and the margin change come after the
  // whole chart.
  connect(chBand_, &ui::ChartWidget::beforeDrawSeries, this,
          [this](QPainter&, chart::ICanvas&) { beforeDraw(); });
  connect(chBand_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
}

// Returns nothing when the edit's text is blank, so callers can tell an empty field from a value.
// Otherwise it returns the spin box value, which stays within its range.
std::optional<double> TsmdimBandScan::editValue(const QDoubleSpinBox* ed) const {
  if (ed->cleanText().trimmed().isEmpty()) return std::nullopt;
  return ed->value();
}

// Keeps the tag and the button caption in step: 0 is idle, 1 is scanning.
void TsmdimBandScan::setScanTag(int tag) {
  scanTag_ = tag;
  btnScanStart_->setText(ScanButtonCaption(tag));
}

// Acts by the tag. When idle it tries to start a scan from the edits and step; when scanning it
// sends stop command 3.
void TsmdimBandScan::btnScanStartClick() {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (scanTag_ == 0) {
    std::optional<TBandScanInnerCommand> cmd =
        BandScanStartCommand(editValue(edStartFreq_), editValue(edEndFreq_), cbScanStep_->currentIndex());
    // When BandScanStartCommand gives no command, nothing is sent and the tag stays idle.
    if (!cmd) return;
    // The tag switches before the command is sent, even when there is no main form to send it to.
    setScanTag(1);
    if (mf) mf->BandScan(*cmd);
    ShareSettings();
  } else {
    // Stopping sets the tag to idle at once, without waiting for the command to come back.
    setScanTag(0);
    TBandScanInnerCommand stop;
    stop.CmdID = 3;
    if (mf) mf->BandScan(stop);
  }
}

// Command 0 also clears the model before the chart applies it. Command 5 only reapplies
// configuration. Every other command is passed to the chart and refreshed, except command 1, which
// is not refreshed.
void TsmdimBandScan::CheckBSCommand(const TBandScanInnerCommand& cmd) {
  if (const std::optional<int> state = ScanStateAfter(cmd.CmdID)) setScanTag(*state);
  if (cmd.CmdID == 0)
    if (TsigBandScan* sig = chBand_->Model()) sig->Clear();
  if (cmd.CmdID == 5) {
    ApplyBandScanConfig();
    return;
  }
  chBand_->ApplyCommand(cmd.CmdID);
  if (cmd.CmdID != 1) refresh();
}

void TsmdimBandScan::refresh() {
  // SitDown is called only while the bottom toggle is down. If the toggle is up or SitDown returns
  // false, the axes are refitted. A repaint is queued either way.
  if (!(btnBSBottom_->isChecked() && chBand_->SitDown())) chBand_->FitPredefined();
  chBand_->invalidate();
}

void TsmdimBandScan::beforeDraw() {
  // Balloons are drawn only while the Peaks toggle is down.
  if (btnBSBalloons_->isChecked()) chBand_->DrawBalloons(1);
}

// Draws the marker read-out in the top-left corner and sets the top margin to fit it. readout_ is
// cleared first, so Readout() stays empty when the MKR toggle is up or the smoothed trace has no
// value at the marker's x.
void TsmdimBandScan::afterDraw(QPainter& p) {
  const bool shown = btnBSMkr_->isChecked();
  tlBSMkr_->setActive(shown);
  int top = kTopMargin;
  readout_.clear();
  if (shown) {
    const double x = tlBSMkr_->xValue();
    if (const std::optional<double> y = ValueInside(chBand_->Smooth(), x)) {
      readout_ = QString::fromStdString(BandMarkerReadout(x, *y));
      const QFont f = ui::CompactChartFont();
      p.setFont(f);
      p.setPen(chBand_->leftAxis().axisColor());
      p.drawText(QPoint(2, 2 + QFontMetrics(f).ascent()), readout_);
      // Leaves room for one text line plus 5 pixels. For example, a font height of 13 gives a
      // margin of 18.
      top = QFontMetrics(f).height() + 5;
    }
  }
  QMargins m = chBand_->chartMargins();
  // Margins are written only when they differ, so a paint that changes nothing leaves them alone.
  if (m.top() != top) {
    m.setTop(top);
    chBand_->setChartMargins(m);
  }
}

void TsmdimBandScan::tuneToPeak(int32_t freq10kHz) {
  ui::ICustomZK2MainForm* mf = MainForm();
  // A peak choice is ignored without a main form or while a schedule or replay is running.
  if (!mf || mf->GetSchedulerOrReplay()) return;
  mf->SetFreq(static_cast<uint16_t>(freq10kHz));
  // Resetting the reference to -1 makes the next RSQ's frequency differ from it, so Do_RSQ
  // repaints.
  if (TsigBandScan* sig = chBand_->Model()) sig->PeakFinder().SetCurrXRef(-1);
}

void TsmdimBandScan::Do_RSQ(const TZK2_RSQ& rsq, double) {
  TsigBandScan* sig = chBand_->Model();
  // Repaints only when the tuned frequency times ten differs from the peak finder's reference. For
  // example, FREQ 9850 gives 98500, and a reference of 98500 skips the repaint.
  if (sig && int32_t{rsq.RSQ.FREQ} * 10 != sig->PeakFinder().CurrXRef()) chBand_->invalidate();
}

// Each configured part is skipped when its configuration is missing, but the fit and the refresh
// always run.
void TsmdimBandScan::ApplyBandScanConfig() {
  ui::ICustomZK2MainForm* mf = MainForm();
  const TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  const TVisualConfigData* vis = mf ? mf->GetAppVisConfig() : nullptr;
  if (cfg) {
    // The tuner limits are in kHz and are divided into MHz. For example, 87500 and 108000 give
    // 87.5 to 108.0.
    const double lo = cfg->TUNER_FREQ_MIN / 1000.0, hi = cfg->TUNER_FREQ_MAX / 1000.0;
    // min and max keep the range valid even when the limits come in reversed.
    for (QDoubleSpinBox* e : {edStartFreq_, edEndFreq_}) e->setRange(std::min(lo, hi), std::max(lo, hi));
  }
  chBand_->FitPredefined();
  if (cfg) ui::StyleChart(*chBand_, *cfg);
  if (vis) {
    QPen pen = tlBSMkr_->pen();
    pen.setColor(ui::ToQColor(vis->BS_MKR_Color));
    tlBSMkr_->setPen(pen);
  }
  // With the marker hidden, the top margin is reset here. With it shown, afterDraw sets the margin
  // on the next paint.
  if (!btnBSMkr_->isChecked()) chBand_->setChartMargins(QMargins(2, kTopMargin, 2, 2));
  if (cfg) {
    chBand_->Raw().setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
    chBand_->Smooth().setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
  }
  refresh();
}

void TsmdimBandScan::ModeFlags(TAlertFlagSet flags) {
  // During a band scan the range edits are disabled and the start button stays enabled.
  if (flags.contains(afgBandScan)) {
    CAG().Disable(edStartFreq_);
    CAG().Disable(edEndFreq_);
    CAG().Enable(btnScanStart_);
  }
  // Band analysis disables all three. When both flags are set the button ends up disabled, because
  // this rule runs last.
  if (flags.contains(afgBandAnalyze))
    for (QObject* c : std::initializer_list<QObject*>{edStartFreq_, edEndFreq_, btnScanStart_})
      CAG().Disable(c);
}

void TsmdimBandScan::InputChanged() {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  // Passes whether the tuner source is the antenna, which is false when there is no configuration.
  CAG().ProcessControl(this, cfg && cfg->TUNER_Source == TTunerSource::tsrcAntenna, false);
}

void TsmdimBandScan::SchedulerOrReplay() {
  for (QObject* c : std::initializer_list<QObject*>{edStartFreq_, edEndFreq_, cbScanStep_, btnScanStart_})
    CAG().Disable(c);
}

// Blank edits, and a step that StepForIndex does not map to a positive value, leave the old fields
// as they were. The edits are converted from MHz to kHz.
void TsmdimBandScan::CollectVisuals(TVisualConfigData& vis) {
  if (const std::optional<double> v = editValue(edStartFreq_)) vis.BS_START = MHzToKHz(*v);
  if (const std::optional<double> v = editValue(edEndFreq_)) vis.BS_END = MHzToKHz(*v);
  if (const int32_t step = StepForIndex(cbScanStep_->currentIndex()); step > 0) vis.BS_STEP = step;
  vis.BS_MKR_Visible = btnBSMkr_->isChecked();
  vis.BS_Mini_Baloons = btnBSBalloons_->isChecked();
  vis.BS_Mini_SitDown = btnBSBottom_->isChecked();
}

void TsmdimBandScan::PopulateVisuals(const TVisualConfigData& vis) {
  // The edits keep to their range: a start below it is raised, an end above
  // it lowered.
  edStartFreq_->setValue(KHzToMHz(vis.BS_START));
  edEndFreq_->setValue(KHzToMHz(vis.BS_END));
  // StepIndexFor also receives the current index along with the stored step.
  cbScanStep_->setCurrentIndex(StepIndexFor(vis.BS_STEP, cbScanStep_->currentIndex()));
  // setChecked emits toggled only on a change, and that handler shares settings and refreshes. The
  // marker state and colour are set directly so they hold even when no signal fires.
  btnBSMkr_->setChecked(vis.BS_MKR_Visible);
  tlBSMkr_->setActive(vis.BS_MKR_Visible);
  QPen pen = tlBSMkr_->pen();
  pen.setColor(ui::ToQColor(vis.BS_MKR_Color));
  tlBSMkr_->setPen(pen);
  btnBSBalloons_->setChecked(vis.BS_Mini_Baloons);
  btnBSBottom_->setChecked(vis.BS_Mini_SitDown);
  // One refresh at the end covers the case where no toggle changed.
  refresh();
}

}  // namespace zk::views
