#pragma once
// The KML 2.2 elements the drive-test export writes, as an owning tree: a
// root holds documents; a document holds features (folders and placemarks),
// shared styles and schemas; a placemark holds one geometry. Every object
// can write itself with everything below it, either straight into a byte
// sink (the streaming writer, kml_stream_writer.cpp) or into a QDomDocument
// (the DOM writer, kml_dom_writer.cpp). A tree is built, written and freed
// on one thread.
//
// Texts are UTF-8; an empty text means "not set" and is not written.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/colors.h"
#include "core/datetime.h"

class QDomElement;
class QDomDocument;
class QIODevice;

namespace zk::kml {

class TKMLObject;

// Called once for every object whose writing has just begun.
using TKMLProgress = std::function<void(const TKMLObject*)>;

// Where the streaming writer puts its bytes; every piece is one Write.
class IKMLSink {
 public:
  virtual ~IKMLSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Collects the output in memory.
class TKMLStringSink final : public IKMLSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

enum class TColorMode { cmNormal, cmRandom };
enum class TDisplayMode { dmDefault, dmHide };

inline constexpr double kKMLNotSet = std::numeric_limits<double>::quiet_NaN();

class TKMLObject {
 public:
  TKMLObject() = default;
  virtual ~TKMLObject() = default;
  TKMLObject(const TKMLObject&) = delete;
  TKMLObject& operator=(const TKMLObject&) = delete;

  // The objects writing this one visits, itself included: the number of
  // progress calls it makes.
  virtual int ChildCount() const { return 1; }
  // Streaming writer: this object and everything below it. A concrete class
  // begins its own start tag and ignores openTag; a base class finishes the
  // start tag its concrete class began.
  virtual void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const;
  // DOM writer: appends this object's element to parent and returns it.
  virtual QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const;

  const std::string& TagName() const { return fTagName; }

  std::string ID;
  std::string name;  // the attribute "name" (of schemas, fields and simple data)

 protected:
  explicit TKMLObject(std::string tag) : fTagName(std::move(tag)) {}
  std::string fTagName;
};

class TKMLSimpleField final : public TKMLObject {
 public:
  TKMLSimpleField() : TKMLObject("SimpleField") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  std::string fieldType = "string";
  std::string displayName;
};

class TKMLSchema final : public TKMLObject {
 public:
  TKMLSchema() : TKMLObject("Schema") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  void AddField(std::unique_ptr<TKMLSimpleField> field) { FFields.push_back(std::move(field)); }
  // Null outside 0..FieldCount-1.
  TKMLSimpleField* GetField(int index) const;
  int FieldCount() const { return int(FFields.size()); }
  void Clear() { FFields.clear(); }

 private:
  std::vector<std::unique_ptr<TKMLSimpleField>> FFields;
};

// The declared type of style slots; writes nothing of its own.
class TKMLStyleSelector : public TKMLObject {
 protected:
  using TKMLObject::TKMLObject;
};

// Colour and colour mode of icon and line styles.
class TKMLColorStyle : public TKMLObject {
 public:
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  TColor Color = clWhite;  // $00BBGGRR; the top byte is dropped when written
  uint8_t Alpha = 255;
  TColorMode ColorMode = TColorMode::cmNormal;

 protected:
  using TKMLObject::TKMLObject;
};

class TKMLIconStyle final : public TKMLColorStyle {
 public:
  TKMLIconStyle() : TKMLColorStyle("IconStyle") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  double Scale = 1.0;
  double Heading = 0;  // kept, never written
  std::string Href;
};

class TKMLLineStyle final : public TKMLColorStyle {
 public:
  TKMLLineStyle() : TKMLColorStyle("LineStyle") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  double Width = 1.0;
};

class TKMLBalloonStyle final : public TKMLObject {
 public:
  TKMLBalloonStyle() : TKMLObject("BalloonStyle") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  TColor bgColor = clWhite;
  uint8_t bgColorAlpha = 255;
  TColor textColor = clBlack;
  uint8_t textColorAlpha = 255;
  std::string text;
  TDisplayMode DisplayMode = TDisplayMode::dmDefault;
};

class TKMLStyle final : public TKMLStyleSelector {
 public:
  TKMLStyle() : TKMLStyleSelector("Style") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  // Owned; assigning frees the one replaced.
  std::unique_ptr<TKMLIconStyle> IconStyle;
  std::unique_ptr<TKMLLineStyle> LineStyle;
  std::unique_ptr<TKMLBalloonStyle> BalloonStyle;
};

class TKMLSimpleData final : public TKMLObject {
 public:
  TKMLSimpleData() : TKMLObject("SimpleData") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  std::string text;
};

class TKMLSchemaData final : public TKMLObject {
 public:
  TKMLSchemaData() : TKMLObject("SchemaData") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  void AddSimpleData(std::unique_ptr<TKMLSimpleData> data) { FData.push_back(std::move(data)); }
  TKMLSimpleData* AddSimpleData(const std::string& name, const std::string& text);
  const std::vector<std::unique_ptr<TKMLSimpleData>>& Data() const { return FData; }
  void Clear() { FData.clear(); }
  std::string schemaUrl;

