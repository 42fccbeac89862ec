// A small program for the real-input check of the settings dialog: shows the
// dialog's Presets page on fixture presets, prints where each preset row is
// on the screen, and after "ok" on its input presses OK, collects and prints
// the record's presets in order.
//
// Output: "display DISPLAY XAUTHORITY", "row INDEX X Y" per preset row (the
// centre of its alias cell, screen coordinates), "ready"; after "ok":
// "preset ID SUBPOS FREQ" per preset of the region, then "done".
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "app/settings/settings_form.h"

namespace {

void printLine(const std::string& s) {
  std::fputs((s + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  zk::TPresetManager presets;
  zk::TPresetRegion* home = presets.AddRegion(1, 0, "Home");
  for (int i = 0; i < 6; ++i) presets.AddPreset(10 + i, i, "P" + std::to_string(i), 87500 + 1000 * i, home);
  presets.SetSelectedRegion(home);
  zk::TConfigData cfg = zk::kDefaultConfigData;
  cfg.PresetManager = &presets;

  auto form = zk::ui::makeFormPtr<zk::app::TSettingsForm>();
  form->PopulateSettings(cfg);
  form->SetPage(zk::app::spPresets);
  form->move(20, 20);
  form->show();

  auto* grid = form->findChild<QTableWidget*>("ngPresets");
  QTimer::singleShot(500, [&] {
    const char* display = std::getenv("DISPLAY");
    const char* auth = std::getenv("XAUTHORITY");
    printLine(std::string("display ") + (display ? display : "-") + " " + (auth ? auth : "-"));
    for (int r = 0; r < grid->rowCount(); ++r) {
      const QPoint c = grid->viewport()->mapToGlobal(grid->visualItemRect(grid->item(r, 2)).center());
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
    form->OkButton()->click();
    form->CollectSettings(cfg);
    for (int i = 0; i < home->PresetCount(); ++i) {
      const zk::TPreset* p = home->GetPreset(i);
      printLine("preset " + std::to_string(p->ID) + " " + std::to_string(p->SubPos) + " " +
                std::to_string(p->Freq));
    }
    printLine("done");
    app.quit();
  });
  QTimer::singleShot(60000, &app, &QApplication::quit);
  return app.exec();
}
