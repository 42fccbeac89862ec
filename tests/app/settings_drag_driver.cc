// A small program for the real-input check of the settings dialog: shows the
// dialog's Presets page on fixture presets, says where each preset row is
// on the screen, and after "ok" on its input presses OK, collects and says
// the record's presets in order.
//
// Output: "place rowINDEX X Y" per preset row (the centre of its alias
// cell, screen coordinates), "ready"; after "ok": "preset ID SUBPOS FREQ"
// per preset of the region, then "done".
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <string>

#include "app/settings/settings_form.h"
#include "program_under_x.h"

using zk::test::driver::Say;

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
  zk::test::driver::SayPlacesOnceShown(form.get(), [&] {
    std::vector<std::string> lines;
    for (int r = 0; r < grid->rowCount(); ++r) {
      const QPoint c = grid->viewport()->mapToGlobal(grid->visualItemRect(grid->item(r, 2)).center());
      lines.push_back(zk::test::driver::Place("row" + std::to_string(r), {c.x(), c.y()}));
    }
    return lines;
  });

  zk::test::driver::TCommands commands([&](const std::string& cmd) {
    if (cmd != "ok") return;
    form->OkButton()->click();
    form->CollectSettings(cfg);
    for (int i = 0; i < home->PresetCount(); ++i) {
      const zk::TPreset* p = home->GetPreset(i);
      Say("preset " + std::to_string(p->ID) + " " + std::to_string(p->SubPos) + " " +
          std::to_string(p->Freq));
    }
    Say("done");
    app.quit();
  });
  QTimer::singleShot(300000, &app, &QApplication::quit);
  return app.exec();
}
