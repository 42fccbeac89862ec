// Screen layouts: the built-in resource, the two-level tree, applying and
// collecting through fake windows, and the arrangement commands.
#include <gtest/gtest.h>

#include <QDomDocument>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>

#include "app/core/layout_actions.h"
#include "app/core/layout_manager.h"
#include "layout_fakes.h"
#include "support/temp_dir.h"

namespace zk::app {
namespace {




std::string LayoutToolOutput(const std::string& cmd, int& rc) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    rc = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  rc = ::pclose(p);
  return out;
}

// Loads the shipped layouts into mgr, numbering rows as a database would.
struct LayoutsLoaded {
  TLayoutManager mgr;
  int nextID = 1;
  int writes = 0;
  TCustomLayout* current = nullptr;
  LayoutsLoaded() {
    mgr.OnLayoutAdd = [this](TCustomLayout* l) {
      ++writes;
      if (l->ID < 0) l->ID = nextID++;
    };
    current = LoadLayouts(mgr, {}, BuiltInLayoutsXML(), 46000.25);
  }
};

TEST(LayoutResource, PassesXmllintWithEightScreenLayouts) {
  const QByteArray xml = BuiltInLayoutsXML();
  ASSERT_FALSE(xml.isEmpty());
  EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  int rc = -1;
  LayoutToolOutput("xmllint --version >/dev/null 2>&1", rc);
  if (rc != 0) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  test::TempDir dir;
  const std::string path = dir.str("layouts.xml");
  std::ofstream(path, std::ios::binary).write(xml.constData(), xml.size());
  LayoutToolOutput("xmllint --noout '" + path + "' 2>&1", rc);
  EXPECT_EQ(rc, 0);
  const struct {
    const char* xpath;
    const char* want;
  } cases[] = {
      {"count(/ZENTRIK_LAYOUTS[@version='1']/Layout)", "8"},
      {"string(/ZENTRIK_LAYOUTS/Layout[@LID='2']/@F)", "49"},
      {"count(/ZENTRIK_LAYOUTS/Layout[@LID='2']/Layout)", "17"},
      {"count(/ZENTRIK_LAYOUTS/Layout/Layout)", "115"},
      {"string(/ZENTRIK_LAYOUTS/Layout[@LID='8']/Layout[@LID='19']/@X)", "1566"},
      {"string(//Layout[@LID='20']/@Title)", "L & R Audio Oscilloscope"},
      {"count(/ZENTRIK_LAYOUTS/Layout[@F='49'])", "2"},
  };
  for (const auto& c : cases) {
    std::string got = LayoutToolOutput(std::string("xmllint --xpath \"") + c.xpath + "\" '" + path + "'", rc);
    while (!got.empty() && got.back() == '\n') got.pop_back();
    EXPECT_EQ(got, c.want) << c.xpath;
  }
  EXPECT_NE(xml.indexOf("F bits:"), -1);
  EXPECT_NE(xml.indexOf("32 - default"), -1);
}

TEST(LayoutManager, FirstStartBuildsTheBuiltInLayoutsAndTheCurrentOne) {
  LayoutsLoaded l;
  // 8 screen layouts with 115 windows, and "Current Layout" with 17.
  ASSERT_EQ(l.mgr.LayoutCount(), 141);
  EXPECT_EQ(l.writes, 141);
  ASSERT_NE(l.current, nullptr);
  EXPECT_EQ(l.current->Name, "Current Layout");
  EXPECT_EQ(l.current->Flags, 6u);
  EXPECT_EQ(l.current->DTC, 46000.25);
  EXPECT_EQ(l.current->X, -1);
  EXPECT_EQ(l.current->Width, 1280);  // copied from layout 2, the first default
  EXPECT_EQ(l.current->Height, 768);
  ASSERT_EQ(l.current->LayoutCount(), 17);
  for (int i = 0; i < l.mgr.LayoutCount(); ++i) {
    const TCustomLayout* x = l.mgr.GetLayout(i);
    EXPECT_GT(x->ID, 0);
    if (x->Parent()) {
      EXPECT_EQ(x->PID, x->Parent()->ID);
    }
  }
  // Parents precede their children, so a child's PID is known when it is written.
  std::map<const TCustomLayout*, int> index;
  for (int i = 0; i < l.mgr.LayoutCount(); ++i) index[l.mgr.GetLayout(i)] = i;
  for (int i = 0; i < l.mgr.LayoutCount(); ++i) {
    if (const TCustomLayout* p = l.mgr.GetLayout(i)->Parent()) {
      EXPECT_LT(index[p], i);
    }
  }

  const TCustomLayout* two = l.mgr.FindLayoutByLTYPE(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->Flags, 49u);
  EXPECT_EQ(two->Name, "1280 x 768");
  // Children sorted by Z; the first is Main Readings (Z 0), the last Led (Z 102).
  EXPECT_EQ(two->GetLayout(0)->LTYPE, 25);
  EXPECT_EQ(two->GetLayout(16)->LTYPE, 11);
  const TCustomLayout* bs = two->FindLayoutByLTYPE(12);
  EXPECT_EQ(bs->X, 0);
  EXPECT_EQ(bs->Y, 178);
  EXPECT_EQ(bs->Width, 497);
  EXPECT_EQ(bs->Height, 175);
  EXPECT_EQ(bs->SubPos, 5);
  EXPECT_EQ(bs->Flags, 5u);
  EXPECT_EQ(bs->Name, "BandScan");
  // The copy is deep: its own layouts, not the built-in ones.
  const TCustomLayout* cbs = l.current->FindLayoutByLTYPE(12);
  EXPECT_NE(cbs, bs);
  EXPECT_EQ(cbs->Width, 497);
  EXPECT_EQ(cbs->Parent(), l.current);
  EXPECT_EQ(cbs->PID, l.current->ID);
}

TEST(LayoutManager, StoredRowsComeBackAndBuiltInsAreRefreshed) {
  LayoutsLoaded first;
  // What the database holds after a session: the built-ins moved, the
  // current one rearranged, one user layout.
  std::vector<db::TLayoutRecord> rows;
  for (int i = 0; i < first.mgr.LayoutCount(); ++i) {
    db::TLayoutRecord r;
    first.mgr.GetLayout(i)->AssignTo(r);
    if (r.LTYPE == 1) r.WIDTH = 1;
    if (r.LTYPE == -1) r.X = 77, r.FLAGS = 6 | 8;
    rows.push_back(r);
  }
  db::TLayoutRecord user;
  user.ID = 500, user.LTYPE = 1000, user.FLAGS = 1, user.LAYOUTNAME = "Mine";
  rows.push_back(user);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.PID != b.PID ? a.PID < b.PID : a.SUBPOS < b.SUBPOS;  // as the database orders them
  });
  std::vector<const db::TLayoutRecord*> ptrs;
  for (const auto& r : rows) ptrs.push_back(&r);

  TLayoutManager mgr;
  int added = 0;
  mgr.OnLayoutAdd = [&](TCustomLayout* l) {
    ++added;
    EXPECT_GT(l->ID, 0) << l->Name;  // nothing new: every layout is found again
  };
  TCustomLayout* current = LoadLayouts(mgr, ptrs, BuiltInLayoutsXML(), 1.0);
  EXPECT_EQ(mgr.LayoutCount(), 142);
  EXPECT_EQ(added, 2 * 142);
  EXPECT_EQ(current->X, 77);
  EXPECT_EQ(current->Flags, 14u);
  EXPECT_EQ(current->LayoutCount(), 17);
  EXPECT_EQ(mgr.FindLayoutByLTYPE(1)->Width, 1024);
  EXPECT_EQ(mgr.FindLayoutByLTYPE(1)->LayoutCount(), 14);
  EXPECT_EQ(mgr.FindLayoutByName("mine")->ID, 500);
}

