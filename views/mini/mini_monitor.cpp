/*
 * Draws live DSP sample buffers as traces, with a peak bar beside each trace. One implementation
 * serves the stereo monitor (two channels) and the MPX monitor (one channel), each built from a
 * TMonitorDesc. A custom connection event carries a sample message. OnFTDIDSP renews the buffer
 * request while data is settled and hands the message to DispatchDSPData. Each buffer reaching
 * AddDSPData is matched to its channel by destination, scaled by the calibration gain, given a
 * trace and bar range, and drawn. ConfigChanged restyles the charts and bars and sets the unit
 * factor k_. layoutParts puts the bars at the right and the charts at the left.
 */
#include "views/mini/mini_monitor.h"

#include <QFont>
#include <QPainter>
#include <QResizeEvent>
#include <QtDebug>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "data/meters/visual_value.h"
#include "data/settings/config_data.h"
#include "data/signal/signal_store.h"
#include "link/conn_event_poster.h"
#include "link/conn_messages.h"
#include "link/receiver_connection.h"
#include "link/zk2_records.h"
#include "ui/chart/chart_routines.h"
#include "ui/chart/chart_style.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"
#include "ui/qcolor.h"
#include "views/mini/measure_rules.h"
#include "core/nan.h"

namespace zk::views {

namespace {


// A 9-pixel Tahoma font, used both for chart text and for the unit title box drawn in afterDraw.
QFont titleFont() {
  QFont f("Tahoma");
  f.setPixelSize(9);
  return f;
}

// An all-NaN rectangle means no extremes seen yet. Without a meter definition, the isfinite test
// in AddDSPData keeps the bar's range until both Y extremes are known.
TMinMaxRect emptyMM() { return {kNaN, kNaN, kNaN, kNaN}; }

// Left channel on top with a narrow bar without scale; right channel below with a wider scaled bar
// in series colour B. The bars have 55 cells and marks every 10, and the MPX unit setting does not
// apply.
const TMonitorDesc& stereoDesc() {
  static const TMonitorDesc d{
      "smdimStereoMon",
      "Stereo Monitor",
      {{dbDmphL, "chLeft", "srLeft", "lmLeft", 13, false, &TCalibration::kLEFT, false},
       {dbDmphR, "chRight", "srRight", "lmRight", 40, true, &TCalibration::kRIGHT, true}},
      55,
      10.0,
      false};
  return d;
}

// One channel from the stereo decoder input, with a 42-pixel scaled bar of 56 cells and marks
// every 2. The percent unit setting applies.
const TMonitorDesc& mpxDesc() {
  static const TMonitorDesc d{
      "smdimMPXMon",
      "MPX Monitor",
      {{dbStereoDecoderIN, "chMPX", "srMPX", "lmMPX", 42, true, &TCalibration::kMPX, false}},
      56,
      2.0,
      true};
  return d;
}

}  // namespace

TMiniMonitor::TMiniMonitor(QWidget* surface, ui::ICustomZK2MainForm* mainForm, TMonitorDesc desc,
                           Clock& clock)
    : TMiniWindow(surface, mainForm, {}, clock), desc_(std::move(desc)) {
  setObjectName(desc_.objectName);
  setWindowTitle(desc_.caption);
  panel2_ = new QWidget(this);
  panel2_->setObjectName("Panel2");
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  for (const TMonitorChannelDesc& cd : desc_.channels) {
    Channel c;
    c.desc = &cd;
    c.chart = new ui::ChartWidget(panel2_);
    c.chart->setObjectName(cd.chartName);
    // Each chart has one fast-line series under kSeriesTag. The bar runs 0..130 until AddDSPData
    // sets its range from the meter definition or from the buffer's extremes.
    c.series = &c.chart->addSeries(ui::SeriesKind::FastLine, kSeriesTag);
    c.bar = new ui::TLedMatrix32(panel1_);
    c.bar->setObjectName(cd.barName);
    c.bar->SetVertical(true);
    c.bar->SetNumCells(desc_.barCells);
    c.bar->SetMin(0);
    c.bar->SetMax(130);
    c.bar->SetPeakHoldCalc(false);
    c.bar->SetScaleStep(desc_.barScaleStep);
    c.bar->SetValueFormat("%3.1f");
    c.bar->SetShowScale(cd.barScale);
    // The scale has some 25 pixels beside the cells: its numbers are small.
    QFont scaleFont("Tahoma");
    scaleFont.setPixelSize(7);
    c.bar->setFont(scaleFont);
    c.mm = emptyMM();
    ch_.push_back(c);
  }
}

TMiniMonitor::~TMiniMonitor() = default;

void TMiniMonitor::Init() {
  TMiniWindow::Init();
  for (size_t i = 0; i < ch_.size(); ++i) {
    ui::ChartWidget* c = ch_[i].chart;
    c->setChartFont(titleFont());
    c->setZoomEnabled(false);
    c->setPanMode(ui::ChartWidget::PanNone);
    c->setAutoRepaint(false);
    c->bottomAxis().setLabelsVisible(false);
    c->bottomAxis().setMinorTickCount(0);
    // The top chart's unit title is drawn as a box inside the plot.
    c->leftAxis().setTitleVisible(false);
    // Only the top chart gets the afterDraw hook, which draws the unit title as a box because the
    // axis title itself is hidden.
    if (i == 0)
      connect(c, &ui::ChartWidget::afterDraw, this, [this, c](QPainter&, chart::ICanvas&) { afterDraw(c); });
  }
  // Charts start empty with NaN extremes before the first layout.
  clearTraces();
  layoutParts();
}

TDestBufferSet TMiniMonitor::Buffers() const {
  TDestBufferSet s;
  // One bit per channel destination: both decoded channels for the stereo monitor, the decoder
  // input for the MPX monitor.
  for (const TMonitorChannelDesc& cd : desc_.channels) s.set(cd.dest);
  return s;
}

// --- messages --------------------------------------------------------------------------

bool TMiniMonitor::event(QEvent* e) {
  // Every connection event is consumed (returns true), whether or not it carries DSP buffers, so
  // none reaches the base handler.
  if (auto* ce = dynamic_cast<TConnEvent*>(e)) {
    // The event releases its record whatever happens here; nothing thrown
    // may leave the handler.
    const TConnAMessage* m = ce->Record();
    ui::ICustomZK2MainForm* mf = MainForm();
    if (m && m->MsgType == TMessageType::mtCustom && m->SubID == kCustomDSPBuffers && mf && mf->GetFTDI()) {
      // An exception from one message is logged with the caption and dropped, and the next message
      // is processed normally.
      try {
        OnFTDIDSP(*m);
      } catch (const std::exception& ex) {
        qWarning("%s: a sample message failed: %s", desc_.caption, ex.what());
      }
    }
    return true;
  }
  return TMiniWindow::event(e);
}

void TMiniMonitor::OnFTDIDSP(const TConnAMessage& msg) {
  ui::ICustomZK2MainForm* mf = MainForm();
  if (!mf || !mf->GetAppReady()) return;
  TFTDIConnA* conn = mf->GetFTDI();
  // The request is renewed on every message even when the throttle skips drawing, so a skipped
  // frame does not stop the stream. Before data settles, an empty set is requested and nothing is
  // drawn.
  if (mf->GetDataSettled()) {
    // The connection keeps sending only while the window keeps asking.
    if (conn && handle_) conn->ReqDSPBuffers(handle_, Buffers());
    if (MayUpdateVisuals()) DispatchDSPData(&msg, Buffers());
  } else if (conn && handle_) {
    conn->ReqDSPBuffers(handle_, {});
  }
}

void TMiniMonitor::AddDSPData(const TDataBuffer& adb) {
  // Only single-precision samples are drawn; other types return before MarkRedrawn.
  if (adb.SamplesType != ndtSingle) return;
  MarkRedrawn();
  auto it = std::find_if(ch_.begin(), ch_.end(), [&](const Channel& c) { return c.desc->dest == adb.Dest; });
  if (it == ch_.end() || !adb.Data) return;
  Channel& c = *it;
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  const TDeviceCalibration* cal = mf ? mf->GetDevCalibration() : nullptr;
  // Calibration applies only with a device calibration and a validity status of 0; otherwise the
  // gain gets factor 1.
  const bool calValid = mf && cal && mf->GetCalibrationValid() == 0;
  const bool percent = desc_.percentUnits && cfg && cfg->APP_MPXUnits == TMPXUnit::mpxuPERC;
  const double k = percent ? kPercentPerKHz : 1.0;
  // The factor is read through the descriptor's member pointer, e.g. TCalibration::kLEFT for the
  // left channel.
  const double f = MonitorGain(calValid, calValid ? cal->Cal.*(c.desc->factor) : 1.0, percent);
  const int n = MonitorFrames(adb.DataSize, adb.Channels, c.chart->width());
  // Samples are interleaved, and only the first sample of each frame is read: with 2 channels,
  // frame 3 starts at float 6. A channel count below 1 counts as 1.
  const auto step = static_cast<size_t>(std::max(1, adb.Channels));

  // x_ and y_ only grow, so they are reused across blocks; addXYs takes n points, not the vectors'
  // sizes.
  if (x_.size() < static_cast<size_t>(n)) {
    x_.resize(static_cast<size_t>(n));
    y_.resize(static_cast<size_t>(n));
  }
  const auto* samples = reinterpret_cast<const uint8_t*>(adb.Data);
  for (int i = 0; i < n; ++i) {
    float s;
    // memcpy reads each float from the raw byte buffer without assuming its alignment.
    std::memcpy(&s, samples + static_cast<size_t>(i) * step * sizeof(float), sizeof s);
    x_[static_cast<size_t>(i)] = i;
    y_[static_cast<size_t>(i)] = s * f;
  }
  c.series->clear();
  c.series->addXYs(x_.data(), y_.data(), static_cast<size_t>(n));

  c.mm.MinX = 0;
  c.mm.MaxX = std::max(0, n - 1);
  // With the MPX meter's definition, the trace is symmetric about zero and the bar range follows
  // the definition, both in the unit of k. Without one, the Y range grows from the buffer's
  // absolute extremes scaled by f, with the minimum negated.
  const TVisualValueB* def = cfg ? FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter) : nullptr;
  if (def) {
    c.mm.MaxY = MeterTraceHalfHeight(def->MinValue, def->MaxValue, k);
    c.mm.MinY = -c.mm.MaxY;
    const TBarRange r = MeterBarRange(def->MinValue, def->MaxValue, k);
    c.bar->SetMin(r.Min);
    c.bar->SetMax(r.Max);
  } else {
    UpdateMinMax(c.mm, 0, -static_cast<double>(adb.VMinAbs) * f);
    UpdateMinMax(c.mm, std::max(0, n - 1), static_cast<double>(adb.VMaxAbs) * f);
    if (std::isfinite(c.mm.MinY) && std::isfinite(c.mm.MaxY)) {
      const TBarRange r = ExtremesBarRange(c.mm.MinY, c.mm.MaxY);
      c.bar->SetMin(r.Min);
      c.bar->SetMax(r.Max);
    }
  }
  AutoZoom(*c.chart, 0, 0, 1.0, c.mm);

