// The action list on stand-in mini windows: the menus and tool bars, the
// window and layout commands, the settings command, and the Qt window
// handles the layouts use.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QToolBar>
#include <optional>

#include "app/actions_form.h"
#include "app/core/layout_actions.h"
#include "app/edit_layout_form.h"
#include "app/layout_windows.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/artwork/image_lists.h"
#include "ui/smdi/layout_surface.h"

namespace zk::app {
namespace {

// Records every host call as text in calls, so tests can check both which calls were made and
// their order. dialogOK sets the settings dialog's result, tab sets the caption the form reads,
// and the geometry answers come from the fields below.
struct ActionsHostStub : IActionsHost {
  void CollectSettings() override { calls.push_back("collect"); }
  void PopulateSettings() override { calls.push_back("populate"); }
  bool RunSettingsDialog(int page) override {
    calls.push_back("dialog " + std::to_string(page));
    return dialogOK;
  }
  std::string ActiveTabCaption() override { return tab; }
  void About() override { calls.push_back("about"); }
  void Restore() override { calls.push_back("restore"); }
  void CloseOwner() override { calls.push_back("close"); }
  int LayoutClientWidth() override { return clientWidth; }
  void SetAutoScroll(bool on) override { calls.push_back(on ? "scroll on" : "scroll off"); }
  TLayoutRect ScreenWorkArea() override { return work; }
  TLayoutRect LayoutView() override { return view; }
  void ShowLayoutArea(const TLayoutRect& area) override { shownArea = area; }