TEST(LayoutManager, ReadsTheXmlAttributesAsGiven) {
  const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZENTRIK_LAYOUTS version="1">
  <Layout LID="3" X="abc" W="$10" F="17" Title="A &amp; B">
    <Layout LID="12" Z="x" H="-5"/>
    <Layout X="9"/>
    <Layout LID="12" Y="4"/>
  </Layout>
  <Layout W="5"/>
</ZENTRIK_LAYOUTS>)";
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(QByteArray(xml)));
  TLayoutManager mgr;
  TCustomLayout* pre = mgr.AddLayout(-1);
  pre->LTYPE = 3;
  pre->Y = 44;
  pre->SubPos = 9;
  mgr.LoadFromXML(doc, "ZENTRIK_LAYOUTS");
  ASSERT_EQ(mgr.LayoutCount(), 2);  // the existing layout of type 3 and one child
  EXPECT_EQ(pre->X, -1);            // not a number
  EXPECT_EQ(pre->Y, 44);            // missing: left alone
  EXPECT_EQ(pre->Width, 16);
  EXPECT_EQ(pre->SubPos, 9);
  EXPECT_EQ(pre->Flags, 17u);
  EXPECT_EQ(pre->Name, "A & B");
  ASSERT_EQ(pre->LayoutCount(), 1);  // the second element of type 12 reads into the same child
  EXPECT_EQ(pre->GetLayout(0)->SubPos, 0);
  EXPECT_EQ(pre->GetLayout(0)->Height, -5);
  EXPECT_EQ(pre->GetLayout(0)->Y, 4);

  for (const char* bad : {R"(<ZENTRIK_LAYOUTS version="2"><Layout LID="4"/></ZENTRIK_LAYOUTS>)",
                          R"(<ZENTRIK_LAYOUTS><Layout LID="4"/></ZENTRIK_LAYOUTS>)",
                          R"(<OTHER version="1"><Layout LID="4"/></OTHER>)"}) {
    QDomDocument d;
    ASSERT_TRUE(d.setContent(QByteArray(bad)));
    mgr.LoadFromXML(d, "ZENTRIK_LAYOUTS");
    EXPECT_EQ(mgr.LayoutCount(), 2) << bad;
  }
}

