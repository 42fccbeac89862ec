#include <gtest/gtest.h>

#include <string>

#include "core/cp1252.h"
#include "core/utf16.h"

namespace zk {
namespace {

TEST(Utf16, EveryKindOfCodePointRoundTrips) {
  for (char32_t cp : {U'\0', U'A', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xD7FF', U'\xE000', U'\xFFFD', U'\xFFFF',
                      U'\x10000', U'\x1F3B5', U'\x10FFFF'}) {
    std::string utf8;
    AppendUtf8(utf8, cp);
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    if (cp < 0x10000) {
      EXPECT_EQ(utf16, std::u16string(1, char16_t(cp))) << unsigned(cp);
    } else {
      ASSERT_EQ(utf16.size(), 2u) << unsigned(cp);
      EXPECT_EQ(0x10000 + ((char32_t(utf16[0]) - 0xD800) << 10) + (utf16[1] - 0xDC00), cp);
    }
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8) << unsigned(cp);
  }
}

TEST(Utf16, BrokenUtf8BecomesOneReplacementPerBrokenPiece) {
  struct Case {
    const char* in;
    std::u16string out;
  } cases[] = {
      {"\x80z", u"\uFFFDz"},                                 // stray follow-up byte
      {"\xC1\xBF", u"\uFFFD\uFFFD"},                         // lead that only makes overlong forms
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},               // overlong three-byte form
      {"\xED\x9F\xBF", u"\uD7FF"},                           // last code point below the surrogates
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},     // overlong four-byte form
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},     // past U+10FFFF
      {"\xF5\x80", u"\uFFFD\uFFFD"},                         // lead past U+10FFFF
      {"\xF0\x9F\x8E" "A", u"\uFFFDA"},                      // cut short by a plain character
      {"\xE1\x80\xC3\xA9", u"\uFFFD\u00E9"},                 // cut short by the next lead
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf16ToUtf8(u"\xDC00" u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(u"\xD800\xD800\xDC00"), "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

}  // namespace
}  // namespace zk
