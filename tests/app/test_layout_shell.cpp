// The main window's layouts over a temporary database: two runs of the
// program's layout steps, the windows coming back where the user left them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

#include <algorithm>
#include <map>

#include "app/layout_shell.h"
#include "storage/test_db_util.h"
#include "support/qt_app.h"
#include "ui/artwork/image_lists.h"
#include "ui/smdi/layout_surface.h"
#include "ui/smdi/smdi_form.h"

namespace zk::app {
namespace {

struct LayoutShellRun : db::testing::DbFolderTest, test::QtAppFirst {
  // One run: the main window and three mini windows made loose (the shell
  // puts them on the surface), the layout steps of the start, a session,
  // the layout steps of the end.
  void run(const std::function<void(TLayoutShell&)>& session) {
    auto m = module();
    m->OpenDB();
    QMainWindow main;
    main.resize(900, 700);
    ui::TLayoutSurface surface;
    surface.resize(1400, 900);
    std::map<TViewSlot, ui::TSMDIForm*> minis;
    for (TViewSlot s : {smRDS, smFFT, smMain}) {
      auto* f = new ui::TSMDIForm;
      f->setObjectName(QString::fromLatin1(ViewSlotName(s).data(), ViewSlotName(s).size()));
      auto* b = new QPushButton("More", f);
      b->setObjectName("btn");
      minis[s] = f;
    }
    TLayoutShell shell(*m, {&surface, &lists.ilPanelButtons, &lists.ilGlyphs,
                            [this](const std::string& s) { log.push_back(s); }});
    shell.Init();
    shell.RegisterWindows(&main, [&](TViewSlot s) { return minis.count(s) ? minis[s] : nullptr; });
    for (auto& [slot, f] : minis) {
      EXPECT_EQ(f->parentWidget(), &surface);
      EXPECT_EQ(f->Images(), &lists.ilPanelButtons);
      EXPECT_TRUE(f->isEnabled());
      EXPECT_FALSE(f->findChild<QPushButton*>("btn")->isEnabled());
    }
    EXPECT_EQ(shell.Manager()->LCCount(), 4);
    EXPECT_TRUE(shell.HasCurrentLayout());
    shell.UpdateCurrentLayout();  // as applying the settings does
    window = [&](TViewSlot s) { return minis[s]; };
    mainWindow = &main;
    session(shell);
    shell.CollectCurrentLayout();  // as collecting the settings does
    shell.CleanUp();
    EXPECT_EQ(shell.Manager(), nullptr);
    rows = m->ReadList(db::LIST_LAYOUTS, nullptr).size();
  }
  ui::TImageLists lists{};
  std::function<ui::TSMDIForm*(TViewSlot)> window;
  QMainWindow* mainWindow = nullptr;
  std::vector<std::string> log;
  size_t rows = 0;
};

TEST_F(LayoutShellRun, WindowsComeBackWhereTheUserLeftThem) {
  lists.Fill();
  run([&](TLayoutShell&) {
    // The first start shows layout 2: FFT at 500, 178 (497 x 175), the main
    // window 1264 x 690 as far as the screen holds it, whole on the screen.
    EXPECT_EQ(window(smFFT)->geometry(), QRect(500, 178, 497, 175));
    EXPECT_FALSE(window(smRDS)->isHidden());
    const TLayoutRect s = ScreenWorkArea(mainWindow);
    const QRect work(s.x, s.y, s.width, s.height);
    EXPECT_EQ(mainWindow->size(), QSize(std::min(1264, s.width), std::min(690, s.height)));
    EXPECT_TRUE(work.contains(mainWindow->frameGeometry())) << work.width() << "x" << work.height();
    // The user's changes.
    window(smFFT)->setGeometry(10, 20, 300, 200);
    window(smRDS)->hide();
    window(smMain)->raise();
    mainWindow->resize(1000, 650);
  });
  EXPECT_EQ(rows, 141u);
  run([&](TLayoutShell& shell) {
    EXPECT_EQ(window(smFFT)->geometry(), QRect(10, 20, 300, 200));
    EXPECT_TRUE(window(smRDS)->isHidden());
    EXPECT_EQ(mainWindow->size(), QSize(1000, 650));
    // The stacking order: Main Readings on top.
    const TCustomLayout* cur = shell.Manager()->FindLayoutByLTYPE(kLTypeCurrentLayout);
    int topType = 0;
    for (int i = 0; i < cur->LayoutCount(); ++i)
      if (shell.Manager()->FindLCByLTYPE(cur->GetLayout(i)->LTYPE)) topType = cur->GetLayout(i)->LTYPE;
    EXPECT_EQ(topType, 25);
  });
  EXPECT_EQ(rows, 141u);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace zk::app
