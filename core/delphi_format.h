#pragma once
// Format strings in the Pascal style that stored settings and captions use:
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with types d, u, e, f, g, n, s and x (upper-case hexadecimal). An index
// specifier ("%3:s") selects the argument, and later specifiers without one
// continue after it. "*" takes a width or precision from the arguments.
// "%%" is a literal percent sign. A bad specifier or a missing or mistyped
// argument throws std::invalid_argument naming the position in the format.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace zk {

using FormatArg = std::variant<int64_t, double, std::string>;

std::string DelphiFormat(std::string_view format, std::span<const FormatArg> args, char decimalSeparator = '.');

inline std::string DelphiFormat(std::string_view format, std::initializer_list<FormatArg> args,
                                char decimalSeparator = '.') {
  return DelphiFormat(format, std::span<const FormatArg>(args.begin(), args.size()), decimalSeparator);
}

}  // namespace zk
