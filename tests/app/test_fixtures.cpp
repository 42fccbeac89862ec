#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <Qt>

#include "app/access_code.h"
#include "app/alert_panel.h"
#include "app/debug_rows.h"
#include "app/logo.h"
#include "app/status_panels.h"
#include "app/timered_form.h"
#include "support/qt_app.h"
#include "support/snapshot.h"
#include "views/tabs/control/control_rules.h"

namespace {

using namespace zk;
using namespace zk::app;

TEST(StatusPanels, ColourPrefixGivesTheColourAndTheShownText) {
  zk::test::qtApp();
  struct Case {
    const char* text;
    const char* shown;
    bool hasColor;
    int bgr;
  };
  const Case cases[] = {
      {"!color:0000FFCal: DEFAULT", "Cal: DEFAULT", true, 0x0000FF},  // $00BBGGRR: red
      {"!color:FF0000Cal: OK", "Cal: OK", true, 0xFF0000},            // blue
      {"x !color:00FF00SN: 12", "SN: 12", true, 0x00FF00},            // what precedes is not shown
      {"!color:00GG00FW: 1", "FW: 1", true, 0},                       // malformed digits: black
      {"!color:12", "", true, 0},                                     // too short: black, nothing shown
      {"FW: 1.2.3", "FW: 1.2.3", false, 0},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    const TPanelText t = SplitColorPrefix(c.text);
    EXPECT_EQ(t.shown.toStdString(), c.shown) << c.text;
    EXPECT_EQ(t.hasColor, c.hasColor) << c.text;
    EXPECT_EQ(t.bgr, c.bgr) << c.text;
  }
  EXPECT_EQ(PanelTextColor(SplitColorPrefix("!color:0000FFx"), Qt::black), QColor(255, 0, 0));
  EXPECT_EQ(PanelTextColor(SplitColorPrefix("x"), Qt::darkGray), QColor(Qt::darkGray));
}

TEST(StatusPanels, PanelsAreSizedForTheirShownTextAndTheFirstTakesTheRest) {
  zk::test::qtApp();
  const QFontMetrics fm(QFont("Sans Serif", 9));
  const std::vector<QString> texts = {"", "00:00:00", "!color:0000FFCal: DEFAULT"};
  const auto w = PanelWidths(texts, fm, 600, 1, 2);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[2], fm.horizontalAdvance("Cal: DEFAULT") + 2 + 4 + 10);  // not the prefix
  EXPECT_EQ(w[1], fm.horizontalAdvance("00:00:00") + 16);
  EXPECT_EQ(w[0], 600 - w[1] - w[2]);
  EXPECT_EQ(PanelWidths(texts, fm, 10, 1, 2)[0], 0);  // a narrow bar: never negative

  // Each panel shows its whole text; a long one in the first panel (a
  // failure naming a file) ends at its edge instead of running over the others.
  for (size_t i = 1; i < texts.size(); ++i)
    EXPECT_EQ(PanelShownText(SplitColorPrefix(texts[i]), fm, w[i]), SplitColorPrefix(texts[i]).shown);
  const TPanelText failure =
      SplitColorPrefix("!color:0000FFCannot write '/media/usb/very/long/folder/name/report.pdf': No space left");
  const QString shown = PanelShownText(failure, fm, 200);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("Cannot write '"));
  EXPECT_LE(fm.horizontalAdvance(shown), 200 - 10);
}

