/*
 * Keeps antenna profiles, each either a flat factor or a list of frequency/factor points, and a
 * manager that owns them, hands out IDs and reads and writes them as one binary stream.
 * CalcRFStrength reads a profile's points by exact match or by straight-line interpolation. The
 * CSV part writes a profile's points as text and reads such text back into a new profile added to
 * a manager. Points and profiles are owned through unique_ptr, so the pointers handed out stay
 * valid through sorting and swapping until the item is removed or the list is cleared.
 */
#include "data/settings/antenna.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "core/byte_reader.h"
#include "core/files.h"
#include "core/locale_format.h"
#include "core/utf16.h"
#include "data/settings/value_text.h"

namespace zk {

// ---- TAntenna ----

TAntenna::TAntenna(int32_t id) : Name("Antenna Profile " + std::to_string(id)), id_(id) {}

// Only the points go; the name, ID and flat settings stay.
void TAntenna::Clear() { points_.clear(); }

TFactorPoint* TAntenna::GetFactorPoint(int index) const {
  return index >= 0 && index < PointCount() ? points_[size_t(index)].get() : nullptr;
}

TFactorPoint* TAntenna::GetFactorPointF(int32_t freq) const {
  for (const auto& p : points_)
    if (p->Freq == freq) return p.get();
  return nullptr;
}

// The returned pointer stays valid after the sort, which moves only the owning pointers.
TFactorPoint* TAntenna::AddPoint(int32_t freq, int32_t factor) {
  points_.push_back(std::make_unique<TFactorPoint>(TFactorPoint{freq, factor}));
  TFactorPoint* p = points_.back().get();
  SortPointsByFreq();
  return p;
}

// A stable sort, so points with equal frequencies keep the order they were added in.
void TAntenna::AddPoints(const std::vector<TFactorPoint>& points) {
  points_.reserve(points_.size() + points.size());
  for (const TFactorPoint& p : points) points_.push_back(std::make_unique<TFactorPoint>(p));
  SortPointsByFreq();
}

void TAntenna::RemovePoint(const TFactorPoint* point) {
  std::erase_if(points_, [&](const auto& p) { return p.get() == point; });
}

void TAntenna::SortPointsByFreq() {
  std::stable_sort(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a->Freq < b->Freq; });
}

// The copy takes the source's ID too, so two profiles can then share one ID.
void TAntenna::Assign(const TAntenna* source) {
  Clear();
  if (!source || source == this) return;
  id_ = source->id_;
  Name = source->Name;
  isFlat = source->isFlat;
  FlatFactor = source->FlatFactor;
  std::vector<TFactorPoint> copy;
  copy.reserve(source->points_.size());
  for (const auto& p : source->points_) copy.push_back(*p);
  AddPoints(copy);
}

// Factors are stored in thousandths, but FlatFactor is returned as it is. Between points the line
// through the two neighbours is used; outside the range the first two or last two points extend
// it. This relies on points_ being ordered by Freq.
double TAntenna::CalcRFStrength(int32_t freq) const {
  if (isFlat) return FlatFactor;
  if (points_.empty()) return 0.0;
  if (const TFactorPoint* exact = GetFactorPointF(freq)) return exact->Factor / 1000.0;
  if (points_.size() == 1) return points_[0]->Factor / 1000.0;
  size_t i = 0;
  while (i < points_.size() && points_[i]->Freq <= freq) ++i;
  if (i == 0) i = 1;
  if (i == points_.size()) i = points_.size() - 1;
  const double f1 = points_[i - 1]->Freq, a1 = points_[i - 1]->Factor;
  const double f2 = points_[i]->Freq, a2 = points_[i]->Factor;
  // Equal neighbouring frequencies give a flat line at the later point's factor.
  const double s = f1 == f2 ? 0.0 : (a1 - a2) / (f1 - f2);
  // Points (88000, 1000) and (108000, 3000) at 98000: s = 0.1, so (9800 - 7800) / 1000 = 2.0.
  return (s * freq + (a2 - s * f2)) / 1000.0;
}

