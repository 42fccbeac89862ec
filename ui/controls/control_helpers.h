#pragma once
// Small builders of button and LED pictures and helpers for combo boxes,
// tree views and number edits, used by the tabs, mini windows and dialogs.
#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QModelIndex>
#include <QTreeView>
#include <QVariant>
#include <algorithm>
#include <functional>

#include "core/colors.h"
#include "ui/image_list.h"

namespace zk::ui {

// The dynamic property that gives a push button its first picture in the
// shared button list (-1 or unset: none).
inline constexpr char kImageIndexProperty[] = "imageIndex";

// A button's own pictures for the other looks, where they do not follow its
// index at + 1, + 2 and + 3 (a lamp whose picture changes but keeps one
// greyed look).
inline constexpr char kDisabledImageIndexProperty[] = "disabledImageIndex";
inline constexpr char kHotImageIndexProperty[] = "hotImageIndex";
inline constexpr char kPressedImageIndexProperty[] = "pressedImageIndex";

// For a button whose "imageIndex" property is 0 or more: an icon from list
// with the picture at the index for the normal look, index + 1 disabled,
// + 2 under the mouse and + 3 pressed or on (or the pictures the three
// properties above name), each with a margin of 2 pixels at the left, 1 at
// the top and 5 at the right. Other controls and buttons without an index
// are left alone. Meant for ForEachControl.
void SetupButtonImages(QWidget* control, const ImageList& list);

// Fills the button's glyph with colour: sized to the button less 8 pixels
// each way unless keepSize (then the current icon size). onClick, when
// given, replaces the click handler an earlier call set.
void SetButtonColor(QAbstractButton* button, TColor colour, std::function<void()> onClick = {},
                    bool keepSize = false);
// The colour the glyph shows (its top-left pixel); invalid without a glyph.
QColor ButtonColor(const QAbstractButton* button);

// Four LED cells (red, grey, aqua, lime) of w x h side by side, each with a
// black frame inset by 1, on fuchsia, which is the strip's mask colour.
// 4 w + 8 by h + 2 pixels.
QImage MakeLedBitmap(int w, int h);
inline const QColor kLedMaskColor{0xFF, 0x00, 0xFF};

// Makes the drop-down list wide enough for the widest item: its text width
// plus 16, plus a scroll bar when the list scrolls; never narrower than the
// box. Returns the width set.
int FitComboDropDownWidth(QComboBox* combo);

// The width a line edit needs to show a text of textWidth pixels whole:
// the text plus its frame, the style's contents margins, its own text
// margins and the two pixels it keeps beside the text.
int LineEditWidthFor(const QLineEdit& edit, int textWidth);

// The first selected row of a tree view with its neighbours. Data are the
// items' Qt::UserRole values.
struct TTreeSelection {
  QModelIndex Node;  // invalid when nothing is selected
  QVariant Data;
  int Level = -1;  // 0 for a top-level row; -1 when nothing is selected
  QModelIndex Parent;
  QModelIndex Prev;
  QVariant PrevData;
  QModelIndex Next;
  QVariant NextData;
};
TTreeSelection GetTreeSelection(const QTreeView* tree);

// Sets a number edit's range to [min(a, b), max(a, b)]. The maximum goes
// first when the new minimum lies above the current maximum, so the edit
// never holds a range with its ends crossed.
template <typename Edit, typename T>
void SetEditRange(Edit& edit, T a, T b) {
  const T lo = std::min(a, b), hi = std::max(a, b);
  if (lo > edit.maximum()) {
    edit.setMaximum(hi);
    edit.setMinimum(lo);
  } else {
    edit.setMinimum(lo);
    edit.setMaximum(hi);
  }
}

}  // namespace zk::ui
