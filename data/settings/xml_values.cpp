/*
 * Checks XML attribute text against a value kind and range, and walks element paths, reporting
 * flag sets instead of failing. ReadXMLAttribute finds the attribute, turns a "$" name into a
 * hexadecimal read, and hands the text to CheckXMLValue, which converts it with the value_text
 * parsers only to check it.
 */
#include "data/settings/xml_values.h"

#include <QDomNamedNodeMap>
#include <QString>

#include "core/utf16.h"
#include "data/settings/value_text.h"

namespace zk {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

std::string_view withoutDollar(std::string_view name) {
  if (!name.empty() && name.front() == '$') name.remove_prefix(1);
  return name;
}

}  // namespace

TXMLReadResult CheckXMLValue(std::string_view text, TXMLValueKind kind, double Min, double Max,
                             const FormatSettings& fs) {
  // Min and Max both 0 mean no range, so a range of exactly 0..0 cannot be asked for.
  const bool ranged = Min != 0 || Max != 0;
  auto inRange = [&](double v) {
    return !ranged || (v >= Min && v <= Max) ? TXMLReadResult{} : TXMLReadResult{TXMLReadFlag::xrfOutOfRange};
  };
  const TXMLReadResult bad{TXMLReadFlag::xrfBadFormat};
  switch (kind) {
    case TXMLValueKind::xvkInteger:
    case TXMLValueKind::xvkHex: {
      // Hex text gets the "$" prefix so TryTextToInt reads it as hexadecimal: "1F" checks as 31.
      std::string t = kind == TXMLValueKind::xvkHex ? "$" + std::string(text) : std::string(text);
      int32_t v;
      if (!TryTextToInt(t, v)) return bad;
      return inRange(v);
    }
    case TXMLValueKind::xvkFloat: {
      double v;
      if (!TryTextToFloat(text, fs.decimalSeparator, v)) return bad;
      return inRange(v);
    }
    case TXMLValueKind::xvkBoolean: {
      bool v;
      return TryTextToBool(text, v) ? TXMLReadResult{} : bad;
    }
    case TXMLValueKind::xvkText:
    default:
      // Text checks only Min, against the length after conversion to UTF-16; Max is not used.
      if (Min != 0 && double(Utf8ToUtf16(text).size()) < Min) return {TXMLReadFlag::xrfOutOfRange};
      return {};
  }
}

TXMLReadResult ReadXMLAttribute(const QDomNode& node, std::string_view name, TXMLValueKind kind, double Min,
                                double Max, std::string& out, const FormatSettings& fs) {
  if (node.isNull()) return {TXMLReadFlag::xrfMissing};
  out.clear();
  if (kind == TXMLValueKind::xvkInteger && !name.empty() && name.front() == '$') {
    name.remove_prefix(1);
    kind = TXMLValueKind::xvkHex;
  }
  const QDomNode attr = node.attributes().namedItem(qs(name));
  if (attr.isNull()) return {TXMLReadFlag::xrfMissing};
  const std::string text = attr.nodeValue().toStdString();
  const TXMLReadResult r = CheckXMLValue(text, kind, Min, Max, fs);
  // out gets the text even when the result flags a bad format or range. For name "$Freq" and
  // Freq="1F", out is "$1F".
  out = kind == TXMLValueKind::xvkHex ? "$" + text : text;
  return r;
}

std::vector<QDomElement> GetXMLNodes(const QDomNode& node, std::initializer_list<std::string_view> path) {
  std::vector<QDomElement> out;
  if (node.isNull() || path.size() == 0) return out;
  QDomNode at = node;
  for (std::string_view name : path) {
    if (!at.hasChildNodes()) return out;
    const QDomElement next = at.firstChildElement(qs(withoutDollar(name)));
    if (next.isNull()) return out;
    at = next;
  }
  const QString last = qs(withoutDollar(*(path.end() - 1)));
  // With path {"Bands", "Band"} this collects every Band under the first Bands, not just the first
  // Band.
  for (QDomElement e = at.parentNode().firstChildElement(last); !e.isNull(); e = e.nextSiblingElement(last))
    out.push_back(e);
  return out;
}

}  // namespace zk
