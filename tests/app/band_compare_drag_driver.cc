// A small program for the real-input check of the band compare tab: shows
// the tab with three bands, says where each band's row is on the screen,
// and after "ok" on its input says the bands in list order with the drawing
// place (z) of their raw and smooth curves.
//
// Output: "place rowINDEX X Y" per band (the centre of its name cell,
// screen coordinates), "ready"; after "ok": "band NAME RAWZ SMOOTHZ" per
// band in list order, then "done".
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <string>

#include "program_under_x.h"
#include "ui/chart/chart_widget.h"
#include "ui/frames/form_life.h"
#include "views/tabs/band/tab_band_compare.h"

namespace {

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
  zk::test::driver::SayPlacesOnceShown(tab.get(), [&] {
    std::vector<std::string> lines;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
      const QPoint c = list->viewport()->mapToGlobal(list->visualItemRect(list->topLevelItem(r)).center());
      lines.push_back(zk::test::driver::Place("row" + std::to_string(r), {c.x(), c.y()}));
    }
    return lines;
  });

  zk::test::driver::TCommands commands([&](const std::string& cmd) {
    if (cmd != "ok") return;
    for (int i = 0; i < tab->BandCount(); ++i) {
      const auto* b = tab->BandAt(i);
      zk::test::driver::Say("band " + b->name.toStdString() + " " + std::to_string(b->raw->z()) + " " +
                            std::to_string(b->smooth->z()));
    }
    zk::test::driver::Say("done");
    app.quit();
  });
  QTimer::singleShot(300000, &app, &QApplication::quit);
  return app.exec();
}
