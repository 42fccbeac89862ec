// Every picture the program shows from its image lists is drawn: no cell that
// the action list, a view, a control, a caption button or the tray reads may
// be a numbered placeholder of the built-in sheet.
//
// How a new view joins the check: a view that the program's factories make
// (AddTabViews and AddMiniViews) is built here and walked like the program shows it. Every
// button with an "imageIndex" takes its cells from the shared glyph list;
// every colour, flat and state button is read for its list and indices.
// The view takes its image lists by role (IImageListView), as in the program:
// a colour, flat or state button left without a list fails. A picture that
// the view picks at run time from a fixed set is exported as a constant
// beside the view and added in RunTimeCells(), or flipped on the built view
// in FlipRunTimePictures().
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/actions_form.h"
#include "app/edit_layout_form.h"
#include "app/mini_views.h"
#include "app/settings/settings_form.h"
#include "app/tab_views.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/artwork/image_lists.h"
#include "ui/controls/buttons.h"
#include "ui/controls/control_helpers.h"
#include "ui/frames/form_life.h"
#include "ui/frames/view_roles.h"
#include "ui/smdi/smdi_form.h"
#include "views/tabs/control/control_rules.h"
#include "views/tabs/control/tab_control.h"
#include "views/tabs/graphs/tab_graphs.h"
#include "views/tabs/main/tab_main.h"

namespace zk::app {
namespace {

using artwork::DrawingAt;
using artwork::ListId;

struct GlyphsActionsHost : IActionsHost {
  void CollectSettings() override {}
  void PopulateSettings() override {}
  bool RunSettingsDialog(int) override { return false; }
  std::string ActiveTabCaption() override { return "Main"; }
  void About() override {}
  void Restore() override {}
  void CloseOwner() override {}
  int LayoutClientWidth() override { return 760; }
  void SetAutoScroll(bool) override {}
  TLayoutRect ScreenWorkArea() override { return {0, 0, 1280, 1024}; }
  TLayoutRect LayoutView() override { return {0, 0, 760, 560}; }
  void ShowLayoutArea(const TLayoutRect&) override {}
};

// A run of cells that something shows: index and the cells - 1 after it.
struct ShownCells {
  std::string where;
  ListId list;
  int index, cells;
};

// What is wrong with the pictures shown: each cell that is a placeholder,
// and each picture button that has no list to draw from.
class ShownPictures {
 public:
  explicit ShownPictures(ui::TImageLists& lists) : lists_(lists) {}

  void Add(std::string where, ListId list, int index, int cells) {
    shown.push_back({std::move(where), list, index, cells});
  }

  // Every picture button in and under root. A button with an "imageIndex"
  // shows that cell and the three after it (disabled, hot, pressed).
  void Walk(QWidget* root, const std::string& view) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
      const std::string where = view + "/" + w->objectName().toStdString();
      bool ok = false;
      const int index = w->property(ui::kImageIndexProperty).toInt(&ok);
      if (ok && index >= 0 && qobject_cast<QAbstractButton*>(w)) Add(where, ListId::Glyphs, index, 4);
      if (auto* b = qobject_cast<ui::TColorButton*>(w)) {
        if (const auto list = ListOf(b->States(), where)) Add(where, *list, b->StartIndex(), 4);
      } else if (auto* b = qobject_cast<ui::TCustomFlatButton*>(w)) {
        if (const auto list = ListOf(b->Images(), where))
          for (int i :
               {b->ImageIndex(), b->HotImageIndex(), b->SelectedImageIndex(), b->DisabledImageIndex()})
            if (i >= 0) Add(where, *list, i, 1);
      } else if (auto* b = qobject_cast<ui::TStateButton*>(w)) {
        if (const auto list = ListOf(b->States(), where))
          for (int i : {b->Index0Off(), b->Index1Disabled(), b->Index2Clicked(), b->Index3On()})
            Add(where, *list, i, 1);
      }
    }
  }

  std::vector<std::string> Faults() const {
    std::vector<std::string> out = faults_;
    for (const ShownCells& s : shown)
      for (int i = s.index; i < s.index + s.cells; ++i)
        if (!DrawingAt(s.list, i).cell)
          out.push_back(s.where + " shows cell " + std::to_string(i) + " of " + artwork::Info(s.list).name +
                        ", a numbered placeholder: draw it in tools/make_artwork and name it in kNamedCells");
    return out;
  }

