// The waveform monitors, the MPX deviation distribution, the stereo quality
// and the loudness windows against a main window with a signal store: their
// rules headless, then each window fed as the program feeds it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/text_format.h"
#include "data/signal/debug_signals.h"
#include "data/signal/deviation.h"
#include "link/conn_event_poster.h"
#include "link/receiver_connection.h"
#include "platform/ftdi/scripted_driver.h"
#include "support/chart_marks.h"
#include "support/clipped_texts.h"
#include "support/dsp_stream_builder.h"
#include "support/qt_app.h"
#include "support/scoped_tz.h"
#include "support/snapshot.h"
#include "support/squeezed_controls.h"
#include "support/view_faults.h"
#include "ui/chart/chart_widget.h"
#include "ui/controls/led_matrix.h"
#include "views/mini/measure_rules.h"
#include "views/mini/mini_loudness.h"
#include "views/mini/mini_monitor.h"
#include "views/mini/mini_mpx_cumul.h"
#include "views/mini/mini_stereo_qual.h"
#include "views/store_main_form.h"
#include "views/tabs/main/main_rules.h"
#include "views/tabs/stereo/tab_stereo_quality.h"

namespace zk::test {
namespace mini_measure_tests {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMsPerDay = 86400000.0;

// --- rules -------------------------------------------------------------------------------

TEST(MiniMeasureRules, MonitorGainFramesAndBarRanges) {
  struct GainCase {
    bool valid;
    double factor;
    bool percent;
    double gain;
  };
  for (const GainCase& c : {GainCase{true, 0.5, false, 37.5}, GainCase{false, 0.5, false, 1.0},
                            GainCase{true, 0.5, true, 50.0}, GainCase{false, 0.5, true, 4.0 / 3.0}})
    EXPECT_DOUBLE_EQ(views::MonitorGain(c.valid, c.factor, c.percent), c.gain) << c.valid << c.percent;
  // One frame per pixel at most; malformed sizes draw nothing.
  EXPECT_EQ(views::MonitorFrames(8192 * 4, 1, 200), 200);
  EXPECT_EQ(views::MonitorFrames(100 * 8, 2, 200), 100);
  EXPECT_EQ(views::MonitorFrames(-4, 1, 200), 0);
  EXPECT_EQ(views::MonitorFrames(400, 0, 200), 0);
  // Ten beyond the extremes, rounded halves to even, cut to tens toward zero.
  EXPECT_EQ(views::ExtremesBarRange(-57.3, 57.3), (views::TBarRange{-60, 60}));
  EXPECT_EQ(views::ExtremesBarRange(-0.5, 0.4), (views::TBarRange{-10, 10}));
  EXPECT_EQ(views::ExtremesBarRange(-4.5, 105.5), (views::TBarRange{-10, 110}));
  // The meter's range follows the unit, so percent values are not clipped.
  EXPECT_NEAR(views::MeterBarRange(0, 130, 4.0 / 3.0).Max, 173.333, 0.001);
  EXPECT_DOUBLE_EQ(views::MeterTraceHalfHeight(-20, 130, 1.0), 130.0);
  EXPECT_NEAR(views::MonitorBarValue(-0.4f, 0.6f, 75.0), 37.5, 1e-5);
  EXPECT_TRUE(views::MonitorBarDue(std::nullopt, 0));
  EXPECT_FALSE(views::MonitorBarDue(1000, 1250));
  EXPECT_TRUE(views::MonitorBarDue(1000, 1251));
}

TEST(MiniMeasureRules, LoudnessBottomScaleStepAndUnits) {
  struct Case {
    int mode;
    double m;
    std::optional<double> bottom;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c :
       {Case{0, -23.4, -25.0}, Case{0, -21.0, -25.0}, Case{1, kNaN, -35.0}, Case{2, -10, -55.0},
        Case{3, -10, -75.0}, Case{0, -0.2, -5.0}, Case{0, kNaN, std::nullopt}, Case{0, -inf, std::nullopt}})
    EXPECT_EQ(views::LoudnessBottom(c.mode, c.m), c.bottom) << c.mode << " " << c.m;
  // The chart's top: 0, or in "Auto" five above readings over 0, in fives.
  struct Top {
    int mode;
    double m, top;
  };
  for (const Top& c : {Top{0, -23.4, 0}, Top{0, 0, 0}, Top{0, 0.1, 5}, Top{0, 1.0, 5}, Top{0, 4.9, 10},
                       Top{0, 5.0, 10}, Top{1, 1.0, 0}, Top{3, 12.0, 0}, Top{0, kNaN, 0}, Top{0, inf, 0}})
    EXPECT_EQ(views::LoudnessTop(c.mode, c.m), c.top) << c.mode << " " << c.m;
  // Seven cells' span: 5 and above in fives, 1..5 in halves, below in 0.05.
  EXPECT_DOUBLE_EQ(views::LoudnessScaleStep(-75, 0, 40), 10.0);  // 13.1
  EXPECT_DOUBLE_EQ(views::LoudnessScaleStep(-25, 0, 50), 3.5);   // 3.5
  EXPECT_DOUBLE_EQ(views::LoudnessScaleStep(-1, 0, 50), 0.10);   // 0.14
  EXPECT_DOUBLE_EQ(views::LoudnessScaleStep(-0.1, 0, 50), 0.0);  // 0.014: no marks
  // Coarser steps for marks whose labels do not fit: 1, 2, 2.5, 5 times a
  // power of ten below 5, every multiple of 5 from there, none once no mark
  // would be left.
  struct Coarser {
    double step, span, next;
  } coarser[] = {{0.7, 5, 1.0},  {1.0, 5, 2.0},  {2.0, 5, 2.5}, {2.5, 5, 0.0},  {3.5, 25, 5.0},
                 {10, 75, 15.0}, {15, 25, 20.0}, {20, 25, 0.0}, {25, 75, 30},   {70, 75, 0.0},
                 {7, 55, 10.0},  {0.05, 1, 0.1}, {0, 5, 0.0},   {1, 0, 0.0}};
  for (const Coarser& c : coarser)
    EXPECT_DOUBLE_EQ(views::CoarserLoudnessStep(c.step, c.span), c.next) << c.step << " of " << c.span;
  EXPECT_STREQ(views::LoudnessUnitsText(TLoudnessUnits::louduLUFS), "LUFS");
  EXPECT_STREQ(views::LoudnessUnitsText(TLoudnessUnits::louduLKFS), "LKFS");
  EXPECT_STREQ(views::LoudnessUnitsText(TLoudnessUnits::louduUndefined), "LKFS");
}

TEST(MiniMeasureRules, TheWindowsExtremesStartAtTheWindowAndSkipNonFiniteSamples) {
  TCustomSignalHistory h;
  const double s = 1.0 / 86400.0;  // one second in days
  h.AddValue(90 * s, 4.0);         // before the window: not counted
  h.AddValue(100 * s, -60.0);      // before the window: not counted
  h.AddValue(135 * s, -30.0);      // exactly last - 65 s: counted
  h.AddValue(150 * s, -std::numeric_limits<double>::infinity());
  h.AddValue(155 * s, std::numeric_limits<double>::infinity());
  h.AddValue(160 * s, kNaN);
  h.AddValue(200 * s, -20.0);
  double m = kNaN, top = kNaN;
  views::ExtremesInWindow(h, 65 * s, m, top);
  EXPECT_DOUBLE_EQ(m, -30.0);
  EXPECT_DOUBLE_EQ(top, -20.0);
  // Values found before (in another history) go on from there.
  double lower = -40.0, higher = -10.0, between = -25.0, between2 = -25.0;
  views::ExtremesInWindow(h, 65 * s, lower, higher);
  views::ExtremesInWindow(h, 65 * s, between, between2);
  EXPECT_DOUBLE_EQ(lower, -40.0);
  EXPECT_DOUBLE_EQ(higher, -10.0);
  EXPECT_DOUBLE_EQ(between, -30.0);
  EXPECT_DOUBLE_EQ(between2, -20.0);
  // Nothing finite leaves both as they were.
  TCustomSignalHistory silent;
  silent.AddValue(10 * s, -std::numeric_limits<double>::infinity());
  double none = kNaN, noTop = kNaN;
  views::ExtremesInWindow(silent, 65 * s, none, noTop);
  EXPECT_TRUE(std::isnan(none));
  EXPECT_TRUE(std::isnan(noTop));
}

// A box is clear of a trace when no line of the trace crosses it or runs
// along it (a row of air between them), whether or not a point of the trace lies inside; a
// point that is not a number breaks the trace. The first clear box wins.
TEST(MiniMeasureRules, TheFirstBoxClearOfATrace) {
  using views::TTracePoint;
  const double nan = kNaN;
  const std::vector<chart::Rect> corners = {{0, 0, 20, 15}, {0, 85, 20, 100}, {180, 0, 200, 15}};
  struct Case {
    const char* what;
    std::vector<TTracePoint> trace;
    std::optional<size_t> want;
  };
  const Case cases[] = {
      {"no trace", {}, 0},
      {"along the top from the left, then down: the bottom-left is free", {{0, 7}, {90, 7}, {91, 99}, {200, 99}}, 1},
      {"along the top, then along the bottom from the left", {{0, 7}, {90, 7}, {0, 99}, {10, 99}}, 2},
      {"a long line across the first box, no point in it", {{-50, 30}, {50, -20}}, 1},
      {"along the row below the box", {{0, 15}, {60, 15}}, 1},
      {"a row of air below the box", {{0, 16}, {60, 16}}, 0},
      {"a single point inside", {{5, 5}}, 1},
      {"a gap over the box", {{-10, 7}, {nan, nan}, {40, 7}, {60, 7}}, 0},
      {"through every box", {{0, 7}, {199, 7}, {0, 92}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(views::FirstBoxClearOfTrace(corners, c.trace), c.want) << c.what;
}

TEST(MiniMeasureRules, DeviationAxesLabelAndMarker) {
  TDeviation d;
  const double t0 = 45800.0;
  // 12300 values over two and a half minutes: 60.0 kHz twice as often as 80.0.
  for (int i = 0; i < 12300; ++i)
    d.CalculateDeviation(i % 3 == 0 ? 80.0 : 60.0, t0 + i * 150000.0 / 12299 / kMsPerDay);
  const auto cum = views::MPXCumulAxes(d, views::mctCumulative, 4.0 / 3.0);
  ASSERT_TRUE(cum);
  EXPECT_EQ(cum->LeftTitle, "%");
  EXPECT_DOUBLE_EQ(cum->LeftMax, 110.0);
  EXPECT_NEAR(cum->BottomMax, 173.333, 0.001);
  // The distribution keeps its parts from 0 to 130 kHz, empty ones too.
  const auto abs = views::MPXCumulAxes(d, views::mctHistAbs, 1.0);
  EXPECT_EQ(abs->LeftTitle, "");
  EXPECT_DOUBLE_EQ(abs->LeftMin, 0);
  EXPECT_DOUBLE_EQ(abs->LeftMax, 8200);
  EXPECT_DOUBLE_EQ(abs->BottomMin, 0.0);
  EXPECT_DOUBLE_EQ(abs->BottomMax, 130.0);
  const auto pct = views::MPXCumulAxes(d, views::mctHistPct, 4.0 / 3.0);
  EXPECT_EQ(pct->LeftTitle, "%");
  EXPECT_NEAR(pct->LeftMax, 66.667, 0.001);
  EXPECT_NEAR(pct->BottomMax, 173.333, 0.001);
  EXPECT_EQ(views::MPXCumulLabel(d), "2 min (12.3 k)");
  TDeviation empty;
  EXPECT_FALSE(views::MPXCumulAxes(empty, 0, 1.0));
  EXPECT_EQ(views::MPXCumulLabel(empty), "");
  EXPECT_DOUBLE_EQ(views::ClampMarker(200, 0, 130), 65.0);
  EXPECT_DOUBLE_EQ(views::ClampMarker(75, 0, 130), 75.0);
  EXPECT_EQ(views::InterpolateAt({0, 10}, {100, 50}, 2.5), 87.5);
  EXPECT_FALSE(views::InterpolateAt({0, 10}, {100, 50}, 11));
  EXPECT_EQ(views::MarkerReadout(75, "kHz", 12.345, ""), "MKR: X=75.00 kHz, Y=12.35 ");
}

// --- monitors ----------------------------------------------------------------------------

// A main window with a connection that is never started: it keeps the
// buffer requests the monitors make.
struct ConnectedForm : StoreMainForm {
  explicit ConnectedForm(ManualClock& c) : StoreMainForm(c), conn(driver, true, c) { ftdi = &conn; }
  bool throwOnSettled = false;
  bool GetDataSettled() override {
    if (throwOnSettled) throw std::runtime_error("settled state unreadable");
    return StoreMainForm::GetDataSettled();
  }
  ftdi::ScriptedDriver driver;
  TFTDIConnA conn;
};

class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() {
    host.resize(600, 400);
    stereo = ui::makeFormPtr<views::TsmdimStereoMon>(&host, &host, clock);
    mpx = ui::makeFormPtr<views::TsmdimMPXMon>(&host, &host, clock);
    stereo->setGeometry(0, 0, 260, 200);
    mpx->setGeometry(270, 0, 260, 200);
    stereo->SetListenerHandle(11);
    mpx->SetListenerHandle(12);
    host.show();
    for (ui::TMiniWindow* w :
         {static_cast<ui::TMiniWindow*>(stereo.get()), static_cast<ui::TMiniWindow*>(mpx.get())})
      w->AlertForm(TAlertFlagSet{afgConfChange});
  }
  // Delivers one posted sample message as the event loop does: the event
  // owns the record and releases it when it goes.
  void deliver(QObject* view, const std::vector<StreamBuffer>& buffers) {
    TConnAMessage* m = poster.Post(BuildDSPStream(buffers, true), kCustomDSPBuffers);
    ASSERT_NE(m, nullptr);
    TConnEvent ev(ConnMessageNumber(TMessageType::mtCustom), &host.conn, m);
    QCoreApplication::sendEvent(view, &ev);
  }
  static TDataBuffer buffer(TDestBuffer dest, const std::vector<float>& s, float vMin, float vMax,
                            uint8_t type = ndtSingle) {
    TDataBuffer b{};
    b.Dest = dest;
    b.SamplesType = type;
    b.Channels = 1;
    b.Data = reinterpret_cast<uint8_t*>(const_cast<float*>(s.data()));
    b.DataSize = static_cast<int32_t>(s.size() * sizeof(float));
    b.VMin = vMin;
    b.VMax = vMax;
    b.VMinAbs = std::min(std::abs(vMin), std::abs(vMax));
    b.VMaxAbs = std::max(std::abs(vMin), std::abs(vMax));
    return b;
  }

  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  ConnectedForm host{clock};
  DSPStreamPoster poster;
  ui::FormPtr<views::TsmdimStereoMon> stereo;
  ui::FormPtr<views::TsmdimMPXMon> mpx;
};

TEST_F(MonitorTest, EveryPathReleasesTheMessageAndRenewsTheRequest) {
  const std::vector<StreamBuffer> lr = {{dbDmphL, std::vector<float>(64, 0.1f)},
                                        {dbDmphR, std::vector<float>(64, -0.1f)}};
  const TDestBufferSet stereoSet = setOf({dbDmphL, dbDmphR});
  struct Step {
    const char* path;
    bool ready, settled, throws;
    bool drawn;
    TDestBufferSet request;
  };
  const Step steps[] = {
      {"not ready", false, true, false, false, {}},    {"not settled", true, false, false, false, {}},
      {"settled", true, true, false, true, stereoSet}, {"throttled", true, true, false, false, stereoSet},
      {"throwing", true, true, true, false, {}},
  };
  for (const Step& s : steps) {
    host.conn.ReqDSPBuffers(11, {});
    host.appReady = s.ready;
    host.dataSettled = s.settled;
    host.throwOnSettled = s.throws;
    stereo->Clear();
    deliver(stereo.get(), lr);
    EXPECT_EQ(poster.pool().PendingCount(), 0u) << s.path;
    EXPECT_EQ(stereo->SeriesAt(0)->count() > 0, s.drawn) << s.path;
    EXPECT_EQ(host.conn.GetRequestDSPBuffers(), s.request) << s.path;
  }
  host.throwOnSettled = false;
  // A sample stream in another format draws nothing and is released too.
  clock.advanceMs(1000);
  TConnAMessage* m = poster.Post(BuildDSPStream(lr, true), kCustomDSPBuffers);
  ASSERT_NE(m, nullptr);
  const_cast<uint8_t*>(m->Data())[offsetof(TDataBuffer, SamplesType)] = ndtSmallInt;
  {
    TConnEvent ev(ConnMessageNumber(TMessageType::mtCustom), &host.conn, m);
    QCoreApplication::sendEvent(stereo.get(), &ev);
  }
  EXPECT_EQ(stereo->SeriesAt(0)->count(), 0u);
  EXPECT_EQ(poster.pool().PendingCount(), 0u);
  // The monitors ask for their buffers only once messages come: the handle
  // reaches them through the listener role.
  EXPECT_TRUE(dynamic_cast<ui::IConnListener*>(mpx.get())->FirstDSPBuffers().none());
  EXPECT_EQ(mpx->Handle(), 12u);
  host.conn.ReqDSPBuffers(11, {});
  deliver(mpx.get(), {{dbStereoDecoderIN, std::vector<float>(64, 0.2f)}});
  EXPECT_EQ(host.conn.GetRequestDSPBuffers(), setOf({dbStereoDecoderIN}));
  EXPECT_EQ(mpx->SeriesAt(0)->count(), 64u);
}

TEST_F(MonitorTest, TraceIsCappedAtTheChartWidthAndScaledByTheGain) {
  std::vector<float> s(8192);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i % 100) / 100.0f;
  host.cal.Cal.kMPX = 0.5f;
  struct Case {
    int32_t calValid;
    TMPXUnit units;
    double gain;
  };
  for (const Case& c : {Case{0, TMPXUnit::mpxuKHZ, 37.5}, Case{1, TMPXUnit::mpxuKHZ, 1.0},
                        Case{0, TMPXUnit::mpxuPERC, 50.0}}) {
    host.calibrationValid = c.calValid;
    host.cfg.APP_MPXUnits = c.units;
    mpx->AlertForm(TAlertFlagSet{afgConfChange});
    mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -0.5f, 0.5f));
    const size_t width = static_cast<size_t>(mpx->ChartAt(0)->width());
    ASSERT_EQ(mpx->SeriesAt(0)->count(), width);
    EXPECT_DOUBLE_EQ(mpx->SeriesAt(0)->yValue(50), 0.5 * c.gain);
    EXPECT_DOUBLE_EQ(mpx->SeriesAt(0)->xValue(width - 1), static_cast<double>(width - 1));
    clock.advanceMs(300);
  }
}

TEST_F(MonitorTest, RangeFromMeter104OrFromTheExtremesAndPercentConsistent) {
  const std::vector<float> s(32, 0.1f);
  host.calibrationValid = 1;  // raw units
  // With meter 104 (0 .. 130 kHz): the trace spans ±130, the bar 0 .. 130.
  mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -0.3f, 0.3f));
  EXPECT_DOUBLE_EQ(mpx->MMAt(0).MaxY, 130.0);
  EXPECT_DOUBLE_EQ(mpx->MMAt(0).MinY, -130.0);
  EXPECT_DOUBLE_EQ(mpx->ChartAt(0)->leftAxis().maximum(), 130.0);
  EXPECT_DOUBLE_EQ(mpx->BarAt(0)->Max(), 130.0);
  // In percent the range, the bar's range and its marks all follow the unit:
  // at the configuration change and with every block.
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  mpx->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_NEAR(mpx->BarAt(0)->Max(), 173.333, 0.001);
  EXPECT_EQ(mpx->ChartAt(0)->leftAxis().title(), "%");
  clock.advanceMs(300);
  mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -0.3f, 0.3f));
  EXPECT_NEAR(mpx->BarAt(0)->Max(), 173.333, 0.001);
  EXPECT_NEAR(mpx->ChartAt(0)->leftAxis().maximum(), 173.333, 0.001);
  EXPECT_NEAR(mpx->BarAt(0)->Value(), 0.3 * 4.0 / 3.0, 1e-6);

  // Without meter 104 the range follows the extremes and only widens.
  host.defs.erase(
      std::remove_if(host.defs.begin(), host.defs.end(), [](const TVisualValueB& d) { return d.ID == 104; }),
      host.defs.end());
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuKHZ;
  stereo->Clear();
  stereo->AddDSPData(buffer(dbDmphL, s, -57.3f, 57.3f));
  EXPECT_NEAR(stereo->MMAt(0).MinY, -57.3, 1e-4);
  EXPECT_DOUBLE_EQ(stereo->BarAt(0)->Min(), -60.0);
  EXPECT_DOUBLE_EQ(stereo->BarAt(0)->Max(), 60.0);
  clock.advanceMs(300);
  stereo->AddDSPData(buffer(dbDmphL, s, -10.0f, 10.0f));
  EXPECT_DOUBLE_EQ(stereo->BarAt(0)->Max(), 60.0);
  // A right-only block leaves the left side as it is.
  const size_t leftPoints = stereo->SeriesAt(0)->count();
  const double leftBar = stereo->BarAt(0)->Value();
  clock.advanceMs(300);
  stereo->AddDSPData(buffer(dbDmphR, s, -5.0f, 5.0f));
  EXPECT_EQ(stereo->SeriesAt(0)->count(), leftPoints);
  EXPECT_DOUBLE_EQ(stereo->BarAt(0)->Value(), leftBar);
  EXPECT_EQ(stereo->SeriesAt(1)->count(), s.size());
  EXPECT_DOUBLE_EQ(stereo->BarAt(1)->Value(), 5.0);
  // A clear forgets the extremes.
  stereo->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_TRUE(std::isnan(stereo->MMAt(0).MinY));
  EXPECT_EQ(stereo->SeriesAt(0)->count(), 0u);
}

