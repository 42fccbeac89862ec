// Shows the mini window frames on a layout surface: three windows to move,
// snap, lock and resize by hand. Until the main window shows the real views,
// this is where the frames are seen working.
//
//   zk_ui_demo [--print-geometry] [--receiver] [--fast] [--quit-after MS]
//              [--snapshot FILE] [--quit-on-eof] [--range-selector]
//
// --print-geometry  prints the display, every window's bounds at start and
//                   after each move or resize ("geometry NAME X Y W H"); with
//                   --receiver also the chart's plot and each user zoom or
//                   cursor drag ("chart ...")
// --receiver        runs the simulated receiver chain, 10 ms of its virtual
//                   time per GUI timer tick, into a sample view (sub-id 1),
//                   a statistics view (sub-id 2) and a chart of the last 60 s
//                   of MPX deviation with a zoom panel
// --fast            ticks as fast as the machine allows
// --quit-after MS   quits after MS ms (of the receiver's time with --receiver)
// --snapshot FILE   saves a picture of the surface when quitting
// --quit-on-eof     quits when standard input closes (for scripted runs)
// --range-selector  shows a range selector set up as the log viewer's GPS
//                   track selector instead of the windows, and prints its
//                   selection and switches ("range START END STARTON ENDON")
//                   and the screen centres of its thumbs and block
//                   ("range-geometry T1X T1Y T2X T2Y BX BY") at start and
//                   after every change
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/core/host_chain.h"
#include "data/signal/signal.h"
#include "tool_args.h"
#include "ui/controls/range_selector.h"
#include "ui/chart/chart_widget.h"
#include "ui/chart/zoom_scroll_controls.h"
#include "ui/control_walk.h"
#include "ui/frames/sub_smdi_form.h"
#include "ui/smdi/layout_surface.h"

namespace {

using namespace zk;
using namespace zk::ui;

// Repaints at most every MinVisualTime ms.
class ThrottledView : public TZK2SubSMDIForm {
 public:
  using TZK2SubSMDIForm::TZK2SubSMDIForm;

 protected:
  void redrawSoon() {
    if (clock_.isValid() && clock_.elapsed() < MinVisualTime()) return;
    clock_.restart();
    update();
  }
  int64_t packets_ = 0;

 private:
  QElapsedTimer clock_;
};

// Sub-id 1: the last 10 ms of the left and right audio, as a trace.
class SampleProbe : public ThrottledView {
 public:
  using ThrottledView::ThrottledView;
  static TDestBufferSet Request() {
    TDestBufferSet s;
    s.set(dbLRdi);
    return s;
  }
  void AddDSPData(const TDataBuffer& b) override {
    const int n = std::min<int>(sampleCount(b), static_cast<int>(last_.size()));
    const float* f = floats(b);
    for (int i = 0; i < n; ++i) last_[static_cast<size_t>(i)] = f[i];
    count_ = n;
    channels_ = b.Channels;
    ++packets_;
    redrawSoon();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    TSMDIForm::paintEvent(e);
    QPainter p(this);
    const QRect r = contentsRect().adjusted(4, 18, -4, -4);
    p.fillRect(r, Qt::black);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect().adjusted(4, 2, -4, 0), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("LRdi packets: %1").arg(packets_));
    if (count_ < 2) return;
    float peak = 1e-6f;
    for (int i = 0; i < count_; ++i) peak = std::max(peak, std::fabs(last_[static_cast<size_t>(i)]));
    const int step = std::max(1, channels_);
    for (int ch = 0; ch < step; ++ch) {
      QPainterPath path;
      const int points = count_ / step;
      for (int i = 0; i < points; ++i) {
        const double x = r.left() + r.width() * double(i) / std::max(1, points - 1);
        const double y = r.center().y() - r.height() / 2.2 * last_[static_cast<size_t>(i * step + ch)] / peak;
        i == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
      }
      p.setPen(ch == 0 ? QColor(0x40, 0xE0, 0x40) : QColor(0xE0, 0x60, 0x40));
      p.drawPath(path);
    }
  }

 private:
  std::array<float, 4096> last_{};
  int count_ = 0, channels_ = 1;
};

