#pragma once
// Making any text safe for the streaming KML writer. Folder names carry the
// user's signal names and descriptions carry received RDS texts, so nothing
// may reach the output that breaks the XML: markup characters become
// entities, characters XML 1.0 forbids (C0 controls but TAB, LF and CR,
// U+FFFE, U+FFFF) are dropped, and a byte that is no UTF-8 becomes U+FFFD.
// A clean text passes unchanged.
#include <string>
#include <string_view>

namespace zk::kml {

// Element content: & < > escaped.
std::string EscapeText(std::string_view text);
// Attribute value between double quotes: & < > " ' escaped, and TAB, LF
// and CR referenced so that a reader keeps them.
std::string EscapeAttribute(std::string_view text);
// The content of a CDATA section: "]]>" split across two sections, so the
// reader sees the text itself.
std::string CDataContent(std::string_view text);

}  // namespace zk::kml