TEST(LayoutManager, TreeOperationsKeepOwnershipAndOrder) {
  TLayoutManager mgr;
  std::vector<int> deleted;
  mgr.OnLayoutDel = [&](TCustomLayout* l) { deleted.push_back(l->ID); };
  TCustomLayout* top = mgr.AddLayout(10);
  EXPECT_EQ(mgr.AddLayout(10), top);
  EXPECT_NE(mgr.AddLayout(-1), mgr.AddLayout(-1));  // negative ids always make one
  EXPECT_EQ(mgr.FindLayoutByID(-1), nullptr);
  EXPECT_EQ(mgr.FindLayoutByName(""), nullptr);

  // A row finds its parent by PID and joins it sorted by SubPos.
  db::TLayoutRecord row;
  row.PID = 10, row.LTYPE = 13, row.SUBPOS = 5, row.LAYOUTNAME = "RDS";
  mgr.AddLayout(11)->Assign(row);
  row.LTYPE = 14, row.SUBPOS = 2, row.LAYOUTNAME = "GPS";
  mgr.AddLayout(12)->Assign(row);
  row.PID = 13, row.LTYPE = 15;  // its own parent: stays alone
  TCustomLayout* self = mgr.AddLayout(13);
  self->Assign(row);
  EXPECT_EQ(self->Parent(), nullptr);
  ASSERT_EQ(top->LayoutCount(), 2);
  EXPECT_EQ(top->GetLayout(0)->LTYPE, 14);
  EXPECT_EQ(top->GetLayout(2), nullptr);
  db::TLayoutRecord back;
  top->GetLayout(1)->AssignTo(back);
  EXPECT_EQ(back.ID, 11);
  EXPECT_EQ(back.PID, 10);
  EXPECT_EQ(back.LAYOUTNAME, "RDS");

  // AssignChildren reuses a child of the same type and adds the others.
  TCustomLayout* copy = mgr.AddLayout(20);
  TCustomLayout* mine = mgr.AddLayout(21);
  mine->LTYPE = 14;
  mine->Name = "kept?";
  copy->AddChild(mine);
  const int before = mgr.LayoutCount();
  copy->AssignChildren(*top);
  EXPECT_EQ(mgr.LayoutCount(), before + 1);
  ASSERT_EQ(copy->LayoutCount(), 2);
  EXPECT_EQ(mine->Name, "GPS");
  EXPECT_EQ(mine->ID, 21);
  EXPECT_EQ(mine->Parent(), copy);
  EXPECT_EQ(copy->FindLayoutByLTYPE(13)->Parent(), copy);
  EXPECT_EQ(top->LayoutCount(), 2);  // the source keeps its children

  // Deleting announces and frees the children, then the layout.
  const int count = mgr.LayoutCount();
  mgr.DelLayout(top);
  EXPECT_EQ(deleted, (std::vector<int>{12, 11, 10}));
  EXPECT_EQ(mgr.LayoutCount(), count - 3);
  EXPECT_EQ(mgr.FindLayoutByID(11), nullptr);
  TCustomLayout foreign(99);
  mgr.DelLayout(&foreign);  // not ours: nothing
  EXPECT_EQ(deleted.size(), 3u);

  // A freed parent leaves its children in the manager without a parent.
  delete copy;
  EXPECT_EQ(mine->Parent(), nullptr);
  EXPECT_EQ(mgr.FindLayoutByID(20), nullptr);
  EXPECT_EQ(mgr.FindLayoutByID(21), mine);
}

