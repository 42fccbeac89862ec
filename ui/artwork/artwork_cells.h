#pragma once
// Layout of the built-in image sheet "PNG_IDATA" and the cells in it that
// the program names. Shared by the generator that draws the sheet and by the
// code that cuts it into image lists, so both agree on every origin. Qt-free.
#include <cstddef>

namespace zk::artwork {

constexpr int kSheetWidth = 640;
constexpr int kSheetHeight = 416;

// The glyphs of the freeze button: frozen, and back to live.
constexpr int kGlyphFreeze = 8, kGlyphLiquify = 12;

enum class ListId { RadioButtons, TrayIcon, Glyphs, Statuses, PanelButtons, EditButtons, Dialog64, HexDec, Img8x8 };

struct ListInfo {
  ListId id;
  const char* name;
  int width, height;
};

// The nine lists with their image sizes. ilHexDec keeps its own picture and
// takes nothing from the sheet.
constexpr ListInfo kLists[] = {
    {ListId::RadioButtons, "ilRadioButtons", 29, 26}, {ListId::TrayIcon, "ilTrayIcon", 16, 16},
    {ListId::Glyphs, "ilGlyphs", 16, 16},             {ListId::Statuses, "ilStatuses", 16, 16},
    {ListId::PanelButtons, "ilPanelButtons", 16, 16}, {ListId::EditButtons, "ilEditButtons", 10, 10},
    {ListId::Dialog64, "ilDialog64", 64, 64},         {ListId::HexDec, "ilHexDec", 19, 14},
    {ListId::Img8x8, "il8x8", 8, 8},
};

constexpr const ListInfo& Info(ListId id) {
  for (const auto& l : kLists)
    if (l.id == id) return l;
  return kLists[0];
}

// One strip of cells: count cells of the list's size from (x, y) to the
// right. The order of the strips is the order in which the lists are filled.
struct Strip {
  ListId list;
  int x, y, count;
  bool masked;  // fuchsia is transparent
};

constexpr Strip kStrips[] = {
    {ListId::Glyphs, 0, 0, 40, true},          {ListId::Glyphs, 0, 16, 40, true},
    {ListId::Glyphs, 0, 32, 40, true},         {ListId::Glyphs, 0, 48, 40, true},
    {ListId::Glyphs, 0, 64, 40, true},         {ListId::Glyphs, 0, 80, 40, true},
    {ListId::Glyphs, 0, 96, 40, true},         {ListId::Glyphs, 0, 112, 40, true},
    {ListId::Statuses, 0, 128, 40, true},      {ListId::Statuses, 160, 144, 30, true},
    {ListId::Statuses, 160, 160, 30, true},    {ListId::TrayIcon, 0, 144, 2, true},
    {ListId::EditButtons, 0, 160, 5, true},    {ListId::Img8x8, 0, 176, 2, true},
    {ListId::RadioButtons, 0, 304, 16, false}, {ListId::Dialog64, 0, 192, 4, true},
    {ListId::PanelButtons, 0, 384, 40, true},
};

// The background of the RDS group lights, cut out by the RDS views.
struct Rect {
  int x, y, w, h;
};
constexpr Rect kGroupLightBackground = {0, 340, 167, 35};
// On that background: two header lines with the group numbers 0 to 15 above
// the columns (the even numbers above the odd ones, so that each number has
// the width of two columns and neighbours in a line stand well apart), and
// the rows A and B of light squares, each with its letter at the left. The
// views fill the squares; the picture frames them. The last column's frames
// reach the picture's right edge: the picture has no frame of its own, which
// would run into them and into the last number.
constexpr int kGroupLightSquareSize = 5;
constexpr Rect GroupLightSquare(int version, int type) {
  return {9 + 10 * type, version ? 29 : 19, kGroupLightSquareSize, kGroupLightSquareSize};
}
// The lettering's height: digits and letters of seven pixels.
constexpr int kGroupLightLetteringHeight = 7;
// The room of a group number (centred over its column, inside the picture,
// in the first line for the even numbers and in the second for the odd
// ones) and of a row letter.
constexpr Rect GroupLightNumberRoom(int type) {
  const int x = 2 + 10 * type;
  return {x, type % 2 ? 10 : 1, x + 19 > kGroupLightBackground.w ? kGroupLightBackground.w - x : 19,
          kGroupLightLetteringHeight};
}
constexpr Rect GroupLightLetterRoom(int version) {
  return {1, version ? 28 : 18, 6, kGroupLightLetteringHeight};
}

// Number of images a list gets from the sheet.
constexpr int ListCount(ListId id) {
  int n = 0;
  for (const auto& s : kStrips)
    if (s.list == id) n += s.count;
  return n;
}

// Where image index of a list lies on the sheet; w = 0 when it has none.
constexpr Rect CellRect(ListId id, int index) {
  const ListInfo& info = Info(id);
  for (const auto& s : kStrips) {
    if (s.list != id) continue;
    if (index >= 0 && index < s.count) return {s.x + index * info.width, s.y, info.width, info.height};
    index -= s.count;
  }
  return {0, 0, 0, 0};
}

// Pictures the program names. A cell with states is followed by its
// disabled, hot and pressed cells (the caption buttons read +2 as pressed
// and +3 as hot).
enum class Icon {
  SysMenu,
  Maximize,
  Maximized,
  Minimize,
  Close,
  Locked,
  Unlocked,
  More,
  MoveRight,
  MoveLeft,
  Freeze,
  Liquify,
  HideControls,
  ShowControls,
  Add,
  Delete,
  OpenFile,
  First,
  Prev,
  Play,
  Pause,
  Next,
  Last,
  Stop,
  Start,
  Swap,
  SaveLayout,
  Settings,
  RecordIdle,
  RecordLit,
  RecordDim,
  RecordDisabled,
  About,
  Help,
  EditLayout,
  Exit,
  Speaker,
  Cascade,
  Tile,
  ShowAll,
  MatchScreen,
  LightGrey,
  LightGreen,
  LightRed,
  ArrowUp,
  ArrowDown,
  Remove,
  TrayMast,
  TrayWaves,
};

struct NamedCell {
  ListId list;
  int index;
  Icon icon;
  bool states;
  const char* name;
};

constexpr NamedCell kNamedCells[] = {
    {ListId::PanelButtons, 0, Icon::SysMenu, true, "system menu"},
    {ListId::PanelButtons, 4, Icon::Maximize, true, "maximise"},
    {ListId::PanelButtons, 8, Icon::Maximized, true, "maximise while maximised"},
    {ListId::PanelButtons, 12, Icon::Minimize, true, "minimise"},
    {ListId::PanelButtons, 16, Icon::Close, true, "close"},
    {ListId::PanelButtons, 20, Icon::Locked, true, "lock while locked"},
    {ListId::PanelButtons, 24, Icon::Unlocked, true, "lock while unlocked"},
    {ListId::PanelButtons, 28, Icon::More, true, "more"},
    {ListId::PanelButtons, 32, Icon::MoveRight, true, "move right"},
    {ListId::PanelButtons, 36, Icon::MoveLeft, true, "move left"},
    {ListId::Statuses, 28, Icon::LightGrey, false, "replay light off"},
    {ListId::Statuses, 29, Icon::LightGreen, false, "replay light green"},
    {ListId::Statuses, 30, Icon::LightRed, false, "replay light red"},
    {ListId::Statuses, 36, Icon::LightGrey, false, "decoder light off"},
    {ListId::Statuses, 37, Icon::LightGreen, false, "decoder light on"},
    {ListId::Statuses, 38, Icon::LightRed, false, "decoder light alert"},
    {ListId::EditButtons, 0, Icon::ArrowUp, false, "up"},
    {ListId::EditButtons, 1, Icon::ArrowDown, false, "down"},
    {ListId::EditButtons, 2, Icon::Remove, false, "delete"},
    {ListId::TrayIcon, 0, Icon::TrayMast, false, "tray: mast"},
    {ListId::TrayIcon, 1, Icon::TrayWaves, false, "tray: mast sending"},
    {ListId::Glyphs, 4, Icon::SaveLayout, true, "save layout"},
    {ListId::Glyphs, 8, Icon::Freeze, true, "freeze"},
    {ListId::Glyphs, 12, Icon::Liquify, true, "liquify"},
    {ListId::Glyphs, 16, Icon::Settings, true, "settings"},
    // The record button's lamp: unlit while idle, lit red while recording,
    // a dimmer red as the blink's other frame, and greyed while disabled.
    {ListId::Glyphs, 28, Icon::RecordIdle, false, "record idle"},
    {ListId::Glyphs, 29, Icon::RecordLit, false, "recording"},
    {ListId::Glyphs, 30, Icon::RecordDim, false, "recording, blink frame"},
    {ListId::Glyphs, 31, Icon::RecordDisabled, false, "record disabled"},
    {ListId::Glyphs, 32, Icon::HideControls, true, "hide controls"},
    {ListId::Glyphs, 36, Icon::ShowControls, true, "show controls"},
    {ListId::Glyphs, 40, Icon::Add, true, "add"},
    {ListId::Glyphs, 44, Icon::Delete, true, "delete"},
    {ListId::Glyphs, 52, Icon::About, true, "about"},
    {ListId::Glyphs, 56, Icon::Help, true, "help"},
    {ListId::Glyphs, 60, Icon::OpenFile, true, "open file"},
    {ListId::Glyphs, 64, Icon::ArrowUp, true, "move up"},
    {ListId::Glyphs, 68, Icon::ArrowDown, true, "move down"},
    {ListId::Glyphs, 76, Icon::EditLayout, true, "edit layout"},
    {ListId::Glyphs, 80, Icon::First, true, "first"},
    {ListId::Glyphs, 84, Icon::Prev, true, "previous"},
    {ListId::Glyphs, 88, Icon::Play, true, "play"},
    {ListId::Glyphs, 92, Icon::Pause, true, "playing"},
    {ListId::Glyphs, 96, Icon::Next, true, "next"},
    {ListId::Glyphs, 100, Icon::Last, true, "last"},
    {ListId::Glyphs, 104, Icon::Stop, true, "stop"},
    {ListId::Glyphs, 108, Icon::Start, true, "start"},
    {ListId::Glyphs, 112, Icon::Exit, true, "exit"},
    {ListId::Glyphs, 256, Icon::Speaker, true, "volume"},
    {ListId::Glyphs, 276, Icon::Swap, true, "swap"},
    {ListId::Glyphs, 280, Icon::Cascade, true, "cascade"},
    {ListId::Glyphs, 284, Icon::Tile, true, "tile"},
    {ListId::Glyphs, 288, Icon::ShowAll, true, "show all"},
    {ListId::Glyphs, 292, Icon::MatchScreen, true, "match screen"},
};

// The named cell that draws image index of list, as its own picture
// (state 0) or as its disabled (1), hot (2) or pressed (3) cell; cell is
// null where the sheet has a numbered placeholder.
struct CellDrawing {
  const NamedCell* cell;
  int state;
};

constexpr CellDrawing DrawingAt(ListId list, int index) {
  for (const auto& n : kNamedCells) {
    if (n.list != list) continue;
    if (n.index == index) return {&n, 0};
    if (n.states && index > n.index && index <= n.index + 3) return {&n, index - n.index};
  }
  return {nullptr, 0};
}

}  // namespace zk::artwork
