// Shows the mini window frames on a layout surface: three windows to move,
// snap, lock and resize by hand. Until the main window shows the real views,
// this is where the frames are seen working.
//
//   zk_ui_demo [--print-geometry] [--receiver] [--fast] [--quit-after MS]
//              [--snapshot FILE] [--quit-on-eof]
//
// --print-geometry  prints the display, every window's bounds at start and
//                   after each move or resize ("geometry NAME X Y W H")
// --receiver        runs the simulated receiver chain, 10 ms of its virtual
//                   time per GUI timer tick, into a sample view (sub-id 1)
//                   and a statistics view (sub-id 2)
// --fast            ticks as fast as the machine allows
// --quit-after MS   quits after MS ms (of the receiver's time with --receiver)
// --snapshot FILE   saves a picture of the surface when quitting
// --quit-on-eof     quits when standard input closes (for scripted runs)
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/core/host_chain.h"
#include "tool_args.h"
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

struct Options {
  bool printGeometry = false, receiver = false, fast = false, quitOnEof = false;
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
  const QRect places[] = {{100, 100, 300, 200}, {500, 100, 300, 200}, {100, 400, 300, 200}};
  const char* names[] = {"MiniA", "MiniB", "MiniC"};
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
      printLine("ready");
    });
    exposed.start(100);
  }
  const int rc = app.exec();
  if (chain) chain->Stop();
  for (auto& w : windows) w.reset();
  return rc;
}
