#pragma once
// What the RDS views show of the collector's changes, without widgets: one
// change becomes writes to named display fields (texts, selections, lights,
// grid rows, memo lines, the AF analyser and the RadioText Plus drawing).
// The model keeps the state of every field it wrote, bounded as the views
// need it, and tells a sink what changed so that a view mirrors only that.
// GUI thread only, like the collectors that feed it.
#include <cstdint>
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/enums.h"
#include "core/locale_format.h"

namespace zk {
class IDataChange;
class TCustomDataCollector;
}  // namespace zk

namespace zk::rds {

// The clear tags of the display controls: blank, or "??".
inline constexpr int kTagClearBlank = 101;
inline constexpr int kTagClearUnknown = 102;
// A grid cell or memo line colour that means "the window's own".
inline constexpr TColor kColorDefault = 0xFFFFFFFF;
inline constexpr TColor kColorLime = 0x00FF00;
inline constexpr TColor kColorAqua = 0xFFFF00;  // stored blue-green-red

// A read-only grid: captions, the tag of each column (which columns an AF
// method shows), which columns are visible, and rows of texts.
struct TRdsGrid {
  std::string Name;
  std::vector<std::string> Captions;
  std::vector<int> ColumnTags;
  std::vector<bool> Visible;
  std::vector<std::vector<std::string>> Rows;
  std::vector<TColor> FirstColumnColour;  // per row; kColorDefault: none
  // The rows that fit the grid's visible page; the view tells it, and group
  // rows never grow past it.
  int PageRows = 20;

  int ColumnCount() const { return static_cast<int>(Captions.size()); }
  int RowCount() const { return static_cast<int>(Rows.size()); }
  int AddRow();
  void DeleteRow(int row);
  void ClearRows();
  int ColumnOf(std::string_view caption) const;  // first column with that caption, or -1
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
};

struct TGridCell {
  int Col = -1;
  int Row = -1;
};
// The first visible column whose cell in the last row is empty; with no row,
// a row is added first; with no empty visible cell in the last row, a row is
// added and the cell is its first visible column. {-1, -1} only for a grid
// without a visible column.
TGridCell NextFreeCell(TRdsGrid& grid);

// What the RadioText Plus paint box shows.
struct TRTPDraw {
  std::u16string RT;
  std::u16string RT1, RT2;
  int SM1 = 0, SM2 = 0, LM1 = 0, LM2 = 0;
  int T1idx = -1, T2idx = -1;  // the history row each tag writes
};

// A text with the characters written last (0-based start; length 0: none).
struct TRdsTextSel {
  int Start = 0;
  int Length = 0;
};

// One AF sequence of the analyser: the time stamp of its first pair and the
// pair words (first code in the high byte).
struct TAFSequence {
  std::string Stamp;
  std::vector<uint16_t> Pairs;
};

class IRdsDisplaySink {
 public:
  virtual ~IRdsDisplaySink() = default;
  virtual void TextChanged(const std::string& field, const std::string& text) = 0;
  // PS, RadioText and provider texts: the text with what was written last.
  virtual void SelectionChanged(const std::string& field, const std::string& text, TRdsTextSel sel) = 0;
  virtual void LightChanged(const std::string& field, int image) = 0;
  // Rows, cells, colours or visible columns changed; one update of the grid.
  virtual void GridChanged(const TRdsGrid& grid) = 0;
  virtual void MemoChanged(const std::string& field, const std::deque<std::string>& lines) = 0;
  // The list of AF sequences or its selection changed.
  virtual void AFSequencesChanged() = 0;
  virtual void RTPlusDrawChanged(const TRTPDraw& draw) = 0;
  // The PI captions ("PI" or "CALL").
  virtual void CaptionChanged(const std::string& field, const std::string& text) = 0;
};

// Bounds of the histories.
inline constexpr int kRdsMemoLines = 20;
inline constexpr int kAFSequences = 20;
inline constexpr int kAFPairsShown = 102;
inline constexpr int kRTPlusHistoryRows = 50;
inline constexpr int kTMCMessageRows = 50;
inline constexpr int kEONVariantRows = 14;

// The grids a group-type change fills (or nullptr), with its formatter.
enum class TGroupFormatter : uint8_t { BD, BCD, G3A, G7A, G13A };
struct TGroupGridRoute {
  int ChangeID;
  const char* Grid;
  TGroupFormatter Formatter;
};
std::span<const TGroupGridRoute> GroupGridRoutes();
const TGroupGridRoute* GroupGridRouteOf(int changeID);

// The texts a formatter gives one block of a group, with their columns.
struct TBlockTexts {
  std::vector<std::string> Texts;
  std::vector<int> Columns;
};
TBlockTexts FormatGroupBlock(TGroupFormatter f, int blockIndex, uint16_t value, bool versionB);
// The column captions of a group-type grid.
std::vector<std::string> GroupGridCaptions(std::string_view grid);
// Appends one row built from blocks A..D; the first block with texts adds the
// row. Returns the row written, or -1. Row 0 goes while the grid holds more
// rows than its page.
int AddGroupRow(TRdsGrid& grid, const uint16_t (&blocks)[4], TGroupFormatter f);

// The date and time texts of a clock-time change.
struct TClockTexts {
  std::string Date, Time, Day, Month, Year, Week, WeekDay, Hour, Minute, Offset;
};
TClockTexts ClockTexts(uint32_t mjd, uint32_t hms);

// RadioText Plus: the content of a tag, only from characters that exist.
std::u16string RTPlusContent(const std::u16string& rt, int sm, int lm);

class TRdsDisplayModel {
 public:
  explicit TRdsDisplayModel(NumberLocale locale = {});

