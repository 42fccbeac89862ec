#pragma once
// The action list with the menu bar and the two tool bars along the top of
// the main window: the settings, the window and layout commands, about and
// exit. The window commands work on the windows registered with the layout
// manager; what needs the main window goes through IActionsHost.
#include <QAction>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/core/layout_manager.h"

class QMenu;
class QMenuBar;
class QToolBar;

namespace zk::ui {
class ImageList;
class TCustomEditForm;
}  // namespace zk::ui

namespace zk::app {

class TEditLayoutForm;

// The main window as the actions reach it.
class IActionsHost {
 public:
  virtual ~IActionsHost() = default;
  virtual void CollectSettings() = 0;
  virtual void PopulateSettings() = 0;
  // Shows the settings dialog modally on that page, filled from the settings
  // record; on OK the dialog's values are collected into the record and true
  // comes back. Nothing is applied here.
  virtual bool RunSettingsDialog(int page) = 0;
  virtual std::string ActiveTabCaption() = 0;
  virtual void About() = 0;
  virtual void Restore() = 0;  // restore and bring to the foreground
  virtual void CloseOwner() = 0;
  // The layout scroll box: its client width and its automatic scrolling.
  virtual int LayoutClientWidth() = 0;
  virtual void SetAutoScroll(bool on) = 0;
  // The available geometry of the screen that holds the main window.
  virtual TLayoutRect ScreenWorkArea() = 0;
  // The part of the layout surface the scroll box shows, in the surface's
  // coordinates, and scrolling it so that an area of the surface shows (its
  // top left part when it is larger than the view).
  virtual TLayoutRect LayoutView() = 0;
  virtual void ShowLayoutArea(const TLayoutRect& area) = 0;
};

class TActionsForm : public QWidget {
  Q_OBJECT
 public:
  TActionsForm(QWidget* owner, IActionsHost& host, TLayoutManager& layouts, ui::ImageList* glyphs = nullptr);
  ~TActionsForm() override;

  QAction* _ac_About = nullptr;
  QAction* _ac_Help = nullptr;
  QAction* _ac_Exit = nullptr;
  QAction* _ac_Restore = nullptr;
  QAction* _ac_Settings = nullptr;
  QAction* _ac_ViewAll = nullptr;
  QAction* _ac_ViewCascade = nullptr;
  QAction* _ac_ViewTile = nullptr;
  QAction* _ac_SaveLayout = nullptr;
  QAction* _ac_DelLayout = nullptr;
  QAction* _ac_EditLayout = nullptr;
  QAction* _ac_MatchLayout = nullptr;

  QMenuBar* MenuBar() const { return ammb1_; }
  QToolBar* ToolBar() const { return atb1_; }
  QToolBar* RightToolBar() const { return atb2_; }
  QMenu* ViewMenu() const { return viewMenu_; }
  QMenu* PanelsMenu() const { return panelsMenu_; }
  QMenu* LayoutsMenu() const { return layoutsMenu_; }
  const std::vector<QAction*>& WindowActions() const { return LCActions; }
  const std::vector<QAction*>& LayoutActions() const { return LAYActions; }

  // Rebuilds the window actions from the registered windows; the main
  // window calls it once they are registered and whenever a layout was
  // applied (the layouts name the windows).
  void BuildWindowActions();
  // Rebuilds the Layouts menu from the manager's layouts.
  void BuildLayoutsMenu();
  // The check marks of the window actions follow the windows' visibility.
  void UpdateWindowActions();

  // How a dialog is shown (modal by default); tests answer it from a script.
  std::function<int(TEditLayoutForm&)> execLayoutDialog;
  // An OK/Cancel confirmation; true for OK.
  std::function<bool(const QString& text)> confirm;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* makeAction(const char* name, const char* caption, const char* hint, int glyph);
  void settingsExecute();
  void viewAllExecute();
  void saveLayoutExecute();
  void delLayoutExecute();
  void editLayoutExecute();
  void matchLayoutExecute();
  void applyLayout(TCustomLayout* layout, TWindowFit fit = TWindowFit::kTitleBar);

  IActionsHost& host_;
  TLayoutManager& mgr_;
  ui::ImageList* glyphs_;
  QMenuBar* ammb1_ = nullptr;
  QToolBar* atb1_ = nullptr;
  QToolBar* atb2_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* panelsMenu_ = nullptr;
  QMenu* layoutsMenu_ = nullptr;
  std::vector<QAction*> LCActions;
  std::vector<QAction*> LAYActions;
};

}  // namespace zk::app