 private:
  std::vector<std::unique_ptr<TKMLSimpleData>> FData;
};

class TKMLExtendedData final : public TKMLObject {
 public:
  TKMLExtendedData() : TKMLObject("ExtendedData") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  void AddSchemaData(std::unique_ptr<TKMLSchemaData> data) { FSchemaData.push_back(std::move(data)); }
  const std::vector<std::unique_ptr<TKMLSchemaData>>& SchemaData() const { return FSchemaData; }
  void Clear() { FSchemaData.clear(); }

 private:
  std::vector<std::unique_ptr<TKMLSchemaData>> FSchemaData;
};

// Name, visibility, description and styling shared by documents, folders
// and placemarks.
class TKMLFeature : public TKMLObject {
 public:
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;

  std::string Name;
  int32_t Open = -1;        // below 0: not written
  int32_t Visibility = -1;  // below 0: not written
  std::string Description;  // HTML; written as CDATA
  std::string StyleURL;
  std::unique_ptr<TKMLStyleSelector> Style;
  DateTime TimeStamp = 0;  // 0: not written; written unchanged with "Z"
  std::unique_ptr<TKMLExtendedData> ExtendedData;

 protected:
  using TKMLObject::TKMLObject;
};

class TKMLContainer : public TKMLFeature {
 public:
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  // Appends the feature (owned) and returns it.
  template <class F>
  F* AddFeature(std::unique_ptr<F> feature) {
    F* raw = feature.get();
    FFeatures.push_back(std::move(feature));
    return raw;
  }
  // Null outside 0..FeatureCount-1.
  TKMLFeature* GetFeature(int index) const;
  int FeatureCount() const { return int(FFeatures.size()); }
  // Frees the features only.
  void Clear() { FFeatures.clear(); }

 protected:
  using TKMLFeature::TKMLFeature;
  // What a container writes between its own elements and its features (a
  // document's shared styles and schemas, which KML wants before them).
  virtual void SaveSharedDW(IKMLSink&, const TKMLProgress&) const {}
  virtual void SaveSharedXML(QDomElement&, const TKMLProgress&) const {}

 private:
  std::vector<std::unique_ptr<TKMLFeature>> FFeatures;
};

class TKMLDocument final : public TKMLContainer {
 public:
  TKMLDocument() : TKMLContainer("Document") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  TKMLStyleSelector* AddStyle(std::unique_ptr<TKMLStyleSelector> style);
  TKMLSchema* AddSchema(std::unique_ptr<TKMLSchema> schema);
  int StyleCount() const { return int(FStyles.size()); }
  int SchemaCount() const { return int(FSchemas.size()); }
  // Frees the styles and schemas; the features stay (TKMLContainer::Clear).
  void Clear();

 protected:
  void SaveSharedDW(IKMLSink& sink, const TKMLProgress& progress) const override;
  void SaveSharedXML(QDomElement& e, const TKMLProgress& progress) const override;