  bool Reads(const std::string& where) const {
    return std::any_of(shown.begin(), shown.end(), [&](const ShownCells& s) { return s.where == where; });
  }

  std::vector<ShownCells> shown;

 private:
  std::optional<ListId> ListOf(const ui::ImageList* list, const std::string& where) {
    for (const auto& l : artwork::kLists)
      if (list && list == &lists_.List(l.id)) return l.id;
    faults_.push_back(where + " has no list of the program's pictures: hand it one in GiveLists()");
    return std::nullopt;
  }

  ui::TImageLists& lists_;
  std::vector<std::string> faults_;
};

struct ShownGlyphs : ::testing::Test, test::QtAppFirst {
  ShownGlyphs() { lists.Fill(); }

  // The lists the views take, handed by role as the main window hands them.
  void GiveLists(QWidget* view) {
    if (auto* v = dynamic_cast<ui::IImageListView*>(view)) v->SetImageLists(&lists);
    if (auto* v = qobject_cast<views::TtbMain*>(view))
      v->GetLedForm(&meter, true);  // the row is empty until the settings arrive
  }

  // Pictures the views choose at run time: flipped on the built view where it
  // can be, else the sets the views export.
  void FlipRunTimePictures(QWidget* view, ShownPictures& pictures, const std::string& name) {
    if (auto* v = qobject_cast<views::TtbGraphs*>(view)) {
      v->findChild<QPushButton*>("btnFreeze")->click();  // freeze -> liquify
      v->ShowControls(false);
      pictures.Walk(v, name + " flipped");
    }
  }
  void RunTimeCells(ShownPictures& pictures) {
    for (int glyph :
         {views::kRecordGlyph, views::kRecordLitGlyph, views::kRecordBlinkGlyph, views::kReplayPlayGlyph,
          views::kReplayPlayingGlyph, views::PlayFace(false).glyph, views::PlayFace(true).glyph})
      pictures.Add("TtbControl run time " + std::to_string(glyph), ListId::Glyphs, glyph, 4);
    pictures.Add("TtbControl speaker", ListId::Glyphs, views::kSpeakerGlyph, 1);
  }

  static std::vector<std::pair<TViewSlot, TViewFactory>> Factories() {
    std::array<TViewFactory, kViewSlotCount> views{};
    AddTabViews(views);
    AddMiniViews(views);
    std::vector<std::pair<TViewSlot, TViewFactory>> out;
    for (int s = 0; s < kViewSlotCount; ++s)
      if (views[s]) out.push_back({static_cast<TViewSlot>(s), views[s]});
    return out;
  }

  ui::TImageLists lists;
  TVisualValueB meter = CopyDefaultVisualValues().front();
};

TEST_F(ShownGlyphs, EveryPictureTheProgramShowsIsDrawn) {
  ShownPictures pictures(lists);

  // The action list with its tool bars and menus; Qt greys a disabled
  // action's picture itself, so an action reads one cell.
  GlyphsActionsHost host;
  TLayoutManager layouts;
  TActionsForm actions(nullptr, host, layouts, &lists.ilGlyphs);
  for (QAction* a : actions.findChildren<QAction*>()) {
    bool ok = false;
    const int index = a->property(ui::kImageIndexProperty).toInt(&ok);
    if (ok)
      pictures.Add("actions/" + a->objectName().toStdString(), ListId::Glyphs, index, 1);
    else
      EXPECT_TRUE(a->icon().isNull()) << a->objectName().toStdString() << " shows a picture of unknown cell";
  }

  // The views as the program's factories make them.
  test::FakeMainForm main;
  for (const auto& [slot, factory] : Factories()) {
    const std::string name(ViewSlotName(slot));
    QWidget* view = factory(&main, main);
    ASSERT_NE(view, nullptr) << name;
    const ui::FormPtr<ui::TFormLife> owner(dynamic_cast<ui::TFormLife*>(view));
    GiveLists(view);
    pictures.Walk(view, name);
    FlipRunTimePictures(view, pictures, name);
  }
  RunTimeCells(pictures);

  // The dialogs; the settings dialog's buttons take the shared glyph list.
  auto settings = ui::makeFormPtr<TSettingsForm>(nullptr, nullptr);
  settings->SetupPageButtonImages(lists.ilGlyphs);
  pictures.Walk(settings.get(), "settings");
  TEditLayoutForm layoutDialog;
  pictures.Walk(&layoutDialog, "layout dialog");

  // The caption buttons of framed windows: normal, pressed and hot.
  for (int base : {ui::kGlyphSysMenu, ui::kGlyphMax, ui::kGlyphRestore, ui::kGlyphMin, ui::kGlyphClose,
                   ui::kGlyphLocked, ui::kGlyphUnlocked, ui::kGlyphMore})
    for (int state : {ui::bsNormal, ui::bsPressed, ui::bsHot})
      pictures.Add("caption button " + std::to_string(base), ListId::PanelButtons, base + state, 1);
  // The tray icon cycles through every frame of its list.
  pictures.Add("tray", ListId::TrayIcon, 0, lists.ilTrayIcon.count());

  for (const std::string& fault : pictures.Faults()) ADD_FAILURE() << fault;
  // The walk reaches each kind of picture: actions, buttons by "imageIndex",
  // colour buttons, and the run-time pictures of the graphs tab.
  for (const char* where :
       {"actions/_ac_Settings", "TtbControl/btnRecord", "TtbMain/btnClose", "TtbGraphs/btnHideOpts",
        "TtbGraphs flipped/btnFreeze", "TtbGraphs flipped/btnHideOpts"})
    EXPECT_TRUE(pictures.Reads(where)) << where;
}