TEST(AccessCode, OpensOnFourKeysInOrderOnly) {
  const int C = Qt::Key_Control, S = Qt::Key_Shift, Z = Qt::Key_Z, K = Qt::Key_K;
  struct Case {
    std::vector<int> keys;  // 0: a key release
    bool opens;
  };
  const Case cases[] = {
      {{C, S, Z, K}, true},
      {{C, C, S, S, Z, K}, true},  // auto-repeats are ignored
      {{S, C, Z, K}, false},       // wrong order
      {{C, S, Z, 0, K}, false},    // a release clears the sequence
      {{C, S, Z, Z, Z, K}, true},
      {{C, S, Z, int(Qt::Key_A), K}, false},  // four recorded: the fifth changes nothing
      {{C, S, Z, K, 0, C, S, Z, K}, true},
  };
  for (const Case& c : cases) {
    TAccessCodeRecorder r;
    bool opened = false;
    for (int k : c.keys) {
      if (k == 0)
        r.KeyUp();
      else
        opened = r.KeyDown(k) || opened;
    }
    EXPECT_EQ(opened, c.opens) << c.keys.size();
  }
  TAccessCodeRecorder r;
  for (int k : {C, S, Z, int(Qt::Key_A)}) r.KeyDown(k);
  EXPECT_EQ(r.Count(), 4u);
  EXPECT_FALSE(r.KeyDown(K));  // a fifth key while four are recorded
  EXPECT_EQ(r.Count(), 4u);
  r.KeyUp();
  EXPECT_EQ(r.Count(), 0u);
}

TEST(DrawLogo, PlacesThePictureByStretchAndAlignment) {
  const QSize pic(200, 100);
  const QRect t(10, 20, 400, 300);              // target: right 410, bottom 320
  const QRect pad(QPoint(3, 4), QPoint(5, 6));  // left 3, top 4, right 5, bottom 6
  const QRect st(7, 8, 150, 60);
  struct Case {
    int align, stretch;
    QRect stretchRect;
    QRect want;
  };
  const Case cases[] = {
      {0, 0, st, QRect(13, 24, 200, 100)},  // natural size, top-left + padding
      {1, 0, st, QRect(410 - 200 - 5, 24, 200, 100)},
      {2, 0, st, QRect(13, 320 - 100 - 6, 200, 100)},
      {3, 0, st, QRect(205, 214, 200, 100)},
      {4, 0, st, QRect(10 + 100, 20 + 100, 200, 100)},                   // centred, no padding
      {9, 0, st, QRect(0, 0, 200, 100)},                                 // unknown alignment: unmoved
      {9, 1, st, st},                                                    // the stretch rectangle itself
      {0, 1, st, QRect(7 + 13, 8 + 24, 150, 60)},                        // keeps its position, offsets added
      {9, 2, st, QRect(0, 0, 120, 60)},                                  // 150 >= Round(60 * 2): height-bound
      {9, 2, QRect(0, 0, 100, 60), QRect(0, 0, 100, 50)},                // width-bound
      {9, 3, QRect(0, 0, 50, 10), QRect(0, 0, 200, 30)},                 // percent of the target
      {4, 4, QRect(0, 0, 50, 50), QRect(10 + 100, 20 + 100, 200, 100)},  // fitted into 200 x 150, centred
      {9, 2, QRect(0, 0, 100, 0), QRect(0, 0, 200, 100)},                // zero height: unchanged
      {9, 2, QRect(0, 0, 25, 60), QRect(0, 0, 25, 12)},                  // Round(12.5) is 12, halves to even
  };
  for (const Case& c : cases)
    EXPECT_EQ(LogoRect(pic, t, c.align, c.stretch, pad, c.stretchRect), c.want)
        << "align " << c.align << " stretch " << c.stretch;
  EXPECT_EQ(LogoRect(QSize(0, 0), t, 9, 2, pad, st), QRect(0, 0, 0, 0));
}

