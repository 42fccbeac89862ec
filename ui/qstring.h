#pragma once
// Core texts are UTF-8 std::string; widgets take QString.
#include <QString>

#include <string>

namespace zk::ui {

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// v with the given decimals, trailing zeros and a trailing point dropped;
// "-0" reads "0".
inline QString TrimmedNumber(double v, int decimals) {
  QString s = QString::number(v, 'f', decimals);
  if (s.contains('.')) {
    while (s.endsWith('0')) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  return s == "-0" ? "0" : s;
}

}  // namespace zk::ui
