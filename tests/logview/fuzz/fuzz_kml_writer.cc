// Any bytes as the texts of a KML tree (names, descriptions, ids, styles,
// schema fields): the streaming writer's output must always be well-formed
// XML that a reader takes to its end.
#include <QByteArray>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "logview/kml/kml_model.h"

namespace {

// Cuts the input into texts at 0xFE bytes.
struct Texts {
  // The read position moves past each text and its 0xFE separator.
  const uint8_t* p;
  const uint8_t* end;
  // Returns the bytes up to the next 0xFE or the end, then steps over the separator. Two
  // separators in a row give an empty text, and once the input is used up every call returns an
  // empty text.
  std::string next() {
    const uint8_t* start = p;
    while (p < end && *p != 0xFE) ++p;
    std::string s(reinterpret_cast<const char*>(start), size_t(p - start));
    if (p < end) ++p;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zk::kml;
  Texts t{data, data + size};
  TKML root;
  root.ID = t.next();
  TKMLDocument* doc = root.AddDocument(t.next(), t.next());
  doc->StyleURL = t.next();
  auto style = std::make_unique<TKMLStyle>();
  style->ID = t.next();
  style->name = t.next();
  style->IconStyle = std::make_unique<TKMLIconStyle>();
  style->IconStyle->Href = t.next();
  style->BalloonStyle = std::make_unique<TKMLBalloonStyle>();
  style->BalloonStyle->text = t.next();
  doc->AddStyle(std::move(style));
  auto schema = std::make_unique<TKMLSchema>();
  schema->name = t.next();
  auto field = std::make_unique<TKMLSimpleField>();
  field->fieldType = t.next();
  field->displayName = t.next();
  schema->AddField(std::move(field));
  doc->AddSchema(std::move(schema));
  // Each round adds a folder holding one placemark with schema data. The first next call always
  // advances while input remains, so the loop ends.
  while (t.p < t.end) {
    TKMLFolder* f = doc->AddFeature(std::make_unique<TKMLFolder>());
    f->Name = t.next();
    f->Description = t.next();
    TKMLPlaceMark* pm = f->AddFeature(std::make_unique<TKMLPlaceMark>());
    pm->ID = t.next();
    pm->Name = t.next();
    pm->Description = t.next();
    pm->ExtendedData = std::make_unique<TKMLExtendedData>();
    auto sd = std::make_unique<TKMLSchemaData>();
    sd->schemaUrl = t.next();
    sd->AddSimpleData(t.next(), t.next());
    pm->ExtendedData->AddSchemaData(std::move(sd));
  }
  // The whole tree is written to a string and read back to its end. Any XML error aborts, so the
  // fuzzer records the input as a failure.
  TKMLStringSink sink;
  root.SaveToStreamDW(sink);
  QXmlStreamReader reader(QByteArray::fromStdString(sink.text));
  while (!reader.atEnd()) reader.readNext();
  if (reader.hasError()) {
    std::fprintf(stderr, "ill-formed output: %s\n", reader.errorString().toUtf8().constData());
    std::abort();
  }
  return 0;
}