// The strip's logo box at the widths the program gives it (a 1024 pixel
// window leaves it narrow): the logo it picks is drawn whole inside the box,
// or not at all in a box too small for it.
TEST(DrawLogo, TheStripsLogoStandsWholeInItsBox) {
  // The main window's pictures 0 and 2.
  const QSize pictures[] = {QSize(240, 80), QSize(320, 106)};
  for (QSize box : {QSize(20, 55), QSize(90, 55), QSize(209, 55), QSize(230, 60), QSize(600, 60),
                    QSize(600, 200)}) {
    const auto how = zk::views::LogoPaintFor(box.width(), box.height());
    if (box.width() < zk::views::kLogoSmallest) {
      EXPECT_FALSE(how) << box.width();
      continue;
    }
    ASSERT_TRUE(how) << box.width();
    EXPECT_EQ(how->logoType, box.width() >= 210 ? 0 : 2);
    const QSize pic = pictures[how->logoType == 0 ? 0 : 1];
    const QRect target(QPoint(0, 0), box);
    const QRect r = LogoRect(pic, target, how->alignType, how->stretchType, QRect(),
                             QRect(0, 0, how->stretchPercent, how->stretchPercent));
    EXPECT_TRUE(target.contains(r)) << box.width() << "x" << box.height();
    // Fitted, not squeezed: the picture keeps its aspect within a pixel.
    EXPECT_NEAR(double(r.width()) / r.height(), double(pic.width()) / pic.height(), 0.05);
    EXPECT_TRUE(r.width() == box.width() || r.height() == box.height());
  }
}

TEST(DrawLogo, TheVectorLogoScalesToAnySize) {
  zk::test::qtApp();
  for (QSize s : {QSize(60, 20), QSize(1200, 400)}) {
    const QImage img = RenderVectorLogo(s, Qt::white);
    int inked = 0;
    for (int y = 0; y < img.height(); y += 2)
      for (int x = 0; x < img.width(); x += 2) inked += img.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(inked, (s.width() * s.height()) / 4 / 20) << s.width();
  }
  zk::test::saveSnapshot(RenderVectorLogo(QSize(480, 160), Qt::white), "app", "logo6");
}

TEST(AlertPanel, PointerOnThePanelHidesItFourTicksOfFiveAndItBlinks) {
  TAlertPanelBlink b;
  std::string seen;
  bool red = true;
  for (int i = 0; i < 10; ++i) {
    const auto s = b.Tick(true);
    seen += s.visible ? 'V' : '-';
    EXPECT_EQ(s.redPanel, red) << i;
    red = !red;
  }
  EXPECT_EQ(seen, "----V----V");
  EXPECT_TRUE(b.Tick(false).visible);  // the pointer left: shown at once
  EXPECT_EQ(b.MouseOver(), 0);
  EXPECT_EQ(CentredPanelPos(QSize(1024, 768), QSize(350, 150)), QPoint(337, 309));
  EXPECT_EQ(CentredPanelPos(QSize(300, 100), QSize(350, 150)), QPoint(-25, -25));
}

TEST(DebugPanel, RowsFromTheLinkStatistics) {
  TCCAInfo info{};
  info.msgcnt = 7;
  info.msgmem = 2048;
  info.mfree = 3;
  info.mdiscarded = 0;
  info.NumPackets = 1234;
  TFTDIInfo link{};
  link.Counter = 99;
  link.OutSR = 32000;
  link.BufferCount = 4;
  link.BufferSent = 128000;
  link.BufferUnsent = 64000;
  link.BufferFree = 0;
  link.WriteRate = 128000;
  link.ReadRate = 127900.5;
  link.Stretch = 1.25f;
  link.SleepLatency = 10;
  link.StretchFactor = 0.677;
  link.InSamples = 1001;
  const TDebugRows rows = ConnectionDebugRows(info, &link);
  const TDebugRows want = {
      {"CONN.BUFF", "Used=007, Mem=2048[2.0 k], Free=003, Discarded=000"},
      {"DEV.COUNTER", "99"},
      {"PACKETS", "1234"},
      {"DSRA.BUFF", "Count=004"},
      {"DSRA.PLAY", "128000 (1.00 sec)"},
      {"DSRA.WAIT", "64000 (0.50 sec)"},
      {"DSRA.FREE", "0 (0.00 sec)"},
      {"DSRA.FILL", "Rate=128000.000 (32000.000 kHz)"},
      {"DSRA.DRAIN", "Rate=127900.500 (31975.125 kHz)"},
      {"DSRA.STRETCH", "1.250"},
      {"DSRA.LATENCY", "Sleep=10"},
      {"DSRA.OUTSR", "Stretch Factor=0.67700, InSamples=1001, OutSamples=676"},  // 677 with bit 0 cleared
  };
  EXPECT_EQ(rows, want);
  EXPECT_TRUE(ConnectionDebugRows(info, nullptr).empty());

  TDebugRows table = {{"PACKETS", "1"}, {"X", "y"}};
  MergeDebugRows(table, {{"PACKETS", "2"}, {"NEW", "3"}});
  EXPECT_EQ(table, (TDebugRows{{"PACKETS", "2"}, {"X", "y"}, {"NEW", "3"}}));
}

