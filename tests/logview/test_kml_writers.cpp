// The KML object model and its two writers: model rules, byte-exact
// streaming output, the escaping of unsafe texts (read back by Python), and
// the DOM writer describing the same tree.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/files.h"
#include "logview/kml/kml_model.h"
#include "logview/kml/kml_text.h"
#include "support/python_runner.h"
#include "support/shell_run.h"
#include "support/temp_dir.h"

using zk::kml::CDataContent;
using zk::kml::ColorToKML;
using zk::kml::EscapeText;
using zk::kml::KMLCoord;
using zk::kml::KMLReal2;
using zk::kml::KMLTime;
using zk::kml::TDisplayMode;
using zk::kml::TKML;
using zk::kml::TKMLBalloonStyle;
using zk::kml::TKMLColorStyle;
using zk::kml::TKMLContainer;
using zk::kml::TKMLDocument;
using zk::kml::TKMLExtendedData;
using zk::kml::TKMLFolder;
using zk::kml::TKMLIconStyle;
using zk::kml::TKMLLineString;
using zk::kml::TKMLLineStyle;
using zk::kml::TKMLMultiGeometry;
using zk::kml::TKMLObject;
using zk::kml::TKMLPlaceMark;
using zk::kml::TKMLPoint;
using zk::kml::TKMLSchema;
using zk::kml::TKMLSchemaData;
using zk::kml::TKMLSimpleData;
using zk::kml::TKMLSimpleField;
using zk::kml::TKMLStringSink;
using zk::kml::TKMLStyle;

namespace {

// Tests the KML object model and its two writers. The streaming writer writes an object's XML with
// SaveToXMLDW, a whole root with SaveToStreamDW into a TKMLStringSink, or a file with
// SaveToFileDW; the DOM writer, SaveToStream, writes to a QIODevice. kmlStyledPlacemark and
// kmlEveryClass build trees for counting and comparing the two writers. Unsafe texts are saved to
// a file, read back by Python's ElementTree, and printed as hex, so any byte survives the trip to
// the test. KmlNode, kmlRead and kmlParse reduce a document to tags, attributes, trimmed text and
// children, so the writers can be compared without their formatting.
std::string kmlStreamed(const TKMLObject& o) {
  TKMLStringSink s;
  o.SaveToXMLDW(s, {}, {});
  return s.text;
}

// SaveToStreamDW writes this declaration and the root's opening tag with nothing between them, as
// the empty-root case shows.
const std::string kKmlDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kKmlRootOpen =
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
    "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">";

// A placemark with an inline style holding an icon style, and a point.
std::unique_ptr<TKMLPlaceMark> kmlStyledPlacemark() {
  auto pm = std::make_unique<TKMLPlaceMark>();
  auto style = std::make_unique<TKMLStyle>();
  // The placemark owns its style, which owns the icon style. ChildCount counts these, together
  // with the point, as four objects.
  style->IconStyle = std::make_unique<TKMLIconStyle>();
  pm->Style = std::move(style);
  pm->Geometry = std::make_unique<TKMLPoint>();
  return pm;
}

// A document using every class, for counting and comparing the writers.
std::unique_ptr<TKML> kmlEveryClass() {
  auto root = std::make_unique<TKML>();
  // The description holds markup characters so that both writers have to escape them.
  TKMLDocument* doc = root->AddDocument("Doc", "about <this> & that");
  doc->Visibility = 1;
  doc->Open = 1;
  auto shared = std::make_unique<TKMLStyle>();
  shared->ID = "s1";
  shared->IconStyle = std::make_unique<TKMLIconStyle>();
  shared->IconStyle->Href = "dot.png";
  shared->IconStyle->Scale = 1.25;
  shared->LineStyle = std::make_unique<TKMLLineStyle>();
  shared->LineStyle->Width = 2.0;
  shared->LineStyle->Alpha = 64;
  shared->BalloonStyle = std::make_unique<TKMLBalloonStyle>();
  shared->BalloonStyle->text = "$[name]";
  shared->BalloonStyle->DisplayMode = TDisplayMode::dmHide;
  doc->AddStyle(std::move(shared));
  auto schema = std::make_unique<TKMLSchema>();
  schema->ID = "sch";
  schema->name = "Values";
  auto field = std::make_unique<TKMLSimpleField>();
  field->name = "rf";
  field->displayName = "RF level";
  schema->AddField(std::move(field));
  doc->AddSchema(std::move(schema));

  TKMLFolder* f = doc->AddFeature(std::make_unique<TKMLFolder>());
  f->Name = "Folder";
  f->Visibility = 0;
  TKMLPlaceMark* pm = f->AddFeature(kmlStyledPlacemark());
  pm->Name = "P";
  pm->StyleURL = "#s1";
  // The 750 milliseconds are dropped when the time is written, because KMLTime keeps whole
  // seconds.
  pm->TimeStamp = zk::EncodeDateTime(2024, 3, 7, 9, 5, 3, 750);
  static_cast<TKMLPoint*>(pm->Geometry.get())->LON = 13.4;
  static_cast<TKMLPoint*>(pm->Geometry.get())->LAT = 52.5;
  pm->ExtendedData = std::make_unique<TKMLExtendedData>();
  auto sd = std::make_unique<TKMLSchemaData>();
  sd->schemaUrl = "#sch";
  sd->AddSimpleData("rf", "54.5");
  pm->ExtendedData->AddSchemaData(std::move(sd));
  TKMLPlaceMark* path = f->AddFeature(std::make_unique<TKMLPlaceMark>());
  auto mg = std::make_unique<TKMLMultiGeometry>();
  TKMLLineString* ls = mg->AddGeometry(std::make_unique<TKMLLineString>());
  ls->AddCoord(13.4, 52.5);
  ls->AddCoord(13.5, 52.7);
  // An empty line string is still a child of the multi-geometry, and the writers must count and
  // write it.
  mg->AddGeometry(std::make_unique<TKMLLineString>());
  path->Geometry = std::move(mg);
  return root;
}

}  // namespace

