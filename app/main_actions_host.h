#pragma once
// What the action list needs from the main window, taken from the parts the
// main window already has: its interface, its window, the layout scroll box
// and the page control. The settings command runs the settings dialog on the
// settings record; Cancel leaves the record as the collection before left it.
#include <QPointer>
#include <QScrollArea>
#include <QTabWidget>
#include <functional>
#include <vector>

#include "app/actions_form.h"
#include "app/core/settings_pages.h"
#include "ui/frames/main_form_intf.h"

namespace zk::ui {
class ImageList;
}

namespace zk::app {

class TSettingsForm;

class TMainActionsHost : public IActionsHost {
 public:
  struct Parts {
    ui::ICustomZK2MainForm* mainForm = nullptr;
    QWidget* window = nullptr;          // the main window
    QScrollArea* scrollBox = nullptr;   // MainScrollBox
    QTabWidget* pages = nullptr;        // pcMain
    ui::ImageList* buttonImages = nullptr;
    std::function<std::vector<TOutputDevice>()> outputDevices;
    std::function<void()> restore;      // restore and bring to the foreground
  };
  explicit TMainActionsHost(Parts parts) : p_(std::move(parts)) {}

  void CollectSettings() override;
  void PopulateSettings() override;
  bool RunSettingsDialog(int page) override;
  std::string ActiveTabCaption() override;
  void About() override;
  void Restore() override;
  void CloseOwner() override;
  int LayoutClientWidth() override;
  void SetAutoScroll(bool on) override;
  TLayoutRect ScreenWorkArea() override;
  TLayoutRect LayoutView() override;
  void ShowLayoutArea(const TLayoutRect& area) override;

  // How the settings dialog is shown (modal by default); tests answer it.
  std::function<int(TSettingsForm&)> execSettings;

 private:
  Parts p_;
};

}  // namespace zk::app