TEST_F(MonitorTest, BarChangesOnlyAfterMoreThan250ms) {
  const std::vector<float> s(16, 0.0f);
  host.calibrationValid = 1;
  mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -1.0f, 1.0f));
  EXPECT_DOUBLE_EQ(mpx->BarAt(0)->Value(), 1.0);
  clock.advanceMs(250);
  mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -3.0f, 3.0f));
  EXPECT_DOUBLE_EQ(mpx->BarAt(0)->Value(), 1.0);
  clock.advanceMs(1);
  mpx->AddDSPData(buffer(dbStereoDecoderIN, s, -3.0f, 3.0f));
  EXPECT_DOUBLE_EQ(mpx->BarAt(0)->Value(), 3.0);
}

TEST_F(MonitorTest, Snapshot) {
  std::vector<float> l(512), r(512), m(512);
  for (size_t i = 0; i < 512; ++i) {
    l[i] = static_cast<float>(0.6 * std::sin(i * 0.08));
    r[i] = static_cast<float>(0.4 * std::sin(i * 0.05 + 1));
    m[i] = static_cast<float>(0.5 * std::sin(i * 0.3) + 0.3 * std::sin(i * 0.021));
  }
  host.cal.Cal.kLEFT = host.cal.Cal.kRIGHT = host.cal.Cal.kMPX = 1.0f;
  stereo->AddDSPData(buffer(dbDmphL, l, -0.6f, 0.6f));
  stereo->AddDSPData(buffer(dbDmphR, r, -0.4f, 0.4f));
  mpx->AddDSPData(buffer(dbStereoDecoderIN, m, -0.8f, 0.8f));
  for (ui::ChartWidget* c : {stereo->ChartAt(0), stereo->ChartAt(1), mpx->ChartAt(0)}) c->replotNow();
  saveSnapshot(host, "mini", "monitors");
}