TEST(LayoutManager, ControlsRegisterOncePerWindowAndType) {
  TLayoutManager mgr;
  std::vector<TLControl*> fired;
  mgr.OnLControlAdd = [&](TLControl* c) { fired.push_back(c); };
  FakeLayoutWindow a(false, true), b(false, true);
  TLControl* ra = mgr.AddLControl(&a, 13);
  EXPECT_EQ(mgr.AddLControl(&a, 14), ra);  // found by control
  EXPECT_EQ(mgr.AddLControl(&b, 13), ra);  // found by type, keeps its control
  EXPECT_EQ(ra->Control, &a);
  EXPECT_EQ(ra->LTYPE, 13);
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_EQ(mgr.LCCount(), 1);
  EXPECT_EQ(mgr.FindLCByControl(&b), nullptr);
}

// A current layout over a main window and three mini windows.
struct LayoutApplyFixture : ::testing::Test {
  LayoutApplyFixture() {
    mgr.AddLControl(&main, kLTypeMainWindow);
    mgr.AddLControl(&rds, 13);
    mgr.AddLControl(&gps, 14);
    mgr.AddLControl(&fft, 17);
    current = mgr.AddLayout(1);
    current->LTYPE = kLTypeCurrentLayout;
    for (auto [type, z, name] : {std::tuple{13, 2, "RDS"}, {14, 0, "GPS"}, {17, 1, "FFT"}, {11, 3, "Led"}}) {
      TCustomLayout* c = mgr.AddLayout(-1);
      c->LTYPE = type;
      c->SubPos = z;
      c->Name = name;
      c->X = 10 * type, c->Y = type, c->Width = 100 + type, c->Height = 50 + type;
      c->Flags = kLayoutVisible | kLayoutAllowMove | kLayoutAllowSize;
      current->AddChild(c);
    }
    main.frame = {4, 30, 4, 10};
  }
  FakeLayoutStack stack;
  FakeLayoutWindow main{true, false};
  FakeLayoutWindow rds{false, true, &stack}, gps{false, true, &stack}, fft{false, true, &stack};
  TLayoutManager mgr;
  TCustomLayout* current = nullptr;
};

TEST_F(LayoutApplyFixture, MaximizedMainWindowCollectsWithoutGeometryAndComesBackMaximized) {
  main.maximized = true;
  main.bounds = {3, 4, 900, 700};
  current->X = 1, current->Width = 2;
  mgr.CollectLayout(current);
  EXPECT_EQ(current->Flags & kLayoutMaximized, kLayoutMaximized);
  EXPECT_EQ(current->X, -1);
  EXPECT_EQ(current->Y, -1);
  EXPECT_EQ(current->Width, -1);
  EXPECT_EQ(current->Height, -1);
  main.maximized = false;
  mgr.UpdateLayout(current);
  EXPECT_TRUE(main.maximized);
  EXPECT_EQ(main.bounds.x, 3);  // the normal bounds stay
  EXPECT_EQ(main.bounds.width, 900);
}

