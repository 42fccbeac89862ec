/*
 * Keeps the display state of the RDS pages: texts, selections, lights, memo lines and grids, all
 * keyed by field or grid name, and reports each change to an optional sink. ShowRDSChange routes
 * one data change to the first handler that owns its id. That handler decodes the change's bytes
 * or integer and writes the matching fields. Some ids set a latest value while others append rows
 * or lines. ShowLatestFields replays a collector's history using only the first kind. Grids are
 * built once in the constructor, and every Grid(name) lookup below relies on that.
 */
#include "data/rds/rds_display_model.h"

#include <algorithm>
#include <cmath>

#include "core/datetime.h"
#include "core/delphi_format.h"
#include "core/endian.h"
#include "core/utf16.h"
#include "data/changes/data_collector.h"
#include "data/rds/rds_af.h"
#include "data/rds/rds_change_ids.h"
#include "data/rds/rds_codes.h"
#include "data/rds/rds_collector.h"
#include "data/rds/rds_names.h"
#include "data/rds/rds_oda.h"
#include "data/rds/rds_text.h"

namespace zk::rds {

namespace {

// Returned by reference for missing cells and fields, so it must outlive every caller's use.
const std::string kEmpty;
// Returned by reference when a memo field has never been written.
const std::deque<std::string> kNoLines;

std::string fmt(std::string_view f, std::initializer_list<FormatArg> args) { return DelphiFormat(f, args); }
std::string num(int64_t v) { return std::to_string(v); }

// Little-endian int32 at off, or -1 when the bytes end before off + 4.
int32_t intAt(std::span<const uint8_t> p, size_t off) {
  return p.size() >= off + 4 ? readLE<int32_t>(p.data() + off) : -1;
}

// Fills the four 16-bit group blocks, little-endian, from the first 8 bytes; false and b untouched
// when fewer bytes are given.
bool blocksOf(std::span<const uint8_t> p, uint16_t (&b)[4]) {
  if (p.size() < 8) return false;
  for (size_t i = 0; i < 4; ++i) b[i] = readLE<uint16_t>(p.data() + 2 * i);
  return true;
}

// The word form and the short form of the group grids.
std::string wordForm(int64_t v) { return fmt("%0:.5d [$%0:.4x]", {v}); }
// Argument 0 is used twice: zero-padded to two decimal digits, then as two hex digits.
std::string shortForm(int64_t v) { return fmt("%0:.2d [$%0:.2x]", {v}); }

std::string methodLetter(TAFMethod m) {
  switch (m) {
    case TAFMethod::afmA:
      return "A";
    case TAFMethod::afmB:
      return "B";
    default:
      return "??";
  }
}

// dt is a day count with the time as its fraction. Only the time is shown: x.5 gives 43200000 ms,
// that is "12:00:00.000". A rounding to a full day falls back to midnight.
std::string stampText(double dt) {
  double day = std::floor(dt);
  int64_t ms = std::llround((dt - day) * 86400000.0);
  if (ms < 0 || ms >= 86400000) ms = 0;
  char b[16];
  std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", static_cast<int>(ms / 3600000),
                static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return b;
}

// Splits a comma text into items the way a string list takes it: items in
// double quotes may hold commas, doubled quotes stand for one.
std::deque<std::string> commaItems(const std::string& s) {
  // Example: a,"b,c",d gives three items (a; b,c; d). "x""y" gives x"y. Empty text gives no items,
  // and a trailing comma adds no empty item.
  std::deque<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    std::string item;
    if (s[i] == '"') {
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
      while (i < s.size() && s[i] != ',') ++i;
    } else {
      while (i < s.size() && s[i] != ',') item += s[i++];
    }
    out.push_back(item);
    // Steps over the comma that ended the item.
    if (i < s.size()) ++i;
  }
  return out;
}

// Change id to grid name and block formatter. Several ids share one grid (3A and 3B both go to
// ng3), so lookups by grid name take the first route.
constexpr TGroupGridRoute kRoutes[] = {
    {rcGroup3A, "ng3", TGroupFormatter::G3A},     {rcGroup3B, "ng3", TGroupFormatter::G3A},
    {rcGroup4B, "ng4B", TGroupFormatter::BD},     {rcGroup5A, "ng5A", TGroupFormatter::BCD},
    {rcGroup5B, "ng5B", TGroupFormatter::BD},     {rcGroup6A, "ng6", TGroupFormatter::BCD},
    {rcGroup6B, "ng6", TGroupFormatter::BCD},     {rcGroup7A, "ng7A", TGroupFormatter::G7A},
    {rcGroup7B, "ng7B", TGroupFormatter::BD},     {rcGroup8A, "ng8", TGroupFormatter::BCD},
    {rcGroup8B, "ng8", TGroupFormatter::BCD},     {rcGroup9A, "ng9", TGroupFormatter::BCD},
    {rcGroup9B, "ng9", TGroupFormatter::BCD},     {rcGroup10B, "ng10B", TGroupFormatter::BD},
    {rcGroup11A, "ng11", TGroupFormatter::BCD},   {rcGroup11B, "ng11", TGroupFormatter::BCD},
    {rcGroup12A, "ng12", TGroupFormatter::BCD},   {rcGroup12B, "ng12", TGroupFormatter::BCD},
    {rcGroup13A, "ng13A", TGroupFormatter::G13A}, {rcGroup13B, "ng13B", TGroupFormatter::BD},
    {rcGroup15A, "ng15", TGroupFormatter::BCD},
};

// Captions of the SLC grid, indexed by variant code 0 to 7.
const std::vector<std::string> kSLCVariants = {"Paging/Extended Country Code",
                                               "TMC Identification",
                                               "Paging Identification",
                                               "Language Code",
                                               "Not Assigned",
                                               "Not Assigned",
                                               "In-house",
                                               "EWS Identification"};

// Without tags every column gets tag 0. All columns start visible.
TRdsGrid makeGrid(std::string name, std::vector<std::string> captions, std::vector<int> tags = {}) {
  TRdsGrid g;
  g.Name = std::move(name);
  g.Captions = std::move(captions);
  g.ColumnTags = tags.empty() ? std::vector<int>(g.Captions.size(), 0) : std::move(tags);
  g.Visible.assign(g.Captions.size(), true);
  return g;
}

}  // namespace

// ---- grid ----

