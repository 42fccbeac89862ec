#pragma once
// How an LED bar shows one meter definition: its name, units in brackets,
// range, colour marks and theme, scaled for percent units. The main readings
// tab's meters and the main readings window's strip bind their bars through
// this one helper. The definition belongs to the settings; only LedTheme is
// written (a click on the bar cycles it).
#include <string>

#include "data/meters/visual_value.h"

class QFont;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

namespace zk::ui {
class TLedMatrix32;
}

namespace zk::views {

// The bar's cell count for its height h: the first pitch of 3, 4 and 5 px
// that leaves 1 or 2 px besides the 1 px frame; 5 px when none does.
int LedCellsForHeight(int h);

// The borderless scroll box "sbLEDS" in which LED forms stand side by side
// from the left, in a row widget with the given margins.
struct TLedRow {
  QScrollArea* box;
  QWidget* row;
  QHBoxLayout* layout;
};
TLedRow MakeLedRow(QWidget* owner, int margin);

class TLedBinding {
 public:
  TLedBinding() = default;
  // None of them is owned; they live as long as the form that holds both.
  TLedBinding(QLabel* name, ui::TLedMatrix32* bar, QLabel* units) : name_(name), bar_(bar), units_(units) {}

  TVisualValueB* VVB() const { return vvb_; }
  // The id of the definition bound last; kept when the record is let go.
  int BoundID() const { return boundId_; }
  // Binds the definition: name, its own units, and the bar's scale, marks, range and
  // theme. Null changes nothing.
  void Bind(TVisualValueB* vvb);
  // Lets go of the record without reading it (it may be gone).
  void Unbind() { vvb_ = nullptr; }
  // Units shown instead of the definition's; empty: the definition's.
  void Units(const std::string& altUnits);
  // The units shown: the replacement, else the definition's.
  std::string UnitsText() const;
  // Scales the bar's range and colour marks (4/3 for percent units).
  void ValueModifier(double valMod);
  // Advances the definition's LED theme by one (the fourth comes back to the
  // first) and applies it; false when nothing is bound.
  bool CycleTheme();
  // Draws a long name smaller (down to 6 pt or px) rather than cut: the name
  // label takes base, shrunk until the name fits in room pixels.
  void FitName(const QFont& base, int room);

 private:
  void showUnits(const std::string& units);

  QLabel* name_ = nullptr;
  ui::TLedMatrix32* bar_ = nullptr;
  QLabel* units_ = nullptr;
  TVisualValueB* vvb_ = nullptr;
  int boundId_ = -1;
  std::string altUnits_;
};

}  // namespace zk::views
