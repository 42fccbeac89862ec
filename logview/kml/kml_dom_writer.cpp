// The DOM writer: the tree becomes elements of a QDomDocument, which then
// serialises (and escapes) itself, indented.
#include <QDomDocument>
#include <QIODevice>
#include <cmath>

#include "core/files.h"
#include "logview/kml/kml_model.h"

namespace zk::kml {

namespace {

// Converts UTF-8 bytes to a QString using the string's explicit length, so the conversion does not
// stop at an embedded null character.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Creates the element in the parent's own document and appends it as the parent's last child.
// QDomElement is a shared handle, so whatever the caller later adds to the returned value lands in
// the tree.
QDomElement child(QDomElement& parent, const QString& tag) {
  QDomElement e = parent.ownerDocument().createElement(tag);
  parent.appendChild(e);
  return e;
}

// Writes <tag>value</tag>. The text node is escaped when the document serialises, so callers pass
// raw text.
void textElement(QDomElement& parent, const char* tag, const QString& value) {
  QDomElement e = child(parent, QString::fromLatin1(tag));
  e.appendChild(parent.ownerDocument().createTextNode(value));
}

// Wraps the text in a CDATA section, so markup in descriptions and balloon text is written as it
// stands instead of being escaped.
void cdataElement(QDomElement& parent, const char* tag, const std::string& text) {
  QDomElement e = child(parent, QString::fromLatin1(tag));
  e.appendChild(parent.ownerDocument().createCDATASection(q(text)));
}

QDomElement concrete(QDomElement& parent, const std::string& tag) { return child(parent, q(tag)); }

// Each entry saves itself under e, in list order, with the same progress callback.
template <class List>
void addAll(QDomElement& e, const List& list, const TKMLProgress& progress) {
  for (const auto& o : list) o->SaveToXML(e, progress);
}


}  // namespace

// Here `parent` is the object's own element, made by its concrete class.
QDomElement TKMLObject::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  // The id and name attributes are written only when they are non-empty. The progress callback
  // fires here, before any child of the object is written, so callers see parents before their
  // children.
  if (!ID.empty()) parent.setAttribute(QStringLiteral("id"), q(ID));
  if (!name.empty()) parent.setAttribute(QStringLiteral("name"), q(name));
  if (progress) progress(this);
  return parent;
}

QDomElement TKMLSimpleField::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // The type attribute and the displayName child are each written only when non-empty.
  if (!fieldType.empty()) e.setAttribute(QStringLiteral("type"), q(fieldType));
  if (!displayName.empty()) cdataElement(e, "displayName", displayName);
  return e;
}

QDomElement TKMLSchema::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  addAll(e, FFields, progress);
  return e;
}

// Receives the element that IconStyle or LineStyle has already created, so it adds only the shared
// attributes, the color and the colorMode. Only cmRandom gives "random"; every other mode is
// written as "normal".
QDomElement TKMLColorStyle::SaveToXML(QDomElement& e, const TKMLProgress& progress) const {
  TKMLObject::SaveToXML(e, progress);
  textElement(e, "color", q(ColorToKML(Color, Alpha)));
  textElement(e, "colorMode",
              ColorMode == TColorMode::cmRandom ? QStringLiteral("random") : QStringLiteral("normal"));
  return e;
}

QDomElement TKMLIconStyle::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLColorStyle::SaveToXML(e, progress);
  // The scale is always written. The Icon/href pair appears only when Href is set.
  textElement(e, "scale", QString::number(Scale));
  if (!Href.empty()) {
    QDomElement icon = child(e, QStringLiteral("Icon"));
    textElement(icon, "href", q(Href));
  }
  return e;
}

QDomElement TKMLLineStyle::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLColorStyle::SaveToXML(e, progress);
  textElement(e, "width", QString::number(Width));
  return e;
}

QDomElement TKMLBalloonStyle::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // Each colour carries its own alpha. Only dmHide is written as "hide"; anything else becomes
  // "default".
  textElement(e, "bgColor", q(ColorToKML(bgColor, bgColorAlpha)));
  textElement(e, "textColor", q(ColorToKML(textColor, textColorAlpha)));
  textElement(e, "displayMode",
              DisplayMode == TDisplayMode::dmHide ? QStringLiteral("hide") : QStringLiteral("default"));
  if (!text.empty()) cdataElement(e, "text", text);
  return e;
}

QDomElement TKMLStyle::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // Sub-styles keep the fixed order Icon, Line, Balloon, and each is written only when present.
  if (IconStyle) IconStyle->SaveToXML(e, progress);
  if (LineStyle) LineStyle->SaveToXML(e, progress);
  if (BalloonStyle) BalloonStyle->SaveToXML(e, progress);
  return e;
}

QDomElement TKMLSimpleData::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // The value is a CDATA section placed directly inside the element, with no wrapping child.
  if (!text.empty()) e.appendChild(e.ownerDocument().createCDATASection(q(text)));
  return e;
}

QDomElement TKMLSchemaData::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // Written here too, so both writers describe the same tree.
  if (!schemaUrl.empty()) e.setAttribute(QStringLiteral("schemaUrl"), q(schemaUrl));
  addAll(e, FData, progress);
  return e;
}

QDomElement TKMLExtendedData::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  addAll(e, FSchemaData, progress);
  return e;
}

