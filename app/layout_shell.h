#pragma once
// The main window's part of the layouts: at start the manager is made and
// loaded (stored rows, the built-in layouts, "Current Layout"), then the
// main window and each existing mini window are registered; a mini window
// registered here moves onto the layout surface with its caption glyphs and
// its controls disabled until the device is ready. Applying and collecting
// the settings applies and collects "Current Layout"; at the end every
// layout is written and the manager freed.
#include <QByteArray>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/layout_manager.h"
#include "app/core/layout_store.h"
#include "app/core/shell_ports.h"
#include "app/core/view_slots.h"
#include "app/layout_windows.h"

namespace zk::ui {
class ImageList;
class TSMDIForm;
}  // namespace zk::ui

namespace zk::app {

class TLayoutShell : public IShellLayouts {
 public:
  struct Options {
    QWidget* surface = nullptr;                  // the scroll box's surface (MainScrollBox)
    ui::ImageList* panelButtons = nullptr;       // caption-button glyphs
    ui::ImageList* buttonGlyphs = nullptr;       // the glyphs of buttons inside the windows
    std::function<void(const std::string&)> log;
  };
  TLayoutShell(db::ICustomDataBaseModule& db, Options options);
  ~TLayoutShell() override;

  // Start: reads list 5, refreshes the built-in layouts, makes "Current
  // Layout" when none is stored, writes everything.
  void Init(const QByteArray& builtIn = BuiltInLayoutsXML());
  // Registers the main window (type -2), then each mini window that exists,
  // in creation order with its layout type.
  void RegisterWindows(QWidget* mainWindow, const std::function<ui::TSMDIForm*(TViewSlot)>& miniOf);

  // IShellLayouts
  bool HasCurrentLayout() override;
  void UpdateCurrentLayout() override;
  void CollectCurrentLayout() override;

  // End: writes every layout and frees the manager.
  void CleanUp();

  TLayoutManager* Manager() const { return mgr_.get(); }

 private:
  void controlAdded(TLControl* lc);
  TCustomLayout* current() const;

  Options opt_;
  TLayoutStore store_;
  std::unique_ptr<TLayoutManager> mgr_;
  std::unique_ptr<TMainLayoutWindow> main_;
  std::vector<std::unique_ptr<TMiniLayoutWindow>> minis_;
};

}  // namespace zk::app
