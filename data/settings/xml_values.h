#pragma once
// Reading attribute values and element lists out of an XML document without
// raising: a missing or malformed value is reported in a result set, so a
// reader can skip one damaged element and keep the rest.
#include <QDomElement>
#include <QDomNode>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/datetime.h"
#include "core/enum_set.h"

namespace zk {

// How an attribute's text is checked. Any other value is treated as text.
enum class TXMLValueKind : uint8_t {
  xvkText,     // Min, when not 0, is the minimum length in characters
  xvkInteger,  // decimal, or "$" and hexadecimal digits
  xvkFloat,    // with the decimal separator of the program's format settings
  xvkBoolean,  // "true"/"false" in any case, or an integer; no range check
  xvkHex,      // hexadecimal digits without a prefix
};

enum class TXMLReadFlag : uint8_t {
  xrfMissing,     // the node or the attribute is not there
  xrfBadFormat,   // the text does not convert to the kind
  xrfOutOfRange,  // outside Min..Max, or shorter than Min
};
using TXMLReadResult = EnumSet<TXMLReadFlag, uint8_t>;

// Checks text against a kind. For the numeric kinds the range Min..Max (both
// ends included) applies when either is not 0. The result is empty, or holds
// exactly one of xrfBadFormat and xrfOutOfRange.
TXMLReadResult CheckXMLValue(std::string_view text, TXMLValueKind kind, double Min, double Max,
                             const FormatSettings& fs = UserFormatSettings());

// Reads attribute name of node into out and checks it. A null node gives
// xrfMissing and leaves out alone; otherwise out is cleared first. An integer
// read under a name that starts with "$" reads the attribute without the "$"
// as hexadecimal, and out then receives "$" and the text, so an ordinary
// integer conversion takes it.
TXMLReadResult ReadXMLAttribute(const QDomNode& node, std::string_view name, TXMLValueKind kind, double Min,
                                double Max, std::string& out, const FormatSettings& fs = UserFormatSettings());

// The child elements at the end of a path of element names (a leading "$" of
// a name is ignored): from node, step to the first child element of each name
// in turn, then return, in document order, every child of the last one's
// parent that has the last name. Empty when a step finds nothing.
std::vector<QDomElement> GetXMLNodes(const QDomNode& node, std::initializer_list<std::string_view> path);

}  // namespace zk
