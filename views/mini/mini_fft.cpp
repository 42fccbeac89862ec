/*
 * Builds the compact FFT window, with source, window and averaging lists and two marker toggles
 * above a chart that shows a maximum and a minimum trace, each followed by one marker cursor.
 * ConnectFFTCommandBoxes ties the lists to sendCommand, which sends FFT commands through the main
 * form. Commands that come back in CheckFFTCommand update the lists under signal blockers so they
 * are not sent again, and command 3 draws from the main form's FFT model. DrawSpectrum fits the
 * level axis and positions the markers, and afterDraw writes the read-outs and sizes the top
 * margin to fit them. Init must run after the constructor, because the series and cursors are
 * created there.
 */
#include "views/mini/mini_fft.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/fft/fft_processor.h"
#include "data/settings/config_data.h"
#include "data/signal/signal.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/qcolor.h"
#include "views/mini/mini_rules.h"
#include "views/mini/mini_scan_rules.h"
#include "views/tabs/common/chart_markers.h"
#include "views/tabs/fft/fft_source_list.h"
#include "ui/widget_builder.h"

namespace zk::views {

namespace {

// Top margin with no marker value shown.
constexpr int kFftTopMargin = 10;
// Top margin when at least one marker has a value, leaving a text line for the read-outs.
constexpr int kTopMarginWithValue = 20;
// Scale factors of one, passed to the history and zoom calls.
constexpr TPointF kUnscaled{1.0f, 1.0f};
// A level this close to an end of the range lies on it: averaging leaves
// rounding errors on levels written at the end.
constexpr double kRoundingSlack = 1e-6;

// Makes a focusless toggle that starts down, so both markers are shown at first.
QPushButton* stateButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setChecked(true);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

}  // namespace

TsmdimFFT::TsmdimFFT(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniWindow(surface, mainForm,
                  {ui::kMiniWideClientWidth, ui::TMiniClearRule::ClearFlags, true, afgPopulateVisualsFFT},
                  clock) {
  setObjectName("smdimFFT");
  setWindowTitle("FFT");
  cbFFTSource_ = ui::MakeNamed<QComboBox>(this, "cbFFTSource");
  cbFFTWindow_ = ui::MakeNamed<QComboBox>(this, "cbFFTWindow");
  cbFFTAverage_ = ui::MakeNamed<QComboBox>(this, "cbFFTAverage");
  cbFFTAverage_->addItems({"Off", "5", "10", "20", "50", "Infinity"});
  // Index 5 is Infinity, the last choice.
  cbFFTAverage_->setCurrentIndex(5);
  btnMKR1_ = stateButton(this, "btnMKR1", "MKR1");
  btnMKR2_ = stateButton(this, "btnMKR2", "MKR2");
  auto* row = new QHBoxLayout;
  row->setContentsMargins(2, 2, 2, 0);
  row->setSpacing(3);
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbFFTSource", "Source"));
  row->addWidget(cbFFTSource_);
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbFFTWindow", "Window"));
  row->addWidget(cbFFTWindow_, 1);
  row->addWidget(ui::MakeNamed<QLabel>(this, "lbFFTAverage", "Average"));
  row->addWidget(cbFFTAverage_);
  row->addStretch(0);
  row->addWidget(btnMKR1_);
  row->addWidget(btnMKR2_);
  ui::ApplyFormFont(*row);
  // The marker toggles are capped at their caption width plus 14 pixels.
  for (QPushButton* b : {btnMKR1_, btnMKR2_})
    b->setMaximumWidth(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 14);

  chFFT_ = new ui::ChartWidget(this);
  chFFT_->setObjectName("chFFT");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
  l->addLayout(row);
  l->addWidget(chFFT_, 1);
}

void TsmdimFFT::Init() {
  TMiniWindow::Init();
  // The window list comes from the main form's FFT windows and stays empty without one.
  if (ui::ICustomZK2MainForm* mf = MainForm())
    for (const auto& w : mf->GetFFTWindows()) cbFFTWindow_->addItem(QString::fromStdString(w->Name()));
  cbFFTWindow_->setCurrentIndex(0);
  rebuildSources();

  ui::SetCompactLook(*chFFT_, kFftTopMargin);
  chFFT_->bottomAxis().setTitle("kHz");
  chFFT_->bottomAxis().setTitleVisible(false);  // each label carries it
  // A compact plot has room for a few labels only: the axis picks their step.
  chFFT_->bottomAxis().setIncrement(0);
  // The callback reads the axis title and the selected source at each draw, so it follows later
  // changes. It passes the last tuned frequency, or 0 without a main form.
  chFFT_->bottomAxis().setLabelCallback([this](double v) {
    ui::ICustomZK2MainForm* mf = MainForm();
    return QString::fromStdString(FFTAxisLabel(v, chFFT_->bottomAxis().title().toStdString(),
                                               SelectedSource() == dbANT_PCM2f, mf ? mf->GetLastFreq() : 0));
  });
  showSourceUnits();
  chFFT_->leftAxis().setIncrement(0);
  chFFT_->leftAxis().setLabelCallback(
      [](double v) { return QString::fromStdString(FormatAxisNumber(v, 1)); });
  srFFTMin_ = ui::GetSeriesByTag(*chFFT_, kMinTag, true);
  // These colours last until ConfigChanged replaces them with the configured series colours.
  srFFTMin_->setColor(QColor(255, 0, 0));
  srFFTMax_ = ui::GetSeriesByTag(*chFFT_, kMaxTag, true);
  srFFTMax_->setColor(QColor(0, 0, 255));
  for (ui::CursorTool** t : {&tlFFT1_, &tlFFT2_}) {
    *t = &chFFT_->addCursor();
    (*t)->setStyle(ui::CursorTool::Vertical);
    QPen pen = (*t)->pen();
    pen.setStyle(Qt::DashLine);
    (*t)->setPen(pen);
    connect(*t, &ui::CursorTool::changed, this, [this] { chFFT_->invalidate(); });
  }
  // Marker 1 follows the maximum trace and marker 2 the minimum. afterDraw reads each marker's
  // value from that same series.
  tlFFT1_->setSeries(srFFTMax_);
  tlFFT2_->setSeries(srFFTMin_);

  ConnectFFTCommandBoxes(*cbFFTSource_, *cbFFTWindow_, *cbFFTAverage_, fftCmd_,
                         [this](int cmdId) { sendCommand(cmdId); });
  connect(btnMKR1_, &QPushButton::toggled, this, [this] { markerButtonClick(); });
  connect(btnMKR2_, &QPushButton::toggled, this, [this] { markerButtonClick(); });
  connect(chFFT_, &ui::ChartWidget::afterDraw, this, [this](QPainter& p, chart::ICanvas&) { afterDraw(p); });
}

// Null without a main form or an FFT model, so callers check the result.
TsigFFT* TsmdimFFT::sig() const { return MainForm() ? MainForm()->GetSigFFT() : nullptr; }

int32_t TsmdimFFT::SelectedSource() const {
  // An empty source list falls back to dbANT_PCM2f, the source shown in dBµV.
  return cbFFTSource_->count() ? cbFFTSource_->currentData().toInt() : int32_t{dbANT_PCM2f};
}

void TsmdimFFT::sendCommand(int cmdId) {
  // Only the id is set here. The rest of fftCmd_ is whatever ConnectFFTCommandBoxes has left in
  // it.
  fftCmd_.CmdID = cmdId;
  if (ui::ICustomZK2MainForm* mf = MainForm()) mf->FFTCommand(fftCmd_);
}

void TsmdimFFT::selectSource(int index) {
  // Blocked so that selecting a source from a command or from visuals does not send a new command.
  const QSignalBlocker block(cbFFTSource_);
  cbFFTSource_->setCurrentIndex(IndexOrFirst(index, cbFFTSource_->count()));
}

void TsmdimFFT::rebuildSources() {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  // The current selection is passed in along with whether the input is MPX, and the returned map
  // is what BufferIndex later searches.
  bufferMap_ =
      FillFFTSources(*cbFFTSource_, cfg && cfg->TUNER_Source == TTunerSource::tsrcMPX, SelectedSource());
  // The MPX input takes "IF" off the list and selects "MPX" in its place:
  // the level axis must not go on reading in the IF's units.
  showSourceUnits();
}

void TsmdimFFT::showSourceUnits() {
  chFFT_->leftAxis().setTitle(SelectedSource() == dbANT_PCM2f ? "dBµV" : "dB");
}

// Each show runs redraw command 3, so the chart tries a draw from the model's current data as soon
// as it appears.
void TsmdimFFT::showEvent(QShowEvent* e) {
  TMiniWindow::showEvent(e);
  TFFTInnerCommand redraw;
  redraw.CmdID = 3;
  CheckFFTCommand(redraw);
}

void TsmdimFFT::CheckFFTCommand(const TFFTInnerCommand& cmd) {
  // Commands 0 to 2 mirror source, window and averaging into the lists without sending them back,
  // then share settings. Command 3 draws, and any other command is ignored.
  switch (cmd.CmdID) {
    case 0:
      selectSource(BufferIndex(bufferMap_, cmd.Source));
      showSourceUnits();
      // A new source has a new range, so the markers are moved into the next view that is drawn.
      needMarkersIntoView_ = true;
      break;
    case 1: {
      const QSignalBlocker block(cbFFTWindow_);
      cbFFTWindow_->setCurrentIndex(IndexOrFirst(cmd.Window, cbFFTWindow_->count()));
      break;
    }
    case 2: {
      const QSignalBlocker block(cbFFTAverage_);
      cbFFTAverage_->setCurrentIndex(IndexOrFirst(cmd.Average, cbFFTAverage_->count()));
      break;
    }
    case 3:
      // Markers go into the new view only once it is drawn: placed into the
      // last source's view they could land outside the next one.
      if (DrawSpectrum(false) && needMarkersIntoView_) PlaceMarkers();
      // A redraw changes no settings, so ShareSettings is skipped.
      return;
    default:
      return;
  }
  ShareSettings();
}

bool TsmdimFFT::DrawSpectrum(bool force) {
  ui::ICustomZK2MainForm* mf = MainForm();
  TsigFFT* s = sig();
  // Nothing is drawn without a main form, a model or settled data, and nothing is drawn while the
  // throttle forbids it unless force is set.
  if (!mf || !s || !mf->GetDataSettled()) return false;
  if (!force && !MayUpdateVisuals()) return false;
  s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmMaximum, *chFFT_, false, kMaxTag,
                            0, kUnscaled);
  s->History().ApplyHistory(TSignalType::stAverage, 0, TDownsampleMethod::dmMinimum, *chFFT_, false, kMinTag,
                            0, kUnscaled);
  s->AutoZoom(*chFFT_, TMinMaxMode::mmmPredefined, 0, 0, kUnscaled);
  // The source's usual range, widened where the spectrum goes beyond it: an
  // empty channel's IF noise lies below it and is a reading all the same.
  // Silence, written at the range's floor, stays on it once averaged.
  const auto [lo, hi] = ui::ShownValueRange(*chFFT_);
  // The shown values are pulled in by the slack, so levels within 1e-6 of the range's ends do not
  // widen it.
  const auto [bottom, top] = AxisHolding({chFFT_->leftAxis().minimum(), chFFT_->leftAxis().maximum()},
                                         lo + kRoundingSlack, hi - kRoundingSlack);
  chFFT_->leftAxis().setMinMax(bottom, top);
  const double y0 = chFFT_->leftAxis().minimum(), y1 = chFFT_->leftAxis().maximum();
  // The markers keep their x. Only their y is reset to a share of the new level range.
  double x1 = tlFFT1_->xValue(), x2 = tlFFT2_->xValue();
  // Only on the first draw are the markers moved to set shares of the model's predefined x range.
  if (firstEntry_) {
    const double p0 = s->GetMinX(TMinMaxMode::mmmPredefined), p1 = s->GetMaxX(TMinMaxMode::mmmPredefined);
    x1 = MarkerAt(p0, p1, kMarker2Share);
    x2 = MarkerAt(p0, p1, kMarker1Share);
    firstEntry_ = false;
  }
  tlFFT1_->setPosition(x1, MarkerAt(y0, y1, kMarker2Share));
  tlFFT2_->setPosition(x2, MarkerAt(y0, y1, kMarker1Share));
  MarkRedrawn();
  chFFT_->invalidate();
  return true;
}

void TsmdimFFT::PlaceMarkers() {
  // Clears the flag so that only the first draw after a source change moves the markers.
  MarkersIntoView(*chFFT_, *tlFFT1_, *tlFFT2_);
  needMarkersIntoView_ = false;
}

void TsmdimFFT::markerButtonClick() {
  // Marker visibility follows the toggles, is shared with the tab, and is repainted.
  tlFFT1_->setActive(btnMKR1_->isChecked());
  tlFFT2_->setActive(btnMKR2_->isChecked());
  ShareSettings();
  chFFT_->invalidate();
}

void TsmdimFFT::afterDraw(QPainter& p) {
  // A marker counts as shown only while its toggle is down and its series exists.
  const bool m1 = btnMKR1_->isChecked() && srFFTMax_, m2 = btnMKR2_->isChecked() && srFFTMin_;
  tlFFT1_->setActive(m1);
  tlFFT2_->setActive(m2);
  const std::string unitsX = chFFT_->bottomAxis().title().toStdString();
  const std::string unitsY = chFFT_->leftAxis().title().toStdString();
  int top = kFftTopMargin;
  readouts_.clear();
  std::optional<double> y[2];
  const struct {
    bool shown;
    ui::CursorTool* tool;
    ui::ChartSeries* series;
    const char* label;
    bool atTop;
  } markers[2] = {{m1, tlFFT1_, srFFTMax_, "1", true}, {m2, tlFFT2_, srFFTMin_, "2", false}};
  // Each shown marker takes its trace's colour and label, with marker 1 at the top. Where the
  // trace has a value at the marker's x, a point and a read-out are added and the margin grows.
  for (int i = 0; i < 2; ++i) {
    const auto& m = markers[i];
    if (!m.shown) continue;
    QPen pen = m.tool->pen();
    pen.setColor(m.series->color());
    m.tool->setPen(pen);
    ui::DrawCursorToolLabel(*chFFT_, m.label, *m.tool, true, m.atTop, 0);
    y[i] = ValueInside(*m.series, m.tool->xValue());
    if (!y[i]) continue;
    ui::DrawChartMarker(*m.tool, m.tool->xValue(), *y[i], QString(), false, true);
    top = kTopMarginWithValue;
    readouts_ << QString::fromStdString(FFTMarkerReadout(i + 1, m.tool->xValue(), unitsX, *y[i], unitsY));
  }
  // The delta read-out is added only when both markers have values.
  if (y[0] && y[1])
    readouts_ << QString::fromStdString(
        FFTDeltaReadout(tlFFT1_->xValue(), *y[0], tlFFT2_->xValue(), *y[1], unitsX, unitsY));
  const QFont f = ui::CompactChartFont();
  const QFontMetrics fm(f);
  p.setFont(f);
  p.setPen(chFFT_->leftAxis().axisColor());
  int x = 2;
  // Read-outs are written left to right along the top, with 10 pixels between them.
  for (const QString& t : readouts_) {
    p.drawText(QPoint(x, 2 + fm.ascent()), t);
    x += fm.horizontalAdvance(t) + 10;
  }
  QMargins margins = chFFT_->chartMargins();
  // Margins are written only when they change.
  if (margins.top() != top) {
    margins.setTop(top);
    chFFT_->setChartMargins(margins);
  }
}

void TsmdimFFT::ClearDisplay() {
  ui::ICustomZK2MainForm* mf = MainForm();
  // The model and the FFT processor are cleared where present, then both traces are cleared and
  // repainted.
  if (TsigFFT* s = sig()) s->Clear();
  if (TFFTProcessor* p = mf ? mf->GetFFTP() : nullptr) p->Clear();
  srFFTMin_->clear();
  srFFTMax_->clear();
  chFFT_->invalidate();
}

void TsmdimFFT::ConfigChanged() {
  const TConfigData* cfg = MainForm() ? MainForm()->GetAppConfig() : nullptr;
  // Without configuration the style and colours stay as they are.
  if (!cfg) return;
  ui::StyleChart(*chFFT_, *cfg);
  srFFTMax_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorA));
  srFFTMin_->setColor(ui::ToQColor(cfg->GRAPH_SeriesColorB));
  chFFT_->invalidate();
}

