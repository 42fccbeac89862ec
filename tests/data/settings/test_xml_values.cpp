// Attribute checks and element lists of the exchange-file readers.
#include <gtest/gtest.h>

#include <QDomDocument>

#include "data/settings/value_text.h"
#include "data/settings/xml_values.h"

namespace zk {
namespace {

using K = TXMLValueKind;
using F = TXMLReadFlag;
// A default-constructed result has no flag set and means success. Each of the others carries one
// failure flag.
const TXMLReadResult kOk{};
const TXMLReadResult kBad{F::xrfBadFormat};
const TXMLReadResult kRange{F::xrfOutOfRange};
const TXMLReadResult kMissing{F::xrfMissing};

// A range of 0..0 means no check, and bounds are inclusive. Integers accept a "$" hex prefix and
// must fit in 32 bits. Hex kinds take digits without "$". Floats use the given decimal separator
// and reject "inf". Booleans take true or false in any case, or a number, and have no range. For
// text, min is a minimum length in characters, and a max of 0 sets no upper limit.
TEST(XmlValues, CheckValueTable) {
  FormatSettings comma;
  comma.decimalSeparator = ',';
  struct Case {
    const char* text;
    K kind;
    double min, max;
    TXMLReadResult want;
    const FormatSettings* fs = nullptr;
  };
  const Case cases[] = {
      {"", K::xvkInteger, 0, 0, kBad},
      {"", K::xvkText, 0, 0, kOk},
      {"-5", K::xvkInteger, 0, 0, kOk},  // no range when both are 0
      {"10", K::xvkInteger, 1, 10, kOk},
      {"11", K::xvkInteger, 1, 10, kRange},
      {"1", K::xvkInteger, 1, 10, kOk},
      {"0", K::xvkInteger, 1, 10, kRange},
      {"$1F", K::xvkInteger, 0, 0, kOk},
      {"$1G", K::xvkInteger, 0, 0, kBad},
      {"12a", K::xvkInteger, 0, 0, kBad},
      {"2147483648", K::xvkInteger, 0, 0, kBad},
      {"-2147483648", K::xvkInteger, 0, 0, kOk},
      {"1F", K::xvkHex, 0, 0, kOk},
      {"1F", K::xvkHex, 0, 30, kRange},
      {"$1F", K::xvkHex, 0, 0, kBad},
      {"2.5", K::xvkFloat, 0, 0, kOk},
      {"2.5", K::xvkFloat, 3, 4, kRange},
      {"-1e3", K::xvkFloat, -1000, 0, kOk},
      {"2,5", K::xvkFloat, 0, 0, kBad},
      {"2,5", K::xvkFloat, 0, 0, kOk, &comma},
      {"2.5", K::xvkFloat, 0, 0, kBad, &comma},
      {"inf", K::xvkFloat, 0, 0, kBad},
      {"TRUE", K::xvkBoolean, 0, 0, kOk},
      {"False", K::xvkBoolean, 5, 6, kOk},  // booleans have no range
      {"7", K::xvkBoolean, 0, 0, kOk},
      {"yes", K::xvkBoolean, 0, 0, kBad},
      {"ab", K::xvkText, 3, 0, kRange},
      {"abc", K::xvkText, 3, 0, kOk},
      {"\xC3\xA4\xC3\xB6\xC3\xBC", K::xvkText, 3, 0, kOk},  // characters, not bytes
      {"ab", static_cast<K>(9), 3, 0, kRange},                // unknown kinds are text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckXMLValue(c.text, c.kind, c.min, c.max, c.fs ? *c.fs : FormatSettings::english()), c.want)
        << "'" << c.text << "' kind " << int(c.kind);
  }
}

// "$" hex wraps into 32 bits, so FFFFFFFF reads as -1. Surrounding spaces and a plus sign are
// accepted. Nine hex digits, a bare "$" or an inner space fail, and TextToIntDef then returns its
// default.
TEST(XmlValues, IntegerTextReadsDecimalAndDollarHex) {
  int32_t v = 0;
  EXPECT_TRUE(TryTextToInt("$FFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(TryTextToInt(" +42 ", v));
  EXPECT_EQ(v, 42);
  EXPECT_FALSE(TryTextToInt("$", v));
  EXPECT_FALSE(TryTextToInt("$123456789", v));
  EXPECT_FALSE(TryTextToInt("4 2", v));
  EXPECT_EQ(TextToIntDef("x", 7), 7);
}

// A parse failure is reported through the EXPECT, but the possibly empty document is still
// returned to the test.
QDomDocument parse(const char* xml) {
  QDomDocument doc;
  EXPECT_TRUE(doc.setContent(QByteArray(xml)));
  return doc;
}

TEST(XmlValues, ReadAttributeTable) {
  const QDomDocument doc = parse(R"(<r><e empty="" n="-5" h="1f" t="text"/></r>)");
  const QDomElement e = doc.documentElement().firstChildElement("e");
  struct Case {
    const char* name;
    K kind;
    double min, max;
    TXMLReadResult want;
    const char* out;
  };
  const Case cases[] = {
      {"empty", K::xvkInteger, 0, 0, kBad, ""},
      {"empty", K::xvkText, 0, 0, kOk, ""},
      {"n", K::xvkInteger, 0, 0, kOk, "-5"},
      {"$h", K::xvkInteger, 0, 0, kOk, "$1f"},  // hexadecimal, ready for the integer conversion
      {"$h", K::xvkInteger, 0, 16, kRange, "$1f"},
      {"$h", K::xvkText, 0, 0, kMissing, ""},  // only integers strip the "$"
      {"none", K::xvkText, 0, 0, kMissing, ""},
      {"t", K::xvkText, 0, 0, kOk, "text"},
  };
  for (const auto& c : cases) {
    std::string out = "previous";
    EXPECT_EQ(ReadXMLAttribute(e, c.name, c.kind, c.min, c.max, out, FormatSettings::english()), c.want) << c.name;
    EXPECT_EQ(out, c.out) << c.name;
  }
  std::string kept = "kept";
  EXPECT_EQ(ReadXMLAttribute(QDomNode(), "n", K::xvkText, 0, 0, kept), kMissing);
  EXPECT_EQ(kept, "kept");
  int32_t v = 0;
  std::string hex;
  ReadXMLAttribute(e, "$h", K::xvkInteger, 0, 0, hex);
  ASSERT_TRUE(TryTextToInt(hex, v));
  EXPECT_EQ(v, 31);
}

// GetXMLNodes follows the path one element name per step under every match of the step before. It
// ignores a leading "$" and returns only the last step's elements, in document order. Other
// elements are passed over. A null node, a childless node or an empty path gives an empty list.
TEST(XmlValues, NodeListsFollowThePathAndKeepDocumentOrder) {
  const QDomDocument doc = parse(
      R"(<root><Region n="1"><Preset n="a"/><Other/><Preset n="b"/></Region><x/><Region n="2"/></root>)");
  const QDomElement root = doc.documentElement();
  auto names = [](const std::vector<QDomElement>& list) {
    std::string s;
    for (const auto& e : list) s += e.attribute("n").toStdString();
    return s;
  };
  EXPECT_EQ(names(GetXMLNodes(root, {"Region"})), "12");
  EXPECT_EQ(names(GetXMLNodes(root, {"$Region"})), "12");
  EXPECT_EQ(names(GetXMLNodes(root, {"Region", "Preset"})), "ab");
  EXPECT_TRUE(GetXMLNodes(root, {"Missing"}).empty());
  EXPECT_TRUE(GetXMLNodes(root.firstChildElement("x"), {"Region"}).empty());  // no children
  EXPECT_TRUE(GetXMLNodes(QDomNode(), {"Region"}).empty());
  EXPECT_TRUE(GetXMLNodes(root, {}).empty());
}

}  // namespace
}  // namespace zk