  const int64_t now = clock().nowMs();
  // MonitorBarDue decides from the channel's last bar time, which is empty until the first bar
  // update.
  if (MonitorBarDue(c.barTime, now)) {
    c.barTime = now;
    c.bar->SetValue(MonitorBarValue(adb.VMin, adb.VMax, f));
  }
  invalidate(c.chart);
}

// --- display ---------------------------------------------------------------------------

void TMiniMonitor::invalidate(ui::ChartWidget* c) {
  // A chart that is not on screen is not replotted; showing it paints it.
  if (c->isVisible() && c->width() > 0 && c->height() > 0) c->invalidate();
}

void TMiniMonitor::clearTraces() {
  for (Channel& c : ch_) {
    // Extremes go back to NaN, so without a definition the next block's range starts fresh instead
    // of growing from the old one.
    c.mm = emptyMM();
    c.series->clear();
    invalidate(c.chart);
  }
}

void TMiniMonitor::ConfigChanged() {
  ui::ICustomZK2MainForm* mf = MainForm();
  TConfigData* cfg = mf ? mf->GetAppConfig() : nullptr;
  // Without a config nothing is restyled and k_ keeps its value.
  if (!cfg) return;
  const TVisualValueB* def = FindVisualValue(TSignalStore::Definitions(cfg), kMPXMeter);
  const bool percent = desc_.percentUnits && cfg->APP_MPXUnits == TMPXUnit::mpxuPERC;
  // k_ becomes kPercentPerKHz only for a monitor that follows the unit setting while percent is
  // chosen; the stereo monitor keeps 1.
  k_ = percent ? kPercentPerKHz : 1.0;
  for (Channel& c : ch_) {
    ui::StyleChart(*c.chart, *cfg);
    c.series->setColor(
        ui::ToQColor(c.desc->seriesColorB ? cfg->GRAPH_SeriesColorB : cfg->GRAPH_SeriesColorA));
    if (!def) continue;
    if (desc_.percentUnits) {
      // The bar shows the meter's look, its marks and range in the shown unit.
      TVisualValueB scaled = *def;
      scaled.MinValue *= k_;
      scaled.MaxValue *= k_;
      for (int i = 0; i < std::min<int>(scaled.MarkCount, 32); ++i) scaled.ValMark[i] *= k_;
      ui::ApplyVisualValue(*c.bar, scaled);
    } else {
      // A monitor that ignores the unit setting keeps its descriptor's fixed scale step.
      c.bar->SetScaleStep(desc_.barScaleStep);
    }
  }
  if (def) {
    // Only the top chart holds the title, which it draws in afterDraw: "%" in percent, otherwise
    // the definition's units.
    const QString title = percent ? QString("%") : QString::fromStdString(def->UnitsText());
    ch_.front().chart->leftAxis().setTitle(title);
  }
  for (Channel& c : ch_) invalidate(c.chart);
}