TEST_F(LayoutApplyFixture, MainWindowUsesTheStoredFrameAndCentresItsOwnFrameInTheWorkArea) {
  main.bounds = {30, 40, 1000, 700};  // client 992 x 660
  mgr.CollectLayout(current);
  EXPECT_EQ(current->Flags & kLayoutMaximized, 0u);
  EXPECT_EQ(current->X, 30);
  EXPECT_EQ(current->Y, 40);
  EXPECT_EQ(current->Width, 992 + 16);
  EXPECT_EQ(current->Height, 660 + 78);

  // The frame (1272 x 730 around a client area of 1264 x 690) is centred;
  // the window's place is its client area's.
  current->X = -1, current->Y = -1, current->Width = 1280, current->Height = 768;
  main.maximized = true;
  main.workArea = {100, 20, 1600, 900};
  mgr.UpdateLayout(current);
  EXPECT_FALSE(main.maximized);
  EXPECT_TRUE(main.placed.centreX);
  EXPECT_TRUE(main.placed.centreY);
  EXPECT_EQ(main.placed.fit, TWindowFit::kTitleBar);
  EXPECT_EQ(main.ClientWidth(), 1264);
  EXPECT_EQ(main.ClientHeight(), 690);
  EXPECT_EQ(main.bounds.x, 100 + (1600 - 1272) / 2 + 4);
  EXPECT_EQ(main.bounds.y, 20 + (900 - 730) / 2 + 30);

  // On a screen too small for it: kept whole when asked, else the title
  // bar stays on the screen and the rest runs off its right and bottom.
  main.workArea = {0, 0, 1024, 700};
  mgr.UpdateLayout(current, TWindowFit::kWholeFrame);
  EXPECT_EQ(main.bounds.x, 4);
  EXPECT_EQ(main.bounds.y, 30);
  EXPECT_EQ(main.bounds.width, 1024);
  EXPECT_EQ(main.bounds.height, 700);
  mgr.UpdateLayout(current);
  EXPECT_EQ(main.bounds.x, 4);
  EXPECT_EQ(main.bounds.y, 30);
  EXPECT_EQ(main.ClientWidth(), 1264);
  EXPECT_EQ(main.ClientHeight(), 690);

  // -1: the minimum size, which gives way to a screen narrower than it.
  current->X = 500, current->Y = 10, current->Width = -1, current->Height = -1;
  main.minW = 2000;
  mgr.UpdateLayout(current);
  EXPECT_FALSE(main.placed.centreX);
  EXPECT_EQ(main.placed.client.width, -1);
  EXPECT_EQ(main.bounds.width, 1024);
  EXPECT_EQ(main.ClientHeight(), 150);
  EXPECT_EQ(main.bounds.x, 4);   // the title bar whole on the screen
  EXPECT_EQ(main.bounds.y, 30);  // the frame's top at the screen's
}

TEST_F(LayoutApplyFixture, MiniWindowsFollowTheirChildrenAndTheStackingOrder) {
  current->FindLayoutByLTYPE(14)->Flags = kLayoutAllowSize;  // hidden, not movable
  TCustomLayout* r = current->FindLayoutByLTYPE(13);
  r->X = -1, r->Width = -1, r->Height = 0, r->Y = -7;
  rds.bounds = {1, 2, 3, 4};
  mgr.UpdateLayout(current);
  EXPECT_FALSE(gps.visible);
  EXPECT_FALSE(gps.allowMove);
  EXPECT_TRUE(gps.allowSize);
  EXPECT_EQ(gps.caption, "GPS");
  EXPECT_TRUE(fft.visible);
  EXPECT_EQ(fft.bounds.x, 170);
  EXPECT_EQ(fft.bounds.width, 117);
  EXPECT_EQ(rds.bounds.x, 0);       // -1: left 0
  EXPECT_EQ(rds.bounds.y, 2);       // below -1: left alone
  EXPECT_EQ(rds.bounds.width, 200); // -1: its minimum
  EXPECT_EQ(rds.bounds.height, 4);  // 0: left alone
  // Raised in ascending SubPos: GPS (0), FFT (1), RDS (2).
  EXPECT_EQ(stack.order, (std::vector<const void*>{&gps, &fft, &rds}));

  // The user hides FFT and brings GPS to the front.
  fft.visible = false;
  gps.visible = true;
  gps.Activate();
  gps.bounds = {7, 8, 9, 10};
  gps.caption = "G&PS";
  mgr.CollectLayout(current);
  const TCustomLayout* f = current->FindLayoutByLTYPE(17);
  EXPECT_EQ(f->Flags & kLayoutVisible, 0u);
  const TCustomLayout* g = current->FindLayoutByLTYPE(14);
  EXPECT_EQ(g->Flags, kLayoutVisible | kLayoutAllowSize);
  EXPECT_EQ(g->X, 7);
  EXPECT_EQ(g->Height, 10);
  EXPECT_EQ(g->Name, "G&PS");
  EXPECT_EQ(g->SubPos, 2);
  // Re-sorted by the new places: FFT 0, RDS 1, GPS 2, then Led (no window, untouched).
  ASSERT_EQ(current->LayoutCount(), 4);
  EXPECT_EQ(current->GetLayout(0)->LTYPE, 17);
  EXPECT_EQ(current->GetLayout(2)->LTYPE, 14);
  const TCustomLayout* led = current->GetLayout(3);
  EXPECT_EQ(led->LTYPE, 11);
  EXPECT_EQ(led->X, 110);
  EXPECT_EQ(led->SubPos, 3);

  // Applying again rebuilds that order from scratch.
  stack.order = {&gps, &rds, &fft};
  mgr.UpdateLayout(current);
  EXPECT_EQ(stack.order, (std::vector<const void*>{&fft, &rds, &gps}));
  EXPECT_FALSE(fft.visible);
}