  void SetSink(IRdsDisplaySink* sink) { sink_ = sink; }
  TRDSMode Mode() const { return mode_; }
  void SetMode(TRDSMode m) { mode_ = m; }

  // Shows one change.
  void ShowRDSChange(const IDataChange& change);
  // The latest change of every field the collector has, except those that
  // append rows or lines: shown when a view returns to a live collector so
  // that fields the station no longer changes reappear.
  void ShowLatestFields(const TCustomDataCollector& collector);
  static bool AppendsRows(int changeID);

  // Empties every field, grid, memo and history; the slow labelling code
  // grid gets its eight variant rows back and the AF grids their columns.
  // Tells the sink nothing: the view blanks its controls by their tags.
  void Clear();

  // State, as last written.
  const std::string& Text(const std::string& field) const;
  bool HasText(const std::string& field) const { return texts_.count(field) != 0; }
  TRdsTextSel Selection(const std::string& field) const;
  int Light(const std::string& field) const;
  TRdsGrid* Grid(std::string_view name);
  const TRdsGrid* Grid(std::string_view name) const;
  const std::vector<TRdsGrid>& Grids() const { return grids_; }
  const std::deque<std::string>& Memo(const std::string& field) const;
  const std::vector<TAFSequence>& AFSequences() const { return afSeq_; }
  int SelectedAFSequence() const { return afSel_; }
  void SelectAFSequence(int index);
  const TRTPDraw& RTPDraw() const { return rtpd_; }

 private:
  void setText(const std::string& field, std::string text);
  void setSelText(const std::string& field, const std::string& text, TRdsTextSel sel);
  void setLight(const std::string& field, int image);
  void addMemoLine(const std::string& field, std::string line);
  void setMemo(const std::string& field, std::deque<std::string> lines);
  void gridChanged(const TRdsGrid& g);
  std::string piText(int64_t pi) const;
  std::string ptyText(int64_t pty) const;

  // The kinds of change, one handler each; a handler tells whether the
  // change's id is one of its own.
  void showPICaptions();
  bool showGroupGridRow(const IDataChange& c);
  bool showStationField(const IDataChange& c);
  bool showStationText(const IDataChange& c);
  bool showAlternativeFrequencies(const IDataChange& c);
  bool showRTPlus(const IDataChange& c);
  bool showTrafficMessage(const IDataChange& c);
  bool showOtherNetwork(const IDataChange& c);
  bool showFastSwitching(const IDataChange& c);

  void showText(const IDataChange& c, std::initializer_list<const char*> fields, bool withSel);
  void showDI(std::span<const uint8_t> p, const char* num, const char* joined, const char* num1,
              const char* bitPrefix, const char* lightPrefix);
  void showPIN(int32_t pin, const std::string& suffix);
  void showClock(std::span<const uint8_t> p);
  void showAFList(std::span<const uint8_t> p);
  void showAFPair(uint16_t pair, double stamp);
  void showAFSequence();
  void showSLC(std::span<const uint8_t> p);
  void showRTPlusTag(std::span<const uint8_t> p, int tag);
  void showRTPlusDropped(int32_t ab);
  void showTMCSystem(std::span<const uint8_t> p);
  void showTMCMessage(const uint16_t (&b)[4]);
  void showTMCTuning(const uint16_t (&b)[4]);
  void showTMCAFList(std::span<const uint8_t> p);
  void showEONVariant(const uint16_t (&b)[4]);
  void resetSLCGrid();
  void resetAFGridColumns(TRdsGrid& g, int tag);

  NumberLocale locale_;
  TRDSMode mode_ = TRDSMode::modeRDS;
  IRdsDisplaySink* sink_ = nullptr;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, TRdsTextSel, std::less<>> sels_;
  std::map<std::string, int, std::less<>> lights_;
  std::map<std::string, std::deque<std::string>, std::less<>> memos_;
  std::vector<TRdsGrid> grids_;
  std::vector<TAFSequence> afSeq_;
  int afSel_ = -1;
  TRTPDraw rtpd_;
};

}  // namespace zk::rds
