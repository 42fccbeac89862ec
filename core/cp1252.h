#pragma once
// Windows-1252 single-byte text, as found in stored settings records.
#include <string>
#include <string_view>

namespace zk {

// Decodes Windows-1252 bytes to UTF-8. The five unassigned bytes map to the
// code points of the same number, as Windows itself does.
std::string Windows1252ToUtf8(std::string_view bytes);

// Encodes UTF-8 to Windows-1252; characters that have no byte become '?'.
std::string Utf8ToWindows1252(std::string_view utf8);

// Appends code point cp to s as UTF-8; a surrogate or a value beyond U+10FFFF
// gives U+FFFD.
void AppendUtf8(std::string& s, char32_t cp);

}  // namespace zk
