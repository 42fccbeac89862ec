// The auto-closing error window's model.
#include <gtest/gtest.h>

#include "app/core/timered_form_model.h"

namespace zk::app {
namespace {

TEST(TimeredForm, MessagesAreKeyedByTextId) {
  TTimeredFormModel f;
  f.DoShow("Error", 20, 1, "first");
  f.DoShow("Other", 5, 2, "second");
  f.DoShow("Error", 20, 1, "first again");
  EXPECT_EQ(f.Label(), "- first again\r\n- second\r\n");
  EXPECT_EQ(f.Caption(), "Error");  // not shown yet: every call sets it
  EXPECT_EQ(f.OkCaption(), "OK [20]");
}

TEST(TimeredForm, CountDownClosesWithOk) {
  TTimeredFormModel f;
  f.DoShow("Error", 3, 0, "x");
  ASSERT_TRUE(f.BeginShow());
  EXPECT_FALSE(f.BeginShow());  // no second modal loop
  f.TimerTick();
  EXPECT_EQ(f.OkCaption(), "OK [2]");
  // A message while shown keeps caption and count-down.
  f.DoShow("Warning", 20, 1, "y");
  EXPECT_EQ(f.Caption(), "Error");
  EXPECT_EQ(f.SecondsCountdown(), 2);
  EXPECT_EQ(f.Label(), "- x\r\n- y\r\n");
  f.TimerTick();
  EXPECT_TRUE(f.Visible());
  f.TimerTick();
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(f.ModalResult(), kModalOK);
  // Closing starts the next window afresh.
  EXPECT_TRUE(f.Messages().empty());
  EXPECT_EQ(f.Label(), "");
  EXPECT_EQ(f.OkCaption(), "OK");
  EXPECT_FALSE(f.TimerEnabled());
}

TEST(TimeredForm, PauseKeepsTheWindowUntilAButton) {
  TTimeredFormModel f;
  f.DoShow("Error", 2, 0, "x");
  f.BeginShow();
  f.Pause();
  EXPECT_EQ(f.OkCaption(), "OK");
  for (int i = 0; i < 5; ++i) f.TimerTick();
  EXPECT_TRUE(f.Visible());
  f.PressFirmwareUpdate();
  EXPECT_FALSE(f.Visible());
  EXPECT_EQ(f.ModalResult(), kModalYes);
  f.DoShow("Error", 20, 0, "again");
  f.BeginShow();
  f.PressOK();
  EXPECT_EQ(f.ModalResult(), kModalOK);
}

TEST(TimeredForm, ANoticeBecomesTheOneModalWait) {
  TTimeredFormModel f;
  f.DoShow("Error", 20, 100001, "Database write failed");
  ASSERT_TRUE(f.BeginShow());  // a notice: nobody waits for it
  EXPECT_FALSE(f.Modal());
  f.TimerTick();
  f.DoShow("Error", 20, 1, "Timeout");
  ASSERT_TRUE(f.BeginModal());  // the notice is now the wait, count-down and lines kept
  EXPECT_TRUE(f.Modal());
  EXPECT_EQ(f.SecondsCountdown(), 19);
  EXPECT_EQ(f.Label(), "- Database write failed\r\n- Timeout\r\n");
  EXPECT_FALSE(f.BeginModal());  // no second modal loop
  f.PressFirmwareUpdate();
  EXPECT_EQ(f.ModalResult(), kModalYes);
  EXPECT_FALSE(f.Visible());
  EXPECT_FALSE(f.Modal());
  // A hidden window is shown by the wait itself.
  f.DoShow("Error", 20, 1, "again");
  ASSERT_TRUE(f.BeginModal());
  EXPECT_TRUE(f.Visible());
  EXPECT_FALSE(f.BeginShow());
}

// "Firmware Update" belongs to device errors: a window of notices alone (a
// file that could not be written) does not offer it, one that also holds a
// device error does, and a notice that replaces that line takes it away.
TEST(TimeredForm, FirmwareUpdateIsOfferedOnlyWithADeviceError) {
  TTimeredFormModel f;
  f.AddNotice("Error", 20, 100001, "Cannot write '/ro/a.csv': Read-only file system");
  EXPECT_FALSE(f.OffersFirmwareUpdate());
  f.BeginShow();
  f.DoShow("Error", 20, 1, "Timeout");
  EXPECT_TRUE(f.OffersFirmwareUpdate());
  EXPECT_EQ(f.Label(), "- Cannot write '/ro/a.csv': Read-only file system\r\n- Timeout\r\n");
  f.AddNotice("Error", 20, 1, "replaced");
  EXPECT_FALSE(f.OffersFirmwareUpdate());
  f.PressOK();
  f.DoShow("Error", 20, 1, "Timeout");
  EXPECT_TRUE(f.OffersFirmwareUpdate());
}

}  // namespace
}  // namespace zk::app