TEST(KmlModel, DefaultsIndexesAndClear) {
  const TKMLPoint pt;
  // A new point has NaN coordinates and altitude, so nothing about its position is written until
  // it is set.
  EXPECT_TRUE(std::isnan(pt.LON) && std::isnan(pt.LAT) && std::isnan(pt.altitude));
  EXPECT_EQ(pt.extrude, 0);
  EXPECT_EQ(pt.TagName(), "Point");
  const TKMLLineString ls;
  EXPECT_EQ(ls.Tessellate, 1);
  EXPECT_TRUE(ls.Coords().empty());
  const TKMLFolder f;
  // Open and Visibility start at -1, which the writer treats as unset and leaves out, as the bare
  // Folder and Placemark outputs show.
  EXPECT_EQ(f.Open, -1);
  EXPECT_EQ(f.Visibility, -1);
  EXPECT_EQ(f.TimeStamp, 0);
  // Binding the temporary to a const reference keeps it alive while the base class defaults are
  // read: white and fully opaque.
  const TKMLColorStyle& cs = TKMLIconStyle();
  EXPECT_EQ(cs.Color, zk::clWhite);
  EXPECT_EQ(cs.Alpha, 255);

  TKML root;
  TKMLDocument* doc = root.AddDocument("n", "d");
  EXPECT_EQ(doc->Name, "n");
  EXPECT_EQ(doc->Description, "d");
  EXPECT_EQ(root.GetDocument(0), doc);
  // Out-of-range indexes on either side return nullptr rather than failing.
  EXPECT_EQ(root.GetDocument(-1), nullptr);
  EXPECT_EQ(root.GetDocument(1), nullptr);
  doc->AddFeature(std::make_unique<TKMLFolder>());
  EXPECT_EQ(doc->GetFeature(doc->FeatureCount()), nullptr);
  EXPECT_EQ(doc->GetFeature(-1), nullptr);
  doc->AddStyle(std::make_unique<TKMLStyle>());
  doc->AddSchema(std::make_unique<TKMLSchema>());
  // The document's Clear removes styles and schemas but keeps features. The container's Clear,
  // called by qualified name, removes the features.
  doc->Clear();
  EXPECT_EQ(doc->FeatureCount(), 1);
  EXPECT_EQ(doc->StyleCount(), 0);
  EXPECT_EQ(doc->SchemaCount(), 0);
  doc->TKMLContainer::Clear();
  EXPECT_EQ(doc->FeatureCount(), 0);

  TKMLSchemaData sd;
  TKMLSimpleData* d = sd.AddSimpleData("speed", "12");
  ASSERT_EQ(sd.Data().size(), 1u);
  EXPECT_EQ(d->name, "speed");
  EXPECT_EQ(d->text, "12");
}