TEST_F(ShownGlyphs, APlaceholderOrAButtonWithoutListIsRefused) {
  QWidget view;
  auto* named = new QPushButton("Play", &view);
  named->setObjectName("btnNamed");
  named->setProperty(ui::kImageIndexProperty, 88);
  auto* placeholder = new QPushButton("?", &view);
  placeholder->setObjectName("btnPlaceholder");
  placeholder->setProperty(ui::kImageIndexProperty, 200);
  auto* bare = new ui::TColorButton(&view);
  bare->setObjectName("btnBare");
  auto* edge = new ui::TColorButton(&view);
  edge->setObjectName("btnEdge");
  edge->SetStates(&lists.ilGlyphs);
  edge->SetStartIndex(254);  // two placeholders, then the speaker and its greyed cell
  ShownPictures pictures(lists);
  pictures.Walk(&view, "view");
  const std::vector<std::string> faults = pictures.Faults();
  auto says = [&](const std::string& text) {
    return std::count_if(faults.begin(), faults.end(),
                         [&](const std::string& f) { return f.find(text) != std::string::npos; });
  };
  EXPECT_EQ(says("btnNamed"), 0);
  EXPECT_EQ(says("view/btnPlaceholder shows cell 20"), 4);  // 200..203
  EXPECT_EQ(says("view/btnBare has no list"), 1);
  EXPECT_EQ(says("view/btnEdge shows cell 25"), 2);
  EXPECT_EQ(faults.size(), 4u + 1u + 2u);
}

// The tool bars as the program draws them: each command shows the picture
// named for it.
TEST_F(ShownGlyphs, ToolBarCommandsShowTheirPictures) {
  GlyphsActionsHost host;
  TLayoutManager layouts;
  TActionsForm form(nullptr, host, layouts, &lists.ilGlyphs);
  const struct {
    QAction* action;
    const char* picture;
  } cases[] = {
      {form._ac_ViewAll, "show all"},
      {form._ac_ViewCascade, "cascade"},
      {form._ac_ViewTile, "tile"},
      {form._ac_MatchLayout, "match screen"},
      {form._ac_SaveLayout, "save layout"},
      {form._ac_DelLayout, "delete"},
      {form._ac_EditLayout, "edit layout"},
      {form._ac_Settings, "settings"},
      {form._ac_About, "about"},
      {form._ac_Help, "help"},
      {form._ac_Exit, "exit"},
  };
  for (const auto& c : cases) {
    const int index = c.action->property(ui::kImageIndexProperty).toInt();
    const auto drawn = DrawingAt(ListId::Glyphs, index);
    ASSERT_NE(drawn.cell, nullptr) << c.picture;
    EXPECT_STREQ(drawn.cell->name, c.picture);
    EXPECT_EQ(drawn.state, 0) << c.picture;
    EXPECT_EQ(c.action->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              lists.ilGlyphs.image(index).convertToFormat(QImage::Format_ARGB32))
        << c.picture;
  }
  form.resize(640, form.sizeHint().height());
  EXPECT_FALSE(test::saveSnapshot(form, "app", "toolbar_glyphs").empty());
}

}  // namespace
}  // namespace zk::app