void TsmdimFFT::CollectVisuals(TVisualConfigData& vis) {
  // Stores the buffer id, not the list position. PopulateVisuals maps it back through bufferMap_.
  vis.FFT_Source = SelectedSource();
  vis.FFT_Window = cbFFTWindow_->currentIndex();
  vis.FFT_Average = cbFFTAverage_->currentIndex();
  vis.FFT_MKR1_Visible = btnMKR1_->isChecked();
  vis.FFT_MKR2_Visible = btnMKR2_->isChecked();
}

void TsmdimFFT::PopulateVisuals(const TVisualConfigData& vis) {
  selectSource(BufferIndex(bufferMap_, vis.FFT_Source));
  showSourceUnits();
  cbFFTWindow_->setCurrentIndex(IndexOrFirst(vis.FFT_Window, cbFFTWindow_->count()));
  cbFFTAverage_->setCurrentIndex(IndexOrFirst(vis.FFT_Average, cbFFTAverage_->count()));
  // toggled calls markerButtonClick only when the state changes, so the cursors are also set
  // directly below.
  btnMKR1_->setChecked(vis.FFT_MKR1_Visible);
  btnMKR2_->setChecked(vis.FFT_MKR2_Visible);
  tlFFT1_->setActive(vis.FFT_MKR1_Visible);
  tlFFT2_->setActive(vis.FFT_MKR2_Visible);
  chFFT_->invalidate();
}

}  // namespace zk::views
