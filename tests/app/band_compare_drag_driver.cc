// A small program for the real-input check of the band compare tab: shows
// the tab with three bands, prints where each band's row is on the screen,
// and after "ok" on its input prints the bands in list order with the
// drawing place (z) of their raw and smooth curves.
//
// Output: "display DISPLAY XAUTHORITY", "row INDEX X Y" per band (the centre
// of its name cell, screen coordinates), "ready"; after "ok": "band NAME
// RAWZ SMOOTHZ" per band in list order, then "done".
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/chart/chart_widget.h"
#include "ui/frames/form_life.h"
#include "views/tabs/band/tab_band_compare.h"

namespace {

void printLine(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string writeBand(const QTemporaryDir& dir, const std::string& name, double top) {
  std::vector<zk::files::TBandPoint> pts;
  for (double x = 87500; x <= 108000; x += 100) pts.push_back({x, 60 - std::abs(x - top) / 200.0});
  zk::files::TBandDataFile f;
  f.Fill(pts, pts, {}, {}, zk::files::TScanInfo{});
  const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
  f.SaveToFile(path);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  auto tab = zk::ui::makeFormPtr<zk::views::TtbBandCompare>();
  const zk::TColor colors[] = {0x2020E0, 0x20A020, 0xE02020};
  int next = 0;
  tab->SetColorSource([&] { return colors[next++ % 3]; });
  tab->AddFiles({QString::fromStdString(writeBand(dir, "first.bnd", 92000)),
                 QString::fromStdString(writeBand(dir, "second.bnd", 98000)),
                 QString::fromStdString(writeBand(dir, "third.bnd", 104000))});
  // Without a main window there is no live model to take the predefined range from.
  tab->findChild<QComboBox*>("cbBSZoomMode")->setCurrentIndex(1);
  tab->resize(1200, 700);
  tab->move(20, 20);
  tab->show();

  QTreeWidget* list = tab->BandList();
  QTimer::singleShot(500, [&] {
    const char* display = std::getenv("DISPLAY");
    const char* auth = std::getenv("XAUTHORITY");
    printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      const QPoint c = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(r)).center());
      printLine("row " + std::to_string(r) + " " + std::to_string(c.x()) + " " + std::to_string(c.y()));
    }
    printLine("ready");
  });

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  std::string pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input.setEnabled(false);
      app.quit();
      return;
    }
    pending.append(buf, size_t(n));
    if (pending.find("ok") == std::string::npos) return;
    input.setEnabled(false);
    for (int i = 0; i < tab->BandCount(); ++i) {
      const auto* b = tab->BandAt(i);
      printLine("band " + b->name.toStdString() + " " + std::to_string(b->raw->z()) + " " +
                std::to_string(b->smooth->z()));
    }
    printLine("done");
    app.quit();
  });
  QTimer::singleShot(60000, &app, &QApplication::quit);
  return app.exec();
}