TEST_F(LayoutApplyFixture, CascadeAndTilePlaceVisibleMovableWindows) {
  rds.bounds = {500, 500, 120, 80};
  gps.bounds = {500, 500, 150, 60};
  fft.bounds = {500, 500, 100, 90};
  gps.allowMove = false;
  stack.order = {&gps, &fft, &rds};
  CascadeWindows(mgr);  // children by SubPos: GPS (fixed), FFT, RDS
  EXPECT_EQ(gps.bounds.x, 500);
  EXPECT_EQ(fft.bounds.x, 0);
  EXPECT_EQ(fft.bounds.y, 0);
  EXPECT_EQ(rds.bounds.x, 16);
  EXPECT_EQ(rds.bounds.y, 16);

  // Tile walks from the last child: RDS, FFT, GPS; a row holds 250 pixels.
  gps.allowMove = true;
  TileWindows(mgr, 250);
  EXPECT_EQ(rds.bounds.x, 0);
  EXPECT_EQ(rds.bounds.y, 0);
  EXPECT_EQ(fft.bounds.x, 123);
  EXPECT_EQ(fft.bounds.y, 0);
  EXPECT_EQ(gps.bounds.x, 0);
  EXPECT_EQ(gps.bounds.y, 93);
  fft.visible = false;
  TileWindows(mgr, 1000);
  EXPECT_EQ(gps.bounds.x, 123);
  EXPECT_EQ(gps.bounds.y, 0);
}

TEST(LayoutActions, MatchScreenPicksTheBestFittingLayout) {
  LayoutsLoaded l;
  struct Case {
    TLayoutRect work;
    int want;  // LTYPE, 0: none
  } cases[] = {
      {{0, 0, 1280, 1024}, 4},  // widest 1280 fits; 1280 x 1024 covers most
      {{0, 0, 1264, 690}, 2},   // exactly 1280 x 768 less the frame
      {{0, 0, 1263, 690}, 1},
      {{0, 0, 1920, 1080}, 8},
      {{0, 0, 1600, 900}, 6},
      {{0, 0, 800, 600}, 0},
  };
  for (const auto& c : cases) {
    const TCustomLayout* got = MatchScreenLayout(l.mgr, c.work);
    EXPECT_EQ(got ? got->LTYPE : 0, c.want) << c.work.width << "x" << c.work.height;
  }
  // A visible maximized layout alone is the candidate; hidden layouts are never offered.
  TCustomLayout* user = l.mgr.AddLayout(-1);
  user->LTYPE = kLTypeUserLayout;
  user->Width = 5000, user->Height = 5000;
  user->Flags = kLayoutVisible | kLayoutMaximized;
  EXPECT_EQ(MatchScreenLayout(l.mgr, {0, 0, 800, 600}), user);
  user->Flags = kLayoutMaximized;
  EXPECT_EQ(MatchScreenLayout(l.mgr, {0, 0, 800, 600}), nullptr);
}