// Receives the element made by the concrete feature class. A negative Visibility or Open, or a
// TimeStamp of 0, means "not set", and nothing is written for it. Children follow this order:
// name, visibility, open, description, TimeStamp/when, styleUrl, Style, ExtendedData.
QDomElement TKMLFeature::SaveToXML(QDomElement& e, const TKMLProgress& progress) const {
  TKMLObject::SaveToXML(e, progress);
  if (!Name.empty()) textElement(e, "name", q(Name));
  if (Visibility >= 0) textElement(e, "visibility", QString::number(Visibility));
  if (Open >= 0) textElement(e, "open", QString::number(Open));
  if (!Description.empty()) cdataElement(e, "description", Description);
  if (TimeStamp != 0) {
    QDomElement ts = child(e, QStringLiteral("TimeStamp"));
    textElement(ts, "when", q(KMLTime(TimeStamp)));
  }
  if (!StyleURL.empty()) textElement(e, "styleUrl", q(StyleURL));
  if (Style) Style->SaveToXML(e, progress);
  if (ExtendedData) ExtendedData->SaveToXML(e, progress);
  return e;
}

QDomElement TKMLContainer::SaveToXML(QDomElement& e, const TKMLProgress& progress) const {
  // The feature's own fields come first, then the shared part, then the child features. For a
  // document this puts its styles and schemas ahead of the features.
  TKMLFeature::SaveToXML(e, progress);
  SaveSharedXML(e, progress);
  addAll(e, FFeatures, progress);
  return e;
}

void TKMLDocument::SaveSharedXML(QDomElement& e, const TKMLProgress& progress) const {
  // All styles are written before any schema.
  addAll(e, FStyles, progress);
  addAll(e, FSchemas, progress);
}

QDomElement TKMLDocument::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLContainer::SaveToXML(e, progress);
  return e;
}

QDomElement TKMLFolder::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLContainer::SaveToXML(e, progress);
  return e;
}

QDomElement TKMLMultiGeometry::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  addAll(e, FElements, progress);
  return e;
}

QDomElement TKMLPoint::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  // There are three cases. With longitude, latitude and altitude all set, altitudeMode is
  // relativeToGround and the coordinates read, for example, 12.5, 45 and 100 as "12.5,45,100".
  // With only longitude and latitude set, the coordinates are "12.5,45". Otherwise no coordinates
  // element is written, though extrude still is.
  if (KMLHasValue(LON) && KMLHasValue(LAT) && KMLHasValue(altitude)) {
    textElement(e, "altitudeMode", QStringLiteral("relativeToGround"));
    textElement(e, "coordinates", q(KMLCoord(LON) + "," + KMLCoord(LAT) + "," + KMLCoord(altitude)));
  } else if (KMLHasValue(LON) && KMLHasValue(LAT)) {
    textElement(e, "coordinates", q(KMLCoord(LON) + "," + KMLCoord(LAT)));
  }
  textElement(e, "extrude", QString::number(extrude));
  return e;
}

QDomElement TKMLLineString::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLObject::SaveToXML(e, progress);
  textElement(e, "tessellate", QString::number(Tessellate));
  // A point with either value missing is skipped. Each kept pair ends in a space, so (1,2) and
  // (3.25,4) give "1,2 3.25,4 ". The coordinates element is written even when empty.
  std::string coords;
  for (const auto& c : FCoords)
    if (KMLHasValue(c.LON) && KMLHasValue(c.LAT)) coords += KMLCoord(c.LON) + "," + KMLCoord(c.LAT) + " ";
  child(e, QStringLiteral("coordinates")).appendChild(e.ownerDocument().createTextNode(q(coords)));
  return e;
}

QDomElement TKMLPlaceMark::SaveToXML(QDomElement& parent, const TKMLProgress& progress) const {
  QDomElement e = concrete(parent, fTagName);
  TKMLFeature::SaveToXML(e, progress);
  // The geometry follows all of the feature's own children.
  if (Geometry) Geometry->SaveToXML(e, progress);
  return e;
}

void TKML::BuildXML(const TKMLProgress& progress) {
  // A fresh "kml" element on every save, so a second save holds each
  // document once.
  *FXML = QDomDocument();
  // The XML declaration goes first. The default namespace and the kml prefix are both bound to
  // kKMLNamespace.
  FXML->appendChild(FXML->createProcessingInstruction(QStringLiteral("xml"),
                                                      QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement root = FXML->createElement(QStringLiteral("kml"));
  root.setAttribute(QStringLiteral("xmlns"), QString::fromLatin1(kKMLNamespace));
  root.setAttribute(QStringLiteral("xmlns:gx"), QString::fromLatin1(kGxNamespace));
  root.setAttribute(QStringLiteral("xmlns:kml"), QString::fromLatin1(kKMLNamespace));
  root.setAttribute(QStringLiteral("xmlns:atom"), QString::fromLatin1(kAtomNamespace));
  FXML->appendChild(root);
  // Documents are saved in order under the root. The TKML object itself never reaches the progress
  // callback.
  for (const auto& d : FDocuments) d->SaveToXML(root, progress);
}

void TKML::SaveToStream(QIODevice& device, const TKMLProgress& progress) {
  BuildXML(progress);
  // The argument 1 indents each nesting level by one space.
  const QByteArray bytes = FXML->toByteArray(1);
  // A short write throws FileError carrying the device's error text. The device is left as it is,
  // possibly holding part of the document.
  if (device.write(bytes) != bytes.size())
    throw FileError("Cannot write the KML document: " + device.errorString().toStdString());
}

void TKML::SaveToFile(const std::string& fileName, const TKMLProgress& progress) {
  // Like SaveToStream, this rebuilds the tree on every call, so the progress callback fires again
  // on each save.
  BuildXML(progress);
  const QByteArray bytes = FXML->toByteArray(1);
  WriteFileDurably(fileName,
                   std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

}  // namespace zk::kml