// Layout, all little-endian: the ID, the name length in bytes, the name's UTF-16 units, a flag
// byte, FlatFactor as a double, the point count, then each point's frequency and factor.
void TAntenna::SaveToStream(ByteWriter& w) const {
  const std::u16string name = Utf8ToUtf16(Name);
  w.le<int32_t>(id_);
  w.le<int32_t>(int32_t(name.size() * 2));
  for (char16_t c : name) w.le<uint16_t>(uint16_t(c));
  w.le<uint8_t>(isFlat ? 1 : 0);
  w.le<double>(FlatFactor);
  w.le<int32_t>(int32_t(points_.size()));
  for (const auto& p : points_) w.le<int32_t>(p->Freq).le<int32_t>(p->Factor);
}

void TAntenna::LoadFromStream(ByteReader& r) {
  // Everything is read into locals first, so a profile that ends early
  // leaves this one as it was.
  const int32_t id = r.le<int32_t>("profile ID");
  const int32_t nameBytes = r.le<int32_t>("profile name length");
  // The name must be made of whole UTF-16 units.
  if (nameBytes < 0 || nameBytes % 2 != 0)
    throw ByteReaderError("profile name length " + std::to_string(nameBytes) + " at offset " +
                          std::to_string(r.position() - 4) + " is not an even byte count");
  std::u16string name;
  if (nameBytes > 0) {
    const auto raw = r.bytes(size_t(nameBytes), "profile name");
    name.resize(raw.size() / 2);
    for (size_t i = 0; i < name.size(); ++i) name[i] = char16_t(readLE<uint16_t>(raw.data() + 2 * i));
  }
  const bool flat = r.u8("profile flag") != 0;
  const double flatFactor = r.le<double>("flat factor");
  const int32_t count = r.le<int32_t>("point count");
  // Each point takes 8 bytes, so a count that the rest of the stream cannot hold is refused before
  // anything is reserved.
  if (count < 0 || size_t(count) > r.remaining() / 8)
    throw ByteReaderError("point count " + std::to_string(count) + " at offset " + std::to_string(r.position() - 4) +
                          " exceeds the " + std::to_string(r.remaining()) + " bytes left");
  std::vector<std::unique_ptr<TFactorPoint>> points;
  points.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    auto p = std::make_unique<TFactorPoint>();
    p->Freq = r.le<int32_t>("point frequency");
    p->Factor = r.le<int32_t>("point factor");
    points.push_back(std::move(p));
  }
  id_ = id;
  if (nameBytes > 0) Name = Utf16ToUtf8(name);  // an empty stored name keeps the default
  isFlat = flat;
  FlatFactor = flatFactor;
  points_ = std::move(points);  // as stored, not re-sorted
}

// ---- TAntennaManager ----

void TAntennaManager::Clear() {
  antennas_.clear();
  // IDs start over from 1 once no profile is left.
  AntennaEnum = 1;
}

int32_t TAntennaManager::smallestFreeID() const {
  int32_t id = 1;
  while (GetAntennaByID(id)) ++id;  // at most Count() IDs are taken
  return id;
}

TAntenna* TAntennaManager::AddAntenna() {
  // The new profile takes AntennaEnum as its ID and its default name.
  antennas_.push_back(std::make_unique<TAntenna>(AntennaEnum));
  // The last positive ID has no successor: start over at the first free one.
  AntennaEnum = AntennaEnum == std::numeric_limits<int32_t>::max() ? smallestFreeID() : AntennaEnum + 1;
  return antennas_.back().get();
}

void TAntennaManager::RemoveAntenna(TAntenna* antenna) {
  std::erase_if(antennas_, [&](const auto& a) { return a.get() == antenna; });
}

// Swaps only list positions, and only when both profiles are in this manager.
void TAntennaManager::Exchange(TAntenna* a, TAntenna* b) {
  if (a == b) return;
  auto find = [&](TAntenna* x) {
    return std::find_if(antennas_.begin(), antennas_.end(), [&](const auto& p) { return p.get() == x; });
  };
  const auto ia = find(a), ib = find(b);
  if (ia != antennas_.end() && ib != antennas_.end()) std::iter_swap(ia, ib);
}

TAntenna* TAntennaManager::GetAntenna(int index) const {
  return index >= 0 && index < Count() ? antennas_[size_t(index)].get() : nullptr;
}

TAntenna* TAntennaManager::GetAntennaByID(int32_t id) const {
  for (const auto& a : antennas_)
    if (a->ID() == id) return a.get();
  return nullptr;
}