// The L & R monitor as the windows tile in a window of 1024 x 700 (250 x
// 175: two charts some 60 pixels high) and at the sizes of the built-in
// layouts: the level labels of each chart stand apart, never "100" on
// "50" on "0"; there are at least two of them.
TEST_F(MonitorTest, LevelLabelsStandApartWhenTiled) {
  std::vector<float> l(512), r(512);
  for (size_t i = 0; i < 512; ++i) {
    l[i] = static_cast<float>(0.6 * std::sin(i * 0.08));
    r[i] = static_cast<float>(0.4 * std::sin(i * 0.05 + 1));
  }
  host.cal.Cal.kLEFT = host.cal.Cal.kRIGHT = 1.0f;
  stereo->AddDSPData(buffer(dbDmphL, l, -0.6f, 0.6f));
  stereo->AddDSPData(buffer(dbDmphR, r, -0.4f, 0.4f));
  for (const QSize size : {QSize(250, 175), QSize(247, 182), QSize(331, 175), QSize(892, 331)}) {
    SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
    host.resize(std::max(600, size.width() + 10), std::max(400, size.height() + 10));
    stereo->resize(size);
    QCoreApplication::processEvents();
    for (size_t c = 0; c < stereo->ChannelCount(); ++c) {
      ui::ChartWidget& chart = *stereo->ChartAt(c);
      chart.replotNow();
      const std::vector<std::string> touching = TouchingAxisLabels(chart, ChartMarks(chart));
      EXPECT_TRUE(touching.empty()) << chart.objectName().toStdString() << " "
                                    << ::testing::PrintToString(touching);
      EXPECT_GE(chart.leftAxis().tickLabels().size(), 2);
    }
    if (size == QSize(250, 175)) saveSnapshot(*stereo, "mini", "lr_monitor_tiled");
  }
}