// Sub-id 2: levels of two stages from the headers alone.
class StatProbe : public ThrottledView {
 public:
  using ThrottledView::ThrottledView;
  static TDestBufferSet Request() {
    TDestBufferSet s;
    s.set(dbStereoDecoderIN);
    s.set(dbLoudness);
    return s;
  }
  void AddDSPStatData(const TDataBuffer& b) override {
    (b.Dest == dbLoudness ? loud_ : mpx_) = b;
    if (b.Dest == dbLoudness) ++packets_;
    redrawSoon();
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    TSMDIForm::paintEvent(e);
    QPainter p(this);
    const QString text = QStringLiteral("headers: %1\nMPX in  min %2  max %3\nloudness avg %4")
                             .arg(packets_)
                             .arg(double(mpx_.VMin), 0, 'f', 3)
                             .arg(double(mpx_.VMax), 0, 'f', 3)
                             .arg(std::isnan(loud_.FAvgValue) ? QStringLiteral("-")
                                                              : QString::number(loud_.FAvgValue, 'f', 4));
    p.drawText(contentsRect().adjusted(6, 4, -4, -4), Qt::AlignLeft | Qt::AlignTop, text);
  }

 private:
  TDataBuffer mpx_{}, loud_{};
};

// Sub-id 2 into a chart: the peak deviation of every 10 ms (MPX input,
// 1.0 = 75 kHz) over the last 60 s, kept by a signal model and fitted by
// the zoom panel.
class DeviationChart : public ThrottledView {
 public:
  static constexpr double kSpanDays = 60.0 / 86400.0;
  static constexpr int kTag = 1;

  explicit DeviationChart(QWidget* surface) : ThrottledView(surface), signal_(100) {
    signal_.History().SetMaxDuration(kSpanDays);
    signal_.SetPredefinedBounds({0, kSpanDays, 0, 100});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    chart_ = new ChartWidget(this);
    chart_->setObjectName("DeviationChart");
    chart_->bottomAxis().setDateTimeFormat("hh:nn:ss");
    chart_->bottomAxis().setIncrement(10.0 / 86400.0);
    chart_->leftAxis().setTitle("Deviation [kHz]");
    chart_->leftAxis().setMinMax(0, 100);
    QFont f = chart_->font();
    f.setPointSize(8);
    chart_->setChartFont(f);
    series_ = &chart_->addSeries(SeriesKind::FastLine, kTag);
    series_->setColor(QColor(0, 0, 180));
    cursor_ = &chart_->addCursor();
    cursor_->setSeries(series_);
    cursor_->setActive(false);
    layout->addWidget(chart_, 1);
    auto* panel = new QWidget(this);
    panel->setObjectName("ZoomPanel");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 2, 2);
    auto* fit = new QCheckBox("Auto", panel);
    fit->setObjectName("cbAutoFit");
    SetTag(fit, TCommInter::kAutoFit);
    auto* mode = new QComboBox(panel);
    mode->setObjectName("cbZoomMode");
    mode->addItems({"Predefined", "Extremes"});
    mode->setCurrentIndex(1);
    SetTag(mode, TCommInter::kZoomMode);
    row->addWidget(fit);
    row->addWidget(mode);
    const char* texts[] = {"+", "o", "-"};
    for (int t = TCommInter::kZoomIn; t <= TCommInter::kZoomOut; ++t) {
      auto* b = new QPushButton(texts[t - TCommInter::kZoomIn], panel);
      b->setObjectName(QStringLiteral("btnZoom%1").arg(t));
      b->setFixedWidth(28);
      SetTag(b, t);
      row->addWidget(b);
    }
    row->addStretch(1);
    layout->addWidget(panel);
    inter_ = new TCommInter(chart_, panel, true, false);
    inter_->SetSignal(&signal_);
    setBounds();
  }
  ChartWidget& chart() { return *chart_; }
  CursorTool& cursor() { return *cursor_; }
  TCommInter& inter() { return *inter_; }
  TCustomSignal& signal() { return signal_; }

  void AddDSPStatData(const TDataBuffer& b) override {
    if (b.Dest != dbStereoDecoderIN) return;
    // The receiver's own time: 10 ms per packet from the first one's stamp
    // (with --fast the wall clock runs slower than the signal).
    if (packets_++ == 0) start_ = b.TimeStamp;
    const double x = start_ + packets_ * 0.01 / 86400.0;
    signal_.History().AddValue(x, 75.0 * std::max(std::fabs(double(b.VMin)), std::fabs(double(b.VMax))));
    if (clock_.isValid() && clock_.elapsed() < MinVisualTime()) return;
    clock_.restart();
    refresh();
  }
  void refresh() {
    const bool follow = inter_->autoFitBox() && inter_->autoFitBox()->isChecked();
    // While auto-fit is on the chart follows the last 60 s; after a manual
    // zoom the axes stay where the user put them.
    signal_.History().ApplyHistory(TSignalType::stRAW, 0, TDownsampleMethod::dmMaximum, *chart_, true, kTag,
                                   follow ? kSpanDays : 0);
    if (follow) {
      const double x0 = chart_->bottomAxis().minimum(), x1 = chart_->bottomAxis().maximum();
      signal_.AutoZoom(*chart_, TMinMaxMode::mmmExtremes, 0, 0.1);
      chart_->bottomAxis().setMinMax(x0, x1);
      inter_->ClampAxes();
    }
  }

 private:
  void setBounds() {
    TZoomBounds z;
    z.Bottom = 0;  // no negative deviation
    inter_->SetZoomBounds(z);
  }
  ChartWidget* chart_;
  ChartSeries* series_;
  CursorTool* cursor_;
  TCommInter* inter_;
  TCustomSignal signal_;
  QElapsedTimer clock_;
  double start_ = 0;
};