  std::vector<std::string> calls;
  bool dialogOK = false;
  std::string tab = "Main";
  int clientWidth = 760;
  TLayoutRect work{0, 0, 1280, 1024};
  TLayoutRect view{0, 0, 760, 560};
  std::optional<TLayoutRect> shownArea;
};

// A surface with stand-in mini windows registered with a manager that holds
// the built-in layouts and "Current Layout".
struct ActionsFixture : ::testing::Test, test::QtAppFirst {
  // Image lists are filled before any window takes its images, and the form is built last so that
  // its menus see the loaded layouts and the registered windows.
  ActionsFixture() {
    lists.Fill();
    int id = 1;
    // The counter lives in the mutable lambda's own copy of id. Each layout handed over counts as
    // one write, and one with a negative ID gets the next number, first 1001, then 1002.
    mgr.OnLayoutAdd = [&, id](TCustomLayout* l) mutable {
      ++writes;
      if (l->ID < 0) l->ID = id++ + 1000;
    };
    current = LoadLayouts(mgr, {}, BuiltInLayoutsXML(), 1.0);
    surface.resize(760, 560);
    // Registration order fixes the windows index: windows[0] holds type 13 and windows[5] holds
    // type 20. Each window is named "mini" plus its type so that mini() can find it.
    for (int type : {13, 14, 12, 17, 25, 20}) {
      auto* f = new ui::TSMDIForm(&surface);
      f->setObjectName(QStringLiteral("mini%1").arg(type));
      f->setImages(&lists.ilPanelButtons);
      f->setMinimumSize(120, 60);
      f->resize(240, 120);
      auto* label = new QLabel(QStringLiteral("stand-in %1").arg(type), f);
      label->move(f->contentsRect().topLeft() + QPoint(6, 6));
      windows.push_back(std::make_unique<TMiniLayoutWindow>(f));
      mgr.AddLControl(windows.back().get(), type);
    }
    // Layout names may hold "&".
    current->FindLayoutByLTYPE(20)->Name = "L & R Audio Oscilloscope";
    mgr.UpdateLayout(current);
    form = std::make_unique<TActionsForm>(nullptr, host, mgr, &lists.ilGlyphs);
  }
  ui::TSMDIForm* mini(int type) const { return static_cast<ui::TSMDIForm*>(surface.findChild<QWidget*>(QStringLiteral("mini%1").arg(type))); }
  // Separators read as "-", so a menu compares as one list of strings.
  QStringList menuTexts(QMenu* m) const {
    QStringList out;
    for (QAction* a : m->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
  }

  ui::TImageLists lists;
  TLayoutManager mgr;
  TCustomLayout* current = nullptr;
  int writes = 0;
  ui::TLayoutSurface surface;
  std::vector<std::unique_ptr<TMiniLayoutWindow>> windows;
  ActionsHostStub host;
  std::unique_ptr<TActionsForm> form;
};

// Each row gives the caption, tooltip and whether an icon is expected; none of the actions may
// carry a keyboard shortcut.
TEST_F(ActionsFixture, ActionsMenusAndToolBars) {
  const struct {
    QAction* a;
    const char* caption;
    const char* hint;
    bool glyph;
  } actions[] = {
      {form->_ac_About, "About", "About", true},           {form->_ac_Help, "Help Contents", "Help", true},
      {form->_ac_Exit, "Exit", "Exit", true},              {form->_ac_Settings, "Settings", "Settings", true},
      {form->_ac_ViewAll, "Show All", "Show All", true},   {form->_ac_ViewCascade, "Cascade", "Cascade", true},
      {form->_ac_ViewTile, "Tile", "Tile", true},          {form->_ac_SaveLayout, "Save Layout", "Save Layout", true},
      {form->_ac_DelLayout, "Remove Layout", "Remove Layout", true},
      {form->_ac_EditLayout, "Edit Layout", "Edit Layout", true},
      {form->_ac_MatchLayout, "Match Screen", "Match Screen", true},
      {form->_ac_Restore, "Restore", "Restore", false},
  };
  for (const auto& c : actions) {
    EXPECT_EQ(c.a->text(), c.caption);
    EXPECT_EQ(c.a->toolTip(), c.hint);
    EXPECT_EQ(!c.a->icon().isNull(), c.glyph) << c.caption;
    EXPECT_TRUE(c.a->shortcut().isEmpty());
  }
  EXPECT_FALSE(form->_ac_Help->isEnabled());

  QStringList bar;
  for (QAction* a : form->MenuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, QStringList({"View", "Settings", "About", "Exit"}));
  EXPECT_EQ(menuTexts(form->ViewMenu()), QStringList({"Panels", "Layouts"}));
  // The window actions in their fixed order, "&" doubled so that it shows.
  EXPECT_EQ(menuTexts(form->PanelsMenu()),
            QStringList({"Show All", "-", "Tile", "Cascade", "-", "Main Readings", "BandScan", "FFT",
                         "L && R Audio Oscilloscope", "RDS", "GPS"}));
  // Six fixed entries come first, then the built-in layouts by name.
  QStringList layouts = menuTexts(form->LayoutsMenu());
  EXPECT_EQ(layouts.mid(0, 6), QStringList({"Save Layout", "Edit Layout", "Remove Layout", "-", "Match Screen", "-"}));
  EXPECT_EQ(layouts.mid(6), QStringList({"1024 x 768", "1280 x 768", "1280 x 960", "1280 x 1024", "1360 x 768",
                                         "1600 x 900", "1600 x 1024", "1920 x 1080"}));
  QStringList tools;
  for (QAction* a : form->ToolBar()->actions()) tools << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(tools, QStringList({"_ac_ViewAll", "_ac_ViewCascade", "_ac_ViewTile", "-", "_ac_MatchLayout",
                                "_ac_SaveLayout", "_ac_DelLayout", "_ac_EditLayout", "-", "_ac_Settings", "-",
                                "_ac_About", "-", "_ac_Exit"}));
  EXPECT_EQ(form->RightToolBar()->actions(), QList<QAction*>({form->_ac_MatchLayout}));

  // Each trigger reaches the host at once, so the recorded calls follow the trigger order.
  form->_ac_Exit->trigger();
  form->_ac_About->trigger();
  form->_ac_Restore->trigger();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"close", "about", "restore"}));
}

TEST_F(ActionsFixture, WindowActionsToggleAndFollowVisibility) {
  // Layout 2 shows 13, 14, 12, 17, 25 and hides 20.
  QAction* scope = form->findChild<QAction*>("acWindow20");
  QAction* rds = form->findChild<QAction*>("acWindow13");
  ASSERT_TRUE(scope && rds);
  EXPECT_FALSE(scope->isChecked());
  EXPECT_TRUE(rds->isChecked());
  // Triggering an unchecked window action shows that window. Index 5 is the top of the six
  // windows.
  scope->trigger();
  EXPECT_FALSE(mini(20)->isHidden());
  EXPECT_TRUE(scope->isChecked());
  EXPECT_EQ(windows[5]->StackIndex(), 5);  // shown and brought to the front
  // A window's own close button hides it: the check mark follows at once.
  mini(13)->hide();
  mini(14)->hide();
  EXPECT_FALSE(rds->isChecked());
  // Show All brings back GPS at its own place, which is free, and RDS, whose
  // place the scope now covers, into the free room of the view: the topmost,
  // then leftmost place clear of every window.
  form->_ac_ViewAll->trigger();
  for (int t : {13, 14, 12, 17, 25, 20}) EXPECT_FALSE(mini(t)->isHidden()) << t;
  EXPECT_TRUE(rds->isChecked());
  EXPECT_EQ(mini(14)->pos(), QPoint(500, 0));
  EXPECT_EQ(mini(13)->pos(), QPoint(250, 356));
  EXPECT_EQ(windows[0]->StackIndex(), 4);  // both in front, in the menu's order
  EXPECT_EQ(windows[1]->StackIndex(), 5);
  ASSERT_TRUE(host.shownArea.has_value());
  EXPECT_EQ(host.shownArea->x, 250);
  EXPECT_EQ(host.shownArea->y, 0);
  EXPECT_EQ(host.shownArea->width, 747);
  EXPECT_EQ(host.shownArea->height, 531);
}

