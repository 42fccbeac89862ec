// Pictures of LED meters set up from the built-in definitions.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "support/qt_app.h"
#include "support/snapshot.h"
#include "ui/controls/led_matrix.h"
#include "ui/controls/meter_setup.h"

namespace {

using namespace zk;
using namespace zk::ui;

// Each meter is a child of panel, named after its position (x 100, y 10 gives "meter100_10"). A
// vertical meter gets an 88x200 box with 14-wide cells and a horizontal one a 320x34 box with
// 12-high cells. Both get 20 cells, and the definition is applied last.
TLedMatrix32* Meter(QWidget& panel, const TVisualValueB& def, int x, int y, bool vertical) {
  auto* m = new TLedMatrix32(&panel);
  m->setObjectName(QString("meter%1_%2").arg(x).arg(y));
  m->SetVertical(vertical);
  if (vertical) {
    m->setGeometry(x, y, 88, 200);
    m->SetCellWidth(14);
  } else {
    m->setGeometry(x, y, 320, 34);
    m->SetCellHeight(12);
  }
  m->SetNumCells(20);
  m->SetValueFormat("%.0f");
  m->SetUnits(QString::fromStdString(def.UnitsText()));
  ApplyVisualValue(*m, def);
  return m;
}

TEST(MeterSnapshots, VerticalHorizontalThemesDisabled) {
  test::qtApp();
  const TVisualValueList defs = CopyDefaultVisualValues();
  // The lookups are dereferenced without a check, so ids 100, 104 and 122 must exist in the
  // default list.
  const TVisualValueB& rf = *FindVisualValue(&defs, 100);
  const TVisualValueB& mpx = *FindVisualValue(&defs, 104);
  const TVisualValueB& loud = *FindVisualValue(&defs, 122);

  {
    QWidget p;
    p.resize(5 * 90 + 10, 220);
    const double values[] = {0, 25, 55, 90, 110};
    for (int i = 0; i < 5; ++i) {
      auto* m = Meter(p, mpx, 10 + 90 * i, 10, true);
      // Raw values on a 0..110 scale are stretched by 130/110: 55 becomes 65 and 110 becomes 130.
      // Only the last three meters get peaks. For 90, the minimum is 45 and the maximum is about
      // 106.4 + 15 = 121.4.
      m->SetValue(values[i] * 130 / 110);
      if (i >= 2) {
        m->SetPeakMin(values[i] * 0.5);
        m->SetPeakMax(values[i] * 130 / 110 + 15);
      }
    }
    // Only a non-empty result from saveSnapshot is checked; the picture itself is not compared.
    EXPECT_FALSE(test::saveSnapshot(p, "meters", "led_vertical_values").empty());
  }
  {
    QWidget p;
    p.resize(340, 3 * 50 + 10);
    auto* a = Meter(p, loud, 10, 10, false);
    a->SetValue(-23);
    a->SetPeakMin(-40);
    a->SetPeakMax(-12);
    auto* b = Meter(p, mpx, 10, 60, false);
    b->SetValue(78);
    b->SetPeakMax(92);
    auto* c = Meter(p, rf, 10, 110, false);
    c->SetShowMiddleUnits(true);
    c->SetValue(64);
    EXPECT_FALSE(test::saveSnapshot(p, "meters", "led_horizontal").empty());
  }
  {
    QWidget p;
    p.resize(4 * 90 + 10, 220);
    const TLedTheme themes[] = {TLedTheme::ltSharp, TLedTheme::ltSemiSharp, TLedTheme::ltSemiClear,
                                TLedTheme::ltClear};
    for (int i = 0; i < 4; ++i) {
      // Each meter gets its own copy of the rf definition, so changing the theme leaves defs
      // untouched.
      TVisualValueB d = rf;
      d.LedTheme = themes[i];
      auto* m = Meter(p, d, 10 + 90 * i, 10, true);
      m->SetValue(60);
    }
    EXPECT_FALSE(test::saveSnapshot(p, "meters", "led_themes").empty());
  }
  {
    QWidget p;
    p.resize(2 * 90 + 10, 220);
    auto* on = Meter(p, loud, 10, 10, true);
    auto* off = Meter(p, loud, 100, 10, true);
    for (auto* m : {on, off}) {
      m->SetValue(-30);
      m->SetPeakMin(-50);
      m->SetPeakMax(-8);
    }
    // Both meters hold identical values and peaks, so the snapshot differs only by the enabled
    // state.
    off->setEnabled(false);
    EXPECT_FALSE(test::saveSnapshot(p, "meters", "led_enabled_disabled").empty());
  }
}

}  // namespace