struct Options {
  bool printGeometry = false, receiver = false, fast = false, quitOnEof = false, rangeSelector = false;
  int64_t quitAfter = -1;
  std::string snapshot;
};

void printLine(const std::string& s) {
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string geometryLine(const char* what, const QWidget& w) {
  const QRect g = w.geometry();
  const QPoint s = w.mapToGlobal(QPoint(0, 0));
  return std::string(what) + " " + w.objectName().toStdString() + " " + std::to_string(g.x()) + " " +
         std::to_string(g.y()) + " " + std::to_string(g.width()) + " " + std::to_string(g.height()) +
         " screen " + std::to_string(s.x()) + " " + std::to_string(s.y());
}

std::string rangeLine(const TRangeSelector& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "range %.3f %.3f %d %d", r.SelStart(), r.SelEnd(), int(r.StartOn()),
                int(r.EndOn()));
  return buf;
}

std::string rangeGeometryLine(const TRangeSelector& r) {
  const RangeGeometry& g = r.Geometry();
  auto centre = [&](const RangeRect& rr) {
    const QPoint p = r.mapToGlobal(QPoint((rr.left + rr.right) / 2, (rr.top + rr.bottom) / 2));
    return std::to_string(p.x()) + " " + std::to_string(p.y());
  };
  return "range-geometry " + centre(g.thumb1) + " " + centre(g.thumb2) + " " + centre(g.sel);
}

// The GPS track selector of the log viewer, alone in a window.
int runRangeSelector(QApplication& app, const Options& o) {
  QWidget window;
  window.setWindowTitle("zk_ui_demo range selector");
  window.setObjectName("RangeWindow");
  window.resize(420, 100);
  auto* r = new TRangeSelector(&window);
  r->setObjectName("rsGPS");
  r->setGeometry(20, 20, 378, 52);
  r->SetMax(100);
  r->SetSelEnd(100);
  r->SetSelStart(20);
  r->SetStartOn(true);
  r->SetEndOn(true);
  r->OnChange = [](TRangeSelector* s) {
    printLine(rangeLine(*s));
    printLine(rangeGeometryLine(*s));
  };
  window.show();
  if (o.quitAfter >= 0) QTimer::singleShot(int(o.quitAfter), &app, &QApplication::quit);
  std::unique_ptr<QSocketNotifier> eof;
  if (o.quitOnEof) {
    eof = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(eof.get(), &QSocketNotifier::activated, [&] {
      char buf[256];
      if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
        eof->setEnabled(false);
        app.quit();
      }
    });
  }
  QTimer exposed;
  QObject::connect(&exposed, &QTimer::timeout, [&] {
    if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
    exposed.stop();
    const char* display = std::getenv("DISPLAY");
    const char* auth = std::getenv("XAUTHORITY");
    printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
    printLine(rangeLine(*r));
    printLine(rangeGeometryLine(*r));
    printLine("ready");
  });
  exposed.start(100);
  return app.exec();
}