// The page passed to the dialog depends on the active tab, "Log View" giving 9 and "BandScan"
// giving 4. Settings are always collected before the dialog and populated back only when it
// returns OK.
TEST_F(ActionsFixture, SettingsOpenThePageOfTheActiveTabAndApplyOnlyOnOK) {
  host.tab = "Log View";
  form->_ac_Settings->trigger();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"collect", "dialog 9"}));  // Cancel: nothing applied
  host.calls.clear();
  host.dialogOK = true;
  host.tab = "BandScan";
  form->_ac_Settings->trigger();
  EXPECT_EQ(host.calls, (std::vector<std::string>{"collect", "dialog 4", "populate"}));
}

TEST_F(ActionsFixture, SaveRenameAndRemoveLayouts) {
  std::vector<QString> asked;
  bool answer = true;
  // Both hooks stand in for modal dialogs. confirm records each question and returns answer, and
  // execLayoutDialog reads or sets the edit form's fields before returning its result.
  form->confirm = [&](const QString& text) {
    asked.push_back(text);
    return answer;
  };
  QString proposed;
  form->execLayoutDialog = [&](TEditLayoutForm& f) {
    proposed = f.LayoutText();
    return static_cast<int>(QDialog::Accepted);
  };
  mini(12)->move(33, 44);
  form->_ac_SaveLayout->trigger();
  EXPECT_EQ(proposed, "Custom Layout 1");
  TCustomLayout* saved = mgr.FindLayoutByName("Custom Layout 1");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->LTYPE, kLTypeUserLayout);
  EXPECT_EQ(saved->Flags, kLayoutVisible);
  EXPECT_GT(saved->ID, 0);  // written
  // The saved layout holds 17 child entries; removing it later takes the layout and those 17, 18
  // in all.
  EXPECT_EQ(saved->LayoutCount(), 17);
  EXPECT_EQ(saved->FindLayoutByLTYPE(12)->X, 33);
  EXPECT_EQ(saved->FindLayoutByLTYPE(12)->Y, 44);
  EXPECT_TRUE(asked.empty());
  // A new layout is appended as the last entry of the Layouts menu.
  EXPECT_EQ(form->LayoutsMenu()->actions().last()->text(), "Custom Layout 1");

  // Overwriting asks first; Cancel keeps the old arrangement.
  mini(12)->move(55, 66);
  form->execLayoutDialog = [&](TEditLayoutForm& f) {
    f.cbLayout->setCurrentIndex(f.cbLayout->findText("Custom Layout 1"));
    return static_cast<int>(QDialog::Accepted);
  };
  // A "no" to the overwrite question leaves the stored place of type 12 at 33.
  answer = false;
  form->_ac_SaveLayout->trigger();
  EXPECT_EQ(asked.back(), "Overwrite Layout \"Custom Layout 1\"?");
  EXPECT_EQ(saved->FindLayoutByLTYPE(12)->X, 33);
  answer = true;
  form->_ac_SaveLayout->trigger();
  EXPECT_EQ(saved->FindLayoutByLTYPE(12)->X, 55);
  // Overwriting reuses the chosen layout, so no second default name is made.
  EXPECT_EQ(mgr.FindLayoutByName("Custom Layout 2"), nullptr);

  // Rename.
  form->execLayoutDialog = [&](TEditLayoutForm& f) {
    f.cbLayout->setCurrentIndex(f.cbLayout->findText("Custom Layout 1"));
    f.edName->setText("Bench & Desk");
    return static_cast<int>(QDialog::Accepted);
  };
  form->_ac_EditLayout->trigger();
  EXPECT_EQ(saved->Name, "Bench & Desk");
  // The menu text doubles the "&" so that it shows instead of marking a mnemonic.
  EXPECT_EQ(form->LayoutsMenu()->actions().last()->text(), "Bench && Desk");

  // Remove, after confirmation; the children go too.
  const int before = mgr.LayoutCount();
  form->execLayoutDialog = [&](TEditLayoutForm& f) {
    f.cbLayout->setCurrentIndex(f.cbLayout->findText("Bench & Desk"));
    return static_cast<int>(QDialog::Accepted);
  };
  form->_ac_DelLayout->trigger();
  EXPECT_EQ(asked.back(), "Remove Layout \"Bench & Desk\"?");
  EXPECT_EQ(mgr.LayoutCount(), before - 18);
  EXPECT_EQ(form->LayoutsMenu()->actions().last()->text(), "1920 x 1080");

  // A cancelled dialog changes nothing.
  form->execLayoutDialog = [](TEditLayoutForm&) { return static_cast<int>(QDialog::Rejected); };
  const int w = writes;
  form->_ac_SaveLayout->trigger();
  form->_ac_EditLayout->trigger();
  form->_ac_DelLayout->trigger();
  EXPECT_EQ(writes, w);
  EXPECT_EQ(mgr.LayoutCount(), before - 18);
}

