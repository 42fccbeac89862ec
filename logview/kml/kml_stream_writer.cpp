// The streaming writer: every start tag, element and end tag is formatted
// and handed to the sink on its own, with nothing between tags. The only
// line breaks are the CR LF pairs around CDATA texts.
#include <cmath>

#include "core/files.h"
#include "logview/kml/kml_model.h"
#include "logview/kml/kml_text.h"

namespace zk::kml {

namespace {

void put(IKMLSink& s, std::string_view text) {
  if (!text.empty()) s.Write(text);
}

std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + EscapeAttribute(value) + "\"";
}

// A simple element whose value is already safe text.
void element(IKMLSink& s, const char* tag, std::string_view value) {
  put(s, std::string("<") + tag + ">" + std::string(value) + "</" + tag + ">");
}

void textElement(IKMLSink& s, const char* tag, const std::string& text) { element(s, tag, EscapeText(text)); }

void intElement(IKMLSink& s, const char* tag, int32_t v) { element(s, tag, std::to_string(v)); }

void cdataElement(IKMLSink& s, const char* tag, const std::string& text) {
  element(s, tag, "\r\n<![CDATA[" + CDataContent(text) + "\r\n]]>");
}

void endTag(IKMLSink& s, const std::string& tag) { put(s, "</" + tag + ">"); }

template <class List>
void writeAll(IKMLSink& s, const List& list, const TKMLProgress& progress) {
  for (const auto& o : list) o->SaveToXMLDW(s, {}, progress);
}

const char* colorModeText(TColorMode m) { return m == TColorMode::cmRandom ? "random" : "normal"; }


}  // namespace

void TKMLObject::SaveToXMLDW(IKMLSink& sink, const std::string& openTag, const TKMLProgress& progress) const {
  std::string tag = openTag;
  if (!ID.empty()) tag += attribute("id", ID);
  if (!name.empty()) tag += attribute("name", name);
  tag += ">";
  put(sink, tag);
  if (progress) progress(this);
}

void TKMLSimpleField::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  std::string open = "<" + fTagName;
  if (!fieldType.empty()) open += attribute("type", fieldType);
  TKMLObject::SaveToXMLDW(sink, open, progress);
  if (!displayName.empty()) cdataElement(sink, "displayName", displayName);
  endTag(sink, fTagName);
}

void TKMLSchema::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  writeAll(sink, FFields, progress);
  endTag(sink, fTagName);
}

void TKMLColorStyle::SaveToXMLDW(IKMLSink& sink, const std::string& openTag,
                                 const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, openTag, progress);
  element(sink, "color", ColorToKML(Color, Alpha));
  element(sink, "colorMode", colorModeText(ColorMode));
}

void TKMLIconStyle::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLColorStyle::SaveToXMLDW(sink, "<" + fTagName, progress);
  element(sink, "scale", KMLReal2(Scale));
  if (!Href.empty()) {
    put(sink, "<Icon>");
    textElement(sink, "href", Href);
    put(sink, "</Icon>");
  }
  endTag(sink, fTagName);
}

void TKMLLineStyle::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLColorStyle::SaveToXMLDW(sink, "<" + fTagName, progress);
  element(sink, "width", KMLReal2(Width));
  endTag(sink, fTagName);
}

void TKMLBalloonStyle::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  element(sink, "bgColor", ColorToKML(bgColor, bgColorAlpha));
  element(sink, "textColor", ColorToKML(textColor, textColorAlpha));
  element(sink, "displayMode", DisplayMode == TDisplayMode::dmHide ? "hide" : "default");
  if (!text.empty()) cdataElement(sink, "text", text);
  endTag(sink, fTagName);
}

void TKMLStyle::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  if (IconStyle) IconStyle->SaveToXMLDW(sink, {}, progress);
  if (LineStyle) LineStyle->SaveToXMLDW(sink, {}, progress);
  if (BalloonStyle) BalloonStyle->SaveToXMLDW(sink, {}, progress);
  endTag(sink, fTagName);
}

void TKMLSimpleData::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  if (!text.empty()) put(sink, "\r\n<![CDATA[" + CDataContent(text) + "\r\n]]>");
  endTag(sink, fTagName);
}

void TKMLSchemaData::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  std::string open = "<" + fTagName;
  if (!schemaUrl.empty()) open += attribute("schemaUrl", schemaUrl);
  TKMLObject::SaveToXMLDW(sink, open, progress);
  writeAll(sink, FData, progress);
  endTag(sink, fTagName);
}