TEST(KmlModel, ChildCountCountsWhatWritingVisits) {
  TKMLStyle style;
  style.IconStyle = std::make_unique<TKMLIconStyle>();
  style.LineStyle = std::make_unique<TKMLLineStyle>();
  // A style counts itself plus each sub-style it holds: 1 + 2 = 3.
  EXPECT_EQ(style.ChildCount(), 3);
  TKML root;
  EXPECT_EQ(root.ChildCount(), 0);
  TKMLDocument* doc = root.AddDocument({}, {});
  TKMLPlaceMark* pm = doc->AddFeature(kmlStyledPlacemark());
  EXPECT_EQ(pm->ChildCount(), 4);
  EXPECT_EQ(doc->ChildCount(), 5);
  // The counts include the object itself: placemark 4, document 1 + 4 = 5, root 1 + 5 = 6.
  EXPECT_EQ(root.ChildCount(), 6);

  // The streaming writer calls progress once per object, root included.
  const auto big = kmlEveryClass();
  int calls = 0;
  TKMLStringSink sink;
  big->SaveToStreamDW(sink, [&](const TKMLObject*) { ++calls; });
  // The progress callback of the streaming writer fires once for each object it writes, so the
  // call count equals the root's ChildCount.
  EXPECT_EQ(calls, big->ChildCount());
}

TEST(KmlStreamWriter, WritesTheExamplesByteForByte) {
  {
    TKML root;
    std::vector<const TKMLObject*> seen;
    TKMLStringSink s;
    root.SaveToStreamDW(s, [&](const TKMLObject* o) { seen.push_back(o); });
    // A root without documents still gets the declaration and the root element, closed straight
    // away.
    EXPECT_EQ(s.text, kKmlDecl + kKmlRootOpen + "</kml>");
    EXPECT_EQ(seen, std::vector<const TKMLObject*>{&root});
  }
  TKMLDocument doc;
  doc.Name = "Drive";
  doc.Visibility = 1;
  doc.Open = 1;
  doc.AddFeature(std::make_unique<TKMLFolder>());
  auto style = std::make_unique<TKMLStyle>();
  style->ID = "s";
  // The style is added after the folder but written before it, because a document writes its
  // styles ahead of its features.
  doc.AddStyle(std::move(style));

  TKMLPoint p2, p3, pLat;
  p2.LON = p3.LON = 13.4;
  p2.LAT = p3.LAT = pLat.LAT = 52.5;
  // Setting an altitude adds a relativeToGround altitude mode and a third coordinate value.
  p3.altitude = 100;
  TKMLLineString ls, empty;
  ls.AddCoord(13.4, 52.5);
  // A coordinate pair with a NaN longitude is skipped when written. Each written pair is followed
  // by a space.
  ls.AddCoord(NAN, 52.6);
  ls.AddCoord(13.5, 52.7);
  TKMLLineStyle line;
  // Alpha 64 is 0x40, which leads the colour text. The width of 2.0 prints without decimals.
  line.Alpha = 64;
  line.Width = 2.0;
  TKMLIconStyle icon;
  icon.Scale = 1.25;
  TKMLPlaceMark noTime, timed;
  timed.TimeStamp = zk::EncodeDateTime(2024, 3, 7, 9, 5, 3, 750);
  TKMLFolder described;
  // A description goes into CDATA, with CRLF after the opening tag and before the end marker.
  described.Description = "abc";
  TKMLSimpleField field;
  field.ID = "f1";
  field.name = "speed";
  TKMLSchemaData sd;
  sd.ID = "d";
  // The schemaUrl attribute is written before id.
  sd.schemaUrl = "#s";
  TKMLBalloonStyle balloon;
  // textColor keeps the default opacity, FF, ahead of its own digits, and the background stays
  // white.
  balloon.textColor = 0x0000FF;
  balloon.text = "t";

  const struct {
    const TKMLObject& o;
    std::string bytes;
  } cases[] = {
      {doc,
       "<Document><name>Drive</name><visibility>1</visibility><open>1</open><Style id=\"s\"></Style>"
       "<Folder></Folder></Document>"},
      {p2, "<Point><coordinates>13.4,52.5</coordinates><extrude>0</extrude></Point>"},
      {p3,
       "<Point><altitudeMode>relativeToGround</altitudeMode><coordinates>13.4,52.5,100</coordinates>"
       "<extrude>0</extrude></Point>"},
      {pLat, "<Point><extrude>0</extrude></Point>"},
      {ls,
       "<LineString><tessellate>1</tessellate><coordinates>13.4,52.5 13.5,52.7 </coordinates></LineString>"},
      {empty, "<LineString><tessellate>1</tessellate><coordinates></coordinates></LineString>"},
      {line, "<LineStyle><color>40FFFFFF</color><colorMode>normal</colorMode><width>2</width></LineStyle>"},
      {icon,
       "<IconStyle><color>FFFFFFFF</color><colorMode>normal</colorMode><scale>1.25</scale></IconStyle>"},
      {noTime, "<Placemark></Placemark>"},
      {timed, "<Placemark><TimeStamp><when>2024-03-07T09:05:03Z</when></TimeStamp></Placemark>"},
      {described, "<Folder><description>\r\n<![CDATA[abc\r\n]]></description></Folder>"},
      {field, "<SimpleField type=\"string\" id=\"f1\" name=\"speed\"></SimpleField>"},
      {sd, "<SchemaData schemaUrl=\"#s\" id=\"d\"></SchemaData>"},
      {balloon,
       "<BalloonStyle><bgColor>FFFFFFFF</bgColor><textColor>FF0000FF</textColor><displayMode>default</"
       "displayMode>"
       "<text>\r\n<![CDATA[t\r\n]]></text></BalloonStyle>"},
  };
  // Each object is written on its own, so the expected bytes contain no declaration and no root.
  for (const auto& c : cases) EXPECT_EQ(kmlStreamed(c.o), c.bytes);
}

