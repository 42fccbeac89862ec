// The checks under X talk to their driver programs through its standard
// input. A driver that ended early (it crashed) has closed that input: the
// check that goes on sending it commands must learn so from the answers it
// no longer gets and report what it missed, not end itself with SIGPIPE
// (which left its X server running and the check unreported).
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/xvfb_child.h"

namespace {

TEST(DriverInput, CommandsToAnEndedDriverLeaveTheCheckRunning) {
  zk::test::Child driver({"true"});
  ASSERT_TRUE(driver.started());
  ASSERT_TRUE(driver.wait(10000));
  driver.sendLine("visit tab Main");
  driver.sendLine("visit tab Main");
  EXPECT_FALSE(driver.readUntil([](const std::string&) { return true; }, std::chrono::milliseconds(200)))
      << "an ended driver answers nothing";
}

}  // namespace