void TAntennaManager::Assign(const TAntennaManager* source) {
  if (source == this) return;
  Clear();
  if (!source) return;
  AntennaEnum = source->AntennaEnum;
  // AddAntenna gives each copy an ID that Assign then overwrites with the source's, but it still
  // advances AntennaEnum: copying 3 profiles leaves it 3 above the source's.
  for (const auto& a : source->antennas_) AddAntenna()->Assign(a.get());
}

// The stream holds the next ID, the profile count, then each profile in list order as
// TAntenna::SaveToStream writes it.
std::vector<uint8_t> TAntennaManager::SaveToStream() const {
  ByteWriter w;
  w.le<int32_t>(AntennaEnum).le<int32_t>(int32_t(antennas_.size()));
  for (const auto& a : antennas_) a->SaveToStream(w);
  return w.take();
}

TAntennaLoadResult TAntennaManager::LoadFromStream(std::span<const uint8_t> bytes) {
  Clear();
  TAntennaLoadResult result;
  ByteReader r(bytes);
  int64_t next = 1;
  // A profile joins the list only once it is read whole, so one cut off midway is dropped while
  // the ones before it stay.
  try {
    next = r.le<int32_t>("next profile ID");
    const int32_t count = r.le<int32_t>("profile count");
    if (count < 0) throw ByteReaderError("negative profile count " + std::to_string(count));
    for (int32_t i = 0; i < count; ++i) {
      // The ID a profile is created with only names it when its stored name is empty.
      auto a = std::make_unique<TAntenna>(int32_t(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
      a->LoadFromStream(r);
      antennas_.push_back(std::move(a));
      ++next;
      ++result.profilesRead;
    }
  } catch (const ByteReaderError& e) {
    result.complete = false;
    result.error = "antenna profiles: " + std::string(e.what()) + "; " + std::to_string(result.profilesRead) +
                   " complete profile(s) kept";
  }
  // A new profile must never take an ID that is in use, nor 0 ("none").
  next = std::max<int64_t>(next, 1);
  for (const auto& a : antennas_) next = std::max<int64_t>(next, int64_t(a->ID()) + 1);
  // A stored next ID of 5 with profiles 3 and 9 gives 10.
  AntennaEnum = next <= std::numeric_limits<int32_t>::max() ? int32_t(next) : smallestFreeID();
  return result;
}

// ---- CSV ----

namespace {

constexpr size_t kMaxCsvBytes = 16u << 20;  // far beyond any real factor table

// The decimal code, padded to at least two digits: ';' gives "59", 7 gives "07".
std::string code2(int code) {
  std::string s = std::to_string(code);
  return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

// Splits the content into lines at CR LF, LF or CR.
std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' || s[i] == '\n') {
      lines.push_back(s.substr(start, i - start));
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // No empty line is added after a final line break: "a\r\n\r\nb\n" gives "a", "", "b".
  if (start < s.size()) lines.push_back(s.substr(start));
  return lines;
}

// Always yields at least one part: "a::b" gives "a", "", "b", and "" gives one empty part.
std::vector<std::string_view> splitAt(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// Control codes and space count as blanks; 0 does not.
bool isBlank(char c) { return c > 0 && c <= ' '; }

// The fields of one line as a delimited text list reads them: fields end at
// the delimiter or at a blank outside double quotes; inside quotes a doubled
// quote stands for one.
std::vector<std::string> delimitedFields(std::string_view s, char delimiter) {
  std::vector<std::string> fields;
  size_t p = 0;
  const size_t n = s.size();
  while (p < n && isBlank(s[p])) ++p;
  while (p < n) {
    std::string field;
    if (s[p] == '"') {
      ++p;
      // A quote that is never closed takes the rest of the line.
      while (p < n) {
        if (s[p] == '"') {
          if (p + 1 < n && s[p + 1] == '"') {
            field += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field += s[p++];
      }
      // Text after the closing quote up to the next separator belongs to no field.
      while (p < n && !isBlank(s[p]) && s[p] != delimiter) ++p;
    } else {
      const size_t start = p;
      while (p < n && !isBlank(s[p]) && s[p] != delimiter) ++p;
      field.assign(s.substr(start, p - start));
    }
    fields.push_back(std::move(field));
    while (p < n && isBlank(s[p])) ++p;
    if (p < n && s[p] == delimiter) {
      // A delimiter ending the line adds an empty last field: "1;2;" gives three fields.
      if (p + 1 == n) fields.emplace_back();
      ++p;
      while (p < n && isBlank(s[p])) ++p;
    }
  }
  return fields;
}

// value x 1000 to the nearest whole unit; false when it does not fit.
bool thousandths(double value, int32_t& out) {
  const double scaled = std::round(value * 1000.0);
  // Checked before llround so that a value out of int32 range, or NaN, fails instead of
  // overflowing: 98.5 gives 98500.
  if (!(scaled >= std::numeric_limits<int32_t>::min() && scaled <= std::numeric_limits<int32_t>::max()))
    return false;
  out = int32_t(std::llround(value * 1000.0));
  return true;
}

// Only codes 1 to 255 count; anything else, like "0" or "x", gives def.
int codeOr(std::string_view text, int def) {
  int32_t v;
  return TryTextToInt(text, v) && v >= 1 && v <= 255 ? v : def;
}

}  // namespace

// The first line is "R00:59:<separator code>", then a heading; each point follows as MHz with two
// decimals and the factor with three, joined by ';': (98500, 2500) becomes "98.50;2.500" with '.'.
std::string ExportAntennaCSV(const TAntenna& antenna, char decimalSeparator) {
  const NumberLocale loc{std::string(1, decimalSeparator)};
  std::string out = "R00:" + code2(';') + ":" + code2(static_cast<unsigned char>(decimalSeparator)) + "\r\n";
  out += "FREQ,FACTOR\r\n";
  for (int i = 0; i < antenna.PointCount(); ++i) {
    const TFactorPoint* p = antenna.GetFactorPoint(i);
    out += formatFixed(p->Freq / 1000.0, 2, loc) + ";" + formatFixed(p->Factor / 1000.0, 3, loc) + "\r\n";
  }
  return out;
}

TAntennaImportResult ImportAntennaCSV(TAntennaManager& manager, std::string_view fileName, std::string_view content) {
  TAntennaImportResult result;
  // A UTF-8 byte order mark is skipped.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  const auto lines = splitLines(content);
  char delimiter = ' ', separator = '.';
  bool headerOk = false;
  if (!lines.empty()) {
    const auto parts = splitAt(lines[0], ':');
    int32_t version = -1;
    // The first line needs exactly three ':' parts, the first being any one character followed by
    // a whole number of at least 0, as in "R00"; unusable codes fall back to a blank and '.'.
    if (parts.size() == 3 && !parts[0].empty() && TryTextToInt(parts[0].substr(1), version) && version >= 0) {
      headerOk = true;
      delimiter = char(codeOr(parts[1], 32));
      separator = char(codeOr(parts[2], 46));
    }
  }
  if (!headerOk) {
    result.error = kIncompatibleFileFormat;
    return result;
  }
  // The profile is added before any point is read, so a file without valid lines still yields an
  // empty profile.
  TAntenna* a = manager.AddAntenna();
  a->Name = std::string(fileName) + " [" + std::to_string(a->ID()) + "]";
  a->isFlat = false;
  std::vector<TFactorPoint> points;
  // The second line is the heading and is skipped; lines without exactly two numbers that fit are
  // dropped without notice.
  for (size_t i = 2; i < lines.size(); ++i) {
    const auto fields = delimitedFields(lines[i], delimiter);
    double mhz, db;
    int32_t freq, factor;
    if (fields.size() == 2 && TryTextToFloat(fields[0], separator, mhz) && TryTextToFloat(fields[1], separator, db) &&
        thousandths(mhz, freq) && thousandths(db, factor))
      points.push_back({freq, factor});
  }
  a->AddPoints(points);
  result.antenna = a;
  return result;
}

TAntennaImportResult ImportAntennaCSVFile(TAntennaManager& manager, const std::string& path) {
  std::vector<uint8_t> bytes;
  try {
    // Read failures come back as the error text, with no profile added.
    bytes = ReadWholeFile(path, kMaxCsvBytes);
  } catch (const FileError& e) {
    return {nullptr, e.what()};
  }
  // The profile is named after the file name without its directory.
  const std::string name = std::filesystem::path(path).filename().string();
  return ImportAntennaCSV(manager, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Write failures come back as false with the error text.
TAntennaExportResult ExportAntennaCSVFile(const TAntenna& antenna, const std::string& path, char decimalSeparator) {
  const std::string text = ExportAntennaCSV(antenna, decimalSeparator);
  try {
    WriteFileDurably(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  } catch (const FileError& e) {
    return {false, e.what()};
  }
  return {true, {}};
}

}  // namespace zk
