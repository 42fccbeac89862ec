#pragma once
// UTF-8 <-> UTF-16 for stored records that keep text as UTF-16 code units.
#include <string>
#include <string_view>

namespace zk {

// Decodes UTF-8 to UTF-16. Each broken piece of input (a byte that cannot
// start a character, or a start cut short by a wrong or missing follow-up
// byte) becomes one U+FFFD, and decoding goes on at the first byte that does
// not belong to it.
std::u16string Utf8ToUtf16(std::string_view s);
// The same into out (emptied first), so a caller that encodes texts over and
// over keeps one buffer.
void Utf8ToUtf16(std::string_view s, std::u16string& out);

// Encodes UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);

}  // namespace zk
