/*
 * Counts, looks up and adds the objects of the KML tree, and formats colours, numbers and times as
 * the text the writers put into KML. ChildCount gives each object 1 for itself plus the counts of
 * the children it owns, summed through the tree. The lists own their entries through unique_ptr.
 * The Add methods return a raw pointer that stays valid as long as the owner keeps that entry,
 * because growing the vector moves only the unique_ptr, not the object.
 */
#include "logview/kml/kml_model.h"

#include <QDomDocument>
#include <array>
#include <charconv>
#include <cstdio>

namespace zk::kml {

namespace {

template <class T>
T* at(const std::vector<std::unique_ptr<T>>& list, int index) {
  // A negative or past-the-end index gives null instead of throwing.
  return index >= 0 && index < int(list.size()) ? list[size_t(index)].get() : nullptr;
}

template <class List>
int sumOf(const List& list) {
  int n = 0;
  for (const auto& o : list) n += o->ChildCount();
  return n;
}

std::string fixed(double v, int decimals) {
  std::array<char, 400> buf;
  // to_chars in fixed notation does not depend on the locale, so the decimal mark is always '.'. A
  // failed conversion gives "0".
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "0";
  return std::string(buf.data(), r.ptr);
}

}  // namespace

int TKMLSchema::ChildCount() const { return 1 + sumOf(FFields); }
TKMLSimpleField* TKMLSchema::GetField(int index) const { return at(FFields, index); }

int TKMLStyle::ChildCount() const {
  // The count is 1 for the style itself plus the count of each sub-style that is present.
  return 1 + (IconStyle ? IconStyle->ChildCount() : 0) + (LineStyle ? LineStyle->ChildCount() : 0) +
         (BalloonStyle ? BalloonStyle->ChildCount() : 0);
}

int TKMLSchemaData::ChildCount() const { return 1 + sumOf(FData); }

TKMLSimpleData* TKMLSchemaData::AddSimpleData(const std::string& name, const std::string& text) {
  auto d = std::make_unique<TKMLSimpleData>();
  d->name = name;
  d->text = text;
  FData.push_back(std::move(d));
  return FData.back().get();
}

int TKMLExtendedData::ChildCount() const { return 1 + sumOf(FSchemaData); }

int TKMLFeature::ChildCount() const {
  return 1 + (Style ? Style->ChildCount() : 0) + (ExtendedData ? ExtendedData->ChildCount() : 0);
}

int TKMLContainer::ChildCount() const { return TKMLFeature::ChildCount() + sumOf(FFeatures); }
TKMLFeature* TKMLContainer::GetFeature(int index) const { return at(FFeatures, index); }

int TKMLDocument::ChildCount() const {
  return TKMLContainer::ChildCount() + sumOf(FStyles) + sumOf(FSchemas);
}

TKMLStyleSelector* TKMLDocument::AddStyle(std::unique_ptr<TKMLStyleSelector> style) {
  FStyles.push_back(std::move(style));
  return FStyles.back().get();
}

TKMLSchema* TKMLDocument::AddSchema(std::unique_ptr<TKMLSchema> schema) {
  FSchemas.push_back(std::move(schema));
  return FSchemas.back().get();
}

// Only styles and schemas are dropped; the features stay.
void TKMLDocument::Clear() {
  FStyles.clear();
  FSchemas.clear();
}

int TKMLMultiGeometry::ChildCount() const { return 1 + sumOf(FElements); }

int TKMLPlaceMark::ChildCount() const {
  return TKMLFeature::ChildCount() + (Geometry ? Geometry->ChildCount() : 0);
}

TKML::TKML() : TKMLObject("kml"), FXML(std::make_unique<QDomDocument>()) {}
TKML::~TKML() = default;

int TKML::ChildCount() const { return DocumentCount() + sumOf(FDocuments); }

TKMLDocument* TKML::AddDocument(const std::string& Name, const std::string& Description) {
  auto d = std::make_unique<TKMLDocument>();
  d->Name = Name;
  d->Description = Description;
  FDocuments.push_back(std::move(d));
  return FDocuments.back().get();
}

TKMLDocument* TKML::GetDocument(int index) const { return at(FDocuments, index); }

// Writes alpha first, then bits 16–23, 8–15 and 0–7 of color, each as two uppercase hex digits.
// For example, alpha 0xFF with color 0x0000FF gives "FF0000FF". The buffer holds the 8 digits plus
// the terminator.
std::string ColorToKML(TColor color, uint8_t alpha) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%.2X%.2X%.2X%.2X", unsigned(alpha), unsigned((color >> 16) & 0xFF),
                unsigned((color >> 8) & 0xFF), unsigned(color & 0xFF));
  return buf;
}

std::string TrimZeros(std::string text) {
  // Text without a '.' is returned unchanged, so the zeros of "100" are kept.
  if (text.find('.') == std::string::npos) return text;
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  // "12.5000000000" becomes "12.5", and "45.0000000000" loses its zeros and then the dot, becoming
  // "45".
  if (text.size() > 1 && text.back() == '.') text.pop_back();
  return text;
}

// KMLReal2 rounds to 2 decimals and KMLCoord to 10, and both then trim trailing zeros.
std::string KMLReal2(double v) { return TrimZeros(fixed(v, 2)); }
std::string KMLCoord(double v) { return TrimZeros(fixed(v, 10)); }

std::string KMLTime(DateTime value) {
  const DateTimeParts t = DecodeDateTime(value);
  char buf[32];
  // Each part is zero-padded to a fixed width, with whole seconds only. The "Z" suffix is written
  // without any conversion of the value here.
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2dT%.2d:%.2d:%.2dZ", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buf;
}

}  // namespace zk::kml