TEST(MessageForm, LinesByTextIdCountDownPauseAndOneModalLoop) {
  zk::test::qtApp();
  TTimeredForm f;
  f.DoShow("Error", 20, 1, "first");
  f.DoShow("Error", 20, 1, "first again");  // same id: replaced
  f.DoShow("Error", 20, 2, "second");       // another id: a second line
  auto* label = f.findChild<QLabel*>("lbInfo");
  auto* ok = f.findChild<QPushButton*>("btnOK");
  ASSERT_TRUE(label && ok);
  EXPECT_EQ(label->text().toStdString(), "- first again\n- second");
  EXPECT_EQ(ok->text(), "OK [20]");
  zk::test::saveSnapshot(f, "app", "message_form_two_lines");

  int result = -1;
  QTimer::singleShot(0, [&] {
    // A DoShow while shown keeps the count-down; a second ShowModal returns at once.
    f.Tick();
    f.DoShow("Other", 5, 3, "third");
    EXPECT_EQ(f.Model().SecondsCountdown(), 19);
    EXPECT_EQ(f.windowTitle(), "Error");
    EXPECT_EQ(f.ShowModal(), kModalNone);
    f.findChild<QPushButton*>("btnPause")->click();
    EXPECT_EQ(ok->text(), "OK");
    f.Tick();  // paused: nothing counts
    EXPECT_TRUE(f.isVisible());
    f.findChild<QPushButton*>("btnFW")->click();
  });
  result = f.ShowModal();
  EXPECT_EQ(result, kModalYes);
  EXPECT_TRUE(label->text().isEmpty());  // closing cleared the messages

  // The count-down closes the window with OK.
  f.DoShow("Error", 2, 1, "again");
  QTimer::singleShot(0, [&] {
    f.Tick();
    f.Tick();
  });
  EXPECT_EQ(f.ShowModal(), kModalOK);
  EXPECT_FALSE(f.isVisible());
}

// A notice of the shell's own is on screen without anyone waiting for it; a
// time-out's ShowModal makes it the modal wait and gets its button's answer.
TEST(MessageForm, ANoticeOnScreenBecomesTheModalWait) {
  zk::test::qtApp();
  TTimeredForm f;
  f.ShowMessage("DBWRITE_CHANGES", "Database write failed: disk full");
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  f.Tick();
  f.DoShow("Error", 20, 1, "Timeout");
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &f);
    EXPECT_EQ(f.findChild<QLabel*>("lbInfo")->text().toStdString(),
              "- Database write failed: disk full\n- Timeout");
    EXPECT_EQ(f.Model().SecondsCountdown(), 19);  // the notice's count-down goes on
    EXPECT_EQ(f.ShowModal(), kModalNone);          // still one modal loop
    f.findChild<QPushButton*>("btnFW")->click();
  });
  EXPECT_EQ(f.ShowModal(), kModalYes);
  EXPECT_FALSE(f.isVisible());
}

