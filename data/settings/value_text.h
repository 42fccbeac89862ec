#pragma once
// Numbers and booleans read from text that users and other installations
// write (exchange files, CSV): strict, no exceptions, no process locale.
#include <cstdint>
#include <string_view>

namespace zk {

// A 32-bit integer: decimal digits with an optional sign, or "$" and up to
// eight hexadecimal digits (also after a sign). Blanks around the number are
// allowed. False for anything else, or a value outside 32 bits.
bool TryTextToInt(std::string_view text, int32_t& out);
// The integer, or def when the text does not read.
int32_t TextToIntDef(std::string_view text, int32_t def);

// A floating-point number with the given decimal separator: optional sign,
// digits with an optional fraction, an optional exponent. No thousands
// separator. Blanks around the number are allowed. False for anything else,
// and for infinities and NaN.
bool TryTextToFloat(std::string_view text, char decimalSeparator, double& out);

// "true" or "false" in any case, or an integer (non-zero is true).
bool TryTextToBool(std::string_view text, bool& out);

}  // namespace zk