int TRdsGrid::AddRow() {
  // Each new row has one empty cell per caption. Rows and FirstColumnColour always grow and shrink
  // together.
  Rows.emplace_back(Captions.size());
  FirstColumnColour.push_back(kColorDefault);
  return RowCount() - 1;
}

// Out-of-range rows are ignored, so callers can trim without checking.
void TRdsGrid::DeleteRow(int row) {
  if (row < 0 || row >= RowCount()) return;
  Rows.erase(Rows.begin() + row);
  FirstColumnColour.erase(FirstColumnColour.begin() + row);
}

void TRdsGrid::ClearRows() {
  Rows.clear();
  FirstColumnColour.clear();
}

int TRdsGrid::ColumnOf(std::string_view caption) const {
  for (int i = 0; i < ColumnCount(); ++i)
    if (Captions[static_cast<size_t>(i)] == caption) return i;
  return -1;
}

const std::string& TRdsGrid::Cell(int col, int row) const {
  // Out-of-range reads give the shared empty string rather than failing.
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return kEmpty;
  return Rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void TRdsGrid::SetCell(int col, int row, std::string text) {
  // Out-of-range writes are dropped silently.
  if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return;
  Rows[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::move(text);
}

// Finds where the next entry goes: the first visible empty cell of the last row, scanning left to
// right. A new row is added when that row is full or the grid has none. With no visible column the
// result is an empty TGridCell and no row is added.
TGridCell NextFreeCell(TRdsGrid& g) {
  int first = -1;
  for (int c = 0; c < g.ColumnCount(); ++c)
    if (g.Visible[static_cast<size_t>(c)]) {
      first = c;
      break;
    }
  if (first < 0) return {};
  if (g.Rows.empty()) return {first, g.AddRow()};
  const int last = g.RowCount() - 1;
  for (int c = first; c < g.ColumnCount(); ++c)
    if (g.Visible[static_cast<size_t>(c)] && g.Cell(c, last).empty()) return {c, last};
  return {first, g.AddRow()};
}

// ---- group-type grids ----

std::span<const TGroupGridRoute> GroupGridRoutes() { return kRoutes; }

// Linear search; the first route with the id wins, and nullptr means the id has no group grid.
const TGroupGridRoute* GroupGridRouteOf(int id) {
  for (const auto& r : kRoutes)
    if (r.ChangeID == id) return &r;
  return nullptr;
}

// block is 0 to 3 for blocks A to D. Block 0 never gives text. Each text carries the grid column
// it belongs in, so one block can fill two columns.
TBlockTexts FormatGroupBlock(TGroupFormatter f, int block, uint16_t v, bool versionB) {
  TBlockTexts t;
  auto put = [&](std::string s, int col) {
    t.Texts.push_back(std::move(s));
    t.Columns.push_back(col);
  };
  switch (f) {
    case TGroupFormatter::BD:
      // Low five bits of block B only.
      if (block == 1) put(shortForm(v & 0x1F), 0);
      if (block == 3) put(wordForm(v), 1);
      break;
    case TGroupFormatter::BCD:
      if (block == 1) put(shortForm(v & 0x1F), 0);
      // Version B groups carry no data in block C, so the column reads N/A.
      if (block == 2) put(versionB ? std::string("N/A") : wordForm(v), 1);
      if (block == 3) put(wordForm(v), 2);
      break;
    case TGroupFormatter::G3A:
      if (block == 1) {
        const int g = v & 0x1F;
        if (g == 0)
          put("Not carried", 0);
        else if (g == 0x1F)
          put("Data Fault", 0);
        else
          put(fmt("%0:.2d%1:s", {int64_t{(v & 0x1E) >> 1}, std::string(1, static_cast<char>('A' + (v & 1)))}),
              0);
      }
      if (block == 2) put(versionB ? std::string("N/A") : wordForm(v), 1);
      if (block == 3) {
        // Three application identifications get a name after the number; any other gets an empty
        // suffix.
        const char* name = v == 0x4BD7 ? "RT+" : v == 0x6552 ? "eRT" : v == 0xCD46 ? "TMC" : "";
        put(fmt("%0:.5d [$%0:.4x] %1:s", {int64_t{v}, std::string(name)}), 2);
      }
      break;
    case TGroupFormatter::G7A:
      if (block == 1) {
        // Bit 4 fills the A/B column and the low four bits the segment address.
        put(num((v & 0x10) >> 4), 0);
        put(shortForm(v & 0xF), 1);
      }
      if (block == 2) put(wordForm(v), 2);
      if (block == 3) put(wordForm(v), 3);
      break;
    case TGroupFormatter::G13A:
      if (block == 1) {
        put(num((v & 0x18) >> 3), 0);
        put(num(v & 7), 1);
      }
      if (block == 2) {
        put(num((v & 0xF000) >> 12), 2);
        put(num((v & 0xC00) >> 10), 3);
        // The low nine bits of block C, shown as hex.
        put(fmt("$%.4x", {int64_t{v & 0x1FF}}), 4);
      }
      if (block == 3) put(fmt("$%.4x", {int64_t{v}}), 5);
      break;
  }
  return t;
}

// The four special grids have their own captions. Any other route grid gets two or three block
// columns, depending on its formatter. An unknown name gives no captions.
std::vector<std::string> GroupGridCaptions(std::string_view grid) {
  if (grid == "ng3") return {"Application Group", "Message", "Application Identification"};
  if (grid == "ng5A") return {"Channel Number", "Transparent Data", "Transparent Data"};
  if (grid == "ng7A") return {"A/B", "Segment Address", "Paging", "Paging"};
  if (grid == "ng13A")
    return {"Cycle Selection",          "Sub Type Code", "Interval", "Sorting", "Address Notification Bits",
            "Address Notification Bits"};
  for (const auto& r : kRoutes)
    if (grid == r.Grid)
      return r.Formatter == TGroupFormatter::BD ? std::vector<std::string>{"Block 1", "Block 3"}
                                                : std::vector<std::string>{"Block 1", "Block 2", "Block 3"};
  return {};
}

int AddGroupRow(TRdsGrid& grid, const uint16_t (&b)[4], TGroupFormatter f) {
  // Bit 11 of block B is the version flag.
  const bool versionB = (b[1] & 0x800) != 0;
  int row = -1;
  for (int i = 0; i < 4; ++i) {
    const TBlockTexts t = FormatGroupBlock(f, i, b[i], versionB);
    if (t.Texts.empty()) continue;
    // A row is added only once some block yields text, so a formatter that gives nothing leaves
    // the grid as it was.
    if (row < 0) row = grid.AddRow();
    for (size_t k = 0; k < t.Texts.size(); ++k) grid.SetCell(t.Columns[k], row, t.Texts[k]);
  }
  // Trims the oldest rows down to PageRows (at least 1) and shifts the returned index along. With
  // PageRows 10, the 11th row drops row 0, and the new row is returned as 9.
  const int limit = std::max(1, grid.PageRows);
  while (grid.RowCount() > limit) {
    grid.DeleteRow(0);
    --row;
  }
  return row;
}

// ---- clock time ----

TClockTexts ClockTexts(uint32_t mjd, uint32_t hms) {
  TClockTexts t;
  const TRDSTime tm = TRDSDataCollector::RDSTime(hms);
  const std::string sign = tm.Sign == 0 ? "+" : "-";
  // Offset counts half hours: Offset 5 gives 02:30, and sign 0 is shown as +.
  const int64_t ofsH = tm.Offset / 2, ofsM = (tm.Offset % 2) * 30;
  t.Time = fmt("%-.2u:%-.2u %s%.2d:%-.2d", {int64_t{tm.Hour}, int64_t{tm.Minute}, sign, ofsH, ofsM});
  t.Hour = fmt("%-2u", {int64_t{tm.Hour}});
  t.Minute = fmt("%-2u", {int64_t{tm.Minute}});
  t.Offset = fmt("%s%.2d:%-.2d", {sign, ofsH, ofsM});
  // Day number 0 carries no date (the collector never publishes one).
  if (mjd == 0) {
    t.Date = t.Day = t.Month = t.Year = t.Week = t.WeekDay = "??";
    return t;
  }
  const TRDSDate d = TRDSDataCollector::RDSDate(mjd);
  // Month and WeekDay are 1-based in the date and 0-based in the name tables.
  t.Month = std::string(MonthName(d.Month - 1));
  t.WeekDay = std::string(WeekDayName(d.WeekDay - 1));
  t.Day = fmt("%.2d", {int64_t{d.Day}});
  t.Year = fmt("%.4d", {int64_t{d.Year}});
  t.Week = fmt("%.2d", {int64_t{d.WeekNumber}});
  t.Date = fmt("%.2d %s %.4d, %s, week %.2d",
               {int64_t{d.Day}, t.Month, int64_t{d.Year}, t.WeekDay, int64_t{d.WeekNumber}});
  return t;
}

std::u16string RTPlusContent(const std::u16string& rt, int sm, int lm) {
  // LM is the length minus one and substr stops at the text's end. In "Hello World", SM 6 and LM 4
  // give "World". A start at or past the end gives empty text.
  if (sm < 0 || lm < 0 || static_cast<size_t>(sm) >= rt.size()) return {};
  return rt.substr(static_cast<size_t>(sm), static_cast<size_t>(lm) + 1);
}

// ---- the model ----

TRdsDisplayModel::TRdsDisplayModel(NumberLocale locale) : locale_(std::move(locale)) {
  // Columns tagged 1 serve AF method A (two pairs per row) and columns tagged 2 serve method B
  // (one pair per row). resetAFGridColumns shows one set.
  grids_.push_back(makeGrid("ngAFList", {"#", "AF", "#", "AF", "#", "AF"}, {1, 1, 1, 1, 2, 2}));
  grids_.push_back(makeGrid("ngAFList1", {"#", "AF", "#", "AF", "#", "AF"}, {1, 1, 1, 1, 2, 2}));
  grids_.push_back(makeGrid("ngSLC", {"N", "Variant Code", "Data"}));
  grids_.push_back(
      makeGrid("ngTMC", {"F", "DP/CI", "Diversion", "Direction", "Extent", "Event", "Location"}));
  grids_.push_back(makeGrid("ng14", {"VC", "Description", "Value"}));
  grids_.push_back(makeGrid("ngRTP", {"AB", "T", "R", "S", "L", "Class", "Content"}));
  // Routes share grid names, so each group grid is created only once.
  for (const auto& r : kRoutes)
    if (!Grid(r.Grid)) grids_.push_back(makeGrid(r.Grid, GroupGridCaptions(r.Grid)));
  // Clear must come after all grids exist, since it fills the SLC grid and sets the AF column
  // visibility.
  Clear();
}

TRdsGrid* TRdsDisplayModel::Grid(std::string_view name) {
  for (auto& g : grids_)
    if (g.Name == name) return &g;
  return nullptr;
}

const TRdsGrid* TRdsDisplayModel::Grid(std::string_view name) const {
  // Forwards to the non-const lookup, which does not change the model.
  return const_cast<TRdsDisplayModel*>(this)->Grid(name);
}

const std::string& TRdsDisplayModel::Text(const std::string& field) const {
  const auto it = texts_.find(field);
  return it == texts_.end() ? kEmpty : it->second;
}

TRdsTextSel TRdsDisplayModel::Selection(const std::string& field) const {
  const auto it = sels_.find(field);
  return it == sels_.end() ? TRdsTextSel{} : it->second;
}

int TRdsDisplayModel::Light(const std::string& field) const {
  const auto it = lights_.find(field);
  return it == lights_.end() ? 0 : it->second;
}

const std::deque<std::string>& TRdsDisplayModel::Memo(const std::string& field) const {
  const auto it = memos_.find(field);
  return it == memos_.end() ? kNoLines : it->second;
}

void TRdsDisplayModel::Clear() {
  texts_.clear();
  sels_.clear();
  lights_.clear();
  memos_.clear();
  for (auto& g : grids_) g.ClearRows();
  afSeq_.clear();
  afSel_ = -1;
  rtpd_ = TRTPDraw{};
  // The SLC grid never stays empty: its eight variant rows come back with every Clear.
  resetSLCGrid();
  resetAFGridColumns(*Grid("ngAFList"), 1);
  resetAFGridColumns(*Grid("ngAFList1"), 1);
}

void TRdsDisplayModel::resetSLCGrid() {
  TRdsGrid& g = *Grid("ngSLC");
  g.ClearRows();
  for (int n = 0; n < 8; ++n) {
    g.AddRow();
    g.SetCell(0, n, num(n));
    g.SetCell(1, n, kSLCVariants[static_cast<size_t>(n)]);
  }
}

void TRdsDisplayModel::resetAFGridColumns(TRdsGrid& g, int tag) {
  // Shows exactly the columns whose tag matches; all others are hidden.
  for (size_t c = 0; c < g.Visible.size(); ++c) g.Visible[c] = g.ColumnTags[c] == tag;
}

void TRdsDisplayModel::setText(const std::string& field, std::string text) {
  auto& slot = texts_[field];
  slot = std::move(text);
  // The sink gets the stored string, not the moved-from argument.
  if (sink_) sink_->TextChanged(field, slot);
}

void TRdsDisplayModel::setSelText(const std::string& field, const std::string& text, TRdsTextSel sel) {
  texts_[field] = text;
  sels_[field] = sel;
  if (sink_) sink_->SelectionChanged(field, text, sel);
}

void TRdsDisplayModel::setLight(const std::string& field, int image) {
  lights_[field] = image;
  if (sink_) sink_->LightChanged(field, image);
}

void TRdsDisplayModel::addMemoLine(const std::string& field, std::string line) {
  auto& m = memos_[field];
  m.push_back(std::move(line));
  while (static_cast<int>(m.size()) > kRdsMemoLines) m.pop_front();
  if (sink_) sink_->MemoChanged(field, m);
}

void TRdsDisplayModel::setMemo(const std::string& field, std::deque<std::string> lines) {
  auto& m = memos_[field];
  m = std::move(lines);
  if (sink_) sink_->MemoChanged(field, m);
}

void TRdsDisplayModel::gridChanged(const TRdsGrid& g) {
  if (sink_) sink_->GridChanged(g);
}

std::string TRdsDisplayModel::piText(int64_t pi) const { return TRDSDataCollector::PI2Str(mode_, pi); }

std::string TRdsDisplayModel::ptyText(int64_t pty) const { return std::string(PTYName(mode_, pty)); }

// Ids that add grid rows, memo lines or sequences instead of replacing a field's latest value.
bool TRdsDisplayModel::AppendsRows(int id) {
  if (GroupGridRouteOf(id)) return true;
  switch (id) {
    case rcAnalyze:
    case rcNoRDS:
    case rcAFPair:
    case rcSLC:
    case rcTMCUserMessage:
    case rcTMCTuningInfo:
    case rcTMCTuning7:
    case rcTMCTuning8:
    case rcTMCTuning9:
    case rcGroup14A:
    case rcRTPlusTag1:
    case rcRTPlusTag2:
    case rcRTPlusTag1Update:
    case rcRTPlusTag2Update:
      return true;
    default:
      return false;
  }
}

void TRdsDisplayModel::ShowLatestFields(const TCustomDataCollector& collector) {
  // Replays only the changes that set a latest value. The appending kinds are skipped, so rows and
  // lines are not added again.
  for (const DataChangePtr& c : collector.HistoryChanges())
    if (c && !AppendsRows(c->GetID())) ShowRDSChange(*c);
}

void TRdsDisplayModel::showText(const IDataChange& c, std::initializer_list<const char*> fields,
                                bool withSel) {
  TRDSString r{};
  const auto p = c.Bytes();
  const std::string text = Text2Str(p);
  if (!withSel) {
    for (const char* f : fields) setText(f, text);
    return;
  }
  TRdsTextSel sel;
  // Bytes shorter than TRDSString give the default selection.
  if (p.size() >= sizeof r) {
    std::memcpy(&r, p.data(), sizeof r);
    // Only characters that exist can be marked.
    const int len = static_cast<int>(Utf8ToUtf16(text).size());
    const int size = std::min<int>(r.InsertSize, len);
    const int start =
        std::clamp(static_cast<int>(r.InsertPosition) - r.InsertSize + 1, 0, std::max(0, len - 1));
    sel = {start, std::clamp(size, 0, len - start)};
  }
  for (const char* f : fields) setSelText(f, text, sel);
}

void TRdsDisplayModel::showDI(std::span<const uint8_t> p, const char* numField, const char* joined,
                              const char* num1, const char* bitPrefix, const char* lightPrefix) {
  // The number field and each of the four bits get their own text. The lights show 1 only for bits
  // that are set. An optional joined field lists all four texts.
  const std::string n = TRDSDataCollector::DI2Num(p);
  setText(numField, n);
  if (num1) setText(num1, n);
  std::string all;
  for (int bit = 0; bit < 4; ++bit) {
    const std::string t = TRDSDataCollector::DI2Str(p, bit, "??");
    if (bit) all += ", ";
    all += t;
    setText(bitPrefix + num(bit), t);
    setLight(lightPrefix + num(bit), TRDSDataCollector::DI2Bit(p, bit) == 1 ? 1 : 0);
  }
  if (joined) setText(joined, all);
}

void TRdsDisplayModel::showPIN(int32_t pin, const std::string& suffix) {
  int day = 0, hour = 0, minute = 0;
  // PIN2DHM splits the PIN into day, hour and minute, which are shown next to the raw number.
  TRDSDataCollector::PIN2DHM(pin, day, hour, minute);
  setText("edPIN" + suffix, num(pin));
  setText("lbPinDay" + suffix, num(day));
  setText("lbPinHour" + suffix, num(hour));
  setText("lbPinMinute" + suffix, num(minute));
}

void TRdsDisplayModel::showClock(std::span<const uint8_t> p) {
  // Needs the day number at offset 0 and the packed time at offset 4. Both clock pages get the
  // same texts.
  if (p.size() < 8) return;
  const auto mjd = static_cast<uint32_t>(intAt(p, 0));
  const auto hms = static_cast<uint32_t>(intAt(p, 4));
  const TClockTexts t = ClockTexts(mjd, hms);
  setText("edCT", num(mjd));
  setText("edHMS", num(hms));
  setText("lbDate", t.Date);
  setText("lbTime", t.Time);
  setText("edCT1", num(mjd));
  setText("ctDay1", t.Day);
  setText("ctMonth1", t.Month);
  setText("ctYear1", t.Year);
  setText("ctWeek1", t.Week);
  setText("ctDayWeek1", t.WeekDay);
  setText("lbDate1", t.Date);
  setText("edHMS1", num(hms));
  setText("ctHour1", t.Hour);
  setText("ctMinutes1", t.Minute);
  setText("ctOfs1", t.Offset);
  setText("lbTime1", t.Time);
}

void TRdsDisplayModel::showAFList(std::span<const uint8_t> p) {
  TAFListInfo info;
  AF2Info(p, info);
  if (info.AFS.empty()) {
    setText("lbAFNMT", "No AFs");
    setText("lbAFNMT1", "No AFs");
    return;
  }
  // Heading: the AF count followed by the method letter, then the tuned frequency when it has
  // text.
  std::string head = num(static_cast<int64_t>(info.AFS.size())) + methodLetter(info.Method);
  if (const std::string tune = AFCodeToText(info.Tune.Freq, locale_); !tune.empty())
    head += " " + tune + "MHz";
  setText("lbAFNMT", head);
  setText("lbAFNMT1", head);
  const std::vector<std::string> texts = AF2StrArray(info.AFS, locale_);
  for (const char* name : {"ngAFList", "ngAFList1"}) {
    TRdsGrid& g = *Grid(name);
    // Method B shows only the tag-2 columns; any other method shows the method A columns. The
    // search then fills pair after pair: the number goes in the free cell and the frequency in the
    // cell to its right.
    resetAFGridColumns(g, info.Method == TAFMethod::afmB ? 2 : 1);
    g.ClearRows();
    for (size_t i = 0; i < texts.size(); ++i) {
      const TGridCell c = NextFreeCell(g);
      g.SetCell(c.Col, c.Row, num(static_cast<int64_t>(i) + 1));
      g.SetCell(c.Col + 1, c.Row, texts[i] + " MHz");
    }
    gridChanged(g);
  }
}

void TRdsDisplayModel::showAFPair(uint16_t pair, double stamp) {
  // A pair whose high byte is an AF count code starts a new sequence, stamped with its time of
  // day.
  const bool starts = IsAFCountCode(static_cast<uint8_t>(pair >> 8));
  if (starts) {
    afSeq_.push_back({stampText(stamp), {pair}});
    if (static_cast<int>(afSeq_.size()) > kAFSequences) {
      afSeq_.erase(afSeq_.begin());
      // The selection stays on its sequence; the dropped one loses it.
      afSel_ = afSel_ > 0 ? afSel_ - 1 : (afSel_ == 0 ? -1 : afSel_);
    }
    // The first sequence, or a dropped selection, lands on the oldest sequence kept.
    if (afSel_ < 0) afSel_ = 0;
    if (sink_) sink_->AFSequencesChanged();
    showAFSequence();
    return;
  }
  if (afSeq_.empty()) {
    // A pair that arrives before any count code opens a sequence of its own.
    afSeq_.push_back({stampText(stamp), {}});
    if (afSel_ < 0) afSel_ = 0;
  }
  afSeq_.back().Pairs.push_back(pair);
  if (sink_) sink_->AFSequencesChanged();
  // The memo is redrawn only when the sequence that grew is the selected one.
  if (afSel_ == static_cast<int>(afSeq_.size()) - 1) showAFSequence();
}

void TRdsDisplayModel::SelectAFSequence(int index) {
  // -1 deselects. showAFSequence then leaves the memo as it was.
  if (index < -1 || index >= static_cast<int>(afSeq_.size())) return;
  afSel_ = index;
  showAFSequence();
}

void TRdsDisplayModel::showAFSequence() {
  if (afSel_ < 0 || afSel_ >= static_cast<int>(afSeq_.size())) return;
  std::deque<std::string> lines;
  const auto& pairs = afSeq_[static_cast<size_t>(afSel_)].Pairs;
  for (size_t i = 0; i < pairs.size(); ++i) {
    const auto h = static_cast<uint8_t>(pairs[i] >> 8), l = static_cast<uint8_t>(pairs[i] & 0xFF);
    if (IsAFCountCode(h)) {
      // Count codes store the number above 224: 229 reads "Declared:5".
      lines.push_back("Declared:" + num(h - 224));
      lines.push_back(AFCodeToText(l, locale_));
    } else {
      lines.push_back(AFCodeToText(h, locale_) + " - " + AFCodeToText(l, locale_));
    }
    // Stops after kAFPairsShown pairs and adds "..." only when more remain.
    if (static_cast<int>(i) + 1 == kAFPairsShown && i + 1 < pairs.size()) {
      lines.push_back("...");
      break;
    }
  }
  setMemo("AFPairs", std::move(lines));
}

void TRdsDisplayModel::showSLC(std::span<const uint8_t> p) {
  const int32_t v = intAt(p, 0);
  // The variant picks the grid row that gets the data. That row alone has a lime first column.
  const int variant = TRDSDataCollector::SLCVariant(v);
  const int64_t data = TRDSDataCollector::DC2SLC(v);
  addMemoLine("memVCHistory", num(variant));
  setText("edLA", num(TRDSDataCollector::SLCLA(v)));
  TRdsGrid& g = *Grid("ngSLC");
  std::string text;
  if (variant == 0)
    text = fmt("%0:.4d [$%0:.4x], Paging=%1:d, Country=%2:s",
               {data, int64_t{TRDSDataCollector::SLCPaging(v)}, SLCCountry(p)});
  else if (variant == 3)
    text = fmt("%0:.4d [$%0:.4x], %1:s", {data, SLCLanguage(p)});
  else
    text = fmt("%0:.4d [$%0:.4x]", {data});
  g.SetCell(2, variant, text);
  for (int r = 0; r < g.RowCount(); ++r)
    g.FirstColumnColour[static_cast<size_t>(r)] = r == variant ? kColorLime : kColorDefault;
  gridChanged(g);
}

void TRdsDisplayModel::showRTPlusTag(std::span<const uint8_t> p, int tag) {
  TRTPContent r;
  if (!TRTPContent::Decode(p, r)) return;
  std::u16string rt;
  for (char16_t ch : r.RT) {
    // The text ends at its first NUL or after 65 units.
    if (ch == 0 || rt.size() >= 65) break;
    rt.push_back(ch);
  }
  // Class 0 shows no content.
  const std::u16string content = r.CT == 0 ? std::u16string() : RTPlusContent(rt, r.SM, r.LM);
  const std::string cls = fmt("[%.2d] %s", {int64_t{r.CT}, std::string(RTPlusClassName(r.CT))});
  const std::string pre = tag == 1 ? "edT1" : "edT2";
  const std::string contentText = Utf16ToUtf8(content);
  setText(pre + "class", cls);
  setText(pre + "start", num(r.SM));
  setText(pre + "length", num(r.LM));
  setText(pre + "content", contentText);
  setText("edRTPAB", num(r.AB));
  setText("edRTPTog", num(r.ITT));
  setText("edRTPRun", num(r.ITR));
  rtpd_.RT = rt;
  // The marks cover only characters that exist.
  const int sm = std::min<int>(r.SM, static_cast<int>(rt.size()));
  const int lm = content.empty() ? 0 : static_cast<int>(content.size()) - 1;
  if (tag == 1) {
    rtpd_.RT1 = content;
    rtpd_.SM1 = sm;
    rtpd_.LM1 = lm;
  } else {
    rtpd_.RT2 = content;
    rtpd_.SM2 = sm;
    rtpd_.LM2 = lm;
  }
  if (sink_) sink_->RTPlusDrawChanged(rtpd_);

  TRdsGrid& g = *Grid("ngRTP");
  int& idx = tag == 1 ? rtpd_.T1idx : rtpd_.T2idx;
  // A tag that is new, or a first entry, gets a row. An update rewrites the row this tag last
  // wrote.
  if (r.isNew || g.Rows.empty()) idx = g.AddRow();
  if (idx >= 0 && idx < g.RowCount()) {
    const std::string cells[] = {num(r.AB), num(r.ITT), num(r.ITR), num(r.SM), num(r.LM), cls, contentText};
    for (int c = 0; c < 7; ++c) g.SetCell(c, idx, cells[c]);
  }
  // Trimming shifts both tag indices with the rows. An index that drops below 0 is not written
  // again until its tag gets a new row.
  if (g.RowCount() > kRTPlusHistoryRows) {
    g.DeleteRow(0);
    --rtpd_.T1idx;
    --rtpd_.T2idx;
  }
  gridChanged(g);
}

void TRdsDisplayModel::showRTPlusDropped(int32_t ab) {
  for (const char* f : {"edT1class", "edT1start", "edT1length", "edT1content", "edT2class", "edT2start",
                        "edT2length", "edT2content", "edRTPTog", "edRTPRun"})
    setText(f, "");
  // One blank, filled in rather than copied from a literal: GCC 12 takes the
  // literal's copy for an overlapping one (-Wrestrict, a false positive).
  rtpd_.RT.assign(1, u' ');
  rtpd_.RT1.clear();
  rtpd_.RT2.clear();
  rtpd_.SM1 = rtpd_.SM2 = rtpd_.LM1 = rtpd_.LM2 = 0;
  if (sink_) sink_->RTPlusDrawChanged(rtpd_);
  setText("edRTPAB", num(ab));
}

void TRdsDisplayModel::showTMCSystem(std::span<const uint8_t> p) {
  // Bytes shorter than TTMCShortMessage change nothing.
  if (p.size() < sizeof(TTMCShortMessage)) return;
  TTMCShortMessage m;
  std::memcpy(&m, p.data(), sizeof m);
  if (m.VC == 0) {
    setText("edTMCLTN", num(m.LTN));
    setText("edTMCAFI", num(m.AFI));
    std::string mgs;
    if (m.I == 1) mgs += "I ";
    if (m.N == 1) mgs += "N ";
    if (m.R == 1) mgs += "R ";
    if (m.U == 1) mgs += "U ";
    setText("edTMCMGS", mgs);
  } else if (m.VC == 1) {
    static const char* const kGap[] = {" (03)", " (05)", " (08)", " (11)"};
    // Gap values 0 to 3 get a bracketed suffix after the number.
    setText("edTMCGap", num(m.G) + (m.G < 4 ? kGap[m.G] : ""));
    setText("edTMCSID", fmt("%0:.2d [$%0:.2x]", {int64_t{m.SID}}));
    // The three timing values are shown only when M is 1.
    if (m.M == 1) {
      setText("edTMCTa", num(m.Ta));
      setText("edTMCTw", num(m.Tw));
      setText("edTMCtd", num(m.Td));
    }
  }
}

void TRdsDisplayModel::showTMCMessage(const uint16_t (&b)[4]) {
  const uint16_t B = b[1], C = b[2], D = b[3];
  TRdsGrid& g = *Grid("ngTMC");
  const int row = g.AddRow();
  const int direction = (C & 0x4000) >> 14;
  const int64_t extent = (C & 0x3800) >> 11;
  // Block B bits 3 and 2 to 0, then block C: bit 15, bit 14 as direction, bits 13 to 11 as the
  // extent, and bits 10 to 0. Block D follows as a word. C = 0x4800 gives direction 1 and extent
  // "-1".
  const std::string cells[] = {num((B & 8) >> 3),
                               num(B & 7),
                               num((C & 0x8000) >> 15),
                               num(direction),
                               fmt(direction == 0 ? "+%d" : "-%d", {extent}),
                               fmt("%0:.4d [$%0:.4x]", {int64_t{C & 0x7FF}}),
                               fmt("%0:.5d [$%0:.4x]", {int64_t{D}})};
  for (int c = 0; c < 7; ++c) g.SetCell(c, row, cells[c]);
  // Each call adds one row, so dropping one keeps the grid at kTMCMessageRows.
  if (g.RowCount() > kTMCMessageRows) g.DeleteRow(0);
  gridChanged(g);
}

void TRdsDisplayModel::showTMCTuning(const uint16_t (&b)[4]) {
  const uint16_t C = b[2];
  std::string text;
  // Only variants 4 to 9 get a text. Any other variant adds an empty line to the memo.
  switch (b[1] & 0xF) {
    case 4:
      text = fmt("%d Provider 1-4", {int64_t{4}});
      break;
    case 5:
      text = fmt("%d Provider 5-8", {int64_t{5}});
      break;
    case 6:
      text = fmt("%d AF $%.2x $%.2x", {int64_t{6}, int64_t{C >> 8}, int64_t{C & 0xFF}});
      break;
    case 7:
      text = fmt("%d Mapped Freqs", {int64_t{7}});
      break;
    case 8:
      text = fmt("%d PI ON", {int64_t{8}});
      break;
    case 9:
      text = fmt("%d LTN/SID/MGS", {int64_t{9}});
      break;
    default:
      break;
  }
  addMemoLine("memTMCVCHistory", text);
}

void TRdsDisplayModel::showTMCAFList(std::span<const uint8_t> p) {
  TAFListInfo info;
  AF2Info(p, info);
  setText("lbAFTMC", fmt("%d %s", {static_cast<int64_t>(info.AFS.size()), methodLetter(info.Method)}));
  // The format is handed to AF2Str, and its comma text is split into memo lines by commaItems.
  const std::string format = "%2:s";
  setMemo("AFListTMC", commaItems(AF2Str(p, locale_, &format)));
}

void TRdsDisplayModel::showEONVariant(const uint16_t (&b)[4]) {
  static const char* const kDesc[] = {"PS 1 2",
                                      "PS 3 4",
                                      "PS 5 6",
                                      "PS 7 8",
                                      "AF A",
                                      "AF B Pair 1",
                                      "AF B Pair 2",
                                      "AF B Pair 3",
                                      "AF B Pair 4",
                                      "AF B Pair 5",
                                      "Unspecified",
                                      "Unspecified",
                                      "Linkage Information",
                                      "PTY, TA",
                                      "PIN",
                                      "Reserved"};
  TRdsGrid& g = *Grid("ng14");
  const TGridCell c = NextFreeCell(g);
  // Four bits index the 16 descriptions, so every variant has one.
  const int variant = b[1] & 0xF;
  // Column 0 is always filled, so NextFreeCell gave a new row unless the last row still had empty
  // cells.
  g.SetCell(0, c.Row, num(variant));
  g.SetCell(1, c.Row, kDesc[variant]);
  // Block C as two bytes, each in decimal and then together in hex.
  g.SetCell(2, c.Row, fmt("%0:.3d %1:.3d $%0:.2x%1:.2x", {int64_t{b[2] >> 8}, int64_t{b[2] & 0xFF}}));
  while (g.RowCount() > kEONVariantRows) g.DeleteRow(0);
  gridChanged(g);
}

void TRdsDisplayModel::ShowRDSChange(const IDataChange& c) {
  // The PI captions are set on every change, before the handler, so they follow the current mode.
  showPICaptions();
  // One handler per kind of change: the first that owns the id shows it; an
  // id that none owns changes nothing.
  using Handler = bool (TRdsDisplayModel::*)(const IDataChange&);
  static constexpr Handler kHandlers[] = {
      &TRdsDisplayModel::showGroupGridRow, &TRdsDisplayModel::showStationField,
      &TRdsDisplayModel::showStationText,  &TRdsDisplayModel::showAlternativeFrequencies,
      &TRdsDisplayModel::showRTPlus,       &TRdsDisplayModel::showTrafficMessage,
      &TRdsDisplayModel::showOtherNetwork, &TRdsDisplayModel::showFastSwitching};
  for (const Handler h : kHandlers)
    if ((this->*h)(c)) return;
}

// Every change names the PI fields as the mode reads them.
void TRdsDisplayModel::showPICaptions() {
  if (!sink_) return;
  // Any other mode leaves the captions as they were.
  if (mode_ == TRDSMode::modeRDS) {
    sink_->CaptionChanged("lbPI", "PI");
    sink_->CaptionChanged("lbPIEON", "PI");
  } else if (mode_ == TRDSMode::modeRBDS) {
    sink_->CaptionChanged("lbPI", "CALL");
    sink_->CaptionChanged("lbPIEON", "CALL");
  }
}

// The raw groups of the group-type pages: one row on their page's grid.
bool TRdsDisplayModel::showGroupGridRow(const IDataChange& c) {
  const TGroupGridRoute* r = GroupGridRouteOf(c.GetID());
  if (!r) return false;
  uint16_t b[4] = {};
  // Too few bytes still count as handled, so no later handler sees a route id.
  if (!blocksOf(c.Bytes(), b)) return true;
  TRdsGrid& g = *Grid(r->Grid);
  AddGroupRow(g, b, r->Formatter);
  gridChanged(g);
  return true;
}

// The tuned station's codes and flags, its clock and its slow labelling codes.
bool TRdsDisplayModel::showStationField(const IDataChange& c) {
  const auto p = c.Bytes();
  const int32_t v = c.AsInteger();
  switch (c.GetID()) {
    case rcPI:
      setText("edPI", piText(v));
      return true;
    case rcTP:
      setText("edTP", std::string(OnOffName(v)));
      return true;
    case rcPTY:
      setText("edPTYrds", ptyText(v));
      return true;
    case rcTA:
      setText("edTA", std::string(OnOffName(v)));
      setText("edTA1", std::string(OnOffName(v)));
      return true;
    case rcMS:
      setText("edMS", std::string(MusicSpeechName(v)));
      setText("edMS1", std::string(MusicSpeechName(v)));
      return true;
    case rcDI:
      showDI(p, "edDI", "lbDIall", "edDI1", "edDIb", "msiDIb");
      return true;
    case rcCodeTable: {
      // Code table 1 to 3 names a set; 0 or missing bytes give Default.
      const int t = p.empty() ? 0 : p[0];
      setText("lbCCT", t == 1 ? "G0" : t == 2 ? "G1" : t == 3 ? "G2" : "Default");
      return true;
    }
    case rcPIN:
      showPIN(v, "");
      return true;
    case rcRPC:
      setText("edRPC", num(TRDSDataCollector::DC2RPC(v)));
      return true;
    case rcClockTime:
      showClock(p);
      return true;
    case rcSLC:
      showSLC(p);
      return true;
    default:
      return false;
  }
}

// The station's texts: PS, RadioText and the programme type name, with
// their A/B flags.
bool TRdsDisplayModel::showStationText(const IDataChange& c) {
  const auto p = c.Bytes();
  switch (c.GetID()) {
    case rcPS:
    case rcPSComplete:
      showText(c, {"edPS", "edPS1"}, true);
      return true;
    case rcRTA:
    case rcRTAComplete:
      showText(c, {"edRTA", "edRTA1"}, true);
      return true;
    case rcRTB:
    case rcRTBComplete:
      showText(c, {"edRTB", "edRTB1"}, true);
      return true;
    case rcRTAB:
      // -1 when the change carries no byte.
      setText("edAB", num(p.empty() ? -1 : p[0]));
      return true;
    case rcPTYN:
    case rcPTYNComplete:
      showText(c, {"edPTYN"}, false);
      return true;
    case rcPTYNAB:
      setText("edPTYNAB", num(p.empty() ? -1 : p[0]));
      return true;
    default:
      return false;
  }
}

// The AF list and the pairs the AF analyser strings into sequences.
bool TRdsDisplayModel::showAlternativeFrequencies(const IDataChange& c) {
  const auto p = c.Bytes();
  switch (c.GetID()) {
    case rcAFList:
      showAFList(p);
      return true;
    case rcAFPair:
      // The pair is the first two bytes, little-endian, and the change's time stamp names a new
      // sequence.
      if (p.size() >= 2) showAFPair(readLE<uint16_t>(p.data()), c.GetTimeStamp());
      return true;
    default:
      return false;
  }
}

// RadioText Plus: the announcement, the two tags and its end.
bool TRdsDisplayModel::showRTPlus(const IDataChange& c) {
  const auto p = c.Bytes();
  uint16_t b[4] = {};
  switch (c.GetID()) {
    case rcRTPlusODA:
      if (blocksOf(p, b)) {
        // Block C: bit 12, bits 11 to 8 and the low byte.
        setText("edRTPCB", num((b[2] & 0x1000) >> 12));
        setText("edRTPSCB", num((b[2] & 0xF00) >> 8));
        setText("edRTPTemplate", num(b[2] & 0xFF));
      }
      return true;
    case rcRTPlusTag1:
    case rcRTPlusTag1Update:
      showRTPlusTag(p, 1);
      return true;
    case rcRTPlusTag2:
    case rcRTPlusTag2Update:
      showRTPlusTag(p, 2);
      return true;
    case rcRTPlusDropped:
      showRTPlusDropped(c.AsInteger());
      return true;
    default:
      return false;
  }
}

// The traffic message channel: system and tuning information, user
// messages and the service provider's name.
bool TRdsDisplayModel::showTrafficMessage(const IDataChange& c) {
  const auto p = c.Bytes();
  uint16_t b[4] = {};
  switch (c.GetID()) {
    case rcTMCSystemInfo:
      showTMCSystem(p);
      return true;
    case rcTMCUserMessage:
      if (blocksOf(p, b)) showTMCMessage(b);
      return true;
    case rcTMCTuningInfo:
      if (blocksOf(p, b)) showTMCTuning(b);
      return true;
    case rcTMCProvider:
    case rcTMCProviderComplete:
      showText(c, {"edPSTMC"}, true);
      return true;
    case rcTMCTuningAF:
      if (blocksOf(p, b)) setText("lbAFPI", piText(b[3]));
      return true;
    case rcTMCAFList:
      showTMCAFList(p);
      return true;
    case rcTMCTuning7:
      if (blocksOf(p, b)) {
        // Block C's high byte is the tuned frequency and its low byte the mapped one; block D
        // carries the PI.
        addMemoLine("AFTMCMapped", "TN:" + AFCodeToText(static_cast<uint8_t>(b[2] >> 8), locale_) + "MHz" +
                                       " - MP:" + AFCodeToText(static_cast<uint8_t>(b[2] & 0xFF), locale_) +
                                       "MHz");
        setText("lbMappedPI", piText(b[3]));
      }
      return true;
    case rcTMCTuning8:
      if (blocksOf(p, b)) addMemoLine("memTMCPI", piText(b[2]));
      return true;
    case rcTMCTuning9:
      if (blocksOf(p, b)) {
        std::string mgs;
        // Bits 9 to 6 of block C add a letter each when set. Bits 15 to 10 and 5 to 0 are shown as
        // numbers.
        if (b[2] & 0x200) mgs += "I";
        if (b[2] & 0x100) mgs += "N";
        if (b[2] & 0x80) mgs += "R";
        if (b[2] & 0x40) mgs += "U";
        addMemoLine("memLTN",
                    fmt("%d / %d / %s", {int64_t{(b[2] & 0xFC00) >> 10}, int64_t{b[2] & 0x3F}, mgs}));
        setText("lbLTNPI", piText(b[3]));
      }
      return true;
    default:
      return false;
  }
}

// Enhanced other networks: the other station's fields and the 14A variants.
bool TRdsDisplayModel::showOtherNetwork(const IDataChange& c) {
  const int32_t v = c.AsInteger();
  uint16_t b[4] = {};
  switch (c.GetID()) {
    case rcPI_EON:
      // A new other-network PI clears that network's AF memos and labels, so they do not show the
      // previous station's data.
      setText("edPIEON", piText(v));
      setMemo("AFListEON", {});
      setMemo("AFMapped", {});
      setText("lbNumAFEON", "??");
      setText("lbAFMethodEON", "??");
      setText("lbAFTuneEON", "");
      return true;
    case rcPTY_EON:
      setText("edPTYEON", ptyText(v));
      return true;
    case rcTP_EON:
      setText("edTPEON", std::string(OnOffName(v)));
      return true;
    case rcTA_EON:
      setText("edTAEON", std::string(OnOffName(v)));
      return true;
    case rcPIN_EON:
      showPIN(v, "EON");
      return true;
    case rcLA_EON:
      // Bit 15, bit 14, bit 12 and the low twelve bits each fill their own field.
      setText("edLAEON", num((v >> 15) & 1));
      setText("edEG", num((v >> 14) & 1));
      setText("edILS", num((v >> 12) & 1));
      setText("edLSN", num(v & 0xFFF));
      return true;
    case rcPS_EON:
    case rcPS_EONComplete:
      showText(c, {"edPSEON"}, false);
      return true;
    case rcGroup14A:
      if (blocksOf(c.Bytes(), b)) showEONVariant(b);
      return true;
    default:
      return false;
  }
}

// Fast switching information (15B): TA, MS and the decoder information.
bool TRdsDisplayModel::showFastSwitching(const IDataChange& c) {
  switch (c.GetID()) {
    case rcTA_15:
      setText("edTA15", std::string(OnOffName(c.AsInteger())));
      return true;
    case rcMS_15:
      setText("edMS15", std::string(MusicSpeechName(c.AsInteger())));
      return true;
    case rcDI_15:
      // The fast switching page has no joined or second number field.
      showDI(c.Bytes(), "edDI15", nullptr, nullptr, "edDI15b", "msiDI15b");
      return true;
    default:
      return false;
  }
}

}  // namespace zk::rds