// The bars' scales (0.0 to 130.0 beside bars some 40 pixels wide) stand
// whole on the bars, in a low window and in a tall one, where more of the
// intermediate labels find room.
TEST_F(MonitorTest, BarScalesStandWholeOnTheirBars) {
  for (int height : {200, 330, 600}) {
    for (ui::TMiniWindow* w : {static_cast<ui::TMiniWindow*>(stereo.get()), static_cast<ui::TMiniWindow*>(mpx.get())}) {
      w->resize(260, height);
      for (ui::TLedMatrix32* bar : w->findChildren<ui::TLedMatrix32*>()) {
        if (!bar->ShowScale()) continue;
        SCOPED_TRACE(bar->objectName().toStdString() + " " + std::to_string(height));
        const auto texts = bar->ScaleTexts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts.back().second, "130.0");
        for (const auto& [rect, text] : texts)
          EXPECT_TRUE(rect.left() >= 0 && rect.right() < bar->width()) << text.toStdString() << " at x "
                                                                      << rect.left() << " in " << bar->width();
      }
    }
  }
}

// --- MPX deviation ---------------------------------------------------------------------

class MPXCumulTest : public ::testing::Test {
 protected:
  MPXCumulTest() {
    host.resize(270, 220);
    w = ui::makeFormPtr<views::TsmdimMPXCumul>(&host, &host, clock);
    w->setGeometry(0, 0, 260, 200);
    host.show();
    w->AlertForm(TAlertFlagSet{afgConfChange});
    for (int i = 0; i < 3000; ++i)
      dev.CalculateDeviation(40.0 + (i * 37 % 500) / 10.0, 45800.0 + i * 10.0 / kMsPerDay);
  }
  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock};
  TDeviation dev;
  ui::FormPtr<views::TsmdimMPXCumul> w;
};

TEST_F(MPXCumulTest, RangesMarkerAndLabelPerTypeAndUnit) {
  // Before any distribution: meter 104's range, the marker at 75 kHz, no label.
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().maximum(), 130.0);
  EXPECT_DOUBLE_EQ(w->Marker()->xValue(), 75.0);
  EXPECT_EQ(w->findChild<QLabel*>("lbTime")->text(), "");
  TDeviation empty;
  w->UpdateSignal(empty, true);
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().maximum(), 130.0);

  auto* type = w->findChild<QComboBox*>("cbMPXDrawType");
  w->UpdateSignal(dev, true);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().maximum(), 110.0);
  EXPECT_GT(w->Series()->count(), 0u);
  EXPECT_EQ(w->findChild<QLabel*>("lbTime")->text(), "29 sec (3.0 k)");
  w->Chart()->replotNow();
  EXPECT_TRUE(w->Readout().startsWith("MKR: X=75.00 kHz, Y=")) << w->Readout().toStdString();
  saveSnapshot(*w, "mini", "mpx_deviation_cumulative");

  type->setCurrentIndex(views::mctHistAbs);
  w->UpdateSignal(dev, true);
  EXPECT_EQ(w->Chart()->leftAxis().title(), "");
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().maximum(), dev.MaxCount()->Count);
  EXPECT_DOUBLE_EQ(w->Chart()->bottomAxis().maximum(), 130.0);
  w->Chart()->replotNow();
  saveSnapshot(*w, "mini", "mpx_deviation_hist_abs");

  type->setCurrentIndex(views::mctHistPct);
  w->UpdateSignal(dev, true);
  EXPECT_EQ(w->Chart()->leftAxis().title(), "%");
  // The drawn points are percentages, inside the axis range.
  double top = 0;
  for (size_t i = 0; i < w->Series()->count(); ++i) top = std::max(top, w->Series()->yValue(i));
  EXPECT_LE(top, w->Chart()->leftAxis().maximum() + 1e-9);
  EXPECT_GT(top, 0.1);
  w->Chart()->replotNow();
  saveSnapshot(*w, "mini", "mpx_deviation_hist_pct");

  // Percent units: the marker at 100 %, the cumulative curve up to 173.3 %.
  host.cfg.APP_MPXUnits = TMPXUnit::mpxuPERC;
  w->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_DOUBLE_EQ(w->Marker()->xValue(), 100.0);
  type->setCurrentIndex(views::mctCumulative);
  w->UpdateSignal(dev, true);
  EXPECT_NEAR(w->Chart()->bottomAxis().maximum(), 173.333, 0.001);
  // A clear flag empties the label and the trace, not the distribution.
  w->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_EQ(w->Series()->count(), 0u);
  EXPECT_EQ(w->findChild<QLabel*>("lbTime")->text(), "");
  EXPECT_GT(dev.DevCount(), 0);
  // The display type is a view setting of its own.
  type->setCurrentIndex(2);
  w->AlertForm(TAlertFlagSet{afgCollectVisuals});
  EXPECT_EQ(host.vis.MPX_Mini_Represent, 2);
}

TEST_F(MPXCumulTest, UpdatesAreThrottledUnlessInstant) {
  auto* label = w->findChild<QLabel*>("lbTime");
  w->UpdateSignal(dev, false);
  EXPECT_EQ(label->text(), "29 sec (3.0 k)");
  TDeviation other;
  other.CalculateDeviation(50.0, 45800.0);
  w->UpdateSignal(other, false);
  EXPECT_EQ(label->text(), "29 sec (3.0 k)");
  w->UpdateSignal(other, true);
  EXPECT_EQ(label->text(), "0 ms (1)");
  clock.advanceMs(101);
  w->UpdateSignal(dev, false);
  EXPECT_EQ(label->text(), "29 sec (3.0 k)");
}