TEST(KmlStreamWriter, ValueTexts) {
  const struct {
    zk::TColor color;
    uint8_t alpha;
    const char* text;
  } colors[] = {{zk::clWhite, 255, "FFFFFFFF"},
                {zk::clWhite, 64, "40FFFFFF"},
                {0x0000FF, 255, "FF0000FF"},
                {0x80112233, 255, "FF112233"},
                {0x00ABCDEF, 0, "00ABCDEF"}};
  // The alpha byte comes first in hex. After it come the colour's low 24 bits, in the same order
  // as the TColor value's hex digits; in 0x80112233, for example, the high byte 80 is dropped.
  for (const auto& c : colors) EXPECT_EQ(ColorToKML(c.color, c.alpha), c.text);
  const struct {
    double v;
    const char *two, *ten;
  } reals[] = {{1.0, "1", "1"},
               {2.0, "2", "2"},
               {1.5, "1.5", "1.5"},
               {51.476877, "51.48", "51.476877"},
               {-0.00033, "-0", "-0.00033"},
               {13.0, "13", "13"},
               {0.0, "0", "0"},
               {100.0, "100", "100"}};
  for (const auto& r : reals) {
    // KMLReal2 rounds to two decimals and trims trailing zeros: 51.476877 gives 51.48. A small
    // negative value keeps its sign as "-0".
    EXPECT_EQ(KMLReal2(r.v), r.two) << r.v;
    // KMLCoord keeps all the digits these values have.
    EXPECT_EQ(KMLCoord(r.v), r.ten) << r.v;
  }
  // Times are written to the second with a trailing Z.
  EXPECT_EQ(KMLTime(zk::EncodeDateTime(1999, 12, 31, 23, 59, 59, 0)), "1999-12-31T23:59:59Z");
}