void TKMLExtendedData::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  writeAll(sink, FSchemaData, progress);
  endTag(sink, fTagName);
}

void TKMLFeature::SaveToXMLDW(IKMLSink& sink, const std::string& openTag,
                              const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, openTag, progress);
  if (!Name.empty()) textElement(sink, "name", Name);
  if (Visibility >= 0) intElement(sink, "visibility", Visibility);
  if (Open >= 0) intElement(sink, "open", Open);
  if (!Description.empty()) cdataElement(sink, "description", Description);
  if (TimeStamp != 0) {
    put(sink, "<TimeStamp>");
    element(sink, "when", KMLTime(TimeStamp));
    put(sink, "</TimeStamp>");
  }
  if (!StyleURL.empty()) textElement(sink, "styleUrl", StyleURL);
  if (Style) Style->SaveToXMLDW(sink, {}, progress);
  if (ExtendedData) ExtendedData->SaveToXMLDW(sink, {}, progress);
}

void TKMLContainer::SaveToXMLDW(IKMLSink& sink, const std::string& openTag,
                                const TKMLProgress& progress) const {
  TKMLFeature::SaveToXMLDW(sink, openTag, progress);
  SaveSharedDW(sink, progress);
  writeAll(sink, FFeatures, progress);
}

void TKMLDocument::SaveSharedDW(IKMLSink& sink, const TKMLProgress& progress) const {
  writeAll(sink, FStyles, progress);
  writeAll(sink, FSchemas, progress);
}

void TKMLDocument::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLContainer::SaveToXMLDW(sink, "<" + fTagName, progress);
  endTag(sink, fTagName);
}

void TKMLFolder::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLContainer::SaveToXMLDW(sink, "<" + fTagName, progress);
  endTag(sink, fTagName);
}

void TKMLMultiGeometry::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  writeAll(sink, FElements, progress);
  endTag(sink, fTagName);
}

void TKMLPoint::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  if (KMLHasValue(LON) && KMLHasValue(LAT) && KMLHasValue(altitude)) {
    element(sink, "altitudeMode", "relativeToGround");
    element(sink, "coordinates", KMLCoord(LON) + "," + KMLCoord(LAT) + "," + KMLCoord(altitude));
  } else if (KMLHasValue(LON) && KMLHasValue(LAT)) {
    element(sink, "coordinates", KMLCoord(LON) + "," + KMLCoord(LAT));
  }
  intElement(sink, "extrude", extrude);
  endTag(sink, fTagName);
}

void TKMLLineString::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLObject::SaveToXMLDW(sink, "<" + fTagName, progress);
  intElement(sink, "tessellate", Tessellate);
  std::string coords;
  for (const auto& c : FCoords)
    if (KMLHasValue(c.LON) && KMLHasValue(c.LAT)) coords += KMLCoord(c.LON) + "," + KMLCoord(c.LAT) + " ";
  element(sink, "coordinates", coords);
  endTag(sink, fTagName);
}

void TKMLPlaceMark::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  TKMLFeature::SaveToXMLDW(sink, "<" + fTagName, progress);
  if (Geometry) Geometry->SaveToXMLDW(sink, {}, progress);
  endTag(sink, fTagName);
}

void TKML::SaveToXMLDW(IKMLSink& sink, const std::string&, const TKMLProgress& progress) const {
  std::string open = "<" + fTagName;
  open += attribute("xmlns", kKMLNamespace);
  open += attribute("xmlns:gx", kGxNamespace);
  open += attribute("xmlns:kml", kKMLNamespace);
  open += attribute("xmlns:atom", kAtomNamespace);
  TKMLObject::SaveToXMLDW(sink, open, progress);
  writeAll(sink, FDocuments, progress);
  endTag(sink, fTagName);
}

void TKML::SaveToStreamDW(IKMLSink& sink, const TKMLProgress& progress) const {
  put(sink, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  SaveToXMLDW(sink, {}, progress);
}

void TKML::SaveToFileDW(const std::string& fileName, const TKMLProgress& progress) const {
  TKMLStringSink text;
  SaveToStreamDW(text, progress);
  WriteFileDurably(fileName, std::span(reinterpret_cast<const uint8_t*>(text.text.data()), text.text.size()));
}

}  // namespace zk::kml
