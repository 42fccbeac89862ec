// A view's setting change goes into the shell's record and is applied by the
// shell, once, and only when it changes something.
#include <gtest/gtest.h>

#include "data/settings/config_data.h"
#include "support/fake_main_form.h"
#include "support/qt_app.h"
#include "ui/frames/main_form_settings.h"

namespace zk::ui {
namespace {

TEST(MainFormSettings, OutputVolumeIsWrittenAndAppliedOnlyWhenItChanges) {
  zk::test::qtApp();
  struct Case {
    const char* what;
    bool withRecord;
    int32_t stored, asked;
    bool changed;
    int32_t after;
    std::vector<std::string> calls;
  } cases[] = {
      {"a new volume", true, 100, 40, true, 40, {"PopulateDSRASettings"}},
      {"down to silence", true, 40, 0, true, 0, {"PopulateDSRASettings"}},
      {"the volume already held", true, 40, 40, false, 40, {}},
      {"no record yet", false, 0, 40, false, 0, {}},
  };
  for (const Case& c : cases) {
    TConfigData cfg = kDefaultConfigData;
    cfg.AU_VOLUME = c.stored;
    zk::test::FakeMainForm main;
    main.appConfig = c.withRecord ? &cfg : nullptr;
    EXPECT_EQ(ChangeOutputVolume(main, c.asked), c.changed) << c.what;
    if (c.withRecord) {
      EXPECT_EQ(cfg.AU_VOLUME, c.after) << c.what;
    }
    EXPECT_EQ(main.calls, c.calls) << c.what;
  }
}

}  // namespace
}  // namespace zk::ui