 private:
  std::vector<std::unique_ptr<TKMLStyleSelector>> FStyles;
  std::vector<std::unique_ptr<TKMLSchema>> FSchemas;
};

class TKMLFolder final : public TKMLContainer {
 public:
  TKMLFolder() : TKMLContainer("Folder") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
};

// The declared type of geometry slots; writes nothing of its own.
class TKMLGeometry : public TKMLObject {
 protected:
  using TKMLObject::TKMLObject;
};

class TKMLMultiGeometry final : public TKMLGeometry {
 public:
  TKMLMultiGeometry() : TKMLGeometry("MultiGeometry") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  template <class G>
  G* AddGeometry(std::unique_ptr<G> element) {
    G* raw = element.get();
    FElements.push_back(std::move(element));
    return raw;
  }
  int GeometryCount() const { return int(FElements.size()); }
  void Clear() { FElements.clear(); }

 private:
  std::vector<std::unique_ptr<TKMLGeometry>> FElements;
};

class TKMLPoint final : public TKMLGeometry {
 public:
  TKMLPoint() : TKMLGeometry("Point") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  double LON = kKMLNotSet, LAT = kKMLNotSet, altitude = kKMLNotSet;  // NaN: not set
  int32_t extrude = 0;
};

struct TKMLCoord {
  double LON = kKMLNotSet;
  double LAT = kKMLNotSet;
};

class TKMLLineString final : public TKMLGeometry {
 public:
  TKMLLineString() : TKMLGeometry("LineString") {}
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  void AddCoord(double LON, double LAT) { FCoords.push_back({LON, LAT}); }
  const std::vector<TKMLCoord>& Coords() const { return FCoords; }
  void Clear() { FCoords.clear(); }
  int32_t Tessellate = 1;

 private:
  std::vector<TKMLCoord> FCoords;
};

class TKMLPlaceMark final : public TKMLFeature {
 public:
  TKMLPlaceMark() : TKMLFeature("Placemark") {}
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;
  QDomElement SaveToXML(QDomElement& parent, const TKMLProgress& progress) const override;
  std::unique_ptr<TKMLGeometry> Geometry;
};

// The root element "kml" with its namespace declarations.
class TKML final : public TKMLObject {
 public:
  TKML();
  ~TKML() override;
  // The documents plus the objects below them (not 1 plus the sum).
  int ChildCount() const override;
  void SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const override;

  TKMLDocument* AddDocument(const std::string& Name, const std::string& Description);
  // Null outside 0..DocumentCount-1.
  TKMLDocument* GetDocument(int index) const;
  int DocumentCount() const { return int(FDocuments.size()); }
  void Clear() { FDocuments.clear(); }

  // Streaming writer: the declaration and the whole tree.
  void SaveToStreamDW(IKMLSink& sink, const TKMLProgress& progress = {}) const;
  // The same into a file, through a temporary name moved into place once
  // complete; an existing file is replaced. Throws zk::FileError.
  void SaveToFileDW(const std::string& fileName, const TKMLProgress& progress = {}) const;

  // DOM writer. Each save starts from an empty "kml" element.
  void SaveToStream(QIODevice& device, const TKMLProgress& progress = {});
  void SaveToFile(const std::string& fileName, const TKMLProgress& progress = {});
  // The XML document the DOM writer fills.
  const QDomDocument& XML() const { return *FXML; }

 private:
  void BuildXML(const TKMLProgress& progress);

  std::unique_ptr<QDomDocument> FXML;
  std::vector<std::unique_ptr<TKMLDocument>> FDocuments;
};

inline constexpr const char* kKMLNamespace = "http://www.opengis.net/kml/2.2";
inline constexpr const char* kGxNamespace = "http://www.google.com/kml/ext/2.2";
inline constexpr const char* kAtomNamespace = "http://www.w3.org/2005/Atom";

// The value texts the writers share.
// aabbggrr, uppercase; the colour's top byte is dropped.
std::string ColorToKML(TColor color, uint8_t alpha);
// Drops trailing "0"s and then a trailing "."; a text of zeros keeps its
// first character.
std::string TrimZeros(std::string text);
// "%.2f" trimmed (scale, width) and "%.10f" trimmed (coordinates), always
// with "." as the separator.
std::string KMLReal2(double v);
std::string KMLCoord(double v);
// Whether a coordinate or altitude has a value (a missing one is NaN).
inline bool KMLHasValue(double v) { return !std::isnan(v); }
// yyyy-mm-ddThh:nn:ssZ of the value as it is, milliseconds dropped.
std::string KMLTime(DateTime value);

}  // namespace zk::kml