// "chart NAME plot SX SY W H x X0 X1 y Y0 Y1 fit F cursor CX": the plot on
// the screen, the axis ranges, auto-fit, the cursor's screen x.
std::string chartLine(const char* what, DeviationChart& d) {
  ChartWidget& c = d.chart();
  const QRect r = c.plotQRect();
  const QPoint s = c.plotWidget()->mapToGlobal(r.topLeft());
  char buf[400];
  std::snprintf(buf, sizeof buf, "%s %s plot %d %d %d %d x %.9f %.9f y %.4f %.4f fit %d cursor %d", what,
                d.objectName().toStdString().c_str(), s.x(), s.y(), r.width(), r.height(),
                c.bottomAxis().minimum(), c.bottomAxis().maximum(), c.leftAxis().minimum(),
                c.leftAxis().maximum(), d.inter().autoFitBox()->isChecked() ? 1 : 0,
                c.plotWidget()->mapToGlobal(QPoint(c.bottomAxis().calcPosValue(d.cursor().xValue()), 0)).x());
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Options o;
  try {
    for (int a = 1; a < argc; ++a) {
      const std::string opt = argv[a];
      if (opt == "--print-geometry")
        o.printGeometry = true;
      else if (opt == "--receiver")
        o.receiver = true;
      else if (opt == "--fast")
        o.fast = true;
      else if (opt == "--quit-on-eof")
        o.quitOnEof = true;
      else if (opt == "--range-selector")
        o.rangeSelector = true;
      else if (opt == "--quit-after")
        o.quitAfter = int64_t(tools::number(opt, tools::optionValue(argc, argv, a, opt)));
      else if (opt == "--snapshot")
        o.snapshot = tools::optionValue(argc, argv, a, opt);
      else
        throw std::invalid_argument("unknown option " + opt);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zk_ui_demo: %s\n", e.what());
    return 2;
  }

  if (o.rangeSelector) return runRangeSelector(app, o);

  TLayoutSurface* surface = nullptr;
  std::unique_ptr<QScrollArea> box(TLayoutSurface::CreateScrollBox(nullptr, &surface));
  box->setObjectName("MainScrollBox");
  box->setWindowTitle("zk_ui_demo");
  box->resize(1000, 700);
  surface->setBackgroundRole(QPalette::Mid);

  std::vector<FormPtr<TZK2SubSMDIForm>> windows;
  SampleProbe* samples = nullptr;
  StatProbe* stats = nullptr;
  if (o.receiver) {
    auto s = makeFormPtr<SampleProbe>(surface);
    samples = s.get();
    samples->setWindowTitle("Samples (sub-id 1)");
    windows.push_back(std::move(s));
    auto t = makeFormPtr<StatProbe>(surface);
    stats = t.get();
    stats->setWindowTitle("Statistics (sub-id 2)");
    windows.push_back(std::move(t));
  } else {
    windows.push_back(makeFormPtr<TZK2SubSMDIForm>(surface));
    windows.push_back(makeFormPtr<TZK2SubSMDIForm>(surface));
    windows[0]->setWindowTitle("Window 1");
    windows[1]->setWindowTitle("Window 2");
  }
  windows.push_back(makeFormPtr<TZK2SubSMDIForm>(surface));
  windows[2]->setWindowTitle("Window 3");
  DeviationChart* devChart = nullptr;
  if (o.receiver) {
    auto d = makeFormPtr<DeviationChart>(surface);
    devChart = d.get();
    devChart->setWindowTitle("MPX deviation (60 s)");
    windows.push_back(std::move(d));
  }
  const QRect places[] = {
      {100, 100, 300, 200}, {500, 100, 300, 200}, {100, 400, 300, 200}, {420, 330, 560, 340}};
  const char* names[] = {"MiniA", "MiniB", "MiniC", "MiniD"};
  for (size_t i = 0; i < windows.size(); ++i) {
    windows[i]->setObjectName(names[i]);
    windows[i]->setGeometry(places[i]);
    TSMDIForm* w = windows[i].get();
    if (o.printGeometry)
      QObject::connect(w, &TSMDIForm::boundsChanged, w, [w] { printLine(geometryLine("geometry", *w)); });
    QObject::connect(w, &TSMDIForm::OnButton, w, [w, &o](TButtonType bt) {
      if (o.printGeometry)
        printLine("button " + w->objectName().toStdString() + " " + std::to_string(int(bt)));
    });
  }
  if (devChart && o.printGeometry) {
    ChartWidget& c = devChart->chart();
    // After a user zoom the cursor is put (from code) in the middle of the
    // signal shown, so a scripted drag knows where to grab it.
    QObject::connect(&devChart->inter(), &TCommInter::zoomed, devChart, [devChart, &c] {
      double lo = c.bottomAxis().minimum(), hi = c.bottomAxis().maximum();
      const TMinMaxRect& data = devChart->signal().History().MinMax();
      if (std::max(lo, data.MinX) < std::min(hi, data.MaxX))
        lo = std::max(lo, data.MinX), hi = std::min(hi, data.MaxX);
      devChart->cursor().setActive(true);
      devChart->cursor().setPosition((lo + hi) / 2, 0);
      c.replotNow();
      printLine(chartLine("zoomed", *devChart));
    });
    QObject::connect(&devChart->cursor(), &CursorTool::changed, devChart, [devChart](double x, double y) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "cursor %.9f %.4f px %d", x, y,
                    devChart->chart()
                        .plotWidget()
                        ->mapToGlobal(QPoint(devChart->chart().bottomAxis().calcPosValue(x), 0))
                        .x());
      printLine(buf);
    });
  }
  box->show();

  std::unique_ptr<THostChain> chain;
  if (o.receiver) {
    THostChainOptions co;
    co.Shell.FreqKHz = 98500;
    chain = std::make_unique<THostChain>(co);
    const TDestBufferSet none;
    chain->AddView(101, SampleProbe::Request(), none, [samples](const TConnAMessage& m) {
      samples->DispatchDSPData(&m, SampleProbe::Request());
    });
    chain->AddView(102, none, StatProbe::Request(),
                   [stats](const TConnAMessage& m) { stats->DispatchDSPStatData(&m, StatProbe::Request()); });
    TDestBufferSet dev;
    dev.set(dbStereoDecoderIN);
    chain->AddView(103, none, dev,
                   [devChart, dev](const TConnAMessage& m) { devChart->DispatchDSPStatData(&m, dev); });
    chain->Start();
  }

  const auto quit = [&] {
    if (!o.snapshot.empty()) box->grab().save(QString::fromStdString(o.snapshot), "PNG");
    app.quit();
  };
  QTimer tick;
  if (chain) {
    QObject::connect(&tick, &QTimer::timeout, [&] {
      chain->RunFor(10);
      if (o.quitAfter >= 0 && chain->ElapsedMs() >= o.quitAfter) {
        tick.stop();
        quit();
      }
    });
    tick.start(o.fast ? 0 : 10);
  } else if (o.quitAfter >= 0) {
    QTimer::singleShot(int(o.quitAfter), quit);
  }
  std::unique_ptr<QSocketNotifier> eof;
  if (o.quitOnEof) {
    eof = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(eof.get(), &QSocketNotifier::activated, [&] {
      char buf[256];
      if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
        eof->setEnabled(false);
        quit();
      }
    });
  }
  // Once the window is on the screen (positions are final only then): where
  // the display is, then every window.
  QTimer exposed;
  if (o.printGeometry) {
    QObject::connect(&exposed, &QTimer::timeout, [&] {
      if (!box->windowHandle() || !box->windowHandle()->isExposed()) return;
      exposed.stop();
      const char* display = std::getenv("DISPLAY");
      const char* auth = std::getenv("XAUTHORITY");
      printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
      printLine("surface " + std::to_string(surface->width()) + " " + std::to_string(surface->height()));
      for (auto& w : windows) printLine(geometryLine("window", *w));
      if (devChart) printLine(chartLine("chart", *devChart));
      printLine("ready");
    });
    exposed.start(100);
  }
  const int rc = app.exec();
  if (chain) chain->Stop();
  for (auto& w : windows) w.reset();
  return rc;
}