TEST(KmlStreamWriter, FileWriteIsWholeOrNothing) {
  zk::test::TempDir dir;
  const auto root = kmlEveryClass();
  TKMLStringSink s;
  root->SaveToStreamDW(s);
  root->SaveToFileDW(dir.str("a.kml"));
  // The file holds exactly the bytes the streaming writer produces into a string sink.
  EXPECT_EQ(zk::ReadWholeFile(dir.str("a.kml"), 1 << 20), std::vector<uint8_t>(s.text.begin(), s.text.end()));
  // Saving into a folder that does not exist throws FileError and does not create the folder.
  EXPECT_THROW(root->SaveToFileDW(dir.str("missing/a.kml")), zk::FileError);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// What a reader sees of a text after the writer made it safe: the
// characters XML forbids gone, a stray byte as U+FFFD, lines as LF.
TEST(KmlStreamWriter, UnsafeTextsReadBackAsThemselves) {
  const struct {
    std::string in, seen;
  } cases[] = {
      {"Tom & Jerry", "Tom & Jerry"},
      {"<b>bold</b>", "<b>bold</b>"},
      {"a > b", "a > b"},
      {"say \"hi\"", "say \"hi\""},
      {"it's", "it's"},
      {"x]]>y", "x]]>y"},
      {"]]>]]>", "]]>]]>"},
      {"]]\x01>", "]]>"},
      {std::string("c\x01\x02\x1f\x0b\x0c\tt", 8), "c\tt"},
      {std::string("nul\0end", 7), "nulend"},
      {"\xC3\xBC \xE2\x82\xAC", "\xC3\xBC \xE2\x82\xAC"},
      {"bad\xFFyte", "bad\xEF\xBF\xBDyte"},
      {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xEF\xBF\xBE", ""},
  };
  zk::test::TempDir dir;
  TKML root;
  TKMLDocument* doc = root.AddDocument("doc", "");
  for (const auto& c : cases) {
    TKMLFolder* f = doc->AddFeature(std::make_unique<TKMLFolder>());
    f->Name = c.in;
    // The CRLF becomes LF when read. The CDATA wrapping adds one line break before the text and
    // one after it.
    f->Description = c.in + "\r\nline";
    // The same text is also used as an id attribute, so attribute escaping is checked too.
    f->ID = c.in;
  }
  root.SaveToFileDW(dir.str("doc.kml"));
  const std::string script = R"(
import sys, xml.etree.ElementTree as ET
ns = {'k': 'http://www.opengis.net/kml/2.2'}
for f in ET.parse(sys.argv[1]).getroot().find('k:Document', ns).findall('k:Folder', ns):
    for t in (f.find('k:name', ns).text or '', f.find('k:description', ns).text, f.get('id') or ''):
        print(t.encode('utf-8').hex())
)";
  int rc = 0;
  const std::string out = zk::test::RunPython(dir.path(), script, {dir.str("doc.kml")}, rc);
  ASSERT_EQ(rc, 0) << out;
  std::istringstream lines(out);
  auto next = [&] {
    std::string hex, bytes;
    std::getline(lines, hex);
    // Each pair of hex digits becomes one byte, turning Python's output back into the exact text
    // read.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
  };
  // Python prints three lines per folder, in order: the name, the description and the id.
  for (const auto& c : cases) {
    EXPECT_EQ(next(), c.seen) << c.in;
    EXPECT_EQ(next(), "\n" + c.seen + "\nline\n") << c.in;
    EXPECT_EQ(next(), c.seen) << c.in;
  }
  // A clean text keeps its bytes.
  EXPECT_EQ(EscapeText("Band Scan 87.50 MHz"), "Band Scan 87.50 MHz");
  // EscapeText and CDataContent leave text that needs no changes byte for byte.
  EXPECT_EQ(CDataContent("<b>x</b>"), "<b>x</b>");
}

namespace {

// An element as a reader sees it: name, attributes, its text (trimmed) and
// children; the indentation and CDATA wrapping of each writer fall away.
struct KmlNode {
  QString tag, text;
  std::map<QString, QString> attributes;
  std::vector<KmlNode> children;
  bool operator==(const KmlNode&) const = default;
};

KmlNode kmlRead(const QDomElement& e) {
  KmlNode n;
  n.tag = e.tagName();
  const QDomNamedNodeMap attrs = e.attributes();
  for (int i = 0; i < attrs.count(); ++i) n.attributes[attrs.item(i).nodeName()] = attrs.item(i).nodeValue();
  // Text and CDATA pieces are joined, and other node kinds such as comments are ignored.
  for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
    if (c.isElement())
      n.children.push_back(kmlRead(c.toElement()));
    else if (c.isText() || c.isCDATASection())
      n.text += c.nodeValue();
  }
  // Trimming removes indentation and the line breaks that the writers put around CDATA content.
  n.text = n.text.trimmed();
  return n;
}

KmlNode kmlParse(const QByteArray& bytes) {
  QDomDocument d;
  // EXPECT is used rather than ASSERT because a fatal assertion cannot return from a function that
  // returns a value.
  EXPECT_TRUE(d.setContent(bytes));
  return kmlRead(d.documentElement());
}

}  // namespace

TEST(KmlDomWriter, DescribesTheStreamingWritersTreeOnEverySave) {
  const auto root = kmlEveryClass();
  TKMLStringSink s;
  root->SaveToStreamDW(s);
  QByteArray first, second;
  QBuffer b1(&first), b2(&second);
  b1.open(QIODevice::WriteOnly);
  b2.open(QIODevice::WriteOnly);
  int calls = 0;
  root->SaveToStream(b1, [&](const TKMLObject*) { ++calls; });
  // The DOM writer's count is ChildCount minus DocumentCount. With this tree's single document,
  // that is one fewer call than the streaming writer makes.
  EXPECT_EQ(calls, root->ChildCount() - root->DocumentCount());  // no call for the root
  root->SaveToStream(b2);
  // Once formatting is removed, the DOM output matches the streamed tree node for node.
  EXPECT_EQ(kmlParse(first), kmlParse(QByteArray::fromStdString(s.text)));
  // A second save gives identical bytes, so saving leaves nothing behind that would change the
  // next output.
  EXPECT_EQ(first, second);
  // After two saves there is still just one Document element in the output.
  EXPECT_EQ(second.count("<Document"), 1);
}