TEST_F(ActionsFixture, MatchScreenAndLayoutEntriesApplyWithScrollingOff) {
  // A 1920 x 1080 work area selects the layout this screen matches. Auto-scroll is turned off
  // around applying it and back on afterwards, as the call list shows.
  host.work = {0, 0, 1920, 1080};
  form->_ac_MatchLayout->trigger();  // layout 8: FFT full width at 0, 178
  EXPECT_EQ(mini(17)->geometry(), QRect(0, 178, 997, 242));
  EXPECT_EQ(host.calls, (std::vector<std::string>{"scroll off", "scroll on"}));
  QAction* one = nullptr;
  for (QAction* a : form->LayoutActions())
    if (a->text() == "1024 x 768") one = a;
  ASSERT_NE(one, nullptr);
  one->trigger();
  // The "1024 x 768" entry applies its own arrangement, which moves FFT and hides the scope
  // window.
  EXPECT_EQ(mini(17)->geometry(), QRect(500, 178, 497, 175));
  EXPECT_TRUE(mini(20)->isHidden());
}

TEST_F(ActionsFixture, MiniWindowHandlesCollectTheStackingOrderAndComeBack) {
  // Stacking bottom to top is the surface's child order; raise and stackUnder change it.
  // Applied in SubPos order: 25, 13, 14, 17, 12, 20.
  mini(13)->raise();
  mini(14)->stackUnder(mini(17));
  mgr.CollectLayout(current);
  std::vector<int> order;
  for (int i = 0; i < current->LayoutCount(); ++i)
    if (mgr.FindLCByLTYPE(current->GetLayout(i)->LTYPE)) order.push_back(current->GetLayout(i)->LTYPE);
  EXPECT_EQ(order, (std::vector<int>{25, 14, 17, 12, 20, 13}));
  // The hidden scope window is collected with its visible flag cleared.
  EXPECT_EQ(current->FindLayoutByLTYPE(20)->Flags & kLayoutVisible, 0u);

  // Shuffle, apply: the collected order comes back.
  mini(25)->raise();
  mini(14)->raise();
  mgr.UpdateLayout(current);
  std::vector<int> back;
  // surface.children() lists the windows from bottom to top, and mid(4) strips "mini" to leave the
  // type.
  for (QObject* o : surface.children())
    if (auto* f = qobject_cast<ui::TSMDIForm*>(o)) back.push_back(f->objectName().mid(4).toInt());
  EXPECT_EQ(back, order);
  // The window that ends on top, 13, becomes the active form.
  EXPECT_TRUE(mini(13)->IsActiveForm());
}

// The collected size is the client size plus the frame: 16 wider and 78 higher. Restoring 616 x
// 478 therefore gives a 600 x 400 client area.
TEST(MainLayoutWindow, MaximizedStateAndClientSizeThroughTheFrameConstants) {
  test::qtApp();
  QMainWindow w;
  w.setMinimumSize(400, 300);
  w.resize(800, 600);
  TMainLayoutWindow h(&w);
  TLayoutManager mgr;
  mgr.AddLControl(&h, kLTypeMainWindow);
  TCustomLayout* l = mgr.AddLayout(1);
  mgr.CollectLayout(l);
  EXPECT_EQ(l->Width, 800 + 16);
  EXPECT_EQ(l->Height, 600 + 78);
  // A size and place the test screen (800 x 600) holds.
  l->Width = 600 + 16, l->Height = 400 + 78, l->X = 10, l->Y = 20;
  mgr.UpdateLayout(l);
  EXPECT_EQ(w.size(), QSize(600, 400));
  EXPECT_EQ(h.Bounds().x, 10);
  EXPECT_EQ(h.Bounds().y, 20);
  l->Flags = kLayoutMaximized;
  mgr.UpdateLayout(l);
  EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
  mgr.CollectLayout(l);
  // While maximized, the place and size are collected as -1.
  EXPECT_EQ(l->X, -1);
  EXPECT_EQ(l->Width, -1);
  l->Flags = 0, l->Width = -1, l->Height = -1;
  mgr.UpdateLayout(l);
  EXPECT_FALSE(w.windowState() & Qt::WindowMaximized);
  // Unmaximized with -1 sizes, the window ends at its minimum size, 400 x 300.
  EXPECT_EQ(w.size(), QSize(400, 300));
}