// The axes' title boxes ("%" of the left axis, "kHz" or "%" of the bottom
// one) stand clear of the trace: no line of it runs within a pixel of a
// box, whichever representation, units and distribution (the fixture's 40 to
// 90 kHz, and one ending at 45 kHz, whose curve runs along the top from the
// left and along the bottom to the right: under the boxes in the corners
// where they stood), at the window's sizes in the layouts of both screens.
// Each title stays in sight where a corner beside its axis is free.
TEST_F(MPXCumulTest, TitleBoxesStandClearOfTheTrace) {
  TDeviation narrow;
  for (int i = 0; i < 3000; ++i) narrow.CalculateDeviation(20.0 + (i * 37 % 250) / 10.0, 45800.0 + i * 10.0 / kMsPerDay);
  auto* type = w->findChild<QComboBox*>("cbMPXDrawType");
  const QMargins m = w->contentsMargins();
  for (const bool percent : {false, true}) {
    host.cfg.APP_MPXUnits = percent ? TMPXUnit::mpxuPERC : TMPXUnit::mpxuKHZ;
    w->AlertForm(TAlertFlagSet{afgConfChange});
    for (const QSize client : {QSize(245, 156), QSize(283, 156), QSize(329, 156)})
      for (const TDeviation* d : {&dev, &narrow})
        for (const int t : {views::mctCumulative, views::mctHistAbs, views::mctHistPct}) {
          SCOPED_TRACE(std::string(percent ? "% " : "kHz ") + std::to_string(client.width()) + " wide, " +
                       (d == &dev ? "40-90" : "20-45") + ", type " + std::to_string(t));
          w->resize(client + QSize(m.left() + m.right(), m.top() + m.bottom()));
          QCoreApplication::processEvents();
          type->setCurrentIndex(t);
          w->UpdateSignal(*d, true);
          ui::ChartWidget& chart = *w->Chart();
          chart.replotNow();
          const QPoint at = chart.plotWidget()->pos();
          const QRect plot = chart.plotQRect().translated(at);
          // The trace as drawn, in the chart's pixels.
          std::vector<QPointF> trace;
          const ui::ChartSeries& s = *w->Series();
          for (size_t i = 0; i < s.count(); ++i)
            trace.emplace_back(chart.bottomAxis().calcPosValue(s.xValue(i)) + at.x(),
                               chart.leftAxis().calcPosValue(s.yValue(i)) + at.y());
          const std::vector<TPaintMark> marks = ChartMarks(chart);
          for (const QString& title : {chart.leftAxis().title(), chart.bottomAxis().title()}) {
            if (title.isEmpty()) continue;
            std::optional<QRectF> box;
            for (const TPaintMark& k : marks)
              if (k.kind == TPaintMark::Text && k.text == title && plot.contains(k.rect.center().toPoint()))
                box = k.rect.adjusted(-4, -4, 4, 4);
            const bool cumulative = t == views::mctCumulative;
            if (!box) {
              EXPECT_FALSE(cumulative) << "the title \"" << title.toStdString() << "\" is not shown";
              continue;
            }
            for (size_t i = 1; i < trace.size(); ++i) {
              const QPointF a = trace[i - 1], b = trace[i];
              const int steps = static_cast<int>(std::max(std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y())) * 2) + 1;
              bool over = false;
              for (int k = 0; k <= steps && !over; ++k) {
                const QPointF p = a + (b - a) * (double(k) / steps);
                over = plot.contains(p.toPoint()) && box->contains(p);
              }
              if (over) {
                ADD_FAILURE() << "the title \"" << title.toStdString() << "\" stands over the trace at " << a.x() << ","
                              << a.y() << " - " << b.x() << "," << b.y();
                break;
              }
            }
          }
          if (!percent && client.width() == 283 && d == &narrow && t == views::mctCumulative)
            saveSnapshot(*w, "mini", "mpx_deviation_titles_clear");
        }
  }
}

// --- stereo quality -----------------------------------------------------------------------

// What the window borrows of the tab.
struct SourceSpy : ui::IStereoQualitySource {
  int hulls = 0, clears = 0;
  void ComputeHull(const chart::TPolygon&) override { ++hulls; }
  void Clear() override { ++clears; }
};

class StereoQualTest : public ::testing::Test {
 protected:
  StereoQualTest() {
    host.resize(270, 220);
    w = ui::makeFormPtr<views::TsmdimStereoQual>(&host, &host, clock);
    w->setGeometry(0, 0, 260, 200);
    w->SetStereoQualitySource(&spy);
    host.show();
    w->AlertForm(TAlertFlagSet{afgConfChange});
    for (int i = 0; i < 2000; ++i)
      points.push_back(
          {static_cast<float>(60 * std::sin(i * 0.05)), static_cast<float>(45 * std::sin(i * 0.05 + 0.8))});
  }
  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock};
  SourceSpy spy;
  chart::TPolygon points;
  chart::THullPoints noHull;
  ui::FormPtr<views::TsmdimStereoQual> w;
};

TEST_F(StereoQualTest, SettledFirstThenThrottleAndHullOnlyWhenTicked) {
  host.dataSettled = false;
  w->UpdateSignal(points, noHull, false, true);
  EXPECT_EQ(w->DrawCount(), 0);
  EXPECT_EQ(spy.hulls, 0);
  host.dataSettled = true;
  w->UpdateSignal(points, noHull, false, false);
  EXPECT_EQ(w->DrawCount(), 1);
  EXPECT_GT(w->SourceMarks().count(), 0u);
  EXPECT_EQ(spy.hulls, 1);  // the tab had not computed it
  w->UpdateSignal(points, noHull, false, false);
  EXPECT_EQ(w->DrawCount(), 1);  // throttled
  w->UpdateSignal(points, noHull, true, true);
  EXPECT_EQ(spy.hulls, 1);  // computed by the tab already
  w->findChild<QCheckBox*>("cbHull")->setChecked(false);
  w->UpdateSignal(points, noHull, false, true);
  EXPECT_EQ(spy.hulls, 1);
  EXPECT_EQ(w->HullSeries().count(), 0u);
}

TEST_F(StereoQualTest, ResetClearsTheTabClearFlagsOnlyTheWindow) {
  w->UpdateSignal(points, noHull, true, true);
  ASSERT_GT(w->SourceMarks().count(), 0u);
  w->AlertForm(TAlertFlagSet{afgFreqChange});
  EXPECT_EQ(w->SourceMarks().count(), 0u);
  EXPECT_EQ(spy.clears, 0);
  w->UpdateSignal(points, noHull, true, true);
  w->findChild<QPushButton*>("btnReset")->click();
  EXPECT_EQ(w->SourceMarks().count(), 0u);
  EXPECT_EQ(spy.clears, 1);
}

TEST_F(StereoQualTest, ModeAndHullAreSharedWithTheTabWithoutALoop) {
  auto tab = ui::makeFormPtr<views::TtbStereoQuality>(&host, &host, clock);
  // The fake main window broadcasts the one-shot flag to both views.
  int broadcasts = 0;
  auto broadcast = [&] {
    for (const std::string& c : host.calls)
      if (c == "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgPopulateVisualsSQ}.bits()) + ")") {
        ++broadcasts;
        tab->AlertForm(TAlertFlagSet{afgPopulateVisualsSQ});
        w->AlertForm(TAlertFlagSet{afgPopulateVisualsSQ});
      }
    host.calls.clear();
  };
  host.calls.clear();
  w->findChild<QComboBox*>("cbShowMode")->setCurrentIndex(2);
  broadcast();
  EXPECT_EQ(host.vis.SQ_MODE, 2);
  EXPECT_EQ(tab->findChild<QComboBox*>("cbShowMode")->currentIndex(), 2);
  tab->findChild<QCheckBox*>("cbHull")->setChecked(false);
  broadcast();
  EXPECT_FALSE(w->findChild<QCheckBox*>("cbHull")->isChecked());
  // Loading the settings shares nothing again.
  broadcast();
  EXPECT_EQ(broadcasts, 2);
}

TEST_F(StereoQualTest, DebugRowShowsTheStat) {
  TDebugSignals registry;
  w->SetDebugSignals(&registry);
  w->UpdateSignal(points, noHull, true, true);
  const TDebugRows rows = registry.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first, "MINI.STEREOQ");
  EXPECT_EQ(rows[0].second, views::StereoStatText(w->GetStat()));
  EXPECT_GT(w->GetStat()[1], 0);
  w->SetDebugSignals(nullptr);
  EXPECT_EQ(registry.Count(), 0u);
}

TEST_F(StereoQualTest, SnapshotsPerModeWithTheHull) {
  chart::TStereoHull hull;
  hull.ComputeHull(points);
  const char* names[] = {"stereo_quality_cloud", "stereo_quality_lissajous", "stereo_quality_star"};
  for (int mode = 0; mode < 3; ++mode) {
    w->findChild<QComboBox*>("cbShowMode")->setCurrentIndex(mode);
    w->UpdateSignal(points, hull.Hull(), true, true);
    EXPECT_GT(w->HullSeries().count(), 2u);
    w->Chart()->replotNow();
    saveSnapshot(*w, "mini", names[mode]);
  }
}

// --- loudness -----------------------------------------------------------------------------

class LoudnessTest : public ::testing::Test {
 protected:
  LoudnessTest() {
    host.resize(270, 220);
    w = ui::makeFormPtr<views::TsmdimLoudness>(&host, &host, clock);
    w->setGeometry(0, 0, 260, 200);
    host.show();
    w->AlertForm(TAlertFlagSet{afgConfChange});
  }
  // Samples of a meter's history, one per 10 ms ending at t seconds.
  void fill(int id, double from, double to, double value) {
    TCustomSignalHistory& h = host.store.FindSig(id)->History();
    for (double t = from; t <= to + 1e-9; t += 0.01) h.AddValue(45800.0 + t / 86400.0, value);
  }
  TVisualValueB& def(int id) { return *FindVisualValue(&host.defs, id); }
  double bottom() { return w->BarAt(0)->Min(); }

