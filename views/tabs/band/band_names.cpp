#include "views/tabs/band/band_names.h"

#include <algorithm>

namespace zk::views {

namespace {

const QString kEllipsis(QChar(0x2026));

bool isSeparator(QChar c) { return c == '_' || c == ' ' || c == '-' || c == '.' || c == ','; }

// The most of the start and the end of s around an ellipsis that fits.
QString elideMiddle(const QString& s, int room, const std::function<int(const QString&)>& width) {
  for (qsizetype kept = s.size() - 1; kept > 0; --kept) {
    const QString t = s.left(kept - kept / 2) + kEllipsis + s.right(kept / 2);
    if (width(t) <= room) return t;
  }
  return kEllipsis;
}

}  // namespace

QStringList BandNamesShown(const QStringList& names, int room, const std::function<int(const QString&)>& width) {
  QStringList out;
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QString& name = names[i];
    if (width(name) <= room) {
      out << name;
      continue;
    }
    // The longest start this name shares with another, back to the
    // beginning of the word in which they part.
    qsizetype shared = 0;
    for (qsizetype j = 0; j < names.size(); ++j) {
      if (j == i) continue;
      const QString& other = names[j];
      qsizetype p = 0;
      while (p < name.size() && p < other.size() && name[p] == other[p]) ++p;
      shared = std::max(shared, p);
    }
    while (shared > 0 && !isSeparator(name[shared - 1])) --shared;
    const QString own = name.mid(shared);
    if (shared == 0 || own.isEmpty()) {
      out << elideMiddle(name, room, width);
      continue;
    }
    QString shown;
    if (width(kEllipsis + own) <= room) {
      for (qsizetype head = shared - 1; head >= 0 && shown.isEmpty(); --head)
        if (const QString t = name.left(head) + kEllipsis + own; width(t) <= room) shown = t;
    } else {
      for (qsizetype kept = own.size() - 1; kept > 0 && shown.isEmpty(); --kept)
        if (const QString t = kEllipsis + own.left(kept) + kEllipsis; width(t) <= room) shown = t;
    }
    out << (shown.isEmpty() ? kEllipsis : shown);
  }
  return out;
}

}  // namespace zk::views