// A window and its open menus as the screen shows them.
QImage ActionsScreenImage(QWidget& base, const std::vector<QWidget*>& popups) {
  // The image covers the union of the window and its popups, filled with a flat background. Each
  // widget is drawn at its screen place shifted by that union's top-left corner.
  QRect area = base.geometry();
  for (QWidget* p : popups) area = area.united(p->geometry());
  QImage img(area.size(), QImage::Format_ARGB32);
  img.fill(QColor(58, 110, 165));
  QPainter painter(&img);
  painter.drawImage(base.geometry().topLeft() - area.topLeft(), base.grab().toImage());
  for (QWidget* p : popups) painter.drawImage(p->geometry().topLeft() - area.topLeft(), p->grab().toImage());
  return img;
}

TEST_F(ActionsFixture, Snapshots) {
  QWidget top;
  top.setObjectName("ActionsSnapshotWindow");
  top.resize(760, 120);
  // The form goes into a visible top window so that its tool bars and menus paint as they would on
  // screen.
  form->setParent(&top);
  form->setGeometry(0, 0, 760, 60);
  top.move(100, 100);
  top.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
  EXPECT_FALSE(test::saveSnapshot(*form, "layout", "action_tool_bars").empty());

  const QRect view = form->MenuBar()->actionGeometry(form->MenuBar()->actions().first());
  form->ViewMenu()->popup(form->MenuBar()->mapToGlobal(view.bottomLeft()));
  QMenu* view_ = form->ViewMenu();
  QMenu* panels = form->PanelsMenu();
  // Panels opens at the right edge of the View menu, level with its first entry, and Layouts later
  // opens level with the second.
  panels->popup(view_->geometry().topRight() + view_->actionGeometry(view_->actions()[0]).topLeft());
  EXPECT_FALSE(test::saveSnapshot(ActionsScreenImage(top, {view_, panels}), "layout", "menu_view_panels").empty());
  panels->hide();
  QMenu* lay = form->LayoutsMenu();
  lay->popup(view_->geometry().topRight() + view_->actionGeometry(view_->actions()[1]).topLeft());
  EXPECT_FALSE(test::saveSnapshot(ActionsScreenImage(top, {view_, lay}), "layout", "menu_view_layouts").empty());
  lay->hide();
  view_->hide();

  // Tiled and cascaded stand-in windows.
  surface.show();
  form->_ac_ViewAll->trigger();
  form->_ac_ViewTile->trigger();
  EXPECT_EQ(mini(20)->pos(), QPoint(0, 0));  // the last child by stacking comes first
  EXPECT_FALSE(test::saveSnapshot(surface, "layout", "windows_tiled").empty());
  // The built-in layouts lock the windows in place (no allow-move flag);
  // unlocked, they cascade in "Current Layout" order.
  for (int t : {13, 14, 12, 17, 25, 20}) mini(t)->setAllowMove(true);
  form->_ac_ViewCascade->trigger();
  std::vector<QPoint> at;
  for (int i = 0; i < current->LayoutCount(); ++i)
    if (TLControl* lc = mgr.FindLCByLTYPE(current->GetLayout(i)->LTYPE)) at.push_back(QPoint(lc->Control->Bounds().x, lc->Control->Bounds().y));
  ASSERT_EQ(at.size(), 6u);
  // Cascading steps 16 pixels right and down per window in "Current Layout" order, so the third
  // window sits at 32, 32.
  for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(at[i], QPoint(16 * int(i), 16 * int(i)));
  EXPECT_FALSE(test::saveSnapshot(surface, "layout", "windows_cascaded").empty());
  // Without this, top would delete the form when it goes out of scope, and the fixture's
  // unique_ptr would then delete it a second time.
  form->setParent(nullptr);  // the fixture owns it
}

}  // namespace
}  // namespace zk::app