  bool app_ = (qtApp(), true);
  ManualClock clock{1000};
  StoreMainForm host{clock};
  ui::FormPtr<views::TsmdimLoudness> w;
};

TEST_F(LoudnessTest, ApplyRangeCountsVisibleTracesAndSkipsNonFiniteValues) {
  fill(122, 0, 100, -23.4);
  w->ApplyRange(0);
  EXPECT_DOUBLE_EQ(bottom(), -25.0);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().minimum(), -25.0);
  for (int mode : {1, 2, 3}) {
    w->ApplyRange(mode);
    EXPECT_DOUBLE_EQ(bottom(), -5.0 - 30.0 - 20.0 * (mode - 1));
    EXPECT_DOUBLE_EQ(w->BarAt(2)->Min(), bottom());
  }
  // A hidden momentary trace does not pull the scale down; a shown one does.
  fill(124, 90, 100, -44.0);
  def(124).SigVisible = 0;
  w->ApplyRange(0);
  EXPECT_DOUBLE_EQ(bottom(), -25.0);
  def(124).SigVisible = 1;
  w->ApplyRange(0);
  EXPECT_DOUBLE_EQ(bottom(), -45.0);
  // A hidden long-term trace still counts.
  def(122).SigVisible = 0;
  def(124).SigVisible = 0;
  fill(122, 100.01, 100.01, -31.0);
  w->ApplyRange(0);
  EXPECT_DOUBLE_EQ(bottom(), -35.0);
  // Silence (minus infinity) and gaps change nothing.
  for (int id : {122, 123, 124}) host.store.FindSig(id)->History().Clear();
  fill(122, 0, 10, -std::numeric_limits<double>::infinity());
  fill(122, 10.01, 11, kNaN);
  w->ApplyRange(0);
  EXPECT_DOUBLE_EQ(bottom(), -35.0);
  EXPECT_DOUBLE_EQ(w->Chart()->leftAxis().minimum(), -35.0);
}

// The history chart in "Auto" holds the traces it draws: its bottom five
// below the lowest reading (the long-term one always, the others while
// shown), its top at 0 or, where readings go above it (an empty channel's
// noise reads +1), at whole fives above them. A fixed range stays as the
// user chose it; silence and gaps leave the range as it was.
TEST_F(LoudnessTest, TheAutoRangeHoldsTheTracesItDraws) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int mode;
    double l, s, m;  // the built-in definitions hide the momentary trace
    double bottom, top;
  };
  const Case cases[] = {
      {"a station", 0, -23.4, -21.0, -18.0, -25, 0},
      {"an empty channel's noise", 0, 1.0, 1.0, 1.0, 0, 5},
      {"readings either side of 0", 0, -12.0, 3.2, 9.0, -15, 5},
      {"noise in a fixed range", 1, 1.0, 1.0, 1.0, -35, 0},
      {"silence and gaps", 0, -inf, kNaN, -inf, -35, 0},
  };
  auto* range = w->findChild<QComboBox*>("cbRange");
  ASSERT_NE(range, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int id : {122, 123, 124}) host.store.FindSig(id)->History().Clear();
    fill(122, 0, 10, c.l);
    fill(123, 0, 10, c.s);
    fill(124, 0, 10, c.m);
    range->setCurrentIndex(c.mode);
    w->UpdateSignal(true);
    const ui::ChartAxis& axis = w->Chart()->leftAxis();
    EXPECT_DOUBLE_EQ(axis.minimum(), c.bottom);
    EXPECT_DOUBLE_EQ(axis.maximum(), c.top);
    if (c.mode != 0) continue;
    size_t drawn = 0, off = 0;
    for (int i = 0; i < 3; ++i) {
      const ui::ChartSeries* trace = w->SeriesAt(i);
      if (!trace->active()) continue;
      for (size_t k = 0; k < trace->count(); ++k) {
        const double y = trace->yValue(k);
        if (!std::isfinite(y)) continue;
        ++drawn;
        off += y < axis.minimum() || y > axis.maximum();
      }
    }
    EXPECT_EQ(off, 0u) << "of " << drawn << " points drawn";
    EXPECT_EQ(test::TracesOffTheirAxis(*w->Chart()), std::vector<std::string>{});
    if (c.top > 0 && c.bottom == 0) {
      w->Chart()->replotNow();
      saveSnapshot(*w, "mini", "loudness_empty_channel_noise");
    }
  }
}

// The duration of the long-term measurement (a value with its units) shows
// whole beside the range list, at the window's smallest size too, for the
// longest texts it takes: minutes with seconds, hours with minutes.
TEST_F(LoudnessTest, TheDurationShowsWholeAtTheSmallestSize) {
  const QMargins m = w->contentsMargins();
  for (const QSize client : {QSize(245, 169), QSize(320, 200)})
    for (const uint32_t ms : {75000u, 3599000u, 86399000u}) {
      const QString text = QString::fromStdString(FormatDuration(ms, 1));
      SCOPED_TRACE(text.toStdString() + " in " + std::to_string(client.width()));
      w->resize(client + QSize(m.left() + m.right(), m.top() + m.bottom()));
      QCoreApplication::processEvents();
      auto* dur = w->findChild<QLabel*>("lbLoudDur");
      ASSERT_NE(dur, nullptr);
      dur->setText(text);
      const std::vector<std::string> cut = test::ClippedTexts(*w);
      EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
      const std::vector<std::string> squeezed = test::SqueezedControls(*w);
      EXPECT_TRUE(squeezed.empty()) << ::testing::PrintToString(squeezed);
      EXPECT_TRUE(w->contentsRect().contains(dur->geometry()));
      if (client.width() == 245 && ms == 3599000u)
        test::saveSnapshot(*w, "mini", "loudness_smallest_duration");
    }
}

TEST_F(LoudnessTest, UnitsOneVisibleTraceAndScaleStep) {
  EXPECT_EQ(w->UnitsModY(), "LKFS");
  host.cfg.APP_LOUDNESS_UNITS = TLoudnessUnits::louduLUFS;
  w->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_EQ(w->UnitsModY(), "LUFS");
  EXPECT_EQ(w->Chart()->leftAxis().title(), "LUFS");
  EXPECT_EQ(w->BarAt(0)->Units(), "LUFS");
  // Built in: long and short term shown, momentary hidden.
  EXPECT_TRUE(w->SeriesAt(0)->active());
  EXPECT_TRUE(w->SeriesAt(1)->active());
  EXPECT_FALSE(w->SeriesAt(2)->active());
  def(123).SigVisible = 0;
  w->ToggleTrace(0);  // L off: nothing would be left
  EXPECT_EQ(def(122).SigVisible, 0);
  EXPECT_EQ(host.calls.back(), "AlertForm(0,0," + std::to_string(TAlertFlagSet{afgConfChange}.bits()) + ")");
  w->AlertForm(TAlertFlagSet{afgConfChange});
  EXPECT_TRUE(w->SeriesAt(0)->active());
  EXPECT_FALSE(w->SeriesAt(1)->active());
  ui::TLedMatrix32* l = w->BarAt(0);
  // Seven cells' span, or coarser where a mark would lose its label: the
  // bar's own step, every mark of it labelled.
  EXPECT_GE(w->ScaleStep(), views::LoudnessScaleStep(l->Min(), l->Max(), l->NumCells()) - 1e-9);
  EXPECT_DOUBLE_EQ(l->ScaleStep(), w->ScaleStep());
  EXPECT_EQ(l->UnlabelledMarks(), 0);
  EXPECT_GE(l->NumCells(), 1);
}

