// The filter's list controls over Qt's list box and combo box: a user's
// pick reaches the filter after the control's own event, the filter's own
// refills never count as picks, and the control goes back as it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>

#include "logview/gui/column_widths.h"
#include "logview/gui/list_controls.h"
#include "support/qt_app.h"

namespace zk::logview {
namespace {

template <typename Widget, typename Control>
void checkControl(const std::function<void(Widget&, int)>& userPick) {
  test::qtApp();
  Widget w;
  Control c(w);
  int oldCalls = 0;
  c.SetOnChange([&](IListControl*) { ++oldCalls; });
  std::vector<std::string> wheres;
  int fills = 0;
  {
    TDataSetFilter f;
    f.Cascade = false;
    f.OnGetFieldValues = [&](TDataSetFilter&, TFilterField& field) {
      ++fills;
      for (const char* v : {"87600", "98500"}) {
        auto o = std::make_shared<db::TValueObject>(v);
        field.Control()->AddItem(v, o);
      }
    };
    f.OnChangeSelection = [&](TDataSetFilter& s) {
      const std::string w = s.Field(0)->Value();
      wheres.push_back(w);
      s.SetWhere(w);
    };
    f.AddField("FREQ", &c, "=", "Any Freq");
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.ItemText(0), "Any Freq");
    EXPECT_EQ(c.ItemObject(0), nullptr);
    EXPECT_EQ(c.ItemObject(2)->Value, "98500");
    QCoreApplication::processEvents();
    EXPECT_EQ(wheres, std::vector<std::string>{""});  // the filter's own selects are no picks
    userPick(w, 2);
    EXPECT_EQ(wheres.size(), 1u);  // not inside the control's own event
    QCoreApplication::processEvents();
    EXPECT_EQ(wheres, (std::vector<std::string>{"", "98500"}));
    EXPECT_EQ(c.ItemIndex(), 2);  // kept through the refill
    EXPECT_EQ(oldCalls, 1);
    c.SetEnabled(false);
    EXPECT_FALSE(c.Enabled());
  }
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.ItemIndex(), 0);
  QCoreApplication::processEvents();
  userPick(w, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(oldCalls, 2);  // its old handler is back
  EXPECT_EQ(wheres.size(), 2u);
}

TEST(ListControls, ListBoxPicksReachTheFilter) {
  checkControl<QListWidget, TListBoxControl>(
      [](QListWidget& w, int i) { w.setCurrentRow(i == 0 && w.currentRow() == 0 ? -1 : i); });
}

TEST(ListControls, ComboBoxPicksReachTheFilter) {
  checkControl<QComboBox, TComboBoxControl>(
      [](QComboBox& w, int i) { w.setCurrentIndex(i == 0 && w.currentIndex() == 0 ? -1 : i); });
}

TEST(ListControls, APickQueuedForAControlThatWentIsDropped) {
  test::qtApp();
  QListWidget w;
  w.addItems({"a", "b"});
  int calls = 0;
  {
    TListBoxControl c(w);
    c.SetOnChange([&](IListControl*) { ++calls; });
    w.setCurrentRow(1);
  }
  QCoreApplication::processEvents();
  w.setCurrentRow(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace zk::logview

namespace {

// A long text widens its column only up to the grid's right edge, so every
// title stays in sight; a column keeps at least its title's width, and one
// past the edge its texts' width.
TEST(LogColumnWidths, ALongTextNeverPushesATitleOutOfSight) {
  const struct {
    std::vector<int> wanted, title;
    int room;
    std::vector<int> widths;
  } cases[] = {
      {{120, 900}, {70, 50}, 800, {120, 680}},     // the event column ends at the edge
      {{120, 300}, {70, 50}, 800, {120, 300}},     // room enough: as wanted
      {{500, 500, 40}, {60, 60, 60}, 800, {500, 300, 60}},  // a column past the edge keeps its title
      {{500, 500, 140}, {60, 60, 60}, 800, {500, 300, 140}},  // and its texts, for when the grid scrolls there
      {{500, 200, 140, 90}, {60, 60, 60, 60}, 800, {500, 200, 100, 90}},  // the one the edge cuts ends there
      {{0, 900}, {0, 50}, 400, {0, 400}},          // a hidden column takes nothing
      {{100}, {120}, 80, {120}},                   // never narrower than the title
  };
  for (const auto& c : cases) {
    const std::vector<int> w = zk::logview::FitColumnWidths(c.wanted, c.title, c.room);
    EXPECT_EQ(w, c.widths);
  }
}

}  // namespace