TEST(LayoutActions, ShownWindowsKeepAFreePlaceOrGoToTheFirstFreeRoomOfTheView) {
  // Two windows side by side at the top of a 600 x 400 view, 3 pixels apart.
  const std::vector<TLayoutRect> taken = {{0, 0, 200, 100}, {203, 0, 200, 100}};
  const TLayoutRect view{0, 0, 600, 400};
  struct Case {
    const char* what;
    std::vector<TLayoutRect> shown;
    TLayoutRect viewHere;
    std::vector<std::pair<int, int>> at;
  };
  const Case cases[] = {
      {"a free place of its own is kept, also off the view", {{406, 0, 100, 50}, {0, 900, 50, 50}}, view,
       {{406, 0}, {0, 900}}},
      {"touching is free", {{403, 0, 100, 100}}, view, {{403, 0}}},
      {"over a window: the first free room right of the row", {{50, 50, 150, 80}}, view, {{406, 0}}},
      {"the next one counts the first as taken", {{50, 50, 150, 80}, {50, 50, 150, 80}}, view,
       {{406, 0}, {406, 83}}},
      {"too wide for the row's rest: below it", {{50, 50, 300, 80}}, view, {{0, 103}}},
      {"outside the surface's origin", {{-20, 0, 100, 50}}, view, {{406, 0}}},
      {"the view scrolled down: from its top", {{50, 50, 100, 50}}, {0, 200, 600, 400}, {{0, 200}}},
      {"the view scrolled right: within its columns", {{50, 50, 100, 50}}, {300, 0, 600, 400}, {{406, 0}}},
      {"wider than the view: at its left edge below all", {{50, 50, 900, 50}}, view, {{0, 103}}},
  };
  for (const Case& c : cases) {
    const std::vector<TLayoutRect> got = PlaceShownWindows(taken, c.shown, c.viewHere);
    ASSERT_EQ(got.size(), c.shown.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(std::make_pair(got[i].x, got[i].y), c.at[i]) << c.what << ", window " << i;
      EXPECT_EQ(got[i].width, c.shown[i].width) << c.what;
      EXPECT_EQ(got[i].height, c.shown[i].height) << c.what;
    }
  }
  // A full view: below the lowest window.
  const std::vector<TLayoutRect> full = {{0, 0, 600, 400}};
  const std::vector<TLayoutRect> got = PlaceShownWindows(full, {{0, 0, 100, 100}}, view);
  EXPECT_EQ(std::make_pair(got[0].x, got[0].y), std::make_pair(0, 403));
}

TEST(LayoutActions, NamesCaptionsOrdersAndPages) {
  TLayoutManager mgr;
  EXPECT_EQ(ProposeLayoutName(mgr), "Custom Layout 1");
  mgr.AddLayout(-1)->Name = "custom layout 1";
  mgr.AddLayout(-1)->Name = "Custom Layout 3";
  EXPECT_EQ(ProposeLayoutName(mgr), "Custom Layout 2");
  EXPECT_EQ(LayoutMenuCaption("L & R && X"), "L && R &&&& X");

  FakeLayoutWindow w[5] = {{false, true}, {false, true}, {false, true}, {false, true}, {true, false}};
  const int types[] = {13, 99, 25, 12, kLTypeMainWindow};
  for (int i = 0; i < 5; ++i) {
    mgr.AddLControl(&w[i], types[i]);
    mgr.AddLayout(-1)->LTYPE = types[i];
  }
  std::vector<int> order;
  for (const TCustomLayout* x : WindowActionLayouts(mgr)) order.push_back(x->LTYPE);
  EXPECT_EQ(order, (std::vector<int>{25, 12, 13, 99, kLTypeMainWindow}));

  const std::pair<const char*, int> pages[] = {
      {"Main", 2},          {"Graphs", 2}, {"BandScan", 4},  {"MPX", 1},        {"FFT", 1},  {"Oscilloscope", 1},
      {"Stereo Quality", 1}, {"Scheduler", 11}, {"Log View", 9}, {"RDS", 0}, {"", 0},
  };
  for (const auto& [tab, page] : pages) EXPECT_EQ(SettingsPageForTab(tab), page) << tab;
}

}  // namespace
}  // namespace zk::app