void TMiniMonitor::resizeEvent(QResizeEvent* e) {
  TMiniWindow::resizeEvent(e);
  layoutParts();
}

void TMiniMonitor::layoutParts() {
  const QRect r = contentsRect();
  int barsW = 0;
  for (const Channel& c : ch_) barsW += c.desc->barWidth;
  // Bars sit flush right, side by side in channel order, taking the sum of their widths. The
  // charts take the rest, clamped at zero width.
  panel1_->setGeometry(r.right() + 1 - barsW, r.top(), barsW, r.height());
  panel2_->setGeometry(r.left(), r.top(), std::max(0, r.width() - barsW), r.height());
  int x = 0;
  for (Channel& c : ch_) {
    c.bar->setGeometry(x, 0, c.desc->barWidth, r.height());
    x += c.desc->barWidth;
    ui::FitLedMatrixRows(*c.bar, 3, 5);
  }
  // The stereo monitor's charts share the height: the top one takes half.
  const int w = panel2_->width(), h = panel2_->height();
  // With two channels the bottom chart gets the remainder, so an odd height gives it the extra
  // pixel: 101 gives 50 and 51.
  const int top = ch_.size() > 1 ? h / 2 : h;
  ch_.front().chart->setGeometry(0, 0, w, top);
  if (ch_.size() > 1) ch_[1].chart->setGeometry(0, top, w, h - top);
}

void TMiniMonitor::afterDraw(ui::ChartWidget* c) {
  // The hook painter, when there is one, gets the title font before the unit box is drawn.
  if (QPainter* p = c->hookPainter()) p->setFont(titleFont());
  ui::DrawAxisTitleBox(*c, true);
}

// The two window classes differ only in the descriptor they pass.
TsmdimStereoMon::TsmdimStereoMon(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniMonitor(surface, mainForm, stereoDesc(), clock) {}

TsmdimMPXMon::TsmdimMPXMon(QWidget* surface, ui::ICustomZK2MainForm* mainForm, Clock& clock)
    : TMiniMonitor(surface, mainForm, mpxDesc(), clock) {}

}  // namespace zk::views