TEST_F(LoudnessTest, ResetClearsTheMeasurementWithAndWithoutAConnection) {
  fill(122, 0, 30, -20.0);
  host.store.FindAP(122)->PutValue(-20.0);
  w->UpdateSignal(true);
  EXPECT_EQ(w->findChild<QLabel*>("lbLoudL")->text(), "-20.0");
  EXPECT_NE(w->findChild<QLabel*>("lbLoudDur")->text(), "");
  w->findChild<QPushButton*>("btnResetLoudness")->click();
  EXPECT_EQ(w->findChild<QLabel*>("lbLoudL")->text(), "0");
  EXPECT_EQ(w->findChild<QLabel*>("lbLoudDur")->text(), "");
  EXPECT_EQ(w->SeriesAt(0)->count(), 0u);
  EXPECT_EQ(host.store.FindSig(122)->History().GetSamplesCount(TSignalType::stRAW), 0);
  EXPECT_TRUE(std::isnan(host.store.FindAP(122)->Value()) || host.store.FindAP(122)->Value() == 0.0);

  // With a connection the engine's measurement restarts once.
  ftdi::ScriptedDriver driver;
  TFTDIConnA conn(driver, true, clock);
  host.ftdi = &conn;
  EXPECT_FALSE(conn.Config().resetLoudness);
  w->ResetLoudness();
  EXPECT_TRUE(conn.Config().resetLoudness);
  host.ftdi = nullptr;
}

// A meter whose loudness has none (below the gate, or just after a retune
// restarted the engine) reads the no-value text with an empty bar, never the
// text of none beside the bar of the last value; the long-term bar keeps its
// value while only the momentary one, its peak, has none. Without a long-term
// loudness there is no measurement: the peaks a cleared averager keeps (0,
// the top of the scale) read as none, as after "Replay" before "Play".
TEST_F(LoudnessTest, AMeterWithoutLoudnessReadsNoneOnTextAndBar) {
  struct Case {
    double integrated, shortTerm, moment;
    bool cleared;  // the averager cleared, its peaks left at 0
  } cases[] = {{kNaN, kNaN, kNaN, false},  {-20.0, kNaN, kNaN, false}, {-20.0, -18.0, kNaN, false},
               {kNaN, -18.0, -16.0, false}, {kNaN, 0.0, 0.0, true}};
  const char* labels[] = {"lbLoudL", "lbLoudS", "lbLoudM"};
  for (const Case& c : cases) {
    // Every bar shows a value first, as on a station.
    for (int id : {122, 123, 124}) {
      TAvgPeak* ap = host.store.FindAP(id);
      ap->Clear();
      ap->PutValue(-10.0);
      ap->SetPeakMin(-11.0);
      ap->SetPeakMax(-9.0);
    }
    w->UpdateSignal(true);
    for (const char* name : labels) ASSERT_NE(w->findChild<QLabel*>(name)->text(), views::kNoLoudnessText);
    // Then the store's readings as the engine hands them on.
    if (c.cleared) {
      host.store.ClearSignals();
    } else {
      for (int id : {122, 123, 124}) {
        TAvgPeak* ap = host.store.FindAP(id);
        ap->Clear();
        if (!std::isnan(c.integrated)) ap->PutValue(c.integrated);
        ap->SetPeakMin(c.shortTerm);
        ap->SetPeakMax(c.moment);
      }
    }
    w->UpdateSignal(true);
    const bool measured = !std::isnan(c.integrated);
    const double own[] = {c.integrated, measured ? c.shortTerm : kNaN, measured ? c.moment : kNaN};
    for (int i = 0; i < 3; ++i) {
      const std::string at = std::string(labels[i]) + " of " + std::to_string(c.integrated) + "/" +
                             std::to_string(c.shortTerm) + "/" + std::to_string(c.moment);
      const ui::TLedMatrix32* bar = w->BarAt(i);
      const QString text = w->findChild<QLabel*>(labels[i])->text();
      if (std::isnan(own[i])) {
        EXPECT_EQ(text, views::kNoLoudnessText) << at;
        EXPECT_FALSE(bar->HasValue()) << at;
        for (int cell = 0; cell < bar->NumCells(); ++cell) EXPECT_FALSE(bar->CellLit(cell)) << at << " " << cell;
      } else {
        EXPECT_EQ(text.toDouble(), own[i]) << at;
        EXPECT_EQ(bar->Value(), own[i]) << at;
      }
      // The peaks mark the momentary loudness on the long-term bar, the
      // bar's own value on the others, and nothing without one.
      const double peak = i == 0 ? own[2] : own[i];
      if (std::isnan(peak) || std::isnan(own[i])) {
        EXPECT_TRUE(std::isnan(bar->PeakMax())) << at;
        EXPECT_TRUE(std::isnan(bar->PeakMin())) << at;
      } else {
        EXPECT_EQ(bar->PeakMax(), peak) << at;
        EXPECT_EQ(bar->PeakMin(), peak) << at;
      }
    }
  }
}

TEST_F(LoudnessTest, Snapshots) {
  for (double t = 0; t < 65; t += 0.1) {
    TCustomSignalHistory& l = host.store.FindSig(122)->History();
    l.AddValue(45800.0 + t / 86400.0, -23.0 + 0.5 * std::sin(t / 10));
    host.store.FindSig(123)->History().AddValue(45800.0 + t / 86400.0, -21.0 + 3 * std::sin(t / 3));
  }
  TAvgPeak* ap = host.store.FindAP(122);
  ap->PutValue(-23.0);
  ap->SetPeakMin(-21.5);
  ap->SetPeakMax(-18.0);
  host.store.FindAP(123)->SetPeakMin(-21.5);
  host.store.FindAP(124)->SetPeakMax(-18.0);
  w->UpdateSignal(true);
  w->Chart()->replotNow();
  saveSnapshot(*w, "mini", "loudness_auto");
  w->findChild<QComboBox*>("cbRange")->setCurrentIndex(2);
  w->Chart()->replotNow();
  EXPECT_DOUBLE_EQ(w->BarAt(0)->Min(), -55.0);
  saveSnapshot(*w, "mini", "loudness_0_to_50");
}

// The long-term bar's scale ("0.0 LKFS" at its right end) and the values
// stand whole on the window, at the window's smallest size and when it is
// made wider, at wide readings.
TEST_F(LoudnessTest, ScaleAndValuesAreNeverCut) {
  for (int id : {122, 123, 124}) {
    TAvgPeak* ap = host.store.FindAP(id);
    ap->PutValue(-245.0);
    ap->SetPeakMin(-170.0);
    ap->SetPeakMax(-118.3);
  }
  for (int width : {0, 900}) {
    if (width) w->resize(width, w->height());
    for (int mode : {0, 3}) {
      w->findChild<QComboBox*>("cbRange")->setCurrentIndex(mode);
      w->UpdateSignal(true);
      ui::TLedMatrix32* l = w->BarAt(0);
      const auto texts = l->ScaleTexts();
      ASSERT_GE(texts.size(), 2u);
      EXPECT_TRUE(texts.back().second.endsWith("LKFS")) << texts.back().second.toStdString();
      for (const auto& [rect, text] : texts)
        EXPECT_TRUE(l->rect().contains(rect)) << text.toStdString() << " at width " << l->width();
      EXPECT_TRUE(ClippedTexts(*w).empty()) << ::testing::PrintToString(ClippedTexts(*w));
      // The chart starts below the long-term bar.
      EXPECT_GE(w->Chart()->geometry().top(), l->geometry().bottom());
    }
  }
}

// The numbers a bar's scale shows between its end labels, in order.
std::vector<double> MiddleNumbers(ui::TLedMatrix32& l) {
  std::vector<std::pair<QRect, QString>> texts = l.ScaleTexts();
  std::vector<double> out;
  if (texts.size() < 3) return out;
  // From the minimum up: the bottom of a vertical bar, the left of a level one.
  const bool vertical = l.Vertical();
  std::sort(texts.begin(), texts.end(), [vertical](const auto& a, const auto& b) {
    return vertical ? a.first.bottom() > b.first.bottom() : a.first.left() < b.first.left();
  });
  for (size_t i = 1; i + 1 < texts.size(); ++i) out.push_back(texts[i].second.split(' ').front().toDouble());
  return out;
}

// At least two numbers, each a step above the one before.
bool ReadEvenly(const std::vector<double>& numbers, double step) {
  if (numbers.size() < 2) return false;
  for (size_t i = 1; i < numbers.size(); ++i)
    if (std::fabs(numbers[i] - numbers[i - 1] - step) > step * 1e-6 + 1e-9) return false;
  return true;
}