// A file that could not be written is no device error: its window offers
// no "Firmware Update". A device error's window does, and a press of that
// button does not keep the focus for the next window, whose Enter means OK.
TEST(MessageForm, FirmwareUpdateOnlyForDeviceErrorsAndOKTakesTheFocus) {
  zk::test::qtApp();
  TTimeredForm f;
  auto* fw = f.findChild<QPushButton*>("btnFW");
  auto* ok = f.findChild<QPushButton*>("btnOK");
  ASSERT_TRUE(fw && ok);
  f.ShowMessage("FILE_WRITE", "Cannot write '/ro/scan.png': Read-only file system");
  ASSERT_TRUE(f.isVisible());
  EXPECT_TRUE(fw->isHidden());
  zk::test::saveSnapshot(f, "app", "message_form_file_failure");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(f.isVisible());

  f.DoShow("Error", 20, 1, "Error Code 0x000D [Read Timeout].");
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(fw->isHidden());
    // A failed write while the device error waits joins it; the button stays.
    f.ShowMessage("FILE_WRITE", "Cannot write '/ro/scan.png': Read-only file system");
    EXPECT_FALSE(fw->isHidden());
    QTest::mouseClick(fw, Qt::LeftButton);
  });
  EXPECT_EQ(f.ShowModal(), kModalYes);

  f.DoShow("Error", 20, 1, "Error Code 0x000D [Read Timeout].");
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(f.focusWidget(), ok);
    QTest::keyClick(&f, Qt::Key_Return);
  });
  EXPECT_EQ(f.ShowModal(), kModalOK);

  // The next notice alone offers no update again.
  f.ShowMessage("FILE_WRITE", "Cannot write '/ro/scan.png': Read-only file system");
  EXPECT_TRUE(fw->isHidden());
  EXPECT_EQ(f.focusWidget(), ok);
  QTest::mouseClick(ok, Qt::LeftButton);
}

// A failure told while a modal dialog waits (the print preview writing a
// PDF) comes over that dialog, where it is seen and its buttons answer; the
// next one, with no dialog waiting, is over the main window again.
TEST(MessageForm, AMessageWhileAModalDialogWaitsComesOverThatDialog) {
  zk::test::qtApp();
  QWidget main;
  TTimeredForm f(&main);
  QDialog preview(&main);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    f.ShowMessage("Print", "Cannot write '/full/report.pdf': No space left on device");
    EXPECT_EQ(f.parentWidget(), &preview);
    EXPECT_TRUE(f.isVisible());
    f.findChild<QPushButton*>("btnOK")->click();
    EXPECT_FALSE(f.isVisible());
    checked = true;
    preview.reject();
  });
  preview.exec();
  EXPECT_TRUE(checked);
  f.ShowMessage("FILE_WRITE", "Cannot write '/ro/bandinfo.csv': Read-only file system");
  EXPECT_EQ(f.parentWidget(), &main);
  EXPECT_TRUE(f.isVisible());
  f.findChild<QPushButton*>("btnOK")->click();
}

}  // namespace

#include "app/session_clock.h"
#include "data/signal/avg_peak.h"

namespace {

TEST(SessionClock, TimeFromTheFirstToTheLastEntryWhileConnected) {
  zk::TAvgPeak ap(105);
  EXPECT_EQ(zk::app::SessionClockText(nullptr, true), "00:00:00");
  EXPECT_EQ(zk::app::SessionClockText(&ap, true), "00:00:00");  // no first entry yet
  ap.FirstEntry = 46000.0;
  ap.LastEntry = 46000.0 + (3 * 3600 + 25 * 60 + 7) / 86400.0;
  EXPECT_EQ(zk::app::SessionClockText(&ap, true), "03:25:07");
  EXPECT_EQ(zk::app::SessionClockText(&ap, false), "00:00:00");
  ap.LastEntry = 46000.0 + 1.0 + 61 / 86400.0;  // a whole day wraps as a time of day
  EXPECT_EQ(zk::app::SessionClockText(&ap, true), "00:01:01");
  ap.LastEntry = 45999.0;  // a clock that went back shows zero
  EXPECT_EQ(zk::app::SessionClockText(&ap, true), "00:00:00");
}

}  // namespace
