/*
 * Builds the main window's command strip and wires each command to the layout manager or to
 * IActionsHost. The constructor makes the fixed actions, the menu bar and two tool bars, then
 * fills the Panels and Layouts sub-menus. The Panels sub-menu holds one checkable action per
 * window, rebuilt by BuildWindowActions after each applied layout. The Layouts sub-menu holds one
 * action per offered layout, rebuilt by BuildLayoutsMenu after each save, removal or rename.
 * Layout dialogs and confirmations go through the replaceable execLayoutDialog and confirm
 * members, so commands can run without a person answering.
 */
#include "app/actions_form.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/core/layout_actions.h"
#include "app/edit_layout_form.h"
#include "app/layout_windows.h"
#include "ui/controls/control_helpers.h"
#include "ui/image_list.h"

namespace zk::app {

namespace {
QString ActionsQ(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TActionsForm::TActionsForm(QWidget* owner, IActionsHost& host, TLayoutManager& layouts, ui::ImageList* glyphs)
    : QWidget(owner), host_(host), mgr_(layouts), glyphs_(glyphs) {
  setObjectName(QStringLiteral("ActionsForm"));
  // The defaults show the dialog modally and ask through a message box; both are plain members and
  // can be replaced before any command runs.
  execLayoutDialog = [](TEditLayoutForm& f) { return f.exec(); };
  confirm = [this](const QString& text) {
    return QMessageBox::question(this, QString(), text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };

  // Arguments are object name, caption, tooltip and glyph index; Restore passes an empty hint and
  // -1, so it gets neither a tooltip nor a picture.
  _ac_About = makeAction("_ac_About", "About", "About", 52);
  _ac_Help = makeAction("_ac_Help", "Help Contents", "Help", 56);
  _ac_Help->setEnabled(false);  // no help file
  _ac_Exit = makeAction("_ac_Exit", "Exit", "Exit", 112);
  _ac_Restore = makeAction("_ac_Restore", "Restore", "", -1);
  _ac_Settings = makeAction("_ac_Settings", "Settings", "Settings", 16);
  _ac_ViewAll = makeAction("_ac_ViewAll", "Show All", "Show All", 288);
  _ac_ViewCascade = makeAction("_ac_ViewCascade", "Cascade", "Cascade", 280);
  _ac_ViewTile = makeAction("_ac_ViewTile", "Tile", "Tile", 284);
  _ac_SaveLayout = makeAction("_ac_SaveLayout", "Save Layout", "Save Layout", 4);
  _ac_DelLayout = makeAction("_ac_DelLayout", "Remove Layout", "Remove Layout", 44);
  _ac_EditLayout = makeAction("_ac_EditLayout", "Edit Layout", "Edit Layout", 76);
  _ac_MatchLayout = makeAction("_ac_MatchLayout", "Match Screen", "Match Screen", 292);

  connect(_ac_About, &QAction::triggered, this, [this] { host_.About(); });
  connect(_ac_Exit, &QAction::triggered, this, [this] { host_.CloseOwner(); });
  connect(_ac_Restore, &QAction::triggered, this, [this] { host_.Restore(); });
  connect(_ac_Settings, &QAction::triggered, this, &TActionsForm::settingsExecute);
  connect(_ac_ViewAll, &QAction::triggered, this, &TActionsForm::viewAllExecute);
  connect(_ac_ViewCascade, &QAction::triggered, this, [this] { CascadeWindows(mgr_); });
  connect(_ac_ViewTile, &QAction::triggered, this, [this] { TileWindows(mgr_, host_.LayoutClientWidth()); });
  connect(_ac_SaveLayout, &QAction::triggered, this, &TActionsForm::saveLayoutExecute);
  connect(_ac_DelLayout, &QAction::triggered, this, &TActionsForm::delLayoutExecute);
  connect(_ac_EditLayout, &QAction::triggered, this, &TActionsForm::editLayoutExecute);
  connect(_ac_MatchLayout, &QAction::triggered, this, &TActionsForm::matchLayoutExecute);

  // The menu bar: "View" with its two sub-menus, then three commands shown
  // as words only.
  ammb1_ = new QMenuBar(this);
  ammb1_->setObjectName(QStringLiteral("ammb1"));
  ammb1_->setNativeMenuBar(false);
  viewMenu_ = ammb1_->addMenu(QStringLiteral("View"));
  viewMenu_->setObjectName(QStringLiteral("mnView"));
  panelsMenu_ = viewMenu_->addMenu(QStringLiteral("Panels"));
  panelsMenu_->setObjectName(QStringLiteral("mnPanels"));
  layoutsMenu_ = viewMenu_->addMenu(QStringLiteral("Layouts"));
  layoutsMenu_->setObjectName(QStringLiteral("mnLayouts"));
  // These menu-bar entries are separate text-only actions; each forwards to the real action's
  // trigger, so the same slot runs as from the tool bar.
  for (QAction* a : {_ac_Settings, _ac_About, _ac_Exit}) {
    QAction* word = ammb1_->addAction(a->text());
    word->setObjectName(a->objectName() + QStringLiteral("_menu"));
    connect(word, &QAction::triggered, a, &QAction::trigger);
  }
  // The check marks are refreshed each time Panels opens, so they match the windows even if no
  // show or hide event was seen.
  connect(panelsMenu_, &QMenu::aboutToShow, this, &TActionsForm::UpdateWindowActions);

  // The tool bars: glyphs with hints, and Match Screen with its caption at the right end.
  atb1_ = new QToolBar(this);
  atb1_->setObjectName(QStringLiteral("atb1"));
  atb1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  atb1_->setIconSize(QSize(16, 16));
  atb1_->addAction(_ac_ViewAll);
  atb1_->addAction(_ac_ViewCascade);
  atb1_->addAction(_ac_ViewTile);
  atb1_->addSeparator();
  atb1_->addAction(_ac_MatchLayout);
  atb1_->addAction(_ac_SaveLayout);
  atb1_->addAction(_ac_DelLayout);
  atb1_->addAction(_ac_EditLayout);
  atb1_->addSeparator();
  atb1_->addAction(_ac_Settings);
  atb1_->addSeparator();
  atb1_->addAction(_ac_About);
  atb1_->addSeparator();
  atb1_->addAction(_ac_Exit);
  atb2_ = new QToolBar(this);
  atb2_->setObjectName(QStringLiteral("atb2"));
  // Right-to-left direction puts the caption on the button's other side; the stretch added to the
  // row pushes this bar to the right end.
  atb2_->setLayoutDirection(Qt::RightToLeft);
  atb2_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  atb2_->setIconSize(QSize(16, 16));
  atb2_->addAction(_ac_MatchLayout);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(ammb1_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(atb1_);
  row->addStretch(1);
  row->addWidget(atb2_);
  col->addLayout(row);

  // The sub-menus must exist before these run, because both fill menus created above.
  BuildWindowActions();
  BuildLayoutsMenu();
}

TActionsForm::~TActionsForm() = default;

// The action is parented to the form, so it lives as long as the form. The picture is set only
// when an image list is present and the index is within it; the index property is kept even
// without a list.
QAction* TActionsForm::makeAction(const char* name, const char* caption, const char* hint, int glyph) {
  auto* a = new QAction(QString::fromLatin1(caption), this);
  a->setObjectName(QString::fromLatin1(name));
  if (*hint) a->setToolTip(QString::fromLatin1(hint));
  // Kept on the action, as on the buttons, so the picture's cell can be named.
  if (glyph >= 0) a->setProperty(ui::kImageIndexProperty, glyph);
  if (glyphs_ && glyph >= 0 && glyph < glyphs_->count())
    a->setIcon(QIcon(QPixmap::fromImage(glyphs_->image(glyph))));
  a->setIconVisibleInMenu(true);
  return a;
}

// Old window actions are removed from the menu and deleted before the fixed entries are re-added,
// so repeated rebuilds do not pile up entries or leak actions.
void TActionsForm::BuildWindowActions() {
  for (QAction* a : LCActions) {
    panelsMenu_->removeAction(a);
    delete a;
  }
  LCActions.clear();
  panelsMenu_->clear();
  panelsMenu_->addAction(_ac_ViewAll);
  panelsMenu_->addSeparator();
  panelsMenu_->addAction(_ac_ViewTile);
  panelsMenu_->addAction(_ac_ViewCascade);
  panelsMenu_->addSeparator();
  for (TCustomLayout* l : WindowActionLayouts(mgr_)) {
    auto* a = new QAction(ActionsQ(LayoutMenuCaption(l->Name)), this);
    a->setObjectName(QStringLiteral("acWindow%1").arg(l->LTYPE));
    // The window's LTYPE is stored as data; UpdateWindowActions looks each window up by it again
    // rather than keeping a pointer.
    a->setData(l->LTYPE);
    a->setCheckable(true);
    a->setChecked((l->Flags & kLayoutVisible) != 0);
    a->setShortcutVisibleInContextMenu(false);
    const int32_t type = l->LTYPE;
    // The lambda captures only the type, so a window unregistered later just makes the click do
    // nothing.
    connect(a, &QAction::triggered, this, [this, type] {
      TLControl* lc = mgr_.FindLCByLTYPE(type);
      if (!lc || !lc->Control) return;
      const bool show = !lc->Control->Visible();
      lc->Control->SetVisible(show);
      if (show) lc->Control->Activate();
      UpdateWindowActions();
    });
    panelsMenu_->addAction(a);
    LCActions.push_back(a);
  }
  // The check marks follow the windows also when a window's own close
  // button hides it.
  for (int i = 0; i < mgr_.LCCount(); ++i)
    if (auto* w = dynamic_cast<TMiniLayoutWindow*>(mgr_.GetLC(i)->Control); w && w->Form())
      w->Form()->installEventFilter(this);
  UpdateWindowActions();
}

// Explicit show and hide of a watched window refresh the marks; the event is passed on unchanged.
bool TActionsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) UpdateWindowActions();
  return QWidget::eventFilter(watched, event);
}

// An action whose window can no longer be found keeps its last mark.
void TActionsForm::UpdateWindowActions() {
  for (QAction* a : LCActions) {
    TLControl* lc = mgr_.FindLCByLTYPE(a->data().toInt());
    if (lc && lc->Control) a->setChecked(lc->Control->Visible());
  }
}

// QMenu::clear only deletes actions the menu owns; these layout actions are owned by the form, so
// they are deleted explicitly here.
void TActionsForm::BuildLayoutsMenu() {
  layoutsMenu_->clear();
  for (QAction* a : LAYActions) delete a;
  LAYActions.clear();
  layoutsMenu_->addAction(_ac_SaveLayout);
  layoutsMenu_->addAction(_ac_EditLayout);
  layoutsMenu_->addAction(_ac_DelLayout);
  layoutsMenu_->addSeparator();
  layoutsMenu_->addAction(_ac_MatchLayout);
  layoutsMenu_->addSeparator();
  for (TCustomLayout* l : OfferedLayouts(mgr_)) {
    auto* a = new QAction(ActionsQ(LayoutMenuCaption(l->Name)), this);
    a->setObjectName(QStringLiteral("acLayout%1").arg(l->ID));
    a->setData(l->ID);
    a->setShortcutVisibleInContextMenu(false);
    const int32_t id = l->ID;
    // The layout is looked up by ID at click time; if it was removed meanwhile, the lookup fails
    // and applyLayout returns without doing anything.
    connect(a, &QAction::triggered, this, [this, id] { applyLayout(mgr_.FindLayoutByID(id)); });
    layoutsMenu_->addAction(a);
    LAYActions.push_back(a);
  }
}

// A null layout is ignored. Auto-scroll is off while the manager moves the windows and is switched
// on again afterwards. The window actions are rebuilt last, since the applied layout decides which
// windows exist. Without a fit argument, kTitleBar is used.
void TActionsForm::applyLayout(TCustomLayout* layout, TWindowFit fit) {
  if (!layout) return;
  host_.SetAutoScroll(false);
  mgr_.UpdateLayout(layout, fit);
  host_.SetAutoScroll(true);
  BuildWindowActions();
}

// The record is collected first so the dialog opens with current values; the page follows the
// active tab's caption, and the record is shown again only when the dialog ends with OK.
void TActionsForm::settingsExecute() {
  host_.CollectSettings();
  const int page = SettingsPageForTab(host_.ActiveTabCaption());
  if (host_.RunSettingsDialog(page)) host_.PopulateSettings();
}

// Entries with LTYPE of zero or less, or without a control, take no part. Visible windows give the
// occupied rectangles; hidden ones are gathered to be shown.
void TActionsForm::viewAllExecute() {
  // The hidden windows come back where the user sees them: at their own
  // place when it is free, else in free room of the surface, in the Panels
  // menu's order, each in front.
  std::vector<TLControl*> hidden;
  std::vector<TLayoutRect> taken;
  for (int i = 0; i < mgr_.LCCount(); ++i) {
    TLControl* lc = mgr_.GetLC(i);
    if (lc->LTYPE <= 0 || !lc->Control) continue;
    if (lc->Control->Visible())
      taken.push_back(lc->Control->Bounds());
    else
      hidden.push_back(lc);
  }
  // A stable sort keeps manager order among windows of equal rank.
  std::stable_sort(hidden.begin(), hidden.end(), [](const TLControl* a, const TLControl* b) {
    return WindowActionRank(a->LTYPE) < WindowActionRank(b->LTYPE);
  });
  std::vector<TLayoutRect> own;
  for (const TLControl* lc : hidden) own.push_back(lc->Control->Bounds());
  // places[i] is used as the place for hidden[i], one per entry of own.
  const std::vector<TLayoutRect> places = PlaceShownWindows(taken, own, host_.LayoutView());
  TLayoutRect area;
  for (size_t i = 0; i < hidden.size(); ++i) {
    ILayoutWindow& w = *hidden[i]->Control;
    const TLayoutRect& r = places[i];
    w.SetLeft(r.x);
    w.SetTop(r.y);
    w.SetVisible(true);
    w.Activate();
    // area grows to the union of all placed rectangles: for (10,10,100,50) then (200,0,50,100),
    // right = 250 and bottom = 100, giving (10,0,240,100).
    if (i == 0) {
      area = r;
    } else {
      const int right = std::max(area.x + area.width, r.x + r.width);
      const int bottom = std::max(area.y + area.height, r.y + r.height);
      area.x = std::min(area.x, r.x);
      area.y = std::min(area.y, r.y);
      area.width = right - area.x;
      area.height = bottom - area.y;
    }
  }
  // The host scrolls only when some window was actually shown.
  if (!hidden.empty()) host_.ShowLayoutArea(area);
  UpdateWindowActions();
}

// The dialog opens in new mode with a proposed name. If no existing layout is chosen, a new
// visible user layout is added under the typed name. Choosing an existing one needs an overwrite
// confirmation, and Cancel leaves it unchanged.
void TActionsForm::saveLayoutExecute() {
  TEditLayoutForm dlg(window());
  dlg.SetEditMode(ui::TFormEditMode::demNew);
  dlg.SetEditContext(TEditLayoutForm::kContextLayoutManager, &mgr_);
  dlg.cbLayout->setEditText(ActionsQ(ProposeLayoutName(mgr_)));
  if (execLayoutDialog(dlg) != QDialog::Accepted) return;
  TCustomLayout* target = dlg.SelectedLayout();
  if (!target) {
    target = mgr_.AddLayout(-1);
    target->Name = dlg.LayoutText().toStdString();
    target->LTYPE = kLTypeUserLayout;
    target->Flags = kLayoutVisible;
  } else if (!confirm(QStringLiteral("Overwrite Layout \"%1\"?").arg(ActionsQ(target->Name)))) {
    return;
  }
  // The target first takes the children of the current layout, if there is one; after that the
  // manager collects into it, writes all layouts and the menu is rebuilt.
  if (TCustomLayout* current = mgr_.FindLayoutByLTYPE(kLTypeCurrentLayout)) target->AssignChildren(*current);
  mgr_.CollectLayout(target);
  mgr_.WriteLayouts();
  BuildLayoutsMenu();
}

// Nothing is removed unless the dialog returns a layout and the user confirms; after removal the
// Layouts menu is rebuilt.
void TActionsForm::delLayoutExecute() {
  TEditLayoutForm dlg(window());
  dlg.SetEditMode(ui::TFormEditMode::demRemove);
  dlg.SetEditContext(TEditLayoutForm::kContextLayoutManager, &mgr_);
  if (execLayoutDialog(dlg) != QDialog::Accepted) return;
  TCustomLayout* target = dlg.SelectedLayout();
  if (!target) return;
  if (!confirm(QStringLiteral("Remove Layout \"%1\"?").arg(ActionsQ(target->Name)))) return;
  mgr_.DelLayout(target);
  BuildLayoutsMenu();
}

// Only the name changes: it is taken from the dialog's name field, stored, and the menu is rebuilt
// so the new caption shows.
void TActionsForm::editLayoutExecute() {
  TEditLayoutForm dlg(window());
  dlg.SetEditMode(ui::TFormEditMode::demEdit);
  dlg.SetEditContext(TEditLayoutForm::kContextLayoutManager, &mgr_);
  if (execLayoutDialog(dlg) != QDialog::Accepted) return;
  TCustomLayout* target = dlg.SelectedLayout();
  if (!target) return;
  target->Name = dlg.NameText().toStdString();
  mgr_.WriteLayouts();
  BuildLayoutsMenu();
}

// The layout chosen for this screen opens whole on it, also where the
// window manager's frame leaves less room than the layout counts with.
void TActionsForm::matchLayoutExecute() {
  // When MatchScreenLayout returns null, applyLayout does nothing.
  applyLayout(MatchScreenLayout(mgr_, host_.ScreenWorkArea()), TWindowFit::kWholeFrame);
}

}  // namespace zk::app