// Every mark of the long-term bar's scale shows its label whole and apart
// from the others and from "0.0 LKFS": a mark whose label would stand under
// the end label takes a coarser step instead of a tick without a number.
// Its numbers step evenly up from the bottom, as on every meter: counted
// down from 0 they would read "-25 -20 -10 0", a scale with -15 missing.
// At the window's smallest size, at its size in the default layout and
// wide; over the ranges "Auto" comes to and the fixed ones.
TEST_F(LoudnessTest, EveryScaleMarkKeepsItsLabel) {
  const QMargins m = w->contentsMargins();
  const QSize frame(m.left() + m.right(), m.top() + m.bottom());
  for (const QSize client : {QSize(245, 169), QSize(260, 190), QSize(330, 190), QSize(900, 300)})
    for (const double lowest : {-0.2, -3.0, -8.0, -21.0, -33.0})
      for (int mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(std::to_string(client.width()) + " wide, lowest " + std::to_string(lowest) + ", mode " +
                     std::to_string(mode));
        w->resize(client + frame);
        for (int id : {122, 123, 124}) host.store.FindSig(id)->History().Clear();
        fill(122, 0, 10, lowest);
        w->findChild<QComboBox*>("cbRange")->setCurrentIndex(mode);
        w->UpdateSignal(true);
        ui::TLedMatrix32* l = w->BarAt(0);
        EXPECT_EQ(l->UnlabelledMarks(), 0);
        // The finest step whose numbers between the ends read evenly: a
        // number dropped only beside "0.0 LKFS" is no reason for a coarser
        // one. The rung below the chosen step, drawn, must not read evenly.
        const double chosen = w->ScaleStep();
        const double span = l->Max() - l->Min();
        double finer = views::LoudnessScaleStep(l->Min(), l->Max(), l->NumCells());
        if (finer > 0.0 && chosen > finer * (1.0 + 1e-9)) {
          for (double next; (next = views::CoarserLoudnessStep(finer, span)) > 0.0 && next < chosen * (1.0 - 1e-9);)
            finer = next;
          l->SetScaleStep(finer);
          const std::vector<double> numbers = MiddleNumbers(*l);
          EXPECT_FALSE(ReadEvenly(numbers, finer))
              << "step " << chosen << " drawn where " << finer << " reads " << ::testing::PrintToString(numbers);
          l->SetScaleStep(chosen);
        }
        const auto texts = l->ScaleTexts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_TRUE(texts.back().second.endsWith("LKFS"));
        // At least one number between the ends, where the bar is not tiny.
        EXPECT_GE(texts.size(), 3u) << l->width();
        const int blank = QFontMetrics(l->font()).horizontalAdvance(' ');
        for (size_t i = 0; i < texts.size(); ++i)
          for (size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(texts[i].first.adjusted(0, 0, blank, 0).intersects(texts[j].first))
                << texts[i].second.toStdString() << " and " << texts[j].second.toStdString();
        EXPECT_EQ(::testing::PrintToString(LedScaleGaps(*w)), "{}");
        if (client.width() == 245 && lowest == -8.0 && mode == 0) saveSnapshot(*w, "mini", "loudness_scale_smallest");
        if (client.width() == 330 && lowest == -0.2 && mode == 0) saveSnapshot(*w, "mini", "loudness_scale_near_0");
      }
}

// The history chart as it stands in the compact view's layouts of both
// screens (247 x 175 and 250 x 175 of the small ones, 285 x 175 and
// 331 x 175 of the large, 892 x 331 tiled): its time labels step as a clock
// reads (every 10, 15 or 30 seconds, at whole multiples of that step, not
// every 21.67 s: 10:40:06, 10:40:28), its top mark ("0") is labelled, and no
// label comes near a label of the other axis (a time label centred near the
// plot's left edge under the lowest level's: such a label goes), wherever
// the window's start falls against the clock; under two zones.
TEST_F(LoudnessTest, TheTimeAxisReadsAsAClockAndNoLabelCrowdsAnother) {
  const auto seconds = [](const QString& hms) {
    const QStringList p = hms.split(':');
    return p.size() == 3 ? p[0].toInt() * 3600 + p[1].toInt() * 60 + p[2].toInt() : -1;
  };
  const std::vector<int> clockSteps = {1, 2, 5, 10, 15, 30, 60, 120, 300};
  const QSize sizes[] = {{247, 175}, {250, 175}, {285, 175}, {331, 175}, {892, 331}};
  for (const char* zone : {"UTC", "Asia/Kolkata"}) {
    ScopedTz tz(zone);
    for (const QSize outer : sizes)
      for (const double level : {-6.6, -23.0})
        // The window's start against 10:40:00: a tick just after it, and on.
        for (const double start : {-0.2, -2.0, 3.0, 14.0}) {
          SCOPED_TRACE(std::string(zone) + " " + std::to_string(outer.width()) + "x" + std::to_string(outer.height()) +
                       ", level " + std::to_string(level) + ", start " + std::to_string(start));
          for (int id : {122, 123, 124}) host.store.FindSig(id)->History().Clear();
          const double t0 = 45800.0 + (10 * 3600 + 40 * 60 + start - 5) / 86400.0;
          for (double t = 0; t < 70; t += 0.1) {
            host.store.FindSig(122)->History().AddValue(t0 + t / 86400.0, level);
            host.store.FindSig(123)->History().AddValue(t0 + t / 86400.0, level + std::sin(t));
          }
          w->resize(outer);
          QCoreApplication::processEvents();
          w->UpdateSignal(true);
          ui::ChartWidget& chart = *w->Chart();
          chart.replotNow();

          const QStringList times = chart.bottomAxis().tickLabels();
          std::vector<int> at;
          for (const QString& t : times)
            if (!t.isEmpty()) at.push_back(seconds(t));
          // One label at least; a label near either end of the plot goes.
          ASSERT_GE(at.size(), 1u) << times.join(", ").toStdString();
          const int step = at.size() >= 2 ? at[1] - at[0] : 5;
          if (at.size() >= 2) {
            EXPECT_NE(std::find(clockSteps.begin(), clockSteps.end(), step), clockSteps.end())
                << "steps " << step << " s: " << times.join(", ").toStdString();
          }
          for (size_t k = 0; k < at.size(); ++k) {
            if (step > 0) {
              EXPECT_EQ(at[k] % step, 0) << times.join(", ").toStdString();
            }
            if (k > 0) {
              EXPECT_EQ(at[k] - at[k - 1], step) << times.join(", ").toStdString();
            }
          }

          const std::vector<TPaintMark> marks = ChartMarks(chart);
          const std::vector<TAxisLabel> drawn = DrawnAxisLabels(chart, marks);
          QStringList left;
          for (const TAxisLabel& l : drawn)
            if (std::string(l.axis) == "left") left << marks[l.mark].text.trimmed();
          const QString top = QString::number(chart.leftAxis().maximum());
          EXPECT_TRUE(left.contains(top)) << "the top mark " << top.toStdString() << " has no label: "
                                          << left.join(", ").toStdString();

          const double blank = QFontMetricsF(chart.leftAxis().labelFont()).horizontalAdvance(' ');
          for (const TAxisLabel& a : drawn)
            for (const TAxisLabel& b : drawn) {
              if (std::string(a.axis) != "left" || std::string(b.axis) != "bottom") continue;
              const QRectF &p = marks[a.mark].rect, &q = marks[b.mark].rect;
              const double across = std::max(q.left() - p.right(), p.left() - q.right());
              const double down = std::max(q.top() - p.bottom(), p.top() - q.bottom());
              EXPECT_FALSE(across < blank / 2 && down < 2)
                  << "\"" << marks[a.mark].text.toStdString() << "\" crowds \"" << marks[b.mark].text.toStdString()
                  << "\" (" << across << " px across, " << down << " down)";
            }
          EXPECT_EQ(::testing::PrintToString(ChartFaults(chart)), "{}");
          if (std::string(zone) == "UTC" && level == -6.6 && start == -0.2 && outer.height() == 175 &&
              (outer.width() == 247 || outer.width() == 285))
            saveSnapshot(*w, "mini", "loudness_time_axis_" + std::to_string(outer.width()));
        }
  }
}

}  // namespace mini_measure_tests
}  // namespace zk::test
